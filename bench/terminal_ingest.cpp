// A module played on a pseudo-terminal streams numbered lines of mixed text
// (10-200 bytes) at full speed into the page host, with the terminal pane on
// screen (offscreen platform) and the terminal log on, while no task reads the
// reply buffer. Prints the sustained rate, the longest stall of the UI event
// loop, the resident memory after 64 MiB, 256 MiB and 1 GiB (as far as the run
// goes), and whether the log holds every byte: the stream again, read back from
// the file, with only the terminal's own time stamps and notes between.
//   build/bench/terminal_ingest [MiB] [on|off|both|endless]
// The second argument is the terminal's time stamps (showtime); both (the
// default) runs the program once with them on and once off, each in a fresh
// process so the memory figures stand alone, and first two rounds to compare
// with, on the same stream from the same kind of pseudo-terminal: cat of the
// port into a file (the limit of the pipe and the disk here) and picocom
// logging it (when installed). The rate is taken when the log holds every
// byte. Default size 64 MiB. endless sends MiB as one line with no line end,
// then a short reply.
#include "core/at/ModemSession.h"
#include "core/at/TerminalOutput.h"
#include "serial/CSerialPort.h"
#include "shell/CTerminalRichEdit.h"
#include "shell/CTestView1.h"
#include "shell/CTestView2.h"
#include "state/SysParams.h"
#include "EventLoopStallProbe.h"
#include "PtyPair.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ulv;

namespace {

constexpr qsizetype kMiB = 1024 * 1024;

// The same lines every time, made as they are needed: a stream of a GiB is
// never held whole (it would be counted as the program's memory).
class LineStream {
public:
    // Appends whole lines until `out` holds at least `bytes`.
    void Fill(std::string& out, size_t bytes)
    {
        char number[24];
        while (out.size() < bytes) {
            m_s = m_s * 1103515245u + 12345u;
            const int len = 10 + int((m_s >> 16) % 191);
            std::snprintf(number, sizeof number, "%010llu ", static_cast<unsigned long long>(m_line++));
            out += number;
            for (int i = 0; i < len - 2; ++i) {
                m_s = m_s * 1103515245u + 12345u;
                out.push_back(char(' ' + (m_s >> 16) % 95));
            }
            out += "\r\n";
        }
    }
    unsigned long long Lines() const { return m_line; }

private:
    std::uint32_t m_s = 7;
    unsigned long long m_line = 0;
};

// Resident and peak resident memory of this process, in MiB.
std::pair<double, double> ResidentMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    double rss = 0, hwm = 0;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmRSS:")
                rss = parts[1].toDouble() / 1024;
            if (parts.size() >= 2 && parts[0] == "VmHWM:")
                hwm = parts[1].toDouble() / 1024;
        }
    }
    return {rss, hwm};
}

// What the calling thread has had of the machine: time on a core, and time
// ready to run while no core was free for it.
struct ThreadTimes {
    double cpuMs = 0;
    double runQueueMs = 0;
    static ThreadTimes Now()
    {
        ThreadTimes t;
        if (FILE* f = std::fopen("/proc/thread-self/schedstat", "re")) {
            unsigned long long onCore = 0, waiting = 0;
            if (std::fscanf(f, "%llu %llu", &onCore, &waiting) == 2) {
                t.cpuMs = onCore / 1e6;
                t.runQueueMs = waiting / 1e6;
            }
            std::fclose(f);
        }
        return t;
    }
    ThreadTimes operator-(const ThreadTimes& o) const { return {cpuMs - o.cpuMs, runQueueMs - o.runQueueMs}; }
};

