#include "sim/SimModule.h"

#include "sim/PtyIo.h"

#include <cerrno>
#include <algorithm>
#include <ctime>
#include <utility>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace ulv::sim {

namespace {

std::string Reason(const char* step)
{
    return std::string(step) + ": " + std::strerror(errno);
}

// A byte's time on the line at the pace: start, 8 data and stop bits.
SimModule::Clock::duration BytePeriod(int baud)
{
    return baud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / baud) : SimModule::Clock::duration::zero();
}

// While paced, at most this many of the call's bytes wait in the module and
// slirp is read no further: a flood waits on slirp's side, and whatever the
// module itself says (a NO CARRIER) follows within these bytes' time.
constexpr std::size_t kPacedQueue = 64;

} // namespace

SimModule::SimModule(Family family, std::string revision)
    : m_engine(family, revision.empty() ? DefaultRevision(family) : std::move(revision))
{
}

SimModule::~SimModule()
{
    Stop();
}

const char* SimModule::DefaultRevision(Family family)
{
    return family == Family::Gsm ? "TZ20A01" : "RX70B03";
}

bool SimModule::Start(std::string* error)
{
    auto fail = [&](const char* step) {
        if (error)
            *error = Reason(step);
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
        if (m_wake >= 0)
            ::close(m_wake);
        m_slave = m_master = m_wake = -1;
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return fail("posix_openpt");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail("grantpt/unlockpt");
    char name[PATH_MAX] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname_r");
    m_slavePath = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return fail("open slave");
    // Until the slave is raw its line discipline would echo and turn CR into CR LF.
    termios tio {};
    if (::tcgetattr(m_slave, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    if (::tcsetattr(m_slave, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    if (::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK) != 0)
        return fail("fcntl");
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0)
        return fail("eventfd");
    m_engine.SetPost([this](auto fn) { WithEmit(fn); });
    m_engine.SetDataCall([this](int) { return StartDataCall(); });
    m_thread = std::thread([this] { Run(); });
    return true;
}

void SimModule::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    std::unique_ptr<SlirpCall> call;
    {
        std::lock_guard lock(m_mutex);
        call = std::move(m_call);
    }
    call.reset();
    m_engine.ShutdownIp();
    std::lock_guard lock(m_mutex);
    CloseLine();
    m_hungUp = false; // a stop is not a hang-up
    if (m_wake >= 0) {
        ::close(m_wake);
        m_wake = -1;
    }
}

void SimModule::Wake()
{
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_wake, &one, sizeof one);
    }
}

void SimModule::CloseLine()
{
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
    m_pending.clear();
}

void SimModule::SetSlirp(SlirpSetup setup)
{
    std::lock_guard lock(m_mutex);
    m_slirp = std::move(setup);
}

bool SimModule::StartDataCall()
{
    if (!m_slirp)
        return false;
    auto call = std::make_unique<SlirpCall>(*m_slirp);
    if (!call->Start())
        return false;
    call->ActivateContextFor(std::chrono::seconds(m_ipcpWaitS));
    call->EchoAtFirstIpcp(m_dialEcho);
    m_call = std::move(call);
    // The module lets go of its own hold on the line for the call, so the
    // host closing its end shows as a hang-up on the master.
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
    return true;
}

std::string SimModule::PlayPeer(PeerPpp step)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_engine.InDataMode() || !m_call)
            return "error no PPP data call is up";
        switch (step) {
        case PeerPpp::End:
            m_peerEndRequested = true;
            break;
        case PeerPpp::RenegotiateLcp:
        case PeerPpp::RenegotiateIpcp: {
            const bool lcp = step == PeerPpp::RenegotiateLcp;
            const std::string frame = m_call->PeerRequestAgain(lcp ? kPppLcp : kPppIpcp);
            if (frame.empty())
                return lcp ? "error slirp has sent no LCP Configure-Request on this call"
                           : "error slirp has sent no IPCP Configure-Request on this call";
            m_peerFrames += frame;
            break;
        }
        case PeerPpp::EndIpcp:
            m_peerFrames += m_call->PeerIpcpTerminateRequest();
            break;
        case PeerPpp::Drop:
        case PeerPpp::SplitNoCarrier:
        case PeerPpp::CutFrame: {
            // The network deactivated the context, as a module reports it.
            CallDrop drop;
            drop.notice = "\r\n+CGEV: NW DEACT \"IP\",\"" + m_call->HostAddress() + "\",1\r\n";
            const bool verbose = m_engine.State().verbose;
            if (step == PeerPpp::SplitNoCarrier) {
                // Its NO CARRIER in two writes: the host reads the line's end apart from it.
                drop.words = {{verbose ? "\r\nNO CARRIER" : "\r\n3", 0, false}, {"\r\n", 300, false}};
                drop.notice.clear();
            } else if (step == PeerPpp::CutFrame) {
                // A frame of the network's is half written when the call drops;
                // the module's lines follow its last byte, and nothing more.
                const std::string frame = FramePpp({kPppLcp, 9, 0x6C, std::string("\0\0\0\0ulvsim cut", 14)});
                std::size_t half = frame.size() / 2;
                while (half > 1 && static_cast<unsigned char>(frame[half - 1]) == 0x7D)
                    --half; // not inside an escape
                drop.words = {{frame.substr(0, half) + drop.notice + (verbose ? "\r\nNO CARRIER\r\n" : "\r\n3\r\n"), 0,
                    false}};
                drop.betweenFrames = true;
            }
            m_drop = std::move(drop);
            break;
        }
        }
    }
    Wake();
    return "ok";
}

