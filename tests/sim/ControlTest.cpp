// The control of a running module: each command's answer and what the module
// then sends, and the control socket that carries the commands.

#include "sim/ControlClient.h"
#include "sim/EngineDriver.h"
#include "sim/SimControl.h"
#include "sim/SimFixture.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>

using namespace ulv::sim;
using namespace ulv::sim::test;
using namespace std::chrono_literals;

namespace {

// Tests reach the running module through the fixture's sim(), State() and StartSim, and gtest
// builds a new fixture for each TEST_F.
class Control : public SimFixture {};

// SMS-DELIVER of "hello" from +8613912345678 stamped 24/01/25 13:45:32 +8 h,
// and an SMS-SUBMIT of "hello" to 12345.
const std::string kDeliver = "0891683108100005F0040D91683119325476F8000042105231542323" "05E8329BFD06";
// Its one use is as a PDU the pdu command must refuse, since it is not an SMS-DELIVER.
const std::string kSubmit = "0891683108100005F0110005812143F50000AA05E8329BFD06";

// Puts the name under the directory ulv::test::TempHome returns, so the socket tests create and
// remove their paths there.
std::string Path(const std::string& name)
{
    return ulv::test::TempHome().toStdString() + "/" + name;
}

} // namespace

// The rows run in order on one module, and each leaves its state for the next. The first stall
// fails until pace 500 is set. ring 5551234 fails while the earlier ring is up. The sms and ring
// after reg 0 1 fail as unregistered. unplug has to come last.
TEST_F(Control, EachCommandAnswersALineAndTheModuleSendsWhatFollows)
{
    // With runs the lambda on the engine, so the clock and cregMode are set before any control
    // line is sent.
    sim().With([](ModemEngine& e) {
        // Pins the module clock, which is what the stored stamp of the sms row is checked against
        // at the end.
        FixClock(e);
        // With cregMode 1, each reg command reaches the host as an unsolicited +CREG line, as the
        // reg rows expect.
        e.State().cregMode = 1;
    });
    struct Row {
        std::string line;
        std::string answer;
        std::string sent; // what the module then sends the host ("" nothing to wait for)
    };
    // Shared by every row that rejects its arguments, so a change in wording needs one edit.
    const std::string kPaceError = "error pace takes a baud rate from 50 to 4000000, or 0 for no pacing";
    const std::string kStallError = "error stall takes the bytes as hex (1 to 16) and the milliseconds (1 to 60000)";
    const std::string kIpcpWaitError = "error ipcpwait takes the seconds (0 to 60)";
    const std::string kDialEchoError = "error dialecho takes the echo's data as hex (1 to 64 bytes), or off";
    // The pace answers count ten bit times per byte: 10 / 50 baud is 200 ms, and 10 / 9600 is 1.04
    // ms. Stall takes an even count of hex digits, 2 to 32, so 34 threes (17 bytes) and the odd
    // 330 fail. dialecho allows 128 digits, so 130 fail. The trailing CR on hangup is accepted.
    const Row rows[] = {
        {"help",
            "ok ring hangup sms pdu rawpdu signal reg shortclose unplug pppend pppreneg pppipcp ipcpend pppdrop pppsplit "
            "pppcut pace stall ipcpwait dialecho help",
            ""},
        {"frobnicate", "error unknown command (help lists them)", ""},
        {"ring", "error ring wants a number (digits, * and #, a leading +)", ""},
        {"ring 12a", "error ring wants a number (digits, * and #, a leading +)", ""},
        {"hangup", "error no call", ""},
        {"pppend", "error no PPP data call is up", ""},
        {"pppend now", "error pppend takes nothing", ""},
        {"pppreneg", "error no PPP data call is up", ""},
        {"pppreneg lcp", "error pppreneg takes nothing", ""},
        {"pppipcp", "error no PPP data call is up", ""},
        {"pppipcp 1", "error pppipcp takes nothing", ""},
        {"ipcpend", "error no PPP data call is up", ""},
        {"ipcpend x", "error ipcpend takes nothing", ""},
        {"pppdrop", "error no PPP data call is up", ""},
        {"pppdrop 10.0.2.15", "error pppdrop takes nothing", ""},
        {"pppsplit", "error no PPP data call is up", ""},
        {"pppsplit 300", "error pppsplit takes nothing", ""},
        {"pppcut", "error no PPP data call is up", ""},
        {"pppcut half", "error pppcut takes nothing", ""},
        {"pace", kPaceError, ""},
        {"pace fast", kPaceError, ""},
        {"pace -500", kPaceError, ""},
        {"pace 49", kPaceError, ""},
        {"pace 4000001", kPaceError, ""},
        {"pace 500 600", kPaceError, ""},
        {"pace 50", "ok a byte every 200 ms", ""},
        {"pace 4000000", "ok a byte every 0.0025 ms", ""},
        {"pace 9600", "ok a byte every 1.04 ms", ""},
        {"pace 0", "ok no pacing", ""},
        {"stall 330A 1000", "error stall needs a pace: every byte its own write", ""},
        // Set with no call up; the replies to commands below still go whole.
        {"pace 500", "ok a byte every 20 ms", ""},
        {"stall", kStallError, ""},
        {"stall 330A", kStallError, ""},
        {"stall 33G 1000", kStallError, ""},
        {"stall 330 1000", kStallError, ""},
        {"stall " + std::string(34, '3') + " 1000", kStallError, ""},
        {"stall 330A 0", kStallError, ""},
        {"stall 330A 60001", kStallError, ""},
        {"stall 330A 1000", "ok the line stalls 1000 ms after those bytes", ""},
        {"ipcpwait", kIpcpWaitError, ""},
        {"ipcpwait soon", kIpcpWaitError, ""},
        {"ipcpwait -1", kIpcpWaitError, ""},
        {"ipcpwait 61", kIpcpWaitError, ""},
        {"ipcpwait 2.5", kIpcpWaitError, ""},
        {"ipcpwait 4 5", kIpcpWaitError, ""},
        {"ipcpwait 60", "ok each data call's IPCP requests are Nak'd for 60 s after the first", ""},
        {"ipcpwait 0", "ok IPCP goes through to slirp at once", ""},
        {"dialecho", kDialEchoError, ""},
        {"dialecho 0D0", kDialEchoError, ""},
        {"dialecho " + std::string(130, '3'), kDialEchoError, ""},
        {"dialecho 0D0A330D0A", "ok each data call's dial gets the echo", ""},
        {"dialecho off", "ok no echo in the dial", ""},
        {"ring +8613912345678", "ok ringing", "\r\nRING\r\n"},
        {"ring 5551234", "error a call is already up", ""},
        {"hangup now", "error hangup takes nothing", ""},
        {"hangup\r", "ok", "\r\nNO CARRIER\r\n"},
        {"sms +8613912345678 hello there", "ok stored at 1", "\r\n+CMTI: \"SM\",1\r\n"},
        {"pdu " + kDeliver, "ok stored at 2", "\r\n+CMTI: \"SM\",2\r\n"},
        {"pdu " + kSubmit, "error not an SMS-DELIVER", ""},
        {"pdu 0891", "error not a PDU", ""},
        {"pdu " + kDeliver.substr(0, kDeliver.size() - 4), "error not a PDU: user data shorter than its length", ""},
        {"rawpdu 0891FFZZ", "ok stored at 3", "\r\n+CMTI: \"SM\",3\r\n"},
        {"rawpdu", "error rawpdu wants the PDU text on one line", ""},
        {"sms 123*4 hi", "error sms wants a number and the text", ""},
        {"sms 123 " + std::string(161, 'a'), "error the text is longer than one message", ""},
        {"signal 5 3", "ok", ""},
        {"signal 32", "error signal wants RSSI 0-31 or 99 and BER 0-7 or 99", ""},
        {"signal 9 8", "error signal wants RSSI 0-31 or 99 and BER 0-7 or 99", ""},
        {"reg 6", "error reg wants STAT 0-5 and GPRS 0-5", ""},
        {"reg 5", "ok", "\r\n+CREG: 5\r\n"},
        {"reg 0 1", "ok", "\r\n+CREG: 0\r\n"},
        {"sms 123 hi", "error not registered: nothing arrives", ""},
        {"ring 123", "error not registered: no call reaches the module", ""},
        {"shortclose 100 hello", "error no connection is open", ""},
        {"shortclose hello", "error shortclose wants a count and the text", ""},
        {"unplug now", "error unplug takes nothing", ""},
        {"unplug", "ok", ""},
    };
    // A row with a sent text also waits for the module to write it, so the next row does not run
    // before that notice has gone out.
    for (const Row& r : rows) {
        EXPECT_EQ(sim().Control(r.line), r.answer) << r.line;
        if (!r.sent.empty()) {
            EXPECT_TRUE(sim().WaitForSent(r.sent, 10s)) << r.line << ": " << sim().Sent();
        }
    }
    // unplug ends the link, and the log is read only after the hang-up is seen.
    ASSERT_TRUE(sim().WaitForHangUp(10s));
    const std::vector<SimModule::LogEntry> log = sim().SentLog();
    // pace 500 is still set, so a log entry holding the whole RING shows the notice went out in
    // one write rather than byte by byte.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const SimModule::LogEntry& e) { return e.bytes == "\r\nRING\r\n"; }))
        << "a command-mode notice was paced";
    // Once the module is unplugged, every command is refused, even those that only change
    // settings.
    EXPECT_EQ(sim().Control("ring 1"), "error the module is unplugged");
    EXPECT_EQ(sim().Control("pace 500"), "error the module is unplugged");
    EXPECT_EQ(sim().Control("ipcpwait 4"), "error the module is unplugged");

    // rssi and ber keep the values from signal 5 3, because the later bad signal rows changed
    // nothing; cgregStat is the 1 from reg 0 1.
    const ModemState s = State();
    EXPECT_EQ(s.rssi, 5);
    EXPECT_EQ(s.ber, 3);
    EXPECT_EQ(s.cgregStat, 1);
    // Only the sms, pdu and rawpdu rows stored a message; the refused rows left no entry.
    ASSERT_EQ(s.store.size(), 3u);
    // A text arrives stamped with the module's clock; a PDU keeps its own stamp.
    EXPECT_EQ(s.store.at(1).text, u"hello there");
    // +32 is the zone in quarter hours, eight hours, taken from the module clock set at the start.
    EXPECT_EQ(s.store.at(1).timestamp, "26/12/10,13:45:32+32");
    EXPECT_EQ(s.store.at(2).timestamp, "24/01/25,13:45:32+32");
    EXPECT_EQ(s.store.at(2).status, 0);
    // A raw PDU is kept exactly as it came, to be read back as it is.
    EXPECT_EQ(s.store.at(3).pdu, "0891FFZZ");
    EXPECT_EQ(s.store.at(3).status, 0);
}