// CPU time of the whole process (every thread) so far.
double ProcessCpuMs()
{
    struct rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Writes all of `bytes` to a descriptor that may be non-blocking. False when
// the other side is gone.
bool WriteAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= size_t(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            pollfd p {fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
    return true;
}

// The module, played on the master side of the line by a program of its own
// (this one, started again) in a session of its own. A real module costs the
// host nothing; where the kernel shares the machine out between sessions
// (autogroup), a writer inside the program's own process would take its turns
// from the program's threads, and one in the reader's session from the
// peer's. Started before the measuring begins, it waits for Go().
class ModuleProcess {
public:
    // `play` is "lines" (the numbered lines) or "endless" (one line without
    // an end, then a reply); `total` the bytes before the reply.
    ModuleProcess(int master, const char* play, qsizetype total)
    {
        int go[2], report[2];
        if (::pipe2(go, O_CLOEXEC) != 0)
            return;
        if (::pipe2(report, O_CLOEXEC) != 0) {
            ::close(go[0]);
            ::close(go[1]);
            return;
        }
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, go[0], 0);
        posix_spawn_file_actions_adddup2(&files, master, 1);
        posix_spawn_file_actions_adddup2(&files, report[1], 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        QByteArray count = QByteArray::number(total);
        char* args[] = {const_cast<char*>("terminal_ingest"), const_cast<char*>(kPlayModule), const_cast<char*>(play),
            count.data(), nullptr};
        if (posix_spawn(&m_pid, "/proc/self/exe", &files, &attr, args, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
        ::close(go[0]);
        ::close(report[1]);
        m_go = go[1];
        m_report = report[0];
    }
    ModuleProcess(const ModuleProcess&) = delete;
    ModuleProcess& operator=(const ModuleProcess&) = delete;
    ~ModuleProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_go, m_report})
            if (fd >= 0)
                ::close(fd);
    }
    bool Started() const { return m_pid > 0; }
    void Go()
    {
        if (m_go >= 0 && ::write(m_go, "g", 1) != 1)
            std::fprintf(stderr, "cannot start the module's stream\n");
    }
    // The module has written all it had, Sent() bytes before the reply.
    bool Done()
    {
        if (m_sent < 0 && m_report >= 0) {
            pollfd p {m_report, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                char text[32] = {};
                const ssize_t n = ::read(m_report, text, sizeof text - 1);
                m_sent = n > 0 ? std::atoll(text) : 0;
            }
        }
        return m_sent >= 0;
    }
    qsizetype Sent() const { return std::max<qsizetype>(0, m_sent); }

    static constexpr const char* kPlayModule = "--play-module";

    // The module's side, in the child: argv is {name, kPlayModule, play, total}.
    static int Play(char** argv)
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const qsizetype total = std::atoll(argv[3]);
        char go = 0;
        if (::read(0, &go, 1) != 1)
            return 1;
        qsizetype sent = 0;
        if (std::strcmp(argv[2], "endless") == 0) {
            const std::string piece(64 * 1024, 'z');
            for (; sent < total; sent += qsizetype(piece.size()))
                if (!WriteAll(1, piece.data(), size_t(std::min<qsizetype>(qsizetype(piece.size()), total - sent))))
                    return 1;
            sent = total;
            if (!WriteAll(1, kEndlessReply, std::strlen(kEndlessReply)))
                return 1;
        } else {
            LineStream lines;
            std::string piece;
            while (sent < total) {
                piece.clear();
                lines.Fill(piece, size_t(std::min<qsizetype>(64 * 1024, total - sent)));
                if (!WriteAll(1, piece.data(), piece.size()))
                    return 1;
                sent += qsizetype(piece.size());
            }
        }
        const std::string report = std::to_string(sent);
        return WriteAll(2, report.data(), report.size()) ? 0 : 1;
    }

    static constexpr const char* kEndlessReply = "\r\nOK\r\n";

private:
    pid_t m_pid = -1;
    int m_go = -1;
    int m_report = -1;
    qsizetype m_sent = -1;
};

// Counts the received bytes as they are recorded (formatted and logged, on the
// port's reader thread) on their way into the terminal pane.
class CountingSink : public TerminalSink {
public:
    explicit CountingSink(TerminalSink* pane)
        : m_pane(pane)
    {
    }
    void OnTerminalOutput(int kind, const QByteArray& text) override { m_pane->OnTerminalOutput(kind, text); }
    void OnTerminalEntry(const TerminalEntry& entry) override { m_pane->OnTerminalEntry(entry); }
    void RecordEntry(TerminalEntry& entry) override
    {
        if (entry.kind == kTerminalReceived)
            received += entry.text.size();
        m_pane->RecordEntry(entry);
    }
    void RecordSwitchToText() override { m_pane->RecordSwitchToText(); }
    std::atomic<qsizetype> received{0};

private:
    TerminalSink* m_pane;
};

// A time stamp block of the terminal: "[yyyy-MM-dd HH:mm:ss:zzz_R:] ".
bool IsStamp(const char* p)
{
    static const char shape[] = "[dddd-dd-dd dd:dd:dd:ddd_R:] ";
    for (int i = 0; i < 29; ++i) {
        if (shape[i] == 'd' ? (p[i] < '0' || p[i] > '9') : p[i] != shape[i])
            return false;
    }
    return true;
}