void SimModule::EndDataCall(bool tellHost, const std::string& notice, std::vector<Emission> words)
{
    std::unique_ptr<SlirpCall> call;
    {
        std::lock_guard lock(m_mutex);
        call = std::move(m_call);
        m_peerFrames.clear();
        m_drop.reset();
        m_peerEndRequested = false;
        // What slirp sent still goes to a host that is there, before the NO CARRIER.
        if (!tellHost)
            m_toHost.clear();
    }
    m_peerEndAt.reset(); // whatever the network had in mind for the call is moot
    if (call)
        call->Stop(); // not under the lock: slirp may take a moment to end
    std::lock_guard lock(m_mutex);
    if (m_slave < 0 && m_master >= 0) {
        m_slave = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_slave >= 0)
            MakeRaw(m_slave);
        else
            m_pending.push_front({Clock::now(), {}, true}); // the line cannot be held: it drops
    }
    std::vector<Emission> after = m_engine.EndDataCall(tellHost && words.empty());
    // The call's last words go at its pace; what follows them is command mode's.
    std::vector<Emission> last = std::move(words);
    if (last.empty() && tellHost && !after.empty()) {
        last.push_back(std::move(after.front()));
        last.front().bytes += notice;
        after.erase(after.begin());
    }
    Schedule(std::move(last), true);
    Schedule(std::move(after));
    Schedule({m_held.begin(), m_held.end()});
    m_held.clear();
    m_changed.notify_all();
}

void SimModule::HoldDuringCall(std::vector<Emission> emissions)
{
    constexpr std::size_t kMaxHeld = 64;
    std::vector<Emission> now;
    for (Emission& e : emissions) {
        if (e.hangUp)
            now.push_back(std::move(e)); // an unplug ends the call with the line
        else
            m_held.push_back(std::move(e));
    }
    while (m_held.size() > kMaxHeld)
        m_held.pop_front();
    Schedule(std::move(now));
}

void SimModule::Schedule(std::vector<Emission> emissions, bool paced)
{
    Clock::time_point base = std::max(Clock::now(), m_lastDue);
    for (auto& e : emissions) {
        if (e.hangUp) {
            // The line goes with whatever still waits for the pace.
            m_toHost.clear();
            if (m_paceBaud > 0)
                std::erase_if(m_pending, [](const Pending& p) { return p.paced; });
        }
        // Bytes written to the master reach the slave a moment later; a line
        // dropped at once would discard them.
        const int delay = e.hangUp ? std::max(e.delayMs, 20) : e.delayMs;
        base += std::chrono::milliseconds(delay);
        m_pending.push_back({base, std::move(e.bytes), e.hangUp, std::chrono::milliseconds(delay), paced});
    }
    m_lastDue = base;
}

bool SimModule::SetPace(int baud)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_master < 0 && m_thread.joinable())
            return false;
        m_paceBaud = baud;
    }
    Wake(); // the next byte's time changes
    return true;
}

bool SimModule::SetIpcpWait(int seconds)
{
    std::lock_guard lock(m_mutex);
    if (m_master < 0 && m_thread.joinable())
        return false;
    m_ipcpWaitS = seconds;
    return true;
}

bool SimModule::SetDialEcho(std::string data)
{
    std::lock_guard lock(m_mutex);
    if (m_master < 0 && m_thread.joinable())
        return false;
    m_dialEcho = std::move(data);
    return true;
}

