#include "SessionSim.h"

#include "core/at/WaitClock.h"

#include <gtest/gtest.h>

using namespace ulv;

namespace {

class FastClockSim : public test::SessionSim {
protected:
    void TearDown() override
    {
        SetWaitClockSpeed(1);
        test::SessionSim::TearDown();
    }
};

} // namespace

// A test runs the wait clock fast to cut the waits for a module that stays
// silent; an answer that is only late (a busy machine, here a delay far longer
// than the sped-up time-out) must still be taken, and a silent module must
// still run into the time-out.
TEST_F(FastClockSim, ALateAnswerIsTakenAndSilenceStillTimesOut)
{
    const struct {
        const char* fault;
        int timeoutMs;
        ExchangeResult result;
    } cases[] = {
        // 3 s at 1000 times is 3 ms: the answer comes a hundred times later.
        {"ATI | delay 300", 3000, ExchangeResult::Reply},
        {"ATI | delay 300; error", 3000, ExchangeResult::Error},
        // A time-out shorter than the floor is kept in full.
        {"ATI | delay 300", 600, ExchangeResult::Reply},
        {"ATI | silent", 3000, ExchangeResult::Timeout},
        // Far longer than any test could wait at real speed.
        {"ATI | silent", 3600 * 1000, ExchangeResult::Timeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Restart(sim::Family::Gsm);
        ASSERT_TRUE(Open());
        AddFault(c.fault);
        SetWaitClockSpeed(1000);
        ExchangeSpec e;
        e.command = "ATI";
        e.timeoutMs = c.timeoutMs;
        QString reply;
        EXPECT_EQ(session->Exchange([] { return true; }, e, reply), c.result) << reply.toStdString();
        SetWaitClockSpeed(1);
    }
}
