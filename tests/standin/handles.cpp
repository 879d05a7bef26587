// Handle allocation, environment attributes and diagnostics.
#include "standin.h"

#include <algorithm>
#include <cstring>

using namespace standin;

namespace standin {
void InitConnectionAttributes(Dbc& dbc);   // connection.cpp
void InitStatementAttributes(Stmt& stmt);  // statements.cpp
}  // namespace standin

namespace {

const char* HandleTypeName(SQLSMALLINT type)
{
    switch (type) {
    case SQL_HANDLE_ENV:
        return "env";
    case SQL_HANDLE_DBC:
        return "dbc";
    case SQL_HANDLE_STMT:
        return "stmt";
    case SQL_HANDLE_DESC:
        return "desc";
    default:
        return "unknown";
    }
}

// Finds the connection a handle belongs to. A descriptor gets there through its statement; an
// environment has no single connection and gives null.
Dbc* ConnectionOf(Handle* handle)
{
    if (handle == nullptr) return nullptr;
    if (handle->magic == kDbcMagic) return static_cast<Dbc*>(handle);
    if (handle->magic == kStmtMagic) return static_cast<Stmt*>(handle)->dbc;
    if (handle->magic == kDescMagic) return static_cast<Desc*>(handle)->stmt->dbc;
    return nullptr;
}

// Tells ODBC's own states from those of the standard: "HY000", "IM002" and "08S01" (an S in third
// place) count as ODBC, while "42000" and "01004" count as ISO 9075.
std::string Origin(const std::string& state)
{
    bool odbc =
        state.compare(0, 2, "HY") == 0 || state.compare(0, 2, "IM") == 0 || (state.size() == 5 && state[2] == 'S');
    return odbc ? "ODBC 3.0" : "ISO 9075";
}

// Copies as many bytes as T has, so the caller must cast the value to the exact type that ODBC
// defines for the field. A null target is skipped.
template <typename T>
void Put(SQLPOINTER target, T value)
{
    if (target) std::memcpy(target, &value, sizeof value);
}

}  // namespace

