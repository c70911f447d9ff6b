#pragma once
// HtmlParser: the event-driven HTML tokenizer behind link discovery and page titles.
// It turns one 8-bit page into a flat sequence of tag and text objects and reports each one
// through its on* callbacks as soon as it is complete. It builds no tree and validates
// nothing: one stack of open elements tells it which element encloses the next object.
// Comments and script bodies are skipped with a LexemeChecker. Any bytes are accepted.
//
// The objects of one parse live until the next parse or until releaseResults(); they are
// recycled between parses, so a parser that reads many pages allocates almost nothing once it
// has warmed up. What it keeps for recycling is bounded: a giant page's memory goes back
// when its results are released.

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "html/blockstore.h"
#include "html/htmltag.h"
#include "html/lexemechecker.h"

// What a parse reports: tags are wanted with All and TagsOnly, text with All and TextOnly
// (and, whatever the method, the text inside a link).
enum class ParseMethod { All = 0, TagsOnly = 1, TextOnly = 2 };

using ParseTagHandler = std::function<void(HtmlParser& sender, const HtmlTag& tag)>;
using ParseAttributeHandler
    = std::function<void(HtmlParser& sender, const HtmlTag& tag, const HtmlAttribute& attribute)>;
using ParseFormHandler = std::function<void(HtmlParser& sender, const HtmlForm& form)>;
using ParseLinkHandler = std::function<void(HtmlParser& sender, const HtmlLink& link)>;
using ParseFrameHandler = std::function<void(HtmlParser& sender, const HtmlFrame& frame)>;
using ParseImageHandler = std::function<void(HtmlParser& sender, const HtmlImage& image)>;
using ParseFormControlHandler = std::function<void(HtmlParser& sender, const HtmlForm& form, const HtmlTag& control)>;
using ParseTableHandler = std::function<void(HtmlParser& sender, const HtmlTable& table)>;
using ParseTableRowHandler = std::function<void(HtmlParser& sender, const HtmlTable& table, const HtmlTableRow& row)>;
using ParseTableCellHandler = std::function<void(HtmlParser& sender, const HtmlTable& table, const HtmlTableRow& row,
                                                 const HtmlTableCell& cell)>;
using ParseTableCellTagHandler = std::function<void(HtmlParser& sender, const HtmlTable& table, const HtmlTableRow& row,
                                                    const HtmlTableCell& cell, const HtmlTag& tag)>;
using ParseMetaTagHandler = std::function<void(HtmlParser& sender, const HtmlMetaTag& meta)>;

class HtmlParser final {
public:
    HtmlParser();
    ~HtmlParser();
    HtmlParser(const HtmlParser&) = delete;
    HtmlParser& operator=(const HtmlParser&) = delete;

    // Settings and general-purpose fields.
    ParseMethod parseMethod = ParseMethod::TagsOnly;
    bool includeClosingTags = false; // closing tags become objects too (they raise no events)
    // Text runs become objects only right inside a title element; others are skipped, for a
    // reader that wants the links, the tags and the title and no other text.
    bool titleTextOnly = false;
    // When not empty, only tags of these names (ignoring case) get their attributes read; the
    // others have none. For a reader that asks a few kinds of tag for attributes: splitting
    // every paragraph's and cell's cost a crawl 2.5% of its CPU.
    std::vector<std::string> attributesOnlyOf;
    int ownerId = 0; // free for the owner; the crawl keeps the slot number here

    // Events, raised synchronously from inside parseDocument in document order. For one tag:
    // onAttribute per attribute, onTag, onTitleContent, onFormControl, the event of its kind,
    // onTableCellTag. A text run raises onTag, onTitleContent, onTableCellTag.
    ParseFormHandler onForm;
    ParseFormControlHandler onFormControl;
    ParseLinkHandler onLink;
    ParseImageHandler onImage;
    ParseAttributeHandler onAttribute;
    ParseTagHandler onTag;
    // The same for the objects right inside a title element (its name in any case) alone, for a
    // reader that wants the title and not every tag's event.
    ParseTagHandler onTitleContent;
    ParseTableHandler onTable;
    ParseTableCellHandler onTableCell;
    ParseTableCellTagHandler onTableCellTag;
    ParseTableRowHandler onTableRow;
    ParseFrameHandler onFrame;
    ParseMetaTagHandler onMetaTag;

