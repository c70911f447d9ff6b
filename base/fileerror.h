// The one error every file reader and writer throws, with the texts the user sees.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

// A file that could not be read or written. what() is the message shown to the user:
// Cannot open file "<full path>". <reason>   or   Cannot create file "<full path>". <reason>
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The path is made absolute, so that "settings.dat" names the folder it was looked for in.
std::string cannotOpenFileMessage(const std::filesystem::path& path, int errorNumber);
std::string cannotCreateFileMessage(const std::filesystem::path& path, int errorNumber);
