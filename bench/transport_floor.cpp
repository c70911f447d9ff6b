// The cost of the crawl's transport alone: fetches a list of URLs with the crawl's own HTTP
// clients and connection count, as a crawl would (a client per request, bodies of pages read,
// bodies of other files dropped after the header), and does nothing else with the replies: no
// rows, no queue, no links. With --parse every page body is also handed to a tokenizer set up
// as the crawl sets up its own, on the same thread, so that its share can be told apart.
//
// What it prints is a floor under any crawl of the same URLs built on this transport.
//
// Usage: bench_transport_floor [--connections N] [--parse] LIST_FILE
#include "base/textlines.h"
#include "bench/stallprobe.h"
#include "crawl/curlclient.h"
#include "crawl/pagereader.h"
#include "crawl/retiredclients.h"
#include "crawl/sitemappage.h"
#include "html/htmlparser.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class ListFetcher : public HttpClientListener {
public:
    ListFetcher(std::vector<std::string> urls, int connections, bool parse)
        : m_urls(std::move(urls))
        , m_slots(static_cast<std::size_t>(connections))
        , m_parse(parse)
    {
        setUpForCrawl(m_parser);
        m_parser.onLink = [this](HtmlParser&, const HtmlLink& link) { m_hrefBytes += link.href().size(); };
    }

    void start()
    {
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            startNext(static_cast<int>(i));
    }

    std::size_t done() const { return m_done; }
    std::size_t pages() const { return m_pages; }
    std::size_t pageBytes() const { return m_pageBytes; }
    std::size_t hrefBytes() const { return m_hrefBytes; }
    double parseSeconds() const { return m_parseSeconds; }

    void httpStateChanged(HttpClient&) override {}
    void httpHeaderLine(HttpClient&, std::string_view) override {}
    void httpHeaderEnd(HttpClient& client) override
    {
        Slot& slot = m_slots[static_cast<std::size_t>(client.ownerId())];
        if (!isTextContentType(client.contentType()))
            slot.stopped = client.endAfterHeader();
    }
    void httpBodyEnd(HttpClient& client) override
    {
        Slot& slot = m_slots[static_cast<std::size_t>(client.ownerId())];
        if (slot.stopped || !isTextContentType(client.contentType()))
            return;
        ++m_pages;
        m_pageBytes += slot.body.size();
        if (m_parse) {
            const double before = threadCpuSeconds();
            m_parser.parseDocument(slot.body);
            m_parseSeconds += threadCpuSeconds() - before;
        }
    }
    void httpRequestDone(HttpClient& client) override
    {
        ++m_done;
        const int slot = client.ownerId();
        m_retired.retire(std::move(m_slots[static_cast<std::size_t>(slot)].client));
        startNext(slot);
    }

private:
    struct Slot {
        std::unique_ptr<HttpClient> client;
        std::string body;
        bool stopped = false;
    };

    void startNext(int slotNumber)
    {
        if (m_next == m_urls.size()) {
            if (m_done == m_urls.size())
                QCoreApplication::quit();
            return;
        }
        Slot& slot = m_slots[static_cast<std::size_t>(slotNumber)];
        slot.body.clear();
        slot.stopped = false;
        HttpRequestSettings settings;
        settings.url = m_urls[m_next++];
        settings.userAgent = "Tarnwick v1.3";
        slot.client = m_factory.create(settings, slotNumber, slot.body, *this);
        slot.client->startGet();
    }

    CurlClientFactory m_factory;
    RetiredClients m_retired;
    std::vector<std::string> m_urls;
    std::vector<Slot> m_slots;
    HtmlParser m_parser;
    bool m_parse;
    std::size_t m_next = 0;
    std::size_t m_done = 0;
    std::size_t m_pages = 0;
    std::size_t m_pageBytes = 0;
    std::size_t m_hrefBytes = 0;
    double m_parseSeconds = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int connections = 40;
    bool parse = false;
    std::string list;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--connections" && i + 1 < argc)
            connections = std::stoi(argv[++i]);
        else if (a == "--parse")
            parse = true;
        else
            list = a;
    }
    std::vector<std::string> urls;
    for (std::string& line : loadListFromFile(list))
        if (!line.empty())
            urls.push_back(std::move(line));
    if (urls.empty() || connections < 1) {
        std::fprintf(stderr, "usage: bench_transport_floor [--connections N] [--parse] LIST_FILE\n");
        return 2;
    }

    ListFetcher fetcher(std::move(urls), connections, parse);
    const CpuTimes before = CpuTimes::now();
    QElapsedTimer wall;
    wall.start();
    fetcher.start();
    app.exec();
    const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
    const CpuTimes cpu = CpuTimes::now() - before;
    const double perUrl = 1e6 / static_cast<double>(fetcher.done());
    std::printf("%zu URLs (%zu pages, %.0f MB) in %.2f s = %.0f URLs/s; CPU %.2f s = %.0f us/URL (user %.2f s, "
                "system %.2f s)",
                fetcher.done(), fetcher.pages(), static_cast<double>(fetcher.pageBytes()) / 1e6, seconds,
                static_cast<double>(fetcher.done()) / seconds, cpu.user + cpu.system, (cpu.user + cpu.system) * perUrl,
                cpu.user, cpu.system);
    if (parse)
        std::printf("; tokenizer %.2f s of it, %.1f MB of link targets", fetcher.parseSeconds(),
                    static_cast<double>(fetcher.hrefBytes()) / 1e6);
    std::printf("\n");
    return 0;
}