    // Parses one page. Objects of the previous parse are released first. Throws
    // std::logic_error when called from one of this parser's own handlers.
    void parseDocument(std::string_view text);
    // Drops the results of the last parse and gives back all memory beyond a small pool for
    // the next one; for an owner that has taken what it needs from the events.
    void releaseResults();

    // The text a tag stands for: a text object's own text, else the text object right after
    // the tag when that one sits in a different element, else the tag's source.
    static std::string_view innerTextOf(const HtmlTag& tag);

    // Results of the last parse, until the next one or releaseResults().
    const HtmlTagList& allTags() const { return m_allTags; }
    const HtmlFormList& forms() const { return m_forms; }
    const HtmlLinkList& links() const { return m_links; }
    const HtmlImageList& images() const { return m_images; }
    const HtmlTableList& tables() const { return m_tables; }
    const HtmlFrameList& frames() const { return m_frames; }
    const HtmlMetaTagList& metaTags() const { return m_metaTags; }
    const std::string& documentTitle() const { return m_documentTitle; }
    const std::string& metaKeywords() const { return m_metaKeywords; }
    const std::string& metaDescription() const { return m_metaDescription; }
    const std::string& metaAuthor() const { return m_metaAuthor; }
    // The link whose text is being read, or null.
    HtmlLink* currentLink() const { return m_currentLink; }
    // Open tables, innermost last; empty outside a parse.
    const HtmlTableList& tableStack() const { return m_tableStack; }

    // Runs of ordinary bytes are normally copied in one go. Off, every byte takes the slow
    // path; tests and the fuzz target hold the two against each other.
    void setCopyPlainRuns(bool on);

private:
    friend class HtmlLink; // reads its objects from m_linkTagStore

    // Per class, the objects kept for recycling, and the capacity kept of a list.
    static constexpr std::size_t kKeepObjects = 4096;

    // Recycled objects of one class: the first `used` items belong to the current parse. A
    // deque keeps their addresses and allocates them in blocks.
    template <typename T>
    struct Pool {
        std::deque<T> items;
        std::size_t used = 0;
    };

    // The innermost open table, its last row and that row's last cell, when all three exist.
    struct OpenCell {
        HtmlTable* table = nullptr;
        HtmlTableRow* row = nullptr;
        HtmlTableCell* cell = nullptr;
    };

    // Calls an event's handler when one is assigned.
    template <typename Handler, typename... Args>
    void raise(const Handler& handler, const Args&... args)
    {
        if (handler)
            handler(*this, args...);
    }

    void updatePlainBytes();
    bool textWanted() const
    {
        if (titleTextOnly && !m_openTopIsTitle)
            return false;
        return parseMethod != ParseMethod::TagsOnly || m_currentLink != nullptr;
    }
    void setOpenTop(HtmlTag* tag);

    // Makes a text object from the text run read so far; `position` is its first character's.
    void emitTextRun(HtmlTag* enclosing, int position);
    // Takes the '/' and the name's first byte of a tag whose '<' was just read; see the definition.
    std::size_t takeTagStart(const char* s, std::size_t i, std::size_t n);
    void finishClosingTag(std::size_t gtIndex);
    void finishOpeningTag(std::string_view text, std::size_t gtIndex);
    // Builds, registers and reports one tag from the text between '<' and '>'; null when that
    // text is empty. `position` is just after the '>', `namePos` that of the name.
    HtmlTag* buildTag(std::string_view tagText, HtmlTag* enclosing, int position, int namePos);
    // Puts the object in the lists of its kind and raises its events.
    void registerAndReport(HtmlTag& tag);
    // The events every tag raises, up to the one of its kind.
    void reportTag(HtmlTag& tag);
    void raiseIfTitleContent(const HtmlTag& tag);
    // Splits the text after the name into m_tagAttributes.
    void splitAttributes(HtmlTag& tag, std::string_view attrText, int position);
    void addAttribute(HtmlTag& tag, std::string_view name, std::string_view value, int valuePos);
    bool readsAttributesOf(std::string_view name) const;
    // Copies `first` and `second` into the text store next to each other.
    const char* storeText(std::string_view first, std::string_view second = {});