bool SimModule::SetStall(std::string after, std::chrono::milliseconds hold)
{
    std::lock_guard lock(m_mutex);
    if (m_master < 0 && m_thread.joinable())
        return false;
    m_stallAfter = std::move(after);
    m_stallFor = hold;
    m_pacedTail.clear();
    return true;
}

void SimModule::Run()
{
    char buffer[4096];
    for (;;) {
        bool writeDue = false;
        std::optional<Clock::time_point> wake; // none: until something happens
        auto wakeBy = [&](Clock::time_point at) { wake = wake ? std::min(*wake, at) : at; };
        int master = -1;
        int slirp = -1;
        std::size_t slirpRoom = 0;
        Clock::duration period {};
        bool callBytesQueued = false;
        bool hostGone = false;
        std::optional<CallDrop> drop;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop || m_master < 0)
                return;
            master = m_master;
            period = BytePeriod(m_paceBaud);
            const auto now = Clock::now();
            if (m_drop && (!m_drop->betweenFrames || (m_call && m_toHost.empty() && m_call->PeerBetweenFrames())))
                drop = std::exchange(m_drop, std::nullopt);
            // The network's frames go between slirp's, never into one.
            if (m_call && !m_peerFrames.empty() && m_call->PeerBetweenFrames())
                m_toHost += std::exchange(m_peerFrames, {});
            callBytesQueued = !m_toHost.empty();
            if (callBytesQueued) {
                if (period == Clock::duration::zero() || m_nextPaced <= now)
                    writeDue = true;
                else
                    wakeBy(m_nextPaced);
            }
            if (!m_pending.empty()) {
                const Pending& front = m_pending.front();
                if (front.due > now)
                    wakeBy(front.due);
                else if (m_draining) // a hang-up waits (briefly) for the host to read what came before it
                    wakeBy(now + std::chrono::milliseconds(5));
                else if (front.hangUp || m_toHost.empty())
                    writeDue = true;
                // (Otherwise it waits for the call's bytes, whose writes bring us back.)
            }
            // slirp's bytes follow the module's own answer (CONNECT), and wait
            // while the host has not taken the last ones; paced, a few of them
            // at most wait here.
            if (m_call && m_pending.empty()) {
                if (period == Clock::duration::zero())
                    slirpRoom = m_toHost.empty() ? sizeof buffer : 0;
                else if (m_toHost.size() < kPacedQueue)
                    slirpRoom = kPacedQueue - m_toHost.size();
                // A cut waits, slirp's side between frames, for all it sent to go out.
                if (m_drop && m_drop->betweenFrames && m_call->PeerBetweenFrames())
                    slirpRoom = 0;
                if (slirpRoom > 0)
                    slirp = m_call->Fd();
            }
            hostGone = m_call && m_slave < 0;
            // The network ends the PPP link: its Terminate-Request, then the
            // call drops (NO CARRIER) a moment later.
            if (std::exchange(m_peerEndRequested, false) && m_call && !m_peerEndAt) {
                m_toHost += m_call->PeerTerminateRequest();
                m_peerEndAt = Clock::now() + std::chrono::milliseconds(500);
                slirp = -1;
            }
        }
        if (drop) {
            if (m_call)
                EndDataCall(true, drop->notice, std::move(drop->words));
            continue;
        }
        // The escape's guard time after "+++", and the network's end of the
        // call (once its Terminate-Request has gone: the writes wake us till then).
        for (const std::optional<Clock::time_point> at :
            {m_call ? m_call->EscapeAt() : std::nullopt, callBytesQueued ? std::nullopt : m_peerEndAt}) {
            if (at)
                wakeBy(*at);
        }
        const short masterEvents = short(POLLIN | (writeDue ? POLLOUT : 0));
        pollfd fds[3] = {{master, masterEvents, 0}, {m_wake, POLLIN, 0}, {slirp, POLLIN, 0}};
        // Paced bytes can be microseconds apart: ppoll's time-out is finer than poll's.
        timespec timeout {};
        if (wake) {
            const auto ns = std::chrono::ceil<std::chrono::nanoseconds>(std::max(*wake - Clock::now(), Clock::duration::zero()));
            timeout.tv_sec = std::time_t(ns.count() / 1'000'000'000);
            timeout.tv_nsec = long(ns.count() % 1'000'000'000);
        }
        if (::ppoll(fds, slirp >= 0 ? 3 : 2, wake ? &timeout : nullptr, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] auto n = ::read(m_wake, &count, sizeof count);
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard lock(m_mutex);
                const std::string chunk(buffer, std::size_t(n));
                if (m_logging) {
                    m_log.push_back({Clock::now(), chunk});
                    m_received += chunk;
                }
                if (m_call) {
                    m_call->FromHost(chunk.data(), chunk.size());
                    m_peerFrames += m_call->TakeForHost();
                } else {
                    ModemEngine::Output out = m_engine.Feed(chunk);
                    if (m_logging) {
                        for (auto& line : out.lines)
                            m_commands.push_back(std::move(line));
                    }
                    Schedule(std::move(out.emissions));
                    if (m_call && out.dataFrom < chunk.size()) {
                        m_call->FromHost(chunk.data() + out.dataFrom, chunk.size() - out.dataFrom);
                        m_peerFrames += m_call->TakeForHost();
                    }
                }
                m_changed.notify_all();
            }
        }
        if (m_call && m_call->EscapeDue(Clock::now()))
            EndDataCall(true);
        if (m_peerEndAt && Clock::now() >= *m_peerEndAt) {
            bool sent = false;
            {
                std::lock_guard lock(m_mutex);
                sent = m_toHost.empty();
            }
            if (sent) {
                m_peerEndAt.reset();
                if (m_call)
                    EndDataCall(true);
            }
        }
        // (The call may have ended above: its descriptor is closed then.)
        if (slirp >= 0 && m_call && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(slirp, buffer, std::min(sizeof buffer, slirpRoom));
            if (n > 0) {
                std::lock_guard lock(m_mutex);
                m_toHost.append(buffer, std::size_t(n));
                m_call->FromSlirp(std::string_view(buffer, std::size_t(n)));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                EndDataCall(true); // slirp ended: the call drops
        }
        if (fds[0].revents & POLLOUT)
            WriteCallBytes(period);
        if (hostGone && (fds[0].revents & POLLHUP))
            EndDataCall(false); // the host closed the line: nobody hears NO CARRIER
        bool hungUp = false;
        {
            std::lock_guard lock(m_mutex);
            m_draining = false;
            while (!m_pending.empty() && m_pending.front().due <= Clock::now() && m_master >= 0) {
                Pending& p = m_pending.front();
                if (p.hangUp) {
                    m_toHost.clear(); // what the line had yet to take goes with it
                    int queued = 0;
                    if (m_slave >= 0 && ::ioctl(m_slave, FIONREAD, &queued) == 0 && queued > 0
                        && Clock::now() - p.due < std::chrono::seconds(1)) {
                        m_draining = true;
                        break;
                    }
                    CloseLine();
                    m_hungUp = true;
                    hungUp = true;
                    break;
                }
                if (!m_toHost.empty())
                    break; // nothing overtakes the call's bytes
                if (p.paced && m_paceBaud > 0) {
                    // Its bytes join the call's; the gap of the piece after
                    // it counts from when its last byte went (WriteCallBytes).
                    m_toHost = std::move(p.bytes);
                    m_pending.pop_front();
                    break;
                }
                const ssize_t n = p.bytes.empty() ? 0 : ::write(m_master, p.bytes.data(), p.bytes.size());
                if (n < 0)
                    break; // the pty is full (EAGAIN): POLLOUT brings us back
                const Clock::time_point wrote = Clock::now();
                if (m_logging && n > 0) {
                    m_sent.append(p.bytes, 0, std::size_t(n));
                    m_sentLog.push_back({wrote, p.bytes.substr(0, std::size_t(n))});
                }
                if (std::size_t(n) < p.bytes.size()) {
                    p.bytes.erase(0, std::size_t(n));
                    break;
                }
                m_pending.pop_front();
                FollowFrom(wrote);
            }
            m_changed.notify_all();
        }
        if (hungUp) {
            std::function<void()> handler;
            {
                std::lock_guard lock(m_mutex);
                handler = m_onHangUp;
            }
            if (handler)
                handler();
            return;
        }
    }
}

