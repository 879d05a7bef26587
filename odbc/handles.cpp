#include "odbc/handles.h"

#include "odbc/results.h"

SQLHANDLE AllocateHandle(SQLSMALLINT type, SQLHANDLE parent)
{
    SQLHANDLE handle = SQL_NULL_HANDLE;
    const SQLRETURN rc = SQLAllocHandle(type, parent, &handle);
    if (Succeeded(rc)) {
        return handle;
    }
    if (rc == SQL_SUCCESS_WITH_INFO) {
        FreeHandle(type, handle);
    }
    return SQL_NULL_HANDLE;
}

void FreeHandle(SQLSMALLINT type, SQLHANDLE& handle)
{
    if (handle == SQL_NULL_HANDLE) {
        return;
    }
    // Not examined: a handle the driver manager will not free has no second
    // way out; it stays to the end of the process.
    NotExamined(SQLFreeHandle(type, handle));
    handle = SQL_NULL_HANDLE;
}

SQLCHAR* TextArgument(const Text& text)
{
    return TextLength(text) == 0 ? nullptr : reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

SQLINTEGER TextArgumentLength(const Text& text) { return static_cast<SQLINTEGER>(TextLength(text)); }
