#pragma once

// The longest stall of the UI event loop: the longest gap between two turns of
// a 5 ms timer while the probe runs.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace ulv::bench {

class EventLoopStallProbe {
public:
    EventLoopStallProbe()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_tick.isValid())
                m_longest = std::max(m_longest, m_tick.elapsed());
            m_tick.restart();
        });
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }
    qint64 LongestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_tick;
    qint64 m_longest = 0;
};

// One turn of the window's loop, taken as the program's own loop takes it:
// asleep until something happens, and back within 10 ms whatever happens. A
// loop that spins instead never sleeps, so with every core busy the scheduler
// treats it as a CPU hog and makes it wait for a core: the stalls measured
// would be the bench's own, and its spinning would take time from the threads
// being measured.
inline void PumpEvents()
{
    static QTimer* floor = [] {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->start(10);
        return timer;
    }();
    Q_UNUSED(floor);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace ulv::bench
