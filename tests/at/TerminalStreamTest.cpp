// The window's side of the terminal stream never waits for a thread that is
// recording into the stream: that thread may be formatting a large chunk, or
// waiting for a core on a busy machine.
#include "core/at/TerminalOutput.h"
#include "common/EventLoopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

// Recording "slow" holds the stream until released.
class HeldSink : public TerminalSink {
public:
    void RecordEntry(TerminalEntry& entry) override
    {
        if (entry.text != "slow")
            return;
        std::unique_lock l(m_lock);
        m_holding = true;
        m_changed.notify_all();
        m_changed.wait(l, [this] { return m_released; });
    }
    void OnTerminalOutput(int, const QByteArray& text) override { shown += text; }

    bool WaitHolding()
    {
        std::unique_lock l(m_lock);
        return m_changed.wait_for(l, 30s, [this] { return m_holding; });
    }
    // Let go, at once or once `after` has passed.
    void Release(std::chrono::milliseconds after = 0ms)
    {
        std::unique_lock l(m_lock);
        m_changed.wait_for(l, after, [this] { return m_released; });
        m_released = true;
        m_changed.notify_all();
    }

    QByteArray shown;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_released = false;
};

} // namespace

TEST(TerminalStream, TheWindowGoesOnWhileAnotherThreadHoldsTheStream)
{
    HeldSink sink;
    SetTerminalSink(&sink);
    std::thread writer([] {
        QueueOutputLine(kTerminalReceived, QByteArray("first"));
        QueueOutputLine(kTerminalReceived, QByteArray("slow"));
    });
    ASSERT_TRUE(sink.WaitHolding());
    // Should the window wait for the stream, this lets go after a while, so
    // that the test fails instead of hanging.
    std::thread watchdog([&] { sink.Release(10s); });
    QElapsedTimer turn;
    turn.start();
    QCoreApplication::processEvents(); // runs the drain posted for "first"
    EXPECT_LT(turn.elapsed(), 5000) << "the window waited for the writer";
    sink.Release();
    watchdog.join();
    writer.join();
    EXPECT_TRUE(test::RunEventsUntil([&] { return sink.shown == "firstslow"; }, 30000)) << sink.shown.constData();
    SetTerminalSink(nullptr);
}

namespace {

// Showing "outer" runs the loop, as a box opened there would, while another
// thread writes.
class LoopingSink : public TerminalSink {
public:
    void OnTerminalOutput(int, const QByteArray& text) override
    {
        shown += text;
        if (text != "outer")
            return;
        std::thread writer([] { QueueOutputLine(kTerminalReceived, QByteArray("inner")); });
        writer.join();
        QCoreApplication::processEvents();
    }
    QByteArray shown;
};

} // namespace

TEST(TerminalStream, WhatIsWrittenWhileTheWindowShowsIsShownAfter)
{
    LoopingSink sink;
    SetTerminalSink(&sink);
    QueueOutputLine(kTerminalReceived, QByteArray("outer"));
    EXPECT_TRUE(test::RunEventsUntil([&] { return sink.shown == "outerinner"; }, 10000)) << sink.shown.constData();
    SetTerminalSink(nullptr);
}
