// Items that come faster than a turn of the loop takes them (the port's chunks
// after the window was busy) are handled in order over several turns, with the
// loop's timers between; an item alone is handled at once.
#include "core/at/TurnPacedQueue.h"
#include "common/EventLoopWait.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace ulv;

TEST(TurnPacedQueue, ABacklogIsHandledInOrderOverSeveralTurnsWithTheLoopBetween)
{
    QObject context;
    std::vector<int> handled;
    TurnPacedQueue<int> queue(
        &context,
        [&](int& item) {
            // A millisecond of work each, as a large chunk takes.
            QElapsedTimer work;
            work.start();
            while (work.nsecsElapsed() < 1000 * 1000) {
            }
            handled.push_back(item);
        },
        4);

    queue.Offer(-1);
    EXPECT_EQ(handled, std::vector<int>{-1}) << "alone, at once";
    ASSERT_TRUE(test::RunEventsUntil([&] { return queue.Waiting() == 0; }, 30000));

    // Fifty at once: the loop hands them all over in one go.
    for (int i = 0; i < 50; ++i)
        QMetaObject::invokeMethod(&context, [&queue, i] { queue.Offer(i); }, Qt::QueuedConnection);
    std::optional<size_t> whenTimerRan;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { whenTimerRan = handled.size() - 1; });
    timer.start(0);
    ASSERT_TRUE(test::RunEventsUntil([&] { return handled.size() == 51; }, 30000));
    ASSERT_TRUE(whenTimerRan.has_value());
    EXPECT_LT(*whenTimerRan, 25u) << "the timer waited for the whole backlog";
    std::vector<int> expected{-1};
    for (int i = 0; i < 50; ++i)
        expected.push_back(i);
    EXPECT_EQ(handled, expected);
}
