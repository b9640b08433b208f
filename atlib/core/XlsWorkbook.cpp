#include "atlib/core/XlsWorkbook.h"

#include "atlib/core/WorkbookXml.h"
#include "platform/ExitSignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <freexl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

namespace ulv {

namespace {

// FreeXL reads past its buffers on some damaged files. It runs in a helper
// program of its own (ulvxlsread, XlsCells.h), started with exec rather than
// forked from this threaded program, which hands the cells over a pipe:
// whatever a file does to it, the program itself goes on, and a file it
// chokes on is reported.
constexpr qint64 kMaxXlsBytes = qint64(256) << 20;
// What the child may hand over at most, and how long it may take.
constexpr qint64 kMaxTransferBytes = qint64(256) << 20;
constexpr int kReadLimitMs = 60000;

QString Quoted(const QString& path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

// What the helper sends is read in blocks as it comes, with a deadline for
// the whole read; the helper is not needed past the answer.
class HelperPipe {
public:
    HelperPipe()
        : m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadLimitMs))
    {
        // What FreeXL or a sanitizer might say about a damaged file is no
        // concern of the program's own output.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.setStandardInputFile(QProcess::nullDevice());
    }
    HelperPipe(const HelperPipe&) = delete;
    HelperPipe& operator=(const HelperPipe&) = delete;
    ~HelperPipe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
    }

    enum class Failure { None, Ended, TooSlow, TooMuch };

    // False with the reason when the helper cannot be started.
    bool Start(const QString& path, QString* error)
    {
        const QString program = XlsReaderProgram();
        m_process.start(program, {path}, QIODevice::ReadOnly);
        if (m_process.waitForStarted(MsLeft()))
            return true;
        *error = QStringLiteral("Cannot start the .xls reader %1: %2.").arg(Quoted(program), m_process.errorString());
        return false;
    }

    bool Read(void* data, std::size_t n)
    {
        if (!Fits(std::uint32_t(n)))
            return false;
        m_received += qint64(n);
        while (qsizetype(m_block.size()) - m_at < qsizetype(n)) {
            if (!More())
                return false;
        }
        std::memcpy(data, m_block.constData() + m_at, n);
        m_at += qsizetype(n);
        return true;
    }
    // Whether n more bytes stay within what the helper may hand over.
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
    int MsLeft() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_deadline - std::chrono::steady_clock::now()).count();
        return int(std::max<qint64>(0, left));
    }

    // The next block the helper wrote; false once it has ended with nothing
    // more, or the deadline has passed.
    bool More()
    {
        // What was handed on is dropped before the next block is added.
        m_block.remove(0, m_at);
        m_at = 0;
        for (;;) {
            const QByteArray block = m_process.readAllStandardOutput();
            if (!block.isEmpty()) {
                m_block += block;
                return true;
            }
            if (m_process.state() == QProcess::NotRunning) {
                m_failure = Failure::Ended;
                return false;
            }
            const int left = MsLeft();
            if (left <= 0) {
                m_failure = Failure::TooSlow;
                return false;
            }
            // The program ending on a signal has two seconds: the read is
            // given up then, not waited for to the end.
            if (ExitSignals::Received() != 0) {
                m_failure = Failure::Ended;
                return false;
            }
            // In slices, so that the signal is heard; a helper that closed
            // its output but goes on is waited for until it ends.
            const int slice = std::min(left, 200);
            if (!m_process.waitForReadyRead(slice) && m_process.state() != QProcess::NotRunning
                && m_process.bytesAvailable() == 0)
                m_process.waitForFinished(std::min(MsLeft(), 200));
        }
    }

    QProcess m_process;
    std::chrono::steady_clock::time_point m_deadline;
    QByteArray m_block;
    qsizetype m_at = 0;
    qint64 m_received = 0;
    Failure m_failure = Failure::None;
};

} // namespace

QString XlsReaderProgram()
{
    const QString set = qEnvironmentVariable("ULVENSCOPE_XLS_READER");
    if (!set.isEmpty())
        return set;
    // Installed beside the program; a build tree's tests find it where it was built.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/ulvxlsread");
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return QStringLiteral(ULV_XLS_READER_BUILT);
}

AtcWorkbookRead ReadXlsWorkbook(const QString& path)
{
    AtcWorkbookRead out;
    const QString unreadable = QStringLiteral("%1 is not a readable Excel 97-2003 workbook (.xls)").arg(Quoted(path));
    if (QFileInfo(path).size() > kMaxXlsBytes) {
        out.error = QStringLiteral("%1: it is larger than %2 MiB.").arg(unreadable).arg(kMaxXlsBytes >> 20);
        return out;
    }
    HelperPipe child;
    if (!child.Start(path, &out.error))
        return out;
    auto failed = [&](const QString& why) {
        out.rows.clear();
        out.rowsLeftOut = 0;
        out.error = why;
        return out;
    };
    auto broken = [&] {
        switch (child.Why()) {
        case HelperPipe::Failure::TooSlow:
            return failed(QStringLiteral("%1: reading it took longer than %2 s.").arg(unreadable).arg(kReadLimitMs / 1000));
        case HelperPipe::Failure::TooMuch:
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
