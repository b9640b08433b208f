#include "atlib/core/XlsWorkbook.h"

#include "atlib/core/WorkbookXml.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

namespace ulv {

namespace {

// The reader holds the whole sheet in memory: no command library comes near
// this, and a file past it is refused before it is read.
constexpr qint64 kMaxXlsBytes = qint64(256) << 20;

QString Quoted(const QString& path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

class XlsHandle {
public:
    XlsHandle() = default;
    XlsHandle(const XlsHandle&) = delete;
    XlsHandle& operator=(const XlsHandle&) = delete;
    // Closed even after a failed open, which may have allocated.
    ~XlsHandle() { freexl_close(m_handle); }
    int Open(const QString& path) { return freexl_open(QFile::encodeName(path).constData(), &m_handle); }
    const void* Get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

QString CellText(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT: return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        // As a spreadsheet shows the number in General format, as the .xlsx reader does.
        return WorkbookNumberText(QString::number(cell.value.double_value, 'g', 17));
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default: return {};
    }
}

} // namespace

AtcWorkbookRead ReadXlsWorkbook(const QString& path)
{
    AtcWorkbookRead out;
    const QString unreadable = QStringLiteral("%1 is not a readable Excel 97-2003 workbook (.xls)").arg(Quoted(path));
    if (QFileInfo(path).size() > kMaxXlsBytes) {
        out.error = QStringLiteral("%1: it is larger than %2 MiB.").arg(unreadable).arg(kMaxXlsBytes >> 20);
        return out;
    }
    XlsHandle xls;
    const int opened = xls.Open(path);
    if (opened == FREEXL_FILE_NOT_FOUND) {
        out.error = QStringLiteral("Cannot open %1.").arg(Quoted(path));
        return out;
    }
    if (opened == FREEXL_BIFF_WORKBOOK_NOT_FOUND) {
        // A compound document without a workbook stream: an encrypted .xlsx
        // is kept that way, as are other Office documents.
        out.error = QStringLiteral("%1 is a password-protected workbook or no Excel workbook at all. Please save it "
                                   "as an Excel Workbook (.xlsx) without a password and import that file.")
                        .arg(Quoted(path));
        return out;
    }
    if (opened != FREEXL_OK) {
        out.error = QStringLiteral("%1 (FreeXL error %2).").arg(unreadable).arg(opened);
        return out;
    }
    unsigned int password = 0;
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        out.error = QStringLiteral("%1 is protected by a password. Please save it without a password and import "
                                   "that file.")
                        .arg(Quoted(path));
        return out;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(xls.Get(), 0) != FREEXL_OK
        || freexl_worksheet_dimensions(xls.Get(), &rows, &columns) != FREEXL_OK) {
        out.error = QStringLiteral("%1: its first sheet cannot be read.").arg(unreadable);
        return out;
    }
    // Column A, B, C or D of a row; a cell the sheet does not hold reads as "".
    auto cell = [&](unsigned int row, unsigned short column, QString& text) {
        text.clear();
        if (column >= columns)
            return true;
        FreeXL_CellValue value;
        const int r = freexl_get_cell_value(xls.Get(), row, column, &value);
        if (r == FREEXL_ILLEGAL_CELL_ROW_COL)
            return true;
        if (r != FREEXL_OK)
            return false;
        text = CellText(value).trimmed();
        return true;
    };
    for (unsigned int row = 0; row < rows; ++row) {
        AtcWorkbookRow r;
        QString* texts[4] = {&r.classification, &r.atc, &r.refer, &r.func};
        if (!cell(row, 0, r.classification)) {
            out.rows.clear();
            out.error = QStringLiteral("%1: cell A%2 cannot be read.").arg(unreadable).arg(row + 1);
            return out;
        }
        if (r.classification.isEmpty())
            break;
        if (out.rows.size() == std::size_t(kMaxImportRows)) {
            ++out.rowsLeftOut;
            continue;
        }
        for (unsigned short c = 1; c < 4; ++c) {
            if (!cell(row, c, *texts[c])) {
                out.rows.clear();
                out.rowsLeftOut = 0;
                out.error = QStringLiteral("%1: cell %2%3 cannot be read.")
                                .arg(unreadable)
                                .arg(QChar(u'A' + c))
                                .arg(row + 1);
                return out;
            }
        }
        out.rows.push_back(std::move(r));
    }
    out.ok = true;
    return out;
}

} // namespace ulv
