#pragma once

// The main thread's longest gaps between two ticks of a 1 ms timer: as measured (wall time),
// and less the time the thread stood ready while it waited for a free CPU (the kernel's
// run-queue delay from /proc/thread-self/schedstat). On a machine busy with other builds the
// second says how long the program itself held the main thread up: working, or waiting for a
// lock or another thread.

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

namespace bench {

class MainThreadGaps {
public:
    MainThreadGaps() {
        m_clock.start();
        m_lastRunDelay = runDelayNs();
    }

    // Call at every tick, on the main thread.
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 delay = runDelayNs();
        const double wall = double(now - m_last) / 1e6;
        const double waitedForCpu = delay >= 0 && m_lastRunDelay >= 0 ? double(delay - m_lastRunDelay) / 1e6 : 0;
        maxWallMs = std::max(maxWallMs, wall);
        maxOwnMs = std::max(maxOwnMs, wall - waitedForCpu);
        m_last = now;
        m_lastRunDelay = delay;
    }

    qint64 elapsedMs() const { return m_clock.elapsed(); }

    double maxWallMs = 0;
    double maxOwnMs = 0;

private:
    // Nanoseconds this thread has spent runnable but not running; -1 where unknown.
    static qint64 runDelayNs() {
        QFile file(QStringLiteral("/proc/thread-self/schedstat"));
        if (!file.open(QIODevice::ReadOnly)) {
            return -1;
        }
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        return fields.size() >= 2 ? fields[1].toLongLong() : -1;
    }

    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastRunDelay = 0;
};

} // namespace bench
