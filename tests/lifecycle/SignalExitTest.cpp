// SIGTERM, SIGINT and SIGHUP sent to the real program in a child process: it
// ends as File->Exit does, within its two seconds, with the profile written,
// a PPP link terminated and the module back in command mode, the port free.
#include "common/TestEnv.h"
#include "core/at/ModemSession.h"
#include "sim/SimModule.h"
#include "sim/SlirpBridge.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>

using namespace ulv;

namespace {

struct ChildRun {
    int exitCode = -1;
    bool normalExit = false;
    QByteArray tempLog;
    QByteArray profile;
    QString output;
};

// Starts the program in `mode`, waits (generously: a loaded machine) until it
// says it is ready, sends `number` and waits for its end.
void RunAndSignal(const QString& mode, const QString& port, int number, const QString& name, ChildRun& run)
{
    const QString home = test::TempHome() + "/" + name;
    QDir(home).removeRecursively();
    QDir().mkpath(home + "/data");
    QDir().mkpath(home + "/config");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ULVENSCOPE_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args{"--mode", mode};
    if (!port.isEmpty())
        args << "--port" << port;
    child.start(QStringLiteral(ULV_SIGNAL_CHILD), args);
    ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    // Generous: a dial on a loaded machine takes seconds.
    while (!out.contains("ready\n") && child.state() == QProcess::Running && waited.elapsed() < 120000) {
        child.waitForReadyRead(1000);
        out += child.readAllStandardOutput();
    }
    if (!out.contains("ready\n")) {
        child.kill();
        child.waitForFinished(10000);
        FAIL() << "the child was not ready: " << child.readAllStandardError().toStdString();
    }
    ASSERT_EQ(::kill(pid_t(child.processId()), number), 0);
    ASSERT_TRUE(child.waitForFinished(60000));
    run.normalExit = child.exitStatus() == QProcess::NormalExit;
    run.exitCode = child.exitCode();
    run.output = QString::fromUtf8(out + child.readAllStandardOutput() + child.readAllStandardError());
    run.tempLog = test::ReadAll(home + "/data/Ulvenscope_Temp_log.txt");
    run.profile = test::ReadAll(home + "/config/Ulvenscope/Ulvenscope.conf");
}

// What every orderly end leaves: the status 128 + the signal (not a death by
// it), the steps done and the profile written before the watchdog's bound.
void ExpectOrderlyEnd(const ChildRun& run, int number)
{
    SCOPED_TRACE("the child's temporary log: " + run.tempLog.toStdString());
    EXPECT_TRUE(run.normalExit) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 128 + number) << run.output.toStdString();
    const QByteArray tag = "Signal " + QByteArray::number(number) + ": ";
    EXPECT_TRUE(run.tempLog.contains(tag + "ending as File->Exit does")) << run.tempLog.toStdString();
    EXPECT_TRUE(run.tempLog.contains(tag + "profile written")) << run.tempLog.toStdString();
    EXPECT_FALSE(run.tempLog.contains("took longer than")) << run.tempLog.toStdString();
}

// The port is free again and the module answers commands as text, with echo.
void ExpectModuleInCommandMode(sim::SimModule& module)
{
    bool echo = false, verbose = false;
    int cid = -1;
    module.With([&](sim::ModemEngine& e) {
        echo = e.State().echo;
        verbose = e.State().verbose;
        cid = e.State().dataCallCid;
    });
    EXPECT_EQ(cid, 0) << "the data call is still up";
    EXPECT_TRUE(echo);
    EXPECT_TRUE(verbose);
    ModemSession session;
    ASSERT_EQ(session.Open(QString::fromStdString(module.SlavePath()), 115200, 8, 1, 'N', 0, 2048),
              ModemSession::OpenResult::Opened)
        << "the port is still held";
    session.Close();
}

TEST(SignalExit, EachSignalDuringTheStartEndsItWithTheProfileWritten)
{
    const struct {
        int number;
        const char* name;
    } cases[] = {{SIGTERM, "term"}, {SIGINT, "int"}, {SIGHUP, "hup"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildRun run;
        RunAndSignal("start", {}, c.number, QString("start-%1").arg(c.name), run);
        ExpectOrderlyEnd(run, c.number);
        EXPECT_TRUE(run.profile.contains("sendfilepath=")) << run.profile.toStdString();
    }
}

TEST(SignalExit, SigtermDuringAScriptStopsItAndReleasesThePort)
{
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        sim::SimModule module(sim::Family::Gsm, "");
        std::string error;
        ASSERT_TRUE(module.Start(&error)) << error;
        ChildRun run;
        RunAndSignal("script", QString::fromStdString(module.SlavePath()), number, QString("script-%1").arg(number), run);
        ExpectOrderlyEnd(run, number);
        EXPECT_TRUE(run.profile.contains("skinindex=4")) << run.profile.toStdString();
        ExpectModuleInCommandMode(module);
    }
}

TEST(SignalExit, SigtermDuringAPppLinkTerminatesItAndLeavesTheModuleInCommandMode)
{
    if (sim::SlirpBridge::SlirpProgram().empty())
        GTEST_SKIP() << "slirp is not installed (Debian package slirp): the simulated module's dial has no peer";
    sim::SimModule module(sim::Family::Gsm, "");
    QDir().mkpath(test::TempHome() + "/slirp-home");
    module.SetSlirp({(test::TempHome() + "/slirp-home").toStdString(), {}, {}});
    std::string error;
    ASSERT_TRUE(module.Start(&error)) << error;
    ChildRun run;
    RunAndSignal("ppp", QString::fromStdString(module.SlavePath()), SIGTERM, "ppp", run);
    SCOPED_TRACE("the child's temporary log: " + run.tempLog.toStdString());
    ExpectOrderlyEnd(run, SIGTERM);
    EXPECT_TRUE(run.profile.contains("skinindex=4")) << run.profile.toStdString();
    // The link was ended by our LCP Terminate-Request, then echo and verbose
    // results were asked for again.
    const std::string wire = module.Received();
    // LCP (c0 21) code 5, escaped or not as the negotiated map says.
    const bool terminateSent = wire.find("\xc0\x21\x7d\x25") != std::string::npos
        || wire.find(std::string("\xc0\x21\x05", 3)) != std::string::npos;
    EXPECT_TRUE(terminateSent) << "no LCP Terminate-Request on the wire";
    const std::size_t ate1 = wire.rfind("ATE1\r");
    EXPECT_NE(ate1, std::string::npos);
    EXPECT_NE(wire.find("ATV1\r", ate1 == std::string::npos ? 0 : ate1), std::string::npos);
    ExpectModuleInCommandMode(module);
}

} // namespace
