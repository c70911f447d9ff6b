#include "crawl/pagereader.h"

#include "base/asciitext.h"
#include "base/freedmemory.h"
#include "crawl/combineurl.h"
#include "crawl/urisplit.h"
#include "crawl/urlset.h"
#include "html/charsets.h"
#include "html/htmlparser.h"
#include "html/textconv.h"

#include <QMetaObject>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <utility>

namespace {

// Every occurrence of `from` (ignoring case) replaced by `to`, left to right, never rescanning
// replaced text. Most titles hold none of the texts replaced, and keep their memory.
void replaceNoCase(std::string& text, std::string_view from, std::string_view to)
{
    if (!containsNoCase(text, from))
        return;
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (startsWithNoCase(std::string_view(text).substr(i), from)) {
            out += to;
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    text = std::move(out);
}

std::string replaceExact(const std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    std::size_t i = 0;
    while (true) {
        const auto hit = text.find(from, i);
        if (hit == std::string::npos)
            break;
        out.append(text, i, hit - i);
        out += to;
        i = hit + from.size();
    }
    out.append(text, i, std::string::npos);
    return out;
}

} // namespace

void emptyBuffer(std::string& buffer)
{
    constexpr std::size_t kKeepBytes = 1u << 20;
    if (buffer.capacity() > kKeepBytes)
        std::string().swap(buffer);
    else
        buffer.clear();
}

std::string pageText(std::string_view body)
{
    std::string text;
    writePageText(body, text);
    return text;
}

void writePageText(std::string_view body, std::string& text)
{
    const auto nul = body.find('\0');
    if (nul != std::string_view::npos)
        body = body.substr(0, nul);
    text.clear();
    text.reserve(body.size() + body.size() / 16 + 2);
    // Two memchr cursors, one per line-end byte, so the page is scanned in long runs rather
    // than byte by byte.
    const char* p = body.data();
    const char* const end = p + body.size();
    auto next = [end](const char* from, char c) {
        const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
        return hit ? static_cast<const char*>(hit) : end;
    };
    const char* cr = next(p, '\r');
    const char* lf = next(p, '\n');
    while (p < end) {
        const char* stop = std::min(cr, lf);
        text.append(p, stop);
        text += "\r\n";
        if (stop == end)
            break;
        p = stop + 1;
        if (*stop == '\r' && p < end && *p == '\n')
            ++p;
        if (cr < p)
            cr = next(p, '\r');
        if (lf < p)
            lf = next(p, '\n');
    }
}

std::string withCrBeforeLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void setUpForCrawl(HtmlParser& parser)
{
    parser.parseMethod = ParseMethod::All;
    // The title is the only text a crawl keeps; copying every paragraph cost 6% of its CPU.
    parser.titleTextOnly = true;
    // Links read their target; the sitemap rules read robots meta tags and canonical links.
    parser.attributesOnlyOf = {"a", "meta", "link"};
}

std::optional<std::string> filterLink(const std::string& pageUrl, std::string_view href,
                                      const ProjectSettings& settings)
{
    std::string url;
    if (!appendFilteredLink(url, pageUrl, href, settings))
        return std::nullopt;
    return url;
}

bool appendFilteredLink(std::string& out, const std::string& pageUrl, std::string_view href,
                        const ProjectSettings& settings)
{
    const std::size_t start = out.size();
    if (!appendCombinedUrl(out, pageUrl, href))
        return false;
    const auto hash = out.find('#', start);
    if (hash != std::string::npos)
        out.resize(hash);
    if (out.find("&amp;", start) != std::string::npos)
        out.replace(start, std::string::npos, replaceExact(out.substr(start), "&amp;", "&"));
    const std::string_view url = std::string_view(out).substr(start);
    bool kept = !settings.maxLengthOn || url.size() <= static_cast<std::size_t>(settings.maxLength);
    if (kept && settings.exclusionsOn) {
        kept = std::none_of(settings.exclusions.begin(), settings.exclusions.end(), [url](const std::string& excluded) {
            return !excluded.empty() && containsNoCase(url, excluded);
        });
    }
    if (!kept)
        out.resize(start);
    return kept;
}

namespace {

// A link as its key holds it: without its fragment, which no URL handed on keeps, so that "p",
// "p#a" and "p#b" share one key. White space right before the "#" stays, with the fragment:
// without it, that white space would be trimmed away and the link would lead elsewhere.
std::string_view withoutFragment(std::string_view href)
{
    const std::size_t hash = href.find('#');
    if (hash == std::string_view::npos || hash == 0 || static_cast<unsigned char>(href[hash - 1]) <= 0x20)
        return href;
    return href.substr(0, hash);
}

} // namespace

std::optional<std::string> noteCanonicalUrl(const std::string& pageUrl, const std::string& href,
                                            const ProjectSettings& settings, PageSignals& signals)
{
    std::optional<std::string> resolved = combineUrl(pageUrl, href);
    if (!resolved)
        return std::nullopt;
    const auto hash = resolved->find('#');
    if (hash != std::string::npos)
        resolved->erase(hash);
    if (resolved->find("&amp;") != std::string::npos)
        resolved = replaceExact(*resolved, "&amp;", "&");
    if (!namesOtherUrl(pageUrl, *resolved))
        return std::nullopt;
    if (signals.canonicalUrl.empty())
        signals.canonicalUrl = std::move(*resolved);
    return filterLink(pageUrl, href, settings);
}

std::string decodeTitle(const std::string& innerText, std::string_view contentType)
{
    int codePage = 0;
    const auto charset = contentType.find("charset=");
    if (charset != std::string_view::npos)
        codePage = lookupCodePage(contentType.substr(charset + 8));
    std::string title = codePage != 0 ? codePageToUtf8(innerText, codePage) : innerText;
    // Every reference and every text replaced below begins with '&'; most titles hold none.
    if (title.find('&') != std::string::npos) {
        title = decodeReferencesCp1252(title);
        replaceNoCase(title, "&amp;", "&");
        replaceNoCase(title, "&apos;", "'");
        replaceNoCase(title, "&quot;", "\"");
        replaceNoCase(title, "&gt;", ">");
        replaceNoCase(title, "&lt;", "<");
    }
    // A NUL, sent raw or as "&#0;", would end the title early in every file it is written to.
    std::erase(title, '\0');
    return title;
}

// One page on its way, read at once or by the worker.
struct PageReader::Job {
    ConnectionSlot* slot = nullptr; // its body is the worker's
    uint64_t scan = 0;
    std::string pageUrl;
    std::string contentType;
    std::string startHost;
    std::string startPrefix;
    bool stayInPath = false;
    std::shared_ptr<const ProjectSettings> settings;
    bool bodyWasLarge = false;
    // The body had no CR, so it was parsed as received: its page text would differ only in a
    // CR before every LF, which the texts read from it get back.
    bool parsedAsReceived = false;
    PageFindings findings;
    // Where each recent URL sits in the findings, by its hash: a menu or a link repeated down
    // the page is found once. Entries hold an index plus one; 0 is empty.
    std::array<std::uint32_t, 64> recentUrls{};
    // The link being resolved, its memory kept from link to link.
    std::string link;
    // The URLs the worker has handed on in this page's scan; null on the main thread.
    UrlSet* handedOn = nullptr;
    // The links that led to them, each as the part of the page's URL its result depends on, a
    // NUL and the link as written up to its fragment; null with handedOn.
    UrlSet* handedOnLinks = nullptr;
    // The links, keyed alike, that led nowhere with this page's settings and scope; null with
    // handedOn.
    UrlSet* droppedLinks = nullptr;
    CombineBase pageBase;            // what of the page's URL its links are resolved against
    PendingLinks* pending = nullptr; // the worker's links not yet offered; null with handedOn
};

// Where a pending link's key lies in the key text; `cached` is false for a link whose result
// depends on more of the page's URL than a key holds.
struct PageReader::LinkKey {
    std::size_t start = 0;
    std::size_t length = 0;
    std::uint64_t hash = 0;
    bool cached = false;
};

// The worker's links not yet offered, as views into the tokenizer's texts, and the keys of those
// that have one, back to back. Kept by the reading, so that their memory serves page after page.
struct PageReader::PendingLinks {
    std::vector<std::string_view> hrefs;
    std::vector<LinkKey> keys;
    std::string keyText;

