#include "TcpIpFixture.h"

#include "core/at/ScriptedExchange.h"
#include "core/at/TerminalOutput.h"
#include "core/at/WaitClock.h"

#include "common/CommandsAtBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ulv;
using namespace std::chrono_literals;

namespace {

class TcpIpScriptsSim : public test::TcpIpFixture {};

} // namespace

TEST_F(TcpIpScriptsSim, UmtsActivationSetsTheBearerWithoutBlanksAndShowsTheAddress)
{
    Begin(sim::Family::Umts);
    const PdpOutcome out = Activate({" cm net ", "u", "p", 2});
    EXPECT_TRUE(out.active);
    EXPECT_EQ(out.address, "10.1.2.3");
    EXPECT_TRUE(Sent("AT+JICSGP=1,1,\"cmnet\",\"u\",\"p\",2"));
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
}

TEST_F(TcpIpScriptsSim, UmtsFailedActivationClosesTheContext)
{
    Begin(sim::Family::Umts);
    AddFault("AT+JIACT=1 | error");
    const PdpOutcome out = Activate();
    EXPECT_FALSE(out.active);
    EXPECT_TRUE(out.address.isEmpty());
    EXPECT_EQ(boxes.Texts(), QStringList({"Fail to activate the context!"}));
    EXPECT_TRUE(WaitForCommand("AT+JIDEACT=1", 5s));
}

TEST_F(TcpIpScriptsSim, UmtsOpenOutcomes)
{
    Begin(sim::Family::Umts);
    ASSERT_TRUE(Activate().active);
    struct Case {
        const char* reply; // empty: the module's own answer
        bool connected;
    };
    const Case cases[] = {
        {"", true},
        {"\\r\\nOK\\r\\n\\r\\n+JIOPEN: 0,-11\\r\\n", true},
        {"\\r\\nOK\\r\\n\\r\\n+JIOPEN: 0,1\\r\\n", false},
        {"\\r\\nERROR\\r\\n", false},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        if (*c.reply)
            AddFault(std::string("AT+JIOPEN | reply ") + c.reply + " | 1");
        EXPECT_EQ(Connect(), c.connected) << c.reply;
        EXPECT_EQ(boxes.Texts(), c.connected ? QStringList() : QStringList({"Fail to connect to server!"})) << c.reply;
    }
    const std::string open = "AT+JIOPEN=1,0,\"TCP\",\"127.0.0.1\"," + std::to_string(server.Port()) + ",0,1";
    EXPECT_TRUE(Sent(open)) << open;
}

TEST_F(TcpIpScriptsSim, DataPushedDuringAStepNeverAnswerIt)
{
    // The far end's lines inside a push are not the module's answer: an
    // ERROR there fails nothing, an OK there ends nothing.
    const std::string data = "\\r\\nERROR\\r\\n+CME ERROR: 10\\r\\nOK\\r\\n"; // 29 bytes
    const struct {
        sim::Family family;
        const char* pushed; // the header before `data` or "\r\nOK\r\n"
        bool moduleSaysOk;
        int cut; // the answer reaches the program in two pieces, cut here (0: whole)
    } cases[] = {
        {sim::Family::Umts, "\\r\\n+JIURC: \"recv\",0,29\\r\\n", true, 0},
        {sim::Family::Gsm, "\\r\\nIPD29:", true, 0},
        // Cut right after the far end's OK.
        {sim::Family::Umts, "\\r\\n+JIURC: \"recv\",0,6\\r\\n", false, 28},
        {sim::Family::Gsm, "\\r\\nIPD6:", false, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pushed) + (c.moduleSaysOk ? " OK" : " ERROR"));
        server.Stop();
        Begin(c.family);
        ASSERT_TRUE(Activate().active);
        ASSERT_TRUE(Connect(true, 1));
        boxes.Clear();
        const std::string reply = c.moduleSaysOk ? std::string(c.pushed) + data + "\\r\\nOK\\r\\n"
                                                 : std::string(c.pushed) + "\\r\\nOK\\r\\n\\r\\nERROR\\r\\n";
        AddFault("AT+JICLOSE | " + (c.cut ? "split " + std::to_string(c.cut) + "; gap 200; " : std::string()) + "reply " + reply);
        ASSERT_TRUE(RunTask([&](TaskGate::Token& t) { CloseConnection(*session, t, moduleType, shared); }));
        EXPECT_EQ(boxes.Texts(), c.moduleSaysOk ? QStringList() : QStringList({"Fail to close the connection!"}));
    }
}

