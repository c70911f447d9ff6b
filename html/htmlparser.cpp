// HtmlParser's scanner: one pass over the page that splits it into tags and text runs, and the
// results read off afterwards. htmlobjects.cpp turns tags and runs into objects and events;
// htmlattributes.cpp reads the attributes.

#include "html/htmlparser.h"

#include "base/freedmemory.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "html/charclass.h"

using html_detail::CharClass;
using html_detail::charClassOf;

namespace {

// Index of the first byte at or after `i` that is not plain. When the bytes that need
// attention are exactly '<', '>', '/' and '-' (those of the standard lexemes), SSE2 finds
// them sixteen at a time; text between tags is most of a page.
std::size_t endOfPlainRun(const char* s, std::size_t i, std::size_t n, const std::array<bool, 256>& plain,
                          bool runEndsAreStandard)
{
#if defined(__SSE2__)
    if (runEndsAreStandard) {
        // '<' and '>' differ only in the bit 0x02, and so do '-' and '/': with that bit set, two
        // comparisons find all four.
        static_assert(('<' | 0x02) == '>' && ('-' | 0x02) == '/');
        const __m128i bit = _mm_set1_epi8(0x02);
        const __m128i angle = _mm_set1_epi8('>');
        const __m128i slash = _mm_set1_epi8('/');
        while (i + 16 <= n) {
            const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), bit);
            const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, angle), _mm_cmpeq_epi8(v, slash));
            const int mask = _mm_movemask_epi8(hits);
            if (mask != 0)
                return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            i += 16;
        }
    }
#else
    (void)runEndsAreStandard;
#endif
    while (i < n && plain[static_cast<unsigned char>(s[i])])
        ++i;
    return i;
}

// True when the text holds a tab, a CR or an LF, which a tag's source leaves out. Nearly every
// tag holds none, and its whole text is looked at; SSE2 looks at sixteen bytes at a time.
bool hasTabOrLineBreak(std::string_view text)
{
    const char* const s = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    const auto holdsBreak = [](__m128i v) {
        const __m128i tabs = _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'));
        const __m128i feeds = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
        const __m128i returns = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
        return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(tabs, feeds), returns)) != 0;
    };
    for (; i + 16 <= n; i += 16) {
        if (holdsBreak(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))))
            return true;
    }
    if (i == n)
        return false;
    // Most tags are shorter than sixteen bytes: the rest takes the same test, padded with blanks.
    alignas(16) char rest[16];
    std::memset(rest, ' ', sizeof rest);
    std::memcpy(rest, s + i, n - i);
    return holdsBreak(_mm_load_si128(reinterpret_cast<const __m128i*>(rest)));
#else
    for (; i < n; ++i) {
        if (s[i] == '\t' || s[i] == '\r' || s[i] == '\n')
            return true;
    }
    return false;
#endif
}

// Elements that never enclose anything, so they are not pushed on the open-element stack.
bool isEmptyElementName(std::string_view name)
{
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ')
        name.remove_prefix(1);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
        name.remove_suffix(1);
    switch (name.size()) {
    case 2: return equalsNoCase(name, "br");
    case 3: return equalsNoCase(name, "img");
    case 5: return equalsNoCase(name, "input") || equalsNoCase(name, "frame");
    case 6: return equalsNoCase(name, "select") || equalsNoCase(name, "iframe");
    case 8: return equalsNoCase(name, "textarea") || equalsNoCase(name, "!doctype");
    default: return false;
    }
}

} // namespace

HtmlParser::HtmlParser()
{
    m_lexemes.addPair("<!--", "-->");
    m_lexemes.addPair("<script", "</script>");
    updatePlainBytes();
}

HtmlParser::~HtmlParser() = default;

void HtmlParser::setCopyPlainRuns(bool on)
{
    m_copyPlainRuns = on;
    updatePlainBytes();
}

