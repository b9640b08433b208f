// SIGTERM, SIGINT and SIGHUP sent to the real program in a child process: it
// ends as File->Exit does, within its two seconds, with the profile written,
// a PPP link terminated and the module back in command mode, the port free.
#include "common/SmallDisk.h"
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

#include <functional>
#include <iostream>
#include <memory>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulv;

namespace {

struct ChildRun {
    int exitCode = -1;
    bool normalExit = false;
    QByteArray tempLog;
    QByteArray profile;
    QString output;
};

// The program in a child process on its own data folder and profile under
// the test's home.
class Child {
public:
    void Start(const QString& mode, const QString& port, const QString& name, const QStringList& more = {})
    {
        m_home = test::TempHome() + "/" + name;
        QDir().mkpath(m_home + "/data");
        QDir().mkpath(m_home + "/config");
        Start(mode, port, m_home + "/data", m_home + "/config", more);
    }
    void Start(const QString& mode, const QString& port, const QString& data, const QString& config,
               const QStringList& more = {})
    {
        m_data = data;
        m_config = config;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ULVENSCOPE_HOME", data);
        env.insert("XDG_CONFIG_HOME", config);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList args{"--mode", mode};
        if (!port.isEmpty())
            args << "--port" << port;
        args << more;
        m_process.start(QStringLiteral(ULV_SIGNAL_CHILD), args);
    }
    // Generous: a dial on a loaded machine takes seconds.
    bool WaitReady()
    {
        if (!m_process.waitForStarted(30000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!m_out.contains("ready\n") && m_process.state() == QProcess::Running && waited.elapsed() < 120000) {
            m_process.waitForReadyRead(1000);
            m_out += m_process.readAllStandardOutput();
        }
        if (m_out.contains("ready\n"))
            return true;
        m_process.kill();
        m_process.waitForFinished(10000);
        return false;
    }
    // With `again`: the signal a second time, once again() holds.
    void Signal(int number, ChildRun& run, const std::function<bool()>& again = {})
    {
        ASSERT_EQ(::kill(pid_t(m_process.processId()), number), 0);
        if (again) {
            QElapsedTimer waited;
            waited.start();
            while (!again() && m_process.state() == QProcess::Running && waited.elapsed() < 30000)
                m_process.waitForFinished(20);
            ASSERT_TRUE(again()) << "the moment for the second signal never came";
            ::kill(pid_t(m_process.processId()), number);
        }
        Finish(run);
    }
    // Waits for the end the program is on its way to.
    void Finish(ChildRun& run)
    {
        ASSERT_TRUE(m_process.waitForFinished(60000));
        run.normalExit = m_process.exitStatus() == QProcess::NormalExit;
        run.exitCode = m_process.exitCode();
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
        run.output = QString::fromUtf8(m_out + m_err);
        run.tempLog = test::ReadAll(m_data + "/Ulvenscope_Temp_log.txt");
        run.profile = test::ReadAll(m_config + "/Ulvenscope/Ulvenscope.conf");
    }
    QByteArray Output() const { return m_out; }
    // Sends `number` without waiting for the end.
    void Send(int number) { ASSERT_EQ(::kill(pid_t(m_process.processId()), number), 0); }
    // Waits until the program says `text` on standard error.
    bool WaitError(const QByteArray& text)
    {
        m_process.setReadChannel(QProcess::StandardError);
        QElapsedTimer waited;
        waited.start();
        while (!m_err.contains(text) && m_process.state() == QProcess::Running && waited.elapsed() < 120000) {
            m_process.waitForReadyRead(1000);
            m_err += m_process.readAllStandardError();
        }
        m_err += m_process.readAllStandardError();
        m_process.setReadChannel(QProcess::StandardOutput);
        return m_err.contains(text);
    }
    QByteArray ErrorsSoFar() const { return m_err; }
    QString Errors() { return QString::fromUtf8(m_process.readAllStandardError()); }
    qint64 Pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_home, m_data, m_config;
    QByteArray m_out, m_err;
};

// Starts the program in `mode`, waits until it says it is ready, sends
// `number` and waits for its end.
void RunAndSignal(const QString& mode, const QString& port, int number, const QString& name, ChildRun& run,
    const std::function<bool()>& again = {})
{
    Child child;
    child.Start(mode, port, name);
    ASSERT_TRUE(child.WaitReady()) << "the child was not ready: " << child.Errors().toStdString();
    child.Signal(number, run, again);
}

// The LCP Terminate-Request (c0 21, code 5, escaped or not as the negotiated
// map says) in what the module received.
bool TerminateRequestIn(const std::string& wire)
{
    return wire.find("\xc0\x21\x7d\x25") != std::string::npos || wire.find(std::string("\xc0\x21\x05", 3)) != std::string::npos;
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

// The terminal log's disk stalls (a frozen file system) when SIGTERM comes:
// the window and the port go, the program says once on standard error that it
// waits for the log, and once the disk takes writes again the log holds every
// line. A second signal ends it at once, saying how much is lost: every byte
// not in the log, also those a full disk held back before it stalled.
TEST(SignalExit, AnEndWithTheLogsDiskStalledWritesEveryLineOrSaysWhatIsLost)
{
    const QByteArray waiting = "Ulvenscope: waiting for the terminal log's disk: ";
    const struct {
        const char* name;
        bool secondSignal;
        bool fullFirst; // half the lines held back by a full disk before it stalls
    } cases[] = {
        {"stalled", false, false},
        {"stalled-twice", true, false},
        {"full-then-stalled", false, true},
        {"full-then-stalled-twice", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool secondSignal = c.secondSignal;
        const QString name = c.name;
        const QString home = test::TempHome() + "/" + name;
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        const QString gate = home + "/gate";
        ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
        QStringList more{"--gate", gate};
        std::unique_ptr<test::SmallDisk> disk;
        if (c.fullFirst) {
            disk = std::make_unique<test::SmallDisk>(name + "-disk");
            if (!disk->Mounted()) {
                std::cout << "skipped (" << c.name << "): no small disk to fill here (" << disk->How().toStdString()
                          << ")" << std::endl;
                continue;
            }
            more << "--logdir" << disk->Path() << "--fill" << "1";
        }
        Child child;
        child.Start("stalledlog", "/dev/ttyS0", name, more);
        ASSERT_TRUE(child.WaitReady()) << child.Errors().toStdString();
        const QByteArray out = child.Output();
        const qsizetype at = out.indexOf("log: ");
        ASSERT_GE(at, 0) << out.toStdString();
        const QString logPath = QString::fromUtf8(out.mid(at + 5, out.indexOf('\n', at) - at - 5));
        QByteArray lines;
        for (int i = 0; i < 500; ++i)
            lines += "+CREG: 1," + QByteArray::number(i) + "\r\n";

        child.Send(SIGTERM);
        ASSERT_TRUE(child.WaitError(waiting)) << child.ErrorsSoFar().toStdString();
        const QByteArray stillToWrite = waiting + QByteArray::number(lines.size()) + " bytes still to be written";
        EXPECT_TRUE(child.ErrorsSoFar().contains(stillToWrite))
            << "lines: " << lines.size() << "\n" << child.ErrorsSoFar().toStdString();
        ChildRun run;
        if (secondSignal) {
            child.Signal(SIGTERM, run);
            EXPECT_TRUE(run.normalExit);
            EXPECT_EQ(run.exitCode, 128 + SIGTERM);
            // Not one line reached the log: all of them are lost, and said so.
            EXPECT_EQ(test::ReadAll(logPath), QByteArray()) << "nothing passed the full or stalled disk";
            const QString lost = QStringLiteral("Ulvenscope: ended at once by signal %1: %2 bytes received from the "
                                                "module were not yet in the terminal log and are lost")
                                     .arg(SIGTERM)
                                     .arg(lines.size());
            EXPECT_TRUE(run.output.contains(lost)) << "lines: " << lines.size() << "\n" << run.output.toStdString();
            EXPECT_EQ(run.output.count(waiting), 1) << run.output.toStdString();
        } else {
            // Let the disk go: the writer's open of the FIFO gets its writer.
            const int fd = ::open(QFile::encodeName(gate).constData(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ::close(fd);
            child.Finish(run);
            ExpectOrderlyEnd(run, SIGTERM);
            EXPECT_EQ(run.output.count(waiting), 1) << run.output.toStdString();
            const QByteArray logged = test::ReadAll(logPath);
            if (c.fullFirst) {
                // The disk is still full: the log is not said to be written,
                // and every line is said lost.
                EXPECT_EQ(logged, QByteArray());
                EXPECT_FALSE(run.output.contains("the terminal log is written")) << run.output.toStdString();
                const QString lost = QStringLiteral("Ulvenscope: %1 bytes could not be written to the terminal log "
                                                    "(its disk refused them)")
                                         .arg(lines.size());
                EXPECT_TRUE(run.output.contains(lost)) << "lines: " << lines.size() << "\n" << run.output.toStdString();
            } else {
                EXPECT_TRUE(run.output.contains("Ulvenscope: the terminal log is written")) << run.output.toStdString();
                EXPECT_FALSE(run.output.contains("could not be written")) << run.output.toStdString();
                EXPECT_TRUE(logged.endsWith(lines)) << logged.right(200).toStdString();
            }
        }
    }
}

// What holds the end up is named: the terminal log's writer held in an open
// (nothing left to write) is the log, not a settings file; a Save left to the
// end is a settings file, and the box it then wants does not wait for the
// window's thread, which waits for it.
TEST(SignalExit, TheEndSaysWhatItWaitsFor)
{
    const QByteArray logOpen = "Ulvenscope: waiting for the terminal log's disk: its file or tempfile_log.txt is being "
                               "opened or closed (another signal ends the program at once)";
    const QByteArray save = "Ulvenscope: waiting for the disk of a settings file being saved";
    const struct {
        const char* mode;
        QByteArray waitLine;
        QByteArray notSaid;
        QByteArray afterwards;
    } cases[] = {
        {"stalledname", logOpen, save, "Ulvenscope: the terminal log is written"},
        // (The log's own writer may still be ending here: what it says is its own.)
        {"leftsave", save, {}, "Ulvenscope: Fail to save parameters!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const QString home = test::TempHome() + "/" + c.mode;
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        const QString gate = home + "/gate";
        ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
        Child child;
        child.Start(c.mode, "/dev/ttyS0", c.mode, {"--gate", gate});
        ASSERT_TRUE(child.WaitReady()) << child.Errors().toStdString();
        // The FIFO has moved to where the program reads it.
        const QString fifo = c.mode == QByteArray("stalledname") ? home + "/data/param/tempfile_log.txt" : gate;
        child.Send(SIGTERM);
        ASSERT_TRUE(child.WaitError(c.waitLine)) << child.ErrorsSoFar().toStdString();
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
        ASSERT_GE(fd, 0) << fifo.toStdString();
        ::close(fd);
        ChildRun run;
        child.Finish(run);
        ExpectOrderlyEnd(run, SIGTERM);
        EXPECT_EQ(run.output.count(c.waitLine), 1) << run.output.toStdString();
        if (!c.notSaid.isEmpty()) {
            EXPECT_FALSE(run.output.contains(c.notSaid)) << run.output.toStdString();
        }
        EXPECT_TRUE(run.output.contains(c.afterwards)) << run.output.toStdString();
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

// During the dial the task is stopped (its own way back to commands); with
// the link up it is terminated by the link. A second signal while the link
// ends does not cut that short, nor does the exit cut short the way back of a
// dial the user stopped just before.
TEST(SignalExit, SigtermDuringADialOrAPppLinkLeavesTheModuleInCommandMode)
{
    if (sim::SlirpBridge::SlirpProgram().empty())
        GTEST_SKIP() << "slirp is not installed (Debian package slirp): the simulated module's dial has no peer";
    const struct {
        const char* mode;
        bool twice;
    } runs[] = {{"dial", false}, {"ppp", false}, {"ppp", true}, {"dialstopped", false}};
    for (const auto& r : runs) {
        const char* mode = r.mode;
        SCOPED_TRACE(std::string(mode) + (r.twice ? ", signalled twice" : ""));
        sim::SimModule module(sim::Family::Gsm, "");
        const QString slirpHome = test::TempHome() + "/slirp-" + mode;
        QDir().mkpath(slirpHome);
        module.SetSlirp({slirpHome.toStdString(), {}, {}});
        std::string error;
        ASSERT_TRUE(module.Start(&error)) << error;
        ChildRun run;
        std::function<bool()> again;
        if (r.twice)
            again = [&module] { return TerminateRequestIn(module.Received()); };
        RunAndSignal(mode, QString::fromStdString(module.SlavePath()), SIGTERM,
            QString(mode) + (r.twice ? "-twice" : ""), run, again);
        SCOPED_TRACE("the child's temporary log: " + run.tempLog.toStdString());
        ExpectOrderlyEnd(run, SIGTERM);
        EXPECT_TRUE(run.profile.contains("skinindex=4")) << run.profile.toStdString();
        if (QByteArray(mode) == "ppp") {
            // The link was ended by our LCP Terminate-Request (c0 21, code
            // 5, escaped or not as the negotiated map says), then echo and
            // verbose results were asked for again.
            const std::string wire = module.Received();
            EXPECT_TRUE(TerminateRequestIn(wire)) << "no LCP Terminate-Request on the wire";
            const std::size_t ate1 = wire.rfind("ATE1\r");
            EXPECT_NE(ate1, std::string::npos);
            EXPECT_NE(wire.find("ATV1\r", ate1 == std::string::npos ? 0 : ate1), std::string::npos);
        }
        if (QByteArray(mode) == "dialstopped") {
            // The whole way back reached the module before the port closed.
            const std::string wire = module.Received();
            const std::size_t plus = wire.rfind("+++");
            ASSERT_NE(plus, std::string::npos) << "no escape";
            const std::size_t ath = wire.find("ATH\r", plus);
            ASSERT_NE(ath, std::string::npos);
            const std::size_t ate1 = wire.find("ATE1\r", ath);
            ASSERT_NE(ate1, std::string::npos);
            EXPECT_NE(wire.find("ATV1\r", ate1), std::string::npos);
        }
        ExpectModuleInCommandMode(module);
    }
}

} // namespace

namespace {

TEST(TwoPrograms, TheSecondOnADataFolderIsToldWhichProgramHoldsIt)
{
    const QString data = test::TempHome() + "/shared/data";
    const QString config = test::TempHome() + "/shared/config";
    QDir().mkpath(data);
    QDir().mkpath(config);
    Child first, second;
    first.Start("boxes", "/dev/ttyS0", data, config);
    ASSERT_TRUE(first.WaitReady()) << first.Errors().toStdString();
    second.Start("boxes", "/dev/ttyS0", data, config);
    ASSERT_TRUE(second.WaitReady()) << second.Errors().toStdString();
    EXPECT_FALSE(first.Output().contains("box: ")) << first.Output().toStdString();
    EXPECT_TRUE(second.Output().contains("box: Another Ulvenscope (process " + QByteArray::number(first.Pid())
                                         + ") is using the data folder " + QFile::encodeName(data)))
        << second.Output().toStdString();
    ChildRun firstRun, secondRun;
    second.Signal(SIGTERM, secondRun);
    first.Signal(SIGTERM, firstRun);
    ExpectOrderlyEnd(firstRun, SIGTERM);
    ExpectOrderlyEnd(secondRun, SIGTERM);

    // With the first gone the folder is free: a new program holds it untold.
    Child third;
    third.Start("boxes", "/dev/ttyS0", data, config);
    ASSERT_TRUE(third.WaitReady()) << third.Errors().toStdString();
    EXPECT_FALSE(third.Output().contains("box: ")) << third.Output().toStdString();
    ChildRun thirdRun;
    third.Signal(SIGTERM, thirdRun);
}

} // namespace
