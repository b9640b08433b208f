#pragma once

// What the .xls reader's helper program (ulvxlsread) writes: the first sheet of
// an Excel 97-2003 workbook, columns A to D row by row, as tagged records on
// a descriptor. FreeXL reads past its buffers on some damaged files, so it
// runs only in that helper, never in the program itself.
//
// A record is a tag byte and a 32-bit value in host order, some followed by
// bytes: 'E' open failed (value: FreeXL's code), 'P' password-protected,
// 'S' no first sheet, 'N' the row count, then per cell 'n' empty, 'i' an
// integer, 'd' 8 bytes of double, 't' that many bytes of UTF-8 text, 'C' a cell
// that cannot be read (value: row * 4 + column), and 'D' at the end.
namespace ulv {

// Returns 0 when every record went out, 3 when the descriptor failed.
int WriteXlsCells(const char* path, int fd);

} // namespace ulv
