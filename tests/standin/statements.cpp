// Statement attributes, preparing, executing, parameters and column
// descriptions.
#include "standin.h"

#include <cstring>
#include <filesystem>

using namespace standin;

namespace standin {

namespace {

bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Attributes that 64-bit ODBC passes as SQLUINTEGER; the others are SQLULEN
// or pointers.
bool IsNarrowAttribute(SQLINTEGER attribute)
{
    return attribute == SQL_ATTR_CURSOR_SCROLLABLE || attribute == SQL_ATTR_CURSOR_SENSITIVITY ||
           attribute == SQL_ATTR_ENABLE_AUTO_IPD || attribute == SQL_ATTR_METADATA_ID;
}

Json MatchedJson(const Scenario& scenario, const StatementScript& script)
{
    if (&script == &scenario.statementFallback) return nullptr;
    if (script.model != nullptr) return script.model;
    return static_cast<int64_t>(&script - scenario.statements.data());
}

size_t FixedSize(SQLSMALLINT cType)
{
    switch (cType) {
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_FLOAT:
        return 4;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
        return 2;
    case SQL_C_DOUBLE:
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
        return 8;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
        return 1;
    default:
        return 0;
    }
}

// What a bound parameter holds at execution: its bytes and indicator.
Json ParameterJson(SQLUSMALLINT number, const Param& p)
{
    Json j;
    j["number"] = number;
    j["c_type"] = p.cType;
    j["sql_type"] = p.sqlType;
    j["data_null"] = p.value == nullptr;
    j["indicator"] = p.indicator ? Json(static_cast<int64_t>(*p.indicator)) : Json(nullptr);
    SQLLEN length;
    if (p.indicator && *p.indicator == SQL_NULL_DATA) {
        j["is_null"] = true;
        return j;
    }
    if (p.indicator && (*p.indicator == SQL_DATA_AT_EXEC || *p.indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET)) {
        j["data_at_exec"] = true;
        return j;
    }
    if (size_t fixed = FixedSize(p.cType)) {
        length = static_cast<SQLLEN>(fixed);
    } else if (p.indicator && *p.indicator >= 0) {
        length = *p.indicator;
    } else if ((p.indicator == nullptr || *p.indicator == SQL_NTS) && p.cType == SQL_C_CHAR && p.value) {
        length = static_cast<SQLLEN>(std::strlen(static_cast<const char*>(p.value)));
    } else {
        length = p.bufferLength;
    }
    if (p.value && length > 0)
        j["data_hex"] = Hex(p.value, static_cast<size_t>(length));
    else
        j["data_hex"] = "";
    return j;
}

void CloseCursor(Stmt& stmt)
{
    stmt.result.reset();
    stmt.position = 0;
    stmt.reads.clear();
    stmt.lastColumn = 0;
}

// Drops what is left of the batch; gives how many statements never ran.
int CancelPending(Stmt& stmt)
{
    const int pending = static_cast<int>(stmt.Pending());
    stmt.batch.clear();
    stmt.nextStatement = 0;
    return pending;
}

// The result of the statement that ran last: its result set or none.
void SetResult(Stmt& stmt, std::shared_ptr<const ResultSet> result, SQLLEN rowCount)
{
    stmt.result = std::move(result);
    stmt.rowCount = rowCount;
    stmt.position = 0;
    stmt.fetchCalls = 0;
    stmt.reads.clear();
    stmt.lastColumn = 0;
    // A forward-only cursor is a default result set: its rows stream on the
    // connection. The other cursor types are server cursors.
    stmt.defaultResultSet = stmt.attrs[SQL_ATTR_CURSOR_TYPE] == SQL_CURSOR_FORWARD_ONLY;
}

// Carries out an entry of the scenario: its answer, result set and cut.
SQLRETURN PlayScript(Stmt& stmt, Call& call, const StatementScript& script)
{
    SQLRETURN rc = call.Play(script.execute);
    stmt.script = &script;
    if (Succeeded(rc)) {
        SetResult(stmt,
                  script.model != nullptr && std::strcmp(script.model, "sysfiles") == 0 ? SysfilesResult(script.files)
                                                                                        : script.result,
                  script.rowCount);
        if (!script.cutPath.empty()) {
            std::error_code error;
            std::filesystem::resize_file(script.cutPath, static_cast<uintmax_t>(script.cutSize), error);
            Json cut = {{"path", Bytes(script.cutPath)}, {"size", script.cutSize}};
            if (error) cut["error"] = error.message();
            call.out()["cut"] = std::move(cut);
        }
    } else if (rc == SQL_NO_DATA) {
        SetResult(stmt, nullptr, script.rowCount == -1 ? 0 : script.rowCount);
    } else {
        SetResult(stmt, nullptr, -1);
    }
    return rc;
}

const Answer* ScriptedStatement(const Scenario& scenario, int number)
{
    auto it = scenario.batch.statements.find(number);
    return it == scenario.batch.statements.end() ? nullptr : &it->second;
}

// Runs the next statement of the batch and describes it in info.
SQLRETURN RunStatement(Stmt& stmt, Call& call, Json& info)
{
    const Scenario& scenario = *stmt.scenario;
    const size_t count = stmt.batch.size();
    const int number = static_cast<int>(stmt.nextStatement) + 1;
    const std::string text = stmt.batch[stmt.nextStatement++];
    info = {{"number", number}, {"of", count}, {"text", Bytes(text)}};
    const bool several = count > 1;
    if (several && scenario.batch.dropAt == number) {
        DropLink(stmt, call);
        info["ran"] = false;
        return SQL_ERROR;
    }
    info["ran"] = true;
    stmt.script = nullptr;
    const Answer* scripted = several ? ScriptedStatement(scenario, number) : nullptr;
    if (scripted) {
        call.Wait(*scripted);
        call.PostAll(scripted->diagnostics);
        if (scripted->rc && !Succeeded(*scripted->rc) && *scripted->rc != SQL_NO_DATA) {
            info["matched"] = "batch";
            SetResult(stmt, nullptr, -1);
            return *scripted->rc;
        }
    }
    SQLRETURN rc;
    ModelOutcome outcome;
    if (const StatementScript* script = scenario.FindWhole(text)) {
        info["matched"] = MatchedJson(scenario, *script);
        rc = PlayScript(stmt, call, *script);
    } else if (RunModelStatement(scenario, stmt.dbc->database, text, outcome)) {
        info["matched"] = outcome.name;
        call.PostAll(outcome.diags);
        SetResult(stmt, Succeeded(outcome.rc) ? outcome.result : nullptr, -1);
        if (!outcome.cut.is_null()) call.out()["cut"] = outcome.cut;
        rc = outcome.rc;
    } else {
        info["matched"] = nullptr;
        rc = PlayScript(stmt, call, scenario.statementFallback);
    }
    if (scripted && scripted->rc && (Succeeded(rc) || rc == SQL_NO_DATA)) {
        rc = *scripted->rc;
        if (rc == SQL_NO_DATA) SetResult(stmt, nullptr, 0);
    } else if (scripted && !scripted->diagnostics.empty() && rc == SQL_SUCCESS) {
        rc = SQL_SUCCESS_WITH_INFO;
    }
    return rc;
}

void RecordRecovery(Stmt& stmt, Call& call)
{
    Json recovery = RecoveryJson(*stmt.scenario->server);
    if (!recovery.empty()) call.out()["recovery"] = std::move(recovery);
}

// Runs a text: whole, as an entry answers it, or statement by statement as
// the server does, giving the first statement's outcome.
SQLRETURN Execute(Stmt& stmt, Call& call, const std::string& text, const StatementScript* whole)
{
    if (stmt.result || stmt.Pending() > 0) {
        call.Post("24000", 0, "[standin]Invalid cursor state");
        return call.Return(SQL_ERROR);
    }
    if (LinkDown(stmt, call)) return call.Return(SQL_ERROR);
    if (stmt.dbc->BusyFor(&stmt)) {
        call.Post("HY000", 0, "[standin]Connection is busy with results for another hstmt");
        return call.Return(SQL_ERROR);
    }
    Json parameters = Json::array();
    for (const auto& [number, param] : stmt.params)
        parameters.push_back(ParameterJson(static_cast<SQLUSMALLINT>(number), param));
    call["parameters"] = std::move(parameters);
    call["cursor_type"] = stmt.attrs[SQL_ATTR_CURSOR_TYPE];

    SQLRETURN rc;
    if (whole) {
        call["matched"] = MatchedJson(*stmt.scenario, *whole);
        rc = PlayScript(stmt, call, *whole);
    } else {
        stmt.batch = SplitBatch(text);
        stmt.nextStatement = 0;
        // No server cursor opens on several statements: a default result set
        // it is, and the cursor attributes say so from now on.
        bool changed = false;
        if (stmt.batch.size() > 1 && stmt.attrs[SQL_ATTR_CURSOR_TYPE] != SQL_CURSOR_FORWARD_ONLY) {
            call.Post("01S02", 0, "[standin]Cursor type changed");
            stmt.attrs[SQL_ATTR_CURSOR_TYPE] = SQL_CURSOR_FORWARD_ONLY;
            stmt.attrs[SQL_ATTR_CURSOR_SCROLLABLE] = SQL_NONSCROLLABLE;
            stmt.attrs[SQL_ATTR_CONCURRENCY] = SQL_CONCUR_READ_ONLY;
            changed = true;
        }
        if (stmt.batch.empty()) {
            call["matched"] = "empty";
            stmt.script = nullptr;
            SetResult(stmt, nullptr, -1);
            rc = SQL_SUCCESS;
        } else {
            Json info;
            rc = RunStatement(stmt, call, info);
            call["matched"] = info.contains("matched") ? info["matched"] : Json(nullptr);
            call.out()["statement"] = std::move(info);
            RecordRecovery(stmt, call);
        }
        if (changed && (rc == SQL_SUCCESS || rc == SQL_NO_DATA)) rc = SQL_SUCCESS_WITH_INFO;
    }
    stmt.executed = Succeeded(rc) || rc == SQL_NO_DATA || stmt.Pending() > 0;
    call.out()["row_count"] = static_cast<int64_t>(stmt.rowCount);
    call.out()["result_set"] = stmt.result != nullptr;
    UpdateHold(stmt);
    return call.Return(rc);
}

// The statement text of SQLExecDirect and SQLPrepare, recorded; a null text
// is refused.
std::optional<std::string> StatementTextArgument(Call& call, const SQLCHAR* text, SQLINTEGER length)
{
    std::optional<std::string> value = call.TextArgument(text, length);
    if (!value) call.Post("HY009", 0, "[standin]Invalid use of null pointer");
    return value;
}

// The result set the statement describes: its open cursor's, or that of
// the statement it has prepared, run or not.
const ResultSet* Described(const Stmt& stmt)
{
    if (stmt.result) return stmt.result.get();
    if (stmt.preparedText && stmt.preparedScript) return stmt.preparedScript->result.get();
    return nullptr;
}

}  // namespace

void InitStatementAttributes(Stmt& stmt)
{
    const std::pair<SQLINTEGER, int64_t> defaults[] = {
        {SQL_ATTR_QUERY_TIMEOUT, 0},
        {SQL_ATTR_MAX_ROWS, 0},
        {SQL_ATTR_NOSCAN, SQL_NOSCAN_OFF},
        {SQL_ATTR_MAX_LENGTH, 0},
        {SQL_ATTR_ASYNC_ENABLE, 0},
        {SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN},
        {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY},
        {SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY},
        {SQL_ATTR_KEYSET_SIZE, 0},
        {SQL_ROWSET_SIZE, 1},
        {SQL_ATTR_SIMULATE_CURSOR, 0},
        {SQL_ATTR_RETRIEVE_DATA, SQL_RD_ON},
        {SQL_ATTR_USE_BOOKMARKS, SQL_UB_OFF},
        {SQL_ATTR_ENABLE_AUTO_IPD, SQL_FALSE},
        {SQL_ATTR_ROW_ARRAY_SIZE, 1},
        {SQL_ATTR_CURSOR_SCROLLABLE, SQL_NONSCROLLABLE},
        {SQL_ATTR_CURSOR_SENSITIVITY, SQL_UNSPECIFIED},
        {SQL_ATTR_METADATA_ID, SQL_FALSE},
        {SQL_ATTR_PARAM_BIND_TYPE, SQL_PARAM_BIND_BY_COLUMN},
        {SQL_ATTR_PARAMSET_SIZE, 1},
        {SQL_ATTR_FETCH_BOOKMARK_PTR, 0},
        {SQL_ATTR_PARAM_BIND_OFFSET_PTR, 0},
        {SQL_ATTR_PARAM_OPERATION_PTR, 0},
        {SQL_ATTR_PARAM_STATUS_PTR, 0},
        {SQL_ATTR_PARAMS_PROCESSED_PTR, 0},
        {SQL_ATTR_ROW_BIND_OFFSET_PTR, 0},
        {SQL_ATTR_ROW_OPERATION_PTR, 0},
        {SQL_ATTR_ROW_STATUS_PTR, 0},
        {SQL_ATTR_ROWS_FETCHED_PTR, 0},
    };
    for (const auto& [attribute, value] : defaults) stmt.attrs[attribute] = value;
    for (const auto& [attribute, script] : stmt.scenario->statementAttributes)
        if (script.initial && script.initial->is_number_integer())
            stmt.attrs[attribute] = script.initial->get<int64_t>();
}

}  // namespace standin

