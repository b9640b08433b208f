#include "platform/TaskGate.h"

#include <gtest/gtest.h>

using ulv::TaskGate;

TEST(TaskGate, OneTaskAtATimeAndClearedOnScopeExit)
{
    TaskGate gate;
    {
        auto token = gate.TryStart();
        ASSERT_TRUE(token);
        EXPECT_TRUE(gate.Running());
        EXPECT_FALSE(gate.TryStart());
    }
    EXPECT_FALSE(gate.Running());
    EXPECT_TRUE(gate.TryStart());
}

TEST(TaskGate, StopEndsTheTaskAndAnOldTokenDoesNotClearANewTask)
{
    TaskGate gate;
    int woken = 0;
    const int id = gate.AddStopListener([&] { ++woken; });
    auto first = gate.TryStart();
    ASSERT_TRUE(first);
    gate.Stop();
    EXPECT_EQ(woken, 1);
    EXPECT_FALSE(first->Active());
    auto second = gate.TryStart();
    ASSERT_TRUE(second);
    first.reset(); // the stopped worker winds down after the new task began
    EXPECT_TRUE(gate.Running());
    EXPECT_TRUE(second->Active());
    gate.RemoveStopListener(id);
    gate.Stop();
    EXPECT_EQ(woken, 1);
}

// A task that must finish its way out (the PPP link back in command mode)
// is told to stop but keeps others out until its token goes; a plain task
// lets the next one in at once.
TEST(TaskGate, AHoldingTaskKeepsTheFlagPastAStopUntilItsTokenGoes)
{
    const struct {
        const char* name;
        TaskGate::OnStop onStop;
        bool heldAfterStop;
    } cases[] = {
        {"cleared at the stop", TaskGate::OnStop::Clear, false},
        {"held past the stop", TaskGate::OnStop::Hold, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TaskGate gate;
        int woken = 0;
        gate.AddStopListener([&] { ++woken; });
        auto token = gate.TryStart(c.onStop);
        ASSERT_TRUE(token);
        gate.Stop();
        EXPECT_EQ(woken, 1) << "a stop wakes the waits either way";
        EXPECT_FALSE(token->Active()) << "the task is told to end either way";
        EXPECT_EQ(gate.Running(), c.heldAfterStop);
        EXPECT_EQ(gate.TryStart().has_value(), !c.heldAfterStop);
        // A second Stop changes nothing for the holding task.
        gate.Stop();
        EXPECT_EQ(gate.Running(), c.heldAfterStop);
        token.reset();
        EXPECT_FALSE(gate.Running());
        auto next = gate.TryStart();
        ASSERT_TRUE(next);
        EXPECT_TRUE(next->Active()) << "the stop of the last task is none of the next one's";
        next.reset();
    }
}
