/*
 * Turns the grid's sitemap pages into sitemaps.org XML. forEachEntry walks the displayed lines,
 * keeps the sitemap pages and formats each accepted one into a url element in a reused buffer,
 * counting those whose location is too long. planXmlSitemap runs that walk through a FilePacker to
 * learn how many files the export needs. writeXmlSitemap plans first, then walks the rows again
 * and writes either one file or numbered parts followed by an index under the chosen name,
 * gzip-compressed when the name says so. The remaining functions derive numbered names, the base
 * URL the index points at, and the warnings shown to the user.
 */
#include "project/xmlsitemap.h"

#include "base/asciitext.h"
#include "base/atomicfile.h"
#include "base/textlines.h"
#include "project/gzipfile.h"

#include <memory>

namespace {

// The head every url-set file starts with; FilePacker counts its size into each file's bytes from
// the moment the file opens.
constexpr std::string_view kUrlsetHead = "<?xml version='1.0' encoding='UTF-8'?>\r\n"
                                         "<urlset xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
                                         "         xsi:schemaLocation=\"http://www.sitemaps.org/schemas/sitemap/0.9 "
                                         "http://www.sitemaps.org/schemas/sitemap/0.9/sitemap.xsd\"\r\n"
                                         "         xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\r\n";
// The entries take the place of a marker line; the line end that followed it stays as an
// empty line.
constexpr std::string_view kUrlsetTail = "\r\n</urlset>\r\n";

// Head and tail of the index, which writeFiles builds in memory and writes last; unlike
// kUrlsetTail, kIndexTail has no leading line end because no marker line precedes it.
constexpr std::string_view kIndexHead = "<?xml version='1.0' encoding='UTF-8'?>\r\n"
                                        "<sitemapindex xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
                                        "         xsi:schemaLocation=\"http://www.sitemaps.org/schemas/sitemap/0.9 "
                                        "http://www.sitemaps.org/schemas/sitemap/0.9/siteindex.xsd\"\r\n"
                                        "         xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\r\n";
constexpr std::string_view kIndexTail = "</sitemapindex>\r\n";

// One pass gives the same text as replacing &, ', ", > and < in turn, since only the first
// brings in "&".
void appendXmlEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '\'': out.append("&apos;"); break;
        case '"': out.append("&quot;"); break;
        case '>': out.append("&gt;"); break;
        case '<': out.append("&lt;"); break;
        default: out.push_back(c); break;
        }
    }
}

// Writes nothing at all for an empty value, so an optional field such as lastmod leaves no empty
// element behind; otherwise the value goes through appendWithCrLf between the two tags.
void appendTag(std::string& out, std::string_view open, std::string_view value, std::string_view close)
{
    if (value.empty())
        return;
    out.append(open);
    appendWithCrLf(out, value);
    out.append(close);
}

// The url element of a sitemap page, in `entry`; false when the protocol would refuse its
// location. `location` is scratch space, kept by the caller so that a large export does not
// allocate per row.
bool formatEntry(const ResultRow& row, std::string& entry, std::string& location)
{
    location.clear();
    // The length appendPercentEncodedUrl returns is checked before anything goes into `entry`, so
    // a refused row leaves `entry` holding the previous row's text, which forEachEntry then does
    // not pass on.
    if (appendPercentEncodedUrl(location, row.url) > kMaxSitemapLocation)
        return false;
    entry.assign("<url>\r\n<loc>");
    appendXmlEscaped(entry, location);
    entry.append("</loc>\r\n");
    appendTag(entry, "<lastmod>", row.lastModified, "</lastmod>\r\n");
    appendTag(entry, "<changefreq>", row.changeFrequency, "</changefreq>\r\n");
    appendTag(entry, "<priority>", row.priority, "</priority>\r\n");
    entry.append("</url>\r\n");
    return true;
}

// Calls visit(entry) for every sitemap page the protocol accepts, in display order; returns
// the number of pages left out for their location's length.
template <typename Visit>
int32_t forEachEntry(const RowTable& rows, GridLines lines, Visit&& visit)
{
    std::string entry;
    std::string location;
    int32_t tooLong = 0;
    // Rows come in the order `lines` gives; `entry` is one buffer reused for every row, so `visit`
    // must write or copy it before returning.
    for (const int32_t index : lines) {
        const ResultRow& row = rows[index];
        if (!isSitemapPage(row))
            continue;
        if (formatEntry(row, entry, location))
            visit(entry);
        else
            ++tooLong;
    }
    return tooLong;
}

