/*
 * Parses tarnwick-crawl's arguments with QCommandLineParser into CrawlOptions, with an outcome and
 * message that tell the caller whether to run, to exit successfully after help or version text, or
 * to stop with a usage error. The tag defaults are set before parsing, so options that are not
 * given keep today's date, "daily" and "0.5". Checks run in a fixed order: parser errors, an
 * option taken as a value, help, version, start URL versus list, numeric ranges, listed values,
 * the sitemap base, and finally a file named for two outputs; the first failure returns its reason
 * followed by the full help text. unwritableOutput separately checks the same six output names
 * against the file system.
 */
#include "cli/crawloptions.h"

#include "project/sitemaptags.h"
#include "project/xmlsitemap.h"
#include "settings/programfolder.h"

#include <QCommandLineParser>
#include <QDate>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace {

// The first file named for two outputs (after resolving "." and ".." and links), or nothing.
std::optional<std::string> repeatedOutput(const CrawlOptions& o)
{
    std::vector<std::filesystem::path> seen;
    for (const std::string* file :
         {&o.reportFile, &o.xmlFile, &o.htmlFile, &o.htmlTitlesFile, &o.txtFile, &o.csvFile}) {
        if (file->empty())
            continue;
        std::error_code ec;
        // absolute plus weakly_canonical resolves "." and ".." and links in the existing part of
        // the path, so "out.xml" and "./out.xml" compare equal; on an error it falls back to a
        // purely lexical cleanup of the name as given.
        std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(*file, ec), ec);
        if (ec)
            full = std::filesystem::path(*file).lexically_normal();
        // The second name is returned as the user wrote it, not in its resolved form.
        if (std::find(seen.begin(), seen.end(), full) != seen.end())
            return *file;
        seen.push_back(std::move(full));
    }
    return std::nullopt;
}

// A whole decimal number within [low, high], or nothing.
std::optional<int> rangedInt(const QString& text, int low, int high)
{
    bool ok = false;
    // toInt fails on text that is not a whole number, so "12abc" or "2.5" yield nothing, as does
    // "0" for a range from 1 to 40.
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

template <size_t N>
bool isListed(const QString& value, const std::array<std::string_view, N>& list)
{
    // Matching is exact and case-sensitive, so "Daily" is not accepted as "daily".
    const std::string text = value.toStdString();
    return std::find(list.begin(), list.end(), text) != list.end();
}

} // namespace

