// The dial client on a modem session against a scripted peer on a
// pseudo-terminal: it answers the AT preamble, CONNECTs on ATD*99#, then plays
// PPP as a real module and network may: frames in bursts, noise, a lost
// frame, an address no host can have.
#include "core/at/ModemSession.h"
#include "core/ppp/PppDialClient.h"
#include "core/ppp/PppFrameCodec.h"
#include "core/ppp/SessionPppLine.h"

#include "common/EventLoopWait.h"
#include "common/TestEnv.h"
#include "serial/PtyPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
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

// What the peer does.
struct PeerScript {
    // Written with the CONNECT, in the same write.
    QByteArray withConnect;
    // The client's first so many LCP Configure-Requests get no answer, as if lost.
    int dropOwnLcpRequests = 0;
    // The address the peer's IPCP Nak offers the client (hex).
    std::string offeredAddress = "0A000002";
};

// The module and the network behind it on the master side of a pty.
class ScriptedPeer {
public:
    explicit ScriptedPeer(PeerScript script) : m_script(std::move(script))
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

private:
    void Write(const QByteArray& bytes) { m_pty.Write(bytes); }

    void Run()
    {
        std::string line;
        bool data = false;
        PppFrameCutter cutter;
        QByteArray raw;
        while (!m_stop) {
            const QByteArray in = m_pty.Read(1, 50);
            if (in.isEmpty())
                continue;
            if (data) {
                // The escape leaves data mode, as a module does after its guard time.
                raw += in;
                if (raw.contains("+++")) {
                    data = false;
                    raw.clear();
                    Write("3\r");
                    continue;
                }
                raw = raw.right(2);
                cutter.Append(in.toHex().toUpper().toStdString());
                while (const std::optional<std::string> frame = cutter.Next({}))
                    OnFrame(SplitPppFrame(*frame));
                continue;
            }
            for (char c : in) {
                if (c == '\n')
                    continue;
                if (c != '\r') {
                    line += c;
                    continue;
                }
                if (line == "ATD*99#") {
                    data = true;
                    cutter.Clear();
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
        {
            std::lock_guard lock(m_lock);
            m_fromClient.push_back(f);
        }
        if (f.protocol == kPppProtocolLcp && f.code == "01") {
            if (m_droppedLcp < m_script.dropOwnLcpRequests) {
                ++m_droppedLcp;
                return;
            }
            Write(LcpFrame("02", PppHexPairToByte(f.identifier), f.data));
        } else if (f.protocol == kPppProtocolLcp && f.code == "05") {
            Write(LcpFrame("06", PppHexPairToByte(f.identifier), ""));
        } else if (f.protocol == kPppProtocolIpcp && f.code == "01") {
            QByteArray answer = f.data == "0306" + m_script.offeredAddress
                ? IpcpFrame("02", f.identifier, f.data)
                : IpcpFrame("03", f.identifier, "0306" + m_script.offeredAddress);
            // The peer's own IPCP request, once, beside its first answer.
            if (!m_ipcpRequested) {
                m_ipcpRequested = true;
                answer += IpcpFrame("01", "01", "03060A000001");
            }
            Write(answer);
        }
    }

    PtyPair m_pty;
    PeerScript m_script;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<PppFrameFields> m_fromClient;
    int m_droppedLcp = 0;
    bool m_ipcpRequested = false;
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
