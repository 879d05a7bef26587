// Handles and text arguments, shared by the sources of the class.
#pragma once

#include "odbc/odbc_database.h"

// A new handle of the type under its parent, or the null handle. A handle
// that came with a warning is not used, and not leaked either: its
// allocation is undone.
SQLHANDLE AllocateHandle(SQLSMALLINT type, SQLHANDLE parent);

inline SQLHSTMT AllocateStatement(SQLHDBC connection) { return AllocateHandle(SQL_HANDLE_STMT, connection); }

// Frees the handle and leaves it null; a null handle is left alone, so a
// second call does nothing.
void FreeHandle(SQLSMALLINT type, SQLHANDLE& handle);

// A statement that a method owns only for the call: freed on every way out,
// unless it is handed on.
class ScopedStatement {
public:
    // A new statement on the connection; the null handle when none is granted.
    explicit ScopedStatement(SQLHDBC connection) : handle_(AllocateStatement(connection)) {}
    // Takes over a statement that another method allocated; the null handle
    // is taken as none.
    static ScopedStatement Adopt(SQLHSTMT statement) { return ScopedStatement(statement, Adopted()); }
    ~ScopedStatement() { FreeHandle(SQL_HANDLE_STMT, handle_); }
    ScopedStatement(const ScopedStatement&) = delete;
    ScopedStatement& operator=(const ScopedStatement&) = delete;

    SQLHSTMT Get() const { return handle_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HSTMT; }

    // Hands the statement on; whoever takes it frees it.
    SQLHSTMT Release()
    {
        SQLHSTMT statement = handle_;
        handle_ = SQL_NULL_HSTMT;
        return statement;
    }

private:
    struct Adopted {};
    ScopedStatement(SQLHSTMT statement, Adopted) : handle_(statement) {}

    SQLHANDLE handle_;
};

// The empty text goes to ODBC as a null pointer.
SQLCHAR* TextArgument(const Text& text);
SQLINTEGER TextArgumentLength(const Text& text);
