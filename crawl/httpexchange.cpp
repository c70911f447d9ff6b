#include "crawl/httpexchange.h"

#include "crawl/linkscope.h"
#include "crawl/replyheader.h"

#include <set>

namespace {

bool isText(const std::string& contentType)
{
    return containsNoCase(contentType, "text");
}

} // namespace

HttpExchange::HttpExchange(CrawlData& data, CrawlScreen& screen, AdmitUrl admitUrl)
    : m_data(data)
    , m_screen(screen)
    , m_admitUrl(std::move(admitUrl))
{
}

void HttpExchange::onStateChanged(const HttpClient& client, ConnectionSlot& slot, int64_t now)
{
    // The time-out counts from the end of the name lookup, so a slow resolver is not a dead server.
    if (client.state() == HttpState::DnsLookupDone)
        slot.startTick = now;
}

void HttpExchange::onHeaderLine(const HttpClient& client, ConnectionSlot& slot, const std::string& line)
{
    if (!startsWithNoCase(line, "location:"))
        return;
    const std::string value(trimBlanks(std::string_view(line).substr(line.find(':') + 1)));
    const std::optional<std::string> target = resolveLocation(client.url(), value);
    if (!target)
        return;
    slot.location = *target;
    m_admitUrl(*target);
}

void HttpExchange::onHeaderEnd(HttpClient& client, ConnectionSlot& slot)
{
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

bool HttpExchange::bodyIsPage(const HttpClient& client, const ConnectionSlot& slot)
{
    return !slot.stopped && isText(client.contentType());
}

void HttpExchange::appendRow(const HttpClient& client, const ConnectionSlot& slot)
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
        row.reason = kTimeoutReason;
    if (slot.notText)
        row.reason = client.reasonPhrase();
    if (slot.attachment) {
        row.status = kFileTransferStatus;
        row.reason = kFileTransferReason;
    }
    if (!slot.isHop && row.status == 200 && isText(row.contentType))
        ++m_data.pagesInSitemap;
    if (slot.location.empty())
        row.redirectedTo = kOriginalUrl;
    else
        row.redirectedTo = slot.location;
    row.redirects.assign(1, '0'); // not = "0": g++ 12 warns wrongly (-Wrestrict) at -O3
    if (m_stampRowTags)
        m_stampRowTags(row);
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

void HttpExchange::updateRedirectChain(const HttpClient& client, const ConnectionSlot& slot)
{
    const int32_t head = m_data.rows.chainHead(slot.chainId);
    std::string oldRemainder;
    if (head >= 0) {
        ResultRow& headRow = m_data.rows[head];
        headRow.redirectedTo = client.url();
        const std::string old = headRow.redirects;
        headRow.redirects = incrementRedirects(old);
        const auto blank = old.find(' ');
        if (blank != std::string::npos)
            oldRemainder = old.substr(blank + 1);
        m_screen.refreshGrid();
    }
    if (!oldRemainder.empty())
        return; // already marked as a loop

    m_data.chainUrls.clear();
    std::set<std::string, CaseLess> distinct;
    for (const int32_t index : m_data.rows.chainRows(slot.chainId)) {
        m_data.chainUrls.push_back(m_data.rows[index].url);
        distinct.insert(m_data.rows[index].url);
    }
    if (head >= 0 && distinct.size() != m_data.chainUrls.size())
        m_data.rows[head].redirects += " Loop";
    m_screen.refreshGrid();
}
