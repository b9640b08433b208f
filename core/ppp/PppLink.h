#pragma once

#include "core/at/WorkerPool.h"
#include "core/ppp/IpcpAddressState.h"
#include "core/ppp/LcpOptionState.h"
#include "core/ppp/PppDialClient.h"
#include "core/ppp/PppFrameWriter.h"
#include "core/ppp/PppUdp.h"
#include "core/ppp/SessionPppLine.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ulv {

class ModemSession;

// 1 while the dial or terminate worker runs: the modem-line notes then go to
// the negotiation log too.
extern std::atomic<int> PppDialInProgress;

// Renegotiating: the peer asked to negotiate again on the up link; a worker
// negotiates as the dial does, the link being down until it is done.
enum class PppLinkState { Idle, Dialling, Up, Renegotiating, Terminating, Ending };

// What the link tells whoever shows it, always on the user-interface thread.
struct PppLinkEvent {
    enum class Kind {
        DialEnded,      // outcome, message, ipcp
        Renegotiating,  // message: the peer negotiates again, a worker runs
        Renegotiated,   // outcome, message, ipcp: as a dial's end
        TerminateEnded, // acked
        PeerEnded,      // message: the link went down from the far side
        Step,           // message: a step of a terminate, for the log
        Datagram,       // payload
        AddressGone,    // the peer ended or rejected IPCP: the address is shown no more
        GoesOn,         // message, ipcp: an end read inside a frame was data, the link is up still
    };
    Kind kind = Kind::Step;
    PppDialOutcome outcome = PppDialOutcome::Failed;
    bool acked = false;
    std::string message;
    IpcpAddressState ipcp;
    std::vector<std::uint8_t> payload;
};

inline constexpr const char* kPppPeerTerminated = "The PPP link was ended by the peer (LCP Terminate-Request)!";
inline constexpr const char* kPppNoCarrier = "The PPP link was ended: the module reported NO CARRIER!";
inline constexpr const char* kPppCarrierLost = "The PPP link was ended: the carrier (DCD) dropped!";
// Before the reject's description (PppLinkRefusal), and "!" after it.
inline constexpr const char* kPppPeerRefusedLead = "The PPP link was ended: ";
// Send refused while the link is not up (beside kPppUdpNoLink while there is none).
inline constexpr const char* kPppSendWhileEnding = "The PPP link is being ended: nothing was sent!";
inline constexpr const char* kPppSendWhileRenegotiating =
    "The PPP link is being negotiated again: nothing was sent, please send once it is up!";
inline constexpr const char* kPppRenegotiatingLcp = "The peer negotiates LCP again: the PPP link is down until that is done";
inline constexpr const char* kPppRenegotiatingIpcp = "The peer negotiates IPCP again: the PPP link is down until that is done";

// What a fuzz target or a test puts in place of the session's threads, port
// and user-interface thread; each left empty is the session's.
struct PppLinkSeams {
    // The line a worker's client talks over; `handed`: the received bytes
    // Feed hands a negotiation or our terminate (null for the far side's end).
    std::function<std::unique_ptr<PppLineIo>(RunningFlag running, std::shared_ptr<PppHandedBytes> handed)> line;
    // Runs a worker's body; false when another task holds the module.
    std::function<bool(std::function<void(TaskGate::Token&)> body)> start;
    // Queues a call for the user-interface thread.
    std::function<void(std::function<void()>)> post;
    // The port is open and not lost; its carrier (DCD).
    std::function<bool()> portOpen;
    std::function<int()> dcd;
    // Runs `call` on the user-interface thread once `delay` has passed.
    std::function<void(std::chrono::milliseconds delay, std::function<void()> call)> after;
    // The clock the quiet after a cut frame is judged by, and when the port
    // will have been quiet for `gap` (ModemSession::PortQuietUntil).
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<std::chrono::steady_clock::time_point(std::chrono::milliseconds gap)> quietUntil;
};

// The module session's PPP link: the dial and its negotiation, the link once
// up (its receiver, its writer, its answers, a renegotiation the peer asks
// for), the terminate, and the link's end when the far side ends it. One per
// session; the PPP page shows it and asks it, and the program's exit asks it
// to end. Its state is the only one: whoever needs to know whether the link
// is up asks it (PppLinkUp).
//
// Every worker of the link holds the task gate until the module is back in
// command mode (or the port is gone): a Stop asks it to end, and it still
// escapes from data mode and restores echo and verbose results before any
// other task, page or exit may use the module.
class PppLink {
public:
    explicit PppLink(ModemSession& session);
    ~PppLink();
    PppLink(const PppLink&) = delete;
    PppLink& operator=(const PppLink&) = delete;

    using Listener = std::function<void(const PppLinkEvent&)>;
    void SetListener(Listener listener) { m_listener = std::move(listener); }

    // Starts the dial on a worker; false (nothing started) without an open
    // port, while a task runs or while the link is not idle.
    bool Dial(const PppDialSettings& settings);
    // Ends the link: LCP Terminate, back to command mode, echo and verbose
    // results. budgetMs > 0: an exit's, every wait cut to fit (the escape's
    // guard time stays whole).
    bool Terminate(int budgetMs = 0);
    // The link's one way out, whatever it is doing: a dial or a renegotiation
    // is stopped (its failure brings the module back), an up link is
    // terminated, an end under way goes on. budgetMs > 0: an exit's; the
    // waits on the module's answers not yet begun are cut to fit it.
    void End(int budgetMs = 0);
    // End, then waits (running the window's queued calls) until the link is
    // idle with no worker left; false when budgetMs ran out first.
    bool EndWithin(int budgetMs);
    // The link is up with `result` (the dial's or a renegotiation's), on the
    // user-interface thread: the up link reads result.unconsumed first, then
    // what arrived since the negotiation's last read, and ends at once when
    // the carrier fell after the negotiation last saw it.
    void Opened(const PppDialResult& result);
    // A received chunk (the session's raw hook): taken while the link is up,
    // handed to the dial or a renegotiation while one runs (and until the up
    // link takes over from it).
    void Feed(const QByteArray& chunk);
    // A modem line changed: the carrier dropping ends an up link.
    void OnModemLines();
    // The port went: the link with it.
    void OnPortLost();
    // A frame of the link's own (a datagram): escaped with the negotiated
    // ACCM and written; the terminal shows `shown`. False when not sent.
    bool SendFrame(std::string_view frameText, std::string_view shown);
    // Why nothing can be sent now; null while the link is up.
    const char* SendRefusal() const;