TEST_F(TcpIpScriptsSim, UmtsDataReachTheServerAndComeBackOnceInBothAccessModes)
{
    Begin(sim::Family::Umts);
    ASSERT_TRUE(Activate().active);
    for (int mode : {1, 0}) {
        delivered.clear();
        ASSERT_TRUE(Connect(true, mode)) << mode;
        const QByteArray data = "ping CLOSED +JIRD: 3\r\n mode " + QByteArray::number(mode);
        const SendOutcome out = Send(data, true);
        EXPECT_TRUE(out.sent);
        EXPECT_TRUE(out.acknowledged);
        ASSERT_TRUE(Until([&] { return Shown().contains(data); }, 10000)) << mode;
        EXPECT_EQ(Shown().count(data), 1) << mode;
        EXPECT_EQ(closed, 0) << "data that look like a closing are data";
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
        ASSERT_TRUE(RunTask([&](TaskGate::Token& t) { CloseConnection(*session, t, moduleType, shared); }));
    }
    EXPECT_TRUE(server.Received().find("mode 0") != std::string::npos);
}

TEST_F(TcpIpScriptsSim, LongDataAreCutToTheLimitAndCtrlZFollowsAfterThePause)
{
    Begin(sim::Family::Umts);
    ASSERT_TRUE(Activate().active);
    ASSERT_TRUE(Connect());
    const QByteArray data(1461, 'x');
    // The module needs kDataPause of quiet between the data and Ctrl-Z, seen
    // where it reads them. The pause runs four times slower here, so that a
    // module the busy machine wakes late for the last data (which shortens
    // the quiet it sees) still sees at least that.
    SetWaitClockSpeed(0.25);
    const SendOutcome out = Send(data);
    SetWaitClockSpeed(1);
    EXPECT_TRUE(out.sent);
    EXPECT_EQ(out.bytesSent, 1460);
    EXPECT_EQ(boxes.Texts(), QStringList({"The maximum length of the data is 1460, the data beyond 1460 will be omitted!"}));
    ASSERT_TRUE(Until([&] { return server.Received().size() >= 1460; }, 10000));
    EXPECT_EQ(server.Received(), std::string(1460, 'x'));
    // When the last data byte and Ctrl-Z arrived.
    sim::SimModule::Clock::time_point lastData {}, ctrlZ {};
    for (const auto& e : ReceivedLog()) {
        if (e.bytes.find('x') != std::string::npos)
            lastData = e.time;
        if (e.bytes.find('\x1a') != std::string::npos)
            ctrlZ = e.time;
    }
    ASSERT_NE(ctrlZ, sim::SimModule::Clock::time_point {});
    EXPECT_GE(ctrlZ - lastData, kDataPause - 5ms);
}

TEST_F(TcpIpScriptsSim, UnacknowledgedSendIsReportedEvenAfterAnEarlierSuccess)
{
    Begin(sim::Family::Umts);
    ASSERT_TRUE(Activate().active);
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(Send("first", true).acknowledged);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    // A reply without the three counts is no acknowledgement.
    AddFault("AT+JISEND=0,0 | reply \\r\\n+JISEND: 5,5\\r\\n\\r\\nOK\\r\\n");
    const SendOutcome out = Send("second", true);
    EXPECT_TRUE(out.sent);
    EXPECT_FALSE(out.acknowledged);
    EXPECT_EQ(boxes.Texts(), QStringList({"All the data have not been sent out!"}));
}

