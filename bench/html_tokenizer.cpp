// Tokenizer throughput on a deterministic set of realistic pages (about 10 MB), with the
// two handlers the crawl attaches: links read their "href", and every object is checked
// for an enclosing "title". Prints the best of several runs in MB/s and the time for one
// typical 17 KB page.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "html/htmlparser.h"

namespace {

// A small fixed generator, so that every machine builds the same pages.
class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : m_state(seed)
    {}
    // A xorshift step with shifts 13, 7 and 17; a zero state would stay zero, so the seed must not
    // be zero. The result is bits 11 to 42 of the state.
    std::uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<std::uint32_t>(m_state >> 11);
    }
    // A value from lo to hi inclusive: range(5, 30) is 5 plus next() modulo 26.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1)); }

private:
    std::uint64_t m_state;
};

const char* const kWords[] = {"crawl",   "site",    "page",     "index", "product", "news", "about",  "contact",
                              "service", "support", "the",      "and",   "with",    "for",  "from",   "update",
                              "release", "notes",   "download", "price", "catalog", "item", "review", "help"};

// Joins count words drawn from kWords with single spaces; a count of 0 gives an empty string.
std::string words(Rng& rng, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            s += ' ';
        s += kWords[rng.next() % (sizeof(kWords) / sizeof(kWords[0]))];
    }
    return s;
}

std::string href(Rng& rng)
{
    // One of four link shapes: a root path such as "/news/item-42.html", an absolute URL whose
    // query carries "&amp;", a "../word/" folder, or a relative ".php" file with a fragment.
    switch (rng.next() % 4) {
    case 0:
        return std::string(1, '/')
            .append(words(rng, 1))
            .append("/")
            .append(words(rng, 1))
            .append("-")
            .append(std::to_string(rng.range(1, 9999)))
            .append(".html");
    case 1:
        return "https://www.example.com/" + words(rng, 1) + "?id=" + std::to_string(rng.range(1, 99999)) + "&amp;p=2";
    case 2: return "../" + words(rng, 1) + "/";
    default: return words(rng, 1) + ".php#" + words(rng, 1);
    }
}

// One page of roughly `target` bytes with about `links` links.
std::string makePage(Rng& rng, std::size_t target, int links)
{
    std::string p;
    p.reserve(target + 2048);
    p += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    p += "<title>" + words(rng, rng.range(2, 6)) + " &amp; " + words(rng, 2) + "</title>\n";
    p += "<meta name=\"description\" content=\"" + words(rng, 12) + "\">\n";
    p += "<meta name=\"keywords\" content=\"" + words(rng, 6) + "\">\n";
    p += "<link rel=\"stylesheet\" href=\"/css/site.css\" type=\"text/css\">\n";
    // The script and the comment below hold text shaped like tags, so the tokenizer meets it in
    // places where it is not markup.
    p += "<script type=\"text/javascript\">\nvar cfg = {a: 1, b: \"<a href='x'>\"};\nfunction f(n) { return n < 3 && n "
         "> 1; }\n"
         "for (var i = 0; i < 10; i++) { document.write('<p>' + i + '</p>'); }\n</script>\n";
    p += "<!-- analytics and layout notes: <a href=\"/hidden\">hidden</a> -->\n</head>\n<body class=\"page\">\n";
    p += "<div id=\"header\"><a href=\"/\"><img src=\"/img/logo.png\" alt=\"logo\" width=\"120\" "
         "height=\"40\"></a></div>\n";

    const std::size_t blocks = 12;
    const std::size_t perBlock = target / blocks;
    int linksLeft = links;
    for (std::size_t b = 0; b < blocks; ++b) {
        // Each block's end is set from where the block starts, so the head's bytes come on top of
        // target.
        const std::size_t blockEnd = p.size() + perBlock;
        // Spreads the links so they add up exactly: with 30 links the blocks get 2 six times, then
        // 3 six times, the last block taking what is left. Blocks 2, 6 and 10 are tables.
        const int blockLinks = linksLeft / static_cast<int>(blocks - b);
        linksLeft -= blockLinks;
        const bool table = (b % 4) == 2;
        if (table)
            p += "<table class=\"data\" cellpadding=\"2\">\n<tr><th>" + words(rng, 2) + "</th><th>" + words(rng, 1)
                + "</th></tr>\n";
        else
            p += "<div class=\"section\">\n<h2>" + words(rng, 3) + "</h2>\n";
        for (int l = 0; l < blockLinks; ++l) {
            const std::string link = "<a href=\"" + href(rng) + "\" title=\"" + words(rng, 2) + "\">"
                + words(rng, rng.range(1, 4)) + "</a>";
            if (table)
                p += "<tr><td>" + link + "</td><td>" + words(rng, 4) + "</td></tr>\n";
            else
                p += "<p>" + words(rng, rng.range(8, 30)) + " " + link + " " + words(rng, rng.range(5, 20)) + ".</p>\n";
        }
        // Stops at the first append that reaches blockEnd, so a block overruns by at most one row,
        // or more if its links already passed it.
        while (p.size() < blockEnd) {
            if (table)
                p += "<tr><td>" + words(rng, 3) + "</td><td><b>" + std::to_string(rng.range(1, 999))
                    + "</b></td></tr>\n";
            else
                p += "<p>" + words(rng, rng.range(20, 60)) + "<br>\n<em>" + words(rng, 3) + "</em> " + words(rng, 10)
                    + ".</p>\n";
        }
        p += table ? "</table>\n" : "</div>\n";
    }
    p += "<!-- footer -->\n<div id=\"footer\">&copy; 2024 " + words(rng, 2) + "</div>\n</body>\n</html>\n";
    return p;
}