struct LogCheck {
    bool exact = false;
    unsigned long long lines = 0, stamps = 0, notes = 0;
    qint64 mismatchAt = -1;
};

// Reads the log back and walks it against the stream made again: every
// stream byte in order, with nothing between but stamp blocks and the reply
// buffer's note.
LogCheck CheckLog(const QString& path, qsizetype streamBytes)
{
    LogCheck check;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return check;
    const QByteArray note = QByteArray("\r\n") + kUnreadTextDropped + "\r\n";
    LineStream lines;
    std::string expected;
    size_t e = 0;
    qsizetype made = 0;
    QByteArray log;
    qsizetype l = 0;
    qint64 logBase = 0;
    for (;;) {
        if (log.size() - l < 256 && !f.atEnd()) {
            logBase += l;
            log = log.mid(l) + f.read(4 * kMiB);
            l = 0;
        }
        if (expected.size() - e < 1 && made < streamBytes) {
            expected.erase(0, e);
            e = 0;
            const size_t before = expected.size();
            lines.Fill(expected, std::min<size_t>(4 * kMiB, size_t(streamBytes - made)));
            made += qsizetype(expected.size() - before);
        }
        const bool logLeft = l < log.size();
        const bool expectedLeft = e < expected.size();
        if (!logLeft && !expectedLeft) {
            check.exact = true;
            check.lines = lines.Lines();
            return check;
        }
        const char* const logBytes = log.constData();
        if (logLeft && expectedLeft && logBytes[l] == expected[e]) {
            // Runs of equal bytes go in one step.
            qsizetype n = std::min<qsizetype>(log.size() - l, qsizetype(expected.size() - e));
            qsizetype k = 0;
            while (k < n && logBytes[l + k] == expected[e + k])
                ++k;
            l += k;
            e += size_t(k);
            continue;
        }
        if (log.size() - l >= 29 && IsStamp(log.constData() + l)) {
            ++check.stamps;
            l += 29;
            continue;
        }
        if (log.mid(l, note.size()) == note) {
            ++check.notes;
            l += note.size();
            continue;
        }
        check.mismatchAt = logBase + l;
        return check;
    }
}

// The terminal pane on screen with its log, the page host on a pseudo-terminal
// whose other side plays the module, and the stall probe.
struct Rig {
    QTemporaryDir home;
    CTestView2 terminal;
    CountingSink counter{&terminal};
    CTestView1 host;
    // The writer blocks while the pseudo-terminal is full, as a module's
    // serial line would: nothing queues up outside the program.
    PtyPair module;
    QElapsedTimer tick;
    QElapsedTimer run; // since the probe started
    qint64 longestStall = 0;
    qint64 longestStallAt = 0; // ms into the run when it ended
    // The same past the first second, when the flood has settled into its
    // pace.
    qint64 longestLaterStall = 0;
    // How the window's thread spent the longest stall, and its times at the
    // last turn.
    ThreadTimes longestStallTimes;
    ThreadTimes lastTimes;
    QTimer probe;

    Rig(const char* prefix, bool stamps)
    {
        g_sysParams.showtime = stamps ? 1 : 0;
        g_sysParams.showCRLF = 0;
        g_sysParams.savelog = 1;
        g_sysParams.logpath = home.path();
        g_sysParams.logname_prefix = prefix;
        g_sysParams.logfilesize_limited = std::numeric_limits<std::int32_t>::max();
        terminal.resize(600, 800);
        if (!qEnvironmentVariableIsSet("ULV_BENCH_HIDDEN"))
            terminal.show();
        terminal.ChooseLogFile();
        SetTerminalSink(&counter);
        host.resize(450, 800);
        host.show();
        // The longest gap between two turns of a 5 ms timer is the longest stall.
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [this] {
            const ThreadTimes now = ThreadTimes::Now();
            if (tick.isValid() && tick.elapsed() > longestStall) {
                longestStall = tick.elapsed();
                longestStallAt = run.elapsed();
                longestStallTimes = now - lastTimes;
            }
            lastTimes = now;
            if (tick.isValid() && run.elapsed() > 1000)
                longestLaterStall = std::max(longestLaterStall, tick.elapsed());
            tick.restart();
        });
    }
    ~Rig() { SetTerminalSink(&terminal); }
    bool Open()
    {
        if (!host.OpenCommport(module.SlavePath(), 115200, 8, 1, 0, 0, 2048)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(module.SlavePath()));
            return false;
        }
        // The windows' first paints, and the font the box loads the first
        // time it lays out text, come once per process: in the program they
        // are done long before a flood, so they are done here before the
        // probe starts.
        QPlainTextEdit* box = terminal.Terminal();
        box->appendPlainText(QStringLiteral("+CSQ: 20,99 OK 0123456789"));
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            bench::PumpEvents();
        box->clear();
        probe.start();
        run.start();
        return true;
    }
};

