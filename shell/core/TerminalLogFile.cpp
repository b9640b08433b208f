#include "shell/core/TerminalLogFile.h"

#include "platform/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ulv {

namespace {
QString FileStamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString Cause(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a name that is no regular file leads to, in words.
QString NotRegular(mode_t mode)
{
    const char* what = S_ISFIFO(mode) ? "a FIFO"
        : S_ISDIR(mode)               ? "a folder"
        : S_ISCHR(mode)               ? "a character device"
        : S_ISBLK(mode)               ? "a block device"
        : S_ISSOCK(mode)              ? "a socket"
                                      : "not a file";
    return QStringLiteral("not a regular file: %1").arg(QLatin1String(what));
}

// Opens (creating, never emptying) a log file for appending, or says why not.
// Without O_NONBLOCK a FIFO with no reader would hold the open for as long as
// nobody reads; with it the open returns at once, and whatever opened is then
// refused unless it is a regular file.
int OpenLog(const QString& path, QString& why, int* error = nullptr)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int cause = errno;
        if (error)
            *error = cause;
        struct stat st {};
        // A FIFO without a reader answers "No such device or address": say what it is.
        if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            why = NotRegular(st.st_mode);
        else
            why = Cause(cause);
        return -1;
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        why = known ? NotRegular(st.st_mode) : Cause(errno);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);
    return fd;
}

// Writes as much of bytes as the file takes and returns how much that was. A
// short write says nothing of why; the refused write after it does, and its
// cause goes to `why` ("No space left on device", not "Unknown error").
qsizetype PutBytes(int fd, const QByteArray& bytes, QString& why, const std::function<void()>& beforeWrite)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (beforeWrite)
            beforeWrite();
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        why = n < 0 ? Cause(errno) : QStringLiteral("the file takes no more bytes");
        break;
    }
    return done;
}
} // namespace

TerminalLogFile::~TerminalLogFile()
{
    CloseFile();
}

void TerminalLogFile::CloseFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool TerminalLogFile::SaveLog() const
{
    return !m_disabled && m_hooks.settings().saveLog;
}

QString TerminalLogFile::Folder(const Settings& s) const
{
    QString folder = s.logPath;
    folder.replace('\\', '/');
    if (folder.isEmpty())
        folder = DataFolder();
    else if (folder.size() == 3 && folder.mid(1) == ":/")
        folder = QDir::homePath(); // the Windows default "c:\"
    return folder;
}

void TerminalLogFile::Adopt(const QString& path)
{
    QString why;
    const int fd = OpenLog(path, why);
    Adopt(path, fd, why);
}

void TerminalLogFile::Adopt(const QString& path, int fd, const QString& why)
{
    CloseFile();
    if (fd >= 0) {
        m_fd = fd;
        m_bLogFileReady = true;
        m_strLogFilePath = path;
        // The last run's file may end inside a line.
        struct stat st {};
        char last = '\n';
        m_lineOpen = ::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
        return;
    }
    // The system's words, with the name they left out and the cause.
    if (m_hooks.messageBox)
        m_hooks.messageBox(QStringLiteral("Fail to create the log file %1 (%2), system will not save log!").arg(path, why));
    m_bLogFileReady = false;
    m_strLogFilePath.clear();
    m_disabled = true;
}

void TerminalLogFile::Announce()
{
    if (!SaveLog()) {
        m_announced.clear();
        if (m_hooks.statusPane)
            m_hooks.statusPane(QString());
        return;
    }
    // Written when the file changes, not with every text: the same result
    // without two extra file writes per output.
    if (m_strLogFilePath == m_announced)
        return;
    m_announced = m_strLogFilePath;
    if (m_hooks.statusPane)
        m_hooks.statusPane(QStringLiteral(" Log file: ") + m_strLogFilePath);
    if (m_hooks.writeLastName)
        m_hooks.writeLastName(QFileInfo(m_strLogFilePath).fileName());
}

void TerminalLogFile::ChooseLogFile()
{
    m_announced.clear();
    if (!SaveLog()) {
        Announce();
        return;
    }
    const Settings s = m_hooks.settings();
    const QString folder = Folder(s);
    const QString last = m_hooks.readLastName ? m_hooks.readLastName() : QString();
    QString path;
    // Nothing to go on from (no name with "_"): a new file, so logging goes on.
    if (last.contains('_') && last.left(last.lastIndexOf('_')) == s.prefix)
        path = folder + "/" + last;
    else
        path = folder + "/" + s.prefix + "_" + FileStamp(m_hooks.now()) + ".txt";
    Adopt(path);
    Announce();
}

qint64 TerminalLogFile::FileSize() const
{
    struct stat st {};
    // A current file deleted meanwhile (no link left) takes nothing more.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || st.st_nlink == 0)
        return -1;
    return st.st_size;
}

bool TerminalLogFile::Fits(qsizetype bytes) const
{
    const qint64 size = FileSize();
    const qint64 limit = m_hooks.settings().sizeLimit;
    return size >= 0 && (limit <= 0 || size + m_heldBytes + bytes <= limit);
}

QString TerminalLogFile::RollOverPath() const
{
    const Settings s = m_hooks.settings();
    const QString base = Folder(s) + "/" + s.prefix + "_" + FileStamp(m_hooks.now());
    // Within one second the time alone names the file that is full (or one
    // a roll-over of that second made): it would be opened again for every
    // text and grow past its limit. A name taken by something that is no
    // file is still tried, and refused with its cause.
    QString path = base + ".txt";
    for (int n = 2; n < 1000; ++n) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            break;
        path = base + "-" + QString::number(n) + ".txt";
    }
    return path;
}

