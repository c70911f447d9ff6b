#include "crawl/httpexchange.h"

#include "crawl/linkscope.h"
#include "crawl/pagereader.h"
#include "crawl/replyheader.h"
#include "crawl/robotstxt.h"
#include "crawl/sitemappage.h"

#include <set>

namespace {

bool isText(const std::string& contentType)
{
    return isTextContentType(contentType);
}

} // namespace

HttpExchange::HttpExchange(CrawlData& data, CrawlScreen& screen, DiscoveredUrlSink admitUrl)
    : m_data(data)
    , m_screen(screen)
    , m_admitUrl(std::move(admitUrl))
{}

void HttpExchange::onStateChanged(const HttpClient& client, ConnectionSlot& slot, int64_t now)
{
    // The time-out counts from the end of the name lookup, so a slow resolver is not a dead server.
    if (client.state() == HttpState::DnsLookupDone)
        slot.lastActivityTick = now;
}

void HttpExchange::onHeaderLine(const HttpClient& client, ConnectionSlot& slot, std::string_view line)
{
    if (m_settings && m_settings->sitemapRules.readsPageTags())
        readSitemapSignal(client, slot, line);
    if (!startsWithNoCase(line, "location:"))
        return;
    const std::string value(trimBlanks(line.substr(line.find(':') + 1)));
    const std::optional<std::string> target = resolveLocation(client.url(), value);
    if (!target)
        return;
    slot.location = *target;
    m_admitUrl(*target);
}

void HttpExchange::readSitemapSignal(const HttpClient& client, ConnectionSlot& slot, std::string_view line)
{
    const SitemapRules& rules = m_settings->sitemapRules;
    if (rules.skipNoindex && startsWithNoCase(line, "x-robots-tag:")) {
        if (xRobotsTagForbidsIndexing(line.substr(13), robotsProductToken(m_data.userAgent)))
            slot.pageSignals.noindexByHeader = true;
    } else if (rules.skipNoncanonical && startsWithNoCase(line, "link:")) {
        if (const auto href = canonicalFromLinkHeader(line.substr(5))) {
            if (auto url = noteCanonicalUrl(client.url(), *href, *m_settings, slot.pageSignals))
                m_admitUrl(std::move(*url));
        }
    }
}

void HttpExchange::onHeaderEnd(HttpClient& client, ConnectionSlot& slot)
{
    if (slot.stopped)
        return; // already being aborted
    if (isText(client.contentType())) {
        const AttachmentVerdict verdict = attachmentTest(client.receivedHeader());
        if (verdict.mentionsDisposition)
            m_screen.setWindowCaption(std::string());
        if (verdict.attachment) {
            slot.attachment = true;
            slot.stopped = true;
            client.abort();
        }
        return;
    }
    // Images, archives and documents: the header is all the crawl needs. A short body may
    // still be read (and dropped) to keep the connection; the slot then stays watched.
    slot.notText = true;
    slot.stopped = client.endAfterHeader();
}

bool HttpExchange::bodyIsPage(const HttpClient& client, const ConnectionSlot& slot)
{
    return !slot.stopped && isText(client.contentType());
}

int32_t HttpExchange::appendRow(const HttpClient& client, const ConnectionSlot& slot, int32_t chainId, bool isHop)
{
    ResultRow& row = m_data.rows.beginAppend();
    row = ResultRow{};
    row.chainId = chainId;
    row.url = client.url();
    row.title = slot.title;
    row.contentType = client.contentType();
    // The header's first line is read again only when the client kept no status or reason.
    const bool statusKept = client.statusCode() != 0 && !client.reasonPhrase().empty();
    const StatusLine fromHeader = statusKept ? StatusLine{} : statusFromHeader(client.receivedHeader());
    row.status = client.statusCode() != 0 ? client.statusCode() : fromHeader.status;
    if (!slot.stopped)
        row.reason = !client.reasonPhrase().empty() ? client.reasonPhrase() : fromHeader.reason;
    // A reply that broke off or never ended is no page, whatever its status line said.
    if (client.replyBroken()) {
        row.status = 0;
        row.reason = client.reasonPhrase();
    }
    if (slot.timedOut || slot.neverEnded) {
        row.status = 0;
        row.reason = slot.neverEnded ? kNeverEndedReason : kTimeoutReason;
    }
    if (slot.notText)
        row.reason = client.reasonPhrase();
    if (slot.attachment) {
        row.status = kFileTransferStatus;
        row.reason = kFileTransferReason;
    }
    // The sitemap rules only ever take a page out; what they saw matters for pages alone.
    if (isSitemapPage(row))
        row.leftOutReason = slot.pageSignals.leftOutReason();
    if (!isHop && isSitemapPage(row))
        ++m_data.pagesInSitemap;
    if (slot.location.empty())
        row.redirectedTo = kOriginalUrl;
    else
        row.redirectedTo = slot.location;
    row.redirects = "0";
    if (m_settings && m_settings->sitemapRules.lastModifiedFromServer)
        row.serverLastModified = lastModifiedYmd(client.receivedHeader());
    if (m_stampRowTags)
        m_stampRowTags(row);
    row.receivedHeader = joinReceivedHeader(client.receivedHeader());
    return commitRow(isHop);
}

void HttpExchange::appendHopRowFrom(int32_t twin, int32_t chainId)
{
    ResultRow& row = m_data.rows.beginAppend();
    row = m_data.rows[twin];
    row.chainId = chainId;
    row.redirects = "0";
    commitRow(true);
}

int32_t HttpExchange::appendBlockedRow(const std::string& url, int32_t chainId, bool isHop)
{
    ResultRow& row = m_data.rows.beginAppend();
    row = ResultRow{};
    row.chainId = chainId;
    row.url = url;
    row.reason = kBlockedByRobotsReason;
    row.leftOutReason = kBlockedByRobotsReason;
    row.redirectedTo = kOriginalUrl;
    row.redirects = "0";
    if (m_stampRowTags)
        m_stampRowTags(row);
    return commitRow(isHop);
}

int32_t HttpExchange::commitRow(bool isHop)
{
    const int32_t index = m_data.rows.commitAppend();
    m_data.projectModified = true;
    // The grid line is added once the row is complete, so a screen that paints at once never
    // shows a half-filled row.
    if (!isHop) {
        m_screen.addGridLine(index);
        ++m_data.visibleRowCount;
    }
    return index;
}

void HttpExchange::updateRedirectChain(const HttpClient& client, const ConnectionSlot& slot)
{
    updateRedirectChain(client.url(), slot.chainId);
}

void HttpExchange::updateRedirectChain(const std::string& hopUrl, int32_t chainId)
{
    const int32_t head = m_data.rows.chainHead(chainId);
    std::string oldRemainder;
    if (head >= 0) {
        ResultRow& headRow = m_data.rows[head];
        headRow.redirectedTo = hopUrl;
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
    for (const int32_t index : m_data.rows.chainRows(chainId)) {
        m_data.chainUrls.push_back(m_data.rows[index].url);
        distinct.insert(m_data.rows[index].url);
    }
    if (head >= 0 && distinct.size() != m_data.chainUrls.size())
        m_data.rows[head].redirects = m_data.rows[head].redirects + " Loop";
    m_screen.refreshGrid();
}
