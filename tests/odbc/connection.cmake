logclean_add_test(connection_test SOURCES connection_test.cpp LIBS odbc_database)
logclean_add_test(freetds_test ODBC freetds SOURCES freetds_test.cpp LIBS odbc_database)
