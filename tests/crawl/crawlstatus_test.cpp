// The status texts and diagnostics, read from a crawl state set up by hand.
#include "crawl/crawlstatus.h"

#include "fakecrawl.h"

#include <gtest/gtest.h>

namespace {

class CrawlStatusTest : public ::testing::Test {
protected:
    // Gives slot `number` a client in `state` fetching `url`; an active slot has a request in flight.
    void giveClient(int number, HttpState state, const std::string& url, bool active = true)
    {
        auto client = std::make_unique<StubClient>();
        client->currentState = state;
        client->requestUrl = url;
        data.slot(number).client = std::move(client);
        data.setActive(data.slot(number), active);
    }

    CrawlData data;
    FakeScreen screen;
    ProjectSettings settings;
    CrawlStatus status{data, screen, settings};
};

TEST_F(CrawlStatusTest, PanelsShowQueueProgressStatusAndSettings)
{
    data.connections = 4;
    data.userAgent = "Agent";
    data.httpVersion = "1.0";
    data.queue.add("http://site.test/1");
    data.queue.add("http://site.test/2");
    data.seen.mark("http://site.test/", 0);
    data.pagesInSitemap = 1;
    data.statusText = "Working...";
    settings.timeoutSeconds = 45; // read live, not copied at the start of the scan

    status.refresh();
    EXPECT_EQ(screen.panels[kQueuePanel], "URLs in queue: 2");
    EXPECT_EQ(screen.panels[kProgressPanel], "Finished URLs: 1  Pages in sitemap:1");
    EXPECT_EQ(screen.panels[kStatusPanel], "Status: Working...");
    EXPECT_EQ(screen.panels[kSettingsPanel], "Using 4 streams; HTTP version: 1.0; Timeout: 45sec; User Agent: Agent; ");

    // Running requests replace the status word, and it stays when they are done.
    giveClient(1, HttpState::WaitingHeader, "http://site.test/1");
    giveClient(kSlotCount, HttpState::WaitingBody, "http://site.test/2"); // every slot counts
    status.refresh();
    EXPECT_EQ(screen.panels[kStatusPanel], "Status: 2 streams running");
    data.setActive(data.slot(1), false);
    data.setActive(data.slot(kSlotCount), false);
    status.refresh();
    EXPECT_EQ(screen.panels[kStatusPanel], "Status: 2 streams running");

    // A screen without a status bar is written nothing, but the status word still follows.
    screen.statusBar = false;
    screen.panels = {};
    giveClient(2, HttpState::WaitingBody, "http://site.test/3");
    status.refresh();
    EXPECT_EQ(screen.panels, (std::array<std::string, 4>{}));
    EXPECT_EQ(data.statusText, "1 streams running");
}

TEST_F(CrawlStatusTest, ActiveUrlsAreSortedByStateNameAndStopAtTheConnectionCount)
{
    data.connections = 4;
    giveClient(1, HttpState::WaitingHeader, "http://site.test/w1");
    giveClient(2, HttpState::Ready, "http://site.test/done", false);
    giveClient(3, HttpState::DnsLookup, "http://site.test/d");
    giveClient(4, HttpState::WaitingHeader, "http://site.test/w2");
    giveClient(5, HttpState::Connected, "http://site.test/beyond-the-connections");
    status.listActiveUrls();
    // Equal state names keep slot order.
    EXPECT_EQ(screen.activeUrls,
              (std::vector<std::string>{
                  "DnsLookup   http://site.test/d",
                  "Ready   http://site.test/done",
                  "WaitingHeader   http://site.test/w1",
                  "WaitingHeader   http://site.test/w2",
              }));
}

TEST_F(CrawlStatusTest, HistogramCountsEverySlotByItsClientState)
{
    giveClient(3, HttpState::WaitingBody, "http://site.test/a");
    giveClient(150, HttpState::WaitingBody, "http://site.test/b");
    giveClient(7, HttpState::Aborting, "http://site.test/c");
    status.refreshStateHistogram();
    std::vector<std::string> expected;
    for (int i = 0; i < kHttpStateCount; ++i)
        expected.push_back(std::string(httpStateName(static_cast<HttpState>(i))) + "  0");
    // Slots that never ran a request count as Ready.
    expected[static_cast<size_t>(HttpState::Ready)] = "Ready  " + std::to_string(kSlotCount - 3);
    expected[static_cast<size_t>(HttpState::WaitingBody)] = "WaitingBody  2";
    expected[static_cast<size_t>(HttpState::Aborting)] = "Aborting  1";
    EXPECT_EQ(screen.histogram, expected);
}

} // namespace
