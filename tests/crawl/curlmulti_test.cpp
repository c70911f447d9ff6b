// The calls a finished transfer posts to the event loop, batched into one event.
#include "crawl/curlmulti.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

void runPostedEvents(QObject& target)
{
    // Runs only the meta-call events already queued for this object, which is how the batched
    // calls are delivered without a full event loop.
    QCoreApplication::sendPostedEvents(&target, QEvent::MetaCall);
}

} // namespace

TEST(CurlMultiPostedCalls, RunLaterInOrderOnceEachAndSkipAReceiverThatIsGone)
{
    CurlMulti multi;
    QObject kept;
    auto gone = std::make_unique<QObject>();
    std::string log;
    multi.postCall(&kept, [&] {
        log += 'a';
        // Posted while the batch runs: it waits for the next event.
        multi.postCall(&kept, [&] { log += 'd'; });
    });
    multi.postCall(gone.get(), [&] { log += 'b'; });
    multi.postCall(&kept, [&] { log += 'c'; });
    EXPECT_EQ(log, "") << "nothing runs from inside the post";
    gone.reset();

    // 'b' is skipped because its receiver was destroyed before the batch ran, and 'd' needs a
    // second run; the third run shows that nothing runs twice.
    runPostedEvents(multi);
    EXPECT_EQ(log, "ac");
    runPostedEvents(multi);
    EXPECT_EQ(log, "acd");
    runPostedEvents(multi);
    EXPECT_EQ(log, "acd");
}

TEST(CurlMultiPostedCalls, AFailingCallLeavesTheLaterOnesToRunOnce)
{
    CurlMulti multi;
    QObject receiver;
    std::string log;
    multi.postCall(&receiver, [&] { log += 'a'; });
    multi.postCall(&receiver, [] { throw std::runtime_error("handler failed"); });
    multi.postCall(&receiver, [&] { log += 'c'; });
    multi.postCall(&receiver, [&] { log += 'd'; });

    // The exception leaves the batch after 'a'; the next run finishes 'c' and 'd' and does not
    // retry the call that failed.
    EXPECT_THROW(runPostedEvents(multi), std::runtime_error);
    EXPECT_EQ(log, "a");
    runPostedEvents(multi);
    EXPECT_EQ(log, "acd");
    runPostedEvents(multi);
    EXPECT_EQ(log, "acd");
}