extern "C" {

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                 SQLINTEGER StringLength)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLSetStmtAttr", stmt);
    auto value = static_cast<int64_t>(reinterpret_cast<intptr_t>(Value));
    call["attribute"] = Attribute;
    call["value"] = value;
    call["string_length"] = StringLength;
    if (Attribute == SQL_ATTR_ROW_NUMBER || Attribute == SQL_ATTR_IMP_ROW_DESC ||
        Attribute == SQL_ATTR_IMP_PARAM_DESC) {
        call.Post("HY024", 0, "[standin]Invalid attribute value");
        return call.Return(SQL_ERROR);
    }
    SQLRETURN rc = SQL_SUCCESS;
    auto it = stmt->scenario->statementAttributes.find(Attribute);
    if (it != stmt->scenario->statementAttributes.end()) {
        rc = call.Play(it->second.set);
        if (it->second.setValue) value = *it->second.setValue;
    }
    if (!Succeeded(rc)) return call.Return(rc);
    if (Attribute == SQL_ATTR_CURSOR_TYPE && (value < 0 || value > static_cast<int64_t>(SQL_CURSOR_STATIC))) {
        call.Post("HY024", 0, "[standin]Invalid attribute value");
        return call.Return(SQL_ERROR);
    }
    // One row per fetch is all this driver does.
    if ((Attribute == SQL_ATTR_ROW_ARRAY_SIZE || Attribute == SQL_ROWSET_SIZE) && value != 1) {
        value = 1;
        call.Post("01S02", 0, "[standin]Option value changed");
        if (rc == SQL_SUCCESS) rc = SQL_SUCCESS_WITH_INFO;
    }
    stmt->attrs[Attribute] = value;
    if (Attribute == SQL_ATTR_CURSOR_TYPE)
        stmt->attrs[SQL_ATTR_CURSOR_SCROLLABLE] = value == SQL_CURSOR_FORWARD_ONLY ? SQL_NONSCROLLABLE : SQL_SCROLLABLE;
    call.out()["stored"] = value;
    return call.Return(rc);
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                 SQLINTEGER BufferLength, SQLINTEGER* StringLength)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLGetStmtAttr", stmt);
    call["attribute"] = Attribute;
    call["buffer_length"] = BufferLength;
    SQLRETURN rc = SQL_SUCCESS;
    auto script = stmt->scenario->statementAttributes.find(Attribute);
    if (script != stmt->scenario->statementAttributes.end()) {
        rc = call.Play(script->second.get);
        if (!Succeeded(rc)) return call.Return(rc);
    }
    if (Attribute >= SQL_ATTR_APP_ROW_DESC && Attribute <= SQL_ATTR_IMP_PARAM_DESC) {
        Desc* desc = stmt->descs[Attribute - SQL_ATTR_APP_ROW_DESC].get();
        SQLHDESC handle = desc;
        if (Value) std::memcpy(Value, &handle, sizeof handle);
        if (StringLength) *StringLength = sizeof handle;
        call.out()["value"] = desc->id;
        return call.Return(rc);
    }
    int64_t value;
    if (Attribute == SQL_ATTR_ROW_NUMBER) {
        long rows = stmt->result ? static_cast<long>(stmt->result->rows.size()) : 0;
        value = stmt->position >= 1 && stmt->position <= rows ? stmt->position : 0;
    } else if (stmt->attrs.count(Attribute)) {
        value = stmt->attrs[Attribute];
    } else {
        call.Post("HY092", 0, "[standin]Invalid attribute/option identifier");
        return call.Return(SQL_ERROR);
    }
    if (IsNarrowAttribute(Attribute)) {
        auto narrow = static_cast<SQLUINTEGER>(value);
        if (Value) std::memcpy(Value, &narrow, sizeof narrow);
        if (StringLength) *StringLength = sizeof narrow;
    } else {
        auto wide = static_cast<SQLULEN>(value);
        if (Value) std::memcpy(Value, &wide, sizeof wide);
        if (StringLength) *StringLength = sizeof wide;
    }
    call.out()["value"] = value;
    return call.Return(rc);
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLExecDirect", stmt);
    std::optional<std::string> text = StatementTextArgument(call, StatementText, TextLength);
    if (!text) return call.Return(SQL_ERROR);
    if (!stmt->result && stmt->Pending() == 0) {
        stmt->preparedText.reset();
        stmt->preparedScript = nullptr;
    }
    return Execute(*stmt, call, *text, stmt->scenario->FindWhole(*text));
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLPrepare", stmt);
    std::optional<std::string> text = StatementTextArgument(call, StatementText, TextLength);
    if (!text) return call.Return(SQL_ERROR);
    if (stmt->result || stmt->Pending() > 0) {
        call.Post("24000", 0, "[standin]Invalid cursor state");
        return call.Return(SQL_ERROR);
    }
    if (LinkDown(*stmt, call)) return call.Return(SQL_ERROR);
    // A text no entry answers whole runs statement by statement at SQLExecute.
    const StatementScript* whole = stmt->scenario->FindWhole(*text);
    call["matched"] = whole ? MatchedJson(*stmt->scenario, *whole) : Json(nullptr);
    SQLRETURN rc = call.Play((whole ? *whole : stmt->scenario->statementFallback).prepare);
    stmt->executed = false;
    stmt->rowCount = -1;
    if (Succeeded(rc)) {
        stmt->preparedText = *text;
        stmt->preparedScript = whole;
    } else {
        stmt->preparedText.reset();
        stmt->preparedScript = nullptr;
    }
    return call.Return(rc);
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLExecute", stmt);
    if (!stmt->preparedText) {
        call.Post("HY010", 0, "[standin]Function sequence error");
        return call.Return(SQL_ERROR);
    }
    call["text"] = Bytes(*stmt->preparedText);
    return Execute(*stmt, call, *stmt->preparedText, stmt->preparedScript);
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT StatementHandle, SQLUSMALLINT ParameterNumber, SQLSMALLINT InputOutputType,
                                   SQLSMALLINT ValueType, SQLSMALLINT ParameterType, SQLULEN ColumnSize,
                                   SQLSMALLINT DecimalDigits, SQLPOINTER ParameterValuePtr, SQLLEN BufferLength,
                                   SQLLEN* StrLen_or_IndPtr)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLBindParameter", stmt);
    call["number"] = ParameterNumber;
    call["io_type"] = InputOutputType;
    call["c_type"] = ValueType;
    call["sql_type"] = ParameterType;
    call["column_size"] = static_cast<uint64_t>(ColumnSize);
    call["decimal_digits"] = DecimalDigits;
    call["value_null"] = ParameterValuePtr == nullptr;
    call["buffer_length"] = static_cast<int64_t>(BufferLength);
    call["indicator_null"] = StrLen_or_IndPtr == nullptr;
    call["indicator"] = StrLen_or_IndPtr ? Json(static_cast<int64_t>(*StrLen_or_IndPtr)) : Json(nullptr);
    if (ParameterNumber < 1) {
        call.Post("07009", 0, "[standin]Invalid descriptor index");
        return call.Return(SQL_ERROR);
    }
    stmt->params[ParameterNumber] = Param{InputOutputType, ValueType,         ParameterType, ColumnSize,
                                          DecimalDigits,   ParameterValuePtr, BufferLength,  StrLen_or_IndPtr};
    return call.Return(SQL_SUCCESS);
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle, SQLLEN* RowCount)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLRowCount", stmt);
    call["row_count_null"] = RowCount == nullptr;
    if (RowCount) *RowCount = stmt->rowCount;
    call.out()["row_count"] = static_cast<int64_t>(stmt->rowCount);
    return call.Return(SQL_SUCCESS);
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLNumResultCols", stmt);
    const ResultSet* result = Described(*stmt);
    auto count = static_cast<SQLSMALLINT>(result ? result->columns.size() : 0);
    if (ColumnCount) *ColumnCount = count;
    call.out()["count"] = count;
    return call.Return(SQL_SUCCESS);
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLCHAR* ColumnName,
                                 SQLSMALLINT BufferLength, SQLSMALLINT* NameLengthPtr, SQLSMALLINT* DataTypePtr,
                                 SQLULEN* ColumnSizePtr, SQLSMALLINT* DecimalDigitsPtr, SQLSMALLINT* NullablePtr)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLDescribeCol", stmt);
    call["column"] = ColumnNumber;
    call["buffer_length"] = BufferLength;
    call["name_null"] = ColumnName == nullptr;
    const ResultSet* result = Described(*stmt);
    if (result == nullptr) {
        if (stmt->executed || stmt->preparedText)
            call.Post("07005", 0, "[standin]Prepared statement is not a cursor");
        else
            call.Post("HY010", 0, "[standin]Function sequence error");
        return call.Return(SQL_ERROR);
    }
    if (ColumnNumber < 1 || ColumnNumber > result->columns.size()) {
        call.Post("07009", 0, "[standin]Invalid descriptor index");
        return call.Return(SQL_ERROR);
    }
    if (BufferLength < 0) {
        call.Post("HY090", 0, "[standin]Invalid string or buffer length");
        return call.Return(SQL_ERROR);
    }
    const Column& column = result->columns[ColumnNumber - 1];
    SQLRETURN rc = SQL_SUCCESS;
    if (column.describe) {
        rc = call.Play(*column.describe);
        if (!Succeeded(rc)) return call.Return(rc);
    }
    bool fits = PutText(column.name, ColumnName, BufferLength);
    if (NameLengthPtr) *NameLengthPtr = static_cast<SQLSMALLINT>(column.name.size());
    if (DataTypePtr) *DataTypePtr = column.type;
    if (ColumnSizePtr) *ColumnSizePtr = column.size;
    if (DecimalDigitsPtr) *DecimalDigitsPtr = column.digits;
    if (NullablePtr) *NullablePtr = column.nullable;
    if (ColumnName) call.out()["name"] = Bytes(column.name.substr(0, BufferLength > 0 ? BufferLength - 1 : 0));
    call.out()["name_length"] = column.name.size();
    call.out()["data_type"] = column.type;
    call.out()["column_size"] = static_cast<uint64_t>(column.size);
    call.out()["decimal_digits"] = column.digits;
    call.out()["nullable"] = column.nullable;
    if (!fits) {
        call.Post("01004", 0, "[standin]String data, right truncated");
        if (rc == SQL_SUCCESS) rc = SQL_SUCCESS_WITH_INFO;
    }
    return call.Return(rc);
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLFreeStmt", stmt);
    call["option"] = Option;
    switch (Option) {
    case SQL_CLOSE: {
        // Closing discards the results still to come: those statements never run.
        if (int cancelled = CancelPending(*stmt)) call.out()["cancelled"] = cancelled;
        CloseCursor(*stmt);
        UpdateHold(*stmt);
        return call.Return(SQL_SUCCESS);
    }
    case SQL_DROP: {
        if (int cancelled = CancelPending(*stmt)) call.out()["cancelled"] = cancelled;
        stmt->dbc->Remove(stmt);
        call.Detach();
        delete stmt;
        return call.Return(SQL_SUCCESS);
    }
    case SQL_UNBIND:
        return call.Return(SQL_SUCCESS);
    case SQL_RESET_PARAMS:
        stmt->params.clear();
        return call.Return(SQL_SUCCESS);
    default:
        call.Post("HY092", 0, "[standin]Invalid attribute/option identifier");
        return call.Return(SQL_ERROR);
    }
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT StatementHandle)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLCloseCursor", stmt);
    if (!stmt->result && stmt->Pending() == 0) {
        call.Post("24000", 0, "[standin]Invalid cursor state");
        return call.Return(SQL_ERROR);
    }
    if (int cancelled = CancelPending(*stmt)) call.out()["cancelled"] = cancelled;
    CloseCursor(*stmt);
    UpdateHold(*stmt);
    return call.Return(SQL_SUCCESS);
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT StatementHandle)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    Call call("SQLMoreResults", stmt);
    if (LinkDown(*stmt, call)) return call.Return(SQL_ERROR);
    CloseCursor(*stmt);
    if (stmt->Pending() == 0) {
        CancelPending(*stmt);
        UpdateHold(*stmt);
        return call.Return(SQL_NO_DATA);
    }
    Json info;
    SQLRETURN rc = RunStatement(*stmt, call, info);
    // Here SQL_NO_DATA would mean the end of the batch: a statement that
    // touched no row is a result all the same.
    if (rc == SQL_NO_DATA) rc = SQL_SUCCESS;
    call.out()["statement"] = std::move(info);
    RecordRecovery(*stmt, call);
    call.out()["row_count"] = static_cast<int64_t>(stmt->rowCount);
    call.out()["result_set"] = stmt->result != nullptr;
    UpdateHold(*stmt);
    return call.Return(rc);
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle)
{
    Stmt* stmt = AsStmt(StatementHandle);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // May come from another thread while a call on the statement waits, so
    // it leaves the statement's records alone.
    Call call("SQLCancel", stmt, true);
    return call.Return(SQL_SUCCESS);
}

}  // extern "C"
