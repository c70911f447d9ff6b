// The state of the crawl that every part of the program reads: the result table, the slots,
// the queue and sets, the counters, the working copies of settings and the scan flags.
#pragma once

#include "base/version.h"
#include "crawl/connectionslot.h"
#include "crawl/rowtable.h"
#include "crawl/urllists.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kSlotCount = 200;

struct CrawlData {
    CrawlData()
        : slots(kSlotCount)
    {}

    RowTable rows;
    std::vector<ConnectionSlot> slots; // slot number i lives at slots[i - 1]
    UrlQueue queue;
    // Every entry taken from the queue and every link queued this scan; an ordinary URL is
    // marked once its request finished.
    UrlSet seen;
    UrlSet retried; // URLs "abort and continue" has put back into the queue once this scan
    std::vector<std::string> chainUrls;

    int32_t visibleRowCount = 0;
    int32_t requestSerial = 0;
    int32_t pagesInSitemap = 0;
    std::string statusText;

    int32_t connections = 20;
    std::string userAgent{kNameAndVersion};
    std::string httpVersion = "1.1";

    bool projectModified = false;
    bool closing = false;
    std::string startHost;
    std::string startPrefix;

    bool abortRequested = false;
    bool finishAnnounced = false;
    bool handOffPending = false;

    int32_t rowCount() const { return rows.rowCount(); }
    // Slots whose request has started and whose completion is not yet processed, all 200 counted.
    int activeSlotCount() const { return m_activeSlotCount; }
    // The one way to change a slot's active flag, so that the count above stays right.
    void setActive(ConnectionSlot& slot, bool active)
    {
        if (slot.m_active != active)
            m_activeSlotCount += active ? 1 : -1;
        slot.m_active = active;
    }
    ConnectionSlot& slot(int number) { return slots[static_cast<std::size_t>(number - 1)]; }
    const ConnectionSlot& slot(int number) const { return slots[static_cast<std::size_t>(number - 1)]; }

private:
    int m_activeSlotCount = 0;
};
