// The cost of reading pages as the crawl reads them, without the network: every page of a URL
// list, loaded from the generated site's folder, goes through the crawl's page reader (the worker
// thread for all but small pages) with one slot for each connection, and the URLs it hands on go
// into a scan's seen set and queue. A slot takes its next page once the last one's findings are
// in, as a slot takes its next request. The site's own cost, less the transport's and the rows'.
//
// Prints the CPU time of the whole process and of its main thread over the pages, each per page.
//
// Usage: bench_page_reader [--connections N] [--rounds R] SITE_DIR LIST_FILE
//   SITE_DIR   the folder the list's URLs are served from (their paths, without the query)
//   LIST_FILE  one URL a line; those that name no file of SITE_DIR ending in ".html" are skipped
#include "bench/stallprobe.h"
#include "crawl/crawldata.h"
#include "crawl/linkscope.h"
#include "crawl/pagereader.h"
#include "crawl/urisplit.h"
#include "settings/projectsettings.h"

#include <QCoreApplication>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Page {
    std::string url;
    const std::string* body;
};

// The pages of the list that the site's folder holds, each file read once.
std::vector<Page> loadPages(const std::string& siteDir, const std::string& listFile,
                            std::map<std::string, std::string>& files)
{
    std::ifstream list(listFile);
    std::vector<Page> pages;
    for (std::string url; std::getline(list, url);) {
        const UriParts parts = splitUri(url);
        const std::string path = parts.path + parts.document;
        if (!path.ends_with(".html"))
            continue;
        auto file = files.find(path);
        if (file == files.end()) {
            std::ifstream in(siteDir + path, std::ios::binary);
            if (!in)
                continue;
            std::ostringstream text;
            text << in.rdbuf();
            file = files.emplace(path, text.str()).first;
        }
        pages.push_back({url, &file->second});
    }
    return pages;
}

// Feeds the pages to the reader, each slot taking the next page once its last one is read.
class PageFeed {
public:
    PageFeed(const std::vector<Page>& pages, int connections)
        : m_pages(pages)
        , m_connections(connections)
    {
        m_reader.setPageReadHandler([this](int slotNumber) { pageRead(slotNumber); });
    }

    void run(const std::string& startUrl)
    {
        const UriParts parts = splitUri(startUrl);
        m_data.startHost = parts.host;
        m_data.startPrefix = uriPrefix(parts);
        m_data.seen.clear();
        m_data.queue.clear();
        m_reader.startNewScan();
        m_next = 0;
        m_read = 0;
        for (int slot = 1; slot <= m_connections; ++slot)
            pageRead(slot);
        if (m_read < m_pages.size())
            QCoreApplication::exec();
    }

    std::size_t queued() const { return m_data.queue.size(); }

private:
    // A small page is read, and this called, before readPage returns: the slots that are free
    // are fed from one loop, so that a run of small pages does not nest a call per page.
    void pageRead(int slotNumber)
    {
        m_free.push_back(slotNumber);
        if (m_feeding)
            return;
        m_feeding = true;
        while (!m_free.empty()) {
            const int free = m_free.back();
            m_free.pop_back();
            feed(free);
        }
        m_feeding = false;
    }

    void feed(int slotNumber)
    {
        ConnectionSlot& slot = m_data.slot(slotNumber);
        if (slot.active()) {
            m_data.setActive(slot, false);
            if (++m_read == m_pages.size())
                QCoreApplication::quit();
        }
        if (m_next == m_pages.size())
            return;
        const Page& page = m_pages[m_next++];
        slot.url = page.url;
        slot.body = *page.body;
        m_data.setActive(slot, true);
        m_reader.readPage(slot, false);
    }

    const std::vector<Page>& m_pages;
    int m_connections;
    CrawlData m_data;
    ProjectSettings m_settings;
    PageReader m_reader{m_data, m_settings,
                        [this](std::string_view url, std::uint64_t hash) { queueIfNew(m_data, url, hash); }};
    std::size_t m_next = 0;
    std::size_t m_read = 0;
    std::vector<int> m_free;
    bool m_feeding = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int connections = 40;
    int rounds = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--connections" && i + 1 < argc)
            connections = std::stoi(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::stoi(argv[++i]);
        else
            files.push_back(a);
    }
    if (files.size() != 2 || connections < 1 || connections > kSlotCount || rounds < 1) {
        std::fprintf(stderr, "usage: bench_page_reader [--connections N] [--rounds R] SITE_DIR LIST_FILE\n");
        return 2;
    }
    std::map<std::string, std::string> bodies;
    const std::vector<Page> pages = loadPages(files[0], files[1], bodies);
    if (pages.empty()) {
        std::fprintf(stderr, "no page of the list is in %s\n", files[0].c_str());
        return 1;
    }
    PageFeed feed(pages, connections);
    for (int round = 1; round <= rounds; ++round) {
        const CpuTimes cpuBefore = CpuTimes::now();
        const double mainBefore = threadCpuSeconds();
        feed.run(pages.front().url);
        const CpuTimes used = CpuTimes::now() - cpuBefore;
        const double cpu = used.user + used.system;
        const double mainCpu = threadCpuSeconds() - mainBefore;
        const double perPage = 1e6 / static_cast<double>(pages.size());
        std::printf("round %d: %zu pages, %zu URLs queued; CPU %.3f s = %.2f us/page (main thread %.2f, "
                    "others %.2f)\n",
                    round, pages.size(), feed.queued(), cpu, cpu * perPage, mainCpu * perPage,
                    (cpu - mainCpu) * perPage);
    }
    return 0;
}
