// The dial client on a modem session against a scripted peer on a
// pseudo-terminal: it answers the AT preamble, CONNECTs on ATD*99#, then plays
// PPP as a real module and network may: frames in bursts, noise, a lost
// frame, an address no host can have.
#include "core/at/ModemSession.h"
#include "core/ppp/ChapResponse.h"
#include "core/ppp/PppDeframer.h"
#include "core/at/TerminalOutput.h"
#include "core/ppp/PppDialClient.h"
#include "core/ppp/PppFrameCodec.h"
#include "core/ppp/PppLink.h"
#include "core/ppp/PppOptions.h"
#include "core/ppp/PppUdp.h"
#include "state/CUlvenscopeApp.h"
#include "core/ppp/SessionPppLine.h"
#include "platform/Gui.h"

#include "common/EventLoopWait.h"
#include "common/TestEnv.h"
#include "serial/PtyPair.h"
#include "serial/SerialMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

using namespace ulv;

namespace {

QByteArray Bytes(const std::string& frameText)
{
    std::vector<std::uint8_t> b;
    HexTextToBytes(frameText, b);
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// An LCP frame as a peer sends it: every control byte escaped.
QByteArray LcpFrame(const char* code, int id, const std::string& data)
{
    char idText[4];
    std::snprintf(idText, sizeof idText, "%02X", id & 0xFF);
    return Bytes(EscapePppBytes(BuildPppFrame(kPppProtocolLcp, code, idText, data), 0, AccmFlags{}));
}

QByteArray IpcpFrame(const char* code, const std::string& id, const std::string& data)
{
    return Bytes(EscapePppBytes(BuildPppFrame(kPppProtocolIpcp, code, id, data), 0, AccmFlags{}));
}

// The peer's LCP Configure-Request: ACCM 0 and a magic number (27 bytes on the wire).
QByteArray PeerLcpRequest(int id)
{
    return LcpFrame("01", id, "020600000000" "0506" "5EA1C0DE");
}

// Where the peer ends or refuses the dial.
enum class PeerAct {
    None,
    TerminateInLcp,      // answers our LCP request with a Terminate-Request
    TerminateInIpcpWait, // acks our LCP request, then at once a Terminate-Request
    TerminateInSettle,   // acks our IPCP request, then at once a Terminate-Request
    ProtocolRejectLcp,   // answers our LCP request with a Protocol-Reject of LCP
    CodeRejectLcp,       // answers our LCP request with a Code-Reject of it
    NoCarrierInSettle,   // the call drops half a second after it acks our IPCP request
    SilentInLcp,         // answers no LCP request of ours
    IpcpTerminateInSettle, // acks our IPCP request, then at once an IPCP Terminate-Request
    NoCarrierSplitInSettle, // as NoCarrierInSettle, the NO CARRIER as "\r\n3" and 0.3 s later "\r\n"
    // Before its first answer in IPCP, an LCP Echo-Request whose data hold
    // CR LF "3" CR LF stalls 4 s right after those bytes, then ends.
    EchoStallsInIpcp,
};

// How the peer answers our Terminate-Request once the link is up.
enum class TerminateAnswer {
    Ack,
    AckThenEcho,      // an Echo-Request it sent crosses ours: it comes after the Ack; the module stays in data mode
    AckAndNoCarrier,  // the Ack and the module's NO CARRIER in one write
};

// What the peer does.
struct PeerScript {
    // Written with the CONNECT, in the same write.
    QByteArray withConnect;
    // The client's first so many LCP Configure-Requests get no answer, as if lost.
    int dropOwnLcpRequests = 0;
    // The address the peer's IPCP Nak offers the client (hex).
    std::string offeredAddress = "0A000002";
    PeerAct act = PeerAct::None;
    // The network ends the call (NO CARRIER) when the client acks a
    // Terminate-Request; without, the module stays in data mode.
    bool hangUpOnTerminateAck = true;
    // Our Terminate-Request goes unanswered.
    bool ignoreTerminate = false;
    // The escape is answered with OK and the call stays up until ATH, as
    // most real modules do (else with NO CARRIER).
    bool escapeAnswersOk = false;
    TerminateAnswer terminateAnswer = TerminateAnswer::Ack;
    // Its first LCP request asks for MS-CHAP (C223 80); refused, it asks
    // again with no authentication. The dial runs with AUTO for it.
    bool msChapThenPlain = false;
    // Renegotiating IPCP on the up link, it ends IPCP once we ack its request.
    bool ipcpTerminateInRenegotiation = false;
};

using PeerClock = std::chrono::steady_clock;

// The module and the network behind it on the master side of a pty.
class ScriptedPeer {
public:
    explicit ScriptedPeer(PeerScript script) : m_script(std::move(script)), m_offered(m_script.offeredAddress)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedPeer()
    {
        m_stop = true;
        m_thread.join();
    }
    QString SlavePath() const { return m_pty.SlavePath(); }
    // Every frame the client sent, in order.
    std::vector<PppFrameFields> FromClient()
    {
        std::lock_guard lock(m_lock);
        return m_fromClient;
    }
    // The command lines the client sent (with "+++" as one), and when.
    std::vector<std::pair<std::string, PeerClock::time_point>> Commands()
    {
        std::lock_guard lock(m_lock);
        return m_commands;
    }
    // When the peer's Terminate-Request went out, and the client's Ack came;
    // when the peer's Protocol- or Code-Reject went out; the last data byte
    // before "+++".
    std::optional<PeerClock::time_point> TerminateSentAt() { return Locked(m_terminateSent); }
    std::optional<PeerClock::time_point> TerminateAckedAt() { return Locked(m_terminateAcked); }
    std::optional<PeerClock::time_point> RejectSentAt() { return Locked(m_rejectSent); }
    std::optional<PeerClock::time_point> LastDataBeforeEscape() { return Locked(m_lastDataBeforeEscape); }
    // With the link up: the network ends it.
    void SendTerminateRequest() { SendTerminate(); }
    void HangUp()
    {
        m_hangUpNow = true;
    }
    // The call drops and the module says `words` (its NO CARRIER among
    // other lines, perhaps inside a frame it cut short) in one write.
    void HangUpSaying(const QByteArray& words, const QByteArray& tail = {})
    {
        {
            std::lock_guard lock(m_lock);
            m_hangUpWords = words;
            m_hangUpTail = tail;
        }
        m_hangUpNow = true;
    }
    // With the link up: the network ends IPCP; when the client's Ack came.
    void SendIpcpTerminateRequest()
    {
        {
            std::lock_guard lock(m_lock);
            m_ipcpTerminateSent = PeerClock::now();
        }
        Write(IpcpFrame("05", "43", ""));
    }
    bool InDataMode() const { return m_inData; }
    // The call drops and the module leaves data mode without a word: only
    // its carrier (DCD) says so.
    void DropCarrier() { m_leftData = true; }
    // With the link up: the peer negotiates again (RFC 1661's Opened state),
    // LCP from the start or IPCP alone, and offers `address` this time; with
    // `refuse` it answers our LCP request with a Code-Reject.
    void Renegotiate(bool lcp, const std::string& address, bool refuse)
    {
        {
            std::lock_guard lock(m_lock);
            m_offered = address;
            m_ipcpRequested = false;
            m_refuseLcp = refuse;
        }
        Write(lcp ? LcpFrame("01", 0x21, "020600000000" "0506" "0BADCAFE") : IpcpFrame("01", "07", "03060A000001"));
    }
    // The module is unplugged: the port hangs up.
    void PullPlug() { m_pullPlug = true; }
    std::optional<PeerClock::time_point> IpcpTerminateSentAt() { return Locked(m_ipcpTerminateSent); }
    std::optional<PeerClock::time_point> IpcpTerminateAckedAt() { return Locked(m_ipcpTerminateAcked); }
    void Write(const QByteArray& bytes) { m_pty.Write(bytes); }

private:
    std::optional<PeerClock::time_point> Locked(const std::optional<PeerClock::time_point>& at)
    {
        std::lock_guard lock(m_lock);
        return at;
    }
    void SendTerminate()
    {
        {
            std::lock_guard lock(m_lock);
            m_terminateSent = PeerClock::now();
        }
        Write(LcpFrame("05", 0x42, ""));
    }
    void Command(const std::string& line)
    {
        std::lock_guard lock(m_lock);
        m_commands.emplace_back(line, PeerClock::now());
    }

    void Run()
    {
        std::string line;
        bool data = false;
        PppDeframer deframer([this](const std::uint8_t* f, std::size_t n) { OnFrame(PppFrameFieldsOf(f, n)); }, {});
        QByteArray raw;
        PeerClock::time_point lastData = PeerClock::now();
        while (!m_stop) {
            if (m_pullPlug.exchange(false))
                m_pty.CloseMaster();
            if (data && (m_hangUpNow.exchange(false) || m_dropCall.exchange(false))) {
                // The network dropped the call: NO CARRIER, numeric as the client set it.
                data = false;
                raw.clear();
                std::lock_guard lock(m_lock);
                Write(m_hangUpWords);
                // The rest of the module's line comes in a write of its own.
                if (!m_hangUpTail.isEmpty())
                    m_tailAt = PeerClock::now() + std::chrono::milliseconds(300);
            }
            if (data && m_dropAt && PeerClock::now() >= *m_dropAt) {
                m_dropAt.reset();
                data = false;
                raw.clear();
                if (m_script.act == PeerAct::NoCarrierSplitInSettle) {
                    Write("\r\n3");
                    std::lock_guard lock(m_lock);
                    m_hangUpTail = "\r\n";
                    m_tailAt = PeerClock::now() + std::chrono::milliseconds(300);
                } else {
                    Write("3\r");
                }
            }
            if (m_tailAt && PeerClock::now() >= *m_tailAt) {
                m_tailAt.reset();
                std::lock_guard lock(m_lock);
                Write(m_hangUpTail);
            }
            if (m_leftData.exchange(false)) {
                data = false;
                raw.clear();
            }
            m_inData = data;
            const QByteArray in = m_pty.Read(1, 50);
            if (in.isEmpty())
                continue;
            if (data) {
                // The escape leaves data mode, as a module does after its guard time.
                raw += in;
                if (raw.contains("+++")) {
                    {
                        std::lock_guard lock(m_lock);
                        m_lastDataBeforeEscape = lastData;
                    }
                    Command("+++");
                    data = false;
                    raw.clear();
                    Write(m_script.escapeAnswersOk ? "0\r" : "3\r");
                    continue;
                }
                lastData = PeerClock::now();
                raw = raw.right(2);
                deframer.Feed(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size()));
                continue;
            }
            for (char c : in) {
                if (c == '\n')
                    continue;
                if (c != '\r') {
                    line += c;
                    continue;
                }
                Command(line);
                if (line == "ATD*99#") {
                    data = true;
                    deframer.Reset(PppReadStart::Text, PppLineMode::Data);
                    Write("1\r" + m_script.withConnect);
                } else if (line == "ATE0") {
                    Write("\r\nOK\r\n");
                } else if (!line.empty()) {
                    Write("0\r");
                }
                line.clear();
            }
        }
    }

    void OnFrame(const PppFrameFields& f)
    {
        std::string offered;
        bool refuseLcp = false;
        {
            std::lock_guard lock(m_lock);
            m_fromClient.push_back(f);
            offered = m_offered;
            refuseLcp = m_refuseLcp;
        }
        const PeerAct act = m_script.act;
        if (m_script.msChapThenPlain && f.protocol == kPppProtocolLcp && (f.code == "03" || f.code == "04")
            && f.identifier == "01") {
            Write(PeerLcpRequest(2));
            return;
        }
        if (m_script.ipcpTerminateInRenegotiation && f.protocol == kPppProtocolIpcp && f.code == "02"
            && f.identifier == "07") {
            SendIpcpTerminateRequest();
            return;
        }
        if (f.protocol == kPppProtocolLcp && f.code == "06") {
            {
                std::lock_guard lock(m_lock);
                if (!m_terminateAcked)
                    m_terminateAcked = PeerClock::now();
            }
            if (m_script.hangUpOnTerminateAck)
                m_dropCall = true;
            return;
        }
        if (f.protocol == kPppProtocolLcp && f.code == "01"
            && ((!m_acted
                    && (act == PeerAct::TerminateInLcp || act == PeerAct::ProtocolRejectLcp
                        || act == PeerAct::CodeRejectLcp))
                || refuseLcp)) {
            m_acted = true;
            if (act == PeerAct::TerminateInLcp && !refuseLcp) {
                SendTerminate();
                return;
            }
            {
                std::lock_guard lock(m_lock);
                m_rejectSent = PeerClock::now();
            }
            // The rejected packet: code, identifier, length, data.
            char length[8];
            std::snprintf(length, sizeof length, "%04X", unsigned(f.data.size() / 2 + 4));
            const std::string packet = "01" + f.identifier + length + f.data;
            Write(act == PeerAct::ProtocolRejectLcp && !refuseLcp ? LcpFrame("08", 0x31, "C021" + packet)
                                                                  : LcpFrame("07", 0x31, packet));
            return;
        }
        if (f.protocol == kPppProtocolLcp && f.code == "01") {
            if (act == PeerAct::SilentInLcp)
                return;
            if (m_droppedLcp < m_script.dropOwnLcpRequests) {
                ++m_droppedLcp;
                return;
            }
            Write(LcpFrame("02", PppHexPairToByte(f.identifier), f.data));
            if (act == PeerAct::TerminateInIpcpWait && !std::exchange(m_acted, true))
                SendTerminate();
        } else if (f.protocol == kPppProtocolLcp && f.code == "05") {
            if (m_script.ignoreTerminate)
                return;
            QByteArray answer = LcpFrame("06", PppHexPairToByte(f.identifier), "");
            if (m_script.terminateAnswer == TerminateAnswer::AckThenEcho)
                answer += LcpFrame("09", 0x51, "5EA1C0DE");
            if (m_script.terminateAnswer == TerminateAnswer::AckAndNoCarrier) {
                answer += "3\r";
                m_leftData = true;
            }
            Write(answer);
        } else if (f.protocol == kPppProtocolIpcp && f.code == "06") {
            std::lock_guard lock(m_lock);
            if (!m_ipcpTerminateAcked)
                m_ipcpTerminateAcked = PeerClock::now();
        } else if (f.protocol == kPppProtocolIpcp && f.code == "01") {
            if (act == PeerAct::EchoStallsInIpcp && !std::exchange(m_acted, true)) {
                // Sent raw, as a peer whose ACCM is 0 sends CR and LF.
                LcpOptionState accm0;
                accm0.accmSeen = 1;
                std::vector<std::uint8_t> wire;
                HexTextToBytes(EscapePppBytes(BuildPppFrame(kPppProtocolLcp, "09", "61", "00000000" "0D0A330D0A"), 1,
                                   AccmFlags{}),
                    wire);
                const QByteArray echo(reinterpret_cast<const char*>(wire.data()), qsizetype(wire.size()));
                const qsizetype stall = echo.indexOf("\r\n3\r\n") + 5;
                Write(echo.left(stall));
                // The peer's line stalls: what the client sends meanwhile waits.
                std::this_thread::sleep_for(std::chrono::seconds(4));
                Write(echo.mid(stall));
            }
            QByteArray answer = f.data == "0306" + offered ? IpcpFrame("02", f.identifier, f.data)
                                                            : IpcpFrame("03", f.identifier, "0306" + offered);
            // The peer's own IPCP request, once per negotiation, beside its first answer.
            bool request = false;
            {
                std::lock_guard lock(m_lock);
                request = !std::exchange(m_ipcpRequested, true);
            }
            if (request)
                answer += IpcpFrame("01", "01", "03060A000001");
            Write(answer);
            if (act == PeerAct::TerminateInSettle && f.data == "0306" + offered && !std::exchange(m_acted, true))
                SendTerminate();
            if (act == PeerAct::IpcpTerminateInSettle && f.data == "0306" + offered && !std::exchange(m_acted, true))
                SendIpcpTerminateRequest();
            if ((act == PeerAct::NoCarrierInSettle || act == PeerAct::NoCarrierSplitInSettle)
                && f.data == "0306" + offered && !std::exchange(m_acted, true))
                m_dropAt = PeerClock::now() + std::chrono::milliseconds(500);
        }
    }

    PtyPair m_pty;
    PeerScript m_script;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<PppFrameFields> m_fromClient;
    int m_droppedLcp = 0;
    // The address offered now, and whether our LCP request is refused
    // (both changed by a renegotiation).
    std::string m_offered;
    bool m_refuseLcp = false;
    bool m_ipcpRequested = false;
    bool m_acted = false;
    std::atomic<bool> m_hangUpNow{false};
    std::atomic<bool> m_dropCall{false};
    std::atomic<bool> m_leftData{false};
    std::atomic<bool> m_inData{false};
    std::atomic<bool> m_pullPlug{false};
    // Only the peer's thread uses it.
    std::optional<PeerClock::time_point> m_dropAt;
    QByteArray m_hangUpWords = "3\r";
    QByteArray m_hangUpTail;
    // When the tail of a split NO CARRIER goes out (the peer's thread's own).
    std::optional<PeerClock::time_point> m_tailAt;
    std::optional<PeerClock::time_point> m_ipcpTerminateSent, m_ipcpTerminateAcked;
    std::vector<std::pair<std::string, PeerClock::time_point>> m_commands;
    std::optional<PeerClock::time_point> m_terminateSent, m_terminateAcked, m_rejectSent, m_lastDataBeforeEscape;
};

// Runs fn on a worker while this thread serves the session's events.
template <class Fn>
auto OnWorker(Fn fn)
{
    auto future = std::async(std::launch::async, fn);
    if (!test::RunEventsUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            200000)) {
        // The worker holds references into the test: it cannot be left behind.
        std::fprintf(stderr, "FATAL: the dial overran its 200 s wait\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return future.get();
}

// Holds the link's calls for the user-interface thread until Release: the
// dial's end among them, with the up link's take-over. What happens meanwhile
// falls between the dial and the up link, however briefly that lasts in the
// program.
class HeldHandOver {
public:
    explicit HeldHandOver(PppLink& link) : m_link(link)
    {
        link.seams.post = [this](std::function<void()> call) {
            std::lock_guard lock(m_lock);
            if (m_holding)
                m_calls.push_back(std::move(call));
            else
                Gui::Post(std::move(call));
        };
    }
    // The session (and its workers) must be shut down first.
    ~HeldHandOver() { m_link.seams.post = nullptr; }
    // The dial's worker has ended, its end told to no one yet.
    bool Waiting()
    {
        std::lock_guard lock(m_lock);
        return !m_calls.empty() && m_link.Running() == 0;
    }
    void Release()
    {
        std::deque<std::function<void()>> calls;
        {
            std::lock_guard lock(m_lock);
            m_holding = false;
            calls.swap(m_calls);
        }
        for (const auto& call : calls)
            call();
    }

private:
    PppLink& m_link;
    std::mutex m_lock;
    bool m_holding = true;
    std::deque<std::function<void()>> m_calls;
};

std::vector<PppFrameFields> Of(const std::vector<PppFrameFields>& frames, std::string_view protocol,
    std::string_view code)
{
    std::vector<PppFrameFields> out;
    std::copy_if(frames.begin(), frames.end(), std::back_inserter(out),
        [&](const PppFrameFields& f) { return f.protocol == protocol && f.code == code; });
    return out;
}

QByteArray Burst(int count, int firstId = 1)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += PeerLcpRequest(firstId + i);
    return out;
}

TEST(PppScriptedPeer, TheDialCopesWithWhatAPeerMaySend)
{
    PppDebugLog::SetPath((test::TempHome() + "/ulvenscoper.log").toStdString());
    struct Case {
        const char* name;
        PeerScript script;
        // What the client must have done.
        std::function<void(const PppDialResult&, const std::vector<PppFrameFields>& sent)> expect;
    };
    // Every request of a burst is acknowledged, each with its own identifier.
    const auto everyRequestAcked = [](int count) {
        return [count](const PppDialResult& result, const std::vector<PppFrameFields>& sent) {
            EXPECT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
            std::multiset<int> acked;
            for (const PppFrameFields& f : Of(sent, kPppProtocolLcp, "02"))
                acked.insert(PppHexPairToByte(f.identifier));
            std::multiset<int> asked;
            for (int i = 1; i <= count; ++i)
                asked.insert(i & 0xFF);
            EXPECT_EQ(acked, asked);
            EXPECT_EQ(result.ipcp.ownAddress.address, (std::array<std::uint8_t, 4>{10, 0, 0, 2}));
        };
    };
    QByteArray noise(70000, 'A');
    Case cases[] = {
        {"a burst of 60 requests", {Burst(60)}, everyRequestAcked(60)},
        {"a burst of 100 requests", {Burst(100)}, everyRequestAcked(100)},
        {"a burst of 10000 requests", {Burst(10000)}, everyRequestAcked(10000)},
        {"70 kB without a flag, then a request", {noise + PeerLcpRequest(7)},
            [](const PppDialResult& result, const std::vector<PppFrameFields>& sent) {
                EXPECT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
                const auto acks = Of(sent, kPppProtocolLcp, "02");
                ASSERT_EQ(acks.size(), 1u);
                EXPECT_EQ(acks.front().identifier, "07");
            }},
        {"the first request of ours lost", {PeerLcpRequest(1), 1},
            [](const PppDialResult& result, const std::vector<PppFrameFields>& sent) {
                EXPECT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
                // Sent again, unchanged, after the restart time.
                const auto requests = Of(sent, kPppProtocolLcp, "01");
                ASSERT_EQ(requests.size(), 2u);
                EXPECT_EQ(requests[1].identifier, requests[0].identifier);
                EXPECT_EQ(requests[1].data, requests[0].data);
            }},
        {"an IPCP Nak offering 255.255.255.255", {PeerLcpRequest(1), 0, "FFFFFFFF"},
            [](const PppDialResult& result, const std::vector<PppFrameFields>& sent) {
                EXPECT_EQ(result.outcome, PppDialOutcome::Failed);
                EXPECT_NE(result.message.find("255.255.255.255"), std::string::npos) << result.message;
                for (const PppFrameFields& f : Of(sent, kPppProtocolIpcp, "01"))
                    EXPECT_EQ(f.data.find("FFFFFFFF"), std::string::npos) << "the address was asked for: " << f.data;
            }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(c.script);
        ModemSession session;
        ASSERT_EQ(session.Open(peer.SlavePath(), 115200, 8, 1, 'N', 0, 2048), ModemSession::OpenResult::Opened);
        SessionPppLine line(session, [] { return true; });
        PppDialClient client(line);
        // The waits that only end a quiet phase are shortened; the restart
        // time of a lost request stays what a peer sees.
        client.timing.ipcpFirstWait = 300;
        client.timing.settleIdle = 300;
        PppDialSettings settings;
        settings.pdpCommand = "AT+CGDCONT=1,\"IP\",\"cmnet\"";
        settings.dnsNumber = 0;
        const PppDialResult result = OnWorker([&] { return client.Dial(settings); });
        c.expect(result, peer.FromClient());
        if (result.outcome != PppDialOutcome::Up) {
            // A failed dial leaves the terminal showing text.
            EXPECT_EQ(session.m_bShowRxHex.load(), 0);
        }
        session.Shutdown();
    }
}

} // namespace

namespace {

// Terminal notes, as the user reads them.
struct TerminalNotes : TerminalSink {
    TerminalNotes() { SetTerminalSink(this); }
    ~TerminalNotes() override { SetTerminalSink(nullptr); }
    void OnTerminalOutput(int kind, const QByteArray& t) override
    {
        std::lock_guard lock(m_lock);
        if (kind == kTerminalNote)
            text += t.toStdString();
    }
    std::string Text()
    {
        FlushTerminalOutput();
        std::lock_guard lock(m_lock);
        return text;
    }
    std::mutex m_lock;
    std::string text;
};

// A datagram to the client's 10.0.0.2 from 10.0.0.1, as PPP frame bytes on
// the wire; `spoil` changes the frame (address through data, FCS not yet
// added) before its FCS is computed, `spoilWire` the bytes on the wire.
// The same as a peer with an ACCM of 0 sends it: CR and LF raw inside the frame.
QByteArray RawDatagram(const std::string& payload)
{
    LcpOptionState accm0;
    accm0.accmSeen = 1;
    const PppUdpFrame built = BuildPppUdpFrame({{10, 0, 0, 1}, {10, 0, 0, 2}, "7", "4321", payload}, accm0);
    return QByteArray(reinterpret_cast<const char*>(built.wire.data()), qsizetype(built.wire.size()));
}

QByteArray Datagram(const std::string& payload, const std::function<void(std::vector<std::uint8_t>&)>& spoil = {},
    const std::function<void(QByteArray&)>& spoilWire = {}, Ipv4Address to = {10, 0, 0, 2})
{
    const PppUdpFrame built = BuildPppUdpFrame({{10, 0, 0, 1}, to, "7", "4321", payload}, LcpOptionState{});
    std::vector<std::uint8_t> frame;
    HexTextToBytes(built.frameText, frame);
    // Without the flags and the FCS.
    frame = std::vector<std::uint8_t>(frame.begin() + 1, frame.end() - 3);
    if (spoil)
        spoil(frame);
    const std::uint16_t fcs = Fcs16(frame.data(), frame.size());
    frame.push_back(std::uint8_t(fcs & 0xFF));
    frame.push_back(std::uint8_t(fcs >> 8));
    QByteArray wire("\x7E");
    for (std::uint8_t b : frame) {
        if (b < 0x20 || b == 0x7E || b == 0x7D) {
            wire += '\x7D';
            wire += char(b ^ 0x20);
        } else {
            wire += char(b);
        }
    }
    wire += '\x7E';
    if (spoilWire)
        spoilWire(wire);
    return wire;
}

void Put16(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v)
{
    f[at] = std::uint8_t(v >> 8);
    f[at + 1] = std::uint8_t(v & 0xFF);
}

// Frame offsets: address 0, control 1, protocol 2-3, IP header from 4, UDP from 24.
void FixIpChecksum(std::vector<std::uint8_t>& f)
{
    Put16(f, 14, 0);
    Put16(f, 14, IpHeaderChecksum(f.data() + 4));
}

bool Sent(const std::vector<std::pair<std::string, PeerClock::time_point>>& commands, const std::string& line,
    PeerClock::time_point after = {})
{
    return std::any_of(commands.begin(), commands.end(), [&](const auto& c) { return c.first == line && c.second >= after; });
}

} // namespace

// The link follows the peer to the end: a Terminate-Request in any phase is
// acked at once, an up link the far side ends is shown down with the module
// restored, a refusal the dial cannot get past ends it at once, and only
// checked datagrams are delivered. The peer negotiating again on the up link
// brings it up again with the new address, or down with the module
// restored; a dial stopped and then left by the program's exit brings the
// module back to command mode before the port closes. Each row is a test of
// its own, so that the rows run side by side.

namespace {

enum class Then {
    Nothing,
    PeerTerminates,
    PeerHangsUp,
    CarrierDrops,
    PeerTerminatesStaysInData,
    WeTerminateUnanswered,
    Data,
    RenegotiatesLcp,
    RenegotiatesIpcp,
    RenegotiationRefused,
    SendWhileEnding,
    ChapRefused,
    // Not up: Stop pressed in LCP, then the program ends.
    StopThenExit,
    CarrierDropsInLcp,
    HangUpWithANotice,
    HangUpInsideAFrame,
    WeTerminate,
    ChapChallenge,
    IpcpTerminates,
    IpcpTerminatesInRenegotiation,
    ProtocolRejectsIpcp,
    TerminatesAgainWhileEnding,
    IpcpTerminatesDuringOurTerminate,
    SendsOverTheMru,
    // The port hangs up as the dial reports up, before the up link takes over.
    PortLostAtHandOver,
    HangUpSplit,
    HangUpCutFrameQuiet,
    // A datagram of counter lines, one byte per read as a slow line brings it.
    SlowCounterDatagram,
    // A frame that stalls after the module's kind of lines, the module in data mode.
    StalledFrameInData,
    // ... and goes on with more counter lines and its flag after the AT.
    StalledFrameGoesOnAfterTheAt,
    // ... while the peer ends the link.
    StalledFrameGoesOnAndThePeerTerminates,
    // Our Terminate while a datagram of counter lines arrives a byte at a time.
    TerminateWhileADatagramArrives,
    // ... and stalls a second after a line: no Ack ever, or the Ack right
    // behind the datagram and the module's NO CARRIER 1.5 s later.
    TerminateWhileADatagramStallsUnanswered,
    TerminateWhileADatagramStallsThenAck,
    // The dial came up past a stalled Echo-Request: the check's AT met silence.
    EchoStalledInTheDial,
    // A datagram of text lines cut inside its third line, the module's "3\r"
    // glued to the cut, a byte per read.
    HangUpGluedAfterTextLines,
    // A frame cut after a printable byte, the module's NO CARRIER as "3\r\n"
    // after a "^" report, a byte per read.
    HangUpCutFrameBytewise,
    // Another task holds the module when the call ends: NO CARRIER read
    // inside a cut frame, or heard outside frames.
    InferredEndWhileATaskHoldsTheModule,
    HeardEndWhileATaskHoldsTheModule,
};
struct LinkCase {
    const char* name;
    PeerScript script;
    Then then;
    // The dial's end (for the acts during the dial).
    PppDialOutcome dialOutcome;
    const char* messagePart;
};
PeerScript LinkScript(PeerAct act, bool hangUp = true, bool ignoreTerminate = false, bool escapeAnswersOk = false,
    TerminateAnswer terminateAnswer = TerminateAnswer::Ack)
{
    PeerScript s{PeerLcpRequest(1)};
    s.act = act;
    s.hangUpOnTerminateAck = hangUp;
    s.ignoreTerminate = ignoreTerminate;
    s.escapeAnswersOk = escapeAnswersOk;
    s.terminateAnswer = terminateAnswer;
    return s;
}

const std::vector<LinkCase>& LinkCases()
{
    static const std::vector<LinkCase> cases = {
        {"Terminate-Request in LCP", LinkScript(PeerAct::TerminateInLcp), Then::Nothing, PppDialOutcome::Failed, kPppDialFailed},
        {"Terminate-Request in the IPCP wait", LinkScript(PeerAct::TerminateInIpcpWait), Then::Nothing, PppDialOutcome::Failed,
            kPppDialFailed},
        {"Terminate-Request in the settle", LinkScript(PeerAct::TerminateInSettle), Then::Nothing, PppDialOutcome::Failed,
            kPppDialFailed},
        {"Protocol-Reject of LCP", LinkScript(PeerAct::ProtocolRejectLcp), Then::Nothing, PppDialOutcome::Failed,
            "Protocol-Reject"},
        {"Code-Reject of our Configure-Request", LinkScript(PeerAct::CodeRejectLcp), Then::Nothing, PppDialOutcome::Failed,
            "Configure-Request (code 01) with a Code-Reject"},
        {"up, the peer's Terminate-Request", LinkScript(PeerAct::None), Then::PeerTerminates, PppDialOutcome::Up,
            kPppPeerTerminated},
        {"up, NO CARRIER", LinkScript(PeerAct::None), Then::PeerHangsUp, PppDialOutcome::Up, kPppNoCarrier},
        {"up, the carrier drops", LinkScript(PeerAct::None), Then::CarrierDrops, PppDialOutcome::Up, kPppCarrierLost},
        {"up, Terminate-Request and the module stays in data mode", LinkScript(PeerAct::None, false), Then::PeerTerminatesStaysInData,
            PppDialOutcome::Up, kPppPeerTerminated},
        {"up, Terminate-Request, the module stays in data mode and answers the escape with OK",
            LinkScript(PeerAct::None, false, false, true), Then::PeerTerminatesStaysInData, PppDialOutcome::Up, kPppPeerTerminated},
        {"up, our Terminate unanswered", LinkScript(PeerAct::None, true, true), Then::WeTerminateUnanswered, PppDialOutcome::Up,
            nullptr},
        {"up, data frames", LinkScript(PeerAct::None), Then::Data, PppDialOutcome::Up, nullptr},
        {"up, the peer negotiates LCP again", LinkScript(PeerAct::None), Then::RenegotiatesLcp, PppDialOutcome::Up, nullptr},
        {"up, the peer negotiates IPCP again", LinkScript(PeerAct::None), Then::RenegotiatesIpcp, PppDialOutcome::Up, nullptr},
        {"up, the peer negotiates again and refuses our LCP request", LinkScript(PeerAct::None), Then::RenegotiationRefused,
            PppDialOutcome::Up, "Code-Reject"},
        {"up, Send while the link ends", LinkScript(PeerAct::None, false), Then::SendWhileEnding, PppDialOutcome::Up,
            kPppPeerTerminated},
        {"up, the peer refuses our answer to a new CHAP challenge", LinkScript(PeerAct::None), Then::ChapRefused,
            PppDialOutcome::Up, kPppAuthFailed},
        {"Stop in LCP, then the exit", [] {
             PeerScript s{PeerLcpRequest(1)};
             s.dropOwnLcpRequests = 1000; // the dial stays in LCP
             return s;
         }(),
            Then::StopThenExit, PppDialOutcome::Stopped, nullptr},
        // -- rows of the dial's and receiver's words --
        {"NO CARRIER in the settle", LinkScript(PeerAct::NoCarrierInSettle), Then::Nothing, PppDialOutcome::Failed,
            kPppDialNoCarrier},
        {"the carrier drops in LCP", LinkScript(PeerAct::SilentInLcp), Then::CarrierDropsInLcp, PppDialOutcome::Failed,
            kPppDialCarrierLost},
        {"up, NO CARRIER and a notice in one read", LinkScript(PeerAct::None), Then::HangUpWithANotice, PppDialOutcome::Up,
            kPppNoCarrier},
        {"up, NO CARRIER inside an open frame", LinkScript(PeerAct::None), Then::HangUpInsideAFrame, PppDialOutcome::Up,
            kPppNoCarrier},
        {"up, our Terminate crossing an Echo-Request", LinkScript(PeerAct::None, false, false, false, TerminateAnswer::AckThenEcho),
            Then::WeTerminate, PppDialOutcome::Up, nullptr},
        {"up, the Terminate-Ack and NO CARRIER in one read",
            LinkScript(PeerAct::None, false, false, false, TerminateAnswer::AckAndNoCarrier), Then::WeTerminate,
            PppDialOutcome::Up, nullptr},
        {"the port lost at the hand-over to the up link", LinkScript(PeerAct::None), Then::PortLostAtHandOver,
            PppDialOutcome::Failed, kPppDialFailed},
        {"up, a CHAP re-challenge", LinkScript(PeerAct::None), Then::ChapChallenge, PppDialOutcome::Up, nullptr},
        {"up, the peer's IPCP Terminate-Request", LinkScript(PeerAct::None), Then::IpcpTerminates, PppDialOutcome::Up,
            kPppIpcpTerminated},
        {"IPCP Terminate-Request in the settle", LinkScript(PeerAct::IpcpTerminateInSettle), Then::Nothing,
            PppDialOutcome::Failed, kPppDialFailed},
        {"up, IPCP renegotiated and ended by the peer in the middle", [&] {
             PeerScript s = LinkScript(PeerAct::None);
             s.ipcpTerminateInRenegotiation = true;
             return s;
         }(),
            Then::IpcpTerminatesInRenegotiation, PppDialOutcome::Up, kPppDialFailed},
        {"an Echo-Request stalled after CR LF 3 CR LF while IPCP is negotiated", LinkScript(PeerAct::EchoStallsInIpcp),
            Then::EchoStalledInTheDial, PppDialOutcome::Up, nullptr},
        {"MS-CHAP refused, then a request with no authentication", [] {
             PeerScript s{LcpFrame("01", 1, "020600000000" "0305C22380" "0506" "5EA1C0DE")};
             s.msChapThenPlain = true;
             return s;
         }(),
            Then::Nothing, PppDialOutcome::Up, nullptr},
        // -- rows of the up link's answers --
        {"up, a Protocol-Reject of IPCP", LinkScript(PeerAct::None), Then::ProtocolRejectsIpcp, PppDialOutcome::Up,
            "The PPP link was ended: the peer rejected the protocol IPCP (8021) with a Protocol-Reject!"},
        {"up, the peer's Terminate-Request sent again while the link ends", LinkScript(PeerAct::None, false),
            Then::TerminatesAgainWhileEnding, PppDialOutcome::Up, kPppPeerTerminated},
        {"up, the peer's IPCP Terminate-Request, again during our Terminate",
            LinkScript(PeerAct::None, true, true), Then::IpcpTerminatesDuringOurTerminate, PppDialOutcome::Up,
            kPppIpcpTerminated},
        {"up, a datagram over the peer's MRU", [] {
             PeerScript s{LcpFrame("01", 1, "01040064" "020600000000" "0506" "5EA1C0DE")};
             return s;
         }(),
            Then::SendsOverTheMru, PppDialOutcome::Up, nullptr},
        // -- the call's end however it arrives --
        {"up, NO CARRIER split over two reads", LinkScript(PeerAct::None), Then::HangUpSplit, PppDialOutcome::Up, kPppNoCarrier},
        {"NO CARRIER split over two reads in the settle", LinkScript(PeerAct::NoCarrierSplitInSettle), Then::Nothing,
            PppDialOutcome::Failed, kPppDialNoCarrier},
        {"up, a cut frame, a notice and NO CARRIER, then nothing more", LinkScript(PeerAct::None), Then::HangUpCutFrameQuiet,
            PppDialOutcome::Up, kPppNoCarrier},
        {"Terminate-Request in LCP, the module stays in data mode", LinkScript(PeerAct::TerminateInLcp, false), Then::Nothing,
            PppDialOutcome::Failed, kPppDialFailed},
        // -- data never ends the link --
        {"up, a datagram of counter lines on a byte-per-read line", LinkScript(PeerAct::None), Then::SlowCounterDatagram,
            PppDialOutcome::Up, nullptr},
        {"up, a stalled frame ending in NO CARRIER, the module in data mode", LinkScript(PeerAct::None),
            Then::StalledFrameInData, PppDialOutcome::Up, nullptr},
        {"up, a stalled frame of counter lines that goes on after the AT", LinkScript(PeerAct::None),
            Then::StalledFrameGoesOnAfterTheAt, PppDialOutcome::Up, nullptr},
        {"up, a stalled frame goes on after the AT and the peer ends the link meanwhile", LinkScript(PeerAct::None),
            Then::StalledFrameGoesOnAndThePeerTerminates, PppDialOutcome::Up, kPppPeerTerminated},
        {"up, our Terminate while a datagram of counter lines arrives", LinkScript(PeerAct::None, true, true),
            Then::TerminateWhileADatagramArrives, PppDialOutcome::Up, nullptr},
        {"up, our Terminate while a datagram stalls after a line, no Ack", LinkScript(PeerAct::None, true, true),
            Then::TerminateWhileADatagramStallsUnanswered, PppDialOutcome::Up, nullptr},
        {"up, our Terminate while a datagram stalls after a line, the Ack behind it", LinkScript(PeerAct::None, true, true),
            Then::TerminateWhileADatagramStallsThenAck, PppDialOutcome::Up, nullptr},
        {"up, a datagram of text lines cut in its third line, then 3 CR glued to it", LinkScript(PeerAct::None),
            Then::HangUpGluedAfterTextLines, PppDialOutcome::Up, kPppNoCarrier},
        {"up, a cut frame, a ^ report and NO CARRIER as 3 CR LF, a byte per read", LinkScript(PeerAct::None),
            Then::HangUpCutFrameBytewise, PppDialOutcome::Up, kPppNoCarrier},
        {"up, NO CARRIER inside a cut frame while another task holds the module", LinkScript(PeerAct::None),
            Then::InferredEndWhileATaskHoldsTheModule, PppDialOutcome::Up, kPppNoCarrier},
        {"up, NO CARRIER while another task holds the module", LinkScript(PeerAct::None),
            Then::HeardEndWhileATaskHoldsTheModule, PppDialOutcome::Up, kPppNoCarrier},
    };
    return cases;
}

} // namespace

class PppScriptedPeerLink : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PppScriptedPeerLink, TheLinkFollowsThePeerToTheEnd)
{
    using namespace std::chrono;
    PppDebugLog::SetPath((test::TempHome() + "/ulvenscoper.log").toStdString());
    const std::string good = std::string("byte-exact \x7E\x7D\x00\xFF\x11\x13 data", 23);
    struct Frame {
        const char* name;
        QByteArray wire;
        const char* note; // what the terminal says of it; null: delivered
    };
    const std::vector<Frame> dataFrames = {
        {"a bad FCS", Datagram("fcs", {}, [](QByteArray& w) { w[w.size() - 2] = char(w[w.size() - 2] ^ 0x01); }),
            "checksum is wrong"},
        {"a bad IP header checksum", Datagram("ipsum", [](std::vector<std::uint8_t>& f) { f[14] ^= 0x01; }),
            "IPv4 header checksum is wrong"},
        {"a wrong total length",
            Datagram("total",
                [](std::vector<std::uint8_t>& f) {
                    Put16(f, 6, std::uint16_t((f[6] << 8 | f[7]) + 2));
                    FixIpChecksum(f);
                }),
            "total length"},
        {"a bad UDP checksum", Datagram("udpsum", [](std::vector<std::uint8_t>& f) { f[30] ^= 0x01; }),
            "UDP checksum is wrong"},
        {"7D 7E inside",
            Datagram("abort", {},
                [](QByteArray& w) {
                    qsizetype at = w.size() / 2;
                    while (w[at - 1] == '\x7D') // not inside an escape of its own
                        ++at;
                    w.insert(at, QByteArray("\x7D\x7E", 2));
                }),
            "aborted"},
        {"a good datagram", Datagram(good), nullptr},
    };

