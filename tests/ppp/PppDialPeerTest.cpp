// The dial client on a modem session whose port leads, through a module's AT
// preamble, to slirp's PPP: the link comes up with each authentication, the
// addresses are slirp's, and Terminate brings the module back to commands.
#include "core/at/ModemSession.h"
#include "core/ppp/PppDeframer.h"
#include "core/ppp/PppDialClient.h"
#include "core/ppp/PppOptions.h"
#include "core/ppp/SessionPppLine.h"
#include "core/ppp/PppReject.h"
#include "core/ppp/PppUdp.h"
#include "sim/SimModule.h"
#include "sim/SlirpBridge.h"

#include "common/EventLoopWait.h"
#include "common/TestEnv.h"
#include "SlirpHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

using namespace ulv;
using namespace std::chrono_literals;

extern char** environ;

namespace {

QString PrepareHome(const QString& name, const char* secretsFile, const char* secrets)
{
    return ulv::test::PrepareSlirpHome(name, secretsFile, secrets);
}

// The processes started from pid, as /proc lists them per thread.
std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> out;
    const QDir tasks(QString("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + "/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().split(' '))
            if (const pid_t c = child.trimmed().toInt(); c > 0)
                out.push_back(c);
    }
    return out;
}

// One ulvslirpmodem process with its standard output on a pipe. Spawned with
// SIGTERM blocked, as a shell or a test runner may leave it: the program must
// not hand that on to slirp.
class SlirpModemProcess {
public:
    explicit SlirpModemProcess(const std::string& link)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args = {ULVSLIRPMODEM_PATH, "--link", link};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, ULVSLIRPMODEM_PATH, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~SlirpModemProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }

    // The first line the program printed (its pseudo-terminal), or "".
    std::string ReadLine(std::chrono::milliseconds timeout)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_out, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                return {};
            char c = 0;
            if (::read(m_out, &c, 1) != 1)
                return {};
            if (c == '\n')
                return line;
            line += c;
        }
    }

    // Sends the signal and waits (generously) for the exit; the exit status, or
    // -1 when the program did not end.
    int TerminateAndWait(std::chrono::milliseconds timeout)
    {
        ::kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            // Waiting for another process's exit: nothing to wake on but its end.
            pollfd none{-1, 0, 0};
            ::poll(&none, 1, 20);
        }
    }

    bool Started() const { return m_pid > 0 && m_out >= 0; }

    // The signals blocked in each child of the program (slirp while a call
    // is up), as /proc shows them.
    std::vector<std::string> ChildrenBlockedSignals() const
    {
        std::vector<std::string> out;
        for (pid_t child : ChildrenOf(m_pid)) {
            QFile status(QString("/proc/%1/status").arg(child));
            if (!status.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("SigBlk:"))
                    out.push_back(line.mid(7).trimmed().toStdString());
        }
        return out;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// The slirp processes started from this one.
int SlirpChildren()
{
    int count = 0;
    for (pid_t child : ChildrenOf(::getpid())) {
        QFile comm(QString("/proc/%1/comm").arg(child));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("slirp"))
            ++count;
    }
    return count;
}

// Every process started from pid, and every one started from those.
void KillDescendants(pid_t pid)
{
    for (pid_t child : ChildrenOf(pid)) {
        KillDescendants(child);
        ::kill(child, SIGKILL);
    }
}

// Blocks SIGTERM on this thread while a process is spawned from it.
class BlockedTerm {
public:
    BlockedTerm()
    {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &s, &m_old);
    }
    ~BlockedTerm() { ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }

private:
    sigset_t m_old;
};

class PppDialPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (sim::SlirpBridge::SlirpProgram().empty())
            GTEST_SKIP() << "slirp is not installed (Debian package slirp): no PPP peer to dial";
        PppDebugLog::SetPath((ulv::test::TempHome() + "/ulvenscoper.log").toStdString());
    }

    // Runs fn on a worker while this thread serves the session's events.
    template <class Fn>
    auto OnWorker(Fn fn)
    {
        auto future = std::async(std::launch::async, fn);
        if (!test::RunEventsUntil(
                [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 200000)) {
            // A dial ends by its own phase limits, which add up to minutes on
            // a loaded machine under a sanitizer; past that the worker is lost. It holds references into this test, so
            // it cannot be left behind, and waiting on would hang the run.
            std::fprintf(stderr, "FATAL: the worker overran its 200 s wait\n");
            std::fflush(nullptr);
            // slirp and the modem program would outlive this process, holding
            // the runner's output open; they go first.
            KillDescendants(::getpid());
            std::_Exit(1);
        }
        return future.get();
    }

    // The module answers commands again.
    ExchangeResult AtAnswered(ModemSession& session, const char* command = "AT")
    {
        QString reply;
        return OnWorker([&] {
            ExchangeSpec exchange;
            exchange.command = command;
            exchange.timeoutMs = 5000;
            return session.Exchange([] { return true; }, exchange, reply);
        });
    }
};

TEST_F(PppDialPeer, EachAuthenticationBringsTheLinkUpAndTerminateEndsIt)
{
    struct Case {
        const char* name;
        std::vector<std::string> slirpArgs;
        const char* secretsFile;
        const char* secrets;
        int authIndex;
        const char* user;
        const char* password;
    } cases[] = {
        {"no authentication", {}, nullptr, nullptr, kPppAuthAuto, "", ""},
        {"PAP", {"+pap"}, ".pap-secrets", "ulvuser * ulvpass\n", kPppAuthAuto, "ulvuser", "ulvpass"},
        {"CHAP-MD5", {"+chap"}, ".chap-secrets", "ulvuser * MyPw\n", kPppAuthChap, "ulvuser", "MyPw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SlirpBridge bridge(
            PrepareHome(QString("dial-%1").arg(&c - cases), c.secretsFile, c.secrets).toStdString(), c.slirpArgs);
        ASSERT_TRUE(bridge.Started());
        ModemSession session;
        ASSERT_EQ(session.Open(QString::fromStdString(bridge.SlavePath()), 115200, 8, 1, 'N', 0, 2048),
            ModemSession::OpenResult::Opened);
        std::atomic<bool> running{true};
        SessionPppLine line(session, [&] { return running.load(); });
        PppDialClient client(line);
        PppDialSettings settings;
        settings.user = c.user;
        settings.password = c.password;
        settings.authIndex = c.authIndex;
        settings.pdpCommand = "AT+CGDCONT=1,\"IP\",\"cmnet\"";
        settings.dnsNumber = 1;

        const PppDialResult result = OnWorker([&] { return client.Dial(settings); });
        ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
        EXPECT_EQ(result.ipcp.ownAddress.address, (std::array<std::uint8_t, 4>{10, 0, 2, 15}));
        EXPECT_EQ(result.ipcp.ownDns1.present, 1);
        EXPECT_EQ(session.m_bShowRxHex.load(), 1);

        EXPECT_TRUE(OnWorker([&] { return client.Terminate(result.lcp); }));
        EXPECT_EQ(session.m_bShowRxHex.load(), 0);
        session.Buffers().ClearReceivedText();
        EXPECT_EQ(AtAnswered(session), ExchangeResult::Reply);
        session.Shutdown();
    }
}