    // A recycled (or new) object of the kind the name asks for, with the attributes read from
    // `attrText` (whose first character is at `attrPos`), appended to allTags.
    HtmlTag& makeTagObject(std::string_view name, std::string_view source, std::string_view attrText, int attrPos,
                           HtmlTag* enclosing, int position);
    void storeTagText(HtmlTag& tag, std::string_view text);
    HtmlTag& takeObject(HtmlTagKind kind, HtmlTag* enclosing, int position);
    template <typename T>
    T& takeFrom(Pool<T>& pool);
    template <typename T>
    static void trimPool(Pool<T>& pool);
    void pushOpenElement(HtmlTag& tag);
    void popOpenElement();
    // The form that encloses the next tag, or null.
    HtmlForm* enclosingForm() const { return m_openForms.empty() ? nullptr : m_openForms.back(); }
    void appendToAllTags(HtmlTag& tag);
    // Counts the object among those of the current link, if there is one.
    void addToCurrentLink(HtmlTag& tag);
    OpenCell openCell() const;
    void fillTitleAndMeta();

    // Results.
    HtmlTagList m_allTags;
    HtmlFormList m_forms;
    HtmlLinkList m_links;
    HtmlImageList m_images;
    HtmlTableList m_tables;
    HtmlFrameList m_frames;
    HtmlMetaTagList m_metaTags;
    std::string m_documentTitle;
    std::string m_metaKeywords;
    std::string m_metaDescription;
    std::string m_metaAuthor;

    // Parse state.
    HtmlLink* m_currentLink = nullptr;
    HtmlTableList m_tableStack;
    HtmlTag* m_openTop = nullptr; // the innermost open element, or null; set through setOpenTop
    bool m_openTopIsTitle = false;
    // The open forms, innermost last: a form control belongs to the innermost one.
    HtmlFormList m_openForms;
    LexemeChecker m_lexemes;
    std::string m_tagText;      // the tag read so far, without '<', "</" and '>'
    std::string m_textRun;      // the text read since the last tag
    std::size_t m_tagStart = 0; // 0-based index of the '<' that opened the current tag
    bool m_parsing = false;
    bool m_inClosingTag = false;

    // Scratch buffers that keep their memory from one tag to the next.
    std::string m_sourceScratch;
    std::string m_attrNameScratch;
    std::string m_attrValueScratch;
    std::vector<HtmlAttribute> m_tagAttributes; // those of the tag being read

    // Bytes that need no individual attention while the lexeme checker is idle; all false when
    // plain runs are not copied.
    std::array<bool, 256> m_plainBytes{};
    // The bytes that end a plain run are exactly '<', '>', '/' and '-', which SSE2 can look for.
    bool m_runEndsAreStandard = false;
    bool m_copyPlainRuns = true;

    // Recycled objects, one pool per class.
    Pool<HtmlTag> m_plainPool;
    Pool<HtmlForm> m_formPool;
    Pool<HtmlLink> m_linkPool;
    Pool<HtmlFrame> m_framePool;
    Pool<HtmlImage> m_imagePool;
    Pool<HtmlTable> m_tablePool;
    Pool<HtmlTableRow> m_tableRowPool;
    Pool<HtmlTableCell> m_tableCellPool;
    Pool<HtmlMetaTag> m_metaTagPool;
    // What the objects of the current parse point into: their texts, each tag's attributes
    // right before its text, the characters of the attributes; the objects of every link, a
    // link's next to each other.
    BlockStore<char, 64 * 1024> m_textStore;
    HtmlTagList m_linkTagStore;
};