    // Forgets every link; the memory of a page with very many goes back.
    void clear()
    {
        constexpr std::size_t kKeepLinks = 1 << 14;
        if (hrefs.capacity() > kKeepLinks) {
            *this = PendingLinks();
            return;
        }
        hrefs.clear();
        keys.clear();
        keyText.clear();
    }
};

// A tokenizer and the buffer of its page text, for the pages one thread reads one after another,
// and the job whose page it reads now. They stay for the whole run: a page allocates almost
// nothing, and what it touches is still in that core's caches from the page before.
struct PageReader::Reading {
    HtmlParser parser;
    std::string pageText;
    Job* job = nullptr;
    // The worker's: every URL it has handed on in the newest scan it has read a page of. Each
    // went into the seen set, which the scan never empties, so a later page that links it again
    // need not hand it on: most links of a site lead where earlier pages led, and this spares
    // the main thread their look-ups. The pages read on the main thread go to the seen set directly.
    std::unique_ptr<UrlSet> handedOn;
    // The links that led to them. A link written the same way on a page whose URL has the same
    // part that resolving it reads resolves to the same URL: found here, it is not resolved,
    // filtered and looked up again, which is most of what a link costs. Letter case matters:
    // "&amp;" is replaced in its own case only.
    std::unique_ptr<UrlSet> handedOnLinks;
    uint64_t handedOnScan = 0;
    // The links that led nowhere: to no URL, to one filtered out or out of the scan's scope. On
    // many sites these are a third of the links a page has not seen before (mail addresses,
    // scripts, other hosts), and each would be resolved again on every page. Unlike a URL
    // handed on, a link dropped depends on the filters and the scope as well, so the set holds
    // only while those stay what they were.
    std::unique_ptr<UrlSet> droppedLinks;
    std::shared_ptr<const ProjectSettings> droppedWith;
    bool droppedStayingInPath = false;
    PendingLinks pendingLinks;

