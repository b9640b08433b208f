#include "atlib/core/XlsWorkbook.h"

#include "atlib/core/WorkbookXml.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Present only in sanitizer builds: the child's own death is no concern of
// a fuzzer or a test that runs the reader (it is reported as a damaged file).
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace ulv {

namespace {

// FreeXL reads past its buffers on some damaged files. It runs in a child
// process of its own, which hands the cells over a pipe: whatever a file does
// to it, the program itself goes on, and a file it chokes on is reported.
constexpr qint64 kMaxXlsBytes = qint64(256) << 20;
// What the child may hand over at most, and how long it may take.
constexpr qint64 kMaxTransferBytes = qint64(256) << 20;
constexpr int kReadLimitMs = 60000;

QString Quoted(const QString& path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

// --- the child --------------------------------------------------------

void Put(int fd, const void* data, std::size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            ::_exit(3);
        p += w;
        n -= std::size_t(w);
    }
}

void PutTag(int fd, char tag, std::uint32_t value = 0)
{
    Put(fd, &tag, 1);
    Put(fd, &value, sizeof value);
}

// The first sheet's columns A to D, row by row, as tagged records.
[[noreturn]] void ChildRead(const char* path, int fd)
{
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(nullptr);
    // What the library or a sanitizer might say about a damaged file would
    // land in the program's own output.
    if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0)
        ::dup2(null, STDERR_FILENO);
    const void* xls = nullptr;
    const int opened = freexl_open(path, &xls);
    if (opened != FREEXL_OK) {
        PutTag(fd, 'E', std::uint32_t(opened));
        ::_exit(0);
    }
    unsigned int password = 0;
    if (freexl_get_info(xls, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        PutTag(fd, 'P');
        ::_exit(0);
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(xls, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(xls, &rows, &columns) != FREEXL_OK) {
        PutTag(fd, 'S');
        ::_exit(0);
    }
    PutTag(fd, 'N', rows);
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < 4; ++column) {
            FreeXL_CellValue cell;
            const int r = column < columns ? freexl_get_cell_value(xls, row, column, &cell) : FREEXL_ILLEGAL_CELL_ROW_COL;
            if (r == FREEXL_ILLEGAL_CELL_ROW_COL) {
                PutTag(fd, 'n');
                continue;
            }
            if (r != FREEXL_OK) {
                PutTag(fd, 'C', row * 4 + column);
                ::_exit(0);
            }
            switch (cell.type) {
            case FREEXL_CELL_INT: PutTag(fd, 'i', std::uint32_t(cell.value.int_value)); break;
            case FREEXL_CELL_DOUBLE:
                PutTag(fd, 'd', 8);
                Put(fd, &cell.value.double_value, 8);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                const std::size_t n = cell.value.text_value ? std::strlen(cell.value.text_value) : 0;
                PutTag(fd, 't', std::uint32_t(n));
                Put(fd, cell.value.text_value, n);
                break;
            }
            default: PutTag(fd, 'n'); break;
            }
        }
    }
    PutTag(fd, 'D');
    ::_exit(0);
}

// --- the program's side ----------------------------------------------

class ChildPipe {
public:
    ChildPipe(pid_t pid, int fd)
        : m_pid(pid)
        , m_fd(fd)
        , m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadLimitMs))
    {
    }
    ChildPipe(const ChildPipe&) = delete;
    ChildPipe& operator=(const ChildPipe&) = delete;
    // The child is not needed past the answer: it ends, whatever it was doing.
    ~ChildPipe()
    {
        ::close(m_fd);
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

    enum class Failure { None, Ended, TooSlow, TooMuch };

    bool Read(void* data, std::size_t n)
    {
        char* p = static_cast<char*>(data);
        if (!Fits(std::uint32_t(n)))
            return false;
        m_received += qint64(n);
        while (n > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                m_deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd pfd { m_fd, POLLIN, 0 };
            const int ready = left > 0 ? ::poll(&pfd, 1, int(left)) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0) {
                m_failure = Failure::TooSlow;
                return false;
            }
            const ssize_t r = ::read(m_fd, p, n);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                m_failure = Failure::Ended;
                return false;
            }
            p += r;
            n -= std::size_t(r);
        }
        return true;
    }
    // Whether n more bytes stay within what the child may hand over.
    bool Fits(std::uint32_t n)
    {
        if (m_received + qint64(n) <= kMaxTransferBytes)
            return true;
        m_failure = Failure::TooMuch;
        return false;
    }
    bool Tag(char& tag, std::uint32_t& value) { return Read(&tag, 1) && Read(&value, sizeof value); }
    Failure Why() const { return m_failure; }