TEST(TcpIpParsers, QueryRepliesAndAddresses)
{
    EXPECT_EQ(ParseJisendQuery("\r\n+JISEND: 10,10,0\r\n\r\nOK\r\n"), std::optional<bool>(true));
    EXPECT_EQ(ParseJisendQuery("\r\n+JISEND: 10,4,6\r\n\r\nOK\r\n"), std::optional<bool>(false));
    EXPECT_EQ(ParseJisendQuery("\r\n+JISEND: 10,10\r\n\r\nOK\r\n"), std::optional<bool>(false));
    EXPECT_EQ(ParseJisendQuery("\r\nOK\r\n"), std::nullopt);
    EXPECT_EQ(ParseJisackQuery("+JISACK: 5,5,0\r\n"), std::optional<bool>(true));
    EXPECT_EQ(ParseJiactAddress("\r\n+JIACT: 1,1,1,\"10.1.2.3\"\r\n\r\nOK\r\n"), "10.1.2.3");
    EXPECT_EQ(ParseJiactAddress("\r\n+JIACT: 1,0,1,\"0.0.0.0\"\r\n"), "");
    EXPECT_EQ(ParseJiactAddress("\r\n+JIACT: 1,1,1,\"10.1\"\r\n"), "");
    EXPECT_EQ(ParseImei("AT+GSN\r\r\n356938035643809\r\n\r\nOK\r\n"), "356938035643809");
    EXPECT_EQ(ParseImei("\r\nERROR\r\n"), "");
    EXPECT_EQ(EchoRequest(""), "$ECHO&IMEI=000000000000001\r\n");
}

TEST_F(TcpIpScriptsSim, GsmActivationRunsTheDialectAndTrimsTheAddress)
{
    Begin(sim::Family::Gsm);
    const PdpOutcome out = Activate({"cm net", {}, {}, 0});
    EXPECT_TRUE(out.active);
    EXPECT_EQ(out.address, "10.1.2.3");
    for (const char* c : {"AT+JIMODE=0", "AT+JICSGP=1,\"cmnet\"", "AT+JIREGAPP", "AT+JICSGP?", "AT+JIACT", "AT+JILOCIP"})
        EXPECT_TRUE(Sent(c)) << c;
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
}

TEST_F(TcpIpScriptsSim, GsmSimWaitingForItsPinEndsTheActivationAfterTheWait)
{
    Begin(sim::Family::Gsm);
    sim().With([](sim::ModemEngine& e) { e.State().sim = sim::SimState::PinRequired; });
    const auto start = std::chrono::steady_clock::now();
    const PdpOutcome out = Activate();
    EXPECT_FALSE(out.active);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 4000ms);
    EXPECT_EQ(boxes.Texts(), QStringList({"Fail to query PIN status,please check the module."}));
    EXPECT_EQ(sim().Commands(), std::vector<std::string>({"AT+CPIN?"})) << "nothing after the PIN query";
}

TEST_F(TcpIpScriptsSim, GsmDataComeBackAsPushedPacketsAndAreAcknowledged)
{
    Begin(sim::Family::Gsm);
    ASSERT_TRUE(Activate().active);
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(Sent("AT+JIOPEN=\"TCP\",\"127.0.0.1\",\"" + std::to_string(server.Port()) + "\""));
    const QByteArray data = "IPD3:no header\r\nCLOSED?";
    const SendOutcome out = Send(data, true);
    EXPECT_TRUE(out.acknowledged);
    EXPECT_TRUE(Sent("AT+JISACK"));
    ASSERT_TRUE(Until([&] { return Shown().contains(data); }, 10000));
    EXPECT_EQ(Shown().count(data), 1);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
}

TEST_F(TcpIpScriptsSim, FarEndClosingIsReportedInBothFamilies)
{
    for (sim::Family family : {sim::Family::Umts, sim::Family::Gsm}) {
        server.Stop();
        closed = 0;
        Begin(family);
        ASSERT_TRUE(Activate().active);
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(Until([&] { return server.Connections() == 1; }));
        server.DropClients();
        EXPECT_TRUE(Until([&] { return closed == 1; })) << int(family);
    }
}

TEST_F(TcpIpScriptsSim, AnAddressOutsideTheMachineIsNeverReached)
{
    Begin(sim::Family::Umts);
    ASSERT_TRUE(Activate().active);
    EXPECT_FALSE(Connect(true, 1, "192.0.2.1", server.Port()));
    EXPECT_EQ(boxes.Texts(), QStringList({"Fail to connect to server!"}));
    // The module's table sends the address to the local server.
    sim().With([&](sim::ModemEngine& e) { e.MapAddress("192.0.2.1", 6003, server.Port()); });
    EXPECT_TRUE(Connect(true, 1, "192.0.2.1", 6003));
    EXPECT_TRUE(Until([&] { return server.Connections() == 1; }));
}