// Plain: not one of "/<>" and not the first byte of any lexeme.
void HtmlParser::updatePlainBytes()
{
    for (std::size_t c = 0; c < m_plainBytes.size(); ++c) {
        const auto byte = static_cast<unsigned char>(c);
        m_plainBytes[c] = m_copyPlainRuns && byte != '/' && byte != '<' && byte != '>' && !m_lexemes.startsLexeme(byte);
    }
    m_runEndsAreStandard = std::count(m_plainBytes.begin(), m_plainBytes.end(), false) == 4 && !m_plainBytes['<']
        && !m_plainBytes['>'] && !m_plainBytes['/'] && !m_plainBytes['-'];
}

void HtmlParser::parseDocument(std::string_view text)
{
    if (m_parsing)
        throw std::logic_error("HtmlParser::parseDocument called from one of its own handlers");
    releaseResults();
    if (text.empty())
        return;

    m_parsing = true;
    struct ParseGuard {
        HtmlParser& parser;
        ~ParseGuard()
        {
            parser.m_parsing = false;
            parser.m_tableStack.clear();
            parser.setOpenTop(nullptr);
            parser.m_openForms.clear();
        }
    } guard{*this};

    // A handler that threw may have left the previous parse anywhere.
    setOpenTop(nullptr);
    m_openForms.clear();
    m_tableStack.clear();
    m_lexemes.restart();
    m_tagText.clear();
    m_textRun.clear();
    m_inClosingTag = false;

    const std::array<bool, 256> plain = m_plainBytes;
    const bool runEndsAreStandard = m_runEndsAreStandard;
    const char* const s = text.data();
    const std::size_t n = text.size();
    bool inTag = false;
    bool skipping = false; // inside a comment or a script body
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (plain[c] && m_lexemes.ignores(c)) {
            const std::size_t end = endOfPlainRun(s, i + 1, n, plain, runEndsAreStandard);
            if (!skipping) {
                if (inTag) {
                    m_tagText.append(s + i, end - i);
                } else if (textWanted()) {
                    m_textRun.append(s + i, end - i);
                }
            }
            i = end;
            continue;
        }

        const LexemeChecker::Match match
            = m_lexemes.ignores(c) ? LexemeChecker::Match::None : m_lexemes.feed(foldLower(c));
        if (match == LexemeChecker::Match::Opening && !skipping) {
            // The byte that completes "<!--" or "<script" still belongs to the tag's name.
            m_tagText.push_back(static_cast<char>(c));
            skipping = true;
        } else if (match == LexemeChecker::Match::Closing) {
            skipping = false; // and the closing byte is read like any other
        }
        if (skipping) {
            ++i;
            continue;
        }

        switch (c) {
        case '/':
            if (!inTag) {
                if (textWanted())
                    m_textRun.push_back('/');
            } else if (s[i - 1] == '<') {
                m_inClosingTag = true; // "</" starts a closing tag
            } else if (i + 1 < n && s[i + 1] != '>') {
                m_tagText.push_back('/'); // a '/' right before '>' marks an empty element instead
            }
            break;
        case '<':
            if (!inTag) { // a '<' inside a tag is dropped
                m_tagText.clear();
                m_tagStart = i;
                inTag = true;
                if (!m_textRun.empty() && textWanted()) {
                    emitTextRun(m_openTop, static_cast<int>(i + 1 - m_textRun.size()));
                }
                i = takeTagStart(s, i, n);
            }
            break;
        case '>':
            if (inTag) { // a '>' outside a tag is dropped
                if (m_inClosingTag) {
                    finishClosingTag(i);
                } else if (parseMethod != ParseMethod::TextOnly) {
                    finishOpeningTag(text, i);
                }
                inTag = false;
                m_inClosingTag = false;
                m_tagText.clear();
            }
            break;
        default:
            if (inTag) {
                m_tagText.push_back(static_cast<char>(c));
            } else if (textWanted()) {
                m_textRun.push_back(static_cast<char>(c));
            }
            break;
        }
        ++i;
    }
    // An unfinished tag and text after the last tag produce nothing.
    m_tagText.clear();
    m_textRun.clear();
    fillTitleAndMeta();
}

