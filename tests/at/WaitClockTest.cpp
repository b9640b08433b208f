#include "core/at/WaitClock.h"

#include <gtest/gtest.h>

using namespace ulv;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

namespace {

struct RealSpeed {
    ~RealSpeed() { SetWaitClockSpeed(1); }
};

} // namespace

// Where a reply wait ends, in real time, for the time-out and the clock's
// speed: never before min(time-out, floor) of real time, and at real speed
// exactly at the time-out. Bounds are taken around the deadline's making, so
// nothing here depends on how fast the machine is.
TEST(ReplyDeadline, EndsNoSoonerInRealTimeThanTheFloorAllows)
{
    const RealSpeed restore;
    const auto floor = ReplyFloor();
    // Less would not cover a busy machine scheduling the module's answer.
    ASSERT_GE(floor, 1s);
    const struct {
        double speed;
        std::chrono::milliseconds timeout;
    } cases[] = {
        {1000, 60s},
        {1000, floor / 4},
        {50, 3s},
        {1, 60s},
        {1, 100ms},
        // A clock so fast that the time-out alone would end at once.
        {1e9, 150s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << "x " << c.timeout.count() << " ms");
        const auto fast = std::chrono::duration_cast<std::chrono::milliseconds>(c.timeout / c.speed);
        const auto held = std::min(c.timeout, floor);
        SetWaitClockSpeed(c.speed);
        const auto before = Steady::now();
        const ReplyDeadline d(c.timeout);
        const auto wake = d.WakeAt();
        const auto after = Steady::now();
        // Times convert through doubles: a millisecond either way.
        EXPECT_GE(wake, before + std::max(fast, held) - 1ms);
        EXPECT_LE(wake, after + std::max(fast, held) + 1ms);
        if (Steady::now() < before + held) {
            EXPECT_FALSE(d.Passed());
        }
    }
}

// A clock run fast once a wait has begun (a test waiting out a silent module)
// ends it at the floor, not at the time-out's real length.
TEST(ReplyDeadline, AClockSpedUpDuringTheWaitEndsItAtTheFloor)
{
    const RealSpeed restore;
    const auto before = Steady::now();
    const ReplyDeadline d(600s);
    const auto after = Steady::now();
    EXPECT_GE(d.WakeAt(), before + 600s - 1ms);
    SetWaitClockSpeed(1e6);
    EXPECT_GE(d.WakeAt(), before + ReplyFloor());
    EXPECT_LE(d.WakeAt(), after + ReplyFloor() + 1ms);
}