int RunOnce(qsizetype total, bool stamps)
{
    Rig rig("ingest", stamps);
    ModuleProcess writer(rig.module.Master(), "lines", total);
    if (!writer.Started()) {
        std::printf("cannot start the module's process\n");
        return 1;
    }
    if (!rig.Open())
        return 1;
    CTestView2& terminal = rig.terminal;
    CountingSink& counter = rig.counter;
    CTestView1& host = rig.host;
    QTimer& probe = rig.probe;
    const qint64& longestStall = rig.longestStall;

    std::printf("time stamps %s, %lld MiB\n", stamps ? "on" : "off", static_cast<long long>(total / kMiB));
    std::printf("  resident at start: %.0f MiB\n", ResidentMiB().first);
    std::fflush(stdout);

    QElapsedTimer clock;
    const ThreadTimes windowAtStart = ThreadTimes::Now();
    const double processAtStart = ProcessCpuMs();
    clock.start();
    writer.Go();
    const qsizetype marks[] = {64 * kMiB, 256 * kMiB, 1024 * kMiB};
    size_t nextMark = 0;
    for (;;) {
        bench::PumpEvents();
        while (nextMark < std::size(marks) && counter.received >= marks[nextMark]) {
            const auto [rss, hwm] = ResidentMiB();
            std::printf("  resident after %4lld MiB: %.0f MiB (peak so far %.0f MiB)\n",
                static_cast<long long>(marks[nextMark] / kMiB), rss, hwm);
            std::fflush(stdout);
            ++nextMark;
        }
        if (writer.Done() && counter.received >= writer.Sent())
            break;
        if (clock.elapsed() > 3600 * 1000)
            break;
    }
    // The end is when the log holds it all and the pane's record has it too.
    FlushTerminalOutput();
    terminal.Log().WaitWritten(600000);
    const double secs = clock.nsecsElapsed() / 1e9;
    const ThreadTimes window = ThreadTimes::Now() - windowAtStart;
    const double processMs = ProcessCpuMs() - processAtStart;
    probe.stop();
    const auto [rss, hwm] = ResidentMiB();
    host.CloseCommport();

    const qsizetype got = counter.received;
    std::printf("  bytes: %lld in %.2f s\n", static_cast<long long>(got), secs);
    std::printf("  sustained: %.2f MB/s\n", got / secs / 1e6);
    std::printf("  longest event-loop stall: %lld ms (ending %.2f s into the run; %.0f ms of it working, %.0f ms "
                "waiting for a core)\n",
        static_cast<long long>(longestStall), rig.longestStallAt / 1e3, rig.longestStallTimes.cpuMs,
        rig.longestStallTimes.runQueueMs);
    std::printf("  longest event-loop stall after the first second: %lld ms\n",
        static_cast<long long>(rig.longestLaterStall));
    std::printf("  CPU: the window's thread %.0f ms (%.0f %% of the run), the whole process %.0f ms (%.0f %% of one core)\n",
        window.cpuMs, window.cpuMs / (secs * 10), processMs, processMs / (secs * 10));
    std::printf("  resident at the end: %.0f MiB, peak %.0f MiB\n", rss, hwm);
    std::printf("  terminal keeps: %lld bytes of the newest output\n", static_cast<long long>(terminal.RecordedBytes()));

    terminal.Log().WaitWritten(600000);
    const QString logPath = terminal.Log().Path();
    const QByteArray shown = terminal.TerminalText();
    SetTerminalSink(&terminal);
    const LogCheck check = CheckLog(logPath, writer.Sent());
    // What the box keeps is the newest part of the log, byte for byte.
    QFile log(logPath);
    bool tail = false;
    if (log.open(QIODevice::ReadOnly) && log.size() >= shown.size()) {
        log.seek(log.size() - shown.size());
        tail = log.read(shown.size()) == shown;
    }
    // And the box, once drawn, shows the newest of that (after the note of a
    // skipped backlog, if there was one).
    while (terminal.HasPending())
        terminal.FlushPending();
    QString box = terminal.Terminal()->toPlainText();
    if (box.startsWith(QStringLiteral("/* Output came faster")))
        box.remove(0, box.indexOf(QLatin1Char('\n')) + 1);
    const bool boxTail = QString::fromUtf8(shown).remove(QLatin1Char('\r')).endsWith(box);
    if (check.exact)
        std::printf("  terminal log: every byte (%llu lines, %llu stamps, %llu notes)\n",
            check.lines, check.stamps, check.notes);
    else
        std::printf("  terminal log: MISMATCH at byte %lld\n", static_cast<long long>(check.mismatchAt));
    std::printf("  terminal shows the log's newest %lld bytes: %s\n", static_cast<long long>(shown.size()),
        tail ? "yes" : "NO");
    std::printf("  the box shows the newest %lld characters of that: %s\n", static_cast<long long>(box.size()),
        boxTail ? "yes" : "NO");
    return check.exact && tail && boxTail && got == writer.Sent() ? 0 : 1;
}

