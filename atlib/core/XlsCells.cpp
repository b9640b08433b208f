/*
 * Opens a workbook with FreeXL and streams the first sheet's columns A to D, row by row, as tagged
 * records to a descriptor. Records collect in the shared g_block and go out through WriteAll in
 * blocks of about 64 KiB. WriteCells ends after a single record when opening, the password check
 * or the sheet lookup fails, and returns at the first unreadable cell. WriteXlsCells must flush
 * afterwards, since the last partial block is sent only then. A failed write anywhere throws
 * WriteFailed and becomes 3.
 */
#include "atlib/core/XlsCells.h"

#include <freexl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include <unistd.h>

namespace ulv {

namespace {

// The reader that went away makes the rest pointless: the helper ends.
class WriteFailed {};

// Partial writes are continued and EINTR retried; any other error, or a write of zero bytes,
// throws.
void WriteAll(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            throw WriteFailed();
        p += w;
        n -= std::size_t(w);
    }
}

// Records go out in blocks, not a system call per cell.
std::string g_block;
constexpr std::size_t kBlockBytes = 64 * 1024;

void Flush(int fd)
{
    WriteAll(fd, g_block.data(), g_block.size());
    g_block.clear();
}

void Put(int fd, const void* data, std::size_t n)
{
    g_block.append(static_cast<const char*>(data), n);
    // One append can pass the limit, such as a long text, and the whole block then goes out at
    // once.
    if (g_block.size() >= kBlockBytes)
        Flush(fd);
}

void PutTag(int fd, char tag, std::uint32_t value = 0)
{
    Put(fd, &tag, 1);
    // Four bytes in host order follow every tag, 0 for tags that carry no value.
    Put(fd, &value, sizeof value);
}

void WriteCells(const char* path, int fd)
{
    const void* xls = nullptr;
    const int opened = freexl_open(path, &xls);
    if (opened != FREEXL_OK) {
        PutTag(fd, 'E', std::uint32_t(opened));
        return;
    }
    unsigned int password = 0;
    if (freexl_get_info(xls, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        PutTag(fd, 'P');
        return;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(xls, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(xls, &rows, &columns) != FREEXL_OK) {
        PutTag(fd, 'S');
        return;
    }
    PutTag(fd, 'N', rows);
    for (unsigned int row = 0; row < rows; ++row) {
        // Every row gives exactly four cell records; columns past the sheet's width become 'n'.
        for (unsigned short column = 0; column < 4; ++column) {
            FreeXL_CellValue cell;
            const int r = column < columns ? freexl_get_cell_value(xls, row, column, &cell) : FREEXL_ILLEGAL_CELL_ROW_COL;
            if (r == FREEXL_ILLEGAL_CELL_ROW_COL) {
                PutTag(fd, 'n');
                continue;
            }
            if (r != FREEXL_OK) {
                // Example: row 2, column 3 gives 11, which the reader turns back into D3 (11 % 4 =
                // 3, 11 / 4 + 1 = 3).
                PutTag(fd, 'C', row * 4 + column);
                return;
            }
            switch (cell.type) {
            // Negative integers keep their bits, so casting back to a 32-bit signed value restores
            // them.
            case FREEXL_CELL_INT: PutTag(fd, 'i', std::uint32_t(cell.value.int_value)); break;
            case FREEXL_CELL_DOUBLE:
                // The value 8 is the count of double bytes that follow.
                PutTag(fd, 'd', 8);
                Put(fd, &cell.value.double_value, 8);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                // A null text becomes a zero-length 't' record.
                const std::size_t n = cell.value.text_value ? std::strlen(cell.value.text_value) : 0;
                PutTag(fd, 't', std::uint32_t(n));
                Put(fd, cell.value.text_value, n);
                break;
            }
            default: PutTag(fd, 'n'); break;
            }
        }
    }
    // The end marker is only sent after every row was read.
    PutTag(fd, 'D');
}

} // namespace

int WriteXlsCells(const char* path, int fd)
{
    try {
        WriteCells(path, fd);
        // This flush also sends the single record left by an early return in WriteCells.
        Flush(fd);
    } catch (const WriteFailed&) {
        return 3;
    }
    return 0;
}

} // namespace ulv
