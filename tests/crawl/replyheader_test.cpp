/*
 * Tests how a received reply header is read: the status code and reason text of its first line,
 * whether it marks the reply as a download, how received lines join into one CRLF-separated text
 * that ends at the first NUL, and how the HeaderLines container keeps lines. Each attachment case
 * is checked on the joined text and again on lines split from it, so the string and line overloads
 * of attachmentTest must give the same verdict. The last test shows that HeaderLines compares line
 * by line and can be filled again after clear.
 */
#include "crawl/replyheader.h"

#include <gtest/gtest.h>

TEST(StatusFromHeader, FallbackReading)
{
    // Each case is the received lines, the status expected and the reason text expected; only the
    // first line is a status line, and later lines such as "Server: x" play no part.
    struct Case {
        HeaderLines header;
        int32_t status;
        const char* reason;
    } const cases[] = {
        {{}, 0, ""},
        {{"HTTP/1.1 200 OK", "Server: x"}, 200, "OK"},
        {{"HTTP/1.1 404 Not Found"}, 404, "Not Found"},
        {{"ICY 200 OK"}, 200, "OK"},
        {{"HTTP/1.1 200"}, 0, ""},              // one blank only
        {{"HTTP/1.1  OK"}, 0, "OK"},            // empty status text
        {{"HTTP/1.1 2x0 Odd"}, 0, "Odd"},       // not all digits
        {{"HTTP/2 99999999999 Big"}, 0, "Big"}, // too long to be a status
        {{"garbage"}, 0, ""},
    };
    // The rows show how the line is read. The reason is whatever follows the second blank, and the
    // status is set only when the text between the two blanks is all digits and short enough.
    // "HTTP/1.1 200" has no second blank and gives neither. "ICY 200 OK" is accepted, so the
    // protocol name is not checked.
    for (const Case& c : cases) {
        // An empty header has no front line, so a placeholder names the case in the trace.
        SCOPED_TRACE(c.header.empty() ? std::string("(none)") : std::string(c.header.front()));
        const StatusLine line = statusFromHeader(c.header);
        EXPECT_EQ(line.status, c.status);
        EXPECT_EQ(line.reason, c.reason);
    }
}

TEST(AttachmentTest, Verdicts)
{
    // The two flags are separate. attachment is true when a Content-Disposition line says
    // "attachment", or when a Content-Description line says "File Transfer", in any letter case.
    // mentionsDisposition is true only when a Content-Disposition line is present at all.
    struct Case {
        const char* header;
        bool attachment;
        bool mentionsDisposition;
    } const cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html", false, false},
        {"HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=a.txt", true, true},
        {"HTTP/1.1 200 OK\r\ncontent-disposition: ATTACHMENT", true, true},
        {"HTTP/1.1 200 OK\r\nContent-Disposition: inline", false, true},
        {"HTTP/1.1 200 OK\r\nContent-Description: File Transfer", true, false},
        {"HTTP/1.1 200 OK\r\ncontent-description: file transfer", true, false},
        // The two words must stand in the same line.
        {"HTTP/1.1 200 OK\r\nContent-Disposition: inline\r\nX-Note: attachment", false, true},
        {"HTTP/1.1 200 OK\r\nContent-Description: report\r\nX: File Transfer", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const AttachmentVerdict verdict = attachmentTest(c.header);
        EXPECT_EQ(verdict.attachment, c.attachment);
        EXPECT_EQ(verdict.mentionsDisposition, c.mentionsDisposition);
        // The received lines give the verdict of their joined text.
        HeaderLines lines;
        // Splits the text at each CRLF, as a server's lines would arrive. When find returns npos,
        // substr(0, npos) takes the rest, so the last line is kept before the loop ends.
        for (std::string_view rest = c.header;;) {
            const auto end = rest.find("\r\n");
            lines.push_back(rest.substr(0, end));
            if (end == std::string_view::npos)
                break;
            // Drops the line and the two bytes of its CRLF.
            rest.remove_prefix(end + 2);
        }
        const AttachmentVerdict fromLines = attachmentTest(lines);
        EXPECT_EQ(fromLines.attachment, c.attachment);
        EXPECT_EQ(fromLines.mentionsDisposition, c.mentionsDisposition);
    }
}

// Bytes after a NUL are ignored, both later in that line and in every later line. A lone CR inside
// a received line splits it just as it would in the joined text, so "attachment" on the second
// part does not count for the Content-Disposition part.
TEST(AttachmentTest, ReceivedLinesCountUpToTheFirstNulAndSplitAtLineBreaks)
{
    using namespace std::string_literals;
    struct Case {
        HeaderLines lines;
        bool attachment;
        bool mentionsDisposition;
    } const cases[] = {
        {{"HTTP/1.1 200 OK", "X: a\0Content-Disposition: attachment"s}, false, false},
        {{"HTTP/1.1 200 OK", "X: a\0b"s, "Content-Disposition: attachment"}, false, false},
        {{"HTTP/1.1 200 OK", "Content-Disposition: attachment\0"s}, true, true},
        // A line break inside a received line parts it as the joined text would.
        {{"HTTP/1.1 200 OK", "Content-Disposition: inline\rX: attachment"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        const AttachmentVerdict verdict = attachmentTest(c.lines);
        EXPECT_EQ(verdict.attachment, c.attachment);
        EXPECT_EQ(verdict.mentionsDisposition, c.mentionsDisposition);
        // Joining the same lines must lead to the same attachment verdict as reading them one by
        // one.
        EXPECT_EQ(attachmentTest(joinReceivedHeader(c.lines)).attachment, c.attachment);
    }
}

TEST(JoinReceivedHeader, JoinsWithCrLfAndEndsAtNul)
{
    EXPECT_EQ(joinReceivedHeader({"HTTP/1.1 200 OK", "A: b"}), "HTTP/1.1 200 OK\r\nA: b");
    // The length argument keeps the NUL inside the string; a plain literal would end at it. The
    // join stops at that NUL and drops "C: d" as well.
    EXPECT_EQ(joinReceivedHeader({"HTTP/1.1 200 OK", std::string("X: a\0b", 6), "C: d"}), "HTTP/1.1 200 OK\r\nX: a");
    EXPECT_EQ(joinReceivedHeader({}), "");
}

TEST(HeaderLines, KeepEveryLineAsItCameAndServeAgainOnceCleared)
{
    // Six bytes long, so the embedded NUL and the "b" after it are kept.
    const std::string withNul("X: a\0b", 6);
    HeaderLines lines{"HTTP/1.1 200 OK", "", withNul, "Y: c"};
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()),
              (std::vector<std::string>{"HTTP/1.1 200 OK", "", withNul, "Y: c"}));
    // Counts only the bytes of the lines themselves, with no separators: 15 + 0 + 6 + 4 = 25.
    EXPECT_EQ(lines.byteCount(), 15u + 0u + 6u + 4u);
    EXPECT_EQ(lines, HeaderLines(std::vector<std::string>{"HTTP/1.1 200 OK", "", withNul, "Y: c"}));
    // The same bytes split into three lines instead of four compare unequal.
    EXPECT_NE(lines, (HeaderLines{"HTTP/1.1 200 OK", "", withNul + "Y: c"})) << "where lines end counts";
    // After clear the container is empty and takes new lines again.
    lines.clear();
    EXPECT_TRUE(lines.empty());
    lines.push_back("HTTP/1.0 404 Not Found");
    EXPECT_EQ(lines.front(), "HTTP/1.0 404 Not Found");
    EXPECT_EQ(lines.back(), lines.front());
}