// StartSim gives every row a fresh module, so each setup applies alone. cnmi[1] set to 2 shows the
// text as +CMT instead of storing it, and text mode still stores it. A capacity of 0, or a SIM
// waiting for its PIN, refuses the message.
TEST_F(Control, ADeliveryFollowsCnmiAndAFullStore)
{
    struct Row {
        std::function<void(ModemState&)> setup;
        std::string answer;
        std::string sent;
    };
    const Row rows[] = {
        {[](ModemState& s) { s.cnmi[1] = 2; }, "ok shown as +CMT", "\r\n+CMT: ,"},
        {[](ModemState& s) { s.textMode = true; }, "ok stored at 1", "\r\n+CMTI: \"SM\",1\r\n"},
        {[](ModemState& s) { s.capacity = 0; }, "error the message store is full", ""},
        {[](ModemState& s) { s.sim = SimState::PinRequired; }, "error no SIM ready: nothing arrives", ""},
        // UCS2 for a text outside the GSM alphabet, 70 characters at the most
        {[](ModemState&) {}, "ok stored at 0", "\r\n+CMTI: \"SM\",0\r\n"},
    };
    // The fifth text is the UTF-8 of the two characters checked below. Only its row starts the
    // UMTS family, whose store counts from 0 where the GSM rows start at 1.
    const std::string texts[] = {"hi", "hi", "hi", "hi", "\xE4\xBD\xA0\xE5\xA5\xBD"};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        StartSim(i == 4 ? Family::Umts : Family::Gsm);
        sim().With([&](ModemEngine& e) { rows[i].setup(e.State()); });
        EXPECT_EQ(sim().Control("sms 10086 " + texts[i]), rows[i].answer) << i;
        if (!rows[i].sent.empty()) {
            EXPECT_TRUE(sim().WaitForSent(rows[i].sent, 10s)) << i << ": " << sim().Sent();
        }
    }
    // These checks, and the sms lines below, act on the module started for the last row.
    EXPECT_EQ(State().store.at(0).dcs, 8);
    EXPECT_EQ(State().store.at(0).text, u"\u4F60\u597D");
    // Seventy three-byte characters fill one UCS2 message, so one more is refused. The seventy
    // alone are stored at index 1, since 0 is taken.
    std::string longest;
    for (int i = 0; i < 70; ++i)
        longest += "\xE4\xBD\xA0";
    EXPECT_EQ(sim().Control("sms 10086 " + longest + "\xE4\xBD\xA0"), "error the text is longer than one message");
    EXPECT_EQ(sim().Control("sms 10086 " + longest), "ok stored at 1");
}