    const LinkCase& c = LinkCases()[GetParam()];
    SCOPED_TRACE(c.name);
    TerminalNotes notes;
    ScriptedPeer peer(c.script);
    ModemSession session;
    ASSERT_EQ(session.Open(peer.SlavePath(), 115200, 8, 1, 'N', 0, 2048), ModemSession::OpenResult::Opened);
    PppLink& link = session.Ppp();
    session.m_pppRawReceiver = [&link](const QByteArray& chunk) { link.Feed(chunk); };
    link.timing.ipcpFirstWait = 1500;
    link.timing.settleIdle = c.script.act == PeerAct::TerminateInSettle || c.script.act == PeerAct::NoCarrierInSettle
            || c.script.act == PeerAct::IpcpTerminateInSettle || c.script.act == PeerAct::NoCarrierSplitInSettle
        ? 1500
        : 300;
    // Long enough for the peer's second request to come before the escape.
    link.noCarrierWaitMs = c.then == Then::TerminatesAgainWhileEnding ? 5000 : 500;
    if (c.then == Then::IpcpTerminatesDuringOurTerminate)
        link.timing.phaseTotal = link.timing.phaseIdle = 3000;
    std::vector<PppLinkEvent> events;
    link.SetListener([&events](const PppLinkEvent& e) { events.push_back(e); });
    const auto lastOf = [&events](PppLinkEvent::Kind kind) -> const PppLinkEvent* {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    };
    PppDialSettings settings;
    settings.pdpCommand = "AT+CGDCONT=1,\"IP\",\"cmnet\"";
    settings.dnsNumber = 0;
    settings.authIndex = c.script.msChapThenPlain ? kPppAuthAuto : kPppAuthNone;
    // A module's carrier is on while its data call is up (a pty has no
    // modem lines: the test sets it).
    if (c.then == Then::CarrierDrops || c.then == Then::CarrierDropsInLcp)
        session.OnLineChange(WM_SERIAL_DCD, 1);
    ASSERT_TRUE(link.Dial(settings));
    if (c.then == Then::StopThenExit) {
        // Stop once our LCP request is out: the module is in data mode.
        ASSERT_TRUE(test::RunEventsUntil(
            [&] { return !Of(peer.FromClient(), kPppProtocolLcp, "01").empty(); }, 30000));
        const auto stoppedAt = PeerClock::now();
        session.Gate().Stop();
        // The dial's way out holds the module: no other task, page or
        // exit gets it in the middle of the escape.
        EXPECT_TRUE(session.Gate().Running());
        EXPECT_FALSE(session.Gate().TryStart().has_value());
        // The exit: the link's end within the budget, then the port closes.
        EXPECT_TRUE(link.EndWithin(7000));
        EXPECT_EQ(link.State(), PppLinkState::Idle);
        EXPECT_FALSE(session.Gate().Running());
        session.Shutdown();
        for (const char* line : {"+++", "ATH", "ATE1", "ATV1"})
            EXPECT_TRUE(test::RunEventsUntil([&] { return Sent(peer.Commands(), line, stoppedAt); }, 10000))
                << line << " did not reach the module before the port closed";
        ASSERT_NE(lastOf(PppLinkEvent::Kind::DialEnded), nullptr);
        EXPECT_EQ(lastOf(PppLinkEvent::Kind::DialEnded)->outcome, PppDialOutcome::Stopped);
        return;
    }
    std::optional<PeerClock::time_point> droppedAt;
    if (c.then == Then::CarrierDropsInLcp) {
        // Our LCP request unanswered: the carrier falls meanwhile.
        ASSERT_TRUE(test::RunEventsUntil([&] { return !Of(peer.FromClient(), kPppProtocolLcp, "01").empty(); }, 20000));
        // The module is back in command mode, and says nothing: only the line tells.
        peer.HangUpSaying("");
        ASSERT_TRUE(test::RunEventsUntil([&] { return !peer.InDataMode(); }, 10000));
        session.OnLineChange(WM_SERIAL_DCD, 0);
        droppedAt = PeerClock::now();
    }
    std::optional<HeldHandOver> held;
    if (c.then == Then::PortLostAtHandOver) {
        // As the window hears of it.
        session.m_portLost = [&link](const QString&) { link.OnPortLost(); };
        held.emplace(link);
        ASSERT_TRUE(test::RunEventsUntil([&] { return held->Waiting(); }, 120000));
        peer.PullPlug();
        ASSERT_TRUE(test::RunEventsUntil([&] { return session.PortLost(); }, 10000));
        held->Release();
        // Never up on a port that is gone; the pages and the exit are free.
        ASSERT_NE(lastOf(PppLinkEvent::Kind::DialEnded), nullptr);
        EXPECT_EQ(link.State(), PppLinkState::Idle);
        EXPECT_EQ(PppLinkUp(session), 0);
        EXPECT_EQ(session.m_bShowRxHex.load(), 0);
        EXPECT_EQ(link.Ipcp().ownAddress.present, 0);
        EXPECT_TRUE(link.EndWithin(2000));
        EXPECT_FALSE(link.Terminate());
    }
    ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::DialEnded) != nullptr; }, 120000));
    const PppLinkEvent dialEnd = *lastOf(PppLinkEvent::Kind::DialEnded);
    ASSERT_EQ(dialEnd.outcome, c.dialOutcome) << dialEnd.message;
    const auto ackedInASecond = [&] {
        ASSERT_TRUE(peer.TerminateSentAt());
        ASSERT_TRUE(test::RunEventsUntil([&] { return peer.TerminateAckedAt().has_value(); }, 10000))
            << "the Terminate-Request got no Terminate-Ack";
        EXPECT_LT(*peer.TerminateAckedAt() - *peer.TerminateSentAt(), seconds(1));
    };
    if (c.dialOutcome == PppDialOutcome::Failed) {
        EXPECT_NE(dialEnd.message.find(c.messagePart), std::string::npos) << dialEnd.message;
        if (c.script.act == PeerAct::ProtocolRejectLcp || c.script.act == PeerAct::CodeRejectLcp) {
            // At once: no request of ours after the reject, and the way
            // back to commands begins within the escape's guard time.
            ASSERT_TRUE(peer.RejectSentAt());
            for (const auto& [line, at] : peer.Commands()) {
                if (line == "+++") {
                    EXPECT_LT(at - *peer.RejectSentAt(), milliseconds(2500));
                }
            }
            const auto frames = peer.FromClient();
            EXPECT_EQ(Of(frames, kPppProtocolLcp, "01").size(), 1u);
        } else if (c.script.act == PeerAct::IpcpTerminateInSettle) {
            // Acked at once; the call stays up, so the module is escaped,
            // and the address the peer dropped is shown nowhere.
            ASSERT_TRUE(test::RunEventsUntil([&] { return peer.IpcpTerminateAckedAt().has_value(); }, 10000))
                << "the IPCP Terminate-Request got no Terminate-Ack";
            EXPECT_LT(*peer.IpcpTerminateAckedAt() - *peer.IpcpTerminateSentAt(), seconds(1));
            EXPECT_TRUE(test::RunEventsUntil([&] { return Sent(peer.Commands(), "ATH"); }, 10000));
            EXPECT_EQ(dialEnd.ipcp.ownAddress.address, (Ipv4Address{}));
        } else if (c.script.act == PeerAct::NoCarrierInSettle || c.script.act == PeerAct::NoCarrierSplitInSettle
            || c.then == Then::CarrierDropsInLcp) {
            // The module is in command mode already: no escape.
            EXPECT_FALSE(Sent(peer.Commands(), "+++"));
            // Not the ~20 s of LCP's own limits.
            if (droppedAt) {
                EXPECT_LT(PeerClock::now() - *droppedAt, seconds(10));
            }
        } else if (c.then == Then::PortLostAtHandOver) {
            // Nothing more reaches the module: it is gone.
            session.Shutdown();
            return;
        } else {
            ackedInASecond();
        }
        // ATE1 and ATV1 reach the module as commands (in data mode they
        // would be data for the peer): it said NO CARRIER, or it was
        // escaped first.
        EXPECT_TRUE(test::RunEventsUntil(
            [&] { return Sent(peer.Commands(), "ATE1") && Sent(peer.Commands(), "ATV1"); }, 10000));
        if (!c.script.hangUpOnTerminateAck) {
            const auto commands = peer.Commands();
            const auto at = [&](const char* line) {
                const auto it = std::find_if(
                    commands.begin(), commands.end(), [&](const auto& command) { return command.first == line; });
                return it == commands.end() ? PeerClock::time_point::max() : it->second;
            };
            EXPECT_LT(at("+++"), at("ATH"));
            EXPECT_LT(at("ATH"), at("ATE1"));
        }
        EXPECT_EQ(PppLinkUp(session), 0);
        session.Shutdown();
        return;
    }
    ASSERT_EQ(PppLinkUp(session), 1);
    const auto upAt = PeerClock::now();
    const auto endsDown = [&](const char* message) {
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::PeerEnded) != nullptr; }, 20000))
            << "the link never went down";
        EXPECT_EQ(lastOf(PppLinkEvent::Kind::PeerEnded)->message, message);
        EXPECT_EQ(link.State(), PppLinkState::Idle);
        // The pages are free again, the terminal shows text, and the
        // module has echo and verbose results back.
        EXPECT_EQ(PppLinkUp(session), 0);
        EXPECT_EQ(session.m_bShowRxHex.load(), 0);
        // The last of them may still be on its way.
        EXPECT_TRUE(test::RunEventsUntil(
            [&] { return Sent(peer.Commands(), "ATE1", upAt) && Sent(peer.Commands(), "ATV1", upAt); }, 10000))
            << "no ATE1 and ATV1";
    };
    // The last datagram handed on is `text`, and the link is still up well
    // past the quiet time.
    const auto deliveredAndStillUp = [&](const std::string& text) {
        EXPECT_EQ(std::string(lastOf(PppLinkEvent::Kind::Datagram)->payload.begin(),
                      lastOf(PppLinkEvent::Kind::Datagram)->payload.end()),
            text);
        test::RunEventsFor(3 * kPppCutFrameQuietMs);
        EXPECT_EQ(lastOf(PppLinkEvent::Kind::PeerEnded), nullptr);
        EXPECT_EQ(link.State(), PppLinkState::Up);
    };
    switch (c.then) {
    case Then::PeerTerminates:
        peer.SendTerminateRequest();
        ackedInASecond();
        endsDown(c.messagePart);
        EXPECT_FALSE(Sent(peer.Commands(), "+++", upAt)) << "the module had said NO CARRIER";
        break;
    case Then::PeerHangsUp:
        peer.HangUp();
        endsDown(c.messagePart);
        break;
    case Then::CarrierDrops:
        // As the session's window hears of the line's change.
        peer.DropCarrier();
        ASSERT_TRUE(test::RunEventsUntil([&] { return !peer.InDataMode(); }, 10000));
        session.OnLineChange(WM_SERIAL_DCD, 0);
        link.OnModemLines();
        endsDown(c.messagePart);
        break;
    case Then::PeerTerminatesStaysInData: {
        peer.SendTerminateRequest();
        ackedInASecond();
        endsDown(c.messagePart);
        const auto commands = peer.Commands();
        ASSERT_TRUE(Sent(commands, "+++", upAt));
        ASSERT_TRUE(Sent(commands, "ATH", upAt));
        // The guard time: a second of silence before "+++" and after it.
        PeerClock::time_point plus{}, ath{};
        for (const auto& [line, at] : commands) {
            if (line == "+++" && at >= upAt)
                plus = at;
            if (line == "ATH" && at >= upAt)
                ath = at;
        }
        ASSERT_TRUE(peer.LastDataBeforeEscape());
        EXPECT_GE(plus - *peer.LastDataBeforeEscape(), milliseconds(1000));
        EXPECT_GE(ath - plus, milliseconds(1000));
        // The module's OK ends the wait: ATH follows the guard time, not
        // the wait for a NO CARRIER that never comes (an exit's budget
        // has no room for it).
        if (c.script.escapeAnswersOk) {
            EXPECT_LT(ath - plus, milliseconds(3500));
        }
        break;
    }
    case Then::WeTerminateUnanswered: {
        link.timing.phaseTotal = 1500;
        link.timing.phaseIdle = 1500;
        ASSERT_TRUE(link.Terminate());
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::TerminateEnded) != nullptr; }, 30000));
        EXPECT_FALSE(lastOf(PppLinkEvent::Kind::TerminateEnded)->acked);
        for (const char* line : {"+++", "ATH", "ATE1", "ATV1"})
            EXPECT_TRUE(test::RunEventsUntil([&] { return Sent(peer.Commands(), line, upAt); }, 10000))
                << "no " << line;
        EXPECT_TRUE(test::RunEventsUntil(
            [&] {
                return notes.Text().find("No Terminate-Ack came: the module was brought back to command mode")
                    != std::string::npos;
            },
            10000))
            << notes.Text();
        EXPECT_EQ(PppLinkUp(session), 0);
        break;
    }
    case Then::Data: {
        for (const Frame& f : dataFrames) {
            SCOPED_TRACE(f.name);
            const std::size_t before = notes.Text().size();
            const auto datagrams = [&] {
                return std::count_if(events.begin(), events.end(),
                    [](const PppLinkEvent& e) { return e.kind == PppLinkEvent::Kind::Datagram; });
            };
            const auto had = datagrams();
            peer.Write(f.wire);
            if (!f.note) {
                ASSERT_TRUE(test::RunEventsUntil([&] { return datagrams() > had; }, 10000));
                EXPECT_EQ(std::string(events.back().payload.begin(), events.back().payload.end()), good);
                return;
            }
            ASSERT_TRUE(test::RunEventsUntil([&] { return notes.Text().find(f.note, before) != std::string::npos; }, 10000))
                << notes.Text().substr(before);
            EXPECT_EQ(datagrams(), had) << "delivered all the same";
        }
        break;
    }
    case Then::HangUpWithANotice:
        peer.HangUpSaying("3\r\r\n+CGEV: NW DEACT \"IP\",\"10.0.0.2\",1\r\n");
        endsDown(c.messagePart);
        break;
    case Then::HangUpInsideAFrame: {
        // A datagram cut short by the call's end, the module's words after its last byte.
        const QByteArray cut = Datagram(good).left(20);
        peer.HangUpSaying(cut + "3\r\r\n+CGEV: NW DEACT \"IP\",\"10.0.0.2\",1\r\n");
        endsDown(c.messagePart);
        break;
    }
    case Then::WeTerminate: {
        ASSERT_TRUE(link.Terminate());
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::TerminateEnded) != nullptr; }, 30000));
        EXPECT_TRUE(lastOf(PppLinkEvent::Kind::TerminateEnded)->acked);
        const bool stayed = c.script.terminateAnswer == TerminateAnswer::AckThenEcho;
        // Only the module's own line says it left data mode; a frame does not.
        for (const char* line : {"ATE1", "ATV1"})
            EXPECT_TRUE(test::RunEventsUntil([&] { return Sent(peer.Commands(), line, upAt); }, 10000)) << "no " << line;
        EXPECT_EQ(Sent(peer.Commands(), "+++", upAt), stayed);
        EXPECT_EQ(Sent(peer.Commands(), "ATH", upAt), stayed);
        const bool left = std::any_of(events.begin(), events.end(), [](const PppLinkEvent& e) {
            return e.kind == PppLinkEvent::Kind::Step && e.message == "The module left data mode: line hung up";
        });
        EXPECT_EQ(left, !stayed);
        break;
    }
    case Then::ChapChallenge: {
        const auto chap = Bytes(EscapePppBytes(BuildPppFrame(kPppProtocolChap, "01", "33", "040A0B0C0D"), 0, AccmFlags{}));
        peer.Write(chap);
        // Answered as in the dial, for the dial's user and password.
        const std::string expected = "10" + ChapMd5Response("33", "0A0B0C0D", PppStringToHex(settings.password))
            + PppStringToHexOr00(settings.user);
        ASSERT_TRUE(test::RunEventsUntil([&] { return !Of(peer.FromClient(), kPppProtocolChap, "02").empty(); }, 10000))
            << "the challenge got no response";
        const PppFrameFields response = Of(peer.FromClient(), kPppProtocolChap, "02").front();
        EXPECT_EQ(response.identifier, "33");
        EXPECT_EQ(response.data, expected);
        EXPECT_EQ(link.State(), PppLinkState::Up);
        break;
    }
    case Then::ChapRefused: {
        peer.Write(Bytes(EscapePppBytes(BuildPppFrame(kPppProtocolChap, "01", "34", "040A0B0C0D"), 0, AccmFlags{})));
        ASSERT_TRUE(test::RunEventsUntil([&] { return !Of(peer.FromClient(), kPppProtocolChap, "02").empty(); }, 10000))
            << "the challenge got no response";
        peer.Write(Bytes(EscapePppBytes(BuildPppFrame(kPppProtocolChap, "04", "34", ""), 0, AccmFlags{})));
        // The peer carries nothing of ours any more: the link ends with
        // our LCP Terminate-Request and the module back in command mode.
        endsDown(c.messagePart);
        EXPECT_FALSE(Of(peer.FromClient(), kPppProtocolLcp, "05").empty());
        EXPECT_TRUE(test::RunEventsUntil([&] { return notes.Text().find(c.messagePart) != std::string::npos; }, 10000))
            << "the terminal does not say why the link ended";
        break;
    }
    case Then::IpcpTerminates:
        peer.SendIpcpTerminateRequest();
        ASSERT_TRUE(test::RunEventsUntil([&] { return peer.IpcpTerminateAckedAt().has_value(); }, 10000))
            << "the IPCP Terminate-Request got no Terminate-Ack";
        EXPECT_LT(*peer.IpcpTerminateAckedAt() - *peer.IpcpTerminateSentAt(), seconds(1));
        endsDown(c.messagePart);
        // Ended by our LCP Terminate-Request, the address no longer shown.
        EXPECT_FALSE(Of(peer.FromClient(), kPppProtocolLcp, "05").empty());
        break;
    case Then::RenegotiatesLcp:
    case Then::RenegotiatesIpcp: {
        const std::size_t ourLcpRequests = Of(peer.FromClient(), kPppProtocolLcp, "01").size();
        peer.Renegotiate(c.then == Then::RenegotiatesLcp, "0A000003", false);
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::Renegotiated) != nullptr; }, 60000))
            << "the renegotiation never ended";
        const PppLinkEvent again = *lastOf(PppLinkEvent::Kind::Renegotiated);
        ASSERT_EQ(again.outcome, PppDialOutcome::Up) << again.message;
        // What the page shows: the address of the new negotiation.
        EXPECT_EQ(again.ipcp.ownAddress.address, (Ipv4Address{10, 0, 0, 3}));
        EXPECT_EQ(link.Ipcp().ownAddress.address, (Ipv4Address{10, 0, 0, 3}));
        EXPECT_EQ(PppLinkUp(session), 1);
        const auto sent = peer.FromClient();
        if (c.then == Then::RenegotiatesLcp) {
            // RFC 1661: our own request goes again once the peer reopens LCP.
            EXPECT_GT(Of(sent, kPppProtocolLcp, "01").size(), ourLcpRequests);
        } else {
            EXPECT_EQ(Of(sent, kPppProtocolLcp, "01").size(), ourLcpRequests) << "LCP stays open";
        }
        // The peer's request was acknowledged with its own identifier.
        const auto acks = Of(sent, c.then == Then::RenegotiatesLcp ? kPppProtocolLcp : kPppProtocolIpcp, "02");
        EXPECT_TRUE(std::any_of(acks.begin(), acks.end(), [&](const PppFrameFields& f) {
            return f.identifier == (c.then == Then::RenegotiatesLcp ? "21" : "07");
        }));
        // The link carries datagrams to the new address.
        const auto had = events.size();
        peer.Write(Datagram(good, {}, {}, {10, 0, 0, 3}));
        ASSERT_TRUE(test::RunEventsUntil(
            [&] {
                return std::any_of(events.begin() + std::ptrdiff_t(had), events.end(),
                    [](const PppLinkEvent& e) { return e.kind == PppLinkEvent::Kind::Datagram; });
            },
            10000));
        EXPECT_EQ(std::string(events.back().payload.begin(), events.back().payload.end()), good);
        break;
    }
    case Then::IpcpTerminatesInRenegotiation: {
        peer.Renegotiate(false, "0A000003", false);
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::Renegotiated) != nullptr; }, 60000))
            << "the renegotiation never ended";
        const PppLinkEvent again = *lastOf(PppLinkEvent::Kind::Renegotiated);
        ASSERT_TRUE(peer.IpcpTerminateAckedAt()) << "the IPCP Terminate-Request got no Terminate-Ack";
        EXPECT_LT(*peer.IpcpTerminateAckedAt() - *peer.IpcpTerminateSentAt(), seconds(1));
        // The renegotiation fails: no address is left to show.
        EXPECT_EQ(again.outcome, PppDialOutcome::Failed);
        EXPECT_EQ(again.message, c.messagePart);
        EXPECT_EQ(again.ipcp.ownAddress.address, (Ipv4Address{}));
        EXPECT_EQ(link.State(), PppLinkState::Idle);
        EXPECT_EQ(PppLinkUp(session), 0);
        for (const char* line : {"+++", "ATH", "ATE1", "ATV1"})
            EXPECT_TRUE(test::RunEventsUntil([&] { return Sent(peer.Commands(), line, upAt); }, 10000))
                << "no " << line;
        break;
    }
    case Then::RenegotiationRefused: {
        peer.Renegotiate(true, "0A000003", true);
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::Renegotiated) != nullptr; }, 60000))
            << "the renegotiation never ended";
        const PppLinkEvent again = *lastOf(PppLinkEvent::Kind::Renegotiated);
        EXPECT_EQ(again.outcome, PppDialOutcome::Failed);
        EXPECT_NE(again.message.find(c.messagePart), std::string::npos) << again.message;
        EXPECT_EQ(link.State(), PppLinkState::Idle);
        EXPECT_EQ(PppLinkUp(session), 0);
        EXPECT_EQ(session.m_bShowRxHex.load(), 0);
        for (const char* line : {"+++", "ATH", "ATE1", "ATV1"})
            EXPECT_TRUE(test::RunEventsUntil([&] { return Sent(peer.Commands(), line, upAt); }, 10000))
                << "no " << line;
        break;
    }
    case Then::SendWhileEnding: {
        const std::string frame = BuildPppUdpFrame({{10, 0, 0, 2}, {10, 0, 0, 1}, "4321", "7", "late"}, link.Lcp()).frameText;
        EXPECT_EQ(link.SendRefusal(), nullptr);
        peer.SendTerminateRequest();
        ASSERT_TRUE(test::RunEventsUntil([&] { return link.State() == PppLinkState::Ending; }, 10000));
        EXPECT_FALSE(link.SendFrame(frame, frame));
        EXPECT_STREQ(link.SendRefusal(), kPppSendWhileEnding);
        endsDown(c.messagePart);
        EXPECT_STREQ(link.SendRefusal(), kPppUdpNoLink);
        const auto sent = peer.FromClient();
        EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const PppFrameFields& f) { return f.protocol == "0021"; }))
            << "a datagram went out on a link that was ending";
        break;
    }
    case Then::ProtocolRejectsIpcp: {
        // Our IPCP request as the peer rejects it: code, identifier, length, options.
        peer.Write(LcpFrame("08", 0x61, "8021" "0103000A03060A000002"));
        endsDown(c.messagePart);
        // Ended as our own Terminate ends it, the address gone before the end.
        EXPECT_FALSE(Of(peer.FromClient(), kPppProtocolLcp, "05").empty());
        const auto gone = std::find_if(events.begin(), events.end(),
            [](const PppLinkEvent& e) { return e.kind == PppLinkEvent::Kind::AddressGone; });
        const auto ended = std::find_if(events.begin(), events.end(),
            [](const PppLinkEvent& e) { return e.kind == PppLinkEvent::Kind::PeerEnded; });
        EXPECT_LT(gone, ended) << "the address was shown until the end";
        EXPECT_EQ(link.Ipcp().ownAddress.present, 0);
        EXPECT_TRUE(test::RunEventsUntil([&] { return notes.Text().find(c.messagePart) != std::string::npos; }, 10000))
            << "the terminal does not say why the link ended";
        break;
    }
    case Then::TerminatesAgainWhileEnding: {
        peer.SendTerminateRequest();
        ackedInASecond();
        ASSERT_TRUE(test::RunEventsUntil([&] { return link.State() == PppLinkState::Ending; }, 10000));
        // Our Ack was lost: the peer asks again, and is answered again.
        peer.SendTerminateRequest();
        ASSERT_TRUE(test::RunEventsUntil([&] { return Of(peer.FromClient(), kPppProtocolLcp, "06").size() >= 2; }, 10000))
            << "the Terminate-Request sent again got no Terminate-Ack";
        for (const PppFrameFields& f : Of(peer.FromClient(), kPppProtocolLcp, "06"))
            EXPECT_EQ(f.identifier, "42");
        endsDown(c.messagePart);
        // The module stayed in data mode: the escape after a silent guard time.
        ASSERT_TRUE(Sent(peer.Commands(), "+++", upAt));
        ASSERT_TRUE(peer.LastDataBeforeEscape());
        PeerClock::time_point plus{};
        for (const auto& [line, at] : peer.Commands())
            if (line == "+++" && at >= upAt)
                plus = at;
        EXPECT_GE(plus - *peer.LastDataBeforeEscape(), milliseconds(1000));
        break;
    }
    case Then::IpcpTerminatesDuringOurTerminate: {
        peer.SendIpcpTerminateRequest();
        ASSERT_TRUE(test::RunEventsUntil([&] { return peer.IpcpTerminateAckedAt().has_value(); }, 10000))
            << "the IPCP Terminate-Request got no Terminate-Ack";
        // The address goes at the Ack, not at the end of our Terminate.
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::AddressGone) != nullptr; }, 10000));
        EXPECT_EQ(link.State(), PppLinkState::Terminating);
        EXPECT_EQ(link.Ipcp().ownAddress.present, 0);
        ASSERT_TRUE(test::RunEventsUntil([&] { return !Of(peer.FromClient(), kPppProtocolLcp, "05").empty(); }, 10000));
        // Sent again while our LCP Terminate-Request waits: acked again, by
        // one reader only.
        peer.SendIpcpTerminateRequest();
        ASSERT_TRUE(test::RunEventsUntil([&] { return Of(peer.FromClient(), kPppProtocolIpcp, "06").size() >= 2; }, 10000))
            << "the IPCP Terminate-Request sent during our Terminate got no Terminate-Ack";
        endsDown(c.messagePart);
        EXPECT_EQ(Of(peer.FromClient(), kPppProtocolIpcp, "06").size(), 2u);
        break;
    }
    case Then::SendsOverTheMru: {
        ASSERT_EQ(link.Lcp().mru, 100);
        const auto datagram = [&](std::size_t bytes) {
            return BuildPppUdpFrame({{10, 0, 0, 2}, {10, 0, 0, 1}, "4321", "7", std::string(bytes, 'm')}, link.Lcp());
        };
        EXPECT_EQ(datagram(73).error, "The datagram is 101 bytes, more than the peer's MRU of 100 bytes: nothing was sent!");
        const PppUdpFrame fits = datagram(72);
        ASSERT_EQ(fits.error, "");
        ASSERT_TRUE(link.SendFrame(fits.frameText, fits.frameText));
        ASSERT_TRUE(test::RunEventsUntil(
            [&] {
                const auto sent = peer.FromClient();
                return std::any_of(sent.begin(), sent.end(), [](const PppFrameFields& f) { return f.protocol == "0021"; });
            },
            10000))
            << "the datagram that fits did not go";
        break;
    }
    case Then::HangUpSplit:
        peer.HangUpSaying("\r\n3", "\r\n");
        endsDown(c.messagePart);
        EXPECT_FALSE(Sent(peer.Commands(), "+++", upAt)) << "the module had said NO CARRIER";
        break;
    case Then::HangUpCutFrameQuiet:
        // A datagram cut short by the call's end; the module's notice and
        // NO CARRIER after its last byte, and nothing more.
        peer.HangUpSaying(Datagram(good).left(20) + "\r\n+CGEV: NW DEACT \"IP\",\"10.0.0.2\",1\r\n\r\n3\r\n");
        endsDown(c.messagePart);
        EXPECT_FALSE(Sent(peer.Commands(), "+++", upAt)) << "the module had said NO CARRIER";
        // Read inside a frame, the end was checked: the module answered AT.
        EXPECT_TRUE(Sent(peer.Commands(), "AT", upAt));
        break;
    case Then::SlowCounterDatagram: {
        // Every byte its own read, 20 ms apart: after "3\r\n" and each line
        // after it the frame's tail looks like the module's NO CARRIER.
        const std::string text = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n";
        const QByteArray wire = RawDatagram(text);
        ASSERT_NE(wire.indexOf("3\r\n4\r\n"), -1) << "the lines travel raw";
        std::atomic<bool> written{false};
        std::thread slow([&] {
            for (const char b : wire) {
                peer.Write(QByteArray(1, b));
                std::this_thread::sleep_for(milliseconds(20));
            }
            written = true;
        });
        const bool delivered = test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::Datagram) != nullptr; }, 30000);
        slow.join();
        ASSERT_TRUE(delivered) << notes.Text();
        // Still up well past the quiet time, and nothing was sent to the module.
        deliveredAndStillUp(text);
        EXPECT_EQ(notes.Text().find("NO CARRIER came inside"), std::string::npos) << notes.Text();
        EXPECT_FALSE(Sent(peer.Commands(), "ATE1", upAt));
        break;
    }
    case Then::StalledFrameInData:
    case Then::StalledFrameGoesOnAfterTheAt: {
        // A datagram's text stalls after the module's kind of lines: after the
        // quiet time the link takes it for the call's end and asks the module
        // with an AT (data for the peer). Unanswered, or answered by more of
        // the frame, the words were data: nothing more goes to the module,
        // the link goes on, and the frame, once whole, is handed on whole.
        const std::string text = c.then == Then::StalledFrameInData ? "n=3\r\n3\r\nOK\r\nend" : "1\r\n2\r\n3\r\n4\r\n5\r\n";
        const QByteArray whole = RawDatagram(text);
        const qsizetype stall = c.then == Then::StalledFrameInData ? whole.indexOf("OK\r\n") + 4 : whole.indexOf("3\r\n") + 3;
        peer.Write(whole.left(stall));
        ASSERT_TRUE(test::RunEventsUntil(
            [&] { return notes.Text().find("Check that the module takes commands again") != std::string::npos; }, 20000))
            << notes.Text();
        if (c.then == Then::StalledFrameGoesOnAfterTheAt) {
            // One line of it after the AT, as if it answered, then another
            // stall, then the rest.
            peer.Write(whole.mid(stall, 3));
            test::RunEventsFor(1000);
            peer.Write(whole.mid(stall + 3));
        }
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::GoesOn) != nullptr; }, 20000))
            << notes.Text();
        EXPECT_EQ(link.State(), PppLinkState::Up);
        EXPECT_EQ(PppLinkUp(session), 1);
        EXPECT_EQ(lastOf(PppLinkEvent::Kind::GoesOn)->ipcp.ownAddress.address, (Ipv4Address{10, 0, 0, 2}));
        if (c.then == Then::StalledFrameInData)
            peer.Write(whole.mid(stall));
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::Datagram) != nullptr; }, 10000))
            << notes.Text();
        deliveredAndStillUp(text);
        for (const char* line : {"AT", "+++", "ATH", "ATE1", "ATV1"})
            EXPECT_FALSE(Sent(peer.Commands(), line, upAt)) << line << " reached the module in data mode";
        EXPECT_TRUE(peer.InDataMode());
        break;
    }
    case Then::StalledFrameGoesOnAndThePeerTerminates: {
        // The check finds the line in data mode, but the peer's
        // Terminate-Request came meanwhile: the link does not go on, it ends
        // as the peer asked.
        const QByteArray whole = RawDatagram("1\r\n2\r\n3\r\n4\r\n5\r\n");
        const qsizetype stall = whole.indexOf("3\r\n") + 3;
        peer.Write(whole.left(stall));
        ASSERT_TRUE(test::RunEventsUntil(
            [&] { return notes.Text().find("Check that the module takes commands again") != std::string::npos; }, 20000))
            << notes.Text();
        peer.Write(whole.mid(stall));
        peer.SendTerminateRequest();
        endsDown(c.messagePart);
        EXPECT_EQ(lastOf(PppLinkEvent::Kind::GoesOn), nullptr);
        // Acked in data mode, the network dropped the call and the module
        // said NO CARRIER: no escape was needed.
        EXPECT_TRUE(peer.TerminateAckedAt()) << notes.Text();
        EXPECT_FALSE(Sent(peer.Commands(), "+++", upAt)) << notes.Text();
        break;
    }
    case Then::TerminateWhileADatagramArrives: {
        // The datagram comes a byte every 20 ms; Terminate is pressed once
        // its "3" line is in. The rest of the frame is no word of the
        // module's: only its NO CARRIER after the Ack brings ATE1 and ATV1,
        // and they reach the module in command mode.
        const QByteArray wire = RawDatagram("1\r\n2\r\n3\r\n4\r\n0\r\n");
        const qsizetype pressAt = wire.indexOf("3\r\n") + 3;
        std::atomic<qsizetype> written{0};
        std::thread slow([&] {
            for (const char b : wire) {
                peer.Write(QByteArray(1, b));
                ++written;
                std::this_thread::sleep_for(milliseconds(20));
            }
        });
        const bool pressed = test::RunEventsUntil([&] { return written.load() >= pressAt; }, 10000);
        const bool started = pressed && link.Terminate();
        const bool whole = test::RunEventsUntil([&] { return written.load() == wire.size(); }, 10000);
        slow.join();
        ASSERT_TRUE(started && whole);
        ASSERT_TRUE(test::RunEventsUntil([&] { return !Of(peer.FromClient(), kPppProtocolLcp, "05").empty(); }, 10000));
        test::RunEventsFor(3 * kPppCutFrameQuietMs);
        EXPECT_FALSE(Sent(peer.Commands(), "ATE1", upAt)) << "ATE1 before the module left data mode";
        EXPECT_EQ(link.State(), PppLinkState::Terminating);
        peer.Write(LcpFrame("06", 5, ""));
        test::RunEventsFor(kPppCutFrameQuietMs);
        const auto hungUpAt = PeerClock::now();
        peer.HangUpSaying("3\r");
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::TerminateEnded) != nullptr; }, 20000));
        EXPECT_TRUE(lastOf(PppLinkEvent::Kind::TerminateEnded)->acked);
        EXPECT_TRUE(test::RunEventsUntil(
            [&] { return Sent(peer.Commands(), "ATE1", hungUpAt) && Sent(peer.Commands(), "ATV1", hungUpAt); }, 10000))
            << "ATE1 and ATV1 did not reach the module in command mode";
        for (const char* line : {"AT", "+++", "ATH"})
            EXPECT_FALSE(Sent(peer.Commands(), line, upAt)) << line;
        EXPECT_EQ(link.State(), PppLinkState::Idle);
        break;
    }
    case Then::TerminateWhileADatagramStallsUnanswered:
    case Then::TerminateWhileADatagramStallsThenAck: {
        // Terminate is pressed once the datagram's first line is in; a byte
        // every 20 ms, and a stall of a second after a line: the words before
        // the stall look like the module's, the frame goes on after it. Only
        // the module's own NO CARRIER after the Ack, or the escape, may bring
        // ATE1 and ATV1.
        const bool ack = c.then == Then::TerminateWhileADatagramStallsThenAck;
        const std::string text = ack ? "1\r\n2\r\n0\r\n" : "1\r\n2\r\n3\r\n4\r\n0\r\n";
        QByteArray wire = RawDatagram(text);
        const qsizetype pressAt = wire.indexOf("1\r\n") + 3;
        const qsizetype stallAt = ack ? pressAt : wire.indexOf("2\r\n") + 3;
        if (ack)
            wire += LcpFrame("06", 5, "");
        std::atomic<qsizetype> written{0};
        std::thread slow([&] {
            for (const char b : wire) {
                peer.Write(QByteArray(1, b));
                ++written;
                std::this_thread::sleep_for(milliseconds(written.load() == stallAt ? 1000 : 20));
            }
        });
        const bool pressed = test::RunEventsUntil([&] { return written.load() >= pressAt; }, 10000);
        const bool started = pressed && link.Terminate();
        const bool whole = test::RunEventsUntil([&] { return written.load() == wire.size(); }, 20000);
        slow.join();
        ASSERT_TRUE(started && whole);
        PeerClock::time_point leftAt = PeerClock::now();
        if (ack) {
            test::RunEventsFor(1500);
            EXPECT_FALSE(Sent(peer.Commands(), "ATE1", upAt)) << "ATE1 before the module left data mode";
            leftAt = PeerClock::now();
            peer.HangUpSaying("3\r");
        }
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::TerminateEnded) != nullptr; }, 30000))
            << notes.Text();
        EXPECT_EQ(lastOf(PppLinkEvent::Kind::TerminateEnded)->acked, ack);
        const auto commands = peer.Commands();
        const auto escapedAt = std::find_if(commands.begin(), commands.end(),
            [&](const auto& command) { return command.first == "+++" && command.second >= upAt; });
        EXPECT_EQ(escapedAt != commands.end(), !ack) << notes.Text();
        if (escapedAt != commands.end())
            leftAt = escapedAt->second;
        EXPECT_TRUE(test::RunEventsUntil(
            [&] { return Sent(peer.Commands(), "ATE1", leftAt) && Sent(peer.Commands(), "ATV1", leftAt); }, 10000))
            << "ATE1 and ATV1 did not reach the module in command mode";
        EXPECT_FALSE(peer.InDataMode());
        EXPECT_EQ(link.State(), PppLinkState::Idle);
        break;
    }
    case Then::HangUpGluedAfterTextLines: {
        // V.250's numeric NO CARRIER right after the cut, no line break
        // before it, after the frame's own line ends: heard, checked with
        // the module (which answers) and the link ended.
        const QByteArray wire = RawDatagram("line one\r\nline two\r\nline three\r\n");
        peer.Write(wire.left(wire.indexOf("three") + 2));
        peer.HangUpSaying("");
        ASSERT_TRUE(test::RunEventsUntil([&] { return !peer.InDataMode(); }, 10000));
        for (const char b : QByteArray("3\r")) {
            peer.Write(QByteArray(1, b));
            test::RunEventsFor(20);
        }
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::PeerEnded) != nullptr; }, 20000))
            << notes.Text();
        endsDown(c.messagePart);
        EXPECT_TRUE(Sent(peer.Commands(), "AT", upAt));
        EXPECT_FALSE(Sent(peer.Commands(), "+++", upAt)) << "the module had said NO CARRIER";
        break;
    }
    case Then::HangUpCutFrameBytewise: {
        // A datagram cut after a printable byte by the call's end; then the
        // module's report and its NO CARRIER, a byte per read: heard within a
        // second of the quiet time.
        const QByteArray wire = RawDatagram("Alpha\r\nBravo");
        const QByteArray cut = wire.left(wire.indexOf("Bravo") + 2);
        peer.Write(cut);
        peer.HangUpSaying("");
        ASSERT_TRUE(test::RunEventsUntil([&] { return !peer.InDataMode(); }, 10000));
        for (const char b : QByteArray("\r\n^MODE: 0,0\r\n3\r\n")) {
            peer.Write(QByteArray(1, b));
            test::RunEventsFor(5);
        }
        const auto saidAt = PeerClock::now();
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::PeerEnded) != nullptr; }, 20000));
        EXPECT_TRUE(Sent(peer.Commands(), "AT", upAt));
        const auto commands = peer.Commands();
        const auto atSent = std::find_if(commands.begin(), commands.end(),
            [&](const auto& command) { return command.first == "AT" && command.second >= upAt; });
        ASSERT_NE(atSent, commands.end());
        EXPECT_LT(atSent->second - saidAt, milliseconds(kPppCutFrameQuietMs + 1000));
        endsDown(c.messagePart);
        EXPECT_FALSE(Sent(peer.Commands(), "+++", upAt)) << "the module had said NO CARRIER";
        break;
    }
    case Then::InferredEndWhileATaskHoldsTheModule:
    case Then::HeardEndWhileATaskHoldsTheModule: {
        // No worker of the link can run: what it writes without one goes
        // only to a module known to take commands. Words read inside a cut
        // frame prove nothing, so ATE1 and ATV1 stay back (here the module
        // did leave data mode, and would take them).
        std::optional<TaskGate::Token> other = session.Gate().TryStart();
        ASSERT_TRUE(other.has_value());
        const bool inferred = c.then == Then::InferredEndWhileATaskHoldsTheModule;
        const QByteArray wire = RawDatagram("Alpha\r\nBravo");
        peer.HangUpSaying(inferred ? wire.left(wire.indexOf("Bravo")) + "\r\n3\r\n" : QByteArray("3\r"));
        ASSERT_TRUE(test::RunEventsUntil([&] { return lastOf(PppLinkEvent::Kind::PeerEnded) != nullptr; }, 20000));
        EXPECT_EQ(lastOf(PppLinkEvent::Kind::PeerEnded)->message, c.messagePart);
        EXPECT_EQ(link.State(), PppLinkState::Idle);
        EXPECT_EQ(session.m_bShowRxHex.load(), 0);
        if (inferred) {
            test::RunEventsFor(1000);
            EXPECT_FALSE(Sent(peer.Commands(), "ATE1", upAt)) << "ATE1 written to a module that may be in data mode";
            EXPECT_NE(notes.Text().find("ATE1 and ATV1 were not sent"), std::string::npos) << notes.Text();
        } else {
            EXPECT_TRUE(test::RunEventsUntil(
                [&] { return Sent(peer.Commands(), "ATE1", upAt) && Sent(peer.Commands(), "ATV1", upAt); }, 10000));
        }
        other->Release();
        break;
    }
    case Then::StopThenExit:
    case Then::CarrierDropsInLcp:
    case Then::PortLostAtHandOver:
    case Then::EchoStalledInTheDial:
        // The AT went to the peer as noise; the echo, whole at last, was
        // answered, and nothing else reached the module as a command.
        EXPECT_NE(notes.Text().find("The module did not answer AT: it is still in data mode"), std::string::npos)
            << notes.Text();
        EXPECT_FALSE(Of(peer.FromClient(), kPppProtocolLcp, "0A").empty()) << "the echo went unanswered";
        for (const char* line : {"AT", "+++", "ATH", "ATE1", "ATV1"})
            EXPECT_FALSE(Sent(peer.Commands(), line)) << line << " reached the module";
        EXPECT_TRUE(peer.InDataMode());
        break;
    case Then::Nothing: break;
    }
    session.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Rows, PppScriptedPeerLink, ::testing::Range<std::size_t>(0, LinkCases().size()),
    [](const ::testing::TestParamInfo<std::size_t>& info) {
        std::string name = "row" + std::to_string(info.param) + "_";
        for (const char ch : std::string(LinkCases()[info.param].name))
            if (std::isalnum(static_cast<unsigned char>(ch)))
                name += ch;
        return name;
    });

