# Statements, cursors and column values.
logclean_add_test(odbc_sqlite_test SOURCES sqlite_test.cpp LIBS odbc_database)
logclean_add_test(odbc_statements_test SOURCES statements_test.cpp LIBS odbc_database)
logclean_add_test(odbc_cursor_test SOURCES cursor_test.cpp LIBS odbc_database)
logclean_add_test(odbc_columns_test SOURCES columns_test.cpp LIBS odbc_database)

# GetText against a bare SQLGetData loop; ctest runs it briefly as a smoke.
if(NOT WIN32)
  find_package(benchmark REQUIRED)
  add_executable(odbc_get_text_benchmark get_text_benchmark.cpp)
  target_link_libraries(odbc_get_text_benchmark PRIVATE odbc_database benchmark::benchmark)
  set(benchmark_data ${CMAKE_BINARY_DIR}/testdata/odbc_get_text_benchmark)
  file(MAKE_DIRECTORY ${benchmark_data})
  add_test(NAME odbc_get_text_benchmark
           COMMAND odbc_get_text_benchmark --benchmark_min_time=0.001)
  set_tests_properties(odbc_get_text_benchmark PROPERTIES
    ENVIRONMENT "LOGCLEAN_TEST_DATA=${benchmark_data};ODBCSYSINI=${LOGCLEAN_ODBC_STANDIN}")
endif()

# Batches run to their end: the stand-in's server model and SQLite's batches.
logclean_add_test(odbc_batch_test SOURCES batch_test.cpp LIBS odbc_database)
logclean_add_test(odbc_batch_sqlite_test SOURCES batch_sqlite_test.cpp LIBS odbc_database)
