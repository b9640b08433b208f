#include "core/ppp/PppDialClient.h"

#include "core/at/ModuleLine.h"
#include "core/ppp/ChapResponse.h"
#include "core/ppp/PppOptions.h"
#include "core/text/TextCodecs.h"
#include "platform/DataFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <ctime>
#include <fstream>
#include <mutex>

namespace ulv {

namespace {

constexpr const char* kLogSource = "TestitemDlg_pppdial";
// What the up link may be handed of the bytes after the dial's last flag:
// more than an open frame of the longest kind, escaped throughout.
constexpr std::size_t kUnconsumedLimit = 4 * kPppMaxFrameBytes;
// The frames a wait that reads no frame keeps for the next reader.
constexpr std::size_t kKeptFrames = 64;

std::mutex& LogLock()
{
    static std::mutex lock;
    return lock;
}

std::string& LogPath()
{
    // Beside the program's other files, not wherever it was started from.
    static std::string path = DataPath(QStringLiteral("ulvenscoper.log")).toStdString();
    return path;
}

std::string HexId(int id)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", id & 0xFF);
    return text;
}

// A reason as the start of a sentence.
std::string Sentence(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace

void PppDebugLog::SetPath(std::string path)
{
    std::lock_guard lock(LogLock());
    LogPath() = std::move(path);
}

std::string PppDebugLog::Path()
{
    std::lock_guard lock(LogLock());
    return LogPath();
}

void PppDebugLog::Write(int line, std::string_view text)
{
    std::lock_guard lock(LogLock());
    // No path: the log is off (the fuzz targets run so).
    if (LogPath().empty())
        return;
    std::ofstream out(LogPath(), std::ios::app | std::ios::binary);
    if (!out)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%s,%d,%4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d ", kLogSource, line,
        tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    out << stamp << text << "\r\n";
}

int FindFlagAtEvenOffset(std::string_view hex, std::size_t start)
{
    for (std::size_t pos = start; pos + 2 <= hex.size(); pos += 2)
        if (hex[pos] == '7' && (hex[pos + 1] == 'E' || hex[pos + 1] == 'e'))
            return static_cast<int>(pos);
    return -1;
}

bool PppDialClient::AtStep(const std::string& note, const std::string& command, const std::string& token,
    int timeoutMs, std::string* bytesTaken)
{
    m_io.ClearReceived();
    m_io.Note(2, note);
    m_io.SendText(command, true);
    const auto deadline = m_io.Now() + std::chrono::milliseconds(timeoutMs);
    std::string collected;
    while (m_io.Running() && m_io.Now() < deadline) {
        std::string text, bytes;
        m_io.WaitReceived(deadline, text, bytes);
        collected += PppRemoveBlanks(text);
        if (bytesTaken)
            *bytesTaken += bytes;
        if (token.empty() ? !collected.empty() : collected.find(token) != std::string::npos)
            return true;
    }
    return false;
}

PppDialClient::PppDialClient(PppLineIo& io)
    : m_io(io)
    , m_writer([this](const std::string& line) { m_io.Note(0, line); },
          [this](const std::vector<std::uint8_t>& bytes) { m_io.SendRaw(bytes); },
          [this](const std::string& note) { m_io.Note(2, note); })
    , m_deframer(
          [this](const std::uint8_t* frame, std::size_t count) {
              // The dial reads no datagram, and drops a packet whose length
              // field says more than came (RFC 1661, 5).
              if (PppFrameHoldsPacket(frame, count))
                  m_frames.push_back(PppFrameFieldsOf(frame, count));
          },
          [this](const std::string& note) { m_io.Note(2, note); },
          [this](ModuleLine line) {
              if (m_words.size() >= 64)
                  m_words.erase(m_words.begin());
              m_words.push_back(line);
              if (line == ModuleLine::CallEnded)
                  m_callEnded = true;
          })
{
}

void PppDialClient::FeedReceived(const std::string& bytes)
{
    if (bytes.empty())
        return;
    m_lastBytesAt = m_io.Now();
    m_deframer.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const std::size_t flag = bytes.rfind('\x7E');
    if (flag != std::string::npos)
        m_unconsumed.assign(bytes, flag);
    else
        m_unconsumed += bytes;
    // Text without a flag is read line by line as it comes: past the
    // longest frame the deframer holds, the oldest of it is read for sure.
    if (m_unconsumed.size() > kUnconsumedLimit)
        m_unconsumed.erase(0, m_unconsumed.size() - kUnconsumedLimit);
}

std::optional<PppDialClient::Clock::time_point> PppDialClient::QuietDue() const
{
    if (!m_deframer.AwaitingQuiet())
        return std::nullopt;
    return m_io.QuietUntil(m_lastBytesAt, std::chrono::milliseconds(kPppCutFrameQuietMs));
}

void PppDialClient::CheckQuiet()
{
    if (const std::optional<Clock::time_point> due = QuietDue(); due && m_io.Now() >= *due)
        m_deframer.QuietElapsed();
}

void PppDialClient::WatchCarrier()
{
    const int dcd = m_io.DcdState();
    if (std::exchange(m_lastDcd, dcd) == 1 && dcd == 0 && !m_carrierLost) {
        m_carrierLost = true;
        // No call without a carrier: the module takes commands.
        m_deframer.Settle(PppLineMode::Command);
        m_io.Note(2, "/* The carrier (DCD) dropped */");
    }
}

void PppDialClient::StartWatching(PppReadStart start, PppLineMode mode)
{
    ClearFrames(start, mode);
    m_words.clear();
    m_callEnded = m_carrierLost = false;
    m_lastDcd = m_io.DcdState();
    // A reader taken over may hold words that wait out the quiet time: it
    // counts from now at the earliest.
    m_lastBytesAt = m_io.Now();
}

bool PppDialClient::DialEnded() const
{
    // A peer that refused what the dial cannot do without has ended it; a
    // call that is gone (the module back in command mode) too.
    return !m_peerRefusal.empty() || !m_failReason.empty() || m_authRefused || m_terminated
        || Mode() == PppLineMode::Command;
}

bool PppDialClient::SaidFinalResult() const
{
    return std::any_of(m_words.begin(), m_words.end(), [](ModuleLine w) { return IsFinalResult(w); });
}

bool PppDialClient::Said(ModuleLine line) const
{
    return std::find(m_words.begin(), m_words.end(), line) != m_words.end();
}

bool PppDialClient::WaitUntil(Clock::time_point deadline, const std::function<bool()>& done, bool stoppable,
    bool keepFrames)
{
    for (;;) {
        CheckQuiet();
        if (done())
            return true;
        // A port that is gone brings nothing more.
        if (m_io.Now() >= deadline || (stoppable && !m_io.Running()) || !m_io.LineOpen())
            return false;
        std::string text, bytes;
        const std::optional<Clock::time_point> quiet = QuietDue();
        m_io.WaitReceived(quiet ? std::min(deadline, *quiet) : deadline, text, bytes);
        FeedReceived(bytes);
        if (m_answerClosedLcp)
            AnswerClosedLcp();
        // Frames are no business of these waits; kept, a flood of them
        // costs the oldest.
        if (!keepFrames)
            m_frames.clear();
        while (m_frames.size() > kKeptFrames)
            m_frames.pop_front();
    }
}

void PppDialClient::AnswerClosedLcp()
{
    // Only in data mode: in command mode, or while that is not known, an
    // answer would reach the module as a command line.
    if (Mode() != PppLineMode::Data) {
        m_frames.clear();
        return;
    }
    while (!m_frames.empty()) {
        const PppDecision d = DecidePppPacket(m_frames.front(), m_neg);
        m_frames.pop_front();
        for (const PppRejectFrame& answer : d.answers)
            Answer(answer, false);
    }
}

void PppDialClient::Answer(const PppRejectFrame& answer, bool lcpConfig)
{
    SendFrame(answer.protocol, answer.code, answer.identifier, answer.data, lcpConfig);
}

void PppDialClient::ClearFrames(PppReadStart start, PppLineMode mode)
{
    m_deframer.Reset(start, mode);
    m_frames.clear();
    m_unconsumed = start == PppReadStart::AfterFlag ? "\x7E" : "";
}

void PppDialClient::SendFrame(std::string_view protocol, std::string_view code, std::string_view id,
    std::string_view data, bool lcpConfig)
{
    // LCP's negotiation goes out with every control byte escaped, as RFC 1662 asks.
    if (lcpConfig)
        m_writer.Send(protocol, code, id, data, 0, AccmFlags{});
    else
        m_writer.Send(protocol, code, id, data, m_lcp.accmSeen, m_lcp.accmFlags);
}

PppDialClient::Poll PppDialClient::NextFrame(Clock::time_point phaseDeadline, int idleMs, PppFrameFields& frame,
    std::optional<Clock::time_point> wakeAt, int logLine)
{
    for (;;) {
        if (!m_io.Running())
            return Poll::Stopped;
        WatchCarrier();
        CheckQuiet();
        // The module's end read where a frame may be open: asked before
        // anything more is sent. Still in data mode, the frame goes on and
        // the wait with it, from now.
        if (Mode() == PppLineMode::Unsure && CheckMode(m_tell) == PppLineMode::Data) {
            m_callEnded = false;
            m_lastActivity = m_io.Now();
        }
        if (DialEnded())
            return Poll::Timeout;
        if (!m_frames.empty()) {
            frame = std::move(m_frames.front());
            m_frames.pop_front();
            if (DecideAndAnswer(frame))
                return Poll::Timeout;
            if (AnsweredAlready())
                continue;
            return Poll::Frame;
        }
        if (SendDueRequests())
            continue;
        const auto now = m_io.Now();
        // While a request of ours waits its turn the peer has nothing to
        // answer: its silence counts from when that goes.
        const std::optional<Clock::time_point> paced = PacedRequestDue();
        const auto idleDeadline = (paced ? std::max(m_lastActivity, *paced) : m_lastActivity)
            + std::chrono::milliseconds(idleMs);
        if (now >= phaseDeadline || now >= idleDeadline || (wakeAt && now >= *wakeAt))
            return Poll::Timeout;
        auto deadline = std::min(phaseDeadline, idleDeadline);
        if (wakeAt)
            deadline = std::min(deadline, *wakeAt);
        if (paced)
            deadline = std::min(deadline, *paced);
        // A frame the call's end may have cut is judged when the quiet time is over.
        if (const std::optional<Clock::time_point> quiet = QuietDue())
            deadline = std::min(deadline, *quiet);
        std::string text, bytes;
        m_io.WaitReceived(deadline, text, bytes);
        if (!bytes.empty()) {
            m_lastActivity = m_io.Now();
            FeedReceived(bytes);
            // One line per received chunk, never one per poll.
            if (logLine)
                PppDebugLog::Write(logLine, PppBytesToHex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        }
    }
}

bool PppDialClient::DecideAndAnswer(const PppFrameFields& frame)
{
    if (m_legacy) {
        // The older procedure answers only what it does not run, and ends
        // on a reject of what it needs; its phases take the rest as they come.
        PppNegotiation probe;
        probe.lcp.state = PppLayerState::Opened;
        probe.ipcp.state = PppLayerState::ReqSent;
        if (const PppDecision refusal = DecidePppPacket(frame, probe); refusal.event == PppEvent::RxjBad) {
            m_io.Note(2, "/* The dial ends: " + refusal.reason + " */");
            m_peerRefusal = refusal.reason;
            return true;
        }
        m_decision = PppDecision{};
        const bool lcpOpen = m_neg.lcp.state == PppLayerState::Opened;
        if (std::optional<PppRejectFrame> reject = PppAnswerFor(frame, lcpOpen, m_lcp.ownMagic, m_neg.rejectIds)) {
            Answer(*reject, !lcpOpen);
            m_decision.event = PppEvent::Ruc;
        } else {
            m_decision.event = PppEvent::RcrGood;
        }
        return false;
    }
    m_decision = DecidePppPacket(frame, m_neg);
    const PppDecision& d = m_decision;
    // The peer's Terminate-Request while the dial negotiates: acked, and the
    // call is the peer's to end.
    if (m_negotiating && d.event == PppEvent::Rtr && d.consequence == PppConsequence::EndLink) {
        if (d.cause == PppEndCause::LcpTerminate) {
            AnswerTerminate(frame);
        } else {
            // IPCP alone ended: LCP and the call stay up, so the failure's
            // escape still has to bring the module back.
            Answer(d.answers.front(), false);
            m_terminated = true;
        }
        m_io.Note(2, "/* The dial ends: " + d.reason + " */");
        return true;
    }
    for (const PppRejectFrame& answer : d.answers)
        Answer(answer, d.escapeAll);
    if (d.request) {
        // The answer to a refusal: a peer that refused for too long is given
        // up on; a request that waits its turn goes from NextFrame.
        if (m_negotiating && d.event == PppEvent::Rcn && RefusedTooLong())
            return true;
        if (m_negotiating && d.requestWaits)
            PaceOf(d.layer == PppLayerKind::Lcp).due = m_io.Now() + std::chrono::milliseconds(kPppRefusalPaceMs);
        else
            SendRequest(*d.request);
    }
    if (!m_negotiating)
        return false;
    if (d.consequence == PppConsequence::EndLink && d.cause != PppEndCause::TerminateAcked
        && d.cause != PppEndCause::AuthRefused) {
        m_io.Note(2, "/* The dial ends: " + d.reason + " */");
        m_peerRefusal = d.reason;
        return true;
    }
    if (d.consequence == PppConsequence::EndLink && d.cause == PppEndCause::AuthRefused) {
        // The message stays the dial's own; the note gives the peer's words.
        m_io.Note(2, "/* " + Sentence(d.reason) + " */");
        m_authRefused = true;
        return true;
    }
    if (d.consequence == PppConsequence::FailDial) {
        // An offer that cannot be taken, nothing left to ask for.
        m_io.Note(2, "/* " + Sentence(d.reason) + " */");
        m_failReason = d.reason;
        return true;
    }
    return false;
}

bool PppDialClient::AnsweredAlready() const
{
    // What a phase moves on by: the peer's requests and the answers to ours,
    // the authentication, a layer up or down. The rest was answered (or
    // dropped) by the decision.
    const PppDecision& d = m_decision;
    if (d.consequence != PppConsequence::Stay)
        return false;
    switch (d.event) {
    case PppEvent::RcrGood:
    case PppEvent::RcrBad:
    case PppEvent::Rca:
    case PppEvent::Rcn:
    case PppEvent::Rtr:
    case PppEvent::Rta:
    case PppEvent::AuthChallenge:
    case PppEvent::AuthSuccess:
    case PppEvent::AuthFailure: return false;
    default: return true;
    }
}

void PppDialClient::SendRequest(const PppRejectFrame& request)
{
    // LCP's negotiation goes out with every control byte escaped.
    const bool lcp = request.protocol == kPppProtocolLcp;
    Answer(request, lcp);
    // Sent: nothing of the layer waits its turn any more, and the restart
    // counts from here.
    PaceOf(lcp).due.reset();
    if (lcp) {
        m_ownLcpSentAt = m_io.Now();
        m_ownLcpRepeats = 0;
    } else {
        m_ownIpcpSentAt = m_io.Now();
        m_ipcpRetries = 0;
    }
}

std::optional<PppDialClient::Clock::time_point> PppDialClient::PacedRequestDue() const
{
    if (!m_negotiating)
        return std::nullopt;
    std::optional<Clock::time_point> due = m_lcpPace.due;
    if (m_ipcpPace.due && (!due || *m_ipcpPace.due < *due))
        due = m_ipcpPace.due;
    return due;
}

bool PppDialClient::SendDueRequests()
{
    if (!m_negotiating)
        return false;
    const auto now = m_io.Now();
    bool sent = false;
    for (const bool lcp : {true, false}) {
        RequestPace& pace = PaceOf(lcp);
        if (!pace.due || now < *pace.due)
            continue;
        pace.due.reset();
        // The layer went down, or the request was answered, meanwhile.
        const PppLayer& layer = lcp ? m_neg.lcp : m_neg.ipcp;
        if (!layer.requestOpen)
            continue;
        SendRequest({std::string(lcp ? kPppProtocolLcp : kPppProtocolIpcp), "01", HexId(layer.requestId),
            layer.requestOptions});
        // Our own activity: the idle limit counts from it.
        m_lastActivity = now;
        sent = true;
    }
    return sent;
}

bool PppDialClient::RefusedTooLong()
{
    const bool lcp = m_decision.layer == PppLayerKind::Lcp;
    const PppLayer& layer = lcp ? m_neg.lcp : m_neg.ipcp;
    RequestPace& pace = PaceOf(lcp);
    const auto now = m_io.Now();
    // The first refusal since our request was last acked, or the layer
    // started, starts the time.
    if (layer.refusals <= 1) {
        pace.refusedSince = now;
        return false;
    }
    if (now - pace.refusedSince < std::chrono::milliseconds(kPppRefusalLimitMs))
        return false;
    m_failReason = PppRefusalReason(m_decision.layer, layer);
    m_io.Note(2, "/* " + Sentence(m_failReason) + " */");
    return true;
}

void PppDialClient::AnswerTerminate(const PppFrameFields& frame)
{
    Answer(PppTerminateAck(frame), false);
    m_terminated = true;
    m_lcpTerminated = true;
}

void PppDialClient::EscapeToCommandMode()
{
    // The module's own lines decide, as its line classifier reads them
    // outside any frame still coming: a "3" or an "OK" inside a late
    // datagram is no answer of the module's.
    // A module takes "+++" for the escape only with its guard time of silence
    // before and after it; sent sooner, it is data for the far end. The
    // replies are awaited but not judged; a stop does not cut these short,
    // the module must leave data mode whatever happened.
    // A tenth more than the module's: our bytes leave the port a moment after
    // they are handed on, and the module counts from when they arrive.
    const auto guard = std::chrono::milliseconds(timing.guardTime + timing.guardTime / 10);
    const auto never = [] { return false; };
    m_io.Note(2, "/* Switch to command mode */");
    WaitUntil(m_io.Now() + guard, never, false);
    if (!m_io.LineOpen())
        return;
    m_io.ClearReceived();
    // What comes now is the module's answer, or the rest of a frame: the
    // read starts where a frame may be going on.
    ClearFrames(PppReadStart::MaybeInFrame, PppLineMode::Data);
    m_words.clear();
    m_io.SendText("+++", false);
    const auto plusSent = m_io.Now();
    // Its NO CARRIER counts once the carrier is gone. A module that keeps
    // the call up answers with OK instead: waiting on for NO CARRIER would
    // only spend the time an exit has for the ATH after it.
    WaitUntil(plusSent + std::max(guard, std::chrono::milliseconds(timing.escapeWait)),
        [this] { return Said(ModuleLine::Ok) || (Said(ModuleLine::CallEnded) && m_io.DcdState() == 0); }, false);
    if (!m_io.LineOpen())
        return;
    if (m_io.Now() < plusSent + guard)
        WaitUntil(plusSent + guard, never, false);
    m_io.Note(2, "/* Force to interrupt the PPP dial */");
    m_io.ClearReceived();
    m_words.clear();
    m_io.SendText("ATH", true);
    WaitUntil(m_io.Now() + std::chrono::milliseconds(timing.escapeWait), [this] { return SaidFinalResult(); }, false);
    // Escaped and hung up: whatever comes now is the module's.
    m_deframer.Settle(PppLineMode::Command);
}

void PppDialClient::Pause(int ms)
{
    WaitUntil(m_io.Now() + std::chrono::milliseconds(ms), [] { return false; }, false);
}

void PppDialClient::RestoreEchoAndVerbose(bool afterPreamble)
{
    m_io.Note(2, "/* Use ATE1 to enable echo mode */");
    m_io.SendText("ATE1", true);
    Pause(afterPreamble ? 100 : timing.restorePause);
    m_io.Note(2, afterPreamble ? "/* Use ATV1 to set the response format */"
                               : "/* Use ATV1 to set the response format  */");
    m_io.SendText("ATV1", true);
    if (!afterPreamble)
        Pause(timing.restorePause);
}

void PppDialClient::FailureTail()
{
    if (m_lcpTerminated && Mode() == PppLineMode::Data && m_io.LineOpen()) {
        // The peer's Terminate-Request was acked: the network drops the call
        // and the module says so (its own NO CARRIER). One that says nothing
        // is still in data mode, where ATE1 and ATV1 would go to the peer as
        // data: it is escaped first. A Stop ends this wait, never the way
        // out of data mode.
        // A Terminate-Request sent again (our Ack lost) is acked again, as
        // RFC 1661's Stopping state does.
        m_answerClosedLcp = true;
        WaitUntil(m_io.Now() + std::chrono::milliseconds(timing.escapeWait), [this] {
            WatchCarrier();
            return Mode() != PppLineMode::Data;
        }, true);
        m_answerClosedLcp = false;
        if (Mode() != PppLineMode::Data) {
            // The Ack leaves before the commands that follow it.
            Pause(timing.terminateAnswerPause);
        } else {
            m_io.Note(2, "/* The module did not report NO CARRIER after the peer's Terminate-Request: it is still in "
                         "data mode */");
        }
    }
    m_io.SetRecvAsHex(false);
    // A lost port ends the dial here: nobody would hear the module's answers.
    if (!m_io.LineOpen())
        return;
    EndDataMode([](const char*) {});
    RestoreEchoAndVerbose(false);
}

void PppDialClient::EndDataMode(const std::function<void(const char*)>& tell)
{
    if (Mode() == PppLineMode::Unsure)
        CheckMode(tell);
    if (Mode() == PppLineMode::Data)
        LeaveDataMode(tell);
}

bool PppDialClient::Preamble(const PppDialSettings& settings, PppDialResult& result)
{
    m_io.SetRecvAsHex(false);
    m_lcp.Reset();
    m_ipcp.Reset();
    StartWatching(PppReadStart::Text, PppLineMode::Command);
    m_peerRefusal.clear();
    m_terminated = m_lcpTerminated = false;
    m_neg = PppNegotiation{};
    // The AT preamble: numeric results, no echo, the PDP context, the dial.
    const struct {
        const char* note;
        std::string command;
        const char* token;
    } steps[] = {
        {"/* Use ATE0 to disable echo mode */", "ATE0", "OK"},
        {"/* Use ATV0 to set the response format */", "ATV0", "0"},
        {"/* Use AT+CGDCONT=1,\"IP\",\"xxx\" to define a PDP context where CID=1, PDP type= IP, APN=xxx (xxx is "
         "the APN for the network provider China-Mobile and it should be replaced with the APN by your network "
         "provider) */",
            settings.pdpCommand, "0"},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        if (!AtStep(steps[i].note, steps[i].command, steps[i].token, timing.atStep)) {
            const bool stopped = !m_io.Running();
            result.outcome = stopped ? PppDialOutcome::Stopped : PppDialOutcome::Failed;
            result.message = stopped ? "" : kPppPreambleFailed;
            m_io.SetRecvAsHex(false);
            if (m_io.LineOpen())
                RestoreEchoAndVerbose(true);
            return false;
        }
        if (i == 1)
            m_io.SetRecvAsHex(true);
    }

    return true;
}

namespace {

std::chrono::milliseconds Ms(int n)
{
    return std::chrono::milliseconds(n);
}

} // namespace

bool PppDialClient::PeerLcpRequestOrTerminate(const PppFrameFields& fr)
{
    // LCP went down under the phase: the request is decided again, from
    // Req-Sent, by the LCP loop. (The peer's Terminate-Request ended the
    // dial in DecideAndAnswer already.)
    if (fr.protocol != kPppProtocolLcp || m_decision.consequence != PppConsequence::Renegotiate)
        return false;
    if (m_decision.event == PppEvent::RcrGood || m_decision.event == PppEvent::RcrBad)
        Hold(fr);
    m_phase = Phase::LcpLoop;
    return true;
}

std::optional<PppDialClient::Clock::time_point> PppDialClient::OwnLcpRestartAt()
{
    if (!m_neg.lcp.requestOpen || !m_ownLcpSentAt)
        return std::nullopt;
    // A request that waits its turn is restarted only once it went and
    // stayed unanswered for the restart time.
    if (m_lcpPace.due)
        return *m_lcpPace.due + Ms(timing.lcpRestart);
    return *m_ownLcpSentAt + Ms(timing.lcpRestart);
}

// After a time-out of an LCP loop: true when it was our request's restart
// time and the request went again; false when the loop's own limits (or
// the bound on repeats) end it.
bool PppDialClient::RepeatOwnLcp(Clock::time_point phaseEnd)
{
    if (DialEnded())
        return false;
    const auto now = m_io.Now();
    const std::optional<Clock::time_point> due = OwnLcpRestartAt();
    if (!due || now < *due || now >= phaseEnd)
        return false;
    if (m_ownLcpRepeats >= kPppLcpMaxRepeats) {
        m_io.Note(2, "/* The peer did not answer our LCP Configure-Request, sent "
                + std::to_string(kPppLcpMaxRepeats + 1) + " times */");
        return false;
    }
    // The same request, with its identifier: an answer to either copy counts.
    SendFrame(kPppProtocolLcp, "01", HexId(m_neg.lcp.requestId), m_neg.lcp.requestOptions, true);
    ++m_ownLcpRepeats;
    m_ownLcpSentAt = now;
    // A repeat is the client's own activity: the idle limit counts from it.
    m_lastActivity = now;
    return true;
}

PppDialClient::Poll PppDialClient::NextLcpFrame(PppFrameFields& frame, int logLine)
{
    for (;;) {
        const Poll p = NextFrame(m_phaseStart + Ms(timing.phaseTotal), timing.phaseIdle, frame, OwnLcpRestartAt(), logLine);
        if (p == Poll::Timeout && RepeatOwnLcp(m_phaseStart + Ms(timing.phaseTotal)))
            continue;
        if (p != Poll::Frame || frame.protocol == kPppProtocolLcp)
            return p;
    }
}

PppDialClient::Phase PppDialClient::LcpNext() const
{
    switch (m_neg.lcp.state) {
    case PppLayerState::Opened: return Phase::Auth;
    // The peer's request acked: ours is what is missing.
    case PppLayerState::AckSent: return Phase::OwnLcp;
    default: return Phase::LcpLoop;
    }
}

// The first wait of LCP and of IPCP: for the peer's Configure-Request
// (decided and answered when it comes). Every other frame is decided too.
PppDialClient::Poll PppDialClient::WaitForRequest(std::string_view protocol, int waitMs, int logLine)
{
    PppFrameFields f;
    for (;;) {
        const Poll p = NextFrame(m_phaseStart + std::chrono::milliseconds(waitMs), waitMs, f, std::nullopt, logLine);
        if (p != Poll::Frame)
            return p;
        if (f.protocol == protocol && (m_decision.event == PppEvent::RcrGood || m_decision.event == PppEvent::RcrBad))
            return p;
        // The peer may reopen LCP while IPCP waits (m_phase tells).
        if (PeerLcpRequestOrTerminate(f))
            return p;
    }
}

void PppDialClient::RunFirstLcp()
{
    // LCP starts in Req-Sent: ours goes once the peer has had a wait to speak first.
    m_neg.lcp.state = PppLayerState::ReqSent;
    const Poll p = WaitForRequest(kPppProtocolLcp, timing.firstLcpWait, 1034);
    // From here on nothing received is thrown away unread: a frame
    // that comes between two phases is the next phase's to judge.
    m_phase = p == Poll::Stopped ? Phase::Tail : p == Poll::Frame ? LcpNext() : Phase::OwnLcp;
}

void PppDialClient::RunLcpLoop()
{
    PppFrameFields f;
    m_phase = Phase::Tail;
    for (;;) {
        const Poll p = NextLcpFrame(f, 1138);
        if (p != Poll::Frame) {
            m_failed = p == Poll::Timeout;
            break;
        }
        // Until the peer's request is acked: then ours, or LCP is open.
        const Phase next = LcpNext();
        if (next != Phase::LcpLoop) {
            m_phase = next;
            break;
        }
    }
}

void PppDialClient::RunOwnLcp()
{
    PppFrameFields f;
    // Our request still on its way is not sent again: a peer that has
    // meanwhile acked it and opened LCP takes the copy for a new
    // negotiation and starts LCP, and IPCP after it, over, which costs
    // the link a restart time of the peer's. Unanswered for that long,
    // it goes again.
    const bool fresh = m_ownLcpSentAt && m_io.Now() - *m_ownLcpSentAt < Ms(timing.lcpRestart);
    if (!m_neg.lcp.requestOpen)
        SendRequest(PppOwnRequest(PppLayerKind::Lcp, m_neg,
            "0206" + (m_lcp.accmSeen ? AccmFlagsToText(m_lcp.accmFlags) : std::string("00000000"))));
    else if (!fresh)
        RepeatOwnLcp(m_io.Now() + Ms(timing.phaseTotal));
    m_phase = Phase::Tail;
    for (;;) {
        const Poll p = NextLcpFrame(f, 0);
        if (p != Poll::Frame) {
            m_failed = p == Poll::Timeout;
            break;
        }
        // The peer's request answered, the phase starts again with its
        // limits: each new request is the peer moving on (a peer that never
        // stops reopening meets the negotiation's own limit).
        const Phase next = LcpNext();
        if (next != Phase::OwnLcp || m_decision.event == PppEvent::RcrGood || m_decision.event == PppEvent::RcrBad) {
            m_phase = next;
            break;
        }
    }
}

void PppDialClient::RunAuth()
{
    switch (m_neg.auth) {
    case PppAuthState::Pap: m_phase = Phase::Pap; break;
    case PppAuthState::Chap: m_phase = Phase::Chap; break;
    default: m_phase = Phase::IpcpFirst; break;
    }
}

void PppDialClient::RunPap()
{
    PppFrameFields f;
    m_io.Note(2, "/* The period of authentication user in PAP */");
    const std::string data = BuildPapRequestData(m_settings.user, m_settings.password);
    SendFrame(kPppProtocolPap, "01", "02", data, false);
    int repeats = 0;
    m_phase = Phase::Tail;
    // The peer's last refusal, when one came.
    std::optional<std::string> refusal;
    for (;;) {
        const Poll p = NextFrame(m_phaseStart + Ms(timing.phaseTotal), timing.phaseIdle, f);
        if (p != Poll::Frame) {
            m_failed = p == Poll::Timeout;
            if (m_failed && refusal)
                m_io.Note(2, "/* " + Sentence(*refusal) + " */");
            break;
        }
        if (m_decision.event == PppEvent::AuthSuccess) {
            m_phase = Phase::IpcpFirst;
            break;
        }
        if (m_decision.event == PppEvent::AuthFailure) {
            refusal = m_decision.reason;
            if (++repeats < 4)
                SendFrame(kPppProtocolPap, "01", "02", data, false);
        } else if (PeerLcpRequestOrTerminate(f)) {
            break;
        }
    }
}

void PppDialClient::RunChap()
{
    PppFrameFields f;
    m_io.Note(2, "/* The period of authentication user in CHAP */");
    m_phase = Phase::Tail;
    bool answered = false;
    for (;;) {
        const Poll p = NextFrame(m_phaseStart + Ms(timing.phaseTotal), timing.phaseIdle, f);
        if (p != Poll::Frame) {
            m_failed = p == Poll::Timeout;
            break;
        }
        if (m_decision.event == PppEvent::AuthChallenge && !m_decision.answers.empty() && !answered) {
            // Answered: the wait for the peer's verdict has limits of its own.
            answered = true;
            m_phaseStart = m_io.Now();
            m_lastActivity = m_phaseStart;
        } else if (m_decision.event == PppEvent::AuthSuccess) {
            m_phase = Phase::IpcpFirst;
            break;
        } else if (PeerLcpRequestOrTerminate(f)) {
            break;
        }
    }
}

void PppDialClient::RunIpcpFirst()
{
    m_io.Note(2, "/* The period of negotiation in NCP */");
    m_phase = Phase::IpcpFirst;
    const Poll p = WaitForRequest(kPppProtocolIpcp, timing.ipcpFirstWait, 0);
    if (m_phase == Phase::LcpLoop)
        return;
    m_phase = p == Poll::Stopped ? Phase::Tail : p == Poll::Frame ? IpcpNext() : Phase::OwnIpcp;
}

PppDialClient::Phase PppDialClient::IpcpNext() const
{
    switch (m_neg.ipcp.state) {
    case PppLayerState::Opened: return Phase::Settle;
    // The peer's request acked: ours is what is missing.
    case PppLayerState::AckSent: return Phase::OwnIpcp;
    default: return Phase::PeerIpcp;
    }
}

void PppDialClient::RunOwnIpcp()
{
    PppFrameFields f;
    if (!m_neg.ipcp.requestOpen) {
        // Our first request of this negotiation asks for what the settings
        // want; after a renegotiation of an open IPCP, for what we were given.
        if (m_neg.ipcp.requestId < 0) {
            m_ipcp.ownAddress.present = 1;
            m_ipcp.ownDns1.present = m_settings.dnsNumber >= 1;
            m_ipcp.ownDns2.present = m_settings.dnsNumber >= 2;
        }
        SendRequest(PppOwnRequest(PppLayerKind::Ipcp, m_neg, PppOwnIpcpOptions(m_ipcp)));
    }
    m_ipcpRetries = 0;
    auto lastSend = m_io.Now();
    m_phase = Phase::Tail;
    for (;;) {
        // Our request went again after a Nak or a Reject, or waits its turn
        // to go: it is repeated only once it went and stayed unanswered.
        lastSend = std::max({lastSend, m_ownIpcpSentAt, m_ipcpPace.due.value_or(lastSend)});
        const Poll p = NextFrame(m_phaseStart + Ms(timing.ipcpTotal), timing.ipcpTotal, f,
            std::max(lastSend, m_lastActivity) + Ms(timing.ipcpRepeat));
        if (p == Poll::Stopped)
            break;
        if (p == Poll::Timeout) {
            if (m_io.Now() >= m_phaseStart + Ms(timing.ipcpTotal) || m_ipcpRetries > 10 || DialEnded()) {
                m_failed = true;
                break;
            }
            // The same request, with its identifier: an answer to either copy counts.
            SendFrame(kPppProtocolIpcp, "01", HexId(m_neg.ipcp.requestId), m_neg.ipcp.requestOptions, false);
            ++m_ipcpRetries;
            lastSend = m_io.Now();
            continue;
        }
        if (PeerLcpRequestOrTerminate(f))
            break;
        // As in LCP: the peer's request answered, the phase starts again.
        const Phase next = IpcpNext();
        if (next != Phase::OwnIpcp || m_decision.event == PppEvent::RcrGood || m_decision.event == PppEvent::RcrBad) {
            m_phase = next;
            break;
        }
    }
}

void PppDialClient::RunPeerIpcp()
{
    PppFrameFields f;
    m_phase = Phase::Tail;
    for (;;) {
        const Poll p = NextFrame(m_phaseStart + Ms(timing.phaseTotal), timing.peerIpcpIdle, f);
        if (p != Poll::Frame) {
            m_failed = p == Poll::Timeout;
            break;
        }
        if (PeerLcpRequestOrTerminate(f))
            break;
        // The Ack of our own request may come while the peer's is still
        // being settled: kept (Ack-Rcvd), or our request would go out again,
        // and a peer whose IPCP is open restarts it on every request: the two
        // would take turns for ever.
        const Phase next = IpcpNext();
        if (next != Phase::PeerIpcp) {
            m_phase = next;
            break;
        }
    }
}

void PppDialClient::RunSettle()
{
    PppFrameFields f;
    Phase next = Phase::Up;
    for (;;) {
        const Poll p = NextFrame(m_phaseStart + Ms(timing.phaseTotal), timing.settleIdle, f);
        if (p == Poll::Stopped) {
            next = Phase::Tail;
            break;
        }
        if (p == Poll::Timeout)
            break;
        if (PeerLcpRequestOrTerminate(f)) {
            next = m_phase;
            break;
        }
        // The peer reopened IPCP: its request is decided again from
        // Req-Sent, and ours goes again.
        if (f.protocol == kPppProtocolIpcp && m_decision.consequence == PppConsequence::Renegotiate) {
            if (m_decision.event == PppEvent::RcrGood)
                Hold(f);
            next = Phase::PeerIpcp;
            break;
        }
    }
    // A quiet settle after the dial ended (the peer's Terminate, the call
    // gone) is no success.
    m_phase = (m_failed || DialEnded() || m_terminated) && next == Phase::Up ? Phase::Tail : next;
}

void PppDialClient::ResetNegotiation(const PppDialSettings& settings)
{
    m_settings = settings;
    m_neg.settings = {settings.authIndex, settings.user, settings.password};
    m_neg.lcp = PppLayer{};
    m_neg.ipcp = PppLayer{};
    m_neg.auth = PppAuthState::Off;
    m_failed = false;
    m_phase = Phase::Tail;
    m_ipcpRetries = 0;
    m_ownIpcpSentAt = {};
    m_lcpPace = m_ipcpPace = {};
    m_ownLcpSentAt.reset();
    m_ownLcpRepeats = 0;
    m_failReason.clear();
    m_authRefused = false;
}


PppDialResult PppDialClient::Dial(const PppDialSettings& settings)
{
    PppDialResult result;

    if (!Preamble(settings, result))
        return result;

    // The negotiation's state, from scratch for every dial.
    ResetNegotiation(settings);
    // The peer's first frames may come in the same read as the module's
    // CONNECT: they are kept, and the deframer reads the result text before them.
    std::string afterDial;
    // From the dial on the module is taken to be in data mode until it says
    // otherwise: an escape brings back one that said nothing.
    m_deframer.Settle(PppLineMode::Data);
    if (!AtStep("/* Use ATD*99# to dial up with defined PDP context */", "ATD*99#", "", timing.atStep, &afterDial)) {
        m_failed = m_io.Running();
    } else {
        m_io.Note(2, "/* After this row will be into the process of negotiations */");
        m_io.Note(2, "/* The sent and received data below will be hexadecimal mode except the information of the "
                     "status about port pins */");
        m_io.Note(2, "/* The period of negotiation in LCP */");
        StartWatching(PppReadStart::Text, PppLineMode::Data);
        FeedReceived(afterDial);
        m_phase = Phase::FirstLcp;
    }
    return Negotiate();
}

PppDialResult PppDialClient::Negotiate()
{
    PppDialResult result;
    m_negotiating = true;
    m_phaseStart = m_io.Now();
    m_lastActivity = m_phaseStart;
    const Clock::time_point negotiationEnd = m_phaseStart + Ms(timing.negotiationTotal);
    while (m_phase != Phase::Tail && m_phase != Phase::Up) {
        m_phaseStart = m_io.Now();
        m_lastActivity = m_phaseStart;
        if (m_phaseStart >= negotiationEnd) {
            m_io.Note(2, "/* The negotiation did not come to an end in " + std::to_string(timing.negotiationTotal / 1000)
                    + " s */");
            m_failed = true;
            m_phase = Phase::Tail;
            break;
        }
        switch (m_phase) {
        case Phase::FirstLcp: RunFirstLcp(); break;
        case Phase::LcpLoop: RunLcpLoop(); break;
        case Phase::OwnLcp: RunOwnLcp(); break;
        case Phase::Auth: RunAuth(); break;
        case Phase::Pap: RunPap(); break;
        case Phase::Chap: RunChap(); break;
        case Phase::IpcpFirst: RunIpcpFirst(); break;
        case Phase::OwnIpcp: RunOwnIpcp(); break;
        case Phase::PeerIpcp: RunPeerIpcp(); break;
        case Phase::Settle: RunSettle(); break;
        case Phase::Up:
        case Phase::Tail: break;
        }
        // Whatever phase it came in: the peer ended the link, or refused
        // what the dial cannot do without, or the call is gone (the
        // module's NO CARRIER, the carrier dropping; a quiet settle after
        // them is no success).
        if (m_terminated || DialEnded()) {
            m_failed = true;
            m_phase = Phase::Tail;
        }
    }

    m_negotiating = false;
    result.lcp = m_lcp;
    result.ipcp = m_ipcp;
    if (m_phase == Phase::Up && !m_failed && m_io.Running()) {
        result.outcome = PppDialOutcome::Up;
        result.unconsumed = std::exchange(m_unconsumed, {});
        result.dcd = m_lastDcd;
        return result;
    }
    const bool stopped = !m_io.Running();
    result.outcome = stopped ? PppDialOutcome::Stopped : PppDialOutcome::Failed;
    result.message = stopped ? "" : kPppDialFailed;
    const bool callGone = !stopped && !m_terminated && Mode() == PppLineMode::Command;
    if (callGone && m_callEnded)
        result.message = kPppDialNoCarrier;
    else if (callGone && m_carrierLost)
        result.message = kPppDialCarrierLost;
    if (!stopped && !m_failReason.empty())
        result.message += " " + Sentence(m_failReason) + ".";
    if (!stopped && !m_peerRefusal.empty())
        result.message += " " + Sentence(m_peerRefusal) + ".";
    // A module that said NO CARRIER, or whose carrier fell, has left data
    // mode: an escape would only cost the guard times.
    FailureTail();
    return result;
}

PppDialResult PppDialClient::Renegotiate(const PppDialSettings& settings, const PppDialResult& link,
    const PppFrameFields& request, std::string_view pendingBytes)
{
    ResetNegotiation(settings);
    m_lcp = link.lcp;
    m_ipcp = link.ipcp;
    m_peerRefusal.clear();
    m_terminated = m_lcpTerminated = false;
    // The link handed over right after the request's closing flag.
    StartWatching(PppReadStart::AfterFlag, PppLineMode::Data);
    const bool lcp = request.protocol == kPppProtocolLcp;
    if (lcp) {
        // RFC 1661's Opened state: the layer goes down, the peer's request
        // is answered as the dial answers it, ours goes out again once it is
        // acked, then authentication and IPCP as in the dial.
        m_io.Note(2, "/* The peer negotiates LCP again: the link is down until it is done */");
        m_io.Note(2, "/* The period of negotiation in LCP */");
        // LCP down (Req-Sent, ours to go again), IPCP and the addresses with it.
        m_neg.lcp.state = PppLayerState::ReqSent;
        m_neg.ipcp.state = PppLayerState::Starting;
        m_ipcp.Reset();
        m_phase = Phase::LcpLoop;
    } else {
        // IPCP alone: LCP stays open as it is; our own request goes afresh.
        m_io.Note(2, "/* The peer negotiates IPCP again: the link is down until it is done */");
        m_io.Note(2, "/* The period of negotiation in NCP */");
        m_neg.lcp.state = PppLayerState::Opened;
        m_neg.auth = PppAuthState::Done;
        m_neg.ipcp.state = PppLayerState::ReqSent;
        m_ipcp.Reset();
        m_phase = Phase::PeerIpcp;
    }
    Hold(request);
    FeedReceived(std::string(pendingBytes));
    return Negotiate();
}

bool PppDialClient::Terminate(const LcpOptionState& lcp, const std::function<void(const std::string&)>& step,
    const PppDeframer* from)
{
    const auto tell = [&step](const char* text) {
        if (step)
            step(text);
    };
    // The check on the way tells its steps too.
    m_tell = tell;
    struct Untell {
        std::function<void(const char*)>& tell;
        ~Untell() { tell = [](const char*) {}; }
    } untell{m_tell};
    m_lcp = lcp;
    // Closing: echoes and protocols we do not run are no longer answered.
    m_neg.lcp.state = PppLayerState::Closing;
    // IPCP was open on the link: the peer's Terminate-Request of it, crossing
    // ours or sent again, is still acked (unanswered, it is repeated until the
    // peer gives up); its other packets are dropped while LCP closes.
    m_neg.ipcp.state = PppLayerState::Opened;
    if (from) {
        // The up link's reader handed over where it stood: a frame in
        // progress, a NO CARRIER waiting out its quiet time, a "3" whose CR
        // has not come yet go on here.
        StartWatching(PppReadStart::MaybeInFrame, PppLineMode::Data);
        m_deframer.TakeOver(*from);
    } else {
        // A read afresh on a link that is up may start inside a frame: its
        // tail is no word of the module's.
        m_io.ClearReceived();
        StartWatching(PppReadStart::MaybeInFrame, PppLineMode::Data);
    }
    m_peerRefusal.clear();
    m_failReason.clear();
    m_authRefused = false;
    m_terminated = m_lcpTerminated = false;
    // The module said it left data mode before our request could go: the
    // request would reach it as a command line.
    if (Mode() != PppLineMode::Command) {
        m_io.Note(2, "/* Send the request of terminate */");
        SendFrame(kPppProtocolLcp, "05", "05", "", false);
        tell("LCP Terminate-Request sent");
    }
    const auto start = m_io.Now();
    m_lastActivity = start;
    bool acked = false;
    // After the Ack: how long the module has to leave data mode and say so.
    std::optional<Clock::time_point> leaveBy;
    PppFrameFields f;
    // Until the module is known to have left data mode (its NO CARRIER
    // outside frames, its answers to the check, the carrier's drop). An end
    // read where a frame may be open is checked on the way (NextFrame);
    // found still in data mode, the wait for the Ack and the module's NO
    // CARRIER goes on, with the frames that came meanwhile. LCP is closing,
    // then closed: the peer's Terminate-Request sent again (our Ack of it
    // lost) is acked, as RFC 1661's Closing and Closed states do, while the
    // module is in data mode.
    for (;;) {
        const Poll p = leaveBy ? NextFrame(*leaveBy, timing.escapeWait, f)
                               : NextFrame(start + Ms(timing.phaseTotal), timing.phaseIdle, f);
        if (p != Poll::Frame)
            break;
        // Both ends closing at once: the peer's request (acked as it was
        // decided) counts as its consent (RFC 1661's Closing state).
        if (!acked && f.protocol == kPppProtocolLcp && (f.code == "06" || f.code == "05")) {
            acked = true;
            tell("Terminate-Ack received");
            leaveBy = m_io.Now() + Ms(timing.escapeWait);
        }
    }
    // The call ended with the Ack in the same read: the Ack counts.
    if (!acked && Mode() == PppLineMode::Command
        && std::any_of(m_frames.begin(), m_frames.end(),
            [](const PppFrameFields& frame) { return frame.protocol == kPppProtocolLcp && frame.code == "06"; })) {
        acked = true;
        tell("Terminate-Ack received");
    }
    m_io.SetRecvAsHex(false);
    if (Mode() == PppLineMode::Command && m_io.LineOpen()) {
        tell(acked ? "The module left data mode: line hung up" : "No Terminate-Ack: the module reported NO CARRIER");
        RestoreAfterTerminate();
        return acked;
    }
    if (!acked) {
        const bool stopped = m_io.LineOpen() && !m_io.Running();
        tell(!m_io.LineOpen() ? "No Terminate-Ack: the port is gone"
                : !stopped     ? "No Terminate-Ack: timed out"
                               : "Stopped before the Terminate-Ack came");
    }
    // No Ack (a peer gone, a Stop), or no word of the module's after it: the
    // module is still in data mode all the same, and would stay there with
    // echo off and numeric results for every later command. A lost port
    // hears nothing.
    if (m_io.LineOpen()) {
        EndDataMode(tell);
        RestoreAfterTerminate();
        if (!acked && m_io.LineOpen())
            m_io.Note(2, "/* No Terminate-Ack came: the module was brought back to command mode */");
    }
    return acked;
}

void PppDialClient::LeaveDataMode(const std::function<void(const char*)>& tell)
{
    tell("The module stayed in data mode: escaping with +++ and hanging up with ATH");
    m_io.SetRecvAsHex(false);
    EscapeToCommandMode();
    tell(m_io.LineOpen() ? "Line hung up" : "The port is gone");
}

bool PppDialClient::EnsureCommandMode(const std::function<void(const char*)>& tell, bool escape)
{
    // Another reader read the call's end where a frame may be open: this
    // one starts afresh there, and only the module's answers to our probes
    // settle it.
    m_io.ClearReceived();
    ClearFrames(PppReadStart::MaybeInFrame, PppLineMode::Unsure);
    m_words.clear();
    if (CheckMode(tell) == PppLineMode::Command)
        return true;
    if (escape)
        LeaveDataMode(tell);
    return false;
}

PppLineMode PppDialClient::CheckMode(const std::function<void(const char*)>& tell)
{
    // Read wrongly, the module is still in data mode, where ATE1 and ATV1
    // would go to the peer as data and leave the module without echo and
    // with numeric results. In data mode each AT is a few bytes of line
    // noise to the peer, outside any frame, and it answers nothing.
    m_io.Note(2, "/* Check that the module takes commands again */");
    const auto answered = [this] {
        // OK, and no other result: a frame's "4" or "3" line is no answer.
        bool ok = false;
        for (const ModuleLine w : m_words) {
            if (w == ModuleLine::Ok)
                ok = true;
            else if (IsFinalResult(w))
                return false;
        }
        return ok;
    };
    for (int probe = 0; probe < 2; ++probe) {
        // What came before this AT answers nothing.
        m_deframer.ForgetTail();
        m_words.clear();
        m_io.SendText("AT", true);
        // The answer is told once the quiet time after it has passed with
        // nothing more: a frame that goes on shows itself by then.
        WaitUntil(m_io.Now() + Ms(timing.commandCheck),
            [this] { return Mode() != PppLineMode::Unsure || SaidFinalResult(); }, false, true);
        if (Mode() == PppLineMode::Data) {
            m_io.Note(2, "/* More of a PPP frame came instead of an answer to AT: the module is still in data mode */");
            return PppLineMode::Data;
        }
        // The module's own word outside frames came meanwhile.
        if (Mode() == PppLineMode::Command)
            return PppLineMode::Command;
        if (!answered()) {
            m_io.Note(2, SaidFinalResult()
                    ? "/* The module did not answer AT with OK: it is still in data mode */"
                    : "/* The module did not answer AT: it is still in data mode */");
            m_deframer.Settle(PppLineMode::Data);
            return PppLineMode::Data;
        }
    }
    m_deframer.Settle(PppLineMode::Command);
    tell("The module answered AT: it is in command mode");
    return PppLineMode::Command;
}

void PppDialClient::RestoreAfterTerminate()
{
    m_io.SetRecvAsHex(false);
    // The port went on the way: nobody is there to take the commands.
    if (!m_io.LineOpen())
        return;
    m_io.Note(2, "/* Use ATE1 to enable echo mode */");
    m_io.SendText("ATE1", true);
    Pause(timing.restorePause);
    m_io.Note(2, "/* Use ATV1 to set the response format */");
    m_io.SendText("ATV1", true);
}

} // namespace ulv

namespace ulv {

namespace {

// Every option of a list whose type is not ACCM, authentication, or one of the
// address and DNS options; a malformed rest counts as unknown too.
std::string CollectUnknownOptions(std::string_view options)
{
    const std::string list = PppRemoveBlanks(options);
    const PppOptionWalk walk = WalkPppOptions(list);
    std::string unknown;
    for (const PppOption& o : walk.options)
        if (o.type != "02" && o.type != "03" && o.type != "81" && o.type != "83")
            unknown += o.text;
    return unknown + std::string(walk.malformed);
}

// The value of the first ACCM option of exactly six bytes; empty when none.
std::string FindAccmOptionValue(std::string_view options)
{
    const std::string list = PppRemoveBlanks(options);
    for (const PppOption& o : WalkPppOptions(list).options)
        if (o.type == "02" && o.text.size() == 12)
            return std::string(o.value);
    return {};
}

} // namespace

PppDialResult PppDialClient::DialLegacyPap(const PppDialSettings& settings)
{
    using std::chrono::milliseconds;
    PppDialResult result;
    m_legacy = true;
    if (!Preamble(settings, result))
        return result;

    AccmFlags flags{};
    bool ownLcpSent = false;
    // Frames go out in mode 0 until our own LCP request, then by the peer's map.
    auto send = [&](std::string_view protocol, std::string_view code, std::string_view id, std::string_view data) {
        m_writer.Send(protocol, code, id, data, ownLcpSent ? 1 : 0, flags);
    };
    auto takeAccm = [&](std::string_view options) {
        const std::string value = FindAccmOptionValue(options);
        if (!value.empty())
            AccmTextToFlags(value, flags);
        return value;
    };
    // Reject what is unknown, else acknowledge; true when acknowledged.
    auto answerRequest = [&](std::string_view protocol, const PppFrameFields& f) {
        const std::string unknown = CollectUnknownOptions(f.data);
        const PppRejectFrame answer = unknown.empty() ? PppConfigureAck(f) : PppConfigureReject(f, unknown);
        send(protocol, answer.code, answer.identifier, answer.data);
        return unknown.empty();
    };

    bool ok = false;
    bool stopped = false;
    // The dial: only a numeric CONNECT (or OK, or NO CARRIER's neighbour 4) ends the wait.
    {
        m_io.ClearReceived();
        // Read as the dial reads: data mode until the module says otherwise.
        StartWatching(PppReadStart::Text, PppLineMode::Data);
        m_io.Note(2, "/* Use ATD*99# to dial up with defined PDP context */");
        m_io.SendText("ATD*99#", true);
        const auto deadline = m_io.Now() + milliseconds(timing.atStep);
        std::string received;
        while (m_io.Running() && m_io.Now() < deadline && !ok) {
            std::string t, b;
            m_io.WaitReceived(deadline, t, b);
            received += b;
            ok = received == "1\r" || received == "0\r" || received == "4\r";
        }
        stopped = !m_io.Running();
    }
    std::string accmValue;
    PppFrameFields f;
    auto phase = [&](int totalMs, int idleMs, const std::function<int(const PppFrameFields&)>& handle) {
        // handle: 1 done, 0 go on, -1 failed
        const auto start = m_io.Now();
        m_lastActivity = start;
        for (;;) {
            const Poll p = NextFrame(start + milliseconds(totalMs), idleMs, f);
            if (p != Poll::Frame) {
                stopped = p == Poll::Stopped;
                return false;
            }
            if (f.protocol == kPppProtocolLcp && f.code == "05") {
                AnswerTerminate(f);
                return false;
            }
            const int r = handle(f);
            if (r != 0)
                return r > 0;
        }
    };
    if (ok) {
        m_io.ClearReceived();
        m_io.Note(2, "/* The period of negotiation in LCP */");
        ok = phase(timing.phaseTotal, timing.phaseIdle, [&](const PppFrameFields& fr) {
            if (fr.protocol != kPppProtocolLcp || fr.code != "01" || !answerRequest(kPppProtocolLcp, fr))
                return 0;
            accmValue = takeAccm(fr.data);
            return 1;
        });
    }
    if (ok) {
        send(kPppProtocolLcp, "01", "01", "0206" + (accmValue.empty() ? std::string("00000000") : accmValue));
        ownLcpSent = true;
        ok = phase(timing.phaseTotal, timing.phaseIdle, [&](const PppFrameFields& fr) {
            if (fr.protocol != kPppProtocolLcp)
                return 0;
            if (fr.code == "01" && answerRequest(kPppProtocolLcp, fr))
                takeAccm(fr.data);
            if (fr.code != "02")
                return 0;
            takeAccm(fr.data);
            return 1;
        });
    }
    if (ok) {
        m_neg.lcp.state = PppLayerState::Opened;
        m_io.Note(2, "/* The period of authentication user */");
        send(kPppProtocolPap, "01", "02", BuildPapRequestData(settings.user, settings.password));
        ok = phase(timing.phaseTotal, timing.phaseIdle,
            [&](const PppFrameFields& fr) { return fr.protocol == kPppProtocolPap && fr.code == "02" ? 1 : 0; });
    }
    if (ok) {
        m_io.Note(2, "/* The period of negotiation in NCP */");
        static const char* kByDns[] = {"030600000000", "030600000000810600000000",
            "030600000000810600000000830600000000"};
        std::string options = kByDns[std::clamp(settings.dnsNumber, 0, 2)];
        int ipcpCounter = 3;
        std::string id = "03";
        send(kPppProtocolIpcp, "01", id, options);
        bool ownAcked = false, peerAcked = false;
        int repeats = 0;
        auto lastSend = m_io.Now();
        const auto start = m_io.Now();
        m_lastActivity = start;
        ok = false;
        for (;;) {
            const Poll p = NextFrame(start + milliseconds(timing.ipcpTotal), timing.ipcpTotal, f,
                lastSend + milliseconds(timing.ipcpRepeat));
            if (p == Poll::Stopped) {
                stopped = true;
                break;
            }
            if (p == Poll::Timeout) {
                if (m_io.Now() >= start + milliseconds(timing.ipcpTotal) || repeats > 10 || DialEnded())
                    break;
                send(kPppProtocolIpcp, "01", id, options);
                ++repeats;
                lastSend = m_io.Now();
                continue;
            }
            if (f.protocol == kPppProtocolLcp && f.code == "05") {
                AnswerTerminate(f);
                break;
            }
            if (f.protocol != kPppProtocolIpcp)
                continue;
            if (f.code == "01") {
                peerAcked = answerRequest(kPppProtocolIpcp, f) || peerAcked;
            } else if (f.code == "02") {
                AdoptIpcpValues(f.data, m_ipcp);
                ownAcked = true;
            } else if (f.code == "03" || f.code == "04") {
                const std::string rejected = PppRemoveBlanks(f.data);
                if (f.code == "03") {
                    ApplyIpcpNak(f.data, m_ipcp);
                    options = rejected;
                } else if (rejected == "810600000000") {
                    options = "030600000000830600000000";
                } else if (rejected == "830600000000") {
                    options = "030600000000810600000000";
                } else if (rejected == "810600000000830600000000") {
                    options = "030600000000";
                } else {
                    break;
                }
                ipcpCounter = ipcpCounter + 1 > 240 ? 160 : ipcpCounter + 1;
                id = HexId(ipcpCounter);
                send(kPppProtocolIpcp, "01", id, options);
                lastSend = m_io.Now();
            }
            if (ownAcked && peerAcked) {
                ok = true;
                break;
            }
        }
    }
    m_lcp.accmSeen = ownLcpSent ? 1 : 0;
    m_lcp.accmFlags = flags;
    result.lcp = m_lcp;
    result.ipcp = m_ipcp;
    m_io.SetRecvAsHex(false);
    if (ok && m_io.Running()) {
        result.outcome = PppDialOutcome::Up;
        return result;
    }
    stopped = stopped || !m_io.Running();
    result.outcome = stopped ? PppDialOutcome::Stopped : PppDialOutcome::Failed;
    result.message = stopped ? "" : kPppPreambleFailed;
    FailureTail();
    return result;
}

} // namespace ulv
