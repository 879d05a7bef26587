// Statement handles and text arguments, shared by the sources of the class.
#pragma once

#include "odbc/odbc_database.h"

// A new statement on the connection, or the null handle. A handle that came
// with a warning is not used, and not leaked either.
SQLHSTMT AllocateStatement(SQLHDBC connection);

// The empty text goes to ODBC as a null pointer.
SQLCHAR* TextArgument(const Text& text);
SQLINTEGER TextArgumentLength(const Text& text);
