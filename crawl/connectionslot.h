// A connection slot: one of the 200 fixed places a request runs in, with its client, receive
// buffer and the flags that the controller, the exchange and the page reader share.
#pragma once

#include "crawl/httpclient.h"
#include "crawl/pagesignals.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ConnectionSlot {
    std::unique_ptr<HttpClient> client; // made anew for every request
    // The watchdog clock: request start, the end of the name lookup, then the last time the
    // watchdog saw more bytes arrive.
    int64_t lastActivityTick = 0;
    uint64_t bytesSeen = 0; // the client's byte count when the watchdog last looked
    int32_t chainId = 0;
    bool isHop = false;
    std::string title;
    std::string url;      // base for links in the body; what "abort and continue" re-queues
    std::string location; // absolute redirect target, empty when none
    bool stopped = false; // cut short by the program: body not parsed, reason not taken
    bool requeue = false; // "abort and continue" stopped it: no row, URL back into the queue
    bool parsing = false; // the body is being parsed right now
    bool notText = false;
    bool attachment = false;
    bool timedOut = false;   // no byte arrived within the time-out
    bool neverEnded = false; // stopped by "abort and continue" after it had re-queued the URL once
    std::string body;        // receive buffer, filled by the client

    // A completion that arrived while the body was still being parsed; handled when the
    // parse ends, so that a page's links are queued before its row is made.
    bool donePending = false;
    // What the header and the page said for the sitemap rules that are on; empty when none is.
    PageSignals pageSignals;
    // Redirect hops to this very URL that came up while it was being fetched: each makes its
    // row from this reply (by the chain it continues) instead of sending the same GET again.
    std::vector<int32_t> hopsSharingReply;

    // Started and its completion not yet processed; CrawlData::setActive changes it, so that the
    // count of active slots, read with every finished request, needs no look at all 200.
    bool active() const { return m_active; }

private:
    friend struct CrawlData;
    bool m_active = false;
};