ParsedCommandLine parseCrawlCommandLine(const QStringList& arguments, const std::string& today)
{
    ParsedCommandLine result;
    CrawlOptions& o = result.options;
    // These defaults are set before parsing, so an unset option keeps them and "off" later resets
    // the optional.
    o.lastmod = today;
    o.changefreq = "daily";
    o.priority = "0.5";

    QCommandLineParser parser;
    // This lets single-dash words such as -list work as long options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Crawls START_URL's site, or with --list checks exactly the URLs in FILE (one per line), and writes\n"
        "the outputs asked for after the scan, rows in crawl order. Settings start from the desktop\n"
        "program's first-run defaults; no settings files are read or written."));
    // A null value name makes the option a plain flag that takes no value.
    const auto option = [](const char* name, const char* description, const char* valueName = nullptr) {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                                  valueName ? QString::fromLatin1(valueName) : QString());
    };
    // Help is an ordinary option here; it is handled below by returning the help text instead of
    // exiting the process.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    const QCommandLineOption list = option("list", "Check the URLs of FILE instead of crawling a site.", "FILE");
    const QCommandLineOption stay = option("stay-in-path", "Only URLs under the start URL's folder.");
    const QCommandLineOption connections = option("connections", "Concurrent connections, 1..40 (default 20).", "N");
    const QCommandLineOption httpVersion = option("http-version", "1.0 or 1.1 (default 1.1).", "VERSION");
    const QCommandLineOption userAgent(
        QStringLiteral("user-agent"),
        QStringLiteral("The User-Agent header (default \"%1\").")
            .arg(QString::fromUtf8(kNameAndVersion.data(), static_cast<qsizetype>(kNameAndVersion.size()))),
        QStringLiteral("TEXT"));
    const QCommandLineOption maxRedirects
        = option("max-redirects", "Redirects followed per URL, 1..100 (default 10).", "N");
    const QCommandLineOption noReuse = option(
        "no-reuse",
        "A new connection for every request (by default HTTP/1.1 requests reuse an idle connection to the same "
        "host), for servers that mishandle kept-alive connections; a redirect to a URL that is fetched anyway "
        "then fetches it once more.");
    const QCommandLineOption timeout
        = option("timeout", "Seconds without a byte of a reply before giving up, 1..180 (default 30).", "SECONDS");
    const QCommandLineOption maxLength
        = option("max-length", "Skip links longer than N characters, 10..2000 (off by default).", "N");
    const QCommandLineOption exclude
        = option("exclude", "Skip links containing TEXT, ignoring case; repeatable.", "TEXT");
    const QCommandLineOption lastmod
        = option("lastmod",
                 "The Last Modified tag: YYYY-MM-DD, server or off (default today). server: the date of each reply's "
                 "Last-Modified header, today's where a reply has none.",
                 "DATE");
    const QCommandLineOption changefreq = option(
        "changefreq",
        "The Change Frequency tag: always, hourly, daily, weekly, monthly, yearly, never or off (default daily).",
        "VALUE");
    const QCommandLineOption priority
        = option("priority", "The Priority tag: 1, 0.9 ... 0.1, 0.0 or off (default 0.5).", "VALUE");
    const QCommandLineOption robots
        = option("robots",
                 "Read /robots.txt of each scheme, host and port before requesting anything there, and request nothing "
                 "it disallows (such URLs get the row \"Blocked by robots.txt\").");
    const QCommandLineOption skipNoindex = option(
        "skip-noindex",
        "Leave out of the sitemaps the pages whose robots meta tag or X-Robots-Tag header says noindex (or none).");
    const QCommandLineOption skipNoncanonical
        = option("skip-noncanonical",
                 "Leave out of the sitemaps the pages whose canonical URL (link element or Link header) is another "
                 "URL; that URL is crawled like a link.");
    const QCommandLineOption report = option("report", "Write the project as a report file.", "FILE");
    const QCommandLineOption xml = option("xml",
                                          "Write the XML sitemap; past 50,000 pages (or 50 MiB) as numbered files and "
                                          "an index. A name ending in .gz is gzip-compressed.",
                                          "FILE");
    const QCommandLineOption sitemapBase
        = option("sitemap-base",
                 "Absolute URL of the folder the numbered sitemap files are served from (default: the start URL's "
                 "scheme, host and port with the path /).",
                 "URL");
    const QCommandLineOption html = option("html", "Write the HTML sitemap with URLs as link texts.", "FILE");
    const QCommandLineOption htmlTitles
        = option("html-titles", "Write the HTML sitemap with titles as link texts.", "FILE");
    const QCommandLineOption txt = option("txt", "Write the text list of the sitemap's URLs.", "FILE");
    const QCommandLineOption csv = option("csv", "Write every row as CSV.", "FILE");
    const QCommandLineOption quiet = option("quiet", "No progress and no summary line.");
    parser.addOptions(
        {help,    version,   list,        stay,    connections, httpVersion, noReuse, userAgent,   maxRedirects,
         timeout, maxLength, exclude,     lastmod, changefreq,  priority,    robots,  skipNoindex, skipNoncanonical,
         report,  xml,       sitemapBase, html,    htmlTitles,  txt,         csv,     quiet});
    parser.addPositionalArgument(QStringLiteral("START_URL"), QStringLiteral("The page the crawl starts from."),
                                 QStringLiteral("START_URL | --list FILE"));
    const auto usageText = [&parser] { return parser.helpText(); };

    // fail returns a copy of result marked as a usage error, with the reason followed by the full
    // help text.
    auto fail = [&](const QString& why) {
        result.outcome = ParsedCommandLine::Outcome::UsageError;
        result.message
            = (QStringLiteral("tarnwick-crawl: ") + why + QStringLiteral("\n\n") + usageText()).toStdString();
        return result;
    };

    // parse fails on unknown options and on valued options with no value.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // "--txt --csv x" would take "--csv" as the text list's file name and x as the start URL.
    for (const QCommandLineOption& valued :
         {list, connections, httpVersion, userAgent, maxRedirects, timeout, maxLength, exclude, lastmod, changefreq,
          priority, report, xml, sitemapBase, html, htmlTitles, txt, csv}) {
        // Only values beginning with "--" are refused, so a single-dash value such as "-x" passes.
        for (const QString& value : parser.values(valued)) {
            if (value.startsWith(QStringLiteral("--")))
                return fail(QStringLiteral("--%1 needs a value, not the option %2").arg(valued.names().front(), value));
        }
    }
    // Help and version are checked only after the parse and value checks, so a malformed command
    // line reports its error even when --help is present.
    if (parser.isSet(help)) {
        result.outcome = ParsedCommandLine::Outcome::ExitOk;
        result.message = usageText().toStdString();
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = ParsedCommandLine::Outcome::ExitOk;
        result.message = "tarnwick-crawl " + std::string(kVersion) + "\n";
        return result;
    }

    const QStringList positional = parser.positionalArguments();
    // A list file and a positional START_URL exclude each other; without --list there must be
    // exactly one positional argument.
    if (parser.isSet(list)) {
        if (!positional.isEmpty())
            return fail(QStringLiteral("give either START_URL or --list FILE, not both"));
        o.listFile = parser.value(list).toStdString();
    } else {
        if (positional.size() != 1)
            return fail(positional.isEmpty() ? QStringLiteral("missing START_URL")
                                             : QStringLiteral("more than one START_URL"));
        o.startUrl = positional.front().toStdString();
    }

    struct Ranged {
        const QCommandLineOption& option;
        int* target;
        int low;
        int high;
    };
    // Max length goes through a local int because its target is an optional that is filled only
    // when the option is given.
    int maxLengthValue = 0;
    const Ranged ranged[] = {
        {connections, &o.connections, 1, 40},
        {maxRedirects, &o.maxRedirects, 1, 100},
        {timeout, &o.timeoutSeconds, 1, 180},
        {maxLength, &maxLengthValue, 10, 2000},
    };
    // An option that is not given leaves the value already in CrawlOptions unchanged.
    for (const Ranged& r : ranged) {
        if (!parser.isSet(r.option))
            continue;
        const auto value = rangedInt(parser.value(r.option), r.low, r.high);
        // For example, "--connections 41" fails here with "--connections takes a whole number from
        // 1 to 40", the name being the option's first name.
        if (!value)
            return fail(QStringLiteral("--%1 takes a whole number from %2 to %3")
                            .arg(r.option.names().front())
                            .arg(r.low)
                            .arg(r.high));
        *r.target = *value;
    }
    if (parser.isSet(maxLength))
        o.maxLength = maxLengthValue;

    if (parser.isSet(httpVersion)) {
        const QString v = parser.value(httpVersion);
        // Only the exact texts are accepted, so "1" or "2" are refused.
        if (v != QLatin1String("1.0") && v != QLatin1String("1.1"))
            return fail(QStringLiteral("--http-version takes 1.0 or 1.1"));
        o.httpVersion = v.toStdString();
    }
    if (parser.isSet(userAgent))
        o.userAgent = parser.value(userAgent).toStdString();
    for (const QString& e : parser.values(exclude))
        o.excludes.push_back(e.toStdString());

    const QString off = QStringLiteral("off");
    if (parser.isSet(lastmod)) {
        const QString v = parser.value(lastmod);
        if (v == off) {
            o.lastmod.reset();
        } else if (v == QLatin1String("server")) {
            o.sitemapRules.lastModifiedFromServer = true; // today's date stays for replies without one
        } else {
            // The date must exist in the calendar as well as match the format, so "2024-02-30" is
            // refused.
            if (!QDate::fromString(v, QStringLiteral("yyyy-MM-dd")).isValid())
                return fail(QStringLiteral("--lastmod takes a date YYYY-MM-DD, server or off"));
            o.lastmod = v.toStdString();
        }
    }
    if (parser.isSet(changefreq)) {
        const QString v = parser.value(changefreq);
        if (v == off)
            o.changefreq.reset();
        else if (isListed(v, kChangeFrequencies))
            o.changefreq = v.toStdString();
        else
            return fail(
                QStringLiteral("--changefreq takes always, hourly, daily, weekly, monthly, yearly, never or off"));
    }
    if (parser.isSet(priority)) {
        const QString v = parser.value(priority);
        if (v == off)
            o.priority.reset();
        else if (isListed(v, kPriorities))
            o.priority = v.toStdString();
        else
            return fail(QStringLiteral("--priority takes 1, 0.9, 0.8 ... 0.1, 0.0 or off"));
    }

    if (parser.isSet(sitemapBase)) {
        const auto base = sitemapBaseUrl(parser.value(sitemapBase).toStdString());
        // The stored base is the value sitemapBaseUrl returns, not necessarily the text as typed.
        if (!base)
            return fail(QStringLiteral("--sitemap-base takes an absolute http or https URL"));
        o.sitemapBase = *base;
    }

    o.sitemapRules.obeyRobots = parser.isSet(robots);
    o.sitemapRules.skipNoindex = parser.isSet(skipNoindex);
    o.sitemapRules.skipNoncanonical = parser.isSet(skipNoncanonical);
    o.stayInPath = parser.isSet(stay);
    // Connection reuse is on unless --no-reuse is given.
    o.connectionReuse = !parser.isSet(noReuse);
    o.quiet = parser.isSet(quiet);
    // The value of an option that was not given is empty, which marks that output as not
    // requested.
    o.reportFile = parser.value(report).toStdString();
    o.xmlFile = parser.value(xml).toStdString();
    o.htmlFile = parser.value(html).toStdString();
    o.htmlTitlesFile = parser.value(htmlTitles).toStdString();
    o.txtFile = parser.value(txt).toStdString();
    o.csvFile = parser.value(csv).toStdString();
    // The duplicate check runs only after all six output names are read.
    if (const auto twice = repeatedOutput(o))
        return fail(QStringLiteral("%1 is given for two outputs").arg(QString::fromStdString(*twice)));
    // A successful parse returns the result with its outcome left at its default.
    return result;
}

std::optional<std::string> unwritableOutput(const CrawlOptions& options)
{
    namespace fs = std::filesystem;
    for (const std::string* file : {&options.reportFile, &options.xmlFile, &options.htmlFile, &options.htmlTitlesFile,
                                    &options.txtFile, &options.csvFile}) {
        if (file->empty())
            continue;
        const fs::path path = fs::absolute(*file);
        std::error_code ec;
        // The error code form means a missing file gives a not-found status instead of throwing.
        const fs::file_status status = fs::status(path, ec);
        std::string reason;
        if (fs::is_directory(status))
            reason = std::strerror(EISDIR);
        else if (!fs::is_directory(path.parent_path(), ec))
            reason = std::strerror(fs::exists(path.parent_path(), ec) ? ENOTDIR : ENOENT);
        else if (!fs::exists(status) && !isWritableFolder(path.parent_path()))
            reason = std::strerror(EACCES);
        else if (fs::exists(status) && ::access(path.c_str(), W_OK) != 0)
            reason = std::strerror(errno);
        // The first failing file is returned; nothing is created or changed by these checks.
        if (!reason.empty())
            return "cannot write " + *file + ": " + reason;
    }
    return std::nullopt;
}
