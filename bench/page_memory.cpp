// Memory of reading one tag-dense page: builds a page of the given size from one repeated
// pattern, prepares it as the crawl does (body -> page text) and runs a tokenizer over it with
// the crawl's two handlers attached. Prints the peak resident size of the whole process, what
// the parse added to it, and what is still resident once the parse has ended and the buffers
// the crawl frees are gone.
//
// Usage: bench_page_memory [MIB] [links|attributes|bare]     (default 16 links)
//   links:      <a href="/p1">x</a><b>   (a link, its text and an element that never closes)
//   attributes: <i a=1 b=2 c=3 d=4 e=5 f=6 g=7 h=8>
//   bare:       <b>                       (the most objects a page can hold)

#include "crawl/pagereader.h"
#include "html/htmlparser.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long peakRssKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long currentRssKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

std::string patternNamed(const std::string& name)
{
    if (name == "links")
        return "<a href=\"/p1\">x</a><b>";
    if (name == "attributes")
        return "<i a=1 b=2 c=3 d=4 e=5 f=6 g=7 h=8>";
    if (name == "bare")
        return "<b>";
    return {};
}

} // namespace

int main(int argc, char* argv[])
{
    const long mib = argc > 1 ? std::atol(argv[1]) : 16;
    const std::string patternName = argc > 2 ? argv[2] : "links";
    const std::string pattern = patternNamed(patternName);
    if (mib <= 0 || pattern.empty()) {
        std::fprintf(stderr, "usage: bench_page_memory [MIB] [links|attributes|bare]\n");
        return 2;
    }

    const auto size = static_cast<std::size_t>(mib) << 20;
    std::string body;
    body.reserve(size);
    while (body.size() + pattern.size() <= size)
        body += pattern;
    const long before = currentRssKib();

    HtmlParser parser;
    parser.parseMethod = ParseMethod::All;
    std::size_t links = 0;
    std::size_t objects = 0;
    parser.onLink = [&links](HtmlParser&, const HtmlLink& link) { links += link.href().empty() ? 0 : 1; };
    parser.onTag = [&objects](HtmlParser&, const HtmlTag& tag) {
        const HtmlTag* enclosing = tag.enclosing();
        objects += (enclosing != nullptr && enclosing->tagName() == "title") ? 0 : 1;
    };

    const auto start = std::chrono::steady_clock::now();
    std::string text;
    writePageText(body, text);
    emptyBuffer(body); // as the crawl does: the page text is all the parse needs
    parser.parseDocument(text);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    parser.releaseResults();
    emptyBuffer(text);

    std::printf("%s page of %ld MiB: %zu objects, %zu links, parsed in %.2f s\n", patternName.c_str(), mib, objects,
                links, seconds);
    std::printf("peak RSS %ld MiB (page buffers and parse; %ld MiB before the parse), %ld MiB resident after it\n",
                peakRssKib() / 1024, before / 1024, currentRssKib() / 1024);
    return 0;
}
