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

# FreeXL runs only in this helper, which the program starts for each .xls it
# reads (atlib/core/XlsCells.h).
add_executable(ulvxlsread app/ulvxlsread.cpp atlib/core/XlsCells.cpp)
target_include_directories(ulvxlsread PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(ulvxlsread PRIVATE PkgConfig::FREEXL)
set_target_properties(ulvxlsread PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(ulvcore ulvxlsread)
target_compile_definitions(ulvcore PRIVATE ULV_XLS_READER_BUILT="${CMAKE_BINARY_DIR}/ulvxlsread")
if(ULV_FUZZ)
  # A program of its own, with no fuzzer runtime to feed coverage to.
  target_compile_options(ulvxlsread PRIVATE -fno-sanitize=fuzzer-no-link)
endif()
