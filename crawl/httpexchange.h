// The rules of a request's HTTP exchange: what each event of a slot's client does to the slot
// (the watchdog clock, a redirect target, the cut-off of non-text replies and attachments,
// whether the body is read as a page), and how the finished request becomes a result row.
//
// The controller finds the slot of a client and hands both in; the exchange never starts,
// dispatches or ends a request of its own accord, and it reaches the queue only through the
// admission callback.
#pragma once

#include "crawl/connectionslot.h"
#include "crawl/crawldata.h"
#include "crawl/crawlscreen.h"
#include "crawl/httpclient.h"
#include "crawl/linkscope.h"
#include "crawl/row.h"
#include "settings/projectsettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What a row says about a request that the program cut short.
inline constexpr int32_t kFileTransferStatus = 999;
inline constexpr std::string_view kFileTransferReason = "File Transfer";
inline constexpr std::string_view kTimeoutReason = "Connection TimeOut (set in Options)";
// A reply that abort-and-continue stopped twice: it kept trickling and never ended.
inline constexpr std::string_view kNeverEndedReason = "Connection TimeOut (reply never ended)";
// "Redirected to" of a row whose reply named no redirect target.
inline constexpr std::string_view kOriginalUrl = "Original URL";

class HttpExchange {
public:
    using RowTagStamp = std::function<void(ResultRow& row)>;

    // `admitUrl` offers a redirect target to the queue.
    HttpExchange(CrawlData& data, CrawlScreen& screen, DiscoveredUrlSink admitUrl);

    // Writes the sitemap tags of a row as it is appended; rows keep empty tags without it.
    void setRowTagStamp(RowTagStamp stamp) { m_stampRowTags = std::move(stamp); }
    // The sitemap rules (read live) and the link filters a canonical URL passes; without them
    // no rule is on.
    void setSettings(const ProjectSettings& settings) { m_settings = &settings; }

    // The watchdog's clock restarts when the name lookup is done.
    void onStateChanged(const HttpClient& client, ConnectionSlot& slot, int64_t now);
    // A "location:" line: the absolute target is kept for the row and offered to the queue.
    // While the sitemap rules ask for them, an X-Robots-Tag line may mark the page noindex and
    // a Link line may name its canonical URL, which is offered to the queue like a link.
    void onHeaderLine(const HttpClient& client, ConnectionSlot& slot, std::string_view line);
    // Aborts a reply whose content type lacks "text", or that is announced as an attachment.
    void onHeaderEnd(HttpClient& client, ConnectionSlot& slot);
    // Body end: whether the body is a text body that was not cut short, to be read as a page.
    static bool bodyIsPage(const HttpClient& client, const ConnectionSlot& slot);

    // Appends the row of a finished request and returns its index; an ordinary request's row
    // becomes a grid line as well, a hop's row stays hidden. Counts a sitemap page and marks the
    // project modified.
    int32_t appendRow(const HttpClient& client, const ConnectionSlot& slot)
    {
        return appendRow(client, slot, slot.chainId, slot.isHop);
    }
    // The same for another request of the slot's URL that shares its reply: chain `chainId`.
    int32_t appendRow(const HttpClient& client, const ConnectionSlot& slot, int32_t chainId, bool isHop);
    // The hidden row of a redirect hop of chain `chainId` whose URL's reply made row `twin`.
    void appendHopRowFrom(int32_t twin, int32_t chainId);
    // A hop of the slot's chain completed: the chain's head row shows it as the last target,
    // counts it and is marked " Loop" once a URL recurs in the chain.
    void updateRedirectChain(const HttpClient& client, const ConnectionSlot& slot);
    void updateRedirectChain(const std::string& hopUrl, int32_t chainId);

    // A URL robots.txt disallows, which is never requested: its row has status 0 and the
    // reason "Blocked by robots.txt" and is no sitemap page. A hop's row stays hidden.
    int32_t appendBlockedRow(const std::string& url, int32_t chainId, bool isHop);

private:
    void readSitemapSignal(const HttpClient& client, ConnectionSlot& slot, std::string_view line);
    int32_t commitRow(bool isHop);

    CrawlData& m_data;
    CrawlScreen& m_screen;
    DiscoveredUrlSink m_admitUrl;
    RowTagStamp m_stampRowTags;
    const ProjectSettings* m_settings = nullptr;
};