// The session's line, keeping the terminal notes the dial writes.
class NoteKeepingLine : public SessionPppLine {
public:
    using SessionPppLine::SessionPppLine;
    void Note(int kind, const std::string& text) override
    {
        if (kind == 2) {
            std::lock_guard lock(m_mutex);
            m_notes.push_back(text);
        }
        SessionPppLine::Note(kind, text);
    }
    std::vector<std::string> Notes()
    {
        std::lock_guard lock(m_mutex);
        return m_notes;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_notes;
};

TEST_F(PppDialPeer, WrongChapSecretFailsAndTheModuleLeavesDataMode)
{
    sim::SlirpBridge bridge(PrepareHome("dial-wrong", ".chap-secrets", "ulvuser * MyPw\n").toStdString(), {"+chap"});
    ASSERT_TRUE(bridge.Started());
    ModemSession session;
    ASSERT_EQ(session.Open(QString::fromStdString(bridge.SlavePath()), 115200, 8, 1, 'N', 0, 2048),
        ModemSession::OpenResult::Opened);
    NoteKeepingLine line(session, [] { return true; });
    PppDialClient client(line);
    PppDialSettings settings{"ulvuser", "nope", "AT+CGDCONT=1,\"IP\",\"cmnet\"", kPppAuthChap, 0};
    const PppDialResult result = OnWorker([&] { return client.Dial(settings); });
    EXPECT_EQ(result.outcome, PppDialOutcome::Failed);
    EXPECT_EQ(result.message, kPppDialFailed);
    // A refusal is told apart from a time-out: the phase and the peer's words.
    const std::vector<std::string> notes = line.Notes();
    const auto refusal = std::find_if(notes.begin(), notes.end(),
        [](const std::string& n) { return n.rfind("/* The peer refused the authentication in CHAP: ", 0) == 0; });
    ASSERT_NE(refusal, notes.end());
    // slirp's own words for a wrong secret.
    EXPECT_EQ(*refusal, "/* The peer refused the authentication in CHAP: \"I don't like you.  Go 'way.\" */");
    EXPECT_EQ(session.m_bShowRxHex.load(), 0);
    EXPECT_EQ(AtAnswered(session), ExchangeResult::Reply);
    session.Shutdown();
}

TEST_F(PppDialPeer, UdpDatagramRoundTripsThroughSlirpToALoopbackEchoServer)
{
    test::UdpEchoServer echo;
    ASSERT_NE(echo.Port(), 0);
    sim::SlirpBridge bridge(PrepareHome("dial-udp", nullptr, nullptr).toStdString(), {});
    ASSERT_TRUE(bridge.Started());
    ModemSession session;
    ASSERT_EQ(session.Open(QString::fromStdString(bridge.SlavePath()), 115200, 8, 1, 'N', 0, 2048),
        ModemSession::OpenResult::Opened);
    std::vector<std::string> payloads;
    PppRawReceiver receiver([&](const std::vector<std::uint8_t>& p) { payloads.emplace_back(p.begin(), p.end()); });
    session.m_pppRawReceiver = [&](const QByteArray& chunk) {
        receiver.Feed(reinterpret_cast<const std::uint8_t*>(chunk.constData()), static_cast<std::size_t>(chunk.size()));
    };
    SessionPppLine line(session, [] { return true; });
    PppDialClient client(line);
    PppDialSettings settings{"", "", "AT+CGDCONT=1,\"IP\",\"cmnet\"", kPppAuthNone, 0};
    const PppDialResult result = OnWorker([&] { return client.Dial(settings); });
    ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;

    // 10.0.2.2 is slirp's name for this host's loopback. An odd number of
    // bytes, one of them a flag and one an escape, arrives as it was typed:
    // no pad byte, and slirp took the checksum over the virtual pad.
    const std::string payload = "ping \x7E over \x7D the odd pppp!";
    ASSERT_EQ(payload.size() % 2, 1u);
    PppUdpRequest request{result.ipcp.ownAddress.address, {10, 0, 2, 2}, "4321", std::to_string(echo.Port()), payload};
    const PppUdpFrame frame = BuildPppUdpFrame(request, result.lcp);
    ASSERT_EQ(frame.error, "");
    session.Transmitter().SendRawBytes(
        QByteArray(reinterpret_cast<const char*>(frame.wire.data()), static_cast<qsizetype>(frame.wire.size())));
    ASSERT_TRUE(test::RunEventsUntil([&] { return !payloads.empty(); }, 20000));
    EXPECT_EQ(echo.Datagrams(), std::vector<std::string>{payload});
    EXPECT_EQ(payloads.front(), "echo:" + payload);
    session.Shutdown();
}

// The session's line, keeping every frame that came from the peer and every
// one the client sent, in order, as "<protocol> <code>" with their data.
class FrameKeepingLine : public SessionPppLine {
public:
    using SessionPppLine::SessionPppLine;
    void WaitReceived(Clock::time_point deadline, std::string& text, std::string& bytes) override
    {
        SessionPppLine::WaitReceived(deadline, text, bytes);
        Received(bytes);
    }
    void SendRaw(const std::vector<std::uint8_t>& bytes) override
    {
        Keep(m_sentDeframer, std::string(bytes.begin(), bytes.end()));
        SessionPppLine::SendRaw(bytes);
    }
    // Also what reaches the raw receiver once the link is up.
    void Received(const std::string& bytes) { Keep(m_receivedDeframer, bytes); }
    std::vector<PppFrameFields> FromPeer() { return Copy(m_received); }
    std::vector<PppFrameFields> Sent() { return Copy(m_sent); }

private:
    void Keep(PppDeframer& deframer, const std::string& bytes)
    {
        std::lock_guard lock(m_mutex);
        deframer.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::vector<PppFrameFields> Copy(const std::vector<PppFrameFields>& v)
    {
        std::lock_guard lock(m_mutex);
        return v;
    }
    std::mutex m_mutex;
    std::vector<PppFrameFields> m_sent, m_received;
    PppDeframer m_sentDeframer{[this](const std::uint8_t* f, std::size_t n) { m_sent.push_back(PppFrameFieldsOf(f, n)); }, {}};
    PppDeframer m_receivedDeframer{
        [this](const std::uint8_t* f, std::size_t n) { m_received.push_back(PppFrameFieldsOf(f, n)); }, {}};
};

int CountOf(const std::vector<PppFrameFields>& frames, std::string_view protocol, std::string_view code)
{
    return int(std::count_if(frames.begin(), frames.end(),
        [&](const PppFrameFields& f) { return f.protocol == protocol && f.code == code; }));
}

// With the link up, the page's receiver answers from here on. The peer's LCP
// Echo-Request, set to come 7 s after LCP opened, is waited for; by then an
// unanswered compression request (CCP) would have come again twice (every
// 3 s), so finding the first still the only one shows the reject was taken.
// The echo itself gets its Echo-Reply, or the peer would end the link.
void ExpectCompressionAskedOnlyOnce(ModemSession& session, FrameKeepingLine& line, const PppDialResult& result)
{
    PppRawReceiver receiver([](const std::vector<std::uint8_t>&) {});
    receiver.SetOwnMagic(result.lcp.ownMagic);
    receiver.SetAnswer([&](const PppRejectFrame& r) {
        std::vector<std::uint8_t> bytes;
        HexTextToBytes(EscapePppBytes(BuildPppFrame(r.protocol, r.code, r.identifier, r.data), result.lcp.accmSeen,
                           result.lcp.accmFlags),
            bytes);
        line.SendRaw(bytes);
    });
    session.m_pppRawReceiver = [&](const QByteArray& chunk) {
        line.Received(chunk.toStdString());
        receiver.Feed(reinterpret_cast<const std::uint8_t*>(chunk.constData()), static_cast<std::size_t>(chunk.size()));
    };
    std::optional<PppFrameFields> echo, reply;
    const auto lcpOf = [](const std::vector<PppFrameFields>& frames, std::string_view code,
                           std::optional<std::string> identifier = std::nullopt) -> std::optional<PppFrameFields> {
        for (const PppFrameFields& f : frames)
            if (f.protocol == kPppProtocolLcp && f.code == code && (!identifier || f.identifier == *identifier))
                return f;
        return std::nullopt;
    };
    const bool answered = test::RunEventsUntil(
        [&] {
            if (!echo)
                echo = lcpOf(line.FromPeer(), "09");
            if (echo)
                reply = lcpOf(line.Sent(), "0A", echo->identifier);
            return reply.has_value();
        },
        60000);
    session.m_pppRawReceiver = nullptr;
    ASSERT_TRUE(echo) << "the peer sent no LCP Echo-Request";
    ASSERT_TRUE(answered) << "the peer's LCP Echo-Request got no Echo-Reply";
    // Its data back, after our magic number: none negotiated, so 0.
    ASSERT_GE(echo->data.size(), 8u);
    EXPECT_EQ(result.lcp.ownMagic, 0u);
    EXPECT_EQ(reply->data, "00000000" + echo->data.substr(8));

    EXPECT_EQ(CountOf(line.FromPeer(), "80FD", "01"), 1);
    const std::vector<PppFrameFields> sent = line.Sent();
    const auto reject = std::find_if(sent.begin(), sent.end(),
        [](const PppFrameFields& f) { return f.protocol == kPppProtocolLcp && f.code == "08"; });
    ASSERT_NE(reject, sent.end());
    EXPECT_EQ(reject->data.substr(0, 6), "80FD01");
}

// slirp asks for compression as soon as LCP is open and, unanswered, repeats
// it for as long as the link lasts; answered with a Protocol-Reject, never again.
TEST_F(PppDialPeer, CompressionIsRejectedOnceAndThePeerDoesNotRepeatIt)
{
    sim::SlirpBridge bridge(PrepareHome("dial-ccp", nullptr, nullptr).toStdString(), {"lcp-echo-interval 7"});
    ASSERT_TRUE(bridge.Started());
    ModemSession session;
    ASSERT_EQ(session.Open(QString::fromStdString(bridge.SlavePath()), 115200, 8, 1, 'N', 0, 2048),
        ModemSession::OpenResult::Opened);
    FrameKeepingLine line(session, [] { return true; });
    PppDialClient client(line);
    PppDialSettings settings{"", "", "AT+CGDCONT=1,\"IP\",\"cmnet\"", kPppAuthNone, 1};
    const PppDialResult result = OnWorker([&] { return client.Dial(settings); });
    ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
    ExpectCompressionAskedOnlyOnce(session, line, result);
    session.Shutdown();
}

// The simulated module's own data call, as scripts/run --simulated offers it.
class SimDataCall : public PppDialPeer {
protected:
    // A module of the family whose data calls run this slirp.
    std::unique_ptr<sim::SimModule> StartModule(sim::Family family, const std::string& slirpProgram)
    {
        auto module = std::make_unique<sim::SimModule>(family, "");
        module->SetSlirp({PrepareHome(QString("sim-%1").arg(int(family)), nullptr, nullptr).toStdString(), {},
            slirpProgram});
        std::string error;
        EXPECT_TRUE(module->Start(&error)) << error;
        return module;
    }

