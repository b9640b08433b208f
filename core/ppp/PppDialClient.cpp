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

std::string AddressOption(const char* type, const IpcpAddressState::Entry& e)
{
    std::string text = type;
    text += "06";
    for (std::uint8_t b : e.address)
        text += HexId(b);
    return text;
}

std::array<std::uint8_t, 4> Ipv4Zero()
{
    return {};
}

// The address offered to a peer without one (pppd's choice for an unknown remote).
constexpr const char* kPppPeerAddressNak = "03060A404040";

// The terminal note for an authentication the peer refused: the phase and the
// message the peer sent with its refusal, as text (hex pairs in `message`).
std::string RefusalNote(const char* phase, std::string_view message)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < message.size() && text.size() < 200; i += 2) {
        const int hi = HexDigitValue(message[i]);
        const int lo = HexDigitValue(message[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        const int c = hi * 16 + lo;
        // Control bytes would break the note; "*/" would end it early.
        text.push_back(c >= 0x20 && c < 0x7F && !(c == '/' && !text.empty() && text.back() == '*') ? char(c) : '.');
    }
    return std::string("/* The peer refused the authentication in ") + phase + ": "
        + (text.empty() ? std::string("(no message)") : "\"" + text + "\"") + " */";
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
                  m_moduleEnded = true;
          })
{
}

void PppDialClient::FeedReceived(const std::string& bytes)
{
    if (bytes.empty())
        return;
    m_lastBytesAt = m_io.Now();
    m_deframer.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::optional<PppDialClient::Clock::time_point> PppDialClient::QuietDue() const
{
    if (!m_deframer.AwaitingQuiet())
        return std::nullopt;
    return m_lastBytesAt + std::chrono::milliseconds(kPppCutFrameQuietMs);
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
        m_io.Note(2, "/* The carrier (DCD) dropped */");
    }
}

void PppDialClient::StartWatching(bool afterFlag)
{
    ClearFrames(afterFlag);
    m_words.clear();
    m_moduleEnded = m_carrierLost = false;
    m_lastDcd = m_io.DcdState();
}

bool PppDialClient::DialEnded() const
{
    // A peer that refused what the dial cannot do without has ended it; a
    // call that is gone (the module's NO CARRIER, the carrier) too.
    return !m_peerRefusal.empty() || m_moduleEnded || m_carrierLost;
}

bool PppDialClient::Said(ModuleLine line) const
{
    return std::find(m_words.begin(), m_words.end(), line) != m_words.end();
}

bool PppDialClient::WaitUntil(Clock::time_point deadline, const std::function<bool()>& done, bool stoppable,
    const std::function<void(const PppFrameFields&)>& onFrame)
{
    for (;;) {
        CheckQuiet();
        if (done())
            return true;
        if (m_io.Now() >= deadline || (stoppable && !m_io.Running()))
            return false;
        std::string text, bytes;
        const std::optional<Clock::time_point> quiet = QuietDue();
        m_io.WaitReceived(quiet ? std::min(deadline, *quiet) : deadline, text, bytes);
        FeedReceived(bytes);
        // Frames are no business of these waits, but for the one that asks.
        if (onFrame)
            for (const PppFrameFields& frame : m_frames)
                onFrame(frame);
        m_frames.clear();
    }
}

void PppDialClient::Answer(const PppRejectFrame& answer, bool lcpConfig)
{
    SendFrame(answer.protocol, answer.code, answer.identifier, answer.data, lcpConfig);
}

