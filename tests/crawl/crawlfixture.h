// The controller under test with its fakes.
#pragma once

#include "crawl/crawlcontroller.h"

#include "fakecrawl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

inline const std::string kSite = "http://site.test/";
// A timer interval no test waits out: timers tick only when a test calls their handler.
inline constexpr int kTimerNeverFiresMs = 1'000'000;

// A controller over a recording screen and scripted clients; timers tick only when told.
class Crawl : public ::testing::Test {
protected:
    void SetUp() override { make(); }

    void make(int connections = 10)
    {
        controller = std::make_unique<CrawlController>(screen, factory, settings);
        WorkingSettings working;
        working.connections = connections;
        controller->setWorkingSettings(working);
        controller->setTimerIntervals(kTimerNeverFiresMs, kTimerNeverFiresMs);
        controller->setTickSource([this] { return clock; });
    }

    void start(const std::string& url)
    {
        screen.startUrl = url;
        controller->startOrAbortScan();
    }

    // Runs the event loop until the scan is over; false when it still runs after the wait.
    bool scanEnds()
    {
        return spinUntil([this] { return !controller->scanning(); });
    }

    // Runs the posted events, and those they post, for a short while and until no slot's page
    // is still with the page reader's worker.
    void drainEvents()
    {
        bool pagesWereRead = true;
        while (pagesWereRead) {
            pagesWereRead = anyPageBeingRead();
            spinUntil([this] { return !anyPageBeingRead(); });
            ::drainEvents();
        }
    }
    bool anyPageBeingRead()
    {
        return std::any_of(data().slots.begin(), data().slots.end(),
                           [](const ConnectionSlot& slot) { return slot.parsing; });
    }

    CrawlData& data() { return controller->data(); }
    const ResultRow& row(int32_t i) { return data().rows[i]; }
    std::vector<std::string> visibleUrls()
    {
        std::vector<std::string> out;
        for (int32_t line : screen.gridLines)
            out.push_back(row(line).url);
        return out;
    }
    const ResultRow* rowOf(const std::string& url)
    {
        for (int32_t i = 0; i < data().rowCount(); ++i) {
            if (row(i).url == url)
                return &row(i);
        }
        return nullptr;
    }
    std::vector<std::string> fetchedSorted() const
    {
        std::vector<std::string> urls = factory.urls();
        std::sort(urls.begin(), urls.end());
        return urls;
    }
    int count(const std::string& message)
    {
        return static_cast<int>(std::count(screen.messages.begin(), screen.messages.end(), message));
    }

    FakeScreen screen;
    FakeFactory factory;
    ProjectSettings settings;
    int64_t clock = 1'000'000;
    std::unique_ptr<CrawlController> controller;
};