// The socket hands each line to sim().Control and writes the answer back on the connection the
// line came from.
TEST_F(Control, TheSocketAnswersEveryLineOnItsOwnConnection)
{
    const std::string path = Path("control-socket");
    ControlSocket control([this](std::string_view line) { return sim().Control(line); });
    std::string why;
    ASSERT_TRUE(control.Start(path, &why)) << why;

    // Two clients at once check that answers are never crossed between connections.
    ControlClient first(path);
    ControlClient second(path);
    ASSERT_TRUE(first.Connected());
    ASSERT_TRUE(second.Connected());
    // Two lines in one write, a CR LF line end, and an empty line (no answer).
    ASSERT_TRUE(first.Write("signal 7\r\n\nbogus\n"));
    // The empty line between signal 7 and bogus gets no answer, so the next line read is the error
    // for bogus.
    EXPECT_EQ(first.ReadLine(), "ok");
    EXPECT_EQ(first.ReadLine(), "error unknown command (help lists them)");
    EXPECT_EQ(second.Send("ring 5551234"), "ok ringing");
    ASSERT_TRUE(sim().WaitForSent("\r\nRING\r\n", 10s));
    // An endless line is answered once it ends, and the next line is served.
    ASSERT_TRUE(first.Write(std::string(ControlSocket::kMaxLine * 3, 'x') + "\n"));
    EXPECT_EQ(first.ReadLine(), "error line longer than 4096 bytes");
    EXPECT_EQ(first.Send("hangup"), "ok");
    // rssi 7 shows that the line sent over the socket reached the engine.
    EXPECT_EQ(State().rssi, 7);
}

