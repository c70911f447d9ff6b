/*
 * Reads a reply's received header lines without a full parser. It joins them into one CR LF text,
 * runs the attachment test over that text or line by line, and splits status and reason out of the
 * first line. Every reading of the lines stops at the first NUL, so text after a NUL never counts,
 * and the joined and per-line readings see the same characters.
 */
#include "crawl/replyheader.h"

#include "base/asciitext.h"
#include "crawl/urllists.h"

#include <string_view>

std::string joinReceivedHeader(const HeaderLines& lines)
{
    std::string text;
    // Two bytes per line cover the CR LF separators (one pair more than needed), so the string
    // does not reallocate while lines are appended.
    text.reserve(lines.byteCount() + 2 * lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0)
            text += "\r\n";
        const std::string_view line = lines[i];
        const auto nul = line.find('\0');
        text += line.substr(0, nul);
        // The NUL ends the whole header, not just this line: later lines are dropped.
        if (nul != std::string_view::npos)
            break;
    }
    return text;
}

namespace {

// The verdict's share of a piece of the header, whose lines end at CR or LF.
void weighHeaderText(std::string_view text, AttachmentVerdict& verdict)
{
    // Every field the test names begins so; most replies name none of them.
    if (!containsNoCase(text, "Content-D"))
        return;
    verdict.mentionsDisposition = verdict.mentionsDisposition || containsNoCase(text, "Content-disposition");
    while (!text.empty() && !verdict.attachment) {
        const auto end = findFirstOf<'\r', '\n'>(text);
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        verdict.attachment = (containsNoCase(line, "Content-Description") && containsNoCase(line, "File Transfer"))
            || (containsNoCase(line, "Content-Disposition") && containsNoCase(line, "attachment"));
    }
}

} // namespace

AttachmentVerdict attachmentTest(const std::string& headerText)
{
    AttachmentVerdict verdict;
    weighHeaderText(headerText, verdict);
    return verdict;
}

AttachmentVerdict attachmentTest(const HeaderLines& lines)
{
    AttachmentVerdict verdict;
    for (const std::string_view line : lines) {
        const auto nul = line.find('\0');
        // Weighing each line alone gives the same verdict as the joined text, since the flags only
        // ever turn on and no field name can span a CR LF.
        weighHeaderText(line.substr(0, nul), verdict);
        if (nul != std::string_view::npos)
            break;
    }
    return verdict;
}

StatusLine statusFromHeader(const HeaderLines& lines)
{
    StatusLine out;
    if (lines.empty())
        return out;
    const std::string_view first = lines.front();
    const auto blank1 = first.find(' ');
    if (blank1 == std::string_view::npos)
        return out;
    const auto blank2 = first.find(' ', blank1 + 1);
    if (blank2 == std::string_view::npos)
        return out;
    // "HTTP/1.1 200 OK" gives code "200" and reason "OK"; a line with a single blank leaves status
    // 0 and an empty reason.
    const std::string code(first.substr(blank1 + 1, blank2 - blank1 - 1));
    out.reason = first.substr(blank2 + 1);
    // More than nine digits cannot be a status and would overflow; such a line has none.
    const bool numeric = !code.empty() && code.size() <= 9 && code.find_first_not_of("0123456789") == std::string::npos;
    out.status = numeric ? std::stoi(code) : 0;
    return out;
}
