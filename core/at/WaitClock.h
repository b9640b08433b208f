#pragma once

#include <chrono>

namespace ulv {

// The clock every reply wait and pause measures its time with: the steady
// clock, run faster in tests so that pauses and the 60 s and 150 s time-outs
// of a silent module pass in moments there (see ReplyDeadline for the least a
// reply wait lasts).
std::chrono::steady_clock::time_point WaitClockNow();
// The moment of the steady clock at which the wait clock reaches `t`.
std::chrono::steady_clock::time_point WaitClockToSteady(std::chrono::steady_clock::time_point t);
// 1 is real time; 1000 makes a second pass in a millisecond.
void SetWaitClockSpeed(double factor);

// The time-out of a wait for the module's answer. On a clock run fast it still
// lasts at least min(timeout, ReplyFloor()) of real time: a fast clock is
// there to cut pauses and the waits for a module that stays silent, and must
// never give up on an answer that is merely late because the machine is busy.
// At real speed it is the plain time-out.
class ReplyDeadline {
public:
    explicit ReplyDeadline(std::chrono::milliseconds timeout);
    bool Passed() const;
    // The moment of the steady clock at which to look again.
    std::chrono::steady_clock::time_point WakeAt() const;

private:
    std::chrono::steady_clock::time_point m_end;   // on the wait clock
    std::chrono::steady_clock::time_point m_floor; // on the steady clock
};

// The least real time a reply wait lasts on a fast clock (when its time-out is
// longer than this).
std::chrono::milliseconds ReplyFloor();

} // namespace ulv