// Fills files in order, each up to both limits: the plan and the writer share it, so the files
// written are the files planned.
class FilePacker {
public:
    explicit FilePacker(const SitemapLimits& limits)
        : m_limits(limits)
    {}

    // Whether the entry opens a new file.
    bool add(std::size_t entryBytes)
    {
        // A new file starts on the first entry, when the current file already holds maxUrls
        // entries, or when this entry plus the closing tail would pass maxBytes. With maxUrls 2,
        // entries 1 and 2 go to file 1 and entry 3 opens file 2. Once a file is opened, the entry
        // is added without a further check.
        const bool full = m_files == 0 || m_urls == m_limits.maxUrls
            || m_bytes + entryBytes + kUrlsetTail.size() > m_limits.maxBytes;
        if (full) {
            ++m_files;
            m_urls = 0;
            // A fresh file already holds the head, so its count starts there; the tail is only
            // reserved in the check above, never added.
            m_bytes = kUrlsetHead.size();
        }
        ++m_urls;
        m_bytes += entryBytes;
        return full;
    }
    int32_t files() const { return m_files; }

private:
    SitemapLimits m_limits;
    int32_t m_files = 0;
    std::size_t m_urls = 0;
    std::size_t m_bytes = 0;
};

// Keeps the characters a URL path segment may hold as they are, so that a file name reaches
// the index as a valid location.
void appendEncodedFileName(std::string& out, std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Any other byte becomes '%' and two upper-case hex digits of its unsigned value, so a
        // blank becomes "%20".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
}

// Only the text after the last '/' is kept: "out/site-1.xml" gives "site-1.xml"; a path without
// '/' comes back whole.
std::string fileNameOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// File is AtomicFile or GzipFile, built from a name and taking append and commit. A FilePacker
// with the same limits sees the same entries in the same order as in planXmlSitemap, so the parts
// opened here match plan.files.
template <typename File>
std::vector<std::string> writeFiles(const XmlSitemapTarget& target, const XmlSitemapPlan& plan, const RowTable& rows,
                                    GridLines lines)
{
    // One file: head, every accepted entry, tail, committed under the chosen name, also when there
    // are no entries at all.
    if (!plan.needsIndex()) {
        File file(target.fileName);
        file.append(kUrlsetHead);
        forEachEntry(rows, lines, [&file](const std::string& entry) { file.append(entry); });
        file.append(kUrlsetTail);
        file.commit();
        return {target.fileName};
    }

    std::vector<std::string> names;
    std::unique_ptr<File> part;
    // Finishes the open part before the next one is opened, so at most one part is open at a time
    // and each is committed with its tail.
    const auto closePart = [&part] {
        part->append(kUrlsetTail);
        part->commit();
        part.reset();
    };
    FilePacker packer(target.limits);
    forEachEntry(rows, lines, [&](const std::string& entry) {
        // add returns true on the first entry too, so `part` exists before part->append runs; the
        // number comes from packer.files(), giving NAME-1, NAME-2 and so on.
        if (packer.add(entry.size())) {
            if (part)
                closePart();
            names.push_back(numberedSitemapName(target.fileName, packer.files()));
            part = std::make_unique<File>(names.back());
            part->append(kUrlsetHead);
        }
        part->append(entry);
    });
    if (part)
        closePart();

    // Written under the chosen name only after every part has been committed. Each location is
    // baseUrl plus the part's encoded file name, since the parts lie beside the chosen file.
    std::string index(kIndexHead);
    for (const std::string& name : names) {
        std::string location = target.baseUrl;
        appendEncodedFileName(location, fileNameOf(name));
        index.append("<sitemap>\r\n<loc>");
        appendXmlEscaped(index, percentEncodeUrl(location));
        index.append("</loc>\r\n<lastmod>");
        index.append(target.today);
        index.append("</lastmod>\r\n</sitemap>\r\n");
    }
    index.append(kIndexTail);
    File file(target.fileName);
    file.append(index);
    file.commit();
    names.push_back(target.fileName);
    return names;
}

} // namespace

std::string escapeSitemapUrl(std::string_view url)
{
    std::string out;
    appendXmlEscaped(out, percentEncodeUrl(url));
    return out;
}

// Ignores the limits: every accepted entry goes into one text, however many there are.
std::string buildXmlSitemap(const RowTable& rows, GridLines lines)
{
    std::string text(kUrlsetHead);
    forEachEntry(rows, lines, [&text](const std::string& entry) { text.append(entry); });
    text.append(kUrlsetTail);
    return text;
}