    // The set for a page of `scan`: emptied when a newer scan begins, none for an older one.
    UrlSet* handedOnIn(uint64_t scan)
    {
        if (!handedOn || scan < handedOnScan)
            return nullptr;
        if (scan > handedOnScan) {
            handedOn->clear();
            handedOnLinks->clear();
            droppedLinks->clear();
            handedOnScan = scan;
        }
        return handedOn.get();
    }

    // The set of dropped links for a page read with `settings` and `stayInPath`: emptied when
    // either differs from the last page's. The settings are held, so that a later copy cannot
    // take the place of these unnoticed.
    UrlSet* droppedLinksWith(const std::shared_ptr<const ProjectSettings>& settings, bool stayInPath)
    {
        if (settings != droppedWith || stayInPath != droppedStayingInPath) {
            droppedLinks->clear();
            droppedWith = settings;
            droppedStayingInPath = stayInPath;
        }
        return droppedLinks.get();
    }
};

void FoundUrls::add(std::string_view url, std::uint64_t hash)
{
    m_urls.push_back(url);
    m_hashes.push_back(hash);
}

void FoundUrls::clear()
{
    constexpr std::size_t kKeepBytes = std::size_t{1} << 20;
    if (m_urls.byteCount() > kKeepBytes) {
        *this = FoundUrls();
        return;
    }
    m_urls.clear();
    m_hashes.clear();
}

PageReader::PageReader(CrawlData& data, const ProjectSettings& settings, FoundUrlSink queueUrl)
    : m_data(data)
    , m_settings(settings)
    , m_queueUrl(std::move(queueUrl))
    , m_mainReading(makeReading(false))
    , m_mainJob(std::make_unique<Job>())
    , m_workerReading(makeReading(true))
{}

std::unique_ptr<PageReader::Reading> PageReader::makeReading(bool remembersHandedOn)
{
    auto reading = std::make_unique<Reading>();
    if (remembersHandedOn) {
        reading->handedOn = std::make_unique<UrlSet>();
        reading->handedOnLinks = std::make_unique<UrlSet>(UrlSet::LetterCase::Matters);
        reading->droppedLinks = std::make_unique<UrlSet>(UrlSet::LetterCase::Matters);
    }
    HtmlParser& parser = reading->parser;
    setUpForCrawl(parser);
    Reading* current = reading.get();
    parser.onLink = [current](HtmlParser&, const HtmlLink& link) { onLinkFound(*current->job, link); };
    parser.onTitleContent = [current](HtmlParser&, const HtmlTag& tag) { onTitleContent(*current->job, tag); };
    return reading;
}

PageReader::~PageReader() = default;

std::shared_ptr<const ProjectSettings> PageReader::settingsForPage()
{
    const ProjectSettings& live = m_settings;
    const ProjectSettings* copy = m_settingsCopy.get();
    if (copy == nullptr || copy->maxLengthOn != live.maxLengthOn || copy->maxLength != live.maxLength
        || copy->exclusionsOn != live.exclusionsOn || copy->exclusions != live.exclusions
        || copy->sitemapRules != live.sitemapRules)
        m_settingsCopy = std::make_shared<const ProjectSettings>(live);
    return m_settingsCopy;
}

void PageReader::prepareJob(Job& job, ConnectionSlot& slot, bool stayInPath)
{
    job.slot = &slot;
    job.scan = m_currentScan;
    job.pageUrl = slot.url;
    job.startHost = m_data.startHost;
    job.startPrefix = m_data.startPrefix;
    job.stayInPath = stayInPath;
    // A slot always has its client while its page is read; the check only guards the charset.
    if (slot.client)
        job.contentType = slot.client->contentType();
    else
        job.contentType.clear();
    job.settings = settingsForPage();
    job.bodyWasLarge = slot.body.size() > kLargeBodyBytes;
    job.parsedAsReceived = false;
    job.findings.urls.clear();
    job.findings.title.reset();
    job.findings.signals = slot.pageSignals;
    job.recentUrls.fill(0);
    job.handedOn = nullptr;
    job.handedOnLinks = nullptr;
    job.droppedLinks = nullptr;
    job.pageBase = {};
    job.pending = nullptr;
}

void PageReader::readPage(ConnectionSlot& slot, bool stayInPath)
{
    slot.parsing = true;
    if (slot.body.size() < kReadInPlaceBytes) {
        // Done before this returns, so the one job is free again for the next page.
        prepareJob(*m_mainJob, slot, stayInPath);
        readGuarded(*m_mainJob, *m_mainReading);
        applyFindings(*m_mainJob);
        return;
    }
    auto job = std::make_shared<Job>();
    prepareJob(*job, slot, stayInPath);
    m_worker.post([this, job] {
        readGuarded(*job, *m_workerReading);
        // One event takes every page read by the time it runs, so a busy main thread is woken
        // once for a run of pages, not once a page.
        bool wasEmpty = false;
        {
            const std::lock_guard lock(m_readMutex);
            wasEmpty = m_readJobs.empty();
            m_readJobs.push_back(job);
        }
        if (wasEmpty)
            QMetaObject::invokeMethod(
                &m_mainThread, [this] { applyReadPages(); }, Qt::QueuedConnection);
    });
}

void PageReader::applyReadPages()
{
    std::vector<std::shared_ptr<Job>> jobs;
    {
        const std::lock_guard lock(m_readMutex);
        jobs.swap(m_readJobs);
    }
    for (const std::shared_ptr<Job>& job : jobs)
        applyFindings(*job);
}

void PageReader::readGuarded(Job& job, Reading& reading)
{
    try {
        readJob(job, reading);
    } catch (const std::exception&) {
        // The findings end where the page could be read no further (memory ran out, say); the
        // slot is handed back all the same and the page keeps its row.
        reading.job = nullptr;
    }
}

void PageReader::readJob(Job& job, Reading& reading)
{
    ConnectionSlot& slot = *job.slot;
    reading.job = &job;
    job.handedOn = reading.handedOnIn(job.scan);
    job.handedOnLinks = job.handedOn ? reading.handedOnLinks.get() : nullptr;
    job.droppedLinks = job.handedOn ? reading.droppedLinksWith(job.settings, job.stayInPath) : nullptr;
    job.pending = job.handedOn ? &reading.pendingLinks : nullptr;
    reading.pendingLinks.clear(); // a page that failed may have left some behind
    // Only the sitemap rules read elements; without them a page's hundreds of tags raise nothing.
    HtmlParser& parser = reading.parser;
    if (!job.settings->sitemapRules.readsPageTags())
        parser.onTag = nullptr;
    else if (!parser.onTag)
        parser.onTag = [&reading](HtmlParser&, const HtmlTag& tag) { readSitemapTag(*reading.job, tag); };
    if (job.handedOnLinks)
        job.pageBase = combineBaseOf(job.pageUrl);
    // The page text has CR LF line breaks and ends at a NUL. A body without CRs is parsed as
    // received, up to its NUL: the tokenizer reads a bare LF as it reads CR LF, and the texts
    // read from the page get their CRs back. That spares a copy of the page and a scan per line.
    // One scan finds the first CR, or else the first NUL, the string's own at the latest.
    const char* const start = slot.body.c_str();
    const char* const stop = strchrnul(start, '\r');
    std::string_view text(start, static_cast<std::size_t>(stop - start));
    job.parsedAsReceived = *stop != '\r';
    if (!job.parsedAsReceived) {
        writePageText(slot.body, reading.pageText);
        emptyBuffer(slot.body);
        text = reading.pageText;
    }
    try {
        reading.parser.parseDocument(text);
    } catch (...) {
        offerPendingLinks(job); // what was found up to the failure still counts
        emptyBuffer(slot.body);
        throw;
    }
    offerPendingLinks(job);
    emptyBuffer(slot.body);
    // The events have told all; nothing of the page stays beyond small buffers.
    reading.parser.releaseResults();
    emptyBuffer(reading.pageText);
    reading.job = nullptr;
}

void PageReader::applyFindings(Job& job)
{
    ConnectionSlot& slot = *job.slot;
    // An abort or a new scan while this page was being read: its links belong to no scan.
    if (!m_data.abortRequested && job.scan == m_currentScan) {
        // Most of these URLs are in the seen set already, and each look-up there would wait on
        // memory twice: for its slot, then for the text the slot points to. Both are fetched a
        // few URLs ahead.
        const FoundUrls& urls = job.findings.urls;
        constexpr std::size_t kAhead = 4;
        for (std::size_t i = 0; i < urls.size(); ++i) {
            if (i + 2 * kAhead < urls.size())
                m_data.seen.prefetchSlot(urls.hashAt(i + 2 * kAhead));
            if (i + kAhead < urls.size())
                m_data.seen.prefetchText(urls.hashAt(i + kAhead));
            m_queueUrl(urls[i], urls.hashAt(i));
        }
    }
    if (job.findings.title)
        slot.title = std::move(*job.findings.title);
    slot.pageSignals = std::move(job.findings.signals);
    slot.parsing = false;
    // The giant body came from this thread's heap and went back to it from the worker's; the
    // worker gives back only what its own heap holds.
    if (job.bodyWasLarge)
        returnFreedMemory();
    if (m_pageRead)
        m_pageRead(static_cast<int>(&slot - m_data.slots.data()) + 1);
}

bool PageReader::keepIfInScope(Job& job, std::string_view url)
{
    std::string withoutBlanks;
    if (url.find(' ') != std::string_view::npos) {
        withoutBlanks = blanksAsPercent20(std::string(url));
        url = withoutBlanks;
    }
    if (!liesInScope(LinkScope{job.startHost, job.startPrefix, job.stayInPath}, url))
        return false;
    // The queue would refuse a repeat anyway (it ignores case too); refused here, it costs the
    // main thread nothing and holds no memory until the page is done.
    FoundUrls& urls = job.findings.urls;
    const std::uint64_t hash = UrlSet::hashOf(url);
    std::uint32_t& recent = job.recentUrls[hash % job.recentUrls.size()];
    if (recent != 0 && equalsNoCaseWords(urls[recent - 1], url))
        return true;
    if (job.handedOn && job.handedOn->contains(url, hash))
        return true;
    urls.add(url, hash);
    recent = static_cast<std::uint32_t>(urls.size());
    // Noted once it is safely among the findings: a URL noted but not handed on would be lost.
    if (job.handedOn)
        job.handedOn->add(url, hash);
    return true;
}

// A link needs no CR back, though its key may then differ from the same link's on a page with
// CRs: resolving it drops every tab and line break, so either key still leads to one URL. The
// same goes for a canonical link.
void PageReader::onLinkFound(Job& job, const HtmlLink& link)
{
    if (job.pending)
        job.pending->hrefs.push_back(link.href());
    else
        offerLink(job, link.href(), nullptr);
}

void PageReader::offerLink(Job& job, std::string_view href, const LinkKey* key)
{
    const std::string_view keyText = key && key->cached
        ? std::string_view(job.pending->keyText).substr(key->start, key->length)
        : std::string_view();
    if (!keyText.empty()
        && (job.handedOnLinks->contains(keyText, key->hash) || job.droppedLinks->contains(keyText, key->hash)))
        return;
    job.link.clear();
    // Noted only once its URL is among the findings or was handed on before.
    const bool handedOn
        = appendFilteredLink(job.link, job.pageUrl, href, *job.settings) && keepIfInScope(job, job.link);
    if (keyText.empty())
        return;
    if (handedOn)
        job.handedOnLinks->add(keyText, key->hash);
    else if (job.droppedLinks->size() < kMaxDroppedLinks)
        job.droppedLinks->add(keyText, key->hash);
}

void PageReader::offerPendingLinks(Job& job)
{
    if (!job.pending || job.pending->hrefs.empty())
        return;
    const std::vector<std::string_view>& links = job.pending->hrefs;
    std::vector<LinkKey>& keys = job.pending->keys;
    std::string& text = job.pending->keyText;
    keys.assign(links.size(), LinkKey());
    text.clear();
    for (std::size_t i = 0; i < links.size(); ++i) {
        const std::optional<std::string_view> basePart = combineBasePart(job.pageBase, links[i]);
        if (!basePart)
            continue;
        keys[i].start = text.size();
        text.append(*basePart).push_back('\0');
        text.append(withoutFragment(links[i]));
        keys[i].length = text.size() - keys[i].start;
        keys[i].hash = UrlSet::hashOf(std::string_view(text).substr(keys[i].start, keys[i].length));
        keys[i].cached = true;
    }
    // Slots two steps ahead of the texts, which are read from the slots.
    constexpr std::size_t kAhead = 4;
    const UrlSet& set = *job.handedOnLinks;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (i + 2 * kAhead < links.size() && keys[i + 2 * kAhead].cached)
            set.prefetchSlot(keys[i + 2 * kAhead].hash);
        if (i + kAhead < links.size() && keys[i + kAhead].cached)
            set.prefetchText(keys[i + kAhead].hash);
        offerLink(job, links[i], &keys[i]);
    }
    job.pending->clear();
}