void SimModule::WriteCallBytes(Clock::duration period)
{
    std::lock_guard lock(m_mutex);
    const bool paced = period > Clock::duration::zero();
    if (m_toHost.empty() || m_master < 0 || (paced && Clock::now() < m_nextPaced))
        return;
    const ssize_t n = ::write(m_master, m_toHost.data(), paced ? 1 : m_toHost.size());
    if (n <= 0)
        return; // the pty is full (EAGAIN): POLLOUT brings us back
    const Clock::time_point wrote = Clock::now();
    if (m_logging) {
        m_sent.append(m_toHost, 0, std::size_t(n));
        m_sentLog.push_back({wrote, m_toHost.substr(0, std::size_t(n))});
    }
    if (paced && !m_stallAfter.empty()) {
        m_pacedTail.append(m_toHost, 0, std::size_t(n));
        if (m_pacedTail.size() > kMaxStallBytes)
            m_pacedTail.erase(0, m_pacedTail.size() - kMaxStallBytes);
    }
    m_toHost.erase(0, std::size_t(n));
    // Never faster than the line, even after the thread was woken late: two
    // bytes written together would reach the host in one read.
    if (paced)
        m_nextPaced = wrote + period;
    if (paced && !m_stallAfter.empty() && m_pacedTail.ends_with(m_stallAfter)) {
        m_nextPaced += m_stallFor;
        m_stallAfter.clear();
    }
    if (m_toHost.empty())
        FollowFrom(wrote);
    m_changed.notify_all();
}