TEST_F(TcpIpScriptsSim, EchoRequestCarriesTheImeiAndItsEchoComesBack)
{
    struct Case {
        sim::Family family;
        int accessMode;
        bool imeiFails;
    };
    const Case cases[] = {
        {sim::Family::Umts, 1, false},
        {sim::Family::Umts, 0, false},
        {sim::Family::Gsm, 1, false},
        {sim::Family::Umts, 1, true},
    };
    for (const Case& c : cases) {
        server.Stop();
        Begin(c.family);
        if (c.imeiFails)
            AddFault("AT+GSN | error");
        sim().With([&](sim::ModemEngine& e) { e.MapAddress(kEchoServerAddress, 6003, server.Port()); });
        ASSERT_TRUE(Activate().active);
        ASSERT_TRUE(Connect(true, c.accessMode, kEchoServerAddress, 6003));
        bool echoed = false;
        ASSERT_TRUE(RunTask([&](TaskGate::Token& t) { echoed = SendEchoRequest(*session, t, moduleType, shared); }));
        EXPECT_TRUE(echoed) << int(c.family) << c.accessMode;
        const std::string imei = c.imeiFails ? "000000000000001" : "356938035643809";
        EXPECT_EQ(server.Received(), "$ECHO&IMEI=" + imei + "\r\n");
    }
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
}

