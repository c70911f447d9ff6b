// What the benchmarks share: a 10 ms timer that records how late the event loop let it tick,
// the process's CPU clock and the calling thread's.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <ctime>

class StallProbe {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_sinceTick.restart();
            if (m_ticks++ > 0)
                m_worstLateMs = std::max(m_worstLateMs, gap - kIntervalMs);
        });
    }

    void start()
    {
        m_sinceTick.start();
        m_timer.start();
    }
    qint64 worstLateMs() const { return m_worstLateMs; }
    long ticks() const { return m_ticks; }

private:
    static constexpr int kIntervalMs = 10;
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_worstLateMs = 0;
    long m_ticks = 0;
};

struct CpuTimes {
    double user = 0;
    double system = 0;

    static CpuTimes now()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto seconds
            = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
        return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
    }
    CpuTimes operator-(const CpuTimes& before) const { return {user - before.user, system - before.system}; }
};

// The CPU time the calling thread has used, in seconds.
inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