// What the handlers count; main resets it before each run, and the last run's counts are printed.
struct Totals {
    std::size_t links = 0;
    std::size_t hrefBytes = 0;
    std::size_t titleObjects = 0;
};

// The lambdas hold totals by reference, so it must outlive the parser's use of them; main keeps
// both for the whole program.
void attach(HtmlParser& parser, Totals& totals)
{
    parser.parseMethod = ParseMethod::All;
    parser.onLink = [&totals](HtmlParser&, const HtmlLink& link) {
        ++totals.links;
        totals.hrefBytes += link.attributeValue("href").size();
    };
    // Counts tags whose enclosing tag is named title in any case and whose inner text is not
    // empty.
    parser.onTag = [&totals](HtmlParser&, const HtmlTag& tag) {
        const HtmlTag* enclosing = tag.enclosing();
        if (enclosing != nullptr && equalsNoCase(enclosing->tagName(), "title")) {
            totals.titleObjects += HtmlParser::innerTextOf(tag).size() > 0 ? 1 : 0;
        }
    };
}

// CPU time of this thread: on a shared machine, wall time mostly measures the neighbours.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    // Seconds on the steady clock from its own epoch; only differences between two calls mean
    // anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main()
{
    Rng rng(0x7a3c9e51d2b4f086ull);
    std::vector<std::string> pages;
    std::size_t total = 0;
    // Builds pages until they reach 10 MiB; each aims at 5 to 30 KiB with 24 to 36 links, and the
    // last one may push the total past the mark.
    while (total < 10u * 1024 * 1024) {
        pages.push_back(makePage(rng, static_cast<std::size_t>(rng.range(5, 30)) * 1024, rng.range(24, 36)));
        total += pages.back().size();
    }

    HtmlParser parser;
    Totals totals;
    attach(parser, totals);

    constexpr int kRuns = 10;
    double best = 1e9;
    double bestWall = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        // Assigned, not replaced, so the references inside the handlers still point at it.
        totals = Totals{};
        const double wall = wallSeconds();
        const double cpu = cpuSeconds();
        for (const std::string& page : pages)
            parser.parseDocument(page);
        // The minimum is kept for CPU and wall time apart, so the two may come from different
        // runs.
        best = std::min(best, cpuSeconds() - cpu);
        bestWall = std::min(bestWall, wallSeconds() - wall);
    }
    const double mb = static_cast<double>(total) / (1024.0 * 1024.0);
    std::printf("pages: %zu, bytes: %zu (%.2f MB), links per run: %zu, title objects per run: %zu\n", pages.size(),
                total, mb, totals.links, totals.titleObjects);
    // MB/s is MiB over the best CPU seconds: 10.2 MiB in 0.05 s prints 204.0.
    std::printf("throughput: %.1f MB/s on one core (best of %d runs: %.2f ms CPU time; %.1f MB/s by wall clock)\n",
                mb / best, kRuns, best * 1000.0, mb / bestWall);

    // Page sizes vary with the generated words; take the first seed that lands near 17 KB.
    std::string typical;
    // typical starts empty, so at least one page is built; a seed is kept once its page lies
    // between 17152 and 17664 bytes, the head and block overruns adding to the 15 KiB target.
    for (std::uint64_t seed = 17; typical.size() < 17 * 1024 - 256 || typical.size() > 17 * 1024 + 256; ++seed) {
        Rng pageRng(seed);
        typical = makePage(pageRng, 15 * 1024, 30);
    }
    constexpr int kRepeats = 2000;
    double bestBatch = 1e9;
    for (int batch = 0; batch < 5; ++batch) {
        const double cpu = cpuSeconds();
        for (int i = 0; i < kRepeats; ++i)
            parser.parseDocument(typical);
        // Per-page time is the best of 5 batches divided by 2000: 0.1 s gives 50.0 us.
        bestBatch = std::min(bestBatch, cpuSeconds() - cpu);
    }
    // links() is read right after the last parse, which was of typical.
    std::printf("typical page: %zu bytes, %zu links, %.1f us CPU time per page\n", typical.size(),
                parser.links().size(), bestBatch / kRepeats * 1e6);
    return 0;
}
