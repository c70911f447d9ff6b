// Reading a complete text body as a page: the body becomes the page text, the slot's own
// tokenizer runs over it, every link it finds is resolved, filtered and handed on, and the text
// of the title element becomes the slot's title.
//
// Reading a page pumps the event loop every eleventh link, so that other slots' events, the
// timers and even a new scan may run in between. The slot's `parsing` flag keeps dispatch off
// the slot meanwhile, and the links of a page whose scan has ended (an abort, a new scan) are
// dropped. A page is read only from a posted body-ended event, never inside libcurl.
#pragma once

#include "crawl/connectionslot.h"
#include "crawl/crawldata.h"
#include "crawl/linkscope.h"
#include "crawl/pagesignals.h"
#include "settings/projectsettings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class HtmlLink;
class HtmlParser;
class HtmlTag;

// Empties a slot's buffer; one that grew beyond a megabyte gives its memory back, so that a
// giant reply does not stay pinned in every slot that ever received one.
void emptyBuffer(std::string& buffer);

// The body as 8-bit lines (CR LF, LF or CR end a line; a NUL ends the text), each followed by
// CR LF.
std::string pageText(std::string_view body);
// The same, written into `text` (replacing its contents), so that a buffer can be reused.
void writePageText(std::string_view body, std::string& text);

// The URL a link found on the page at `pageUrl` is offered as: resolved against the page, cut
// at "#", every "&amp;" turned into "&", then dropped (nullopt) when longer than the length
// limit or containing an exclusion (ignoring case), each only while switched on in `settings`.
std::optional<std::string> filterLink(const std::string& pageUrl, std::string_view href,
                                      const ProjectSettings& settings);

// A canonical URL that the page at `pageUrl` names (in a link element or a Link header),
// resolved against the page like a link. When it is another URL than the page's own, the first
// one is kept in `signals` and the URL comes back filtered like a link, for the queue.
std::optional<std::string> noteCanonicalUrl(const std::string& pageUrl, const std::string& href,
                                            const ProjectSettings& settings, PageSignals& signals);

// The page title as stored from the inner text of the title element: converted to UTF-8 when
// the content type names a known charset, character references decoded, then the five named
// references that may remain ("&amp;", "&apos;", "&quot;", "&gt;", "&lt;", any letter case)
// replaced once more.
std::string decodeTitle(const std::string& innerText, std::string_view contentType);

class PageReader {
public:
    // Gives every slot of `data` its own tokenizer, whose events come to this reader.
    PageReader(CrawlData& data, const ProjectSettings& settings, DiscoveredUrlSink admitUrl);
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    // A scan starts: links that pages of earlier scans still yield are dropped from now on.
    void startNewScan() { ++m_currentScan; }
    // Reads the slot's body as a page; returns once the whole page is read. Every few links it
    // runs the event loop, at most once per `interval` (zero: every few links).
    void readPage(ConnectionSlot& slot);
    void setYieldInterval(std::chrono::milliseconds interval) { m_yieldInterval = interval; }

private:
    void onLinkFound(const HtmlParser& sender, const HtmlLink& link);
    void onTagFound(const HtmlParser& sender, const HtmlTag& tag);
    // A robots meta tag or a canonical link element, for the sitemap rules that are on.
    void readSitemapTag(ConnectionSlot& slot, const HtmlTag& tag);
    ConnectionSlot* slotOf(const HtmlParser& sender);

    CrawlData& m_data;
    const ProjectSettings& m_settings; // read at every link and tag: filters and rules apply live
    DiscoveredUrlSink m_admitUrl;
    uint64_t m_currentScan = 0;
    int m_linksSinceYield = 0;
    std::chrono::milliseconds m_yieldInterval{5};
    std::chrono::steady_clock::time_point m_lastYield;
};
