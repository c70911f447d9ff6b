/*
 * Splits text into lines at CR LF, a lone CR or a lone LF, and writes lines back with CR LF after
 * each. LineCursor walks a view of the caller's text, and splitLines and loadListFromFile collect
 * its lines; joinLines, normalizeLineEnds and saveListToFile write through appendLine and
 * appendWithCrLf.
 */
#include "base/textlines.h"

#include "base/atomicfile.h"
#include "base/readfile.h"

#include <algorithm>
#include <cstring>

std::size_t LineCursor::nextOf(char c, std::size_t& cached)
{
    // Scans only on the first call or once the cached position has been passed; m_started is
    // needed because both caches start at 0, which would otherwise count as a hit at position 0.
    if (!m_started || cached < m_pos) {
        const void* found = std::memchr(m_text.data() + m_pos, c, m_text.size() - m_pos);
        cached = found ? static_cast<std::size_t>(static_cast<const char*>(found) - m_text.data()) : m_text.size();
    }
    return cached;
}

bool LineCursor::next(std::string_view& line)
{
    const std::size_t n = m_text.size();
    if (m_pos >= n)
        return false;
    const std::size_t cr = nextOf('\r', m_nextCr);
    const std::size_t lf = nextOf('\n', m_nextLf);
    m_started = true;
    const std::size_t at = std::min(cr, lf);
    line = m_text.substr(m_pos, at - m_pos);
    // For "a\r\nb": cr is 1 and lf is 2, so the line is "a" and the pair is skipped to 3; the next
    // call rescans, finds neither, and takes "b" up to the end.
    if (at == n)
        m_pos = n;
    else if (at == cr && lf == cr + 1)
        m_pos = at + 2;
    else
        m_pos = at + 1;
    return true;
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    LineCursor cursor(text);
    std::string_view line;
    while (cursor.next(line))
        lines.push_back(line);
    return lines;
}

void appendLine(std::string& out, std::string_view line)
{
    out.append(line);
    out.append("\r\n");
}

std::string normalizeLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    appendWithCrLf(out, text);
    // Empty text stays empty; "a\rb" becomes "a\r\nb\r\n".
    if (!out.empty() && out.back() != '\n')
        out.append("\r\n");
    return out;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines)
        appendLine(text, line);
    return text;
}

std::vector<std::string> loadListFromFile(const std::filesystem::path& path)
{
    const std::string text = readWholeFile(path);
    const std::vector<std::string_view> views = splitLines(text);
    // The strings are copied out of the views before text, which they point into, goes away.
    return {views.begin(), views.end()};
}

void saveListToFile(const std::vector<std::string>& list, const std::filesystem::path& path)
{
    writeFileAtomically(path, joinLines(list));
}
