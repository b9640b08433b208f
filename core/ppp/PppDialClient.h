#pragma once

#include "core/ppp/IpcpAddressState.h"
#include "core/ppp/PppDeframer.h"
#include "core/ppp/LcpOptionState.h"
#include "core/ppp/PppFrameCodec.h"
#include "core/ppp/PppFrameWriter.h"
#include "core/ppp/PppPacketDecision.h"
#include "core/ppp/PppReject.h"

#include <chrono>
#include <deque>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ulv {

// What the PPP client needs of the module's port: the session gives it in the
// program, a test gives it over a fake line.
class PppLineIo {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~PppLineIo() = default;
    // The clock every wait of the client is judged by; a test or a fuzz
    // target runs it virtually, so its waits cost no real time.
    virtual Clock::time_point Now() { return Clock::now(); }
    // False once the user stopped the task.
    virtual bool Running() = 0;
    // Empties the received text and hex.
    virtual void ClearReceived() = 0;
    // A command line (CR LF appended when lineEnd) or a text such as "+++".
    virtual void SendText(const std::string& text, bool lineEnd) = 0;
    virtual void SendRaw(const std::vector<std::uint8_t>& bytes) = 0;
    // Waits until something is received, the task is stopped or the deadline
    // passes, then takes what came as text and as the bytes received.
    virtual void WaitReceived(Clock::time_point deadline, std::string& text, std::string& bytes) = 0;
    // A terminal line: kind 0 sent data, kind 2 a step note.
    virtual void Note(int kind, const std::string& text) = 0;
    // The carrier-detect line.
    virtual int DcdState() = 0;
    // False once the port is gone: nothing more can be sent or received.
    virtual bool LineOpen() { return true; }
    // While set the terminal shows received chunks as hex.
    virtual void SetRecvAsHex(bool hex) = 0;
    // When the line will have been quiet for `gap`: nothing more reached
    // the port for that long. A line that knows when its bytes reached the
    // port counts from there, so a reader that stalls does not make a slow
    // stream look quiet; bytes that came and are not yet taken put it off.
    // Here it counts from `lastTaken`, when the client last took bytes.
    virtual Clock::time_point QuietUntil(Clock::time_point lastTaken, Clock::duration gap) { return lastTaken + gap; }
};

// The process-wide debug log of received negotiation data. Each line opens,
// appends to and closes the file, so a crash loses nothing written before it.
class PppDebugLog {
public:
    // An empty path turns the log off.
    static void SetPath(std::string path);
    static std::string Path();
    // "<source>,<line>,<local time> <text>\r\n".
    static void Write(int line, std::string_view text);
};

struct PppDialSettings {
    std::string user;
    std::string password;
    std::string pdpCommand; // AT+CGDCONT=...
    int authIndex = 0;      // PppAuthIndex
    int dnsNumber = 2;      // 0, 1 or 2 DNS addresses asked for
};

enum class PppDialOutcome { Up, Failed, Stopped };

struct PppDialResult {
    PppDialOutcome outcome = PppDialOutcome::Failed;
    // The message the user sees; empty for a stop.
    std::string message;
    LcpOptionState lcp;
    IpcpAddressState ipcp;
    // Up: the received bytes the negotiation did not read (from the flag
    // after its last frame on), for the up link to read first; and the
    // carrier (DCD) as the negotiation last saw it, -1 when unknown.
    std::string unconsumed;
    int dcd = -1;
};

inline constexpr const char* kPppPreambleFailed = "Fail to PPP dial!";
inline constexpr const char* kPppDialFailed = "Failed to PPP dial!";
inline constexpr const char* kPppTerminateFailed = "Terminate PPP connection failed!,please check the module.";
// A dial ended by the module's own words or lines rather than by the peer.
inline constexpr const char* kPppDialNoCarrier = "Failed to PPP dial! The module reported NO CARRIER.";
inline constexpr const char* kPppDialCarrierLost = "Failed to PPP dial! The carrier (DCD) dropped.";

// How often an unanswered LCP Configure-Request of ours goes again (RFC
// 1661's Max-Configure).
inline constexpr int kPppLcpMaxRepeats = 10;

// How long our request waits when it answers a refusal that changed nothing
// in it, or one of many (kPppPromptAnswers): a module that Naks with
// placeholders while it activates its context answers at once, and would
// otherwise get a request for every Nak, as fast as the line goes.
inline constexpr int kPppRefusalPaceMs = 1000;
// How long a layer goes on once the peer refused our request, never acking
// it: a module activating its context Naks for ten seconds and more before it
// offers its address. The time, not a count of refusals, decides: a count
// would be used up at once by a peer that answers at once.
inline constexpr int kPppRefusalLimitMs = 15000;

