// The .xls reader's helper: reads the first sheet of the workbook named on
// the command line and writes its cells to standard output as XlsCells.h says.
#include "atlib/core/XlsCells.h"

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ulvxlsread WORKBOOK.xls\n");
        return 2;
    }
    return ulv::WriteXlsCells(argv[1], STDOUT_FILENO);
}
