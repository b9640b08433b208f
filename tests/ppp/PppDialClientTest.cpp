// The dial client's frames and its failure paths on a scripted line.
#include "core/ppp/PppDeframer.h"
#include "core/ppp/PppDialClient.h"
#include "core/ppp/PppOptions.h"

#include "common/TestEnv.h"
#include "PppTestDatagram.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

using namespace ulv;

namespace {

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    char pair[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X ", b);
        out += pair;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

// A module on a line: answers the commands in `replies`, records what was
// sent. Its clock is virtual: a wait with nothing to deliver ends at its
// deadline at once, each delivery takes a millisecond.
class ScriptedLine : public PppLineIo {
public:
    std::map<std::string, std::string> replies{
        {"ATE0", "\r\nOK\r\n"}, {"ATV0", "0\r"}, {"AT+CGDCONT=1,\"IP\",\"cmnet\"", "0\r"}, {"ATD*99#", "1\r"},
        {"+++", "3\r"}, {"ATH", "0\r"}, {"ATE1", "0\r"}, {"ATV1", "OK"}, {"AT", "0\r"}};
    std::vector<std::string> texts;  // commands, in order
    std::vector<std::string> frames; // raw frames as spaced hex
    std::vector<std::string> notes;
    // Called with each raw frame; may queue an answer.
    std::function<void(const std::string&)> onFrame;
    bool running = true;
    int recvAsHex = 0;
    // The carrier-detect line as the module drives it.
    int dcd = 0;
    // What the module does later: one step per wait that finds nothing else
    // (it may queue bytes or move the carrier).
    std::deque<std::function<void()>> later;
    // What the module does at a time of its own: once a wait that finds
    // nothing else reaches it (then the clock stands there).
    void At(Clock::time_point when, std::function<void()> step)
    {
        auto it = std::upper_bound(m_timed.begin(), m_timed.end(), when,
            [](Clock::time_point t, const auto& e) { return t < e.first; });
        m_timed.emplace(it, when, std::move(step));
    }

    // `hex`: the bytes received, as hex text.
    void Queue(const std::string& text, const std::string& hex)
    {
        m_text += text;
        std::vector<std::uint8_t> bytes;
        HexTextToBytes(hex, bytes);
        m_bytes.append(bytes.begin(), bytes.end());
    }
    bool Running() override { return running; }
    void ClearReceived() override
    {
        m_text.clear();
        m_bytes.clear();
    }
    std::function<void(const std::string&)> onText;
    void SendText(const std::string& text, bool) override
    {
        texts.push_back(text);
        if (onText)
            onText(text);
        auto it = replies.find(text);
        if (it != replies.end()) {
            std::string hex;
            std::vector<std::uint8_t> b(it->second.begin(), it->second.end());
            for (char c : Hex(b))
                if (c != ' ')
                    hex += c;
            Queue(it->second, hex);
        }
    }
    void SendRaw(const std::vector<std::uint8_t>& bytes) override
    {
        frames.push_back(Hex(bytes));
        if (onFrame)
            onFrame(frames.back());
    }
    Clock::time_point Now() override { return m_now; }
    void WaitReceived(Clock::time_point deadline, std::string& text, std::string& bytes) override
    {
        // Nothing else feeds this line: with nothing queued the wait runs to its deadline.
        const int dcdBefore = dcd;
        if (m_text.empty() && m_bytes.empty() && !later.empty()) {
            const std::function<void()> step = std::move(later.front());
            later.pop_front();
            step();
        }
        if (m_text.empty() && m_bytes.empty() && dcd == dcdBefore && !m_timed.empty()
            && m_timed.front().first <= deadline) {
            m_now = std::max(m_now, m_timed.front().first);
            const std::function<void()> step = std::move(m_timed.front().second);
            m_timed.pop_front();
            step();
        }
        // A change of the modem lines wakes the wait, as the session's does.
        if (m_text.empty() && m_bytes.empty() && dcd == dcdBefore)
            m_now = std::max(m_now, deadline);
        else
            m_now += std::chrono::milliseconds(1);
        text.swap(m_text);
        bytes.swap(m_bytes);
        m_text.clear();
        m_bytes.clear();
    }
    std::function<void(const std::string&)> onNote;
    void Note(int, const std::string& text) override
    {
        notes.push_back(text);
        if (onNote)
            onNote(text);
    }
    int DcdState() override { return dcd; }
    bool LineOpen() override { return open; }
    bool open = true;
    void SetRecvAsHex(bool hex) override { recvAsHex = hex; }

private:
    Clock::time_point m_now = Clock::now();
    std::string m_text, m_bytes;
    std::deque<std::pair<Clock::time_point, std::function<void()>>> m_timed;
};

PppDialClient FastClient(ScriptedLine& line)
{
    PppDialClient client(line);
    client.timing = {};
    client.timing.atStep = 300;
    client.timing.firstLcpWait = 60;
    client.timing.phaseTotal = 400;
    client.timing.phaseIdle = 150;
    client.timing.ipcpFirstWait = 60;
    client.timing.ipcpRepeat = 20;
    client.timing.ipcpTotal = 2000;
    client.timing.peerIpcpIdle = 100;
    client.timing.settleIdle = 60;
    client.timing.escapeWait = 300;
    client.timing.guardTime = 20;
    client.timing.restorePause = 10;
    client.timing.terminateAnswerPause = 10;
    return client;
}

PppDialSettings Settings(const char* user = "user", const char* pass = "pass", int auth = kPppAuthAuto)
{
    return {user, pass, "AT+CGDCONT=1,\"IP\",\"cmnet\"", auth, 2};
}

std::string Wire(std::string_view protocol, std::string_view code, std::string_view id, std::string_view data,
    bool lcpConfig = true)
{
    return EscapePppBytes(BuildPppFrame(protocol, code, id, data), lcpConfig ? 0 : 1, AccmFlags{});
}

// A peer's answer to our IPCP request: an address for the 0.0.0.0 we ask
// with, then the Ack of the request that carries it.
std::string IpcpAnswer(const PppFrameFields& request)
{
    if (request.data.rfind("030600000000", 0) == 0)
        return Wire(kPppProtocolIpcp, "03", request.identifier, "03060A404041", false);
    return Wire(kPppProtocolIpcp, "02", request.identifier, request.data, false);
}

// One of our frames as sent (spaced hex), read back.
PppFrameFields Sent(const std::string& frame)
{
    return SplitPppFrame(UnescapePppBytes(PppRemoveBlanks(frame)));
}

// The peer's first words once the dial has answered.
void OpenLcpAfterTheDial(ScriptedLine& line, std::function<void()> open)
{
    line.onNote = [open = std::move(open)](const std::string& note) {
        if (note == "/* The period of negotiation in LCP */")
            open();
    };
}

class PppDialClientTest : public ::testing::Test {
protected:
    void SetUp() override { PppDebugLog::SetPath((ulv::test::TempHome() + "/ulvenscoper.log").toStdString()); }
};

TEST_F(PppDialClientTest, SilentPeerGetsOurLcpRequestThenTheDialFailsAndLeavesDataMode)
{
    ScriptedLine line;
    using Clock = std::chrono::steady_clock;
    Clock::time_point lcpStart {}, requestSent {};
    line.onNote = [&](const std::string& note) {
        if (note == "/* The period of negotiation in LCP */")
            lcpStart = line.Now();
    };
    line.onFrame = [&](const std::string&) { requestSent = line.Now(); };
    PppDialClient client = FastClient(line);
    const PppDialResult result = client.Dial(Settings());
    EXPECT_EQ(result.outcome, PppDialOutcome::Failed);
    EXPECT_EQ(result.message, kPppDialFailed);
    // Our request only once the peer has had the first wait to speak first.
    EXPECT_GE(requestSent - lcpStart, std::chrono::milliseconds(client.timing.firstLcpWait));
    ASSERT_EQ(line.frames.size(), 1u);
    EXPECT_EQ(line.frames[0], "7E FF 7D 23 C0 21 7D 21 7D 21 7D 20 7D 2A 7D 22 7D 26 7D 20 7D 20 7D 20 7D 20 58 7B 7E");
    EXPECT_EQ(line.texts, (std::vector<std::string>{"ATE0", "ATV0", "AT+CGDCONT=1,\"IP\",\"cmnet\"", "ATD*99#",
                              "+++", "ATH", "ATE1", "ATV1"}));
    EXPECT_EQ(line.recvAsHex, 0);
}

TEST_F(PppDialClientTest, DebugLogGetsOneLinePerReceivedChunkNotOnePerPoll)
{
    const std::string path = (ulv::test::TempHome() + "/ulvenscoper-chunks.log").toStdString();
    std::remove(path.c_str());
    PppDebugLog::SetPath(path);
    ScriptedLine line;
    PppDialClient client = FastClient(line);
    client.timing.firstLcpWait = 300;
    // Half a frame as negotiation starts, then silence: it stays incomplete for the whole wait.
    line.onNote = [&](const std::string& note) {
        if (note == "/* The period of negotiation in LCP */")
            line.Queue("x", "7EFF03C0210101");
    };
    client.Dial(Settings());
    const QByteArray log = ulv::test::ReadAll(QString::fromStdString(path));
    EXPECT_EQ(log.count("\r\n"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("TestitemDlg_pppdial,1034,"));
    EXPECT_TRUE(log.contains(" 7EFF03C0210101\r\n"));
}

TEST_F(PppDialClientTest, PreambleTimeOutSkipsTheEscape)
{
    ScriptedLine line;
    line.replies.erase("ATV0");
    PppDialClient client = FastClient(line);
    const PppDialResult result = client.Dial(Settings());
    EXPECT_EQ(result.message, kPppPreambleFailed);
    EXPECT_EQ(line.texts, (std::vector<std::string>{"ATE0", "ATV0", "ATE1", "ATV1"}));
    EXPECT_TRUE(line.frames.empty());
}

TEST_F(PppDialClientTest, PapRequestIsSentAsAFrameAndNaksRepeatItThreeTimes)
{
    ScriptedLine line;
    int papSeen = 0;
    line.onFrame = [&](const std::string& frame) {
        if (frame.find("C0 21 7D 21 7D 21") != std::string::npos) {
            // Our request: ack it, then ask for PAP.
            line.Queue("x", Wire(kPppProtocolLcp, "02", "01", "020600000000"));
            line.Queue("x", Wire(kPppProtocolLcp, "01", "01", "0206000000000304C023"));
        } else if (frame.rfind("7E FF 03 C0 23", 0) == 0) {
            ++papSeen;
            // Refused, with a message that holds a control byte and a comment end.
            line.Queue("x", Wire(kPppProtocolPap, "03", "02", "0A" + PppStringToHex("bad */ pw\x01"), false));
        }
    };
    PppDialClient client = FastClient(line);
    const PppDialResult result = client.Dial(Settings());
    EXPECT_EQ(result.outcome, PppDialOutcome::Failed);
    ASSERT_GE(line.frames.size(), 3u);
    // The first authenticate request, then three repeats after three Naks; the fourth Nak gets none.
    EXPECT_EQ(papSeen, 4);
    bool found = false;
    for (const std::string& f : line.frames)
        found |= f == "7E FF 03 C0 23 01 02 00 0E 04 75 73 65 72 04 70 61 73 73 2F 5D 7E";
    EXPECT_TRUE(found);
    // The refusal is told in the terminal, the peer's words as text.
    EXPECT_NE(std::find(line.notes.begin(), line.notes.end(),
                  "/* The peer refused the authentication in PAP: \"bad *. pw.\" */"),
        line.notes.end());
}

// The peer's Terminate-Request in the dial is acked; then only the module's
// own word (its NO CARRIER in any form, the carrier falling) says it left
// data mode. One that says nothing within the wait is escaped (+++, ATH)
// before ATE1 and ATV1, which it would otherwise take as data for the peer.
TEST_F(PppDialClientTest, PeerTerminateDuringDialIsAckedThenTheModuleIsBackInCommandModeBeforeATE1)
{
    const std::vector<std::string> dial = {"ATE0", "ATV0", "AT+CGDCONT=1,\"IP\",\"cmnet\"", "ATD*99#"};
    const std::vector<std::string> restore = {"ATE1", "ATV1"};
    const std::vector<std::string> escape = {"+++", "ATH", "ATE1", "ATV1"};
    std::vector<std::uint8_t> again;
    HexTextToBytes(Wire(kPppProtocolLcp, "05", "08", ""), again);
    const struct {
        const char* name;
        std::vector<std::string> afterAck; // the module's reads after the Ack; empty: it stays in data mode
        bool carrierDrops;
        std::vector<std::string> texts; // after the dial's
        std::size_t acks = 1;
    } cases[] = {
        {"NO CARRIER", {"3\r"}, false, restore},
        {"NO CARRIER ended by CR LF", {"\r\n3\r\n"}, false, restore},
        {"NO CARRIER split over two reads", {"\r\n3", "\r\n"}, false, restore},
        {"NO CARRIER in words", {"\r\nNO CARRIER\r\n"}, false, restore},
        {"the carrier drops", {}, true, restore},
        {"the module stays in data mode", {}, false, escape},
        {"the Terminate-Request again, then NO CARRIER", {std::string(again.begin(), again.end()), "3\r"}, false, restore,
            2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        line.onText = [&](const std::string& text) {
            if (text == "ATD*99#")
                line.dcd = 1;
        };
        line.onFrame = [&](const std::string& frame) {
            if (frame.find("C0 21 7D 21 7D 21") != std::string::npos)
                line.Queue("x", Wire(kPppProtocolLcp, "05", "07", ""));
            if (Sent(frame).code != "06" || Sent(frame).identifier != "07")
                return;
            for (const std::string& words : c.afterAck)
                line.later.push_back([&line, words] { line.Queue(words, PppStringToHex(words)); });
            if (c.carrierDrops)
                line.later.push_back([&line] { line.dcd = 0; });
        };
        PppDialClient client = FastClient(line);
        const PppDialResult result = client.Dial(Settings());
        EXPECT_EQ(result.message, kPppDialFailed);
        ASSERT_EQ(line.frames.size(), 1 + c.acks);
        // Acked with the request's identifier, escaped for a peer that named no ACCM.
        EXPECT_EQ(line.frames[1], PppSpaceHexPairs(EscapePppBytes(BuildPppFrame("C021", "06", "07", ""), 0, {})));
        if (c.acks > 1) {
            EXPECT_EQ(Sent(line.frames[2]).code, "06");
            EXPECT_EQ(Sent(line.frames[2]).identifier, "08");
        }
        std::vector<std::string> texts = dial;
        texts.insert(texts.end(), c.texts.begin(), c.texts.end());
        EXPECT_EQ(line.texts, texts);
        EXPECT_EQ(line.recvAsHex, 0);
    }
}

TEST_F(PppDialClientTest, TerminateSendsTheRequestAndReturnsToCommandMode)
{
    ScriptedLine line;
    line.onFrame = [&](const std::string&) { line.Queue("x", Wire(kPppProtocolLcp, "06", "05", "", false)); };
    PppDialClient client = FastClient(line);
    LcpOptionState lcp;
    lcp.accmSeen = 1; // the peer asked for an all-zero map
    EXPECT_TRUE(client.Terminate(lcp));
    ASSERT_EQ(line.frames.size(), 1u);
    EXPECT_EQ(line.frames[0], "7E FF 03 C0 21 05 05 00 04 5C A4 7E");
    EXPECT_EQ(line.texts, (std::vector<std::string>{"+++", "ATH", "ATE1", "ATV1"}));
}

TEST_F(PppDialClientTest, LostPortEndsTheDialWithoutTryingToLeaveDataMode)
{
    ScriptedLine line;
    line.onFrame = [&](const std::string&) {
        // The port goes: the session's flag then reads as stopped too.
        line.open = false;
        line.running = false;
    };
    PppDialClient client = FastClient(line);
    const PppDialResult result = client.Dial(Settings());
    EXPECT_EQ(result.outcome, PppDialOutcome::Stopped);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(line.texts.back(), "ATD*99#");
    EXPECT_EQ(line.recvAsHex, 0);
}

TEST_F(PppDialClientTest, LegacyProcedureTakesOnlyANumericConnect)
{
    ScriptedLine line;
    line.replies["ATD*99#"] = "CONNECT\r";
    PppDialClient client = FastClient(line);
    const PppDialResult result = client.DialLegacyPap(Settings());
    EXPECT_EQ(result.outcome, PppDialOutcome::Failed);
    EXPECT_EQ(result.message, kPppPreambleFailed);
    EXPECT_TRUE(line.frames.empty());
    EXPECT_EQ(line.texts.back(), "ATV1");
}

TEST_F(PppDialClientTest, LegacyProcedureAnswersAnIpcpRejectOfTheSecondDns)
{
    ScriptedLine line;
    std::vector<std::string> ipcpRequests;
    line.onFrame = [&](const std::string& frame) {
        const std::string hex = PppRemoveBlanks(frame);
        if (hex.rfind("7EFF7D23C0217D227D21", 0) == 0) {
            // Our Ack of the peer's request: now ack our own.
            line.Queue("x", Wire(kPppProtocolLcp, "02", "01", "020600000000"));
        } else if (hex.rfind("7EFF03C02301", 0) == 0) {
            line.Queue("x", Wire(kPppProtocolPap, "02", "02", "00", false));
        } else if (hex.rfind("7EFF03802101", 0) == 0) {
            const std::string options = SplitPppFrame(UnescapePppBytes(hex)).data;
            ipcpRequests.push_back(options);
            if (ipcpRequests.size() == 1) {
                line.Queue("x", Wire(kPppProtocolIpcp, "04", "03", "830600000000", false));
            } else {
                line.Queue("x", Wire(kPppProtocolIpcp, "02", "04", "03060A00020F810608080808", false));
                line.Queue("x", Wire(kPppProtocolIpcp, "01", "01", "03060A000202", false));
            }
        }
    };
    // The peer opens LCP once the dial has answered.
    line.onNote = [&](const std::string& note) {
        if (note == "/* The period of negotiation in LCP */")
            line.Queue("x", Wire(kPppProtocolLcp, "01", "01", "020600000000"));
    };
    PppDialClient client = FastClient(line);
    PppDialSettings settings = Settings();
    const PppDialResult result = client.DialLegacyPap(settings);
    ASSERT_EQ(ipcpRequests.size(), 2u);
    EXPECT_EQ(ipcpRequests[0], "030600000000810600000000830600000000");
    EXPECT_EQ(ipcpRequests[1], "030600000000810600000000");
    EXPECT_EQ(result.outcome, PppDialOutcome::Up);
    EXPECT_EQ(result.ipcp.ownAddress.address, (std::array<std::uint8_t, 4>{10, 0, 2, 15}));
}

// A peer whose IPCP acts as RFC 1661 has it: a Configure-Request that reaches
// it once both sides are acked reopens the negotiation. It first asks for
// compression and for an address, so its own request takes three rounds, and
// the Ack of our second request comes while the last of those is on its way.
TEST_F(PppDialClientTest, TheAckOfOurIpcpRequestIsKeptWhileThePeersRequestIsSettled)
{
    ScriptedLine line;
    int peerId = 0, reopened = 0;
    bool weAckedThePeer = false, peerAckedUs = false;
    std::vector<std::string> ourRequests;
    auto peerRequest = [&](const std::string& options) {
        char id[4];
        std::snprintf(id, sizeof id, "%02X", ++peerId);
        line.Queue("x", Wire(kPppProtocolIpcp, "01", id, options, false));
    };
    line.onFrame = [&](const std::string& frame) {
        const PppFrameFields f = SplitPppFrame(UnescapePppBytes(PppRemoveBlanks(frame)));
        if (f.protocol == kPppProtocolLcp && f.code == "02") {
            line.Queue("x", Wire(kPppProtocolLcp, "02", "01", "020600000000"));
            return;
        }
        if (f.protocol != kPppProtocolIpcp)
            return;
        if (f.code == "01") {
            ourRequests.push_back(f.data);
            if (f.data.find("0600000000") != std::string::npos) {
                peerRequest("030600000000" "0206002D0F01");
                line.Queue("x",
                    Wire(kPppProtocolIpcp, "03", f.identifier, "03060A00020F810608080808830608080404", false));
                return;
            }
            if (weAckedThePeer && peerAckedUs) {
                ++reopened;
                weAckedThePeer = false;
                peerRequest("030600000000" "0206002D0F01");
            }
            line.Queue("x", Wire(kPppProtocolIpcp, "02", f.identifier, f.data, false));
            peerAckedUs = true;
        } else if (f.code == "02") {
            weAckedThePeer = true;
        } else if (f.code == "04") {
            peerRequest("030600000000");
        } else if (f.code == "03") {
            peerRequest(f.data);
        }
    };
    OpenLcpAfterTheDial(line, [&] { line.Queue("x", Wire(kPppProtocolLcp, "01", "01", "020600000000")); });
    PppDialClient client = FastClient(line);
    // Without the Ack the two sides would take turns for good: a bound well
    // past this exchange's few milliseconds turns that into a failure.
    client.timing.negotiationTotal = 5000;
    const PppDialResult result = client.Dial(Settings());
    ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
    EXPECT_EQ(ourRequests, (std::vector<std::string>{"030600000000810600000000830600000000",
                               "03060A00020F810608080808830608080404"}));
    EXPECT_EQ(reopened, 0);
    EXPECT_EQ(result.ipcp.ownAddress.address, (std::array<std::uint8_t, 4>{10, 0, 2, 15}));
    EXPECT_EQ(result.ipcp.ownDns2.address, (std::array<std::uint8_t, 4>{8, 8, 4, 4}));
    EXPECT_EQ(result.ipcp.peerAddress.address, (std::array<std::uint8_t, 4>{10, 64, 64, 64}));
}

TEST_F(PppDialClientTest, APeerThatReopensTheNegotiationForEverEndsTheDial)
{
    ScriptedLine line;
    int id = 0;
    // Each Ack of its request makes the peer start LCP over; ours it never answers.
    auto reopen = [&] {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", ++id % 256);
        line.Queue("x", Wire(kPppProtocolLcp, "01", text, "020600000000"));
    };
    line.onFrame = [&](const std::string& frame) {
        if (SplitPppFrame(UnescapePppBytes(PppRemoveBlanks(frame))).code == "02")
            reopen();
    };
    OpenLcpAfterTheDial(line, [&] { reopen(); });
    PppDialClient client = FastClient(line);
    client.timing.negotiationTotal = 1000;
    const PppDialResult result = client.Dial(Settings());
    EXPECT_EQ(result.outcome, PppDialOutcome::Failed);
    EXPECT_EQ(result.message, kPppDialFailed);
    EXPECT_NE(std::find(line.notes.begin(), line.notes.end(), "/* The negotiation did not come to an end in 1 s */"),
        line.notes.end());
    EXPECT_EQ(line.texts.back(), "ATV1");
}

TEST_F(PppDialClientTest, EchoIsAnsweredOnceLcpIsOpenAndProtocolRejectsNever)
{
    const std::string echo = Wire(kPppProtocolLcp, "09", "11", "12345678ABCD", false);
    const std::string protocolReject = Wire(kPppProtocolLcp, "08", "12", "80FD01010004", false);
    const struct {
        const char* phase;
        bool duringPap; // else while LCP is still being negotiated
    } cases[] = {{"PAP", true}, {"LCP", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        ScriptedLine line;
        bool papAnswered = false;
        line.onFrame = [&](const std::string& frame) {
            if (frame.find("C0 21 7D 21 7D 21") != std::string::npos) {
                if (!c.duringPap) {
                    line.Queue("x", echo);
                    line.Queue("x", protocolReject);
                }
                line.Queue("x", Wire(kPppProtocolLcp, "02", "01", "020600000000"));
                line.Queue("x", Wire(kPppProtocolLcp, "01", "01", c.duringPap ? "0206000000000304C023" : "020600000000"));
            } else if (frame.rfind("7E FF 03 C0 23", 0) == 0 && !papAnswered) {
                papAnswered = true;
                line.Queue("x", echo);
                line.Queue("x", protocolReject);
                line.Queue("x", Wire(kPppProtocolPap, "02", "02", "00", false));
            }
        };
        PppDialClient client = FastClient(line);
        client.Dial(Settings());
        std::vector<std::string> echoReplies;
        for (const std::string& f : line.frames) {
            const PppFrameFields fields = SplitPppFrame(UnescapePppBytes(PppRemoveBlanks(f)));
            if (fields.protocol != kPppProtocolLcp)
                continue;
            EXPECT_NE(fields.identifier, "12") << "a Protocol-Reject was answered: " << f;
            if (fields.code == "0A")
                echoReplies.push_back(f);
        }
        if (c.duringPap) {
            // The reply carries the request's identifier and data, escaped with the peer's map;
            // in place of the peer's magic number our own, 0 as our request carries none.
            EXPECT_EQ(echoReplies, (std::vector<std::string>{PppSpaceHexPairs(
                                       EscapePppBytes(BuildPppFrame("C021", "0A", "11", "00000000ABCD"), 1, {}))}));
        } else {
            EXPECT_TRUE(echoReplies.empty());
        }
    }
}

// A peer that runs more than the client: an option it does not know, an LCP
// code it does not know and a compression protocol (CCP) before and after LCP
// is open, and an IPCP code it does not know. Each gets the answer RFC 1661
// has for it, and the link comes up on the first exchange.
TEST_F(PppDialClientTest, WhatTheClientDoesNotRunIsRejectedAndTheLinkComesUp)
{
    const std::string unknownLcpCode = "2003000C0102030405060708";
    const std::string ccp = "01020004";
    const std::string unknownIpcpCode = "0904000501";
    ScriptedLine line;
    line.onFrame = [&](const std::string& frame) {
        const PppFrameFields f = SplitPppFrame(UnescapePppBytes(PppRemoveBlanks(frame)));
        if (f.protocol == kPppProtocolLcp && f.code == "04") {
            line.Queue("x", Wire(kPppProtocolLcp, "01", "02", "020600000000"));
        } else if (f.protocol == kPppProtocolLcp && f.code == "01") {
            // Our request acked: LCP is open, and the peer's other protocols start.
            line.Queue("x", Wire(kPppProtocolLcp, "02", f.identifier, f.data));
            line.Queue("x", Wire("80FD", ccp.substr(0, 2), ccp.substr(2, 2), "", false));
            line.Queue("x", Wire(kPppProtocolIpcp, "09", "04", "01", false));
            line.Queue("x", Wire(kPppProtocolIpcp, "01", "01", "03060A404040", false));
        } else if (f.protocol == kPppProtocolIpcp && f.code == "01") {
            line.Queue("x", IpcpAnswer(f));
        }
    };
    OpenLcpAfterTheDial(line, [&] {
        line.Queue("x", Wire(kPppProtocolLcp, "20", "03", "0102030405060708"));
        line.Queue("x", Wire("80FD", "01", "01", "120601000000", false));
        line.Queue("x", Wire(kPppProtocolLcp, "01", "01", "0206000000000D0306"));
    });
    PppDialClient client = FastClient(line);
    const PppDialResult result = client.Dial(Settings("", "", kPppAuthNone));
    ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;

    std::vector<std::string> rejects; // protocol, code and data of every reject sent
    for (const std::string& frame : line.frames) {
        const PppFrameFields f = SplitPppFrame(UnescapePppBytes(PppRemoveBlanks(frame)));
        if (f.code == "04" || f.code == "07" || f.code == "08")
            rejects.push_back(f.protocol + " " + f.code + " " + f.data);
    }
    // The CCP request before LCP was open is dropped unanswered.
    EXPECT_EQ(rejects, (std::vector<std::string>{
                           "C021 07 " + unknownLcpCode,
                           "C021 04 0D0306",
                           "C021 08 80FD" + ccp,
                           "8021 07 " + unknownIpcpCode,
                       }));
}

// An address no host can have, offered in a Nak or left in the Ack, ends the
// dial naming it: it is never asked for, and no link comes up with it.
TEST_F(PppDialClientTest, AnAddressNoHostCanHaveEndsTheDial)
{
    struct Case {
        const char* name;
        const char* answerCode; // the peer's answer to our first IPCP request
        const char* address;    // hex, in that answer
        const char* shown;      // in the message; empty: the link comes up
    } cases[] = {
        {"broadcast", "03", "FFFFFFFF", "255.255.255.255"},
        {"loopback", "03", "7F000001", "127.0.0.1"},
        {"multicast", "03", "E0000001", "224.0.0.1"},
        {"reserved above multicast", "03", "F0000001", "240.0.0.1"},
        {"0.0.0.0 acknowledged", "02", "00000000", "0.0.0.0"},
        {"an ordinary address", "03", "0A404041", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        line.onFrame = [&](const std::string& frame) {
            const PppFrameFields f = SplitPppFrame(UnescapePppBytes(PppRemoveBlanks(frame)));
            if (f.protocol == kPppProtocolLcp && f.code == "01") {
                line.Queue("x", Wire(kPppProtocolLcp, "02", f.identifier, f.data));
                line.Queue("x", Wire(kPppProtocolIpcp, "01", "01", "03060A404040", false));
            } else if (f.protocol == kPppProtocolIpcp && f.code == "01") {
                const bool first = f.data.rfind("030600000000", 0) == 0;
                const bool nak = first && std::string(c.answerCode) == "03";
                line.Queue("x", Wire(kPppProtocolIpcp, nak ? "03" : "02", f.identifier,
                    nak ? std::string("0306") + c.address : f.data, false));
            }
        };
        OpenLcpAfterTheDial(line, [&] { line.Queue("x", Wire(kPppProtocolLcp, "01", "01", "020600000000")); });
        PppDialClient client = FastClient(line);
        const PppDialResult result = client.Dial(Settings("", "", kPppAuthNone));
        if (!*c.shown) {
            EXPECT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
            continue;
        }
        EXPECT_EQ(result.outcome, PppDialOutcome::Failed);
        EXPECT_EQ(result.message, std::string(kPppDialFailed) + " The peer offered the IP address " + c.shown
                + ", which no host can have.");
        for (const std::string& frame : line.frames) {
            const PppFrameFields f = SplitPppFrame(UnescapePppBytes(PppRemoveBlanks(frame)));
            if (f.protocol == kPppProtocolIpcp && f.code == "01") {
                EXPECT_EQ(f.data.rfind("030600000000", 0), 0u) << "asked for what was offered";
            }
        }
        EXPECT_EQ(line.recvAsHex, 0);
    }
}

// The peer's request crosses ours: it comes in ahead of the Ack of ours.
// Answering it must not send our request again, which the peer, open by then,
// would take for a new negotiation and start LCP over (as RFC 1661 has it).
TEST_F(PppDialClientTest, APeerRequestCrossingOursDoesNotSendOursAgain)
{
    ScriptedLine line;
    int ourRequests = 0, reopened = 0;
    bool peerOpen = false;
    line.onFrame = [&](const std::string& frame) {
        const PppFrameFields f = SplitPppFrame(UnescapePppBytes(PppRemoveBlanks(frame)));
        if (f.protocol == kPppProtocolLcp && f.code == "01") {
            if (++ourRequests == 1) {
                // Its own request was on the wire already; the Ack of ours follows.
                line.Queue("x", Wire(kPppProtocolLcp, "01", "07", "020600000000"));
                line.Queue("x", Wire(kPppProtocolLcp, "02", f.identifier, f.data));
            } else if (peerOpen) {
                ++reopened;
                line.Queue("x", Wire(kPppProtocolLcp, "02", f.identifier, f.data));
                line.Queue("x", Wire(kPppProtocolLcp, "01", "08", "020600000000"));
            }
        } else if (f.protocol == kPppProtocolLcp && f.code == "02") {
            peerOpen = true;
        } else if (f.protocol == kPppProtocolIpcp && f.code == "01") {
            line.Queue("x", IpcpAnswer(f));
            line.Queue("x", Wire(kPppProtocolIpcp, "01", "01", "03060A404040", false));
        }
    };
    PppDialClient client = FastClient(line);
    const PppDialResult result = client.Dial(Settings("", "", kPppAuthNone));
    ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
    EXPECT_EQ(ourRequests, 1);
    EXPECT_EQ(reopened, 0);
}

// A peer that wants a magic number of ours names one in its Configure-Nak;
// once our request with it is acked, our Echo-Replies carry that number.
TEST_F(PppDialClientTest, TheMagicNumberThePeerAckedIsTheOneInOurEchoReplies)
{
    ScriptedLine line;
    line.onFrame = [&](const std::string& frame) {
        const PppFrameFields f = SplitPppFrame(UnescapePppBytes(PppRemoveBlanks(frame)));
        if (f.protocol == kPppProtocolIpcp && f.code == "01") {
            line.Queue("x", IpcpAnswer(f));
        } else if (f.protocol == kPppProtocolLcp && f.code == "01"
            && f.data.find("05061A2B3C4D") == std::string::npos) {
            line.Queue("x", Wire(kPppProtocolLcp, "03", f.identifier, "05061A2B3C4D"));
        } else if (f.protocol == kPppProtocolLcp && f.code == "01") {
            line.Queue("x", Wire(kPppProtocolLcp, "02", f.identifier, f.data));
            line.Queue("x", Wire(kPppProtocolLcp, "09", "21", "55667788ABCD", false));
            line.Queue("x", Wire(kPppProtocolIpcp, "01", "01", "03060A404040", false));
        }
    };
    OpenLcpAfterTheDial(line, [&] { line.Queue("x", Wire(kPppProtocolLcp, "01", "01", "020600000000")); });
    PppDialClient client = FastClient(line);
    const PppDialResult result = client.Dial(Settings("", "", kPppAuthNone));
    ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
    EXPECT_EQ(result.lcp.ownMagic, 0x1A2B3C4Du);
    // The number came on top of our request: its ACCM is still asked for.
    std::vector<std::string> requests;
    for (const std::string& frame : line.frames) {
        const PppFrameFields f = Sent(frame);
        if (f.protocol == kPppProtocolLcp && f.code == "01")
            requests.push_back(f.data);
    }
    EXPECT_EQ(requests, (std::vector<std::string>{"020600000000", "02060000000005061A2B3C4D"}));

    std::vector<std::string> replies; // identifier and data of every Echo-Reply sent
    for (const std::string& frame : line.frames) {
        const PppFrameFields f = SplitPppFrame(UnescapePppBytes(PppRemoveBlanks(frame)));
        if (f.protocol == kPppProtocolLcp && f.code == "0A")
            replies.push_back(f.identifier + " " + f.data);
    }
    EXPECT_EQ(replies, (std::vector<std::string>{"21 1A2B3C4DABCD"}));
}

// Stop ends Terminate's waits, never the way out of data mode: a module left
// there would answer nothing until the port is opened again.
TEST_F(PppDialClientTest, AStopDuringTerminateStillBringsTheModuleBackToCommands)
{
    const struct {
        const char* when;
        bool ackComes;
        bool acked;
    } cases[] = {
        {"after the Ack", true, true},
        {"before the Ack", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        ScriptedLine line;
        line.onFrame = [&](const std::string&) {
            if (c.ackComes)
                line.Queue("x", Wire(kPppProtocolLcp, "06", "05", "", false));
            else
                line.running = false;
        };
        std::map<std::string, PppLineIo::Clock::time_point> sentAt;
        line.onText = [&](const std::string& text) { sentAt[text] = line.Now(); };
        PppDialClient client = FastClient(line);
        // The Ack taken, the wait for the module's own text is stopped.
        EXPECT_EQ(client.Terminate(LcpOptionState{},
                      [&](const std::string& step) {
                          if (step == "Terminate-Ack received")
                              line.running = false;
                      }),
            c.acked);
        EXPECT_EQ(line.texts, (std::vector<std::string>{"+++", "ATH", "ATE1", "ATV1"}));
        // The Stop does not cut the module's pause between them.
        EXPECT_GE(sentAt["ATV1"] - sentAt["ATE1"], std::chrono::milliseconds(client.timing.restorePause));
    }
}

// A Stop in the dial: the failure's way back to commands, the pause after
// ATE1 whole.
TEST_F(PppDialClientTest, AStopDuringTheDialKeepsThePauseBeforeATV1)
{
    ScriptedLine line;
    line.onFrame = [&](const std::string&) { line.running = false; };
    std::map<std::string, PppLineIo::Clock::time_point> sentAt;
    line.onText = [&](const std::string& text) { sentAt[text] = line.Now(); };
    PppDialClient client = FastClient(line);
    EXPECT_EQ(client.Dial(Settings()).outcome, PppDialOutcome::Stopped);
    ASSERT_GE(line.texts.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(line.texts.end() - 4, line.texts.end()),
        (std::vector<std::string>{"+++", "ATH", "ATE1", "ATV1"}));
    EXPECT_GE(sentAt["ATV1"] - sentAt["ATE1"], std::chrono::milliseconds(client.timing.restorePause));
}

TEST_F(PppDialClientTest, TerminateWithoutAckFailsAndReceivedTextIsShownAsTextAgain)
{
    ScriptedLine line;
    line.recvAsHex = 1; // the link was up
    PppDialClient client = FastClient(line);
    EXPECT_FALSE(client.Terminate(LcpOptionState{}));
    EXPECT_EQ(line.recvAsHex, 0);
}

// The fields of a frame as it went out.
// A peer that brings the link up with no authentication: it acks our LCP
// request, asks for its own, gives us 10.64.64.65 in IPCP and asks its
// own IPCP request once. `hook` sees each of our frames first and may act
// instead (true: the peer does nothing more of its own).
void PlayAWillingPeer(ScriptedLine& line, std::function<bool(const PppFrameFields&)> hook = {})
{
    auto ipcpAsked = std::make_shared<bool>(false);
    line.onFrame = [&line, hook = std::move(hook), ipcpAsked](const std::string& frame) {
        const PppFrameFields f = Sent(frame);
        if (hook && hook(f))
            return;
        if (f.protocol == kPppProtocolLcp && f.code == "01") {
            line.Queue("x", Wire(kPppProtocolLcp, "02", f.identifier, f.data));
        } else if (f.protocol == kPppProtocolIpcp && f.code == "01") {
            line.Queue("x", IpcpAnswer(f));
            if (!std::exchange(*ipcpAsked, true))
                line.Queue("x", Wire(kPppProtocolIpcp, "01", "01", "03060A404040", false));
        }
    };
    OpenLcpAfterTheDial(line, [&line] { line.Queue("x", Wire(kPppProtocolLcp, "01", "01", "020600000000")); });
}

// The peer's Naks of our IPCP request change it: the first names the address
// and adds a hint we do not take (NBNS), the second names the DNS servers
// alone. Each answer keeps what it does not name, and the link comes up.
TEST_F(PppDialClientTest, IpcpNaksChangeOurRequestAndAnUnknownHintIsLeftOut)
{
    ScriptedLine line;
    std::vector<std::string> ourRequests;
    PlayAWillingPeer(line, [&](const PppFrameFields& f) {
        if (f.protocol != kPppProtocolIpcp || f.code != "01")
            return false;
        ourRequests.push_back(f.data);
        const char* nak = ourRequests.size() == 1 ? "03060A404041" "820608080808"
            : ourRequests.size() == 2             ? "810608080808" "830608080404"
                                                  : nullptr;
        if (nak)
            line.Queue("x", Wire(kPppProtocolIpcp, "03", f.identifier, nak, false));
        return nak != nullptr;
    });
    PppDialClient client = FastClient(line);
    const PppDialResult result = client.Dial(Settings("", "", kPppAuthNone));
    ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
    EXPECT_EQ(ourRequests, (std::vector<std::string>{"030600000000810600000000830600000000",
                               "03060A404041810600000000830600000000", "03060A404041810608080808830608080404"}));
    EXPECT_EQ(result.ipcp.ownAddress.address, (std::array<std::uint8_t, 4>{10, 64, 64, 65}));
    EXPECT_EQ(result.ipcp.ownDns1.address, (std::array<std::uint8_t, 4>{8, 8, 8, 8}));
    EXPECT_EQ(result.ipcp.ownDns2.address, (std::array<std::uint8_t, 4>{8, 8, 4, 4}));
}

// The peer's bytes (as hex) `delay` from now.
void QueueAfter(ScriptedLine& line, std::chrono::milliseconds delay, const std::string& hex)
{
    line.At(line.Now() + delay, [&line, hex] { line.Queue("x", hex); });
}

// The placeholders a module Naks our IPCP request with while it activates
// its context: DNS servers, and NBNS servers we never ask for.
constexpr const char* kPlaceholderNak = "81060A0B0C0D" "83060A0B0C0E" "82060A0B0C0D" "84060A0B0C0E";

// The program's own limits, on the virtual clock.
PppDialClient ProgramClient(ScriptedLine& line)
{
    PppDialClient client(line);
    client.timing = {};
    return client;
}

// A module that Naks our request of a layer with the same values while it
// activates (IPCP: placeholders; LCP: just what we asked) for some seconds
// after our first one, answering at once or a second late, then gives its
// real values and acks. The dial comes up; the requests go about one a second
// while the answers change nothing.
TEST_F(PppDialClientTest, AModuleThatNaksWithPlaceholdersWhileItActivatesComesUp)
{
    const struct Row {
        std::string_view protocol;
        int placeholderS;
        int lateMs;   // how long after each request of ours its answer comes
        int requests; // ours of the layer, the acked one included
        int upS;      // from our first request of the layer to the link up (after the settle's 3 s)
    } rows[] = {
        {kPppProtocolIpcp, 4, 0, 7, 7},
        {kPppProtocolIpcp, 4, 1000, 5, 10},
        {kPppProtocolIpcp, 10, 0, 13, 13},
        {kPppProtocolIpcp, 10, 1000, 8, 16},
        // (LCP's up also waits 3 s for the peer's IPCP request.)
        {kPppProtocolLcp, 4, 0, 5, 10},
        {kPppProtocolLcp, 4, 1000, 3, 11},
        {kPppProtocolLcp, 10, 0, 11, 16},
        {kPppProtocolLcp, 10, 1000, 6, 17},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.protocol) + ", placeholders for " + std::to_string(row.placeholderS) + " s, "
            + std::to_string(row.lateMs) + " ms late");
        const bool lcp = row.protocol == kPppProtocolLcp;
        ScriptedLine line;
        std::optional<PppLineIo::Clock::time_point> first;
        int requests = 0;
        PlayAWillingPeer(line, [&](const PppFrameFields& f) {
            if (f.protocol != row.protocol || f.code != "01")
                return false;
            if (!first) {
                first = line.Now();
                // The module's own IPCP request, which the willing peer would send.
                if (!lcp)
                    line.Queue("x", Wire(kPppProtocolIpcp, "01", "01", "03060A404040", false));
            }
            ++requests;
            const bool activating = line.Now() - *first < std::chrono::seconds(row.placeholderS);
            const char* real = "03060A404041" "810608080808" "830608080404";
            std::string answer;
            if (activating)
                answer = Wire(row.protocol, "03", f.identifier, lcp ? "020600000000" : kPlaceholderNak, lcp);
            else if (!lcp && f.data != real)
                answer = Wire(row.protocol, "03", f.identifier, real, false);
            else
                answer = Wire(row.protocol, "02", f.identifier, f.data, lcp);
            QueueAfter(line, std::chrono::milliseconds(row.lateMs), answer);
            return true;
        });
        PppDialClient client = ProgramClient(line);
        const PppDialResult result = client.Dial(Settings("", "", kPppAuthNone));
        ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
        ASSERT_TRUE(first);
        EXPECT_EQ(requests, row.requests);
        const auto up = line.Now() - *first;
        EXPECT_GE(up, std::chrono::seconds(row.upS));
        EXPECT_LT(up, std::chrono::seconds(row.upS) + std::chrono::milliseconds(100));
        if (!lcp) {
            EXPECT_EQ(result.ipcp.ownDns1.address, (std::array<std::uint8_t, 4>{8, 8, 8, 8}));
        }
    }
}

// A peer that never acks our request of a layer, however it refuses and
// however fast: the dial gives up once it has refused for the limit, naming
// the layer and what the peer asks for or rejects, well within 30 s of the
// dial, and our requests go no faster than about one a second.
TEST_F(PppDialClientTest, APeerThatNeverAcksIsGivenUpOnInTimeWithoutAFlood)
{
    const std::string placeholders = std::string("03") + kPlaceholderNak;
    const struct Row {
        const char* what;
        std::string_view protocol;
        std::vector<std::string> answers; // code and options, to our requests in turn, round and round
        int lateMs;
        int requests;
        std::string why;
    } rows[] = {
        {"LCP: a Nak of just what we asked", kPppProtocolLcp, {"03020600000000"}, 0, 16,
            "The peer keeps asking for LCP option 02 (ACCM) 0x00000000 and never accepts our request"},
        {"IPCP: a Nak of the primary DNS we asked for", kPppProtocolIpcp, {"03810600000000"}, 0, 16,
            "The peer keeps asking for IPCP option 81 (primary DNS) 0.0.0.0 and never accepts our request"},
        {"IPCP: placeholders for ever, a second late", kPppProtocolIpcp, {placeholders}, 1000, 9,
            "The peer keeps asking for IPCP options 81 (primary DNS) 10.11.12.13, 83 (secondary DNS) 10.11.12.14, "
            "82 (primary NBNS) 10.11.12.13, 84 (secondary NBNS) 10.11.12.14 and never accepts our request"},
        {"LCP: the ACCM changed back and forth", kPppProtocolLcp, {"030206FFFFFFFF", "03020600000000"}, 0, 19,
            "The peer refused our LCP request 19 times and never accepted it; it last asked for option 02 (ACCM) "
            "0xFFFFFFFF"},
        {"LCP: an MRU added by each Nak, rejected by each Reject", kPppProtocolLcp, {"03010405DC", "04010405DC"}, 0,
            19, "The peer refused our LCP request 19 times and never accepted it; it last asked for option 01 (MRU) 1500"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool lcp = row.protocol == kPppProtocolLcp;
        ScriptedLine line;
        int requests = 0;
        std::optional<PppLineIo::Clock::time_point> firstRefusal, givenUp;
        const auto dialed = line.Now();
        PlayAWillingPeer(line, [&](const PppFrameFields& f) {
            if (f.protocol != row.protocol || f.code != "01")
                return false;
            if (!firstRefusal)
                firstRefusal = line.Now() + std::chrono::milliseconds(row.lateMs);
            const std::string& answer = row.answers[requests++ % row.answers.size()];
            QueueAfter(line, std::chrono::milliseconds(row.lateMs),
                Wire(row.protocol, answer.substr(0, 2), f.identifier, answer.substr(2), lcp));
            return true;
        });
        line.onNote = [&, open = std::move(line.onNote)](const std::string& note) {
            open(note);
            if (note == "/* " + row.why + " */")
                givenUp = line.Now();
        };
        PppDialClient client = ProgramClient(line);
        const PppDialResult result = client.Dial(Settings("", "", kPppAuthNone));
        EXPECT_EQ(result.outcome, PppDialOutcome::Failed);
        EXPECT_EQ(result.message, std::string(kPppDialFailed) + " " + row.why + ".");
        ASSERT_TRUE(givenUp);
        EXPECT_GE(*givenUp - *firstRefusal, std::chrono::milliseconds(kPppRefusalLimitMs));
        EXPECT_LT(*givenUp - dialed, std::chrono::seconds(30));
        EXPECT_EQ(requests, row.requests);
        EXPECT_EQ(line.texts.back(), "ATV1");
    }
}

// While our request waits its turn after a Nak that changed nothing, frames
// are read and decided: the peer's own request is acked at once, and a copy
// of the Nak (an answer to the request before) changes nothing. LCP's
// restart and IPCP's repeat, shorter than the wait here, neither send the
// waiting request early nor count it as a repeat: once it went unanswered,
// it goes again a restart time later, with its identifier.
TEST_F(PppDialClientTest, WhileOurRequestWaitsItsTurnThePeerIsAnsweredAtOnce)
{
    using namespace std::chrono_literals;
    for (const std::string_view protocol : {kPppProtocolLcp, kPppProtocolIpcp}) {
        SCOPED_TRACE(protocol);
        const bool lcp = protocol == kPppProtocolLcp;
        ScriptedLine line;
        struct Sent {
            PppLineIo::Clock::time_point at;
            PppFrameFields frame;
        };
        std::vector<Sent> ours; // our frames of the layer from our first request on
        PlayAWillingPeer(line, [&](const PppFrameFields& f) {
            if (f.protocol != protocol || (ours.empty() && f.code != "01"))
                return false;
            ours.push_back({line.Now(), f});
            if (f.code != "01")
                return true;
            const int request = static_cast<int>(std::count_if(
                ours.begin(), ours.end(), [](const Sent& s) { return s.frame.code == "01"; }));
            if (request == 1) {
                const std::string nak = Wire(protocol, "03", f.identifier, lcp ? "020600000000" : "810600000000", lcp);
                line.Queue("x", nak);
                line.Queue("x", nak);
                QueueAfter(line, 300ms, Wire(protocol, "01", "31", lcp ? "020600000000" : "03060A404040", lcp));
            } else if (request >= 3) {
                // The second goes unanswered; its repeat is answered (IPCP's
                // with an address first).
                line.Queue("x", lcp ? Wire(protocol, "02", f.identifier, f.data) : IpcpAnswer(f));
            }
            return true;
        });
        PppDialClient client = ProgramClient(line);
        client.timing.lcpRestart = 400;
        client.timing.ipcpRepeat = 400;
        const PppDialResult result = client.Dial(Settings("", "", kPppAuthNone));
        ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
        // Our request, our Ack of the peer's, the request that waited, its repeat.
        ASSERT_GE(ours.size(), 4u);
        const auto after = [&](std::size_t i) { return ours[i].at - ours[0].at; };
        EXPECT_EQ(ours[1].frame.code, "02");
        EXPECT_EQ(ours[1].frame.identifier, "31");
        EXPECT_LT(after(1), 310ms);
        EXPECT_EQ(ours[2].frame.code, "01");
        EXPECT_EQ(PppHexPairToByte(ours[2].frame.identifier), PppHexPairToByte(ours[0].frame.identifier) + 1);
        EXPECT_GE(after(2), std::chrono::milliseconds(kPppRefusalPaceMs));
        EXPECT_LT(after(2), std::chrono::milliseconds(kPppRefusalPaceMs) + 50ms);
        EXPECT_EQ(ours[3].frame.code, "01");
        EXPECT_EQ(ours[3].frame.identifier, ours[2].frame.identifier);
        EXPECT_GE(ours[3].at - ours[2].at, 400ms);
        EXPECT_LT(ours[3].at - ours[2].at, 450ms);
    }
}

// The call ends while the dial runs: the module says NO CARRIER (numeric as
// the dial set it, or in words, with a notice after it in the same read) or
// its carrier falls. Whatever the phase, the dial ends at once, names it,
// and brings back echo and verbose results without an escape: the module
// is in command mode already. Read from the words in a cut frame, the end
// is checked with an AT first: a module that does not answer it is still in
// data mode (the words were a datagram's, its frame stalled) and is escaped
// before ATE1 and ATV1 can reach the peer as data.
TEST_F(PppDialClientTest, TheCallsEndInAnyPhaseEndsTheDialAndNamesIt)
{
    const std::string notice = "\r\n+CGEV: NW DEACT \"IP\",\"10.64.64.65\",1\r\n";
    // The start of an Echo-Request: flag, address, control, protocol, code, identifier, length.
    const std::string cutFrame("\x7E\xFF\x03\xC0\x21\x09\x23\x00\x10", 9);
    enum class When { ForTheDial, InLcp, WithTheLastIpcpFrame, InTheSettle };
    const struct {
        const char* name;
        When when;
        std::string words; // empty: the carrier (DCD) drops instead
        const char* message;   // the failed dial's
        std::string rest = {}; // in a read of its own after the words
        bool inData = false;   // the module stays in data mode: AT goes unanswered, the dial goes on
        std::string afterAt = {}; // in data mode: what the line brings after the AT (more of the frame)
    } cases[] = {
        {"NO CARRIER for ATD*99#", When::ForTheDial, "3\r", kPppDialNoCarrier},
        {"numeric NO CARRIER in LCP", When::InLcp, "3\r", kPppDialNoCarrier},
        {"NO CARRIER and a notice in one read, in LCP", When::InLcp, "3\r" + notice, kPppDialNoCarrier},
        {"a notice, then NO CARRIER in words, in LCP", When::InLcp, notice + "\r\nNO CARRIER\r\n", kPppDialNoCarrier},
        {"NO CARRIER in the read of the peer's last IPCP frame", When::WithTheLastIpcpFrame, "3\r", kPppDialNoCarrier},
        {"NO CARRIER in the settle", When::InTheSettle, "3\r", kPppDialNoCarrier},
        {"the carrier drops in LCP", When::InLcp, "", kPppDialCarrierLost},
        {"the carrier drops in the settle", When::InTheSettle, "", kPppDialCarrierLost},
        {"NO CARRIER ended by CR LF in LCP", When::InLcp, "\r\n3\r\n", kPppDialNoCarrier},
        {"NO CARRIER ended by CR LF, a notice after it, in the settle", When::InTheSettle, "\r\n3\r\n" + notice,
            kPppDialNoCarrier},
        {"NO CARRIER split over two reads in the settle", When::InTheSettle, "\r\n3", kPppDialNoCarrier, "\r\n"},
        {"NO CARRIER split over two reads in LCP", When::InLcp, "\r\n3", kPppDialNoCarrier, "\r\n"},
        // A frame of the peer's cut by the call's end, the module's lines
        // after its last byte and nothing more: the quiet time ends the dial.
        {"a cut frame, a notice and NO CARRIER, nothing more, in the settle", When::InTheSettle,
            cutFrame + notice + "\r\n3\r\n", kPppDialNoCarrier},
        {"a cut frame, a notice and NO CARRIER, nothing more, in LCP", When::InLcp,
            cutFrame + notice + "\r\nNO CARRIER\r\n", kPppDialNoCarrier},
        // The frame had only stalled, the module being in data mode: the AT
        // goes to the peer unanswered, and the dial goes on to the link.
        {"a stalled frame ending in counter lines, in the settle, the module in data mode", When::InTheSettle,
            cutFrame + "1\r\n2\r\n3\r\n4\r\n", nullptr, {}, true},
        {"a stalled frame ending in a notice and NO CARRIER, in the settle, the module in data mode", When::InTheSettle,
            cutFrame + notice + "\r\n3\r\n", nullptr, {}, true},
        // The module's numeric NO CARRIER right after a printable byte of the
        // cut frame, in each of its forms, and after a report of either kind.
        {"a frame cut after a printable byte, then 3 CR LF, in the settle", When::InTheSettle, cutFrame + "E3\r\n",
            kPppDialNoCarrier},
        {"a frame cut after a printable byte, then 3 CR, in LCP", When::InLcp, cutFrame + "E3\r", kPppDialNoCarrier},
        {"a cut frame, a ^ report and 3 CR LF, in the settle", When::InTheSettle, cutFrame + "\r\n^MODE: 0,0\r\n3\r\n",
            kPppDialNoCarrier},
        {"a cut frame, NO CARRIER and a ^ report after it, in LCP", When::InLcp,
            cutFrame + "\r\nNO CARRIER\r\n\r\n^SRVST: 0\r\n", kPppDialNoCarrier},
        // ... and after the AT it goes on, counter lines that read as
        // results and its flag. Its lines are no answer.
        {"a stalled frame of counter lines that goes on after the AT, in the settle", When::InTheSettle,
            cutFrame + "1\r\n2\r\n3\r\n", nullptr, {}, true, "4\r\n5\r\n\x41\x42\x7E"},
        {"a stalled frame of counter lines that goes on after the AT with frames, in the settle", When::InTheSettle,
            cutFrame + "1\r\n2\r\n3\r\n", nullptr, {}, true, "0\r\n\x7E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        if (c.inData)
            line.replies.erase("AT");
        PppDialClient client(line); // the dial's own timings: the clock is virtual
        std::optional<PppLineIo::Clock::time_point> endedAt, restoredAt;
        const auto end = [&] {
            endedAt = line.Now();
            if (c.words.empty())
                line.dcd = 0;
            else
                line.Queue(c.words, PppStringToHex(c.words));
            if (!c.rest.empty())
                line.later.push_front([&] { line.Queue(c.rest, PppStringToHex(c.rest)); });
        };
        line.onText = [&](const std::string& text) {
            if (text == "AT" && !c.afterAt.empty())
                line.Queue(c.afterAt, PppStringToHex(c.afterAt));
            if (text == "ATD*99#") {
                line.dcd = 1; // the carrier comes with the call
                if (c.when == When::ForTheDial) {
                    line.replies["ATD*99#"] = c.words;
                    endedAt = line.Now();
                }
            }
            if (text == "ATE1")
                restoredAt = line.Now();
        };
        PlayAWillingPeer(line, [&](const PppFrameFields& f) {
            if (c.when == When::InLcp && f.protocol == kPppProtocolLcp && f.code == "01") {
                end();
                return true;
            }
            // Our IPCP request with the address given: the peer's Ack ends IPCP.
            if (f.protocol != kPppProtocolIpcp || f.code != "01" || f.data.rfind("030600000000", 0) == 0)
                return false;
            if (c.when == When::WithTheLastIpcpFrame) {
                line.Queue("x", IpcpAnswer(f));
                end();
                return true;
            }
            // The settle's first quiet wait hears it.
            if (c.when == When::InTheSettle)
                line.later.push_back(end);
            return false;
        });
        const PppDialResult result = client.Dial(Settings("", "", kPppAuthNone));
        const bool frameCame = std::find(line.notes.begin(), line.notes.end(),
                                   "/* More of a PPP frame came instead of an answer to AT: the module is still in "
                                   "data mode */")
            != line.notes.end();
        EXPECT_EQ(frameCame, !c.afterAt.empty());
        if (c.inData) {
            EXPECT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
            EXPECT_EQ(line.texts.back(), "AT");
            EXPECT_EQ(std::count(line.texts.begin(), line.texts.end(), "AT"), 1);
            EXPECT_EQ(line.recvAsHex, 1);
            continue;
        }
        EXPECT_EQ(result.outcome, PppDialOutcome::Failed);
        EXPECT_EQ(result.message, c.message);
        ASSERT_TRUE(endedAt && restoredAt);
        // Read where a frame may be open, the end is checked first: two ATs,
        // each answer told after the quiet time.
        const bool checked = c.words.rfind(cutFrame, 0) == 0;
        EXPECT_LT(*restoredAt - *endedAt, std::chrono::seconds(1) + 3 * std::chrono::milliseconds(kPppCutFrameQuietMs))
            << "the dial did not end at once";
        const std::vector<std::string> tail = checked ? std::vector<std::string>{"AT", "AT", "ATE1", "ATV1"}
                                                      : std::vector<std::string>{"ATE1", "ATV1"};
        EXPECT_EQ(std::count(line.texts.begin(), line.texts.end(), "+++"), 0);
        ASSERT_GE(line.texts.size(), tail.size());
        EXPECT_EQ(std::vector<std::string>(line.texts.end() - std::ptrdiff_t(tail.size()), line.texts.end()), tail);
        EXPECT_EQ(line.recvAsHex, 0);
    }
}

// Terminate pressed while a datagram of counter lines arrives: the read
// starts inside its frame, and its rest (holding "3", or "0" and no "3") is
// no word of the module's, whatever the reads. ATE1 and ATV1 go out only
// after the module's NO CARRIER that follows the Ack, or after the escape
// when none comes.
TEST_F(PppDialClientTest, TerminateWhileADatagramArrivesWaitsForTheModulesOwnNoCarrier)
{
    const std::string ack = Wire(kPppProtocolLcp, "06", "05", "", false);
    for (const std::string payload : {"1\r\n2\r\n3\r\n4\r\n0\r\n", "7\r\n8\r\n0\r\n0\r\n"}) {
        const std::string wire = test::Accm0Datagram(payload);
        for (std::size_t cut = 1; cut < wire.size(); ++cut) {
            for (const bool bytewise : {false, true}) {
                for (const bool noCarrier : {true, false}) {
                    SCOPED_TRACE(testing::PrintToString(payload) + " from byte " + std::to_string(cut)
                        + (bytewise ? ", a byte per read" : ", one read") + (noCarrier ? "" : ", no NO CARRIER"));
                    ScriptedLine line;
                    const std::string rest = wire.substr(cut);
                    std::optional<PppLineIo::Clock::time_point> noCarrierAt, restoredAt;
                    line.onFrame = [&](const std::string&) {
                        if (line.frames.size() > 1)
                            return;
                        if (bytewise) {
                            for (const char b : rest)
                                line.later.push_back([&line, b] { line.Queue("x", PppStringToHex(std::string(1, b))); });
                        } else {
                            line.Queue("x", PppStringToHex(rest));
                        }
                        line.later.push_back([&] { line.Queue("x", ack); });
                        if (noCarrier)
                            line.later.push_back([&] {
                                noCarrierAt = line.Now();
                                line.Queue("3\r", PppStringToHex("3\r"));
                            });
                    };
                    line.onText = [&](const std::string& text) {
                        if (text == "ATE1")
                            restoredAt = line.Now();
                    };
                    PppDialClient client(line);
                    EXPECT_TRUE(client.Terminate(LcpOptionState{}));
                    const std::vector<std::string> expected = noCarrier
                        ? std::vector<std::string>{"ATE1", "ATV1"}
                        : std::vector<std::string>{"+++", "ATH", "ATE1", "ATV1"};
                    EXPECT_EQ(line.texts, expected);
                    ASSERT_TRUE(restoredAt);
                    if (noCarrier) {
                        ASSERT_TRUE(noCarrierAt);
                        EXPECT_GT(*restoredAt, *noCarrierAt);
                    }
                }
            }
        }
    }
}

// After the Terminate-Ack only the module's own line says it left data mode:
// its NO CARRIER, in the Ack's read or later. Frames still coming (an
// Echo-Request that crossed our request, a late datagram) are no such word:
// the escape and ATH go out then. A NO CARRIER without any Ack ends the call
// all the same: no escape, only echo and verbose results back.
TEST_F(PppDialClientTest, OnlyTheModulesLineSaysItLeftDataModeAfterTheAck)
{
    const std::string ack = Wire(kPppProtocolLcp, "06", "05", "", false);
    const std::string echo = Wire(kPppProtocolLcp, "09", "22", "5EA1C0DE", false);
    // A datagram whose data end in "3\r", sent by a peer that escapes no control byte.
    const std::string datagram = Wire("0021", "45", "00", "001E0005000080110000" "0A404040" "0A404041" "330D", false);
    const std::string noCarrier = PppStringToHex("3\r");
    const std::vector<std::string> escape = {"+++", "ATH", "ATE1", "ATV1"};
    const std::vector<std::string> restore = {"ATE1", "ATV1"};
    const struct {
        const char* name;
        std::string answer; // to our Terminate-Request, in one read
        std::string later;  // in a read of its own after it; empty: none
        bool acked;
        std::vector<std::string> texts;
        const char* step;    // the step told after the Ack's
        bool inData = false; // the module stays in data mode: AT goes unanswered
    } cases[] = {
        {"the Ack and NO CARRIER in one read", ack + noCarrier, "", true, restore, "The module left data mode: line hung up"},
        {"the Ack, then NO CARRIER", ack, noCarrier, true, restore, "The module left data mode: line hung up"},
        {"the Ack, then a crossed Echo-Request", ack + echo, "", true, escape,
            "The module stayed in data mode: escaping with +++ and hanging up with ATH"},
        {"the Ack, then a late datagram", ack, datagram, true, escape,
            "The module stayed in data mode: escaping with +++ and hanging up with ATH"},
        // Read afresh, the line may have been inside a frame: a NO CARRIER
        // with no flag before it is checked with an AT.
        {"NO CARRIER and no Ack", noCarrier, "", false, {"AT", "AT", "ATE1", "ATV1"},
            "No Terminate-Ack: the module reported NO CARRIER"},
        {"the Ack, then NO CARRIER ended by CR LF", ack, PppStringToHex("\r\n3\r\n"), true, restore,
            "The module left data mode: line hung up"},
        // A late frame cut by the call's end, then the module's lines and
        // nothing more: read inside a frame, the end is checked with an AT.
        {"the Ack, then a cut frame, a notice and NO CARRIER", ack,
            "7EFF03C02109230010" + PppStringToHex("\r\n+CGEV: NW DEACT \"IP\",\"10.1.2.3\",1\r\n\r\n3\r\n"),
            true, {"AT", "AT", "ATE1", "ATV1"}, "The module answered AT: it is in command mode"},
        // The same words, but a datagram's that stalled: the AT goes to the peer.
        {"the Ack, then a stalled frame ending in a notice and NO CARRIER, the module in data mode", ack,
            "7EFF03C02109230010" + PppStringToHex("\r\n+CGEV: NW DEACT \"IP\",\"10.1.2.3\",1\r\n\r\n3\r\n"),
            true, {"AT", "+++", "ATH", "ATE1", "ATV1"},
            "The module stayed in data mode: escaping with +++ and hanging up with ATH", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        if (c.inData)
            line.replies.erase("AT");
        line.onFrame = [&](const std::string&) {
            line.Queue("x", c.answer);
            if (!c.later.empty())
                line.later.push_back([&] { line.Queue("x", c.later); });
        };
        std::vector<std::string> steps;
        PppDialClient client(line);
        EXPECT_EQ(client.Terminate(LcpOptionState{}, [&](const std::string& step) { steps.push_back(step); }), c.acked);
        EXPECT_EQ(line.texts, c.texts);
        EXPECT_NE(std::find(steps.begin(), steps.end(), c.step), steps.end());
        // Nothing answered once closing: the echo is not replied to.
        EXPECT_EQ(line.frames.size(), 1u);
    }
}

// During our Terminate the peer's LCP Terminate-Request is acked, also when
// sent again after its Ack (RFC 1661's Closed state); IPCP's is discarded,
// as every non-LCP packet of the link's termination (RFC 1661, 3.7). Never
// an answer once the module said NO CARRIER: it is in command mode, and the
// Ack would reach it as a command.
TEST_F(PppDialClientTest, OurTerminateAcksThePeersTerminateRequestsOnlyInDataMode)
{
    const std::string ack = Wire(kPppProtocolLcp, "06", "05", "", false);
    const std::string lcpTerminate = Wire(kPppProtocolLcp, "05", "42", "", false);
    const std::string ipcpTerminate = Wire(kPppProtocolIpcp, "05", "43", "", false);
    const std::string noCarrier = PppStringToHex("3\r");
    const struct {
        const char* name;
        std::string answer; // to our Terminate-Request, in one read
        std::vector<std::string> later; // each in a read of its own after it
        std::vector<std::string> answers; // protocol, code and identifier of each frame after our request
    } cases[] = {
        {"IPCP's crossing ours, then the Ack", ipcpTerminate + ack, {noCarrier}, {"8021 06 43"}},
        {"LCP's crossing ours", lcpTerminate, {noCarrier}, {"C021 06 42"}},
        {"LCP's and NO CARRIER before any Ack", lcpTerminate + noCarrier, {}, {}},
        {"the Ack, then LCP's sent again", ack, {lcpTerminate, noCarrier}, {"C021 06 42"}},
        {"the Ack and LCP's in one read", ack + lcpTerminate, {noCarrier}, {"C021 06 42"}},
        {"the Ack, NO CARRIER, then LCP's", ack + noCarrier + lcpTerminate, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        line.onFrame = [&](const std::string&) {
            // Our Terminate-Request alone is answered.
            if (line.frames.size() > 1)
                return;
            line.Queue("x", c.answer);
            for (const std::string& later : c.later)
                line.later.push_back([&line, later] { line.Queue("x", later); });
        };
        PppDialClient client = FastClient(line);
        client.Terminate(LcpOptionState{});
        std::vector<std::string> answers;
        PppDeframer deframer(
            [&](const std::uint8_t* f, std::size_t n) {
                const PppFrameFields fields = PppFrameFieldsOf(f, n);
                answers.push_back(fields.protocol + " " + fields.code + " " + fields.identifier);
            },
            {});
        for (std::size_t i = 1; i < line.frames.size(); ++i) {
            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(HexTextToBytes(line.frames[i], bytes));
            deframer.Feed(bytes.data(), bytes.size());
        }
        EXPECT_EQ(answers, c.answers);
        // The module said NO CARRIER: no escape, echo and verbose results back.
        EXPECT_EQ(line.texts, (std::vector<std::string>{"ATE1", "ATV1"}));
    }
}

// RFC 1661's Opened state receiving a Configure-Request: the link
// negotiates again from that request, as the dial does, without the AT
// preamble. LCP's request: LCP (ours sent again), then IPCP afresh; IPCP's:
// IPCP alone, LCP's records kept. What came after the request is read
// first. A peer that ends the link meanwhile ends it as a failed dial.
TEST_F(PppDialClientTest, RenegotiationStartsFromThePeersRequest)
{
    PppDialResult link;
    link.outcome = PppDialOutcome::Up;
    link.lcp.accmSeen = 1;
    link.lcp.ownMagic = 0x1A2B3C4D;
    link.ipcp.ownAddress = {1, {10, 1, 2, 3}};
    PppFrameFields lcpRequest{std::string(kPppProtocolLcp), "01", "20", "020600000000"};
    PppFrameFields ipcpRequest{std::string(kPppProtocolIpcp), "01", "30", "03060A404040"};
    std::vector<std::uint8_t> echoBytes;
    HexTextToBytes(Wire(kPppProtocolLcp, "09", "21", "55667788", false), echoBytes);
    const std::string echo(echoBytes.begin() + 1, echoBytes.end()); // after the request's closing flag
    const struct {
        const char* name;
        PppFrameFields request;
        std::string pending;
        bool peerTerminates; // answers our LCP or IPCP request with a Terminate-Request
        PppDialOutcome outcome;
        // Our answers, in order (protocol code identifier), up to our first request.
        std::vector<std::string> first;
        bool lcpAgain; // our LCP request goes out
        bool staysInData = false; // the module says nothing after our Ack of the peer's Terminate-Request
    } cases[] = {
        {"LCP", lcpRequest, "", false, PppDialOutcome::Up, {"C021 02 20", "C021 01 01"}, true},
        {"IPCP, an echo behind it", ipcpRequest, echo, false, PppDialOutcome::Up, {"8021 02 30", "8021 01 03", "C021 0A 21"},
            false},
        {"LCP, the peer ends the link instead", lcpRequest, "", true, PppDialOutcome::Failed, {"C021 02 20", "C021 01 01"},
            true},
        {"LCP, the peer ends the link and the module stays in data mode", lcpRequest, "", true, PppDialOutcome::Failed,
            {"C021 02 20", "C021 01 01"}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        std::vector<std::string> answers;
        line.onFrame = [&](const std::string& frame) {
            const PppFrameFields f = Sent(frame);
            answers.push_back(f.protocol + " " + f.code + " " + f.identifier);
            // The network drops the call once the Terminate-Request is acked.
            if (f.protocol == kPppProtocolLcp && f.code == "06" && !c.staysInData)
                line.later.push_back([&line] { line.Queue("x", PppStringToHex("\r\n3\r\n")); });
            if (f.code != "01")
                return;
            if (c.peerTerminates) {
                line.Queue("x", Wire(kPppProtocolLcp, "05", "44", "", false));
            } else if (f.protocol == kPppProtocolLcp) {
                line.Queue("x", Wire(kPppProtocolLcp, "02", f.identifier, f.data));
                line.Queue("x", Wire(kPppProtocolIpcp, "01", "31", "03060A404040", false));
            } else if (f.protocol == kPppProtocolIpcp) {
                line.Queue("x", IpcpAnswer(f));
            }
        };
        PppDialClient client(line);
        const PppDialResult result = client.Renegotiate(Settings("", "", kPppAuthNone), link, c.request, c.pending);
        EXPECT_EQ(result.outcome, c.outcome) << result.message;
        ASSERT_GE(answers.size(), c.first.size());
        EXPECT_EQ(std::vector<std::string>(answers.begin(), answers.begin() + std::ptrdiff_t(c.first.size())), c.first);
        EXPECT_EQ(std::any_of(answers.begin(), answers.end(), [](const std::string& a) { return a.rfind("C021 01", 0) == 0; }),
            c.lcpAgain);
        if (c.outcome == PppDialOutcome::Up) {
            EXPECT_TRUE(line.texts.empty()) << "an AT command on the renegotiated link";
            EXPECT_EQ(result.ipcp.ownAddress.address, (std::array<std::uint8_t, 4>{10, 64, 64, 65}));
            EXPECT_EQ(result.ipcp.peerAddress.address, (std::array<std::uint8_t, 4>{10, 64, 64, 64}));
            if (!c.lcpAgain) {
                EXPECT_EQ(result.lcp.ownMagic, link.lcp.ownMagic);
            }
        } else {
            EXPECT_EQ(result.message, kPppDialFailed);
            // The peer's Terminate-Request acked: the module hung up (or is
            // escaped from data mode first), echo and verbose results back.
            EXPECT_NE(std::find(answers.begin(), answers.end(), "C021 06 44"), answers.end());
            EXPECT_EQ(line.texts, (c.staysInData ? std::vector<std::string>{"+++", "ATH", "ATE1", "ATV1"}
                                                 : std::vector<std::string>{"ATE1", "ATV1"}));
        }
    }
}

} // namespace

// What came after the dial's last frame, read but not yet a frame or a line
// of the module's, goes to the up link with the carrier as the dial last saw it.
TEST_F(PppDialClientTest, AnUpDialHandsOnWhatItReadAfterItsLastFrame)
{
    const struct {
        const char* name;
        std::string after; // hex, in the read of the peer's last Ack
    } cases[] = {
        {"nothing", ""},
        {"the module's words cut short", "0D0A33"},
        {"a frame's first bytes", "FF7D23C0217D29"},
        {"a frame's first bytes with its own flag", "7EFF7D23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine line;
        line.dcd = 1;
        line.onFrame = [&](const std::string& frame) {
            const PppFrameFields f = SplitPppFrame(UnescapePppBytes(PppRemoveBlanks(frame)));
            if (f.protocol == kPppProtocolLcp && f.code == "01") {
                line.Queue("x", Wire(kPppProtocolLcp, "02", f.identifier, f.data));
                line.Queue("x", Wire(kPppProtocolIpcp, "01", "01", "03060A404040", false));
            } else if (f.protocol == kPppProtocolIpcp && f.code == "01") {
                // The Ack of our request with the address: the peer's last frame.
                const bool ack = f.data.rfind("030600000000", 0) != 0;
                line.Queue("x", ack ? IpcpAnswer(f) + c.after : IpcpAnswer(f));
            }
        };
        OpenLcpAfterTheDial(line, [&] { line.Queue("x", Wire(kPppProtocolLcp, "01", "01", "020600000000")); });
        PppDialClient client = FastClient(line);
        const PppDialResult result = client.Dial(Settings("", "", kPppAuthNone));
        ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
        std::vector<std::uint8_t> expected;
        HexTextToBytes(c.after.rfind("7E", 0) == 0 ? c.after : "7E" + c.after, expected);
        EXPECT_EQ(result.unconsumed, std::string(expected.begin(), expected.end()));
        EXPECT_EQ(result.dcd, 1);
    }
}

namespace {

// The module's side of a line whose data call a peer's datagram may stall:
// in data mode until it says NO CARRIER (outside frames) or is escaped. An
// AT in data mode goes to the peer and is answered by nothing; ATE1 and
// ATV1 there would leave it in data mode with echo off and numeric results.
struct ModuleSide {
    ScriptedLine& line;
    bool dataMode = true;
    std::vector<std::string> intoDataMode;

    explicit ModuleSide(ScriptedLine& l) : line(l)
    {
        line.replies.erase("AT");
        line.onText = [this](const std::string& text) {
            if (text == "+++")
                dataMode = false;
            if (dataMode && (text == "ATE1" || text == "ATV1"))
                intoDataMode.push_back(text);
            if (text == "AT" && !dataMode)
                line.Queue("0\r", PppStringToHex("0\r"));
        };
    }
    // Bytes the line brings, each after a pause of its own from the one
    // before; `noCarrier`: the module's own words that it left data mode.
    struct Piece {
        int pauseMs;
        std::string bytes;
        bool noCarrier = false;
    };
    void Play(std::vector<Piece> pieces)
    {
        auto rest = std::make_shared<std::deque<Piece>>(pieces.begin(), pieces.end());
        Next(rest);
    }

private:
    void Next(std::shared_ptr<std::deque<Piece>> rest)
    {
        if (rest->empty())
            return;
        line.At(line.Now() + std::chrono::milliseconds(rest->front().pauseMs), [this, rest] {
            const Piece piece = rest->front();
            rest->pop_front();
            if (piece.noCarrier)
                dataMode = false;
            line.Queue("x", PppStringToHex(piece.bytes));
            Next(rest);
        });
    }
};

// A datagram of result-like lines on a slow line (a byte every 20 ms) that
// stalls for a second at `stalls` (offsets into `wire`, after each of which
// the stall comes), from byte `from` on.
std::vector<ModuleSide::Piece> SlowDatagram(const std::string& wire, std::size_t from, std::vector<std::size_t> stalls)
{
    std::vector<ModuleSide::Piece> pieces;
    for (std::size_t i = from; i < wire.size(); ++i) {
        const bool stall = std::find(stalls.begin(), stalls.end(), i) != stalls.end();
        pieces.push_back({stall ? 1000 : 20, std::string(1, wire[i])});
    }
    return pieces;
}

} // namespace

// A datagram of result-like lines stalls for longer than the quiet time at
// each line boundary in turn, once or twice, while we terminate, while we
// dial and while the up link's end is checked. However the stalls fall,
// ATE1 and ATV1 reach the module only once it left data mode: after its own
// NO CARRIER outside frames, or after the escape. The check's AT goes to the
// peer as noise, and a line of the frame after it is no answer.
TEST_F(PppDialClientTest, AStalledDatagramNeverPutsTheModulesCommandsIntoDataMode)
{
    const std::string payload = "1\r\n2\r\n3\r\n4\r\n0\r\n";
    const std::string wire = test::Accm0Datagram(payload);
    const std::size_t lines = wire.find(payload);
    ASSERT_NE(lines, std::string::npos);
    std::vector<std::size_t> boundaries;
    for (std::size_t i = lines; i < lines + payload.size(); ++i)
        if (wire[i] == '\n')
            boundaries.push_back(i + 1);
    std::vector<std::uint8_t> ackBytes;
    HexTextToBytes(Wire(kPppProtocolLcp, "06", "05", "", false), ackBytes);
    const std::string ack(ackBytes.begin(), ackBytes.end());
    for (const std::size_t stall : boundaries) {
        for (const bool twice : {false, true}) {
            std::vector<std::size_t> stalls{stall};
            if (twice && stall + 3 < lines + payload.size())
                stalls.push_back(stall + 3);
            const std::string where = "stalls at byte " + std::to_string(stall) + (twice ? " and 3 later" : "");
            // Our Terminate while the datagram arrives (the read starts in
            // its header or at its lines); the Ack right behind it, then the
            // module's NO CARRIER 1.5 s later or never.
            for (const std::size_t from : {std::size_t{1}, lines}) {
                for (const bool noCarrier : {true, false}) {
                    SCOPED_TRACE("terminate, " + where + ", from byte " + std::to_string(from)
                        + (noCarrier ? "" : ", no NO CARRIER"));
                    ScriptedLine line;
                    ModuleSide module(line);
                    std::vector<ModuleSide::Piece> pieces = SlowDatagram(wire, from, stalls);
                    pieces.push_back({20, ack});
                    if (noCarrier)
                        pieces.push_back({1500, "3\r", true});
                    line.onFrame = [&](const std::string&) {
                        if (line.frames.size() == 1)
                            module.Play(pieces);
                    };
                    PppDialClient client(line);
                    EXPECT_TRUE(client.Terminate(LcpOptionState{})) << "the Ack was lost";
                    EXPECT_TRUE(module.intoDataMode.empty()) << testing::PrintToString(line.texts);
                    EXPECT_FALSE(module.dataMode);
                    EXPECT_EQ(std::count(line.texts.begin(), line.texts.end(), "+++"), noCarrier ? 0 : 1);
                }
            }
            // The dial: the datagram arrives while IPCP is negotiated, the
            // peer answering our request once it is through. The check's AT
            // finds the module in data mode, and the dial goes on.
            {
                SCOPED_TRACE("dial, " + where);
                ScriptedLine line;
                ModuleSide module(line);
                bool played = false;
                PlayAWillingPeer(line, [&](const PppFrameFields& f) {
                    if (f.protocol != kPppProtocolIpcp || f.code != "01" || std::exchange(played, true))
                        return false;
                    std::vector<ModuleSide::Piece> pieces = SlowDatagram(wire, 0, stalls);
                    std::vector<std::uint8_t> bytes;
                    HexTextToBytes(IpcpAnswer(f), bytes);
                    pieces.push_back({20, std::string(bytes.begin(), bytes.end())});
                    module.Play(pieces);
                    return true;
                });
                PppDialClient client(line);
                const PppDialResult result = client.Dial(Settings("", "", kPppAuthNone));
                EXPECT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
                EXPECT_TRUE(module.dataMode);
                EXPECT_EQ(std::count(line.texts.begin(), line.texts.end(), "+++"), 0);
                EXPECT_EQ(std::count(line.texts.begin(), line.texts.end(), "ATE1"), 0);
            }
            // The up link read the call's end where the datagram stalled:
            // its check runs while the rest of the datagram comes.
            {
                SCOPED_TRACE("the up link's check, " + where);
                ScriptedLine line;
                ModuleSide module(line);
                std::vector<std::size_t> later(stalls.begin() + 1, stalls.end());
                module.Play(SlowDatagram(wire, stall, later));
                PppDialClient client(line);
                EXPECT_FALSE(client.EnsureCommandMode([](const char*) {}, false));
                EXPECT_TRUE(module.dataMode);
                EXPECT_EQ(line.texts, std::vector<std::string>{"AT"});
            }
        }
    }
}

// While we dial, the peer's LCP Echo-Request whose data hold CR LF "3" CR
// LF stalls 4 s right after those bytes, then ends and the peer answers
// IPCP. The check's AT meets silence: data mode, and the dial goes on to
// the link, the echo answered. A module that answers both ATs with OK, and
// nothing else, is in command mode.
TEST_F(PppDialClientTest, SilenceToTheCheckIsDataModeAndTheDialGoesOn)
{
    ScriptedLine line;
    ModuleSide module(line);
    std::vector<std::uint8_t> echo;
    HexTextToBytes(Wire(kPppProtocolLcp, "09", "33", "00000000" + PppStringToHex("\r\n3\r\n"), false), echo);
    const std::string echoBytes(echo.begin(), echo.end());
    const std::size_t split = echoBytes.find("\r\n3\r\n") + 5;
    // The peer answers nothing while its echo is on the line: our request
    // sent again meanwhile is answered by the answer that follows the echo.
    std::optional<PppLineIo::Clock::time_point> echoEnds;
    PlayAWillingPeer(line, [&](const PppFrameFields& f) {
        if (f.protocol != kPppProtocolIpcp || f.code != "01")
            return false;
        if (echoEnds)
            return line.Now() < *echoEnds;
        echoEnds = line.Now() + std::chrono::milliseconds(4015);
        std::vector<std::uint8_t> answer;
        HexTextToBytes(IpcpAnswer(f), answer);
        module.Play({{10, echoBytes.substr(0, split)}, {4000, echoBytes.substr(split)},
            {10, std::string(answer.begin(), answer.end())}});
        return true;
    });
    PppDialClient client(line);
    const PppDialResult result = client.Dial(Settings("", "", kPppAuthNone));
    ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
    EXPECT_EQ(std::count(line.texts.begin(), line.texts.end(), "AT"), 1);
    EXPECT_EQ(std::count(line.texts.begin(), line.texts.end(), "+++"), 0);
    EXPECT_TRUE(std::any_of(line.frames.begin(), line.frames.end(),
        [](const std::string& frame) { return Sent(frame).protocol == kPppProtocolLcp && Sent(frame).code == "0A"; }))
        << "the echo went unanswered";

    ScriptedLine commands;
    ModuleSide idle(commands);
    idle.dataMode = false;
    PppDialClient checker(commands);
    EXPECT_TRUE(checker.EnsureCommandMode([](const char*) {}, false));
    EXPECT_EQ(commands.texts, (std::vector<std::string>{"AT", "AT"}));
}

// Terminate pressed the instant the up link's reader holds the module's
// words unfinished: a NO CARRIER waiting out its quiet time after a cut
// frame, a "3" whose CR has not come. The terminate reads on from what
// the reader held, and the module, which did leave data mode, is only
// restored: no escape, and no wait for an Ack that cannot come.
TEST_F(PppDialClientTest, TheTerminateTakesOverWhatTheUpLinksReaderHeld)
{
    const std::string datagram = test::Accm0Datagram("hello");
    const std::string cut = datagram.substr(0, 20);
    const struct {
        const char* name;
        std::string held; // what the up link's reader took before the press
        std::string rest; // what comes after it
        std::vector<std::string> texts;
    } cases[] = {
        {"a cut frame's NO CARRIER waiting out the quiet time", cut + "\r\n3\r\n", "",
            {"AT", "AT", "ATE1", "ATV1"}},
        {"a NO CARRIER after a frame whose CR has not come", datagram + "3", "\r", {"ATE1", "ATV1"}},
        {"a NO CARRIER after a frame split before its LF", datagram + "\r\n3\r", "\n", {"ATE1", "ATV1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PppDeframer reader([](const std::uint8_t*, std::size_t) {}, {});
        reader.Reset(PppReadStart::AfterFlag, PppLineMode::Data);
        reader.Feed(reinterpret_cast<const std::uint8_t*>(c.held.data()), c.held.size());
        ScriptedLine line;
        ModuleSide module(line);
        module.dataMode = false;
        if (!c.rest.empty())
            line.onFrame = [&](const std::string&) { line.Queue(c.rest, PppStringToHex(c.rest)); };
        std::vector<std::string> steps;
        PppDialClient client(line);
        const auto pressed = line.Now();
        EXPECT_FALSE(client.Terminate(LcpOptionState{}, [&](const std::string& s) { steps.push_back(s); }, &reader));
        EXPECT_EQ(line.texts, c.texts);
        EXPECT_NE(std::find(steps.begin(), steps.end(), "No Terminate-Ack: the module reported NO CARRIER"), steps.end());
        EXPECT_LT(line.Now() - pressed, std::chrono::seconds(3));
    }
}

// The module is unplugged in the middle of the escape (right after "+++"):
// nothing more is written, the steps say the port is gone rather than that
// the line was hung up, and the terminate ends without waiting out the
// answers nobody can send.
TEST_F(PppDialClientTest, APortGoneDuringTheEscapeEndsTheTerminateAtOnce)
{
    ScriptedLine line;
    line.replies.erase("+++");
    std::optional<PppLineIo::Clock::time_point> unpluggedAt;
    line.onText = [&](const std::string& text) {
        if (text == "+++") {
            line.open = false;
            unpluggedAt = line.Now();
        }
    };
    std::vector<std::string> steps;
    PppDialClient client(line);
    EXPECT_FALSE(client.Terminate(LcpOptionState{}, [&](const std::string& s) { steps.push_back(s); }));
    EXPECT_EQ(line.texts, std::vector<std::string>{"+++"});
    ASSERT_TRUE(unpluggedAt);
    EXPECT_LT(line.Now() - *unpluggedAt, std::chrono::milliseconds(client.timing.escapeWait));
    EXPECT_EQ(steps.back(), "The port is gone");
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "Line hung up"), steps.end());
}