// The first "7E" at or after start whose distance from start is even; -1 when none.
int FindFlagAtEvenOffset(std::string_view hex, std::size_t start);

// The PPP client's dial and terminate procedures: AT preamble, LCP, PAP or
// CHAP-MD5, IPCP; and LCP Terminate with the return to command mode.
class PppDialClient {
public:
    using Clock = std::chrono::steady_clock;
    explicit PppDialClient(PppLineIo& io);

    PppDialResult Dial(const PppDialSettings& settings);
    // The older procedure, kept beside Dial and started by nothing: the same
    // preamble, then LCP acknowledging any authentication, PAP always, and
    // IPCP without the settle step. Frames after its own LCP request are
    // escaped with the ACCM the peer named.
    PppDialResult DialLegacyPap(const PppDialSettings& settings);
    // The link is up (`link`, as the dial or the last renegotiation left it)
    // and the peer sent a Configure-Request (`request`): RFC 1661's Opened
    // state takes the layer down and negotiates again from that request, as
    // the dial negotiates, without the AT preamble. An LCP request: LCP (our
    // request sent again), authentication, IPCP. An IPCP request: IPCP alone,
    // LCP as `link` has it. `pendingBytes`: what came after the request,
    // read before anything new. Up with the new records, or the dial's
    // failure (module back in command mode, echo and verbose results).
    PppDialResult Renegotiate(const PppDialSettings& settings, const PppDialResult& link,
        const PppFrameFields& request, std::string_view pendingBytes);
    // The ACCM of the last dial escapes the Terminate-Request. False (with
    // kPppTerminateFailed) when no Terminate-Ack came or the user stopped.
    // `step` hears each step as it is taken, in words for the user.
    // `from`: the up link's reader as it stood when it handed the received
    // bytes over (its frame in progress, its held lines, the line's mode);
    // without it the received bytes are emptied and the read starts afresh,
    // perhaps inside a frame.
    bool Terminate(const LcpOptionState& lcp, const std::function<void(const std::string&)>& step = {},
        const PppDeframer* from = nullptr);

    // Time-outs, in ms; tests shorten them.
    struct Timing {
        int atStep = 5000;
        int firstLcpWait = 3000;
        int phaseTotal = 20000;
        int phaseIdle = 5000;
        int ipcpFirstWait = 3000;
        int ipcpRepeat = 3000;
        int ipcpTotal = 60000;
        int peerIpcpIdle = 3000;
        int settleIdle = 3000;
        int escapeWait = 5000;
        // The silence a module needs before and after "+++" to take it for
        // the escape; never shortened, whatever the budget.
        int guardTime = 1000;
        int restorePause = 500;
        // How long the module may take to answer each AT that asks whether
        // it takes commands after a call's end read inside a frame; silence
        // that long is data mode.
        int commandCheck = 2000;
        int terminateAnswerPause = 500;
        // How long our LCP request may go unanswered before it is sent again
        // (RFC 1661's restart time).
        int lcpRestart = 3000;
        // Each phase has its own limits, started anew on every entry; a peer
        // that keeps reopening the negotiation would otherwise hold the dial
        // for ever. Longer than the slowest dial that moves on.
        int negotiationTotal = 180000;
    } timing;

    // Back to command mode from data mode: +++ (with the guard time) and ATH.
    // `tell` hears each step in words for the user.
    void LeaveDataMode(const std::function<void(const char*)>& tell);
    // Echo and verbose results again, the terminal showing text.
    void RestoreAfterTerminate();
    // After a call's end read from words inside a cut frame, by another
    // reader: the read starts afresh where a frame may be open, and the
    // module is asked (CheckMode). True in command mode; false when it is
    // still in data mode, after the escape (LeaveDataMode) when `escape`
    // asks for it.
    bool EnsureCommandMode(const std::function<void(const char*)>& tell, bool escape = true);

private:
    enum class Poll { Frame, Timeout, Stopped };
    enum class Phase { FirstLcp, LcpLoop, OwnLcp, Auth, Pap, Chap, IpcpFirst, OwnIpcp, PeerIpcp, Settle, Up, Tail };