void PppDialClient::ClearFrames(bool afterFlag)
{
    m_deframer.Reset(afterFlag);
    m_frames.clear();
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
        if (DialEnded())
            return Poll::Timeout;
        if (m_held) {
            frame = std::move(*m_held);
            m_held.reset();
            return Poll::Frame;
        }
        if (!m_frames.empty()) {
            frame = std::move(m_frames.front());
            m_frames.pop_front();
            if (frame.protocol == kPppProtocolLcp && frame.code == "02")
                m_ownMagic = PppAckedMagic(frame.data);
            if (RefusedByPeer(frame))
                return Poll::Timeout;
            if (RejectUnknown(frame))
                continue;
            return Poll::Frame;
        }
        const auto now = m_io.Now();
        const auto idleDeadline = m_lastActivity + std::chrono::milliseconds(idleMs);
        if (now >= phaseDeadline || now >= idleDeadline || (wakeAt && now >= *wakeAt))
            return Poll::Timeout;
        auto deadline = std::min(phaseDeadline, idleDeadline);
        if (wakeAt)
            deadline = std::min(deadline, *wakeAt);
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

namespace {

const char* PppProtocolName(std::string_view protocol)
{
    if (protocol == kPppProtocolLcp)
        return "LCP";
    if (protocol == kPppProtocolPap)
        return "PAP";
    if (protocol == kPppProtocolChap)
        return "CHAP";
    if (protocol == kPppProtocolIpcp)
        return "IPCP";
    return nullptr;
}

const char* PppCodeName(std::string_view code)
{
    static const char* const kNames[] = {"Configure-Request", "Configure-Ack", "Configure-Nak", "Configure-Reject",
        "Terminate-Request", "Terminate-Ack"};
    const int c = PppHexPairToByte(code);
    return c >= 1 && c <= 6 ? kNames[c - 1] : nullptr;
}

} // namespace

bool PppDialClient::RefusedByPeer(const PppFrameFields& frame)
{
    // A Protocol-Reject names the protocol in the first two bytes of its data;
    // a Code-Reject carries the rejected packet, its code first.
    std::string why;
    if (frame.protocol == kPppProtocolLcp && frame.code == "08" && frame.data.size() >= 4) {
        const std::string rejected = frame.data.substr(0, 4);
        if (const char* name = PppProtocolName(rejected))
            why = std::string("the peer rejected the protocol ") + name + " (" + rejected + ") with a Protocol-Reject";
    } else if ((frame.protocol == kPppProtocolLcp || frame.protocol == kPppProtocolIpcp) && frame.code == "07"
        && frame.data.size() >= 2) {
        const std::string code = frame.data.substr(0, 2);
        if (const char* name = PppCodeName(code))
            why = std::string("the peer rejected the ") + PppProtocolName(frame.protocol) + " " + name + " (code "
                + code + ") with a Code-Reject";
    }
    if (why.empty())
        return false;
    m_io.Note(2, "/* The dial ends: " + why + " */");
    m_peerRefusal = why;
    return true;
}

bool PppDialClient::RejectUnknown(const PppFrameFields& frame)
{
    const std::optional<PppRejectFrame> reject = PppAnswerFor(frame, m_lcpOpened, m_ownMagic, m_rejectIds);
    if (!reject)
        return false;
    // Before LCP is open only a Code-Reject can go out, escaped as LCP's
    // negotiation frames are.
    Answer(*reject, !m_lcpOpened);
    return true;
}

void PppDialClient::AnswerTerminate(const PppFrameFields& frame)
{
    Answer(PppTerminateAck(frame), false);
    m_terminated = true;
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
    m_io.ClearReceived();
    // What comes now is the module's answer, or the rest of a frame.
    ClearFrames(false);
    m_words.clear();
    m_io.SendText("+++", false);
    const auto plusSent = m_io.Now();
    // Its NO CARRIER counts once the carrier is gone. A module that keeps
    // the call up answers with OK instead: waiting on for NO CARRIER would
    // only spend the time an exit has for the ATH after it.
    WaitUntil(plusSent + std::max(guard, std::chrono::milliseconds(timing.escapeWait)),
        [this] { return Said(ModuleLine::Ok) || (Said(ModuleLine::CallEnded) && m_io.DcdState() == 0); }, false);
    if (m_io.Now() < plusSent + guard)
        WaitUntil(plusSent + guard, never, false);
    m_io.Note(2, "/* Force to interrupt the PPP dial */");
    m_io.ClearReceived();
    m_words.clear();
    m_io.SendText("ATH", true);
    WaitUntil(m_io.Now() + std::chrono::milliseconds(timing.escapeWait), [this] {
        return std::any_of(m_words.begin(), m_words.end(), [](ModuleLine line) { return IsFinalResult(line); });
    }, false);
}

void PppDialClient::RestoreEchoAndVerbose(bool afterPreamble)
{
    auto pause = [this](int ms) {
        const auto deadline = m_io.Now() + std::chrono::milliseconds(ms);
        while (m_io.Now() < deadline && m_io.Running()) {
            std::string text, bytes;
            m_io.WaitReceived(deadline, text, bytes);
        }
    };
    m_io.Note(2, "/* Use ATE1 to enable echo mode */");
    m_io.SendText("ATE1", true);
    pause(afterPreamble ? 100 : timing.restorePause);
    m_io.Note(2, afterPreamble ? "/* Use ATV1 to set the response format */"
                               : "/* Use ATV1 to set the response format  */");
    m_io.SendText("ATV1", true);
    if (!afterPreamble)
        pause(timing.restorePause);
}

void PppDialClient::FailureTail(bool escape)
{
    if (m_terminated && escape && m_io.LineOpen()) {
        // The peer's Terminate-Request was acked: the network drops the call
        // and the module says so (its own NO CARRIER, outside frames). One
        // that says nothing is still in data mode, where ATE1 and ATV1 would
        // go to the peer as data: it is escaped first. A Stop ends this
        // wait, never the way out of data mode.
        // A Terminate-Request sent again (our Ack lost) is acked again, as
        // RFC 1661's Stopping state does.
        const bool left = WaitUntil(
            m_io.Now() + std::chrono::milliseconds(timing.escapeWait),
            [this] {
                WatchCarrier();
                return m_moduleEnded || m_carrierLost || Said(ModuleLine::Ok);
            },
            true,
            [this](const PppFrameFields& frame) {
                if ((frame.protocol == kPppProtocolLcp || frame.protocol == kPppProtocolIpcp) && frame.code == "05")
                    Answer(PppTerminateAck(frame), false);
            });
        if (left) {
            escape = false;
            // The Ack leaves before the commands that follow it.
            const auto until = m_io.Now() + std::chrono::milliseconds(timing.terminateAnswerPause);
            while (m_io.Now() < until && m_io.Running()) {
                std::string text, bytes;
                m_io.WaitReceived(until, text, bytes);
            }
        } else {
            m_io.Note(2, "/* The module did not report NO CARRIER after the peer's Terminate-Request: it is still in "
                         "data mode */");
        }
    }
    m_io.SetRecvAsHex(false);
    // A lost port ends the dial here: nobody would hear the module's answers.
    if (!m_io.LineOpen())
        return;
    if (escape)
        EscapeToCommandMode();
    RestoreEchoAndVerbose(false);
}

std::string PppDialClient::OwnIpcpOptions() const
{
    std::string options;
    if (m_ipcp.ownAddress.present)
        options += AddressOption("03", m_ipcp.ownAddress);
    if (m_ipcp.ownDns1.present)
        options += AddressOption("81", m_ipcp.ownDns1);
    if (m_ipcp.ownDns2.present)
        options += AddressOption("83", m_ipcp.ownDns2);
    return options;
}

std::string PppDialClient::NextIpcpId()
{
    m_ipcpCounter = m_ipcpCounter + 1 > 240 ? 160 : m_ipcpCounter + 1;
    return HexId(m_ipcpCounter);
}

bool PppDialClient::Preamble(const PppDialSettings& settings, PppDialResult& result)
{
    m_io.SetRecvAsHex(false);
    m_lcp.Reset();
    m_ipcp.Reset();
    StartWatching(false);
    m_held.reset();
    m_peerRefusal.clear();
    m_terminated = false;
    m_lcpOpened = false;
    m_ownMagic = 0;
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

// Answers what every phase from LCP on answers the same way; true when handled.
bool PppDialClient::PeerLcpRequestOrTerminate(const PppFrameFields& fr)
{
    if (fr.protocol == kPppProtocolLcp && fr.code == "01") {
        Hold(fr);
        m_phase = Phase::LcpLoop;
        return true;
    }
    if (fr.protocol == kPppProtocolLcp && fr.code == "05") {
        AnswerTerminate(fr);
        m_failed = true;
        m_phase = Phase::Tail;
        return true;
    }
    return false;
}

void PppDialClient::SendOwnLcp(std::string id, std::string data)
{
    SendFrame(kPppProtocolLcp, "01", id, data, true);
    m_ownLcpId = std::move(id);
    m_ownLcpData = std::move(data);
    m_ownLcpSentAt = m_io.Now();
    m_ownLcpRepeats = 0;
}

std::optional<PppDialClient::Clock::time_point> PppDialClient::OwnLcpRestartAt()
{
    if (m_ownLcpAcked || !m_ownLcpSentAt)
        return std::nullopt;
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
    SendFrame(kPppProtocolLcp, "01", m_ownLcpId, m_ownLcpData, true);
    ++m_ownLcpRepeats;
    m_ownLcpSentAt = now;
    // A repeat is the client's own activity: the idle limit counts from it.
    m_lastActivity = now;
    return true;
}

// LCP Nak and Reject of our own request, alike in both LCP loops.
void PppDialClient::LcpNakOrReject(const PppFrameFields& fr)
{
    if (fr.code == "03") {
        if (ApplyLcpNak(fr.data, m_lcp)) {
            int id = PppHexPairToByte(fr.identifier) + 1;
            if (id > 90)
                id = 1;
            SendOwnLcp(HexId(id), fr.data);
        }
    } else if (fr.code == "04") {
        ApplyLcpReject(fr.data, m_lcp);
        if (m_lcp.accmSeen)
            SendOwnLcp(fr.identifier, "0206" + AccmFlagsToText(m_lcp.accmFlags));
    }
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

bool PppDialClient::LcpLoopAnswer(const PppFrameFields& frame)
{
    if (frame.code == "03" || frame.code == "04") {
        LcpNakOrReject(frame);
    } else if (frame.code == "05") {
        AnswerTerminate(frame);
        m_failed = true;
        return true;
    }
    return false;
}

bool PppDialClient::RefuseImpossibleAddress(std::string_view options)
{
    IpcpAddressState offered;
    AdoptIpcpValues(options, offered);
    if (!offered.ownAddress.present || IsHostAddress(offered.ownAddress.address))
        return false;
    const auto& a = offered.ownAddress.address;
    m_refusedAddress = std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "."
        + std::to_string(a[3]);
    m_io.Note(2, "/* The peer offered the IP address " + m_refusedAddress + ", which no host can have */");
    m_failed = true;
    m_phase = Phase::Tail;
    return true;
}

// IPCP Nak and Reject of our own request; false when no option is left to ask for.
bool PppDialClient::IpcpNakOrReject(const PppFrameFields& fr)
{
    if (fr.code == "03") {
        if (RefuseImpossibleAddress(fr.data))
            return false;
        if (ApplyIpcpNak(fr.data, m_ipcp)) {
            SendFrame(kPppProtocolIpcp, "01", NextIpcpId(), fr.data, false);
            m_ipcpRetryId = NextIpcpId();
            m_ipcpRetryOptions = fr.data;
            m_ipcpRetries = 0;
        }
        return true;
    }
    ApplyIpcpReject(fr.data, m_ipcp);
    const std::string options = OwnIpcpOptions();
    if (options.empty())
        return false;
    SendFrame(kPppProtocolIpcp, "01", NextIpcpId(), options, false);
    m_ipcpRetryId = NextIpcpId();
    m_ipcpRetryOptions = options;
    m_ipcpRetries = 0;
    return true;
}

// The first wait of LCP and of IPCP: for the peer's Configure-Request, kept
// for the next phase; other frames are dropped.
PppDialClient::Poll PppDialClient::WaitForRequest(std::string_view protocol, int waitMs, int logLine)
{
    PppFrameFields f;
    for (;;) {
        const Poll p = NextFrame(m_phaseStart + std::chrono::milliseconds(waitMs), waitMs, f, std::nullopt, logLine);
        if (p != Poll::Frame)
            return p;
        if (f.protocol == protocol && f.code == "01") {
            Hold(f);
            return p;
        }
        // The peer may end the link while the dial waits for it too.
        if (f.protocol == kPppProtocolLcp && f.code == "05") {
            AnswerTerminate(f);
            return Poll::Timeout;
        }
    }
}

void PppDialClient::RunFirstLcp()
{
    const Poll p = WaitForRequest(kPppProtocolLcp, timing.firstLcpWait, 1034);
    // From here on nothing received is thrown away unread: a frame
    // that comes between two phases is the next phase's to judge.
    if (p == Poll::Frame)
        m_ownLcpAcked = false;
    m_phase = p == Poll::Stopped ? Phase::Tail : p == Poll::Frame ? Phase::LcpLoop : Phase::OwnLcp;
}

void PppDialClient::RunLcpLoop()
{
    PppFrameFields f;
    std::string listA, listB;
    m_lcpOpened = false;
    m_lcp.Reset();
    m_ipcp.Reset();
    m_peerAcked = 0;
    m_phase = Phase::Tail;
    for (;;) {
        const Poll p = NextLcpFrame(f, 1138);
        if (p != Poll::Frame) {
            m_failed = p == Poll::Timeout;
            break;
        }
        if (f.code == "01") {
            const PeerRequestVerdict v = ParsePeerLcpRequest(f.data, listA, listB, m_lcp, m_settings.authIndex);
            if (v == PeerRequestVerdict::Reject) {
                Answer(PppConfigureReject(f, listA), true);
            } else if (v == PeerRequestVerdict::Nak) {
                Answer(PppConfigureNak(f, listB), true);
            } else {
                Answer(PppConfigureAck(f), true);
                m_peerAcked = 1;
                m_phase = m_ownLcpAcked ? Phase::Auth : Phase::OwnLcp;
                break;
            }
        } else if (f.code == "02") {
            m_ownLcpAcked = true;
        } else if (LcpLoopAnswer(f)) {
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
    if (!m_ownLcpSentAt || m_io.Now() - *m_ownLcpSentAt >= Ms(timing.lcpRestart))
        SendOwnLcp("01", "0206" + (m_lcp.accmSeen ? AccmFlagsToText(m_lcp.accmFlags) : std::string("00000000")));
    m_phase = Phase::Tail;
    for (;;) {
        const Poll p = NextLcpFrame(f, 0);
        if (p != Poll::Frame) {
            m_failed = p == Poll::Timeout;
            break;
        }
        if (f.code == "01") {
            Hold(f);
            m_phase = Phase::LcpLoop;
            break;
        }
        if (f.code == "02") {
            m_ownLcpAcked = true;
            m_phase = m_peerAcked ? Phase::Auth : Phase::LcpLoop;
            break;
        }
        if (LcpLoopAnswer(f))
            break;
    }
}

void PppDialClient::RunAuth()
{
    m_lcpOpened = true;
    if (m_settings.authIndex == kPppAuthNone || !m_lcp.authSeen || m_lcp.authKind == LcpOptionState::kAuthOther)
        m_phase = Phase::IpcpFirst;
    else
        m_phase = m_lcp.authKind == LcpOptionState::kAuthPap ? Phase::Pap : Phase::Chap;
}

void PppDialClient::RunPap()
{
    PppFrameFields f;
    m_io.Note(2, "/* The period of authentication user in PAP */");
    m_peerAcked = 0;
    const std::string data = BuildPapRequestData(m_settings.user, m_settings.password);
    SendFrame(kPppProtocolPap, "01", "02", data, false);
    m_phase = Phase::Tail;
    // The message of the peer's last Authenticate-Nak, when one came.
    std::optional<std::string> refusal;
    for (;;) {
        const Poll p = NextFrame(m_phaseStart + Ms(timing.phaseTotal), timing.phaseIdle, f);
        if (p != Poll::Frame) {
            m_failed = p == Poll::Timeout;
            if (m_failed && refusal)
                m_io.Note(2, RefusalNote("PAP", *refusal));
            break;
        }
        if (f.protocol == kPppProtocolPap) {
            if (f.code == "02") {
                m_phase = Phase::IpcpFirst;
                break;
            }
            // Its message follows a one-byte length.
            if (f.code == "03")
                refusal = f.data.size() >= 2 ? f.data.substr(2) : std::string();
            if (++m_peerAcked < 4)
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
    std::optional<PppRejectFrame> response;
    for (;;) {
        const Poll p = NextFrame(m_phaseStart + Ms(timing.phaseTotal), timing.phaseIdle, f);
        if (p != Poll::Frame) {
            m_failed = p == Poll::Timeout;
            break;
        }
        if (f.protocol == kPppProtocolChap && f.code == "01") {
            response = PppChapResponse(f, m_settings.user, m_settings.password);
            if (response)
                break;
        } else if (PeerLcpRequestOrTerminate(f)) {
            break;
        }
    }
    if (!response)
        return;
    // Only MD5 was accepted in LCP; any other algorithm gets no answer.
    if (m_lcp.chapAlgorithm != 5) {
        m_failed = true;
        return;
    }
    Answer(*response, false);
    m_phaseStart = m_io.Now();
    m_lastActivity = m_phaseStart;
    for (;;) {
        const Poll p = NextFrame(m_phaseStart + Ms(timing.phaseTotal), timing.phaseIdle, f);
        if (p != Poll::Frame) {
            m_failed = p == Poll::Timeout;
            break;
        }
        if (f.protocol == kPppProtocolChap) {
            if (f.code == "01" && (response = PppChapResponse(f, m_settings.user, m_settings.password))) {
                Answer(*response, false);
            } else if (f.code == "03") {
                m_phase = Phase::IpcpFirst;
                break;
            } else if (f.code == "04") {
                m_io.Note(2, RefusalNote("CHAP", f.data));
                m_failed = true;
                break;
            }
        } else if (PeerLcpRequestOrTerminate(f)) {
            break;
        }
    }
}

void PppDialClient::RunIpcpFirst()
{
    m_io.Note(2, "/* The period of negotiation in NCP */");
    const Poll p = WaitForRequest(kPppProtocolIpcp, timing.ipcpFirstWait, 0);
    m_phase = p == Poll::Stopped ? Phase::Tail : p == Poll::Frame ? Phase::PeerIpcp : Phase::OwnIpcp;
}

void PppDialClient::RunOwnIpcp()
{
    PppFrameFields f;
    if (m_ipcpFirstEntry) {
        m_ipcpFirstEntry = false;
        m_ipcpCounter = 3;
        m_ipcpRetryId = "03";
        m_ipcp.ownAddress.present = 1;
        m_ipcp.ownDns1.present = m_settings.dnsNumber >= 1;
        m_ipcp.ownDns2.present = m_settings.dnsNumber >= 2;
        m_ipcpRetryOptions = OwnIpcpOptions();
        SendFrame(kPppProtocolIpcp, "01", m_ipcpRetryId, m_ipcpRetryOptions, false);
    }
    m_ipcpRetries = 0;
    auto lastSend = m_io.Now();
    m_phase = Phase::Settle;
    for (;;) {
        const Poll p = NextFrame(m_phaseStart + Ms(timing.ipcpTotal), timing.ipcpTotal, f,
            std::max(lastSend, m_lastActivity) + Ms(timing.ipcpRepeat));
        if (p == Poll::Stopped) {
            m_phase = Phase::Tail;
            break;
        }
        if (p == Poll::Timeout) {
            if (m_io.Now() >= m_phaseStart + Ms(timing.ipcpTotal) || m_ipcpRetries > 10 || DialEnded()) {
                m_failed = true;
                break;
            }
            SendFrame(kPppProtocolIpcp, "01", m_ipcpRetryId, m_ipcpRetryOptions, false);
            ++m_ipcpRetries;
            lastSend = m_io.Now();
            continue;
        }
        if (f.protocol == kPppProtocolIpcp) {
            if (f.code == "01") {
                Hold(f);
                m_phase = Phase::PeerIpcp;
                break;
            }
            if (f.code == "02") {
                if (RefuseImpossibleAddress(f.data))
                    break;
                AdoptIpcpValues(f.data, m_ipcp);
                m_ownIpcpAcked = true;
                m_phase = m_peerAcked ? Phase::Settle : Phase::PeerIpcp;
                break;
            }
            if ((f.code == "03" || f.code == "04") && !IpcpNakOrReject(f)) {
                m_failed = true;
                break;
            }
            lastSend = m_io.Now();
        } else if (PeerLcpRequestOrTerminate(f)) {
            break;
        }
    }
}

void PppDialClient::RunPeerIpcp()
{
    PppFrameFields f;
    std::string listA, listB;
    // The peer's own addresses are learnt anew; ours stay.
    m_ipcp.peerAddress = m_ipcp.peerDns1 = m_ipcp.peerDns2 = IpcpAddressState::Entry{};
    m_peerAcked = 0;
    m_phase = Phase::Tail;
    for (;;) {
        const Poll p = NextFrame(m_phaseStart + Ms(timing.phaseTotal), timing.peerIpcpIdle, f);
        if (p != Poll::Frame) {
            m_failed = p == Poll::Timeout;
            break;
        }
        if (f.protocol == kPppProtocolIpcp) {
            if (f.code == "01") {
                if (ParsePeerIpcpRequest(f.data, listA, listB, m_ipcp) == PeerRequestVerdict::Reject) {
                    Answer(PppConfigureReject(f, listA), false);
                    continue;
                }
                // A peer asking for 0.0.0.0 wants to be given an address; acked, it
                // has none and closes IPCP again.
                if (m_ipcp.peerAddress.present && m_ipcp.peerAddress.address == Ipv4Zero()) {
                    Answer(PppConfigureNak(f, kPppPeerAddressNak), false);
                    continue;
                }
                Answer(PppConfigureAck(f), false);
                m_peerAcked = 1;
                m_phase = m_ownIpcpAcked ? Phase::Settle : Phase::OwnIpcp;
                break;
            }
            if (f.code == "02") {
                // The Ack of our own request, come while the peer's is
                // still being settled. Dropped, our request would go
                // out again, and a peer whose IPCP is open restarts it
                // on every request: the two would take turns for ever.
                // Only the peer's own request is left to answer here.
                if (RefuseImpossibleAddress(f.data))
                    break;
                AdoptIpcpValues(f.data, m_ipcp);
                m_ownIpcpAcked = true;
                continue;
            }
            if ((f.code == "03" || f.code == "04") && !IpcpNakOrReject(f)) {
                m_failed = true;
                break;
            }
        } else if (PeerLcpRequestOrTerminate(f)) {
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
        if (f.protocol == kPppProtocolIpcp && f.code == "01") {
            Hold(f);
            next = Phase::PeerIpcp;
            break;
        }
        if (PeerLcpRequestOrTerminate(f)) {
            next = m_phase;
            break;
        }
    }
    m_phase = m_failed && next == Phase::Up ? Phase::Tail : next;
}

void PppDialClient::ResetNegotiation(const PppDialSettings& settings)
{
    m_settings = settings;
    m_failed = false;
    m_phase = Phase::Tail;
    m_ownLcpAcked = false;
    m_peerAcked = 0;
    m_ipcpFirstEntry = true;
    m_ownIpcpAcked = false;
    m_ipcpRetryOptions.clear();
    m_ipcpRetryId.clear();
    m_ipcpRetries = 0;
    m_ownLcpSentAt.reset();
    m_ownLcpId.clear();
    m_ownLcpData.clear();
    m_ownLcpRepeats = 0;
    m_refusedAddress.clear();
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
    if (!AtStep("/* Use ATD*99# to dial up with defined PDP context */", "ATD*99#", "", timing.atStep, &afterDial)) {
        m_failed = m_io.Running();
    } else {
        m_io.Note(2, "/* After this row will be into the process of negotiations */");
        m_io.Note(2, "/* The sent and received data below will be hexadecimal mode except the information of the "
                     "status about port pins */");
        m_io.Note(2, "/* The period of negotiation in LCP */");
        StartWatching(false);
        FeedReceived(afterDial);
        m_phase = Phase::FirstLcp;
    }
    return Negotiate();
}

PppDialResult PppDialClient::Negotiate()
{
    PppDialResult result;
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

    result.lcp = m_lcp;
    result.lcp.ownMagic = m_ownMagic;
    result.ipcp = m_ipcp;
    if (m_phase == Phase::Up && !m_failed && m_io.Running()) {
        result.outcome = PppDialOutcome::Up;
        return result;
    }
    const bool stopped = !m_io.Running();
    result.outcome = stopped ? PppDialOutcome::Stopped : PppDialOutcome::Failed;
    result.message = stopped ? "" : kPppDialFailed;
    if (!stopped && !m_terminated && m_moduleEnded)
        result.message = kPppDialNoCarrier;
    else if (!stopped && !m_terminated && m_carrierLost)
        result.message = kPppDialCarrierLost;
    if (!stopped && !m_refusedAddress.empty())
        result.message += " The peer offered the IP address " + m_refusedAddress + ", which no host can have.";
    if (!stopped && !m_peerRefusal.empty()) {
        std::string why = m_peerRefusal;
        why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
        result.message += " " + why + ".";
    }
    // A module that said NO CARRIER, or whose carrier fell, has left data
    // mode: an escape would only cost the guard times.
    FailureTail(!m_moduleEnded && !m_carrierLost);
    return result;
}

PppDialResult PppDialClient::Renegotiate(const PppDialSettings& settings, const PppDialResult& link,
    const PppFrameFields& request, std::string_view pendingBytes)
{
    ResetNegotiation(settings);
    m_lcp = link.lcp;
    m_ipcp = link.ipcp;
    m_ownMagic = link.lcp.ownMagic;
    m_held.reset();
    m_peerRefusal.clear();
    m_terminated = false;
    // The link handed over right after the request's closing flag.
    StartWatching(true);
    const bool lcp = request.protocol == kPppProtocolLcp;
    if (lcp) {
        // RFC 1661's Opened state: the layer goes down, the peer's request
        // is answered as the dial answers it, ours goes out again once it is
        // acked, then authentication and IPCP as in the dial.
        m_io.Note(2, "/* The peer negotiates LCP again: the link is down until it is done */");
        m_io.Note(2, "/* The period of negotiation in LCP */");
        m_lcpOpened = false;
        m_phase = Phase::LcpLoop;
    } else {
        // IPCP alone: LCP stays open as it is; our own request goes afresh.
        m_io.Note(2, "/* The peer negotiates IPCP again: the link is down until it is done */");
        m_io.Note(2, "/* The period of negotiation in NCP */");
        m_lcpOpened = true;
        m_ipcp.Reset();
        m_phase = Phase::PeerIpcp;
    }
    Hold(request);
    FeedReceived(std::string(pendingBytes));
    return Negotiate();
}

bool PppDialClient::Terminate(const LcpOptionState& lcp, const std::function<void(const std::string&)>& step)
{
    const auto tell = [&step](const char* text) {
        if (step)
            step(text);
    };
    m_lcp = lcp;
    // Closing: echoes and protocols we do not run are no longer answered.
    m_lcpOpened = false;
    m_io.ClearReceived();
    // The link is up: a frame may be on its way; the next flag starts afresh.
    StartWatching(false);
    m_held.reset();
    m_peerRefusal.clear();
    m_io.Note(2, "/* Send the request of terminate */");
    SendFrame(kPppProtocolLcp, "05", "05", "", false);
    tell("LCP Terminate-Request sent");
    const auto start = m_io.Now();
    m_lastActivity = start;
    bool acked = false;
    PppFrameFields f;
    for (;;) {
        const Poll p = NextFrame(start + std::chrono::milliseconds(timing.phaseTotal), timing.phaseIdle, f);
        if (p != Poll::Frame)
            break;
        if (f.protocol == kPppProtocolLcp && f.code == "06") {
            acked = true;
            break;
        }
        // Both ends closing at once: the peer's request is answered, and
        // counts as its consent (RFC 1661's Closing state).
        if (f.protocol == kPppProtocolLcp && f.code == "05") {
            Answer(PppTerminateAck(f), false);
            acked = true;
            break;
        }
    }
    // The call ended with the Ack in the same read: the Ack counts.
    if (!acked && m_moduleEnded)
        acked = std::any_of(m_frames.begin(), m_frames.end(),
            [](const PppFrameFields& frame) { return frame.protocol == kPppProtocolLcp && frame.code == "06"; });
    if (acked) {
        tell("Terminate-Ack received");
        // Only the module's own line (its NO CARRIER, outside frames) says it
        // left data mode, perhaps in the read that brought the Ack; frames
        // still coming (an Echo-Request that crossed ours, a late datagram)
        // do not. A Stop ends this wait, never the way out of data mode: a
        // module left there answers nothing any more.
        const bool left = WaitUntil(m_io.Now() + std::chrono::milliseconds(timing.escapeWait),
            [this] { return m_moduleEnded || Said(ModuleLine::Ok); }, true);
        if (left) {
            tell("The module left data mode: line hung up");
        } else if (m_io.LineOpen()) {
            LeaveDataMode(tell);
        }
        RestoreAfterTerminate();
    } else if (m_moduleEnded && m_io.LineOpen()) {
        // The call ended before any Ack: the module is in command mode already.
        tell("No Terminate-Ack: the module reported NO CARRIER");
        RestoreAfterTerminate();
    } else {
        const bool stopped = m_io.LineOpen() && !m_io.Running();
        tell(!m_io.LineOpen() ? "No Terminate-Ack: the port is gone"
                : !stopped     ? "No Terminate-Ack: timed out"
                               : "Stopped before the Terminate-Ack came");
        // No answer (a peer gone, a Stop): the module is still in data mode
        // all the same, and would stay there with echo off and numeric
        // results for every later command. A lost port hears nothing.
        m_io.SetRecvAsHex(false);
        if (m_io.LineOpen()) {
            LeaveDataMode(tell);
            RestoreAfterTerminate();
            m_io.Note(2, "/* No Terminate-Ack came: the module was brought back to command mode */");
        }
    }
    return acked;
}

void PppDialClient::LeaveDataMode(const std::function<void(const char*)>& tell)
{
    tell("The module stayed in data mode: escaping with +++ and hanging up with ATH");
    m_io.SetRecvAsHex(false);
    EscapeToCommandMode();
    tell("Line hung up");
}

void PppDialClient::RestoreAfterTerminate()
{
    m_io.SetRecvAsHex(false);
    m_io.Note(2, "/* Use ATE1 to enable echo mode */");
    m_io.SendText("ATE1", true);
    const auto until = m_io.Now() + std::chrono::milliseconds(timing.restorePause);
    while (m_io.Now() < until && m_io.Running()) {
        std::string text, bytes;
        m_io.WaitReceived(until, text, bytes);
    }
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
        m_lcpOpened = true;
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
        m_ipcpCounter = 3;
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
                id = NextIpcpId();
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
    result.lcp.ownMagic = m_ownMagic;
    result.ipcp = m_ipcp;
    m_io.SetRecvAsHex(false);
    if (ok && m_io.Running()) {
        result.outcome = PppDialOutcome::Up;
        return result;
    }
    stopped = stopped || !m_io.Running();
    result.outcome = stopped ? PppDialOutcome::Stopped : PppDialOutcome::Failed;
    result.message = stopped ? "" : kPppPreambleFailed;
    FailureTail(true);
    return result;
}

} // namespace ulv