private:
    pid_t m_pid;
    int m_fd;
    std::chrono::steady_clock::time_point m_deadline;
    qint64 m_received = 0;
    Failure m_failure = Failure::None;
};

} // namespace

AtcWorkbookRead ReadXlsWorkbook(const QString& path)
{
    AtcWorkbookRead out;
    const QString unreadable = QStringLiteral("%1 is not a readable Excel 97-2003 workbook (.xls)").arg(Quoted(path));
    if (QFileInfo(path).size() > kMaxXlsBytes) {
        out.error = QStringLiteral("%1: it is larger than %2 MiB.").arg(unreadable).arg(kMaxXlsBytes >> 20);
        return out;
    }
    const QByteArray file = QFile::encodeName(path);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        out.error = QStringLiteral("Cannot read %1: %2.").arg(Quoted(path), QString::fromLocal8Bit(std::strerror(errno)));
        return out;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ChildRead(file.constData(), fds[1]);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        out.error = QStringLiteral("Cannot read %1: %2.").arg(Quoted(path), QString::fromLocal8Bit(std::strerror(errno)));
        return out;
    }
    ChildPipe child(pid, fds[0]);
    auto failed = [&](const QString& why) {
        out.rows.clear();
        out.rowsLeftOut = 0;
        out.error = why;
        return out;
    };
    auto broken = [&] {
        switch (child.Why()) {
        case ChildPipe::Failure::TooSlow:
            return failed(QStringLiteral("%1: reading it took longer than %2 s.").arg(unreadable).arg(kReadLimitMs / 1000));
        case ChildPipe::Failure::TooMuch:
            return failed(QStringLiteral("%1: its cells hold more than %2 MiB.").arg(unreadable).arg(kMaxTransferBytes >> 20));
        default: return failed(QStringLiteral("%1: it is damaged.").arg(unreadable));
        }
    };

    char tag = 0;
    std::uint32_t value = 0;
    if (!child.Tag(tag, value))
        return broken();
    switch (tag) {
    case 'N': break;
    case 'E':
        if (int(value) == FREEXL_FILE_NOT_FOUND)
            return failed(QStringLiteral("Cannot open %1.").arg(Quoted(path)));
        if (int(value) == FREEXL_BIFF_WORKBOOK_NOT_FOUND)
            // A compound document without a workbook stream: an encrypted
            // .xlsx is kept that way, as are other Office documents.
            return failed(QStringLiteral("%1 is a password-protected workbook or no Excel workbook at all. Please save "
                                         "it as an Excel Workbook (.xlsx) without a password and import that file.")
                              .arg(Quoted(path)));
        return failed(QStringLiteral("%1 (FreeXL error %2).").arg(unreadable).arg(int(value)));
    case 'P':
        return failed(
            QStringLiteral("%1 is protected by a password. Please save it without a password and import that file.")
                .arg(Quoted(path)));
    case 'S': return failed(QStringLiteral("%1: its first sheet cannot be read.").arg(unreadable));
    default: return broken();
    }
    const std::uint32_t rows = value;
    for (std::uint32_t row = 0; row < rows; ++row) {
        QString cells[4];
        for (QString& text : cells) {
            if (!child.Tag(tag, value))
                return broken();
            switch (tag) {
            case 'n': break;
            case 'i': text = QString::number(std::int32_t(value)); break;
            case 'd': {
                double d = 0;
                if (value != 8 || !child.Read(&d, 8))
                    return broken();
                // As a spreadsheet shows it in General format, as the .xlsx reader does.
                text = WorkbookNumberText(QString::number(d, 'g', 17));
                break;
            }
            case 't': {
                if (!child.Fits(value))
                    return broken();
                std::string utf8(value, '\0');
                if (!child.Read(utf8.data(), utf8.size()))
                    return broken();
                text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
                break;
            }
            case 'C':
                return failed(QStringLiteral("%1: cell %2%3 cannot be read.")
                                  .arg(unreadable)
                                  .arg(QChar(u'A' + int(value % 4)))
                                  .arg(value / 4 + 1));
            default: return broken();
            }
            text = text.trimmed();
        }
        // The import stops at the first row without a classification.
        if (cells[0].isEmpty())
            break;
        if (out.rows.size() == std::size_t(kMaxImportRows)) {
            ++out.rowsLeftOut;
            continue;
        }
        out.rows.push_back({cells[0], cells[1], cells[2], cells[3]});
    }
    out.ok = true;
    return out;
}

} // namespace ulv
