#pragma once

// The simulated module on a pseudo-terminal: it owns the master side, answers
// on one thread of its own, and logs every byte it receives. The program (or a
// test) opens SlavePath() like a real serial port.

#include "sim/ModemEngine.h"
#include "sim/SlirpCall.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ulv::sim {

class SimModule {
public:
    using Clock = std::chrono::steady_clock;

    struct LogEntry {
        Clock::time_point time;
        std::string bytes;
    };

    SimModule(Family family, std::string revision);
    // Stops the thread and closes the pseudo-terminal.
    ~SimModule();
    SimModule(const SimModule&) = delete;
    SimModule& operator=(const SimModule&) = delete;

    // Opens the pseudo-terminal (the slave raw before any byte) and starts the
    // thread; false with a reason when the system refuses.
    bool Start(std::string* error = nullptr);
    void Stop();

    const std::string& SlavePath() const { return m_slavePath; }
    static const char* DefaultRevision(Family family);

    // Runs fn on the engine under the module's lock (to read or change its state).
    void With(const std::function<void(ModemEngine&)>& fn);
    // The same; the emissions fn returns go out at once (after what is queued).
    void WithEmit(const std::function<std::vector<Emission>(ModemEngine&)>& fn);

    // Convenience controls.
    void AddFault(Fault fault);
    void ClearFaults();
    void InjectLine(const std::string& text);   // framed like an unsolicited result
    void InjectBytes(const std::string& bytes); // exactly these bytes
    // Runs one control command (SimControl.h) and answers its line.
    std::string Control(std::string_view line);
    // The control's "ring", "hangup" and "unplug"; they answer its line.
    std::string Ring(const std::string& number);
    std::string RemoteHangUp();
    std::string Unplug();
    // What the network does to an up PPP data call, from the control.
    enum class PeerPpp {
        End,             // "pppend": an LCP Terminate-Request, then NO CARRIER
        RenegotiateLcp,  // "pppreneg": slirp's LCP Configure-Request again
        RenegotiateIpcp, // "pppipcp": slirp's IPCP Configure-Request again
        EndIpcp,         // "ipcpend": an IPCP Terminate-Request
        Drop,            // "pppdrop": NO CARRIER and a +CGEV notice in one write
        SplitNoCarrier,  // "pppsplit": NO CARRIER written in two parts, 0.3 s apart
        CutFrame,        // "pppcut": half a frame, then a +CGEV notice and NO CARRIER
    };
    // Answers the control's line.
    std::string PlayPeer(PeerPpp step);
    // The control's "pace": from now on what the module sends in data mode
    // goes one byte a write, each after the byte's time at `baud` bits a
    // second (10 bits a byte); 0 writes it as it comes. False once the line
    // is gone (unplugged, hung up). Not a setting of the engine: ATZ leaves it.
    static constexpr int kMinPaceBaud = 50;
    static constexpr int kMaxPaceBaud = 4000000;
    bool SetPace(int baud);
    // The control's "stall": once the paced bytes of a data call end with
    // `after`, the next one waits `hold` longer, once, as a peer's frame
    // that stalls on a slow line. False once the line is gone.
    static constexpr std::size_t kMaxStallBytes = 16;
    static constexpr int kMaxStallMs = 60000;
    bool SetStall(std::string after, std::chrono::milliseconds hold);
    // The control's "ipcpwait": each data call from now on, the module Naks
    // the host's IPCP Configure-Requests itself with the same placeholders
    // for `seconds` after the first one, as a module activating its context
    // does, then lets them through to slirp; 0 lets them through at once.
    // False once the line is gone.
    static constexpr int kMaxIpcpWaitS = 60;
    bool SetIpcpWait(int seconds);
    // The control's "dialecho": each data call from now on, the network
    // sends an LCP Echo-Request carrying `data` (raw) right after the host's
    // first IPCP Configure-Request (SlirpCall::EchoAtFirstIpcp); empty: none.
    static constexpr std::size_t kMaxDialEchoBytes = 64;
    bool SetDialEcho(std::string data);
    // With notify the message arrives from the network (the control's "pdu":
    // "+CMTI: "SM",<index>" as AT+CNMI says); without, it is put in the store.
    // Its index, or -1 when it was not stored.
    int StoreSms(const SmsMessage& message, bool notify = true);

    // Everything received, in order, and the same with arrival times.
    std::string Received() const;
    std::vector<LogEntry> ReceivedLog() const;
    // Everything the module wrote, and the same as written, with the times
    // each write ended.
    std::string Sent() const;
    std::vector<LogEntry> SentLog() const;
    // Command lines received so far (without their CR).
    std::vector<std::string> Commands() const;

