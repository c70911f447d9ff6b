// Where the user guide ("Instructions (on line)") is: one HTML page that ships with the program.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

inline constexpr std::string_view kUserGuideFileName = "user-guide.html";

// The guide beside an installed program, <prefix>/share/doc/tarnwick/, found from the folder
// of the executable (<prefix>/bin); a program run from its build folder has no installed copy
// and uses the one in the source tree's docs/. Nothing when neither exists.
std::optional<std::filesystem::path> findUserGuide(const std::filesystem::path& executableFolder,
                                                   const std::filesystem::path& sourceDocsFolder);

// The source tree's docs/ folder this program was built from.
std::filesystem::path sourceDocsFolder();
