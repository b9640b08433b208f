// The simulated module over its pseudo-terminal: bytes on the wire, timing of
// faults, unsolicited lines, the byte log, hang-up and bad input.

#include "sim/RawPort.h"
#include "sim/SimFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace std::chrono_literals;
using namespace ulv::sim;
using ulv::sim::test::RawPort;

namespace {

// Every test reaches the simulator only through a RawPort on the slave terminal path SimFixture
// hands out, so the tests see exactly the bytes on the wire.
class PtyTransport : public SimFixture {
protected:
    std::unique_ptr<RawPort> Open()
    {
        auto port = std::make_unique<RawPort>(SlavePath());
        // EXPECT rather than ASSERT: gtest's ASSERT macros need a function returning void, and
        // this one must still return the port.
        EXPECT_TRUE(port->IsOpen()) << SlavePath();
        return port;
    }
};

} // namespace

TEST_F(PtyTransport, AnswersWithEchoAndWithoutIt)
{
    auto port = Open();
    port->Write("AT\r\n");
    // With echo on the module repeats the command up to its CR only, then frames OK with CR LF on
    // both sides, hence the doubled \r before \r\nOK.
    EXPECT_EQ(port->ReadUntil("OK\r\n"), "AT\r\r\nOK\r\n");
    port->Write("ATE0\r\n");
    // ATE0 is still echoed because echo goes off only once the command has run; from the next
    // command on, only the framed answer comes.
    EXPECT_EQ(port->ReadUntil("OK\r\n"), "ATE0\r\r\nOK\r\n");
    port->Write("AT\r\n");
    EXPECT_EQ(port->ReadUntil("OK\r\n"), "\r\nOK\r\n");
    EXPECT_EQ(port->ReadFor(50ms), "");
}

