# Statements, cursors and column values.
logclean_add_test(odbc_sqlite_test SOURCES sqlite_test.cpp LIBS odbc_database)
logclean_add_test(odbc_statements_test SOURCES statements_test.cpp LIBS odbc_database)
logclean_add_test(odbc_cursor_test SOURCES cursor_test.cpp LIBS odbc_database)
logclean_add_test(odbc_columns_test SOURCES columns_test.cpp LIBS odbc_database)

# Batches run to their end: the stand-in's server model and SQLite's batches.
logclean_add_test(odbc_batch_test SOURCES batch_test.cpp LIBS odbc_database)
logclean_add_test(odbc_batch_sqlite_test SOURCES batch_sqlite_test.cpp LIBS odbc_database)
