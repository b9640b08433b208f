#include "shell/core/TerminalLogFile.h"
#include "shell/core/TerminalLogWriter.h"
#include "common/SmallDisk.h"
#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <cerrno>
#include <mutex>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ulv;

namespace {

struct LogRig {
    TerminalLogFile::Settings settings;
    QString lastName;
    QStringList boxes;
    QString pane;
    QDateTime now = QDateTime(QDate(2026, 12, 10), QTime(13, 0, 0));
    QString folder;

    explicit LogRig(const QString& name, const QString& in = {})
    {
        folder = in.isEmpty() ? test::TempHome() + "/" + name : in;
        if (in.isEmpty())
            QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        settings.logPath = folder;
        settings.prefix = "log";
        settings.sizeLimit = 50000;
    }
    TerminalLogFile Make()
    {
        return TerminalLogFile({
            [this] { return settings; },
            [this] { return lastName; },
            [this](const QString& n) { lastName = n; },
            [this](const QString& p) { pane = p; },
            [this](const QString& b) { boxes << b; },
            [this] { return now; },
        });
    }
    // The log files of one second in the order they were made: the time
    // alone, then -2, -3, ...
    QStringList FilesInOrder() const
    {
        QStringList names = QDir(folder).entryList(QDir::Files);
        const auto n = [](const QString& name) {
            const qsizetype dash = name.lastIndexOf('-');
            return dash < 0 ? 1 : name.mid(dash + 1).chopped(4).toInt();
        };
        std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return n(a) < n(b); });
        return names;
    }
    QByteArray Read(const QString& name)
    {
        QFile f(folder + "/" + name);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

} // namespace

TEST(TerminalLogFile, SamePrefixGoesOnInTheLastFileAnotherPrefixStartsANewOne)
{
    LogRig rig("prefix");
    rig.lastName = "log_20261209080000.txt";
    TerminalLogFile log = rig.Make();
    log.ChooseLogFile();
    EXPECT_EQ(log.Path(), rig.folder + "/log_20261209080000.txt");
    EXPECT_TRUE(QFile::exists(log.Path())) << "a deleted last file is created again";
    EXPECT_EQ(rig.pane, " Log file: " + log.Path());

    rig.settings.prefix = "bench";
    log.ChooseLogFile();
    EXPECT_EQ(log.Path(), rig.folder + "/bench_20261210130000.txt");
    EXPECT_EQ(rig.lastName, "bench_20261210130000.txt");
}

TEST(TerminalLogFile, RollsOverBeforeTheLimitWithoutEmptyingAnything)
{
    LogRig rig("roll");
    rig.lastName = "log_20261210120000.txt";
    TerminalLogFile log = rig.Make();
    log.ChooseLogFile();
    const auto line = [](int size, char c) { return QByteArray(size - 2, c) + "\r\n"; };
    log.WriteLogFile(line(49990, 'a'));
    log.WriteLogFile(line(10, 'b'));
    EXPECT_EQ(rig.Read("log_20261210120000.txt").size(), 50000);

    log.WriteLogFile(line(20, 'c'));
    EXPECT_EQ(log.Path(), rig.folder + "/log_20261210130000.txt");
    EXPECT_EQ(rig.Read("log_20261210130000.txt"), line(20, 'c'));
    EXPECT_EQ(rig.lastName, "log_20261210130000.txt");

    // A second roll-over in the same second takes a name of its own: the
    // full file is neither emptied nor written past its limit.
    rig.settings.sizeLimit = 25;
    log.WriteLogFile(line(10, 'd'));
    EXPECT_EQ(rig.Read("log_20261210130000.txt"), line(20, 'c'));
    EXPECT_EQ(log.Path(), rig.folder + "/log_20261210130000-2.txt");
    EXPECT_EQ(rig.Read("log_20261210130000-2.txt"), line(10, 'd'));
    EXPECT_EQ(rig.lastName, "log_20261210130000-2.txt");
}

// Chunks cut anywhere (as a port delivers them) rolled over many times within
// one second: every file is a run of whole lines, none passes its limit by
// more than the line that was open, and together they hold the stream.
TEST(TerminalLogFile, RollOversWithinOneSecondKeepEveryLineWholeInAFileOfItsOwn)
{
    QByteArray stream;
    for (int i = 0; i < 60; ++i)
        stream += "+CSQ: " + QByteArray::number(i) + "," + QByteArray(i % 23, 'x') + "\r\n";
    for (const int chunk : {7, 1, 64, 500}) {
        SCOPED_TRACE(chunk);
        LogRig rig("sameSecond" + QString::number(chunk));
        rig.settings.sizeLimit = 100;
        TerminalLogFile log = rig.Make();
        log.ChooseLogFile();
        for (qsizetype at = 0; at < stream.size(); at += chunk)
            log.WriteLogFile(stream.mid(at, chunk));
        const QStringList names = rig.FilesInOrder();
        ASSERT_GT(names.size(), 1);
        QByteArray joined;
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(name.startsWith("log_20261210130000"));
            const QByteArray bytes = rig.Read(name);
            EXPECT_TRUE(bytes.endsWith("\r\n")) << bytes.toStdString();
            EXPECT_TRUE(bytes.startsWith("+CSQ: ")) << bytes.toStdString();
            // A text larger than the limit goes whole into a file of its own.
            const qsizetype lastLine = bytes.size() - (bytes.lastIndexOf('\n', bytes.size() - 2) + 1);
            if (chunk < rig.settings.sizeLimit) {
                EXPECT_LE(bytes.size() - lastLine, rig.settings.sizeLimit) << bytes.toStdString();
            }
            joined += bytes;
        }
        EXPECT_EQ(joined, stream);
    }
}

