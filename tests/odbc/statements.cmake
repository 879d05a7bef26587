# Statements, cursors and column values.
logclean_add_test(odbc_sqlite_test SOURCES sqlite_test.cpp LIBS odbc_database)
logclean_add_test(odbc_statements_test SOURCES statements_test.cpp LIBS odbc_database)
logclean_add_test(odbc_cursor_test SOURCES cursor_test.cpp LIBS odbc_database)
logclean_add_test(odbc_columns_test SOURCES columns_test.cpp LIBS odbc_database)