TEST_F(TcpIpScriptsSim, EchoRequestEndsOnStop)
{
    Begin(sim::Family::Umts);
    ASSERT_TRUE(Activate().active);
    // A listener that takes the connection and never answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(silent, 1), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &len), 0);
    ASSERT_TRUE(Connect(true, 1, "127.0.0.1", ntohs(at.sin_port)));
    bool echoed = true;
    auto done = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(session->Workers().Start([&, done](TaskGate::Token& t) {
        echoed = SendEchoRequest(*session, t, moduleType, shared);
        *done = true;
    }));
    ASSERT_TRUE(Until([&] { return sim().Sent().find("SEND OK") != std::string::npos; }));
    const auto stopped = std::chrono::steady_clock::now();
    session->Gate().Stop();
    ASSERT_TRUE(Until([&] { return done->load(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 3s);
    EXPECT_FALSE(echoed);
    ::close(silent);
}

TEST_F(TcpIpScriptsSim, UdpDatagramsComeBackAndAreNeverQueried)
{
    for (sim::Family family : {sim::Family::Umts, sim::Family::Gsm}) {
        server.Stop();
        delivered.clear();
        Begin(family);
        ASSERT_TRUE(Activate().active);
        ASSERT_TRUE(Connect(false));
        const SendOutcome out = Send("datagram", true, false);
        EXPECT_TRUE(out.sent);
        ASSERT_TRUE(Until([&] { return Shown().contains("datagram"); }, 10000)) << int(family);
        EXPECT_EQ(Shown().count("datagram"), 1);
        if (family == sim::Family::Gsm) {
            EXPECT_FALSE(Sent("AT+JISACK")) << "UDP is not acknowledged";
        }
    }
}

TEST_F(TcpIpScriptsSim, DataGoOutOnlyAfterTheModulesPromptAndOnlySendOkCountsAsSent)
{
    struct Case {
        sim::Family family;
        const char* fault; // on the send command; empty for the second half of the table
        bool promptCame;
    };
    const Case cases[] = {
        // No prompt: nothing of the data reaches the module's command line.
        {sim::Family::Umts, "AT+JISEND=0 | silent", false},
        {sim::Family::Umts, "AT+JISEND=0 | error", false},
        {sim::Family::Gsm, "AT+JISEND | silent", false},
        {sim::Family::Gsm, "AT+JISEND | error", false},
        // A prompt but no SEND OK after the data: not sent.
        {sim::Family::Umts, "AT+JISEND=0 | reply \\r\\n> ", true},
        {sim::Family::Gsm, "AT+JISEND | reply \\r\\n> ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        server.Stop();
        Begin(c.family);
        ASSERT_TRUE(Activate().active);
        ASSERT_TRUE(Connect());
        boxes.Clear();
        AddFault(c.fault);
        const SendOutcome out = Send("AT+CFUN=0\r");
        EXPECT_FALSE(out.sent);
        EXPECT_EQ(boxes.Texts(), QStringList({"All the data have not been sent out!"}));
        EXPECT_EQ(Received().find("AT+CFUN=0") != std::string::npos, c.promptCame) << Received();
        EXPECT_TRUE(server.Received().empty());
        if (!c.promptCame) {
            EXPECT_EQ(State().fun, 1) << "the payload was taken as a command";
        }
    }
}

TEST_F(TcpIpScriptsSim, TheLengthWarningComesBeforeTheSendCommand)
{
    for (sim::Family family : {sim::Family::Umts, sim::Family::Gsm}) {
        server.Stop();
        Begin(family);
        ASSERT_TRUE(Activate().active);
        ASSERT_TRUE(Connect());
        const test::CommandsAtBox watch(sim());
        const SendOutcome out = Send(QByteArray(1461, 'x'));
        EXPECT_TRUE(out.sent);
        ASSERT_EQ(watch.Texts(),
            QStringList({"The maximum length of the data is 1460, the data beyond 1460 will be omitted!"}));
        for (const std::string& c : watch.Commands())
            EXPECT_EQ(c.rfind("AT+JISEND", 0), std::string::npos) << "the module was at its prompt: " << c;
    }
}

namespace {

// The terminal's notes, as the user would read them.
struct TerminalNotes : TerminalSink {
    TerminalNotes() { SetTerminalSink(this); }
    ~TerminalNotes() override { SetTerminalSink(nullptr); }
    void OnTerminalOutput(int kind, const QByteArray& t) override
    {
        if (kind == kTerminalNote)
            text += t;
    }
    QByteArray text;
};

} // namespace

TEST_F(TcpIpScriptsSim, OnlyANoticeNamingTheOpenConnectionIsReadAndNothingOfItsTextReachesTheWire)
{
    Begin(sim::Family::Umts);
    ASSERT_TRUE(Activate().active);
    ASSERT_TRUE(Connect(true, 0));
    std::atomic<int> notices{0};
    session->AddLineListener([&](const QString& line) {
        if (line.contains("+JIURC: \"recv\""))
            ++notices;
    });
    const struct {
        const char* notice;
        bool read; // "AT+JIRD=0" goes out for it
    } cases[] = {
        {"+JIURC: \"recv\",0;+CFUN=0", false},
        {"+JIURC: \"recv\",0;+CFUN=0;+JIRD=0", false},
        {"+JIURC: \"recv\",0 +CFUN=0", false},
        {"+JIURC: \"recv\",+CFUN=0", false},
        {"+JIURC: \"recv\",-1", false},
        {"+JIURC: \"recv\",1", false},     // a connection the page never opened
        {"+JIURC: \"recv\",000", false},   // no id is that long
        {"+JIURC: \"recv\",0\x1b", false},
        {"+JIURC: \"recv\", 0 ", true},
        {"+JIURC: \"recv\",0", true},
    };
    TerminalNotes notes;
    int sent = 0;
    for (const auto& c : cases) {
        const auto before = sim().Commands().size();
        InjectLine(c.notice);
        ++sent;
        ASSERT_TRUE(Until([&] { return notices.load() == sent; })) << c.notice;
        if (c.read) {
            ASSERT_TRUE(Until([&] { return sim().Commands().size() > before; })) << c.notice;
            EXPECT_EQ(sim().Commands().back(), "AT+JIRD=0") << c.notice;
        } else {
            ASSERT_TRUE(Until([&] { return notes.text.contains("ignored"); })) << c.notice;
            notes.text.clear();
        }
        ASSERT_TRUE(Until([&] { return session->Queue().Pending() == 0 && !session->Gate().Running(); }));
    }
    // A read asked for before the last notice is answered before anything below.
    for (const std::string& command : sim().Commands()) {
        EXPECT_EQ(command.find("CFUN"), std::string::npos) << command;
        if (command.rfind("AT+JIRD", 0) == 0) {
            EXPECT_EQ(command, "AT+JIRD=0");
        }
    }
    EXPECT_EQ(State().fun, 1);

    // Once the connection is closed its notices ask for nothing either.
    ASSERT_TRUE(RunTask([&](TaskGate::Token& t) { CloseConnection(*session, t, moduleType, shared); }));
    const auto closedAt = sim().Commands().size();
    InjectLine("+JIURC: \"recv\",0");
    ASSERT_TRUE(Until([&] { return notes.text.contains("ignored"); }));
    EXPECT_EQ(sim().Commands().size(), closedAt);
}

TEST_F(TcpIpScriptsSim, ThousandsOfNoticeIdsQueueAtMostOneReadForTheOpenConnection)
{
    Begin(sim::Family::Umts);
    ASSERT_TRUE(Activate().active);
    ASSERT_TRUE(Connect(true, 0));
    std::atomic<int> notices{0};
    std::atomic<std::size_t> mostWaiting{0};
    session->AddLineListener([&](const QString& line) {
        if (line.contains("+JIURC: \"recv\""))
            ++notices;
        const std::size_t waiting = session->Queue().Pending();
        if (waiting > mostWaiting)
            mostWaiting = waiting;
    });
    std::string flood;
    for (int id = 0; id < 3000; ++id)
        flood += "\r\n+JIURC: \"recv\"," + std::to_string(id % 2 ? id : 0) + "\r\n";
    sim().InjectBytes(flood);
    ASSERT_TRUE(Until([&] { return notices.load() == 3000; }, 60000)) << notices.load();
    ASSERT_TRUE(Until([&] { return session->Queue().Pending() == 0; }, 60000));
    EXPECT_LE(mostWaiting.load(), 1u);
    for (const std::string& command : sim().Commands()) {
        if (command.rfind("AT+JIRD", 0) == 0) {
            EXPECT_EQ(command, "AT+JIRD=0");
        }
    }
}

TEST_F(TcpIpScriptsSim, AnErrorLineFailsAStepOfTheModulesOwnButIsDataInWhatTheFarEndSent)
{
    enum class Action { Activate, Connect, Query, Close, Deactivate };
    const struct {
        sim::Family family;
        Action action;
        const char* fault;
        const char* message;
        const char* faulted;            // the start of the last command the fault answered
        std::vector<std::string> after; // all that follows it
    } cases[] = {
        {sim::Family::Umts, Action::Activate, "AT+JIACT? | reply \\r\\n+JIACT: 1,1,1,\"10.1.2.3\"\\r\\n+CME ERROR: 10\\r\\n\\r\\nOK\\r\\n",
            "Fail to activate the context!", "AT+JIACT?", {"AT+JIDEACT=1"}},
        {sim::Family::Umts, Action::Connect, "AT+JIOPEN | reply \\r\\n+CME ERROR: 10\\r\\n\\r\\nOK\\r\\n\\r\\n+JIOPEN: 0,0\\r\\n",
            "Fail to connect to server!", "AT+JIOPEN=1,0,", {}},
        {sim::Family::Gsm, Action::Connect, "AT+JIOPEN | reply \\r\\n+CME ERROR: 10\\r\\n\\r\\nCONNECT OK\\r\\n",
            "Fail to connect to server!", "AT+JIOPEN=\"TCP\",", {}},
        {sim::Family::Umts, Action::Query, "AT+JISEND=0,0 | reply \\r\\n+JISEND: 4,4,0\\r\\n+CME ERROR: 10\\r\\n\\r\\nOK\\r\\n",
            "All the data have not been sent out!", "AT+JISEND=0,0", {}},
        {sim::Family::Umts, Action::Close, "AT+JICLOSE | reply \\r\\n+CME ERROR: 10\\r\\n\\r\\nOK\\r\\n",
            "Fail to close the connection!", "AT+JICLOSE=0", {}},
        {sim::Family::Gsm, Action::Deactivate, "AT+JIDEACT | reply \\r\\n+CME ERROR: 10\\r\\n\\r\\nOK\\r\\n", "Fail to deact!",
            "AT+JIDEACT", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        server.Stop();
        Begin(c.family);
        if (c.action != Action::Activate) {
            ASSERT_TRUE(Activate().active);
        }
        if (c.action == Action::Query || c.action == Action::Close) {
            ASSERT_TRUE(Connect());
        }
        boxes.Clear();
        AddFault(c.fault);
        const auto before = std::ptrdiff_t(sim().Commands().size());
        switch (c.action) {
        case Action::Activate: EXPECT_FALSE(Activate().active); break;
        case Action::Connect: EXPECT_FALSE(Connect()); break;
        case Action::Query: EXPECT_FALSE(Send("ping", true).acknowledged); break;
        case Action::Close:
            ASSERT_TRUE(RunTask([&](TaskGate::Token& t) { CloseConnection(*session, t, moduleType, shared); }));
            break;
        case Action::Deactivate:
            ASSERT_TRUE(RunTask([&](TaskGate::Token& t) { Deactivate(*session, t, moduleType); }));
            break;
        }
        EXPECT_EQ(boxes.Texts(), QStringList({c.message}));
        const auto isFaulted = [&](const std::string& command) { return command.rfind(c.faulted, 0) == 0; };
        ASSERT_TRUE(Until([&] {
            const std::vector<std::string> sent = sim().Commands();
            return c.after.empty() ? isFaulted(sent.back()) : sent.back() == c.after.back();
        }));
        const std::vector<std::string> sent = sim().Commands();
        const auto last = std::find_if(sent.rbegin(), sent.rend() - before, isFaulted);
        ASSERT_NE(last, sent.rend() - before);
        EXPECT_EQ(std::vector<std::string>(last.base(), sent.end()), c.after);
    }

    // Data holding error lines, read back or pushed while the send query runs, stay data.
    const QByteArray data = "\r\nERROR\r\n+CME ERROR: 10\r\nOK\r\n";
    const struct {
        sim::Family family;
        int accessMode;
    } payloads[] = {{sim::Family::Umts, 0}, {sim::Family::Umts, 1}, {sim::Family::Gsm, 1}};
    for (const auto& p : payloads) {
        SCOPED_TRACE(p.accessMode);
        server.Stop();
        Begin(p.family);
        boxes.Clear();
        delivered.clear();
        ASSERT_TRUE(Activate().active);
        ASSERT_TRUE(Connect(true, p.accessMode));
        EXPECT_TRUE(Send(data, true).acknowledged);
        ASSERT_TRUE(Until([&] { return Shown().contains(data); }, 10000));
        ASSERT_TRUE(RunTask([&](TaskGate::Token& t) { CloseConnection(*session, t, moduleType, shared); }));
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    }
}

TEST_F(TcpIpScriptsSim, ALengthThatLiesEndsWhenTheModuleFallsQuietAndWhatFollowsIsSeen)
{
    // One byte lost on the line is enough for a count that is never met. Once
    // the module falls quiet the bytes that came are the data and a note says
    // so; then the module's own answers, its later data and the closing count.
    enum class Kind { Push, Packet, Read };
    const struct {
        const char* name;
        sim::Family family;
        Kind kind;
        std::string lie;   // pushed, or the read's answer
        std::string truth; // pushed, or the next read's answer
        std::string closing;
    } cases[] = {
        {"pushed +JIURC recv", sim::Family::Umts, Kind::Push, "\r\n+JIURC: \"recv\",0,1500\r\n0123456789",
            "\r\n+JIURC: \"recv\",0,5\r\nHELLO", "\r\n+JIURC: \"closed\",0\r\n"},
        {"GSM IPD", sim::Family::Gsm, Kind::Packet, "\r\nIPD1500:0123456789", "\r\nIPD5:HELLO", "\r\nCLOSED\r\n"},
        {"read +JIRD", sim::Family::Umts, Kind::Read, "\\r\\n+JIRD: 1500\\r\\n0123456789\\r\\n\\r\\nOK\\r\\n",
            "\\r\\n+JIRD: 5\\r\\nHELLO\\r\\n\\r\\nOK\\r\\n", "\r\n+JIURC: \"closed\",0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Stop();
        Begin(c.family);
        notes.clear();
        ASSERT_TRUE(Activate().active);
        ASSERT_TRUE(Connect(true, c.kind == Kind::Read ? 0 : 1));
        delivered.clear();
        closed = 0;

        auto answers = std::make_shared<std::pair<std::mutex, QStringList>>();
        const auto read = [&](const std::string& answer) {
            sim().ClearFaults();
            AddFault("AT+JIRD | reply " + answer);
            session->Queue().Queue(ReadRequest(0, [answers](const QString& reply) {
                std::lock_guard g(answers->first);
                answers->second << reply;
            }));
        };
        const auto answered = [&](int n) {
            std::lock_guard g(answers->first);
            return answers->second.size() >= n;
        };
        if (c.kind == Kind::Read) {
            read(c.lie);
            ASSERT_TRUE(Until([&] { return answered(1); }, 10000));
            std::lock_guard g(answers->first);
            EXPECT_TRUE(answers->second[0].contains("0123456789")) << "the read ended on its OK, not its time-out";
        } else {
            sim().InjectBytes(c.lie);
        }
        ASSERT_TRUE(Until([&] { return Shown() == "0123456789" && !notes.isEmpty(); }, 10000))
            << Shown().toStdString();
        EXPECT_TRUE(notes.back().contains("announced 1500 bytes of data and sent 10 before it fell silent"))
            << notes.join('|').toStdString();

        // The module's own answer to a step is heard again.
        StepResult step = StepResult::Stopped;
        ASSERT_TRUE(RunTask([&](TaskGate::Token& t) {
            QString reply;
            step = ScriptRunner(*session, t).Run(CheckedStep("AT", 3000), reply);
        }));
        EXPECT_EQ(step, StepResult::Success);

        if (c.kind == Kind::Read) {
            read(c.truth);
            ASSERT_TRUE(Until([&] { return answered(2); }, 10000));
        } else {
            sim().InjectBytes(c.truth);
        }
        ASSERT_TRUE(Until([&] { return Shown() == "0123456789HELLO"; }, 10000)) << Shown().toStdString();
        sim().InjectBytes(c.closing);
        EXPECT_TRUE(Until([&] { return closed == 1; }, 10000));
        EXPECT_EQ(notes.size(), 1) << notes.join('|').toStdString();
    }
}

TEST_F(TcpIpScriptsSim, ShortDataEndingInADigitLineAreKeptWholeUnlessTheModuleSpeaksNumericResults)
{
    // The far end's data end in "\r0\r", the count is not met and the module
    // closes the connection. With verbose results that "0" is the far end's;
    // after ATV0 the same tail is the module's OK and no data.
    const std::string data = "abc\r0\r";
    const struct {
        const char* name;
        sim::Family family;
        bool numeric;
        QByteArray shown;
    } cases[] = {
        {"GSM packet, verbose", sim::Family::Gsm, false, "abc\r0\r"},
        {"GSM packet, ATV0", sim::Family::Gsm, true, "abc\r"},
        {"UMTS push, verbose", sim::Family::Umts, false, "abc\r0\r"},
        {"UMTS push, ATV0", sim::Family::Umts, true, "abc\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Stop();
        Begin(c.family);
        ASSERT_TRUE(Activate().active);
        ASSERT_TRUE(Connect());
        delivered.clear();
        notes.clear();
        closed = 0;
        EXPECT_EQ(session->ResultFormatNow(), ResultFormat::Verbose);
        if (c.numeric) {
            session->Transmitter().SendToModule(QStringLiteral("ATV0"), 0, true);
            EXPECT_EQ(session->ResultFormatNow(), ResultFormat::Numeric);
            bool numericNow = false;
            ASSERT_TRUE(Until([&] {
                sim().With([&](sim::ModemEngine& e) { numericNow = !e.State().verbose; });
                return numericNow;
            }));
        }
        sim().WithEmit([&](sim::ModemEngine& e) {
            std::vector<sim::Emission> out;
            EXPECT_EQ(e.ShortDataThenClose(100, data, out), "ok sent 6 of 100 bytes, then the close");
            return out;
        });
        ASSERT_TRUE(Until([&] { return closed == 1 && !notes.isEmpty(); }, 10000)) << Shown().toStdString();
        EXPECT_EQ(Shown().toStdString(), c.shown.toStdString());
        EXPECT_TRUE(notes.back().contains(
            QStringLiteral("announced 100 bytes of data and sent %1 before it fell silent").arg(c.shown.size())))
            << notes.join('|').toStdString();
    }
}