// What files a run of texts makes: a limit of 0 or below (what many type for
// "no limit", and what an empty or garbled field reads as) never rolls over,
// also when the current file was deleted meanwhile; a text larger than the
// limit goes whole into one new file, and no text makes more than one.
TEST(TerminalLogFile, TheLimitDecidesTheFilesATextNeverMakesMoreThanOne)
{
    QList<QByteArray> flood;
    for (int i = 0; i < 321; ++i)
        flood << "+CREG: 1," + QByteArray::number(i) + "\r\n";
    const QByteArray big = QByteArray(240, 'x') + "\r\n" + QByteArray(240, 'y') + "\r\n";
    const auto join = [](const QList<QByteArray>& texts) {
        QByteArray all;
        for (const QByteArray& t : texts)
            all += t;
        return all;
    };
    const struct {
        const char* name;
        qint64 limit;
        QList<QByteArray> texts;
        int deleteAfter; // the current file is deleted after this many texts (-1: never)
        QList<QByteArray> files; // what each file holds, in the order they were made
    } cases[] = {
        {"limit 0", 0, flood, -1, {join(flood)}},
        {"limit -999", -999, flood, -1, {join(flood)}},
        {"limit 0, the file deleted", 0, flood, 100, {join(flood.mid(100))}},
        {"a text over the limit", 100, {"first\r\n", big, "after\r\n"}, -1, {"first\r\n", big, "after\r\n"}},
        {"a text over the limit first", 100, {big, big}, -1, {big, big}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogRig rig(QStringLiteral("limit-") + QString::number(&c - cases));
        rig.settings.sizeLimit = c.limit;
        TerminalLogFile log = rig.Make();
        log.ChooseLogFile();
        for (qsizetype i = 0; i < c.texts.size(); ++i) {
            if (i == c.deleteAfter) {
                ASSERT_TRUE(QFile::remove(log.Path()));
            }
            log.WriteLogFile(c.texts[i]);
        }
        const QStringList names = rig.FilesInOrder();
        QList<QByteArray> files;
        for (const QString& name : names)
            files << rig.Read(name);
        EXPECT_EQ(files, c.files) << names.join(", ").toStdString();
        EXPECT_TRUE(rig.boxes.isEmpty()) << rig.boxes.join("\n").toStdString();
    }
}

namespace {

// A folder the process cannot write in, also as root: a read-only tmpfs where
// the process may mount one, else the folder's mode (which binds only non-root).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(path)
    {
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        const QByteArray native = QFile::encodeName(path);
        m_mounted = ::mount("tmpfs", native.constData(), "tmpfs", MS_RDONLY, "size=16k") == 0;
        if (!m_mounted)
            ::chmod(native.constData(), 0555);
    }
    ~ReadOnlyFolder()
    {
        const QByteArray native = QFile::encodeName(m_path);
        if (m_mounted)
            ::umount2(native.constData(), MNT_DETACH);
        ::chmod(native.constData(), 0755);
    }
    // False when neither works here (root without the right to mount).
    bool Holds() const { return m_mounted || ::geteuid() != 0; }

private:
    QString m_path;
    bool m_mounted = false;
};

} // namespace