// What arrives after the dial's last read and before the up link takes over
// (on the user-interface thread, where the bytes come in) is the up link's:
// the module's NO CARRIER, the peer's Configure-Request or Echo-Request, and
// the carrier's drop since the dial last looked.
TEST(PppScriptedPeer, TheUpLinkTakesOverWhatCameBeforeIt)
{
    PppDebugLog::SetPath((test::TempHome() + "/ulvenscoper.log").toStdString());
    enum class Gap { NoCarrier, NoCarrierSplit, NoCarrierSplitReadByTheDial, ConfigureRequest, EchoRequest, CarrierDrops };
    const struct {
        const char* name;
        Gap gap;
    } cases[] = {
        {"NO CARRIER", Gap::NoCarrier},
        {"NO CARRIER, its line end after the take-over", Gap::NoCarrierSplit},
        {"NO CARRIER, its first part read by the dial's settle", Gap::NoCarrierSplitReadByTheDial},
        {"the peer's LCP Configure-Request", Gap::ConfigureRequest},
        {"an Echo-Request", Gap::EchoRequest},
        {"the carrier drops", Gap::CarrierDrops},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalNotes notes;
        ScriptedPeer peer(PeerScript{PeerLcpRequest(1)});
        ModemSession session;
        ASSERT_EQ(session.Open(peer.SlavePath(), 115200, 8, 1, 'N', 0, 2048), ModemSession::OpenResult::Opened);
        PppLink& link = session.Ppp();
        QByteArray fed;
        session.m_pppRawReceiver = [&link, &fed](const QByteArray& chunk) {
            fed += chunk;
            link.Feed(chunk);
        };
        link.timing.ipcpFirstWait = 1500;
        link.timing.settleIdle = 300;
        link.noCarrierWaitMs = 500;
        std::vector<PppLinkEvent> events;
        link.SetListener([&events](const PppLinkEvent& e) { events.push_back(e); });
        const auto told = [&events](PppLinkEvent::Kind kind) {
            return std::find_if(events.begin(), events.end(), [kind](const PppLinkEvent& e) { return e.kind == kind; })
                != events.end();
        };
        const auto lastOf = [&events](PppLinkEvent::Kind kind) {
            return *std::find_if(events.rbegin(), events.rend(), [kind](const PppLinkEvent& e) { return e.kind == kind; });
        };
        session.OnLineChange(WM_SERIAL_DCD, 1);
        std::optional<HeldHandOver> held(std::in_place, link);
        PppDialSettings settings;
        settings.pdpCommand = "AT+CGDCONT=1,\"IP\",\"cmnet\"";
        settings.dnsNumber = 0;
        settings.authIndex = kPppAuthNone;
        ASSERT_TRUE(link.Dial(settings));
        if (c.gap == Gap::NoCarrierSplitReadByTheDial) {
            // Once the peer acked our IPCP request: the dial reads it in its
            // settle (or, on a slow machine, it comes after: the same to the link).
            ASSERT_TRUE(test::RunEventsUntil(
                [&] {
                    const auto ours = Of(peer.FromClient(), kPppProtocolIpcp, "01");
                    return !ours.empty() && ours.back().data == "03060A000002";
                },
                60000));
            peer.Write("3");
        }
        ASSERT_TRUE(test::RunEventsUntil([&] { return held->Waiting(); }, 60000)) << "the dial never ended";
        ASSERT_EQ(link.State(), PppLinkState::Dialling);
        const auto upAt = PeerClock::now();
        // Arrived in full: the port's reader has handed it on.
        const auto arrives = [&](const QByteArray& bytes) {
            ASSERT_TRUE(test::RunEventsUntil([&] { return fed.endsWith(bytes); }, 10000));
        };
        switch (c.gap) {
        case Gap::NoCarrier:
            peer.HangUpSaying("3\r");
            arrives("3\r");
            break;
        case Gap::NoCarrierSplit:
            peer.Write("3");
            arrives("3");
            break;
        case Gap::ConfigureRequest:
            peer.Renegotiate(true, "0A000003", false);
            arrives(LcpFrame("01", 0x21, "020600000000" "0506" "0BADCAFE"));
            break;
        case Gap::EchoRequest:
            peer.Write(LcpFrame("09", 0x52, "5EA1C0DE"));
            arrives(LcpFrame("09", 0x52, "5EA1C0DE"));
            break;
        case Gap::CarrierDrops:
            // As the window hears of the line's change.
            peer.DropCarrier();
            ASSERT_TRUE(test::RunEventsUntil([&] { return !peer.InDataMode(); }, 10000));
            session.OnLineChange(WM_SERIAL_DCD, 0);
            link.OnModemLines();
            break;
        case Gap::NoCarrierSplitReadByTheDial: break;
        }
        held->Release();
        ASSERT_TRUE(told(PppLinkEvent::Kind::DialEnded));
        EXPECT_EQ(lastOf(PppLinkEvent::Kind::DialEnded).outcome, PppDialOutcome::Up);
        switch (c.gap) {
        case Gap::NoCarrierSplit:
        case Gap::NoCarrierSplitReadByTheDial:
            EXPECT_EQ(link.State(), PppLinkState::Up);
            peer.HangUpSaying("\r");
            [[fallthrough]];
        case Gap::NoCarrier:
        case Gap::CarrierDrops:
            ASSERT_TRUE(test::RunEventsUntil([&] { return told(PppLinkEvent::Kind::PeerEnded); }, 20000))
                << "the link stayed up";
            EXPECT_EQ(lastOf(PppLinkEvent::Kind::PeerEnded).message,
                c.gap == Gap::CarrierDrops ? kPppCarrierLost : kPppNoCarrier);
            EXPECT_EQ(link.State(), PppLinkState::Idle);
            EXPECT_EQ(PppLinkUp(session), 0);
            EXPECT_TRUE(test::RunEventsUntil(
                [&] { return Sent(peer.Commands(), "ATE1", upAt) && Sent(peer.Commands(), "ATV1", upAt); }, 10000));
            break;
        case Gap::ConfigureRequest:
            ASSERT_TRUE(test::RunEventsUntil([&] { return told(PppLinkEvent::Kind::Renegotiated); }, 60000))
                << "the peer's request was never answered";
            EXPECT_EQ(lastOf(PppLinkEvent::Kind::Renegotiated).outcome, PppDialOutcome::Up);
            EXPECT_EQ(link.Ipcp().ownAddress.address, (Ipv4Address{10, 0, 0, 3}));
            break;
        case Gap::EchoRequest: {
            ASSERT_TRUE(test::RunEventsUntil([&] { return !Of(peer.FromClient(), kPppProtocolLcp, "0A").empty(); }, 10000))
                << "the Echo-Request got no Echo-Reply";
            EXPECT_EQ(Of(peer.FromClient(), kPppProtocolLcp, "0A").front().identifier, "52");
            EXPECT_EQ(link.State(), PppLinkState::Up);
            break;
        }
        }
        session.Shutdown();
        held.reset();
    }
}