TEST_F(PtyTransport, SmsPromptHasNoLineEnd)
{
    auto port = Open();
    port->Write("ATE0\r\nAT+CMGF=1\r\n");
    port->ReadUntil("OK\r\n\r\nOK\r\n");
    port->Write("AT+CMGS=\"12345\"\r\n");
    // The prompt ends with a space and no line end, so the read waits for "> " itself, and the
    // silence after it shows the module waits for the body.
    EXPECT_EQ(port->ReadUntil("> "), "\r\n> ");
    EXPECT_EQ(port->ReadFor(50ms), "");
    port->Write("hello\x1A");
    EXPECT_EQ(port->ReadUntil("OK\r\n"), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    ASSERT_TRUE(WaitForCommand("AT+CMGS=\"12345\"", 2s));
    EXPECT_EQ(State().sent.at(0).text, u"hello");
}

TEST_F(PtyTransport, UnsolicitedLinesReachTheHost)
{
    auto port = Open();
    InjectLine("+JIURC: 1");
    EXPECT_EQ(port->ReadUntil("\r\n+JIURC: 1\r\n"), "\r\n+JIURC: 1\r\n");
    sim().Ring("10086");
    EXPECT_EQ(port->ReadUntil("RING\r\n"), "\r\nRING\r\n");
    sim().RemoteHangUp();
    EXPECT_EQ(port->ReadUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    SmsMessage m;
    m.text = u"hi";
    // The stored message is announced with +CMTI naming store SM and index 1, the index StoreSms
    // returns.
    EXPECT_EQ(StoreSms(m), 1);
    EXPECT_EQ(port->ReadUntil("+CMTI: \"SM\",1\r\n"), "\r\n+CMTI: \"SM\",1\r\n");
    // The explicit length keeps the NUL byte, which the char-pointer constructor would stop at;
    // raw bytes go out unframed.
    sim().InjectBytes(std::string("\x00\x01", 2));
    EXPECT_EQ(port->ReadUntil(std::string("\x00\x01", 2)), std::string("\x00\x01", 2));
}

TEST_F(PtyTransport, LogsEveryReceivedByteWithItsTimeAndWaitsForCommands)
{
    auto port = Open();
    const auto before = SimModule::Clock::now();
    port->Write("ATE0\r\n");
    port->ReadUntil("OK\r\n");
    port->Write("AT+CSQ\r\n");
    port->ReadUntil("OK\r\n");
    port->Write("AT+CSQ\r\n");
    port->ReadUntil("OK\r\n");

    EXPECT_EQ(Received(), "ATE0\r\nAT+CSQ\r\nAT+CSQ\r\n");
    const auto log = ReceivedLog();
    // Each write waits for its answer first, so the module reads at least three separate chunks;
    // the entries' times never go backwards and their bytes join up to Received.
    ASSERT_GE(log.size(), 3u);
    std::string joined;
    auto last = before;
    for (const auto& entry : log) {
        EXPECT_GE(entry.time, last);
        last = entry.time;
        joined += entry.bytes;
    }
    EXPECT_EQ(joined, Received());
    EXPECT_EQ(sim().Commands(), (std::vector<std::string> {"ATE0", "AT+CSQ", "AT+CSQ"}));

    // Each successful wait moves past the command it found.
    EXPECT_TRUE(WaitForCommand("AT+CSQ", 1s));
    EXPECT_TRUE(WaitForCommand("AT+CSQ", 1s));
    // Both logged AT+CSQ lines were used by the two waits above, so a third finds nothing and
    // fails after the short 30 ms.
    EXPECT_FALSE(WaitForCommand("AT+CSQ", 30ms));
    port->Write("AT+CSQ\r\n");
    EXPECT_TRUE(WaitForCommand("AT+CSQ", 2s));
    EXPECT_TRUE(sim().WaitForSent("+CSQ: 20,99", 2s));
}

TEST_F(PtyTransport, DelayedAnswerComesLate)
{
    AddFault("AT+COPS? | delay 150");
    auto port = Open();
    port->Write("ATE0\r\n");
    port->ReadUntil("OK\r\n");
    const auto sent = RawPort::Clock::now();
    port->Write("AT+COPS?\r\n");
    EXPECT_EQ(port->ReadUntil("OK\r\n"), "\r\n+COPS: 0,0,\"Test PLMN 1-1\"\r\n\r\nOK\r\n");
    // The time is taken before the write, so the answer is at least 150 ms later; 140 leaves 10 ms
    // of slack.
    EXPECT_GE(RawPort::Clock::now() - sent, 140ms);
}

TEST_F(PtyTransport, SplitAnswerGoesOutInSeparateWritesTheGapApart)
{
    // Cut the final "\r\nOK\r\n" between its first CR and LF, with garbage first.
    AddFault("AT+CSQ | garbage FE; split 16,17; gap 100");
    auto port = Open();
    port->Write("ATE0\r\n");
    port->ReadUntil("OK\r\n");
    const std::size_t before = sim().SentLog().size();
    port->Write("AT+CSQ\r\n");
    EXPECT_EQ(port->ReadUntil("OK\r\n"), "\xFE\r\n+CSQ: 20,99\r\n\r\nOK\r\n");
    // Judged where the module wrote, not where the test read: a reader the
    // busy machine wakes late sees the pieces closer together, or as one.
    const auto log = sim().SentLog();
    // Offsets count in the answer with its garbage byte: \xFE is 0, "\r\n+CSQ: 20,99\r\n" ends at
    // 15, so the cut at 16 starts the final "\r\nOK\r\n" and the cut at 17 falls between its CR
    // and LF, giving three writes.
    ASSERT_EQ(log.size(), before + 3);
    const auto* pieces = &log[before];
    EXPECT_EQ(pieces[0].bytes, "\xFE\r\n+CSQ: 20,99\r\n");
    EXPECT_EQ(pieces[1].bytes, "\r");
    EXPECT_EQ(pieces[2].bytes, "\nOK\r\n");
    EXPECT_GE(pieces[1].time - pieces[0].time, 100ms);
    EXPECT_GE(pieces[2].time - pieces[1].time, 100ms);
}

TEST_F(PtyTransport, ErrorFaultsAndSilenceOnTheWire)
{
    AddFault("AT+CPIN? | cme 10");
    // Silence is meant for the first AT+CSQ only: the test expects the second one answered.
    AddFault("AT+CSQ | silent | 1");
    auto port = Open();
    port->Write("AT+CPIN?\r\n");
    EXPECT_EQ(port->ReadUntil("10\r\n"), "AT+CPIN?\r\r\n+CME ERROR: 10\r\n");
    port->Write("AT+CSQ\r\n");
    EXPECT_EQ(port->ReadFor(100ms), "AT+CSQ\r");
    port->Write("AT+CSQ\r\n");
    EXPECT_EQ(port->ReadUntil("OK\r\n"), "AT+CSQ\r\r\n+CSQ: 20,99\r\n\r\nOK\r\n");
}

TEST_F(PtyTransport, HangUpDropsTheLineAndARestartServesAgain)
{
    AddFault("ATD | hangup");
    auto port = Open();
    port->Write("ATD10086;\r\n");
    // The read ends at the hang-up with only the echo read, as "never" never comes.
    EXPECT_EQ(port->ReadUntil("never"), "ATD10086;\r");
    EXPECT_TRUE(port->HungUp());
    EXPECT_TRUE(sim().WaitForHangUp(2s));
    port.reset();

    StartSim(Family::Umts, "KV33D01");
    auto fresh = Open();
    fresh->Write("ATI\r\n");
    EXPECT_NE(fresh->ReadUntil("OK\r\n").find("Revision: KV33D01\r\n"), std::string::npos);
    EXPECT_FALSE(sim().HungUp());
}

TEST_F(PtyTransport, HostClosingAndReopeningThePortKeepsTheModule)
{
    {
        auto port = Open();
        port->Write("ATE0\r\n");
        port->ReadUntil("OK\r\n");
    }
    // Unsolicited output while nobody has the port open is not lost by the module.
    InjectLine("RING");
    ASSERT_TRUE(sim().WaitForSent("RING", 1s));
    // The module holds its own descriptor on the slave, so RING written while the port was closed
    // waits in the terminal's buffer for the next open.
    auto again = Open();
    EXPECT_EQ(again->ReadUntil("RING\r\n"), "\r\nRING\r\n");
    again->Write("AT\r\n");
    EXPECT_EQ(again->ReadUntil("OK\r\n"), "\r\nOK\r\n");
}

TEST_F(PtyTransport, SurvivesOverlongLinesGarbageAndHalfCommands)
{
    auto port = Open();
    port->Write("ATE0\r\n");
    port->ReadUntil("OK\r\n");

    port->Write("AT" + std::string(6000, 'X') + "\r\n");
    EXPECT_EQ(port->ReadUntil("ERROR\r\n"), "\r\nERROR\r\n");

    std::mt19937 random(7);
    std::string noise;
    for (int i = 0; i < 20000; ++i)
        noise.push_back(char(random() & 0xFF));
    port->Write(noise);
    // The noise may have left the module in an SMS body; ESC ends that, CR ends a
    // line. Every answer to the noise comes before the one to AT+CGMR.
    port->Write("\x1B\r\nATE0\r\nAT+CGMR\r\n");
    // find rather than equality: whatever the noise provoked comes before; 10 s lets the module
    // work through it all.
    EXPECT_NE(port->ReadUntil("TZ20A01\r\n\r\nOK\r\n", 10s).find("TZ20A01\r\n\r\nOK\r\n"), std::string::npos);

    // Cut-off or malformed commands each get ERROR once their CR arrives, an unclosed quote in
    // AT+CMGS included; a bare empty line gets no answer at all.
    const std::vector<std::pair<std::string, std::string>> halves = {
        {"AT+CM\r", "\r\nERROR\r\n"},
        {"AT+CMGS=\"1\r", "\r\nERROR\r\n"},
        {"A\r", "\r\nERROR\r\n"},
        {"AT+CSQ=\r", "\r\nERROR\r\n"},
        {"\r\n", ""},
        {"ATE0\r", "\r\nOK\r\n"},
        {"AT\r\n", "\r\nOK\r\n"},
    };
    for (const auto& [input, reply] : halves) {
        port->Write(input);
        if (reply.empty())
            EXPECT_EQ(port->ReadFor(50ms), "") << input;
        else
            EXPECT_EQ(port->ReadUntil(reply), reply) << input;
    }
}

TEST_F(PtyTransport, WithoutLoggingItStillAnswersButKeepsNothing)
{
    sim().SetLogging(false);
    auto port = Open();
    port->Write("AT\r\n");
    EXPECT_EQ(port->ReadUntil("OK\r\n"), "AT\r\r\nOK\r\n");
    EXPECT_EQ(Received(), "");
    EXPECT_TRUE(sim().Commands().empty());
    EXPECT_EQ(sim().Sent(), "");
}