    // `hex`, when given, receives the hex of everything taken while waiting.
    bool AtStep(const std::string& note, const std::string& command, const std::string& token, int timeoutMs,
        std::string* hex = nullptr);
    void SendFrame(std::string_view protocol, std::string_view code, std::string_view id, std::string_view data,
        bool lcpConfig);
    // The next frame of a phase: one held back by the previous phase first.
    Poll NextFrame(Clock::time_point phaseDeadline, int idleMs, PppFrameFields& frame,
        std::optional<Clock::time_point> wakeAt = std::nullopt, int logLine = 0);
    // A frame the next phase decides again, from the state the last decision left.
    void Hold(const PppFrameFields& frame) { m_frames.push_front(frame); }
    // True when the packet m_decision was made for is no business of any
    // phase: answered (a reject, an Echo-Reply), or dropped.
    bool AnsweredAlready() const;
    void AnswerTerminate(const PppFrameFields& frame);
    // An answer built by the one builder; LCP's negotiation frames go out
    // with every control byte escaped.
    void Answer(const PppRejectFrame& answer, bool lcpConfig);
    // The received bytes to the deframer: frames, and the module's lines.
    void FeedReceived(const std::string& bytes);
    // While the deframer holds an open frame the module's NO CARRIER ends:
    // when the quiet time after the last bytes is over.
    std::optional<Clock::time_point> QuietDue() const;
    // That quiet time is over: the frame was cut by the call's end.
    void CheckQuiet();
    // The carrier-detect line fell since it was last looked at.
    void WatchCarrier();
    // Waits, taking what comes, until `done` (asked after every read) holds;
    // true then. `stoppable`: a Stop ends the wait too (false then).
    // `keepFrames`: the frames that come are kept for the next reader.
    bool WaitUntil(Clock::time_point deadline, const std::function<bool()>& done, bool stoppable,
        bool keepFrames = false);
    // Decides the frames taken as our closed LCP does and sends the answers
    // (a Terminate-Ack to the peer's Terminate-Request, RFC 1661's sta),
    // while the module has not said NO CARRIER.
    void AnswerClosedLcp();
    // The phases from where m_phase stands to the link up or the failure tail.
    PppDialResult Negotiate();
    // The negotiation's state, from scratch.
    void ResetNegotiation(const PppDialSettings& settings);
    // Nothing the dial sends can get further: the peer refused what it
    // cannot do without, or the call is gone.
    bool DialEnded() const;
    // Whether the module said this since m_words was emptied (outside
    // frames, or read where a frame may have been).
    bool Said(ModuleLine line) const;
    // ... any final result (OK, ERROR, NO CARRIER and the like).
    bool SaidFinalResult() const;
    // The line's mode: the deframer's, which every reading and every answer
    // to our probes moves.
    PppLineMode Mode() const { return m_deframer.Mode(); }
    // An Unsure mode settled by asking the module: two ATs in turn, each
    // answered with OK (numeric or verbose) alone, within commandCheck, and
    // nothing after it for the quiet time. A frame's text that paused where
    // a result may stand does not answer so; a flag, a frame byte, another
    // result or silence is data mode. Frames that come meanwhile are kept
    // for whoever reads next. Returns the settled mode.
    PppLineMode CheckMode(const std::function<void(const char*)>& tell);
    // Forgets what a dial before left of the call's end and the frames.
    void StartWatching(PppReadStart start, PppLineMode mode);
    // Decides the packet (m_decision) and sends what the decision calls for.
    // True when it ends the dial: the peer's Terminate-Request (LCP or IPCP),
    // a Protocol-Reject of a protocol the dial runs or a Code-Reject of a
    // code it needs (the reason kept in m_peerRefusal), a refused
    // authentication, an offer that cannot be taken or a peer that refused
    // our request for too long (m_failReason).
    bool DecideAndAnswer(const PppFrameFields& frame);
    void ClearFrames(PppReadStart start, PppLineMode mode);
    void EscapeToCommandMode();
    // A pause the module needs between two commands (ATE1 takes effect
    // before ATV1 comes): on the clock, whatever a Stop says, as the way
    // back to command mode is; an exit's budget shortens it.
    void Pause(int ms);
    void RestoreEchoAndVerbose(bool afterPreamble);
    // After a failed dial: back to command mode (the escape, unless the
    // module is known to have left data mode: after our Ack of the peer's
    // Terminate it is given a bounded wait to say so) and echo and verbose
    // results again.
    void FailureTail();
    // Back to command mode as the mode says: nothing in command mode, the
    // check when unsure, the escape in data mode.
    void EndDataMode(const std::function<void(const char*)>& tell);
    bool Preamble(const PppDialSettings& settings, PppDialResult& result);
    // Our Configure-Request of the layer, recorded as the outstanding one.
    void SendRequest(const PppRejectFrame& request);
    // Our outstanding request of the layer that waits its turn after a
    // refusal, and when the peer first refused it since the last Ack.
    struct RequestPace {
        std::optional<Clock::time_point> due;
        Clock::time_point refusedSince;
    };
    RequestPace& PaceOf(bool lcp) { return lcp ? m_lcpPace : m_ipcpPace; }
    // When the first request that waits its turn is due; none while none waits.
    std::optional<Clock::time_point> PacedRequestDue() const;
    // Sends the requests whose turn has come; true when one went.
    bool SendDueRequests();
    // The peer refused our request of the layer (m_decision): true when it
    // has refused it for kPppRefusalLimitMs without an Ack (the dial gives
    // up, m_failReason set).
    bool RefusedTooLong();