void SimModule::FollowFrom(Clock::time_point wrote)
{
    // A piece's gap counts from when the one before went out: a module
    // thread the machine woke late must not send two pieces of a cut answer
    // at once.
    if (!m_pending.empty())
        m_pending.front().due = std::max(m_pending.front().due, wrote + m_pending.front().gap);
}

void SimModule::With(const std::function<void(ModemEngine&)>& fn)
{
    std::lock_guard lock(m_mutex);
    fn(m_engine);
}

void SimModule::WithEmit(const std::function<std::vector<Emission>(ModemEngine&)>& fn)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_master < 0 && m_thread.joinable())
            return;
        if (m_engine.InDataMode())
            HoldDuringCall(fn(m_engine));
        else
            Schedule(fn(m_engine));
    }
    Wake();
}

void SimModule::AddFault(Fault fault)
{
    With([&](ModemEngine& e) { e.AddFault(std::move(fault)); });
}

void SimModule::ClearFaults()
{
    With([](ModemEngine& e) { e.ClearFaults(); });
}

void SimModule::InjectLine(const std::string& text)
{
    WithEmit([&](ModemEngine& e) { return e.Unsolicited(text); });
}

void SimModule::InjectBytes(const std::string& bytes)
{
    WithEmit([&](ModemEngine&) { return std::vector<Emission>{{bytes, 0, false}}; });
}

std::string SimModule::Ring(const std::string& number)
{
    return Control("ring " + number);
}

std::string SimModule::RemoteHangUp()
{
    return Control("hangup");
}

std::string SimModule::Unplug()
{
    return Control("unplug");
}

int SimModule::StoreSms(const SmsMessage& message, bool notify)
{
    if (notify) {
        const std::string answer = Control("pdu " + EncodeSmsPdu(message));
        const std::string stored = "ok stored at ";
        return answer.rfind(stored, 0) == 0 ? std::atoi(answer.c_str() + stored.size()) : -1;
    }
    int index = -1;
    With([&](ModemEngine& e) {
        std::vector<Emission> none;
        index = e.StoreSms(message, false, none);
    });
    return index;
}

std::string SimModule::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<SimModule::LogEntry> SimModule::ReceivedLog() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::string SimModule::Sent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

std::vector<SimModule::LogEntry> SimModule::SentLog() const
{
    std::lock_guard lock(m_mutex);
    return m_sentLog;
}

std::vector<std::string> SimModule::Commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

bool SimModule::WaitForCommand(const std::string& command, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        for (std::size_t i = m_commandCursor; i < m_commands.size(); ++i) {
            if (m_commands[i] == command) {
                m_commandCursor = i + 1;
                return true;
            }
        }
        return false;
    });
}

bool SimModule::WaitForReceived(const std::string& bytes, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_received.find(bytes) != std::string::npos; });
}

bool SimModule::WaitForSent(const std::string& bytes, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_sent.find(bytes) != std::string::npos; });
}

bool SimModule::WaitForDrained(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_pending.empty(); });
}

bool SimModule::HungUp() const
{
    std::lock_guard lock(m_mutex);
    return m_hungUp;
}

bool SimModule::WaitForHangUp(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_hungUp; });
}

void SimModule::SetLogging(bool on)
{
    std::lock_guard lock(m_mutex);
    m_logging = on;
}

void SimModule::SetHangUpHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_onHangUp = std::move(handler);
}

} // namespace ulv::sim
