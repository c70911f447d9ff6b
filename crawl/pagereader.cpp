#include "crawl/pagereader.h"

#include "crawl/combineurl.h"
#include "html/charsets.h"
#include "html/htmlparser.h"
#include "html/textconv.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Every occurrence of `from` (ignoring case) replaced by `to`, left to right, never rescanning
// replaced text.
std::string replaceNoCase(const std::string& text, std::string_view from, std::string_view to)
{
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
    return out;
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

std::optional<std::string> filterLink(const std::string& pageUrl, std::string_view href,
                                      const ProjectSettings& settings)
{
    std::optional<std::string> combined = combineUrl(pageUrl, href);
    if (!combined)
        return std::nullopt;
    std::string url = std::move(*combined);
    const auto hash = url.find('#');
    if (hash != std::string::npos)
        url.erase(hash);
    if (url.find("&amp;") != std::string::npos)
        url = replaceExact(url, "&amp;", "&");
    if (settings.maxLengthOn && url.size() > static_cast<std::size_t>(settings.maxLength))
        return std::nullopt;
    if (settings.exclusionsOn) {
        for (const std::string& excluded : settings.exclusions) {
            if (!excluded.empty() && containsNoCase(url, excluded))
                return std::nullopt;
        }
    }
    return url;
}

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
    title = decodeReferencesCp1252(title);
    title = replaceNoCase(title, "&amp;", "&");
    title = replaceNoCase(title, "&apos;", "'");
    title = replaceNoCase(title, "&quot;", "\"");
    title = replaceNoCase(title, "&gt;", ">");
    title = replaceNoCase(title, "&lt;", "<");
    // A NUL, sent raw or as "&#0;", would end the title early in every file it is written to.
    std::erase(title, '\0');
    return title;
}

PageReader::PageReader(CrawlData& data, const ProjectSettings& settings, DiscoveredUrlSink admitUrl)
    : m_data(data)
    , m_settings(settings)
    , m_admitUrl(std::move(admitUrl))
{
    // The slots keep their tokenizers for the whole run, so a request allocates none.
    for (int i = 1; i <= kSlotCount; ++i) {
        auto parser = std::make_unique<HtmlParser>();
        parser->parseMethod = ParseMethod::All;
        // The title is the only text a crawl keeps; copying every paragraph cost 6% of its CPU.
        parser->titleTextOnly = true;
        parser->ownerId = i;
        parser->onLink = [this](HtmlParser& sender, const HtmlLink& link) { onLinkFound(sender, link); };
        parser->onTag = [this](HtmlParser& sender, const HtmlTag& tag) { onTagFound(sender, tag); };
        m_data.slot(i).parser = std::move(parser);
    }
}

void PageReader::readPage(ConnectionSlot& slot)
{
    m_lastYield = std::chrono::steady_clock::now();
    {
        slot.parsing = true;
        struct ParsingGuard {
            ConnectionSlot& slot;
            ~ParsingGuard() { slot.parsing = false; }
        } guard{slot};
        slot.parseScan = m_currentScan;
        // The slot's own buffer: a page read here may pump the event loop, and another slot's
        // page may be read meanwhile, never this slot's.
        writePageText(slot.body, slot.pageText);
        // The page text is all the parse needs; the body is not read again.
        emptyBuffer(slot.body);
        slot.parser->parseDocument(slot.pageText);
    }
    // The events have told all; nothing of the page stays in the slot beyond small buffers.
    slot.parser->releaseResults();
    emptyBuffer(slot.pageText);
}

ConnectionSlot* PageReader::slotOf(const HtmlParser& sender)
{
    const int number = sender.ownerId;
    if (number < 1 || number > kSlotCount)
        return nullptr;
    return &m_data.slot(number);
}

void PageReader::onLinkFound(const HtmlParser& sender, const HtmlLink& link)
{
    // Keep the screen and the other clients alive on pages with thousands of links. A turn of
    // the event loop costs more than reading a small page, so it is taken only once a page
    // has been read for a while.
    if (++m_linksSinceYield > 10) {
        m_linksSinceYield = 0;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastYield >= m_yieldInterval) {
            QCoreApplication::processEvents();
            m_lastYield = std::chrono::steady_clock::now();
        }
    }
    const ConnectionSlot* slot = slotOf(sender);
    if (slot == nullptr)
        return;
    // An abort or a new scan while this page was being read: its links belong to no scan.
    if (m_data.abortRequested || slot->parseScan != m_currentScan)
        return;
    if (std::optional<std::string> url = filterLink(slot->url, link.href(), m_settings))
        m_admitUrl(std::move(*url));
}

void PageReader::onTagFound(const HtmlParser& sender, const HtmlTag& tag)
{
    if (m_settings.sitemapRules.readsPageTags() && !tag.isTextNode()) {
        if (ConnectionSlot* slot = slotOf(sender))
            readSitemapTag(*slot, tag);
    }
    const HtmlTag* enclosing = tag.enclosing();
    if (enclosing == nullptr || enclosing->tagName() != "title")
        return;
    ConnectionSlot* slot = slotOf(sender);
    if (slot == nullptr)
        return;
    // A slot always has its client while its page is read; the check only guards the charset.
    const std::string_view contentType
        = slot->client ? std::string_view(slot->client->contentType()) : std::string_view();
    slot->title = decodeTitle(std::string(HtmlParser::innerTextOf(tag)), contentType);
}

void PageReader::readSitemapTag(ConnectionSlot& slot, const HtmlTag& tag)
{
    const SitemapRules& rules = m_settings.sitemapRules;
    const std::string_view name = tag.tagName();
    if (rules.skipNoindex && equalsNoCase(name, "meta")) {
        if (equalsNoCase(trimBlanks(tag.attributeValue("name")), "robots")
            && robotsDirectivesForbidIndexing(tag.attributeValue("content")))
            slot.pageSignals.noindexByMeta = true;
        return;
    }
    if (!rules.skipNoncanonical || !equalsNoCase(name, "link") || !relNamesCanonical(tag.attributeValue("rel")))
        return;
    // The canonical URL is queued like a link, so a page of an ended scan queues none.
    std::optional<std::string> url
        = noteCanonicalUrl(slot.url, std::string(tag.attributeValue("href")), m_settings, slot.pageSignals);
    if (url && !m_data.abortRequested && slot.parseScan == m_currentScan)
        m_admitUrl(std::move(*url));
}