// One line of MiB bytes with no line end, then a short reply: how long after
// the reply was read the box shows it, and the longest stall meanwhile. The
// box breaks the line for display; the log keeps it whole.
int RunEndless(qsizetype total)
{
    Rig rig("endless", false);
    ModuleProcess writer(rig.module.Master(), "endless", total);
    if (!writer.Started()) {
        std::printf("cannot start the module's process\n");
        return 1;
    }
    if (!rig.Open())
        return 1;
    const QByteArray reply = ModuleProcess::kEndlessReply;
    writer.Go();
    QElapsedTimer clock;
    clock.start();
    while (rig.counter.received < total + reply.size() && clock.elapsed() < 3600 * 1000)
        bench::PumpEvents();
    QElapsedTimer shown;
    shown.start();
    const QTextDocument* doc = rig.terminal.Terminal()->document();
    while (!doc->lastBlock().previous().text().endsWith(QStringLiteral("OK")) && shown.elapsed() < 600 * 1000)
        bench::PumpEvents();
    const qint64 shownMs = shown.elapsed();
    rig.probe.stop();
    rig.host.CloseCommport();
    int longestBlock = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        longestBlock = std::max(longestBlock, b.length());
    rig.terminal.Log().WaitWritten(600000);
    QFile log(rig.terminal.Log().Path());
    // Beside the note that nobody read the oldest part of the line.
    const QByteArray dropped = QByteArray("\r\n") + kUnreadTextDropped + "\r\n";
    const bool whole = log.open(QIODevice::ReadOnly)
        && log.readAll().replace(dropped, "").contains(QByteArray(total, 'z') + "\r\n");
    std::printf("one line of %lld MiB, then a reply\n", static_cast<long long>(total / kMiB));
    std::printf("  all read in %.2f s\n", clock.nsecsElapsed() / 1e9 - shownMs / 1e3);
    std::printf("  reply shown %lld ms after it was read\n", static_cast<long long>(shownMs));
    std::printf("  longest event-loop stall: %lld ms\n", static_cast<long long>(rig.longestStall));
    std::printf("  longest line in the box: %d characters\n", longestBlock);
    std::printf("  terminal log: the line %s\n", whole ? "whole" : "NOT WHOLE");
    return whole ? 0 : 1;
}