// Most tags begin "<name" or "</name": the byte after the '<' (and after a '/' there) is read
// here as the byte-by-byte path reads it, which saves a pass of the scanner's loop per byte.
// No lexeme completes on either byte, so feeding them needs no look at the match. Returns the
// index of the last byte taken.
std::size_t HtmlParser::takeTagStart(const char* s, std::size_t i, std::size_t n)
{
    if (!m_copyPlainRuns)
        return i;
    std::size_t next = i + 1;
    const bool closing = next + 1 < n && s[next] == '/';
    if (closing)
        ++next;
    if (next >= n || s[next] == '<' || s[next] == '>' || s[next] == '/')
        return i;
    if (closing) {
        m_lexemes.feed('/');
        m_inClosingTag = true;
    }
    m_lexemes.feed(foldLower(static_cast<unsigned char>(s[next])));
    m_tagText.push_back(s[next]);
    return next;
}

// A closing tag ends the open element only when it names the innermost one; "</a>" ends the
// current link wherever it stands.
void HtmlParser::finishClosingTag(std::size_t gtIndex)
{
    HtmlTag* enclosing = nullptr;
    if (m_openTop != nullptr) {
        HtmlTag* top = m_openTop;
        enclosing = top->enclosing();
        if (equalsNoCase(top->tagName(), m_tagText)) {
            popOpenElement();
            if (!m_tableStack.empty() && equalsNoCase(m_tagText, "table"))
                m_tableStack.pop_back();
        }
    }
    if (equalsNoCase(m_tagText, "a"))
        m_currentLink = nullptr;
    if (includeClosingTags) {
        makeTagObject(m_tagText, {}, {}, 0, enclosing, static_cast<int>(gtIndex + 2)).m_closingTag = true;
    }
}

void HtmlParser::finishOpeningTag(std::string_view text, std::size_t gtIndex)
{
    HtmlTag* top = m_openTop;
    HtmlTag* tag = buildTag(m_tagText, top, static_cast<int>(gtIndex + 2), static_cast<int>(m_tagStart + 2));
    if (tag == nullptr)
        return;
    if (text[gtIndex - 1] == '/' || isEmptyElementName(tag->tagName())) {
        if (equalsNoCase(tag->tagName(), "a"))
            m_currentLink = nullptr;
    } else {
        pushOpenElement(*tag);
    }
}

// A new element's enclosing one is the top of the stack, so the stack is the chain of
// enclosing elements from the top down and needs no storage of its own.
void HtmlParser::pushOpenElement(HtmlTag& tag)
{
    if (tag.kind() == HtmlTagKind::Form)
        m_openForms.push_back(static_cast<HtmlForm*>(&tag));
    setOpenTop(&tag);
}

void HtmlParser::popOpenElement()
{
    if (!m_openForms.empty() && m_openForms.back() == m_openTop)
        m_openForms.pop_back();
    setOpenTop(m_openTop->enclosing());
}

void HtmlParser::setOpenTop(HtmlTag* tag)
{
    m_openTop = tag;
    m_openTopIsTitle = tag != nullptr && equalsNoCase(tag->tagName(), "title");
}

HtmlTag* HtmlParser::buildTag(std::string_view tagText, HtmlTag* enclosing, int position, int namePos)
{
    if (tagText.empty())
        return nullptr;
    std::size_t nameLen = 0;
    while (nameLen < tagText.size() && charClassOf(static_cast<unsigned char>(tagText[nameLen])) == CharClass::Other) {
        ++nameLen;
    }

    std::string_view source = tagText;
    if (hasTabOrLineBreak(tagText)) {
        m_sourceScratch.clear();
        for (char ch : tagText) {
            if (ch != '\t' && ch != '\r' && ch != '\n')
                m_sourceScratch.push_back(ch);
        }
        source = m_sourceScratch;
    }

    HtmlTag& tag = makeTagObject(tagText.substr(0, nameLen), source, tagText.substr(nameLen),
                                 namePos + static_cast<int>(nameLen), enclosing, position);
    // Before registration, so that a link opened inside another link is recorded in the outer one.
    addToCurrentLink(tag);
    registerAndReport(tag);
    return &tag;
}

