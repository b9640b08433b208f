/*
 * Streams NMEA sentences into the master side of a raw pseudo-terminal from one background thread,
 * either from a log file read whole at Start or from epochs produced one by one by SynthEpoch.
 * Start must succeed before anything is sent, because Run also waits for an open master.
 * SetEngineOn, Unplug and the destructor change the shared flags under m_mutex and wake Run
 * through m_changed. Each switch-on bumps a generation counter, which restarts a log from its
 * first sentence. Each finished log or epoch increments m_passes, which WaitForPasses watches.
 */
#include "sim/SimNmeaPort.h"

#include "sim/NmeaSynth.h"
#include "sim/PtyIo.h"
#include "sim/SimModule.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace ulv::sim {

namespace {

// The log as sentences, each with the line end it was recorded with.
std::vector<std::string> SplitLines(const std::string& log)
{
    // A final piece without '\n' is kept as it stands, and an empty log gives no lines. For
    // example, "a\r\nb" gives "a\r\n" and "b".
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t lf = log.find('\n', start);
        const std::size_t end = lf == std::string::npos ? log.size() : lf + 1;
        lines.push_back(log.substr(start, end - start));
        start = end;
    }
    return lines;
}

} // namespace

SimNmeaPort::SimNmeaPort(Options options)
    : m_options(std::move(options))
{
}

// m_stop is set under the mutex so that Run's wait predicates see it. Joining before Unplug means
// the thread can never write to a descriptor that is being closed.
SimNmeaPort::~SimNmeaPort()
{
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    Unplug();
}

bool SimNmeaPort::Start(std::string* error)
{
    // Unplug closes whatever was opened so far and sets the descriptors back to -1, so a later
    // Unplug from the destructor closes nothing twice.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        Unplug();
        return false;
    };
    if (!m_options.logPath.empty()) {
        // Binary mode keeps the recorded line ends byte for byte.
        std::ifstream in(m_options.logPath, std::ios::binary);
        if (!in)
            return fail("cannot read the NMEA log " + m_options.logPath);
        std::ostringstream text;
        text << in.rdbuf();
        m_log = text.str();
    }

    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return fail(std::string("posix_openpt: ") + std::strerror(errno));
    char name[PATH_MAX] = {};
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || ::ptsname_r(m_master, name, sizeof name) != 0)
        return fail(std::string("pseudo-terminal: ") + std::strerror(errno));
    m_slavePath = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return fail(std::string("open slave: ") + std::strerror(errno));
    termios tio {};
    if (::tcgetattr(m_slave, &tio) != 0)
        return fail(std::string("tcgetattr: ") + std::strerror(errno));
    ::cfmakeraw(&tio);
    if (::tcsetattr(m_slave, TCSANOW, &tio) != 0)
        return fail(std::string("tcsetattr: ") + std::strerror(errno));
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // The thread starts only after every descriptor exists, so a failed Start never leaves a
    // thread running.
    m_thread = std::thread([this] { Run(); });
    return true;
}

void SimNmeaPort::SetEngineOn(bool on)
{
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // Only switching on bumps the generation. Switching off leaves it alone, and Run's
        // line-period wait returns early because m_on is false.
        if (on)
            ++m_generation;
        m_on = on;
    }
    m_changed.notify_all();
}

bool SimNmeaPort::EngineOn() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_on;
}

int SimNmeaPort::Passes() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_passes;
}

bool SimNmeaPort::WaitForPasses(int n, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> g(m_mutex);
    // m_passes counts from construction, so n is an absolute total, not a count of further passes.
    // Returns false on time-out.
    return m_changed.wait_for(g, timeout, [&] { return m_passes >= n; });
}

void SimNmeaPort::Unplug()
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
    // With m_on false and m_master at -1, Run's top wait blocks again. Unplug sends no
    // notification, so a Run in its line-period wait notices only when that wait ends.
    m_on = false;
}

void SimNmeaPort::Run()
{
    const bool computed = m_options.logPath.empty();
    std::vector<std::string> lines = SplitLines(m_log);
    // The computed receiver: one epoch after another, a second of its time
    // each, stamped with the clock from the moment its engine was switched on.
    const auto nowUtc = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    std::int64_t startUtc = nowUtc();
    std::int64_t epoch = 0;
    std::size_t next = 0;
    unsigned generation = 0;
    unsigned cut = 0;
    // The mutex is held for the whole loop, including the writes, and is released only inside the
    // waits.
    std::unique_lock<std::mutex> g(m_mutex);
    for (;;) {
        m_changed.wait(g, [&] { return m_stop || (m_on && m_master >= 0); });
        if (m_stop)
            return;
        // The first switch-on always lands here, because the local generation starts at 0 and the
        // shared one is at least 1. Worked example: switched on again at epoch 5, startUtc becomes
        // now minus 5, so the next epoch is stamped with the current time.
        if (generation != m_generation) {
            generation = m_generation;
            next = 0;
            // A log starts over; the computed fix goes on from where it was.
            if (computed) {
                startUtc = nowUtc() - epoch;
                lines = SynthEpoch(startUtc + epoch, epoch);
            }
        }
        // For the computed receiver, every epoch counts as one pass. Example: 3 epochs sent means
        // m_passes is 3.
        if (next >= lines.size()) {
            ++m_passes;
            m_changed.notify_all();
            if (computed) {
                ++epoch;
                lines = SynthEpoch(startUtc + epoch, epoch);
            } else if (!m_options.repeat) {
                // Played once: silent until the engine is switched on again.
                m_changed.wait(g, [&] { return m_stop || generation != m_generation; });
                continue;
            }
            next = 0;
        }
        // A receiver hands its sentences over in pieces of any size: each
        // sentence goes out in two writes cut at a varying place.
        const std::string& line = lines[next++];
        // Worked example: for the fourth sentence cut is 3, so with a 20-byte line, at = 21 % 20 =
        // 1, giving writes of 1 and 19 bytes. When at is 0, the first write is empty.
        const std::size_t at = line.empty() ? 0 : (cut++ * 7) % line.size();
        WriteAll(m_master, line.data(), at);
        WriteAll(m_master, line.data() + at, line.size() - at);
        // The mutex is released during this wait, and the wait ends early on stop, on switch-off,
        // or on a fresh switch-on.
        m_changed.wait_for(g, m_options.linePeriod, [&] { return m_stop || !m_on || generation != m_generation; });
    }
}

void AttachNmeaPort(SimModule& module, SimNmeaPort& port)
{
    // The callback holds a reference to port, so port must outlive the module's use of the switch.
    module.With([&port](ModemEngine& e) { e.SetGnssSwitch([&port](bool on) { port.SetEngineOn(on); }); });
}

} // namespace ulv::sim
