// Reading a complete text body as a page. The slot's body goes to a worker thread, where it
// becomes the page text, the worker's tokenizer runs over it, and every link it finds is
// resolved, filtered and held against the scan's scope; the main thread meanwhile runs the
// other slots. Back on the main thread the links in scope are handed on in page order, the
// title and the page's sitemap signals go into the slot, and the slot's `parsing` flag, which
// keeps dispatch off it while its page is read, drops. A small body is read on the main thread
// at once. The links of a page whose scan has ended (an abort, a new scan) are dropped.
#pragma once

#include "base/packedtexts.h"
#include "base/workerthread.h"
#include "crawl/connectionslot.h"
#include "crawl/crawldata.h"
#include "crawl/linkscope.h"
#include "crawl/pagesignals.h"
#include "settings/projectsettings.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A text read from a body without CRs, as its page text holds it: every LF preceded by a CR.
std::string withCrBeforeLf(std::string_view text);

// Sets a tokenizer up as the crawl reads pages with it (the handlers aside): every tag, the
// title's text and no other, and attributes of the few tags the crawl asks for any.
void setUpForCrawl(HtmlParser& parser);

// The URL a link found on the page at `pageUrl` is offered as: resolved against the page, cut
// at "#", every "&amp;" turned into "&", then dropped (nullopt) when longer than the length
// limit or containing an exclusion (ignoring case), each only while switched on in `settings`.
std::optional<std::string> filterLink(const std::string& pageUrl, std::string_view href,
                                      const ProjectSettings& settings);
// The same, appended to `out`; false, with `out` as it was, where filterLink returns nullopt.
bool appendFilteredLink(std::string& out, const std::string& pageUrl, std::string_view href,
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

// The URLs a page yields, back to back in one text, so that a page's hundreds of links cost no
// allocation each; every URL keeps the hash it has in the seen set.
class FoundUrls {
public:
    std::size_t size() const { return m_urls.size(); }
    std::string_view operator[](std::size_t i) const { return m_urls[i]; }
    std::uint64_t hashAt(std::size_t i) const { return m_hashes[i]; }
    void add(std::string_view url, std::uint64_t hash);
    // Forgets every URL; the memory of a page with very many goes back.
    void clear();

private:
    PackedTexts m_urls;
    std::vector<std::uint64_t> m_hashes;
};

// What reading a page yields for the crawl.
struct PageFindings {
    FoundUrls urls;                   // links and canonical URLs in scope, in page order
    std::optional<std::string> title; // the last title element's, decoded
    PageSignals signals;              // the header's, and what the page's tags added
};

class PageReader {
public:
    // Runs on the main thread once a slot's page has been read and its findings applied.
    using PageReadHandler = std::function<void(int slotNumber)>;
    // Takes a URL a page yields, with its hash in the seen set (UrlSet::hashOf).
    using FoundUrlSink = std::function<void(std::string_view url, std::uint64_t hash)>;

    // The URLs a page yields that lie in the scan's scope go to `queueUrl`.
    PageReader(CrawlData& data, const ProjectSettings& settings, FoundUrlSink queueUrl);
    // Waits for the page the worker is reading; pages still waiting are never read.
    ~PageReader();
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    void setPageReadHandler(PageReadHandler handler) { m_pageRead = std::move(handler); }
    // A scan starts: links that pages of earlier scans still yield are dropped from now on.
    void startNewScan() { ++m_currentScan; }
    // Reads the slot's body. One below kReadInPlaceBytes is read and its findings applied
    // before this returns; a larger one goes to the worker, and the slot stays `parsing` until
    // its findings have been applied, on this thread's event loop (the body is the worker's
    // until then). The scope is the scan's start host and prefix, with `stayInPath` as the
    // screen has it.
    void readPage(ConnectionSlot& slot, bool stayInPath);

    // A body below this size is read at once, on this thread. Handing a page over costs more
    // than reading it: the worker's wake-up, the page's trip to the other core's cache, and two
    // busy threads beside a server on the same few cores. A crawl of 20,000 pages of 19 KB over
    // loopback on two cores took 0.77 to 0.91 of the CPU time with every page read here, and
    // about as long (0.98 to 1.18 of the time over several runs). Only a body large enough to
    // hold the event loop up noticeably (some milliseconds) goes to the worker.
    static constexpr std::size_t kReadInPlaceBytes = std::size_t{256} * 1024;

private:
    struct Job;
    struct LinkKey;
    struct PendingLinks;
    // A body this large is freed on the worker and its memory handed back to the system.
    static constexpr std::size_t kLargeBodyBytes = std::size_t{1} << 20;
    // The links that led nowhere are remembered up to this many: unlike those handed on, they
    // grow with no URL of the scan, and a site of countless outside links would otherwise keep
    // them all (some 40 MB at this bound).
    static constexpr std::size_t kMaxDroppedLinks = std::size_t{1} << 19;

    struct Reading;
    // The worker's reading remembers the URLs it has handed on.
    static std::unique_ptr<Reading> makeReading(bool remembersHandedOn);
    // Reads the job's page into its findings with the reading of the thread it runs on.
    static void readJob(Job& job, Reading& reading);
    // The same, keeping what was found up to an exception.
    static void readGuarded(Job& job, Reading& reading);
    // On the main thread: the pages the worker has read since the last call, in reading order.
    void applyReadPages();
    // On the main thread: the findings go into the queue and the slot.
    void applyFindings(Job& job);
    // Adds the URL to the job's findings when it lies in the job's scope and is new to them;
    // true when it lies in scope, so that it is or was handed on.
    static bool keepIfInScope(Job& job, std::string_view url);
    static void onLinkFound(Job& job, const HtmlLink& link);
    // Hands the link on unless its key (a link key and its hash, or null for a link without
    // one) says it was handed on before; notes the key once it is.
    static void offerLink(Job& job, std::string_view href, const LinkKey* key);
    // The worker's links wait until the page is read, or until something found after them is
    // handed on; then their keys are looked up together.
    static void offerPendingLinks(Job& job);
    // The text or a tag right inside a title element: the page's title, as far as it goes.
    static void onTitleContent(Job& job, const HtmlTag& tag);
    // A text of the page (an attribute value, the title) as it reads in the page text.
    static std::string asInPageText(const Job& job, std::string_view text);
    // A robots meta tag or a canonical link element, for the sitemap rules that are on: the
    // tokenizer's tag handler while they read the page's tags.
    static void readSitemapTag(Job& job, const HtmlTag& tag);
    // The settings a page is read with: the live ones, copied again only after they changed.
    std::shared_ptr<const ProjectSettings> settingsForPage();
    // Sets the job up to read the slot's page, keeping the memory of its buffers.
    void prepareJob(Job& job, ConnectionSlot& slot, bool stayInPath);

    CrawlData& m_data;
    const ProjectSettings& m_settings; // filters and rules apply from the next page handed over
    FoundUrlSink m_queueUrl;
    PageReadHandler m_pageRead;
    uint64_t m_currentScan = 0;
    std::shared_ptr<const ProjectSettings> m_settingsCopy;
    // Where the worker's findings are posted back; destroyed after the worker has stopped.
    QObject m_mainThread;
    std::mutex m_readMutex;
    std::vector<std::shared_ptr<Job>> m_readJobs; // read by the worker, not yet applied
    std::unique_ptr<Reading> m_mainReading;       // for the small pages read at once
    std::unique_ptr<Job> m_mainJob;               // the same: one job serves page after page
    std::unique_ptr<Reading> m_workerReading;     // the worker's
    WorkerThread m_worker;                        // last: it stops first
};
