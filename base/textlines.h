// Lines of 8-bit text as every file of the program stores them: CR LF after every line, the
// last one included. Readers accept CR LF, a lone CR or a lone LF as a line end; a line break
// at the very end adds no empty line, so the empty text has no lines.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Walks the lines of a text one at a time, so that a large file need not be held as a list of
// lines.
class LineCursor {
public:
    explicit LineCursor(std::string_view text)
        : m_text(text)
    {}
    // The next line, or false at the end of the text.
    bool next(std::string_view& line);

private:
    std::size_t nextOf(char c, std::size_t& cached);

    std::string_view m_text;
    std::size_t m_pos = 0;
    // Where the next CR and the next LF lie (or the end), found with memchr and kept until
    // passed, so that a text using only one kind of line end is still scanned once.
    std::size_t m_nextCr = 0;
    std::size_t m_nextLf = 0;
    bool m_started = false;
};

std::vector<std::string_view> splitLines(std::string_view text);
// The lines joined with CR LF after each one, the last included.
std::string joinLines(const std::vector<std::string>& lines);

// Every line followed by CR LF.
void appendLine(std::string& out, std::string_view line);

// The text with every CR LF, lone CR and lone LF made a CR LF and a CR LF after a last line
// that had none: the same bytes as splitting into lines and writing each with CR LF.
std::string normalizeLineEnds(std::string_view text);

// Appends text with every CR LF, lone CR and lone LF inside it written as CR LF; out is a
// std::string or an AtomicFile.
template <typename Out>
void appendWithCrLf(Out& out, std::string_view text)
{
    std::size_t start = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        out.append(text.substr(start, i - start));
        out.append("\r\n");
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    out.append(text.substr(start));
}

// Whole-file line lists: the small text files the program keeps beside itself (the settings
// files, the start-up URL list). Both throw FileError.
std::vector<std::string> loadListFromFile(const std::filesystem::path& path);
void saveListToFile(const std::vector<std::string>& list, const std::filesystem::path& path);
