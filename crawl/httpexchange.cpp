// The handlers of one HTTP exchange: what the controller does on each event of a slot's client,
// and how a finished exchange becomes a result row.
#include "crawl/crawlcontroller.h"

#include "crawl/linkscope.h"
#include "crawl/replyheader.h"

namespace {

bool isText(const std::string& contentType)
{
    return containsNoCase(contentType, "text");
}

} // namespace

void CrawlController::onStateChanged(HttpClient& client)
{
    if (m_screen.diagnosticsOn())
        refreshStateHistogram();
    const int number = slotNumberOf(client);
    // The time-out counts from the end of the name lookup, so a slow resolver is not a dead server.
    if (number != 0 && client.state() == HttpState::DnsLookupDone)
        m_data.slot(number).startTick = now();
}

void CrawlController::onHeaderLine(HttpClient& client, const std::string& line)
{
    const int number = slotNumberOf(client);
    if (number == 0 || !startsWithNoCase(line, "location:"))
        return;
    const std::string value(trimBlanks(std::string_view(line).substr(line.find(':') + 1)));
    const std::optional<std::string> target = resolveLocation(client.url(), value);
    if (!target)
        return;
    m_data.slot(number).location = *target;
    admitDiscoveredUrl(*target);
}

void CrawlController::onHeaderEnd(HttpClient& client)
{
    const int number = slotNumberOf(client);
    if (number == 0)
        return;
    ConnectionSlot& slot = m_data.slot(number);
    if (slot.stopped)
        return; // already being aborted
    if (isText(client.contentType())) {
        const AttachmentVerdict verdict = attachmentTest(joinReceivedHeader(client.receivedHeader()));
        if (verdict.mentionsDisposition)
            m_screen.setWindowCaption(std::string());
        if (verdict.attachment) {
            slot.attachment = true;
            slot.stopped = true;
            client.abort();
        }
        return;
    }
    // Images, archives and documents: the header is all the crawl needs.
    slot.notText = true;
    slot.stopped = true;
    client.abort();
}

void CrawlController::onBodyEnd(HttpClient& client)
{
    const int number = slotNumberOf(client);
    if (number == 0)
        return;
    const ConnectionSlot& slot = m_data.slot(number);
    if (!slot.stopped && isText(client.contentType()))
        readPage(number);
}

void CrawlController::appendRow(const HttpClient& client, ConnectionSlot& slot)
{
    ResultRow& row = m_data.rows.beginAppend();
    row = ResultRow{};
    row.chainId = slot.chainId;
    row.url = client.url();
    row.title = slot.title;
    row.contentType = client.contentType();
    const StatusLine fromHeader = statusFromHeader(client.receivedHeader());
    row.status = client.statusCode() != 0 ? client.statusCode() : fromHeader.status;
    if (!slot.stopped)
        row.reason = !client.reasonPhrase().empty() ? client.reasonPhrase() : fromHeader.reason;
    if (slot.timedOut)
        row.reason = "Connection TimeOut (set in Options)";
    if (slot.notText)
        row.reason = client.reasonPhrase();
    if (slot.attachment) {
        row.status = 999;
        row.reason = "File Transfer";
    }
    if (!slot.isHop && row.status == 200 && isText(row.contentType))
        ++m_data.pagesInSitemap;
    row.redirectedTo = slot.location.empty() ? std::string("Original URL") : slot.location;
    row.redirects.assign(1, '0'); // not = "0": g++ 12 warns wrongly (-Wrestrict) at -O3
    if (stampNewRowTags)
        stampNewRowTags(row);
    row.receivedHeader = joinReceivedHeader(client.receivedHeader());
    const int32_t index = m_data.rows.commitAppend();
    m_data.projectModified = true;
    // The grid line is added once the row is complete, so a screen that paints at once never
    // shows a half-filled row.
    if (!slot.isHop) {
        m_screen.addGridLine(index);
        ++m_data.visibleRowCount;
    }
}

void CrawlController::admitDiscoveredUrl(const std::string& url)
{
    admitUrl(m_data, m_screen.stayInPath(), url);
}