void PageReader::onTitleContent(Job& job, const HtmlTag& tag)
{
    // Only a title element written in lower case counts; a tag inside it stands in for its
    // text with its own.
    if (tag.enclosing()->tagName() != "title")
        return;
    job.findings.title = decodeTitle(asInPageText(job, HtmlParser::innerTextOf(tag)), job.contentType);
}

std::string PageReader::asInPageText(const Job& job, std::string_view text)
{
    return job.parsedAsReceived ? withCrBeforeLf(text) : std::string(text);
}

void PageReader::readSitemapTag(Job& job, const HtmlTag& tag)
{
    if (tag.isTextNode())
        return;
    const SitemapRules& rules = job.settings->sitemapRules;
    const std::string_view name = tag.tagName();
    if (rules.skipNoindex && equalsNoCase(name, "meta")) {
        if (equalsNoCase(trimBlanks(asInPageText(job, tag.attributeValue("name"))), "robots")
            && robotsDirectivesForbidIndexing(asInPageText(job, tag.attributeValue("content"))))
            job.findings.signals.noindexByMeta = true;
        return;
    }
    if (!rules.skipNoncanonical || !equalsNoCase(name, "link")
        || !relNamesCanonical(asInPageText(job, tag.attributeValue("rel"))))
        return;
    // The canonical URL is queued like a link, so a page of an ended scan queues none; the
    // links before it go first.
    offerPendingLinks(job);
    if (std::optional<std::string> url
        = noteCanonicalUrl(job.pageUrl, std::string(tag.attributeValue("href")), *job.settings, job.findings.signals))
        keepIfInScope(job, *url);
}
