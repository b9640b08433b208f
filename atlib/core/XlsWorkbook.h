#pragma once

#include "atlib/core/AtcWorkbook.h"

namespace ulv {

// The first sheet of an Excel 97-2003 workbook (.xls, the BIFF format in a
// compound document), read as ReadAtcWorkbook reads an .xlsx: from row 1 on,
// at most kMaxImportRows rows, up to the first row whose column A is empty
// after trimming; cells trimmed, numbers as the text of their value.
// The sheet is read by the helper program ulvxlsread, run for each file; the
// call waits for it (at most a minute), so it belongs off the window's thread.
AtcWorkbookRead ReadXlsWorkbook(const QString& path);

// The helper's path: $ULVENSCOPE_XLS_READER when set, else beside the
// program, else where the build put it.
QString XlsReaderProgram();

} // namespace ulv