// Once text had to be dropped, later text is dropped too until the held text
// is out, so the note that says so stands where the text is missing. A note is
// held whole or not at all: half a note in the log would say nothing.
void TerminalLogFile::Hold(const QByteArray& text, qint64 stands, bool note)
{
    if (m_dropped > 0) {
        m_dropped += stands;
        return;
    }
    const qsizetype room = kMaxUnwritten - m_heldBytes;
    const qsizetype keep = note ? (text.size() <= room ? text.size() : 0) : qMin(room, text.size());
    const qint64 keptStands = note ? (keep > 0 ? stands : 0) : keep;
    m_dropped += stands - keptStands;
    if (keep == 0)
        return;
    if (!note && !m_held.empty() && !m_held.back().note) {
        m_held.back().bytes += text.left(keep);
        m_held.back().stands += keptStands;
    } else {
        m_held.push_back({text.left(keep), keptStands, note});
    }
    m_heldBytes += keep;
    m_heldStands += keptStands;
}

void TerminalLogFile::ReportFailure(const QString& error)
{
    if (m_failing)
        return;
    m_failing = true;
    m_announced.clear(); // the pane shows the file again once writing works
    if (m_hooks.statusPane)
        m_hooks.statusPane(QStringLiteral(" Log file: %1 (not written: %2)").arg(m_strLogFilePath, error));
    if (m_hooks.messageBox)
        m_hooks.messageBox(QStringLiteral("Fail to write the log file %1 (%2)! Logging goes on when it can be written again.")
                               .arg(m_strLogFilePath, error));
}

void TerminalLogFile::WriteLogFile(const QByteArray& text)
{
    Write(text, text.size(), false);
}

void TerminalLogFile::WriteNote(const QByteArray& note, qint64 stands)
{
    Write(note, stands, true);
}

void TerminalLogFile::Write(const QByteArray& input, qint64 stands, bool note)
{
    if (!SaveLog() || (input.isEmpty() && m_held.empty() && m_dropped == 0))
        return;
    QByteArray text = input;
    if (!Fits(text.size())) {
        // The line the file ends in is finished there first.
        const qint64 size = FileSize();
        if (m_lineOpen && size >= 0) {
            const qsizetype lf = text.indexOf('\n');
            const qsizetype head = lf < 0 ? text.size() : lf + 1;
            if (size + m_heldBytes + head <= m_hooks.settings().sizeLimit + kOpenLineSlack) {
                // A note's count goes with its last byte.
                const bool whole = head == text.size();
                const qint64 headStands = note ? (whole ? stands : 0) : head;
                Put(text.left(head), headStands, note);
                text.remove(0, head);
                stands -= headStands;
                if (text.isEmpty())
                    return;
            }
        }
    }
    // A missing current file (none chosen, or deleted meanwhile) starts a new
    // one; an empty one takes even a text larger than the limit (a new file
    // would hold no less). While writes fail the current file waits for its
    // disk unless it is gone.
    const qint64 size = FileSize();
    if (!Fits(text.size()) && (size != 0 || !m_held.empty()) && !(m_failing && size >= 0)) {
        const QString path = RollOverPath();
        QString why;
        int error = 0;
        const int fd = OpenLog(path, why, &error);
        // No room for even a name (a full disk, no inode left): the current
        // file takes the text past its limit rather than lose it or end the
        // log; should the disk refuse the text too, it waits as for any
        // refused write. The next text tries the roll-over again.
        if (fd < 0 && (error == ENOSPC || error == EDQUOT) && size >= 0) {
            Put(text, stands, note);
            return;
        }
        Adopt(path, fd, why);
        if (!SaveLog()) {
            Announce();
            return;
        }
    }
    Put(text, stands, note);
}

void TerminalLogFile::Put(const QByteArray& text, qint64 stands, bool note)
{
    if (!m_failing)
        Announce();
    QString why;
    auto put = [this, &why](const QByteArray& bytes) {
        const qsizetype done = PutBytes(m_fd, bytes, why, m_hooks.beforeWrite);
        if (done > 0)
            m_lineOpen = bytes[done - 1] != '\n';
        return done;
    };
    const auto fail = [&] {
        Hold(text, stands, note);
        ReportFailure(why);
    };
    while (!m_held.empty()) {
        Held& held = m_held.front();
        const qsizetype done = put(held.bytes);
        m_heldBytes -= done;
        if (done < held.bytes.size()) {
            held.bytes.remove(0, done);
            if (!held.note) {
                held.stands -= done;
                m_heldStands -= done;
            }
            fail();
            return;
        }
        m_heldStands -= held.stands;
        m_held.pop_front();
    }
    if (m_dropped > 0) {
        const QByteArray dropNote = QStringLiteral("\r\n[%1 bytes of terminal text are missing here: the log could not be written]\r\n")
                                        .arg(m_dropped)
                                        .toUtf8();
        const qsizetype done = put(dropNote);
        if (done < dropNote.size()) {
            // Begun: the rest of the note still stands for every dropped byte.
            if (done > 0) {
                const qint64 dropped = std::exchange(m_dropped, 0);
                Hold(dropNote.mid(done), dropped, true);
            }
            fail();
            return;
        }
        m_dropped = 0;
    }
    const qsizetype done = put(text);
    if (done < text.size()) {
        const QByteArray rest = text.mid(done);
        const qint64 restStands = note ? stands : stands - done;
        Hold(rest, restStands, note);
        ReportFailure(why);
        return;
    }
    if (m_failing) {
        m_failing = false;
        Announce();
    }
}

} // namespace ulv
