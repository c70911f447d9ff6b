// The worker thread: jobs run away from the caller, one at a time and in order, and destroying
// the worker waits for the running job and drops those still waiting.
#include "base/workerthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

TEST(WorkerThread, RunsJobsInOrderOnAnotherThread)
{
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::promise<void> lastDone;
    {
        WorkerThread worker;
        for (int i = 0; i < 100; ++i) {
            worker.post([&, i] {
                const std::lock_guard lock(mutex);
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
                if (i == 99)
                    lastDone.set_value();
            });
        }
        ASSERT_EQ(lastDone.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(order, expected);
    for (const std::thread::id id : threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, threads.front()) << "one thread runs them all";
    }
}

TEST(WorkerThread, DestroyingWaitsForTheRunningJobAndDropsTheRest)
{
    std::atomic<int> finished{0};
    std::atomic<int> dropped{0};
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread releaser;
    {
        WorkerThread worker;
        worker.post([&] {
            started.set_value();
            released.wait();
            ++finished;
        });
        for (int i = 0; i < 10; ++i)
            worker.post([&] { ++dropped; });
        ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
        // The running job may end only once the destructor has begun to wait for it.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            release.set_value();
        });
    }
    releaser.join();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(dropped, 0);
}