template <typename T>
void HtmlParser::trimPool(Pool<T>& pool)
{
    pool.used = 0;
    while (pool.items.size() > kKeepObjects)
        pool.items.pop_back();
}

void HtmlParser::releaseResults()
{
    if (m_parsing)
        throw std::logic_error("HtmlParser::releaseResults called from one of its own handlers");
    const bool wasLarge = m_allTags.size() > kKeepObjects || m_textStore.blockCount() > 16;
    m_currentLink = nullptr;
    const auto release = [](auto& list) {
        list.clear();
        if (list.capacity() > kKeepObjects)
            std::remove_reference_t<decltype(list)>().swap(list);
    };
    release(m_allTags);
    release(m_forms);
    release(m_links);
    release(m_images);
    release(m_tables);
    release(m_frames);
    release(m_metaTags);
    release(m_linkTagStore);
    release(m_tagAttributes);
    release(m_openForms);
    release(m_tableStack);
    m_textStore.clear();

    // Recycling is for the common page; one giant page must not pin its memory for the rest
    // of the run in every slot that ever read one.
    trimPool(m_plainPool);
    trimPool(m_formPool);
    trimPool(m_linkPool);
    trimPool(m_framePool);
    trimPool(m_imagePool);
    trimPool(m_tablePool);
    trimPool(m_tableRowPool);
    trimPool(m_tableCellPool);
    trimPool(m_metaTagPool);
    for (HtmlForm& form : m_formPool.items)
        release(form.m_controls);
    for (HtmlTable& table : m_tablePool.items)
        release(table.m_rows);
    for (HtmlTableRow& row : m_tableRowPool.items)
        release(row.m_cells);
    for (HtmlTableCell& cell : m_tableCellPool.items)
        release(cell.m_cellTags);

    constexpr std::size_t kKeepBufferBytes = 1 << 20;
    for (std::string* buffer : {&m_tagText, &m_textRun, &m_sourceScratch, &m_attrNameScratch, &m_attrValueScratch,
                                &m_documentTitle, &m_metaKeywords, &m_metaDescription, &m_metaAuthor}) {
        buffer->clear();
        if (buffer->capacity() > kKeepBufferBytes)
            std::string().swap(*buffer);
    }
    // The objects of a giant page are freed in many small pieces, which the allocator keeps
    // for itself; hand them back so that the page's memory really goes.
    if (wasLarge)
        returnFreedMemory();
}

std::string_view HtmlParser::innerTextOf(const HtmlTag& tag)
{
    if (tag.isTextNode())
        return tag.source();
    const HtmlTag* next = tag.successor();
    if (next != nullptr && next->isTextNode() && next->enclosing() != tag.enclosing())
        return next->source();
    return tag.source();
}

void HtmlParser::fillTitleAndMeta()
{
    for (const HtmlTag* tag : m_allTags) {
        if (tag->successor() != nullptr && tag->successor()->isTextNode() && equalsNoCase(tag->tagName(), "title")) {
            m_documentTitle = innerTextOf(*tag->successor());
            break;
        }
    }
    bool haveAuthor = false;
    bool haveDescription = false;
    bool haveKeywords = false;
    for (const HtmlMetaTag* meta : m_metaTags) {
        if (!equalsNoCase(meta->tagName(), "meta"))
            continue;
        const std::string_view name = meta->attributeValue("name");
        if (!haveAuthor && equalsNoCase(name, "author")) {
            m_metaAuthor = meta->attributeValue("content");
            haveAuthor = true;
        } else if (!haveDescription && equalsNoCase(name, "description")) {
            m_metaDescription = meta->attributeValue("content");
            haveDescription = true;
        } else if (!haveKeywords && equalsNoCase(name, "keywords")) {
            m_metaKeywords = meta->attributeValue("content");
            haveKeywords = true;
        }
    }
}
