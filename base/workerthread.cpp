/*
 * Runs posted jobs one at a time on a single thread it owns: post queues under the mutex and wakes
 * run, which takes jobs in order and runs each with the lock released.
 */
#include "base/workerthread.h"

#include <utility>

WorkerThread::WorkerThread()
    : m_thread([this] { run(); })
{}

WorkerThread::~WorkerThread()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_one();
    m_thread.join();
}

void WorkerThread::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void WorkerThread::run()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // Checked before the queue, so jobs still waiting at stop are dropped.
        if (m_stopping)
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        // The job's captures go before the lock is taken again.
        job = nullptr;
        lock.lock();
    }
}