// Each way the log cannot be made is named with its path and its cause, logging
// goes off for the run, and nothing waits on a name that is no regular file.
TEST(TerminalLogFile, AFileThatCannotBeMadeIsNamedWithItsCauseAndLoggingGoesOff)
{
    struct Case {
        const char* name;
        // Makes the trouble in the rig's folder; returns the log folder to use.
        std::function<QString(const QString& folder)> make;
        QString logName; // the file the log goes to, in the log folder
        QString cause;
    };
    const QString named = QStringLiteral("log_20261210120000.txt");
    std::unique_ptr<ReadOnlyFolder> readOnly;
    int fifoReader = -1;
    const std::vector<Case> cases = {
        {"the log folder is a file",
            [](const QString& folder) {
                QFile plain(folder + "/plain");
                EXPECT_TRUE(plain.open(QIODevice::WriteOnly) && plain.write("a file, not a folder") > 0);
                return folder + "/plain";
            },
            named, QStringLiteral("Not a directory")},
        {"the log folder is read-only",
            [&](const QString& folder) {
                readOnly = std::make_unique<ReadOnlyFolder>(folder + "/ro");
                return folder + "/ro";
            },
            named, QStringLiteral("Read-only file system")},
        {"a FIFO nobody reads at the log's name",
            [&](const QString& folder) {
                ::mkfifo(QFile::encodeName(folder + "/" + named).constData(), 0644);
                return folder;
            },
            named, QStringLiteral("not a regular file: a FIFO")},
        {"a FIFO with a reader at the log's name",
            [&](const QString& folder) {
                const QByteArray fifo = QFile::encodeName(folder + "/" + named);
                ::mkfifo(fifo.constData(), 0644);
                fifoReader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
                return folder;
            },
            named, QStringLiteral("not a regular file: a FIFO")},
        {"a folder at the log's name",
            [&](const QString& folder) {
                QDir().mkpath(folder + "/" + named);
                return folder;
            },
            named, QStringLiteral("not a regular file: a folder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogRig rig(QStringLiteral("fail-") + QString::number(&c - cases.data()));
        rig.settings.logPath = c.make(rig.folder);
        if (readOnly && !readOnly->Holds()) {
            std::cout << "skipped (" << c.name << "): root here, without the right to mount" << std::endl;
            readOnly.reset();
            continue;
        }
        QString cause = c.cause;
        if (readOnly && ::geteuid() != 0)
            cause = QStringLiteral("Permission denied"); // the folder's mode, not a mount
        rig.lastName = named;
        TerminalLogFile log = rig.Make();
        log.ChooseLogFile();
        log.WriteLogFile("more");
        EXPECT_EQ(rig.boxes, QStringList({"Fail to create the log file " + rig.settings.logPath + "/" + c.logName + " ("
                                 + cause + "), system will not save log!"}));
        EXPECT_TRUE(log.Disabled());
        EXPECT_FALSE(log.Ready());
        EXPECT_TRUE(rig.pane.isEmpty());
        readOnly.reset();
        if (fifoReader >= 0) {
            char byte;
            EXPECT_LE(::read(fifoReader, &byte, 1), 0) << "nothing was written into the FIFO";
            ::close(fifoReader);
            fifoReader = -1;
        }
    }
}

// The current file deleted and a FIFO made at the name the next file takes:
// the log refuses it at once instead of waiting for a reader.
TEST(TerminalLogFile, AFifoMadeWhereTheNextFileGoesIsRefusedWithoutWaiting)
{
    LogRig rig("fifolater");
    rig.lastName = "log_20261210130000.txt"; // the name a roll-over takes now too
    TerminalLogFile log = rig.Make();
    log.ChooseLogFile();
    log.WriteLogFile("first line\r\n");
    const QString path = log.Path();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    log.WriteLogFile("second line\r\n");
    EXPECT_EQ(rig.boxes, QStringList({"Fail to create the log file " + path
                             + " (not a regular file: a FIFO), system will not save log!"}));
    EXPECT_TRUE(log.Disabled());
}

TEST(TerminalLogFile, SaveLogOffWritesNothing)
{
    LogRig rig("off");
    rig.settings.saveLog = false;
    TerminalLogFile log = rig.Make();
    log.ChooseLogFile();
    log.WriteLogFile("text");
    EXPECT_TRUE(QDir(rig.folder).entryList(QDir::Files).isEmpty());
}

TEST(TerminalLogFile, AFullDiskIsReportedOnceAndTheLogGoesOnWithNothingLostWhenThereIsRoomAgain)
{
    test::SmallDisk disk("fulllog");
    std::cout << "full disk by " << disk.How().toStdString() << std::endl;
    LogRig rig("fulllog", disk.Path());
    rig.lastName = "log_20261210120000.txt";
    rig.settings.sizeLimit = 1 << 30;
    TerminalLogFile log = rig.Make();
    log.ChooseLogFile();
    const QString path = log.Path();
    QByteArray expected = "before the disk filled\r\n";
    log.WriteLogFile(expected);

    disk.Fill();
    for (int i = 0; i < 300; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + " written while the disk is full\r\n";
        log.WriteLogFile(line);
        expected += line;
    }
    EXPECT_TRUE(log.Failing());
    ASSERT_EQ(rig.boxes.size(), 1) << rig.boxes.join("\n").toStdString();
    // The cause in words, as the system gives it for how the disk was filled.
    const QString cause = disk.Mounted() ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
    EXPECT_EQ(rig.boxes[0],
        "Fail to write the log file " + path + " (" + cause + ")! Logging goes on when it can be written again.");
    EXPECT_EQ(rig.pane, " Log file: " + path + " (not written: " + cause + ")");

    disk.Free();
    log.WriteLogFile("after the disk had room again\r\n");
    expected += "after the disk had room again\r\n";
    EXPECT_FALSE(log.Failing());
    EXPECT_EQ(rig.pane, " Log file: " + path);
    EXPECT_EQ(log.Path(), path);
    EXPECT_EQ(test::ReadAll(path), expected);
    EXPECT_EQ(rig.boxes.size(), 1);
}

TEST(TerminalLogFile, TextBeyondTheHeldLimitIsNotedInTheLogWhereItIsMissing)
{
    test::SmallDisk disk("overflowlog", 2048);
    LogRig rig("overflowlog", disk.Path());
    rig.lastName = "log_20261210120000.txt";
    rig.settings.sizeLimit = qint64(1) << 40;
    TerminalLogFile log = rig.Make();
    log.ChooseLogFile();
    disk.Fill();
    const QByteArray held(TerminalLogFile::kMaxUnwritten, 'h');
    log.WriteLogFile(held);
    log.WriteLogFile(QByteArray(1000, 'x'));
    disk.Free();
    log.WriteLogFile("resumed\r\n");
    EXPECT_EQ(test::ReadAll(log.Path()),
        held + "\r\n[1000 bytes of terminal text are missing here: the log could not be written]\r\nresumed\r\n");
}

// A full disk at a roll-over: the current file waits for the disk (no empty
// new file per text, one box), and once there is room the held text goes on
// in that file, after which the limit holds again. A small limit, and the
// default one once the held text passes it.
TEST(TerminalLogFile, AFullDiskMakesAtMostOneNewFileAndOneBox)
{
    const struct {
        const char* name;
        qint64 limit;
        int linesBefore; // written before the disk fills
        int linesFull;   // written while it is full
    } cases[] = {
        {"limit 5000", 5000, 100, 300},
        {"default limit", 50000, 10, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SmallDisk disk(QStringLiteral("fullroll-%1").arg(c.limit), 1024);
        std::cout << "full disk by " << disk.How().toStdString() << std::endl;
        LogRig rig(QStringLiteral("fullroll-%1").arg(c.limit), disk.Path());
        rig.lastName = "log_20261210120000.txt";
        rig.settings.sizeLimit = c.limit;
        TerminalLogFile log = rig.Make();
        log.ChooseLogFile();
        // Named by the time, a second apart: in the order they were made.
        const auto logFiles = [&] {
            QStringList names = QDir(rig.folder).entryList(QDir::Files, QDir::Name);
            names.removeAll("filler");
            return names;
        };
        int n = 0;
        QByteArray expected, lastLine;
        const auto lines = [&](int count) {
            for (const int end = n + count; n < end; ++n) {
                const QByteArray line = "[2026-12-10 13:00:00:000_R:] +CREG: 1," + QByteArray::number(n) + "\r\n";
                log.WriteLogFile(line);
                expected += line;
                lastLine = line;
                // A second a line: every roll-over would take a name of its own.
                rig.now = rig.now.addSecs(1);
            }
        };
        lines(c.linesBefore);
        const QStringList before = logFiles();
        disk.Fill();
        lines(c.linesFull);
        const QStringList whileFull = logFiles();
        EXPECT_LE(whileFull.size(), before.size() + 1) << whileFull.join(", ").toStdString();
        EXPECT_EQ(rig.boxes.size(), 1) << rig.boxes.join("\n").toStdString();
        EXPECT_TRUE(log.Failing());
        EXPECT_EQ(log.Path(), rig.folder + "/" + whileFull.last());

        disk.Free();
        lines(1);
        EXPECT_FALSE(log.Failing());
        EXPECT_EQ(logFiles(), whileFull) << "the file that waited takes what was held";
        lines(1);
        const QStringList after = logFiles();
        ASSERT_EQ(after.size(), whileFull.size() + 1) << "the limit holds again";
        EXPECT_EQ(rig.Read(after.last()), lastLine);
        QByteArray logged;
        for (const QString& name : after)
            logged += rig.Read(name);
        EXPECT_TRUE(logged == expected) << "nothing lost, nothing twice";
        EXPECT_EQ(log.Unwritten(), 0);
        EXPECT_EQ(rig.boxes.size(), 1);
    }
}

// A disk with room for bytes but none for another name (no inode left): the
// roll-over cannot make its file, and the log goes on in the current one
// past its limit instead of being switched off, with no box. Needs a tmpfs
// with few inodes, so root.
TEST(TerminalLogFile, ARollOverWithNoRoomForANameGoesOnInTheCurrentFile)
{
    const QString folder = test::TempHome() + "/noinode";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QByteArray native = QFile::encodeName(folder);
    if (::mount("tmpfs", native.constData(), "tmpfs", 0, "size=256k,nr_inodes=8") != 0) {
        std::cout << "skipped: no tmpfs with few inodes here (" << std::strerror(errno) << ")" << std::endl;
        return;
    }
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{native};
    LogRig rig("noinode", folder);
    rig.lastName = "log_20261210120000.txt";
    rig.settings.sizeLimit = 100;
    TerminalLogFile log = rig.Make();
    log.ChooseLogFile();
    const QString path = log.Path();
    ASSERT_FALSE(path.isEmpty());
    // Every inode taken by empty files.
    for (int i = 0; i < 64; ++i) {
        QFile f(folder + "/taken" + QString::number(i));
        if (!f.open(QIODevice::WriteOnly))
            break;
    }
    QByteArray expected;
    for (int i = 0; i < 10; ++i) {
        const QByteArray line = "+CREG: 1," + QByteArray::number(i) + " ............................\r\n";
        log.WriteLogFile(line);
        expected += line;
        rig.now = rig.now.addSecs(1);
    }
    EXPECT_EQ(log.Path(), path);
    EXPECT_FALSE(log.Disabled());
    EXPECT_FALSE(log.Failing());
    EXPECT_EQ(test::ReadAll(path), expected);
    EXPECT_TRUE(rig.boxes.isEmpty()) << rig.boxes.join("\n").toStdString();
}

// What failed writes keep out of the log is counted in bytes of terminal
// text, once: a drop note that a disk takes only the start of still stands
// for every byte it names, and so does a note held or dropped. The process's
// file size limit stands in for a disk with exactly so much room.
TEST(TerminalLogFile, ANoteNotWrittenWholeCountsTheBytesItNames)
{
    LogRig rig("notecount");
    rig.lastName = "log_20261210120000.txt";
    rig.settings.sizeLimit = qint64(1) << 40;
    TerminalLogFile log = rig.Make();
    log.ChooseLogFile();
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto room = [&](rlim_t bytes) {
        rlimit limit = saved;
        limit.rlim_cur = std::min(bytes, saved.rlim_max);
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
    ASSERT_TRUE(room(0));
    const QByteArray held(TerminalLogFile::kMaxUnwritten, 'h');
    log.WriteLogFile(held);
    log.WriteLogFile(QByteArray(1000, 'x'));
    // A note for 8 MiB left out before: dropped, it counts those bytes.
    const qint64 leftOut = 8 * 1024 * 1024;
    log.WriteNote("\r\n[" + QByteArray::number(leftOut) + " bytes are missing here]\r\n", leftOut);
    const qint64 dropped = 1000 + leftOut;
    EXPECT_EQ(log.Unwritten(), held.size() + dropped);

    // Room for what was held and ten bytes of the note saying what was dropped.
    ASSERT_TRUE(room(rlim_t(held.size() + 10)));
    log.WriteLogFile("after\r\n");
    EXPECT_EQ(log.Unwritten(), dropped + 7);

    ASSERT_TRUE(room(saved.rlim_cur));
    log.WriteLogFile({});
    EXPECT_EQ(log.Unwritten(), 0);
    EXPECT_FALSE(log.Failing());
    EXPECT_EQ(test::ReadAll(log.Path()),
        held + "\r\n[" + QByteArray::number(dropped)
            + " bytes of terminal text are missing here: the log could not be written]\r\nafter\r\n");
}

// A disk that stalls (a network folder that hangs) holds up the log's own
// thread only: handing texts over never waits, what does not fit is left out,
// and the log says how many bytes are missing where they are.
TEST(TerminalLogWriter, AStalledDiskNeverHoldsUpTheWriterOfTheTextsAndTheGapIsCounted)
{
    LogRig rig("stalled");
    rig.lastName = "log_20261210120000.txt";
    rig.settings.sizeLimit = qint64(1) << 40;
    std::mutex stallLock;
    std::condition_variable stallChanged;
    bool stalled = true;
    bool reached = false;
    TerminalLogFile::Hooks hooks {
        {},
        [&] { return rig.lastName; },
        // Remembering the name is the writer's first touch of the disk: it hangs there.
        [&](const QString&) {
            std::unique_lock g(stallLock);
            reached = true;
            stallChanged.notify_all();
            stallChanged.wait(g, [&] { return !stalled; });
        },
        {},
        [&](const QString& b) { rig.boxes << b; },
        {},
    };
    TerminalLogWriter writer(hooks);
    writer.SetSettings(rig.settings);
    writer.SetClock([&] { return rig.now; });
    writer.Choose();
    {
        std::unique_lock g(stallLock);
        ASSERT_TRUE(stallChanged.wait_for(g, std::chrono::seconds(60), [&] { return reached; }));
    }
    const QByteArray block(1024 * 1024, 'a');
    QByteArray expected;
    qint64 refused = 0;
    // Twice what the writer holds: every call returns while the disk hangs.
    for (qsizetype sent = 0; sent < 2 * TerminalLogWriter::kQueueLimit; sent += block.size()) {
        if (writer.Append(block))
            expected += block;
        else
            refused += block.size();
    }
    EXPECT_EQ(refused, 2 * TerminalLogWriter::kQueueLimit - TerminalLogWriter::kQueueLimit);
    EXPECT_EQ(writer.LeftOut(), refused);
    {
        std::lock_guard g(stallLock);
        stalled = false;
    }
    stallChanged.notify_all();
    ASSERT_TRUE(writer.WaitWritten(120000));
    // Once the writer has caught up, text goes in again after the note.
    EXPECT_TRUE(writer.Append("after the gap\r\n"));
    ASSERT_TRUE(writer.WaitWritten(120000));
    expected += "\r\n[" + QByteArray::number(refused)
        + " bytes of terminal text are missing here: the log could not keep up with the port]\r\n" + "after the gap\r\n";
    const QByteArray logged = test::ReadAll(writer.Path());
    EXPECT_EQ(logged.size(), expected.size());
    EXPECT_TRUE(logged == expected);
    EXPECT_TRUE(rig.boxes.isEmpty()) << rig.boxes.join("\n").toStdString();
}

// Texts handed over together still roll over one text at a time: a text never
// straddles two files and no file passes its limit because of a batch. With a
// limit of 0 a flood of texts stays in the one file.
TEST(TerminalLogWriter, BatchedTextsRollOverAsSingleTextsWould)
{
    const auto line = [](char c) { return QByteArray(38, c) + "\r\n"; };
    QByteArray flood;
    for (int i = 0; i < 321; ++i)
        flood += "+CREG: 1," + QByteArray::number(i) + "\r\n";
    const struct {
        qint64 limit;
        QList<QByteArray> texts;
        QStringList names;
        QList<QByteArray> files;
    } cases[] = {
        {100, {line('a'), line('b'), line('c')}, {"log_20261210120000.txt", "log_20261210130000.txt"},
            {line('a') + line('b'), line('c')}},
        {0, {flood}, {"log_20261210120000.txt"}, {flood}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        LogRig rig(QStringLiteral("batched%1").arg(c.limit));
        rig.lastName = "log_20261210120000.txt";
        rig.settings.sizeLimit = c.limit;
        TerminalLogWriter writer({{}, [&] { return rig.lastName; }, {}, {}, {}, {}});
        writer.SetSettings(rig.settings);
        writer.SetClock([&] { return rig.now; });
        writer.Choose();
        for (const QByteArray& text : c.texts) {
            // A flood comes as the port delivers it: a line at a time.
            for (qsizetype at = 0; at < text.size();) {
                const qsizetype end = text.indexOf('\n', at) + 1;
                writer.Append(text.mid(at, end - at));
                at = end;
            }
        }
        ASSERT_TRUE(writer.WaitWritten(60000));
        EXPECT_EQ(QDir(rig.folder).entryList(QDir::Files), c.names);
        for (qsizetype i = 0; i < c.names.size() && i < c.files.size(); ++i)
            EXPECT_EQ(rig.Read(c.names[i]), c.files[i]) << c.names[i].toStdString();
        EXPECT_EQ(writer.Path(), rig.folder + "/" + c.names.last());
    }
}

// What a full disk keeps out of the log (held back for later, or dropped
// beyond what is held) is counted as waiting, so that an end at once says it
// is lost; a writer whose disk is still full at the end counts it as lost.
TEST(TerminalLogWriter, WhatAFullDiskKeepsOutOfTheLogIsCountedUntilTheEnd)
{
    test::SmallDisk disk("fullwriter");
    std::cout << "full disk by " << disk.How().toStdString() << std::endl;
    LogRig rig("fullwriter", disk.Path());
    rig.settings.sizeLimit = qint64(1) << 40;
    auto writer =
        std::make_unique<TerminalLogWriter>(TerminalLogFile::Hooks{{}, [] { return QString(); }, {}, {}, {}, {}});
    writer->SetSettings(rig.settings);
    writer->SetClock([&] { return rig.now; });
    writer->Choose();
    ASSERT_TRUE(writer->WaitWritten(60000));
    const QString path = writer->Path();
    ASSERT_FALSE(path.isEmpty());
    const long long waitingBefore = TerminalLogWriter::Waiting().load();
    const qint64 lostBefore = TerminalLogWriter::LostAtEnd();

    disk.Fill();
    const QByteArray block(256 * 1024, 'b');
    qint64 handed = 0;
    // More than the writer holds back: the rest is dropped, and counted too.
    while (handed <= TerminalLogFile::kMaxUnwritten + block.size()) {
        ASSERT_TRUE(writer->Append(block));
        handed += block.size();
    }
    ASSERT_TRUE(writer->WaitWritten(60000));
    const qint64 notInLog = handed - QFileInfo(path).size();
    ASSERT_GT(notInLog, TerminalLogFile::kMaxUnwritten);
    EXPECT_EQ(TerminalLogWriter::Waiting().load() - waitingBefore, notInLog);

    TerminalLogWriter::SetStopWaitMs(0);
    writer.reset();
    EXPECT_TRUE(TerminalLogWriter::FinishAll(120000));
    TerminalLogWriter::SetStopWaitMs(TerminalLogWriter::kStopWaitMs);
    EXPECT_EQ(TerminalLogWriter::LostAtEnd() - lostBefore, notInLog);
    EXPECT_EQ(TerminalLogWriter::Waiting().load(), waitingBefore);
}

namespace {

// A disk that stalls until it is let go (a frozen file system): every write
// waits at the gate.
struct StallGate {
    std::mutex lock;
    std::condition_variable changed;
    bool stalled = true;
    bool reached = false;
    void Pass()
    {
        std::unique_lock g(lock);
        reached = true;
        changed.notify_all();
        changed.wait(g, [&] { return !stalled; });
    }
    bool WaitReached()
    {
        std::unique_lock g(lock);
        return changed.wait_for(g, std::chrono::seconds(60), [&] { return reached; });
    }
    void LetGo()
    {
        std::lock_guard g(lock);
        stalled = false;
        changed.notify_all();
    }
};

// A writer on the rig's folder whose every write waits at the gate, its file chosen.
std::unique_ptr<TerminalLogWriter> GatedWriter(LogRig& rig, StallGate& gate)
{
    auto writer = std::make_unique<TerminalLogWriter>(TerminalLogFile::Hooks{{}, [] { return QString(); }, {}, {}, {}, {}});
    writer->SetSettings(rig.settings);
    writer->SetClock([&rig] { return rig.now; });
    writer->SetWriteHook([&gate] { gate.Pass(); });
    writer->Choose();
    return writer;
}

// Waits for a condition that another thread brings about, up to a generous bound.
bool Eventually(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

// The program's end with the log's disk stalled: the writer's owner goes at
// once, nothing reaches the window or the application from the writer after
// that, and once the disk takes writes again every byte is in the log, also
// across the roll-overs the drain makes.
TEST(TerminalLogWriter, AWriterWhoseDiskStallsThroughTheEndWritesEveryByteOnceLetGo)
{
    LogRig rig("stalledEnd");
    rig.settings.sizeLimit = 4096;
    StallGate gate;
    std::atomic<bool> ownerGone{false};
    std::atomic<int> callsAfter{0};
    const auto window = [&](const QString&) {
        if (ownerGone.load())
            ++callsAfter;
    };
    auto writer = std::make_unique<TerminalLogWriter>(
        TerminalLogFile::Hooks{{}, [&] { return ownerGone.load() ? (++callsAfter, QString()) : QString(); }, window, window,
            window, {}});
    writer->SetSettings(rig.settings);
    writer->SetClock([&] { return rig.now; });
    writer->SetWriteHook([&] { gate.Pass(); });
    writer->Choose();
    QByteArray expected;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray line = "[2026-12-10 13:00:00:000_R:] +CREG: 1," + QByteArray::number(i) + "\r\n";
        ASSERT_TRUE(writer->Append(line));
        expected += line;
    }
    ASSERT_TRUE(gate.WaitReached());
    EXPECT_GT(TerminalLogWriter::Waiting().load(), 0);

    TerminalLogWriter::SetStopWaitMs(0);
    writer.reset();
    ownerGone = true;
    EXPECT_FALSE(TerminalLogWriter::FinishAll(0)) << "the writer cannot have ended: its disk stalls";
    gate.LetGo();
    EXPECT_TRUE(TerminalLogWriter::FinishAll(120000));
    TerminalLogWriter::SetStopWaitMs(TerminalLogWriter::kStopWaitMs);
    EXPECT_EQ(TerminalLogWriter::Waiting().load(), 0);
    EXPECT_EQ(callsAfter.load(), 0) << "a hook into the window ran after its owner was gone";

    const QStringList names = rig.FilesInOrder();
    QByteArray logged;
    for (const QString& name : names)
        logged += rig.Read(name);
    EXPECT_GT(names.size(), 1);
    EXPECT_EQ(logged.size(), expected.size());
    EXPECT_TRUE(logged == expected);
}

// Text left out while the writer was behind, and then a full disk: the note
// that stands for the left-out bytes is held or dropped like any text, and
// every byte not in the log is counted once, as waiting, as lost at the end,
// and in the note the log writes once there is room.
TEST(TerminalLogWriter, TextLeftOutBeforeTheDiskFilledIsCountedExactly)
{
    for (const bool roomAgain : {true, false}) {
        SCOPED_TRACE(roomAgain ? "room again" : "full to the end");
        const QString name = roomAgain ? "leftoutfull-room" : "leftoutfull-end";
        test::SmallDisk disk(name, 2 * 1024);
        std::cout << "full disk by " << disk.How().toStdString() << std::endl;
        LogRig rig(name, disk.Path());
        rig.settings.sizeLimit = qint64(1) << 40;
        StallGate gate;
        auto writer = GatedWriter(rig, gate);
        const long long waitingBefore = TerminalLogWriter::Waiting().load();
        const qint64 lostBefore = TerminalLogWriter::LostAtEnd();
        const QByteArray first = "first\r\n";
        ASSERT_TRUE(writer->Append(first));
        ASSERT_TRUE(gate.WaitReached());
        // 40 MiB while the disk stalls: what the writer holds, and 8 MiB left out.
        const QByteArray block(1024 * 1024, 'a');
        qint64 refused = 0;
        for (int i = 0; i < 40; ++i) {
            if (!writer->Append(block))
                refused += block.size();
        }
        ASSERT_EQ(refused, 40 * block.size() - TerminalLogWriter::kQueueLimit);
        disk.Fill();
        gate.LetGo();
        ASSERT_TRUE(writer->WaitWritten(120000));
        // Whenever the note went, it has gone before this.
        const QByteArray tail = "tail\r\n";
        ASSERT_TRUE(writer->Append(tail));
        ASSERT_TRUE(writer->WaitWritten(120000));
        const QString path = writer->Path();
        const qint64 handed = first.size() + 40 * block.size() + tail.size();
        const qint64 notInLog = handed - QFileInfo(path).size();
        EXPECT_EQ(TerminalLogWriter::Waiting().load() - waitingBefore, notInLog);

        if (roomAgain) {
            disk.Free();
            const QByteArray after = "after\r\n";
            ASSERT_TRUE(writer->Append(after));
            ASSERT_TRUE(writer->WaitWritten(120000));
            const QByteArray held = first + QByteArray(TerminalLogFile::kMaxUnwritten - first.size(), 'a');
            const QByteArray logged = test::ReadAll(path);
            const QByteArray expected = held + "\r\n[" + QByteArray::number(handed - held.size())
                + " bytes of terminal text are missing here: the log could not be written]\r\n" + after;
            EXPECT_EQ(logged.size(), expected.size());
            EXPECT_TRUE(logged == expected) << logged.right(200).toStdString();
            EXPECT_EQ(TerminalLogWriter::Waiting().load(), waitingBefore);
        }
        TerminalLogWriter::SetStopWaitMs(0);
        writer.reset();
        EXPECT_TRUE(TerminalLogWriter::FinishAll(120000));
        TerminalLogWriter::SetStopWaitMs(TerminalLogWriter::kStopWaitMs);
        EXPECT_EQ(TerminalLogWriter::LostAtEnd() - lostBefore, roomAgain ? 0 : notInLog);
        EXPECT_EQ(TerminalLogWriter::Waiting().load(), waitingBefore);
    }
}

// Text left out while the writer was behind is said where it is missing also
// when nothing more comes: as soon as the writer is idle, and at the end.
TEST(TerminalLogWriter, AGapAtTheEndOfTheLogIsSaid)
{
    for (const bool atEnd : {false, true}) {
        SCOPED_TRACE(atEnd ? "at the end" : "before the writer sleeps");
        LogRig rig(atEnd ? "gapAtEnd" : "gapIdle");
        rig.settings.sizeLimit = qint64(1) << 40;
        StallGate gate;
        auto writer = GatedWriter(rig, gate);
        const QByteArray block(1024 * 1024, 'a');
        ASSERT_TRUE(writer->Append("first\r\n"));
        ASSERT_TRUE(gate.WaitReached());
        qint64 refused = 0;
        for (qsizetype sent = 0; sent < TerminalLogWriter::kQueueLimit + 3 * block.size(); sent += block.size()) {
            if (!writer->Append(block))
                refused += block.size();
        }
        ASSERT_GT(refused, 0);
        const QByteArray note = "\r\n[" + QByteArray::number(refused)
            + " bytes of terminal text are missing here: the log could not keep up with the port]\r\n";
        const QString path = rig.folder + "/log_20261210130000.txt";
        if (atEnd) {
            // The owner goes while the disk still stalls; its thread finishes.
            TerminalLogWriter::SetStopWaitMs(0);
            writer.reset();
            gate.LetGo();
            EXPECT_TRUE(TerminalLogWriter::FinishAll(120000));
            TerminalLogWriter::SetStopWaitMs(TerminalLogWriter::kStopWaitMs);
        } else {
            gate.LetGo();
        }
        EXPECT_TRUE(Eventually([&] { return test::ReadAll(path).endsWith(note); })) << "no note at the end of the log";
        EXPECT_EQ(test::ReadAll(path).size(), 7 + (TerminalLogWriter::kQueueLimit / block.size()) * block.size() + note.size());
    }
}