// A socket file with nothing listening is taken over, and removed when the ControlSocket ends. A
// plain file is refused and left as it was.
TEST_F(Control, TheSocketReplacesAStaleSocketButNoOtherFile)
{
    const std::string stale = Path("stale-socket");
    {
        // A socket file left by a module that was killed.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // copy stops one byte short, so the zeroed address keeps a NUL at its end.
        stale.copy(address.sun_path, sizeof address.sun_path - 1);
        // bind makes the file, and close without unlink leaves it there with nothing listening on
        // it.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    auto handler = [this](std::string_view line) { return sim().Control(line); };
    {
        ControlSocket control(handler);
        std::string why;
        EXPECT_TRUE(control.Start(stale, &why)) << why;
        ControlClient client(stale);
        EXPECT_EQ(client.Send("signal 1"), "ok");
    }
    // The ControlSocket left its scope above and took the file with it.
    EXPECT_NE(::access(stale.c_str(), F_OK), 0) << "the socket is removed at the end";

    const std::string file = Path("not-a-socket");
    std::ofstream(file) << "keep me\n";
    struct Row {
        std::string path;
        std::string why;
    };
    // sun_path holds 108 bytes including its NUL, so 107 is the longest path; /tmp/ plus 120 bytes
    // makes 125.
    for (const Row& r : {Row {file, file + " exists and is not a socket"},
             Row {"", "control path empty or longer than 107 bytes"},
             Row {"/tmp/" + std::string(120, 'p'), "control path empty or longer than 107 bytes"}}) {
        ControlSocket control(handler);
        std::string why;
        EXPECT_FALSE(control.Start(r.path, &why));
        EXPECT_EQ(why, r.why);
    }
    // The failed Start must have left the plain file's text unchanged.
    std::ifstream in(file);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep me");
}
