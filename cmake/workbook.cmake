# The AT-command workbook (import and export of .xlsx files, import of the
# older .xls) lives in ulvcore: libxlsxwriter writes, libzip unpacks for the
# .xlsx reader, FreeXL reads .xls. The fuzz build finds none of them at the
# top level, so look them up here when needed.
if(NOT TARGET PkgConfig::XLSXWRITER)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
endif()
if(NOT TARGET PkgConfig::LIBZIP)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
endif()
if(NOT TARGET PkgConfig::FREEXL)
  pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)
endif()
target_link_libraries(ulvcore PUBLIC PkgConfig::XLSXWRITER PkgConfig::LIBZIP PkgConfig::FREEXL)
