#include "core/at/WaitClock.h"

#include <algorithm>
#include <mutex>

namespace ulv {

namespace {
std::mutex g_lock;
double g_speed = 1.0;
std::chrono::steady_clock::time_point g_realBase = std::chrono::steady_clock::now();
std::chrono::steady_clock::time_point g_fakeBase = g_realBase;

// Long enough for a loaded machine (a sanitizer build beside a full test run)
// to schedule the simulated module's answer; short enough that a test waiting
// out a silent module on a fast clock still ends in moments.
constexpr std::chrono::milliseconds kReplyFloor {2000};
} // namespace

std::chrono::steady_clock::time_point WaitClockNow()
{
    std::lock_guard<std::mutex> g(g_lock);
    const auto real = std::chrono::steady_clock::now();
    if (g_speed == 1.0)
        return g_fakeBase + (real - g_realBase);
    const auto elapsed = std::chrono::duration<double, std::nano>(real - g_realBase) * g_speed;
    return g_fakeBase + std::chrono::duration_cast<std::chrono::steady_clock::duration>(elapsed);
}

std::chrono::steady_clock::time_point WaitClockToSteady(std::chrono::steady_clock::time_point t)
{
    const auto now = WaitClockNow();
    const auto realNow = std::chrono::steady_clock::now();
    double speed;
    {
        std::lock_guard<std::mutex> g(g_lock);
        speed = g_speed;
    }
    if (t <= now)
        return realNow;
    const auto left = std::chrono::duration<double, std::nano>(t - now) / speed;
    return realNow + std::chrono::duration_cast<std::chrono::steady_clock::duration>(left);
}

void SetWaitClockSpeed(double factor)
{
    const auto now = WaitClockNow();
    std::lock_guard<std::mutex> g(g_lock);
    g_fakeBase = now;
    g_realBase = std::chrono::steady_clock::now();
    g_speed = factor > 0 ? factor : 1.0;
}

std::chrono::milliseconds ReplyFloor() { return kReplyFloor; }

ReplyDeadline::ReplyDeadline(std::chrono::milliseconds timeout)
    : m_end(WaitClockNow() + timeout)
    , m_floor(std::chrono::steady_clock::now() + std::min(timeout, kReplyFloor))
{
}

bool ReplyDeadline::Passed() const
{
    return WaitClockNow() > m_end && std::chrono::steady_clock::now() >= m_floor;
}

std::chrono::steady_clock::time_point ReplyDeadline::WakeAt() const
{
    return std::max(WaitClockToSteady(m_end), m_floor);
}

} // namespace ulv