    // The dial's phases: each runs until it sets the next in m_phase (Tail
    // on failure, with m_failed set).
    void RunFirstLcp();
    void RunLcpLoop();
    void RunOwnLcp();
    void RunAuth();
    void RunPap();
    void RunChap();
    void RunIpcpFirst();
    void RunOwnIpcp();
    void RunPeerIpcp();
    void RunSettle();
    // The peer reopened LCP (m_decision): the frame is held for the LCP
    // loop; true then.
    bool PeerLcpRequestOrTerminate(const PppFrameFields& frame);
    // When our unanswered LCP request goes again; none once acked.
    std::optional<Clock::time_point> OwnLcpRestartAt();
    bool RepeatOwnLcp(Clock::time_point phaseEnd);
    // The next LCP frame of an LCP loop; our unanswered request goes again
    // at its restart time meanwhile.
    Poll NextLcpFrame(PppFrameFields& frame, int logLine);
    // Where LCP's states send the dial next.
    Phase LcpNext() const;
    // Where IPCP's states send the dial next.
    Phase IpcpNext() const;
    Poll WaitForRequest(std::string_view protocol, int waitMs, int logLine);

    PppLineIo& m_io;
    PppFrameWriter m_writer;
    PppDeframer m_deframer;
    // The received bytes from the last flag on: everything before a flag is
    // read (the deframer starts afresh at each), these are not yet.
    std::string m_unconsumed;
    // Frames cut and checked, not yet handled.
    std::deque<PppFrameFields> m_frames;
    // The module's lines since the last wait that reads them, read outside
    // frames or where a frame may be open (the mode says what they prove).
    std::vector<ModuleLine> m_words;
    // The module's NO CARRIER was read (outside frames, or where a frame
    // may be open), or the carrier (DCD) dropped: what ended the call, once
    // the mode says it ended.
    bool m_callEnded = false;
    bool m_carrierLost = false;
    int m_lastDcd = 0;
    std::string m_peerRefusal;
    Clock::time_point m_lastActivity;
    // When bytes last came: the quiet time of an open frame counts from there.
    Clock::time_point m_lastBytesAt;
    // Both layers, the authentication and the options, in one record that
    // every received packet is decided by; the last decision.
    PppNegotiation m_neg;
    PppDecision m_decision;
    // Names for the options in m_neg, not copies of them.
    LcpOptionState& m_lcp = m_neg.lcpOptions;
    IpcpAddressState& m_ipcp = m_neg.ipcpAddresses;
    bool m_terminated = false; // the peer ended the link
    // ... by ending LCP: the network drops the call, and the module should say so
    // before anything is sent to it as a command.
    bool m_lcpTerminated = false;
    // Set while the wait after our Terminate-Ack answers the peer.
    bool m_answerClosedLcp = false;
    // Hears the steps of a check made on the way (the terminate's).
    std::function<void(const char*)> m_tell = [](const char*) {};

    // The negotiation's state, set afresh by each Dial.
    PppDialSettings m_settings;
    Phase m_phase = Phase::Tail;
    bool m_failed = false;
    // When the current phase began (its limits count from there).
    Clock::time_point m_phaseStart;
    int m_ipcpRetries = 0;
    // When our IPCP Configure-Request last went out (its repeat counts from there).
    Clock::time_point m_ownIpcpSentAt;
    RequestPace m_lcpPace;
    RequestPace m_ipcpPace;
    // When our LCP Configure-Request last went out: unanswered for a restart
    // time it goes again, as RFC 1661 asks, so a request the module lost
    // after CONNECT costs one restart time and not the dial.
    std::optional<Clock::time_point> m_ownLcpSentAt;
    int m_ownLcpRepeats = 0;
    // Set while Dial or Renegotiate negotiates: a decision that ends the
    // link ends the dial then.
    bool m_negotiating = false;
    // DialLegacyPap runs: only the rejects and echoes are answered for it.
    bool m_legacy = false;
    // Why we could not go on (an address no host can have, nothing left to
    // ask for, a peer that never acks our request), for the message.
    std::string m_failReason;
    // The peer refused our authentication (its words noted).
    bool m_authRefused = false;
};

} // namespace ulv