XmlSitemapPlan planXmlSitemap(const RowTable& rows, GridLines lines, const SitemapLimits& limits)
{
    XmlSitemapPlan plan;
    FilePacker packer(limits);
    plan.tooLong = forEachEntry(rows, lines, [&](const std::string& entry) {
        packer.add(entry.size());
        ++plan.pages;
    });
    // With no pages the packer opened no file, yet the export is still one file holding the bare
    // template, hence at least 1.
    plan.files = std::max(packer.files(), 1);
    return plan;
}

std::vector<std::string> writeXmlSitemap(const XmlSitemapTarget& target, const RowTable& rows, GridLines lines)
{
    // The plan is a full pass of its own, so the choice between one file and an index is made
    // before any file is opened; the file type follows isGzipName on the chosen name.
    const XmlSitemapPlan plan = planXmlSitemap(rows, lines, target.limits);
    if (isGzipName(target.fileName))
        return writeFiles<GzipFile>(target, plan, rows, lines);
    return writeFiles<AtomicFile>(target, plan, rows, lines);
}

std::string numberedSitemapName(std::string_view fileName, int number)
{
    const auto slash = fileName.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t stemEnd = fileName.size();
    const auto endsWith = [&](std::string_view suffix) {
        return stemEnd - nameStart > suffix.size()
            && equalsNoCase(fileName.substr(stemEnd - suffix.size(), suffix.size()), suffix);
    };
    // "out/site.xml.gz" loses ".gz", then ".xml", leaving stem "out/site" and giving
    // "out/site-2.xml.gz". Suffixes compare without case and go only when part of the name is left
    // before them, so ".xml" alone gives ".xml-2"; "site.gz.xml" loses only ".xml" and gives
    // "site.gz-2.xml".
    if (endsWith(".gz"))
        stemEnd -= 3;
    if (endsWith(".xml"))
        stemEnd -= 4;
    // Appended piece by piece: g++ 12 warns wrongly (-Wrestrict) about "-" + std::string at -O3.
    std::string name(fileName.substr(0, stemEnd));
    name.push_back('-');
    name.append(std::to_string(number));
    name.append(fileName.substr(stemEnd));
    return name;
}

std::optional<std::string> sitemapBaseUrl(std::string_view text)
{
    const std::string_view url = trimBlanks(text);
    const auto separator = url.find("://");
    if (separator == std::string_view::npos)
        return std::nullopt;
    const std::string_view scheme = url.substr(0, separator);
    if (!equalsNoCase(scheme, "http") && !equalsNoCase(scheme, "https"))
        return std::nullopt;
    const std::string_view rest = url.substr(separator + 3);
    const std::string_view host = rest.substr(0, std::min(findFirstOf<'/', ':'>(rest), rest.size()));
    if (host.empty() || findFirstOf<'?', '#', ' ', '\t'>(url) != std::string_view::npos)
        return std::nullopt;
    std::string base(url);
    // `base` cannot be empty here, since the text contained "://".
    if (base.back() != '/')
        base.push_back('/');
    return base;
}

std::string defaultSitemapBase(std::string_view startUrl)
{
    // Whatever urlOrigin gives is used only when sitemapBaseUrl accepts it, and then gets the path
    // "/".
    const std::string origin = urlOrigin(trimBlanks(startUrl));
    if (!sitemapBaseUrl(origin))
        return {};
    return origin + "/";
}

std::string sitemapBaseFor(std::string_view startUrl, const RowTable& rows, GridLines lines)
{
    std::string base = defaultSitemapBase(startUrl);
    // The start URL's base wins; otherwise sitemap pages are tried in display order and the loop
    // stops at the first that yields one. Empty when none does.
    for (auto line = lines.begin(); base.empty() && line != lines.end(); ++line) {
        if (isSitemapPage(rows[*line]))
            base = defaultSitemapBase(rows[*line].url);
    }
    return base;
}

std::vector<std::string> xmlSitemapWarnings(const XmlSitemapPlan& plan, const std::vector<OriginCount>& origins)
{
    std::vector<std::string> warnings;
    if (origins.size() > 1) {
        std::string text = "The sitemap's pages lie on " + std::to_string(origins.size())
            + " schemes and hosts, where search engines expect one:";
        for (const OriginCount& origin : origins)
            text += " " + origin.origin + " (" + std::to_string(origin.pages)
                + (origin.pages == 1 ? " page)" : " pages)");
        warnings.push_back(text + ".");
    }
    if (plan.tooLong > 0)
        warnings.push_back(std::to_string(plan.tooLong) + (plan.tooLong == 1 ? " page was" : " pages were")
                           + " left out of the XML sitemap: the protocol takes URLs of up to "
                           + std::to_string(kMaxSitemapLocation) + " characters.");
    return warnings;
}