    // Waits for the next command line equal to `command` after the one the
    // previous successful wait found.
    bool WaitForCommand(const std::string& command, std::chrono::milliseconds timeout);
    // Waits until the received bytes contain `bytes`.
    bool WaitForReceived(const std::string& bytes, std::chrono::milliseconds timeout);
    // Waits until the module has written bytes containing `bytes`.
    bool WaitForSent(const std::string& bytes, std::chrono::milliseconds timeout);
    // Until everything due has been written to the line (a flood paced by the host's reading).
    bool WaitForDrained(std::chrono::milliseconds timeout);

    // The line dropped (a hang-up fault); the module no longer answers.
    bool HungUp() const;
    bool WaitForHangUp(std::chrono::milliseconds timeout);
    // Logging is on at start; a long-running module (ulvsim) turns it off so
    // that the logs do not grow without end.
    void SetLogging(bool on);
    // Called on the module's thread right after a hang-up.
    void SetHangUpHandler(std::function<void()> handler);
    // A data dial (ATD*99#) ends in slirp started with this setup, one slirp
    // per call; without a setup the dial answers NO CARRIER. Before Start().
    void SetSlirp(SlirpSetup setup);

private:
    struct Pending {
        Clock::time_point due;
        std::string bytes;
        bool hangUp = false;
        // How long after the piece before it this one goes out.
        std::chrono::milliseconds gap {0};
        // Words of the data call (its NO CARRIER): they go at the line's pace.
        bool paced = false;
    };

    void Run();
    // On the module's thread: the call's bytes the line takes now, one at a
    // time at the pace (period zero: unpaced).
    void WriteCallBytes(Clock::duration period);
    // The piece due next keeps its gap after a write that ended at `wrote` (under m_mutex).
    void FollowFrom(Clock::time_point wrote);
    void Schedule(std::vector<Emission> emissions, bool paced = false); // under m_mutex
    void Wake();
    void CloseLine(); // under m_mutex
    // On the module's thread: the data call's data path.
    bool StartDataCall(); // under m_mutex
    // A notice goes out in the same write as the NO CARRIER. `words`, when
    // given, are written instead of the plain NO CARRIER (and the notice).
    void EndDataCall(bool tellHost, const std::string& notice = {}, std::vector<Emission> words = {});
    void HoldDuringCall(std::vector<Emission> emissions); // under m_mutex

    ModemEngine m_engine;
    int m_master = -1;
    int m_slave = -1; // kept open so the master never sees the line go away
    int m_wake = -1;
    std::string m_slavePath;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Pending> m_pending;
    Clock::time_point m_lastDue{};
    std::vector<LogEntry> m_log;
    std::string m_received;
    std::string m_sent;
    std::vector<LogEntry> m_sentLog;
    std::vector<std::string> m_commands;
    std::size_t m_commandCursor = 0;
    bool m_stop = false;
    bool m_hungUp = false;
    bool m_draining = false;
    bool m_logging = true;
    std::function<void()> m_onHangUp;

    // The data call. m_call is the module thread's own (and Stop()'s once the
    // thread is gone); it changes under m_mutex, where the control reads it.
    std::optional<SlirpSetup> m_slirp;
    std::unique_ptr<SlirpCall> m_call;
    // The call's bytes not yet taken by the pty: slirp's, the network's
    // frames, and the paced words that end the call (under m_mutex). Nothing
    // in m_pending but a hang-up goes before them.
    std::string m_toHost;
    int m_paceBaud = 0; // under m_mutex
    int m_ipcpWaitS = 0; // under m_mutex
    std::string m_dialEcho; // under m_mutex
    Clock::time_point m_nextPaced{}; // when the line takes the next paced byte (under m_mutex)
    // The stall waiting for its bytes, and the last paced bytes written (under m_mutex).
    std::string m_stallAfter;
    Clock::duration m_stallFor{};
    std::string m_pacedTail;
    // Notices that came during the call: a module does not put them into the
    // PPP stream; they go out after NO CARRIER. Bounded: the oldest go first.
    std::deque<Emission> m_held;
    bool m_peerEndRequested = false; // under m_mutex
    // Frames the network puts in, waiting for slirp's side to stand between
    // frames (under m_mutex).
    std::string m_peerFrames;
    // The network drops the call (under m_mutex): what the module writes.
    struct CallDrop {
        std::string notice;
        std::vector<Emission> words; // empty: NO CARRIER, then the notice
        // Put in only where slirp's side stands between frames and all of
        // slirp's bytes went out: the frame half written is the network's own.
        bool betweenFrames = false;
    };
    std::optional<CallDrop> m_drop;
    std::optional<Clock::time_point> m_peerEndAt;
};

} // namespace ulv::sim
