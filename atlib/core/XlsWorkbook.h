#pragma once

#include "atlib/core/AtcWorkbook.h"

namespace ulv {

// The first sheet of an Excel 97-2003 workbook (.xls, the BIFF format in a
// compound document), read as ReadAtcWorkbook reads an .xlsx: from row 1 on,
// at most kMaxImportRows rows, up to the first row whose column A is empty
// after trimming; cells trimmed, numbers as the text of their value.
AtcWorkbookRead ReadXlsWorkbook(const QString& path);

} // namespace ulv