extern "C" {

// Creates a handle under its parent. Errors are posted on the parent, since there is no new handle
// yet to ask; an environment has no parent, so its errors reach only the journal.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle, SQLHANDLE* OutputHandle)
{
    // A connection needs an environment as its parent; every other type but the environment itself
    // is looked up as a connection, unsupported types included.
    Handle* input = HandleType == SQL_HANDLE_ENV   ? nullptr
                    : HandleType == SQL_HANDLE_DBC ? static_cast<Handle*>(AsEnv(InputHandle))
                                                   : static_cast<Handle*>(AsDbc(InputHandle));
    if (HandleType != SQL_HANDLE_ENV && input == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLAllocHandle", input);
    call["handle_type"] = HandleType;
    call["output_null"] = OutputHandle == nullptr;
    if (OutputHandle == nullptr) {
        call.Post("HY009", 0, "[standin]Invalid use of null pointer");
        return call.Return(SQL_ERROR);
    }
    Handle* created = nullptr;
    switch (HandleType) {
    case SQL_HANDLE_ENV:
        created = new Env(kEnvMagic, NextId("env"));
        break;
    case SQL_HANDLE_DBC: {
        auto* dbc = new Dbc(kDbcMagic, NextId("dbc"));
        dbc->env = static_cast<Env*>(input);
        // Read now too: the driver manager replays attributes before connecting.
        // A scenario that does not parse fails the connect itself.
        std::string error;
        dbc->scenario = LoadScenario(error);
        // Falling back to the default keeps dbc->scenario from being null, which the attribute
        // calls count on before any connect.
        if (!dbc->scenario) dbc->scenario = DefaultScenario();
        // Must follow the scenario assignment, because the start values are read from it.
        InitConnectionAttributes(*dbc);
        created = dbc;
        break;
    }
    case SQL_HANDLE_STMT: {
        auto* dbc = static_cast<Dbc*>(input);
        // A connection that is still browsing does not count as open here.
        if (dbc->state != Dbc::State::Connected) {
            call.Post("08003", 0, "[standin]Connection not open");
            *OutputHandle = SQL_NULL_HANDLE;
            return call.Return(SQL_ERROR);
        }
        auto* stmt = new Stmt(NextId("stmt"), dbc);
        stmt->scenario = dbc->scenario;
        InitStatementAttributes(*stmt);
        // Registering the statement lets SQLDisconnect find and delete it.
        dbc->Add(stmt);
        created = stmt;
        break;
    }
    default:
        call.Post("HYC00", 0, "[standin]Optional feature not implemented");
        *OutputHandle = SQL_NULL_HANDLE;
        return call.Return(SQL_ERROR);
    }
    *OutputHandle = created;
    call.out()["handle"] = created->id;
    return call.Return(SQL_SUCCESS);
}

// Frees a handle after the checks for its type. The journal line is written after the delete, so
// the call must no longer refer to the handle by then.
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle)
{
    // The parameter named Handle hides the type, hence the qualified name.
    standin::Handle* handle = AsHandle(HandleType, Handle);
    if (handle == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLFreeHandle", handle);
    call["handle_type"] = HandleType;
    switch (HandleType) {
    case SQL_HANDLE_ENV:
        // Return writes the code into the handle it knows, so the call has to let go of it before
        // the delete; otherwise it would write to freed memory.
        call.Detach();
        delete static_cast<Env*>(handle);
        return call.Return(SQL_SUCCESS);
    case SQL_HANDLE_DBC: {
        auto* dbc = static_cast<Dbc*>(handle);
        // An open connection has to be disconnected first. One that is only browsing may be freed
        // directly.
        if (dbc->state == Dbc::State::Connected) {
            call.Post("HY010", 0, "[standin]Function sequence error");
            return call.Return(SQL_ERROR);
        }
        // Statements point to their connection, so they must go before it does.
        dbc->DeleteStatements();
        call.Detach();
        delete dbc;
        return call.Return(SQL_SUCCESS);
    }
    case SQL_HANDLE_STMT: {
        auto* stmt = static_cast<Stmt*>(handle);
        // Freeing discards the results still to come: those statements never run.
        if (size_t cancelled = stmt->Pending()) call.out()["cancelled"] = cancelled;
        // Must come before the delete: a pointer left in the connection's list would be read by
        // BusyFor and deleted again at disconnect.
        stmt->dbc->Remove(stmt);
        call.Detach();
        delete stmt;
        return call.Return(SQL_SUCCESS);
    }
    // Only descriptors get here, as AsHandle has already refused unknown types. They are owned by
    // their statement and go away with it.
    default:
        call.Post("HY017", 0, "[standin]Invalid use of an automatically allocated descriptor handle");
        return call.Return(SQL_ERROR);
    }
}

// Stores the value without checking it and succeeds for every attribute. The pointer argument is
// itself the number, so texts are not supported here.
SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                SQLINTEGER StringLength)
{
    Env* env = AsEnv(EnvironmentHandle);
    if (env == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLSetEnvAttr", env);
    call["attribute"] = Attribute;
    call["value"] = reinterpret_cast<intptr_t>(Value);
    call["string_length"] = StringLength;
    if (Attribute == SQL_ATTR_ODBC_VERSION)
        env->odbcVersion = static_cast<SQLINTEGER>(reinterpret_cast<intptr_t>(Value));
    else
        env->attrs[Attribute] = reinterpret_cast<intptr_t>(Value);
    return call.Return(SQL_SUCCESS);
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                SQLINTEGER BufferLength, SQLINTEGER* StringLength)
{
    Env* env = AsEnv(EnvironmentHandle);
    if (env == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLGetEnvAttr", env);
    call["attribute"] = Attribute;
    call["buffer_length"] = BufferLength;
    SQLINTEGER value;
    // The order sets the precedence: the version has its own field, then a value set earlier wins,
    // and the fixed answers below serve only attributes that were never set.
    if (Attribute == SQL_ATTR_ODBC_VERSION) {
        value = env->odbcVersion;
    } else if (env->attrs.count(Attribute)) {
        value = static_cast<SQLINTEGER>(env->attrs[Attribute]);
    } else if (Attribute == SQL_ATTR_OUTPUT_NTS) {
        value = SQL_TRUE;
    } else if (Attribute == SQL_ATTR_CONNECTION_POOLING || Attribute == SQL_ATTR_CP_MATCH) {
        // Zero stands for pooling switched off and, for SQL_ATTR_CP_MATCH, for strict matching.
        value = 0;
    } else {
        call.Post("HY092", 0, "[standin]Invalid attribute/option identifier");
        return call.Return(SQL_ERROR);
    }
    Put(Value, value);
    if (StringLength) *StringLength = sizeof value;
    call.out()["value"] = value;
    return call.Return(SQL_SUCCESS);
}

// Reads one stored record without removing it, so the same record can be fetched again, for
// example with a larger buffer.
SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber, SQLCHAR* Sqlstate,
                                SQLINTEGER* NativeError, SQLCHAR* MessageText, SQLSMALLINT BufferLength,
                                SQLSMALLINT* TextLength)
{
    standin::Handle* handle = AsHandle(HandleType, Handle);
    if (handle == nullptr) return SQL_INVALID_HANDLE;
    // The true marks a diagnostic call: without it, creating the Call would empty the very list
    // that is read below.
    Call call("SQLGetDiagRec", handle, true);
    call["handle_type"] = HandleTypeName(HandleType);
    call["record"] = RecNumber;
    call["buffer_length"] = BufferLength;
    call["message_null"] = MessageText == nullptr;
    // Records are numbered from 1. The error is returned without posting a record, which would
    // otherwise be added to the list being read.
    if (RecNumber < 1 || BufferLength < 0) return call.Return(SQL_ERROR);
    if (static_cast<size_t>(RecNumber) > handle->diags.size()) return call.Return(SQL_NO_DATA);
    const Diag& diag = handle->diags[RecNumber - 1];
    // Room for the five characters of a state and the terminating zero.
    if (Sqlstate) PutText(diag.state, Sqlstate, 6);
    if (NativeError) *NativeError = diag.native;
    bool fits = PutText(diag.message, MessageText, BufferLength);
    // Capped at the largest SQLSMALLINT, so that a longer message does not turn into a negative
    // length. The journal gets the real size.
    if (TextLength) *TextLength = static_cast<SQLSMALLINT>(std::min<size_t>(diag.message.size(), 32767));
    call.out()["state"] = diag.state;
    call.out()["native"] = diag.native;
    call.out()["text_length"] = diag.message.size();
    // A cut message shows only in the return code; a 01004 record would end up among the records
    // the caller is stepping through.
    return call.Return(fits ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
}

// Answers in two stages: fields that describe the whole call come first and ignore the record
// number, then fields of a single record, for which the number must be valid.
SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                  SQLSMALLINT DiagIdentifier, SQLPOINTER DiagInfo, SQLSMALLINT BufferLength,
                                  SQLSMALLINT* StringLength)
{
    standin::Handle* handle = AsHandle(HandleType, Handle);
    if (handle == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLGetDiagField", handle, true);
    call["handle_type"] = HandleTypeName(HandleType);
    call["record"] = RecNumber;
    call["identifier"] = DiagIdentifier;
    call["buffer_length"] = BufferLength;

    auto text = [&](const std::string& value) {
        bool fits = PutText(value, static_cast<SQLCHAR*>(DiagInfo), BufferLength);
        if (StringLength) *StringLength = static_cast<SQLSMALLINT>(value.size());
        call.out()["value"] = Bytes(value);
        return call.Return(fits ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
    };
    // The width written to the caller's buffer is that of the argument's type, so the casts in the
    // cases below matter: SQLLEN for row counts and row numbers, SQLINTEGER or SQLRETURN for the
    // rest.
    auto number = [&](auto value) {
        Put(DiagInfo, value);
        call.out()["value"] = static_cast<int64_t>(value);
        return call.Return(SQL_SUCCESS);
    };

    Stmt* stmt = handle->magic == kStmtMagic ? static_cast<Stmt*>(handle) : nullptr;
    switch (DiagIdentifier) {
    case SQL_DIAG_NUMBER:
        return number(static_cast<SQLINTEGER>(handle->diags.size()));
    case SQL_DIAG_RETURNCODE:
        // The code of the last ordinary call on this handle; diagnostic calls do not change it.
        return number(static_cast<SQLRETURN>(handle->lastRc));
    case SQL_DIAG_ROW_COUNT:
        return number(static_cast<SQLLEN>(stmt ? stmt->rowCount : 0));
    case SQL_DIAG_CURSOR_ROW_COUNT:
        // Zero for handles other than statements and for a statement without a result.
        return number(static_cast<SQLLEN>(stmt && stmt->result ? stmt->result->rows.size() : 0));
    case SQL_DIAG_DYNAMIC_FUNCTION:
        return text("");
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
        return number(static_cast<SQLINTEGER>(SQL_DIAG_UNKNOWN_STATEMENT));
    default:
        break;
    }
    // Placed after the first switch so that asking for a header field with record number 0, as
    // ODBC callers do, still works.
    if (RecNumber < 1) return call.Return(SQL_ERROR);
    if (static_cast<size_t>(RecNumber) > handle->diags.size()) return call.Return(SQL_NO_DATA);
    const Diag& diag = handle->diags[RecNumber - 1];
    Dbc* dbc = ConnectionOf(handle);
    switch (DiagIdentifier) {
    case SQL_DIAG_SQLSTATE:
        return text(diag.state);
    case SQL_DIAG_NATIVE:
        return number(static_cast<SQLINTEGER>(diag.native));
    case SQL_DIAG_MESSAGE_TEXT:
        return text(diag.message);
    case SQL_DIAG_CLASS_ORIGIN:
        // Class and subclass can differ: for "HY000" the class comes from ISO 9075 but the
        // subclass from ODBC 3.0. Only the IM class counts as ODBC here.
        return text(diag.state.compare(0, 2, "IM") == 0 ? "ODBC 3.0" : "ISO 9075");
    case SQL_DIAG_SUBCLASS_ORIGIN:
        return text(Origin(diag.state));
    case SQL_DIAG_CONNECTION_NAME:
        return text("");
    case SQL_DIAG_SERVER_NAME:
        // Empty for an environment, which has no connection to take the server from.
        return text(dbc ? dbc->server : "");
    case SQL_DIAG_COLUMN_NUMBER:
        // Records carry no column or row position, so both fields report it as unknown.
        return number(static_cast<SQLINTEGER>(SQL_COLUMN_NUMBER_UNKNOWN));
    case SQL_DIAG_ROW_NUMBER:
        return number(static_cast<SQLLEN>(SQL_ROW_NUMBER_UNKNOWN));
    default:
        return call.Return(SQL_ERROR);
    }
}

}  // extern "C"