// A reader program on the slave side that writes what it reads to `out` (its
// own log, or its standard output sent there), the same stream written to the
// master side as fast as it takes it; the rate until `out` holds it all.
// Returns MB/s, 0 when the program is not there or fails.
double RunReader(const char* what, const QString& program, const QStringList& args, bool stdoutToFile,
    qsizetype total)
{
    const QString exePath = QStandardPaths::findExecutable(program);
    if (exePath.isEmpty()) {
        std::printf("%s is not installed: no comparison round\n", qPrintable(program));
        return 0;
    }
    QTemporaryDir dir;
    const QByteArray out = (dir.path() + QStringLiteral("/reader.out")).toLocal8Bit();
    PtyPair line;
    int keys[2];
    if (::pipe(keys) != 0)
        return 0;
    const QByteArray exe = exePath.toLocal8Bit();
    std::vector<QByteArray> argBytes{program.toLocal8Bit()};
    for (QString a : args)
        argBytes.push_back(a.replace(QStringLiteral("%out"), QString::fromLocal8Bit(out))
                .replace(QStringLiteral("%port"), line.SlavePath())
                .toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(keys[0]);
        ::close(keys[1]);
        std::printf("%s round failed: cannot start a process\n", what);
        return 0;
    }
    if (pid == 0) {
        // Its keyboard a pipe nobody writes to, its screen nowhere (or the file).
        ::dup2(keys[0], 0);
        const int null = ::open("/dev/null", O_WRONLY);
        const int file = stdoutToFile ? ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : null;
        ::dup2(file, 1);
        ::dup2(null, 2);
        ::execv(exe.constData(), argv.data());
        ::_exit(127);
    }
    ::close(keys[0]);
    // Written once the reader holds the port (picocom flushes the line when it opens it).
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    QElapsedTimer wait;
    wait.start();
    bool holds = false;
    bool reaped = false;
    const auto running = [pid, &reaped] {
        reaped = reaped || ::waitpid(pid, nullptr, WNOHANG) == pid;
        return !reaped;
    };
    while (!holds && wait.elapsed() < 30000 && running()) {
        for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System))
            holds = holds || QFile::symLinkTarget(fds + "/" + fd) == line.SlavePath();
        if (!holds)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // past its own line set-up
    double rate = 0;
    ModuleProcess writer(line.Master(), "lines", total);
    if (holds && writer.Started()) {
        QElapsedTimer clock;
        clock.start();
        writer.Go();
        struct stat st {};
        while (clock.elapsed() < 3600 * 1000 && !(::stat(out.constData(), &st) == 0 && st.st_size >= total) && running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double secs = clock.nsecsElapsed() / 1e9;
        rate = st.st_size >= total ? total / secs / 1e6 : 0;
    }
    if (!reaped) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(keys[1]);
    if (rate > 0)
        std::printf("%s, the same stream: %.2f MB/s\n", what, rate);
    else
        std::printf("%s round failed\n", what);
    std::fflush(stdout);
    return rate;
}

double RunPicocom(qsizetype total)
{
    return RunReader("picocom --logfile", QStringLiteral("picocom"),
        {QStringLiteral("-q"), QStringLiteral("--logfile"), QStringLiteral("%out"), QStringLiteral("-b"),
            QStringLiteral("115200"), QStringLiteral("%port")},
        false, total);
}

// What the pseudo-terminal and the disk take at most here: cat of the port into a file.
double RunCat(qsizetype total)
{
    return RunReader("cat of the port into a file", QStringLiteral("cat"), {QStringLiteral("%port")}, true, total);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], ModuleProcess::kPlayModule) == 0)
        return ModuleProcess::Play(argv);
    const int mib = argc > 1 ? std::max(1, atoi(argv[1])) : 64;
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray("both");
    if (mode == "both") {
        // The peers first, on the same stream in the same run: the figures
        // are read beside each other, whatever the machine and its load.
        const double cat = RunCat(qsizetype(mib) * kMiB);
        const double picocom = RunPicocom(qsizetype(mib) * kMiB);
        // Each setting in a process of its own.
        int rc = 0;
        for (const char* m : {"on", "off"}) {
            QProcess run;
            run.setProcessChannelMode(QProcess::MergedChannels);
            run.start(QString::fromLocal8Bit(argv[0]), {QString::number(mib), QString::fromLatin1(m)});
            run.waitForStarted(-1);
            QByteArray out;
            while (run.state() != QProcess::NotRunning || run.bytesAvailable() > 0) {
                run.waitForReadyRead(100);
                const QByteArray more = run.readAll();
                std::fwrite(more.constData(), 1, size_t(more.size()), stdout);
                std::fflush(stdout);
                out += more;
            }
            rc |= run.exitCode();
            const QRegularExpressionMatch rate = QRegularExpression(QStringLiteral("sustained: ([0-9.]+)")).match(QString::fromLatin1(out));
            if (picocom > 0 && rate.hasMatch())
                std::printf("  %.2fx picocom\n", rate.captured(1).toDouble() / picocom);
            if (cat > 0 && rate.hasMatch())
                std::printf("  %.0f %% of the cat limit\n", 100 * rate.captured(1).toDouble() / cat);
        }
        return rc;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("ULVENSCOPE_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    if (mode == "endless")
        return RunEndless(qsizetype(mib) * kMiB);
    return RunOnce(qsizetype(mib) * kMiB, mode == "on");
}