    static PppDialSettings Settings()
    {
        PppDialSettings settings;
        settings.pdpCommand = "AT+CGDCONT=1,\"IP\",\"cmnet\"";
        settings.dnsNumber = 1;
        return settings;
    }

    // A session on the module's port with the dial client on it.
    template<class Line = SessionPppLine>
    struct Dialer {
        explicit Dialer(const std::string& port)
            : opened(session.Open(QString::fromStdString(port), 115200, 8, 1, 'N', 0, 2048)
                == ModemSession::OpenResult::Opened)
        {
        }
        ModemSession session;
        bool opened;
        Line line{session, [] { return true; }};
        PppDialClient client{line};
    };

    static int DataCallCid(sim::SimModule& module)
    {
        int cid = -1;
        module.With([&](sim::ModemEngine& e) { cid = e.State().dataCallCid; });
        return cid;
    }
};

TEST_F(SimDataCall, EachFamilyDialsThroughSlirpHoldsNoticesAndAnswersAfterTerminate)
{
    for (const sim::Family family : {sim::Family::Gsm, sim::Family::Umts}) {
        SCOPED_TRACE(family == sim::Family::Gsm ? "gsm" : "umts");
        const std::unique_ptr<sim::SimModule> module = StartModule(family, {});
        Dialer dialer(module->SlavePath());
        ASSERT_TRUE(dialer.opened);
        const PppDialResult result = OnWorker([&] { return dialer.client.Dial(Settings()); });
        ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
        EXPECT_EQ(result.ipcp.ownAddress.address, (std::array<std::uint8_t, 4>{10, 0, 2, 15}));
        EXPECT_EQ(DataCallCid(*module), 1);
        EXPECT_EQ(SlirpChildren(), 1);

        // A message arriving during the call is told after it, never inside
        // the PPP stream: its notice follows the last frame the module passed on.
        EXPECT_EQ(module->Control("sms 10086 hello"), "ok stored at " + std::string(family == sim::Family::Gsm ? "1" : "0"));
        EXPECT_TRUE(OnWorker([&] { return dialer.client.Terminate(result.lcp); }));
        dialer.session.Buffers().ClearReceivedText();
        EXPECT_EQ(AtAnswered(dialer.session), ExchangeResult::Reply);
        EXPECT_EQ(DataCallCid(*module), 0);
        EXPECT_EQ(SlirpChildren(), 0);
        const std::string sent = module->Sent();
        const std::size_t notice = sent.find("+CMTI: \"SM\",");
        ASSERT_NE(notice, std::string::npos);
        EXPECT_GT(notice, sent.rfind('\x7e'));
        dialer.session.Shutdown();
    }
}

TEST_F(SimDataCall, TheHostClosingTheLineEndsTheCallAndTheModuleAnswersTheNextOpener)
{
    const std::unique_ptr<sim::SimModule> module = StartModule(sim::Family::Umts, {});
    {
        Dialer dialer(module->SlavePath());
        ASSERT_TRUE(dialer.opened);
        const PppDialResult result = OnWorker([&] { return dialer.client.Dial(Settings()); });
        ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
        dialer.session.Shutdown();
    }
    EXPECT_TRUE(test::RunEventsUntil([&] { return DataCallCid(*module) == 0 && SlirpChildren() == 0; }, 20000));
    ModemSession session;
    ASSERT_EQ(session.Open(QString::fromStdString(module->SlavePath()), 115200, 8, 1, 'N', 0, 2048),
        ModemSession::OpenResult::Opened);
    // The dial's ATV0 stands, as on a module whose call a dropped DTR ended.
    EXPECT_EQ(AtAnswered(session, "ATV1"), ExchangeResult::Reply);
    session.Shutdown();
}

// A module that activates its context for a few seconds after the first
// IPCP request (the control's "ipcpwait") Naks every request of ours with the
// same placeholders meanwhile: the dial answers them about one a second,
// not as fast as the line goes, and comes up with slirp's address after.
TEST_F(SimDataCall, AModuleActivatingItsContextNaksWithPlaceholdersAndTheDialComesUp)
{
    const std::unique_ptr<sim::SimModule> module = StartModule(sim::Family::Umts, {});
    ASSERT_EQ(module->Control("ipcpwait 4"), "ok each data call's IPCP requests are Nak'd for 4 s after the first");
    Dialer<FrameKeepingLine> dialer(module->SlavePath());
    ASSERT_TRUE(dialer.opened);
    const PppDialResult result = OnWorker([&] { return dialer.client.Dial(Settings()); });
    ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
    EXPECT_EQ(result.ipcp.ownAddress.address, (std::array<std::uint8_t, 4>{10, 0, 2, 15}));
    const std::vector<PppFrameFields> sent = dialer.line.Sent();
    const auto requests = std::count_if(sent.begin(), sent.end(),
        [](const PppFrameFields& f) { return f.protocol == kPppProtocolIpcp && f.code == "01"; });
    const std::vector<PppFrameFields> received = dialer.line.FromPeer();
    const auto placeholders = std::count_if(received.begin(), received.end(), [](const PppFrameFields& f) {
        return f.protocol == kPppProtocolIpcp && f.code == "03" && f.data.find("81060A0B0C0D") != std::string::npos;
    });
    // Four seconds of Naks: the first answered at once, the rest a second apart.
    EXPECT_GE(placeholders, 4);
    EXPECT_LE(requests, placeholders + 3);
    dialer.session.Shutdown();
}

// No slirp to run: the dial fails as a refused activation does, and the
// module stays in command mode. Needs no slirp, so it never skips.
class SimDataCallWithoutSlirp : public SimDataCall {
protected:
    void SetUp() override { PppDebugLog::SetPath((ulv::test::TempHome() + "/ulvenscoper.log").toStdString()); }
};

TEST_F(SimDataCallWithoutSlirp, TheDialFailsCleanlyAndTheModuleAnswersCommands)
{
    const std::string missing = (test::TempHome() + "/no-such-slirp").toStdString();
    const std::unique_ptr<sim::SimModule> module = StartModule(sim::Family::Gsm, missing);
    Dialer dialer(module->SlavePath());
    ASSERT_TRUE(dialer.opened);
    const PppDialResult result = OnWorker([&] { return dialer.client.Dial(Settings()); });
    EXPECT_EQ(result.outcome, PppDialOutcome::Failed);
    // The module's answer to the dial is named.
    EXPECT_EQ(result.message, kPppDialNoCarrier);
    // ATV0 and AT+CGDCONT answered 0, the dial 3: NO CARRIER.
    EXPECT_NE(module->Sent().find("0\r0\r3\r"), std::string::npos) << module->Sent();
    EXPECT_EQ(DataCallCid(*module), 0);
    dialer.session.Buffers().ClearReceivedText();
    EXPECT_EQ(AtAnswered(dialer.session), ExchangeResult::Reply);
    dialer.session.Shutdown();
}

// Debian's pppd as the peer, run by the simulated module's data call in
// place of slirp: the same first exchange brings IPCP up, and its compression
// request is rejected once. pppd needs the kernel's PPP (/dev/ppp).
TEST_F(SimDataCallWithoutSlirp, PppdAsThePeerComesUpAndIsNotAskedForCompressionTwice)
{
    const char* pppd = "/usr/sbin/pppd";
    if (::access(pppd, X_OK) != 0)
        GTEST_SKIP() << "pppd is not installed (Debian package ppp): no pppd peer to dial";
    const int ppp = ::open("/dev/ppp", O_RDWR | O_CLOEXEC);
    if (ppp < 0)
        GTEST_SKIP() << "pppd cannot run here: the kernel offers no PPP (/dev/ppp: " << std::strerror(errno) << ")";
    ::close(ppp);
    // The data call starts its program as "<program> ppp <args>" on the line.
    const QString wrapper = test::TempHome() + "/pppd-peer";
    {
        QFile f(wrapper);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("#!/bin/sh\nshift\nexec ") + pppd
            + " notty nodetach noauth local nodefaultroute passive 10.64.64.1:10.0.2.15 ms-dns 10.64.64.1"
              " lcp-echo-interval 7 lcp-echo-failure 0\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const std::unique_ptr<sim::SimModule> module = StartModule(sim::Family::Gsm, wrapper.toStdString());
    ModemSession session;
    ASSERT_EQ(session.Open(QString::fromStdString(module->SlavePath()), 115200, 8, 1, 'N', 0, 2048),
        ModemSession::OpenResult::Opened);
    FrameKeepingLine line(session, [] { return true; });
    PppDialClient client(line);
    const PppDialResult result = OnWorker([&] { return client.Dial(Settings()); });
    ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
    EXPECT_EQ(result.ipcp.ownAddress.address, (std::array<std::uint8_t, 4>{10, 0, 2, 15}));
    ExpectCompressionAskedOnlyOnce(session, line, result);
    session.Shutdown();
}

} // namespace

TEST_F(PppDialPeer, TheSlirpModemProgramAnswersAfterTerminateAndEndsOnSigterm)
{
    const std::string link = (test::TempHome() + "/slirpmodem-link").toStdString();
    std::unique_ptr<SlirpModemProcess> program;
    {
        const BlockedTerm blocked;
        program = std::make_unique<SlirpModemProcess>(link);
    }
    ASSERT_TRUE(program->Started());
    const std::string pty = program->ReadLine(30s);
    ASSERT_FALSE(pty.empty()) << "the program printed no pseudo-terminal";

    ModemSession session;
    ASSERT_EQ(session.Open(QString::fromStdString(pty), 115200, 8, 1, 'N', 0, 2048), ModemSession::OpenResult::Opened);
    SessionPppLine line(session, [] { return true; });
    PppDialClient client(line);
    PppDialSettings settings;
    settings.pdpCommand = "AT+CGDCONT=1,\"IP\",\"cmnet\"";
    settings.dnsNumber = 1;
    const PppDialResult result = OnWorker([&] { return client.Dial(settings); });
    ASSERT_EQ(result.outcome, PppDialOutcome::Up) << result.message;
    // slirp runs with nothing blocked, whatever the program blocks for itself.
    EXPECT_EQ(program->ChildrenBlockedSignals(), std::vector<std::string>({"0000000000000000"}));
    EXPECT_TRUE(OnWorker([&] { return client.Terminate(result.lcp); }));

    // The call dropped with slirp gone: commands are answered again.
    session.Buffers().ClearReceivedText();
    EXPECT_EQ(AtAnswered(session), ExchangeResult::Reply);
    session.Shutdown();

    EXPECT_EQ(program->TerminateAndWait(60s), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(link)));
}