    PppLinkState State() const { return m_state.load(); }
    bool Up() const { return State() == PppLinkState::Up; }
    LcpOptionState Lcp() const;
    IpcpAddressState Ipcp() const;
    // Workers of the link still running.
    int Running() const { return m_workers.Running(); }

    // The waits of the dial and terminate; tests shorten them.
    PppDialClient::Timing timing;
    // How long the module may take to say NO CARRIER after the peer ended
    // the link before it is escaped from data mode.
    int noCarrierWaitMs = 3000;
    PppLinkSeams seams;

private:
    void Post(PppLinkEvent event);
    // A step of a worker's way back to command mode, for the log.
    void PostStep(std::string step);
    // The receiver's mode says whether the module left data mode already
    // (Command), may have (Unsure: its NO CARRIER read where a frame may be
    // open) or is still in it (Data: it is given a while to say NO CARRIER).
    void EndFromFarSide(const std::string& message);
    // While the link ends: the receiver's mode, for the worker that waits on it.
    void PublishMode();
    // The module was found still in data mode after an end read inside a
    // frame: the link is up again (`message`: the end it was taken for).
    void GoOn(const std::string& message);
    // The receiver told the link's end.
    void OnEnded(PppRawReceiver::EndCause cause);
    // endMessage: the link ends on the peer's word (told as PeerEnded);
    // empty for the user's Terminate.
    bool StartTerminate(int budgetMs, const std::string& endMessage);
    // The peer took IPCP away (its Terminate-Request acked, or its reject):
    // no address is the link's any more, whatever the end still takes.
    void DropAddress();
    // Runs `negotiate` on a worker, as the dial; its end is told as `kind`.
    bool StartNegotiation(std::function<PppDialResult(PppDialClient&)> negotiate,
        std::shared_ptr<PppHandedBytes> handed, PppLinkEvent::Kind kind);
    void StartRenegotiation(const PppFrameFields& request, std::string rest);
    // The client's waits follow an exit's budget from its next step on.
    void FollowExitBudget(PppLineIo& line, PppDialClient& client);
    bool OpenAndIdle();
    bool PortOpen() const;
    int Dcd() const;
    std::uint64_t PortId() const;
    std::unique_ptr<PppLineIo> MakeLine(RunningFlag running, std::shared_ptr<PppHandedBytes> handed);
    bool StartWorker(std::function<void(TaskGate::Token&)> body);
    void PostCall(std::function<void()> call);
    // A negotiation came up on the port `portId`: the up link takes over,
    // unless that port is gone (false then, the link idle).
    bool TakeOver(const PppDialResult& result, std::uint64_t portId);
    // Waits (bounded) until what the link sent has gone to the port.
    void AwaitWritten();
    // After each chunk fed to the receiver: while it holds an open frame
    // the module's NO CARRIER ends, the quiet time after this chunk ends the link.
    void ArmQuietCheck();
    // Looks after `delay` whether the port was quiet for the quiet time since
    // chunk `fed`, and again later while it was not.
    void QuietCheckAfter(std::chrono::milliseconds delay, std::uint64_t fed);

    ModemSession& m_session;
    TaskWorkers m_workers;
    std::atomic<PppLinkState> m_state{PppLinkState::Idle};
    Listener m_listener;
    mutable std::mutex m_lock;
    LcpOptionState m_lcp;
    IpcpAddressState m_ipcp;
    // The dial's, for a renegotiation and the CHAP challenges of the up link.
    PppDialSettings m_settings;
    PppFrameWriter m_writer;
    PppRawReceiver m_receiver;
    // The peer's Configure-Request the receiver just handed over.
    std::optional<PppFrameFields> m_renegotiation;
    // What the port delivers while the dial or a renegotiation runs, until
    // the up link takes over; and while our terminate runs.
    std::shared_ptr<PppHandedBytes> m_handed;
    // An exit's budget, once one asked the link to end (0: none).
    std::atomic<int> m_exitBudgetMs{0};
    // The receiver's mode once the far side ended the link.
    std::mutex m_endLock;
    std::condition_variable m_endChanged;
    PppLineMode m_endMode = PppLineMode::Data;
    // An end told while the link was ending (the user-interface thread's).
    std::optional<PppRawReceiver::EndCause> m_endWhileEnding;
    int m_lastDcd = 0;
    // Set while the receiver takes a chunk: what it tells comes from inside it.
    bool m_feeding = false;
    // Chunks fed to the receiver: a quiet check armed by an earlier one is moot.
    std::uint64_t m_fedChunks = 0;
    // Posted calls check it: the session (and the link) may be gone by then.
    std::shared_ptr<int> m_anchor = std::make_shared<int>(0);
};

// 1 while the session's PPP link is up: read from the link, never kept
// beside it. While it is 1 pages cannot be switched and the program cannot
// be closed.
int PppLinkUp(ModemSession& session);

} // namespace ulv
