// The stand-in driver through the real driver manager: what it answers to
// scripted scenarios and what it records. Needs ODBCSYSINI (with the
// "SQL Server" driver registered), STANDIN_SCENARIO and STANDIN_JOURNAL.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/support/standin_support.h"
#include "tests/support/test_files.h"

using standin::Json;

namespace {

const std::string kLogin = "driver={sql server};server=box;database=Brenvalottidb;uid=sa;pwd=secret";
const std::string kTrusted =
    "Driver=SQL Server;Server=box;Database=Brenvalottidb;Trusted_Connection=Yes;Connect Timeout=90";

struct Diag {
    std::string state;
    SQLINTEGER native;
    std::string message;
};

std::vector<Diag> Diags(SQLSMALLINT type, SQLHANDLE handle)
{
    std::vector<Diag> diags;
    for (SQLSMALLINT i = 1; i < 50; ++i) {
        SQLCHAR state[6] = {}, message[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
        diags.push_back({reinterpret_cast<char*>(state), native, reinterpret_cast<char*>(message)});
    }
    return diags;
}

const Diag* FindDiag(const std::vector<Diag>& diags, const std::string& state)
{
    for (const auto& diag : diags)
        if (diag.state == state) return &diag;
    return nullptr;
}

SQLCHAR* Sql(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

class StandinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::ClearJournal();
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    }
    void TearDown() override
    {
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }

    SQLRETURN Connect(const std::string& text)
    {
        SQLCHAR out[1024];
        SQLSMALLINT length = 0;
        return SQLDriverConnect(dbc, nullptr, Sql(text), static_cast<SQLSMALLINT>(text.size()), out, sizeof out,
                                &length, SQL_DRIVER_NOPROMPT);
    }

    // Connects under the scenario and allocates a statement with the cursor type.
    void Open(const Json& scenario, SQLULEN cursorType = SQL_CURSOR_KEYSET_DRIVEN)
    {
        standin::WriteScenario(scenario);
        ASSERT_EQ(Connect(kLogin), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
        ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursorType), 0), SQL_SUCCESS);
    }

    SQLRETURN Exec(const std::string& text)
    {
        return SQLExecDirect(stmt, Sql(text), static_cast<SQLINTEGER>(text.size()));
    }

    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
};

// ---------------------------------------------------------------- connecting

using StandinConnect = StandinTest;

TEST_F(StandinConnect, AcceptedLoginGetsItsTextBackAndIsJournaled)
{
    standin::WriteScenario(Json::parse(R"({"logins": [{"uid": "sa", "pwd": "secret"}],
                                           "databases": ["BrenvalottiDB", "master"]})"));
    SQLCHAR out[1024] = {};
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQLDriverConnect(dbc, nullptr, Sql(kLogin), static_cast<SQLSMALLINT>(kLogin.size()), out, sizeof out,
                               &length, SQL_DRIVER_NOPROMPT),
              SQL_SUCCESS);
    EXPECT_EQ(reinterpret_cast<char*>(out), kLogin);
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(kLogin.size()));

    auto calls = standin::ReadCalls("SQLDriverConnect");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["text"], kLogin);
    EXPECT_EQ(calls[0]["text_length"], kLogin.size());
    EXPECT_EQ(calls[0]["buffer_length"], 1024);
    EXPECT_EQ(calls[0]["rc"], SQL_SUCCESS);
}

TEST_F(StandinConnect, LoginChecksAndScriptedAnswers)
{
    struct Case {
        const char* name;
        const char* scenario;
        std::string text;
        SQLRETURN rc;
        const char* state;  // a record the driver manager must hold, or null
        SQLINTEGER native;
    };
    const Case cases[] = {
        {"wrong password", R"({"logins": [{"uid": "sa", "pwd": "secret"}]})",
         "driver={sql server};server=box;database=x;uid=sa;pwd=wrong", SQL_ERROR, "28000", 18456},
        {"unknown database", R"({"databases": ["master"]})", kLogin, SQL_ERROR, "42000", 4060},
        {"database name in other case", R"({"databases": ["BRENVALOTTIDB"]})", kLogin, SQL_SUCCESS, nullptr, 0},
        {"trusted refused", R"({"trusted": false})", kTrusted, SQL_ERROR, "28000", 18452},
        {"trusted accepted", R"({"logins": []})", kTrusted, SQL_SUCCESS, nullptr, 0},
        {"braced password", R"({"logins": [{"uid": "sa", "pwd": "a;b}c"}]})",
         "driver={sql server};server=box;UID=sa;PWD={a;b}}c}", SQL_SUCCESS, nullptr, 0},
        {"scripted failure", R"({"connect": {"rc": -1, "diagnostics":
             [{"state": "08001", "native": 17, "message": "no server"}]}})",
         kLogin, SQL_ERROR, "08001", 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin::WriteScenario(Json::parse(c.scenario));
        EXPECT_EQ(Connect(c.text), c.rc);
        auto diags = Diags(SQL_HANDLE_DBC, dbc);
        if (c.state) {
            const Diag* diag = FindDiag(diags, c.state);
            ASSERT_NE(diag, nullptr);
            EXPECT_EQ(diag->native, c.native);
        }
        SQLDisconnect(dbc);
    }
}

TEST_F(StandinConnect, InformationalRecordsReachTheCallerAndLongMessagesAreCut)
{
    standin::WriteScenario(Json::parse(R"({"connect": {"rc": 1, "diagnostics": [
        {"state": "01000", "native": 5701, "message": "Changed database context to 'Brenvalottidb'."},
        {"state": "01000", "native": 5703, "message": "Changed language setting to us_english."},
        {"state": "01000", "native": 1, "message": {"repeat": "m", "count": 600}}]}})"));
    ASSERT_EQ(Connect(kLogin), SQL_SUCCESS_WITH_INFO);
    auto diags = Diags(SQL_HANDLE_DBC, dbc);
    std::set<SQLINTEGER> natives;
    for (const auto& diag : diags) {
        natives.insert(diag.native);
        if (diag.native == 1) {
            EXPECT_EQ(diag.message, std::string(511, 'm'));
        }
    }
    EXPECT_EQ(natives.count(5701) + natives.count(5703) + natives.count(1), 3u);
}

TEST_F(StandinConnect, CompletedTextTooLongForTheBufferIsCutWithInfo)
{
    standin::WriteScenario(Json::parse(R"({"connect": {"out_text": {"repeat": "k=v;", "count": 500}}})"));
    SQLCHAR out[1024];
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQLDriverConnect(dbc, nullptr, Sql(kLogin), SQL_NTS, out, sizeof out, &length, SQL_DRIVER_NOPROMPT),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(length, 2000);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(out)), 1023u);
    EXPECT_NE(FindDiag(Diags(SQL_HANDLE_DBC, dbc), "01004"), nullptr);
    EXPECT_EQ(standin::ReadCalls("SQLDriverConnect")[0]["text_length"], SQL_NTS);
}

TEST_F(StandinConnect, DelayedConnectRecordsItsWaitFirst)
{
    standin::WriteScenario(Json::parse(R"({"connect": {"delay_ms": 200}})"));
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Connect(kLogin), SQL_SUCCESS);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    auto journal = standin::ReadJournal();
    auto waits = standin::Calls(journal, "wait");
    auto connects = standin::Calls(journal, "SQLDriverConnect");
    ASSERT_EQ(waits.size(), 1u);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(waits[0]["call"], "SQLDriverConnect");
    EXPECT_EQ(waits[0]["delay_ms"], 200);
    EXPECT_LT(waits[0]["seq"].get<int64_t>(), connects[0]["seq"].get<int64_t>());
}

TEST_F(StandinConnect, HeldConnectAnswersOnlyOnceItsReleaseFileIsThere)
{
    const standin::ReleaseFile release("connect");
    Json scenario;
    scenario["connect"]["release_file"] = release.Path();
    standin::WriteScenario(scenario);
    SQLRETURN rc = SQL_ERROR;
    std::thread connecting([&] { rc = Connect(kLogin); });
    bool waiting = false;
    for (int i = 0; i < 1000 && !waiting; ++i) {
        waiting = !standin::ReadCalls("wait").empty();
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(waiting) << "the call has arrived";
    EXPECT_TRUE(standin::ReadCalls("SQLDriverConnect").empty()) << "and waits";
    release.Release();
    connecting.join();
    EXPECT_EQ(rc, SQL_SUCCESS);
    auto journal = standin::ReadJournal();
    auto waits = standin::Calls(journal, "wait");
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0]["release_file"], release.Path());
    EXPECT_EQ(standin::Calls(journal, "SQLDriverConnect").size(), 1u);

    scenario["connect"]["release_file"] = "relative/path";
    standin::WriteScenario(scenario);
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    EXPECT_EQ(Connect(kLogin), SQL_ERROR);
    const std::vector<Diag> diags = Diags(SQL_HANDLE_DBC, dbc);
    const Diag* diag = FindDiag(diags, "HY000");
    ASSERT_NE(diag, nullptr);
    EXPECT_NE(diag->message.find("scenario.connect.release_file: must be an absolute Unix path"), std::string::npos)
        << diag->message;
}

TEST_F(StandinConnect, ScenarioIsReadAgainAtEveryConnect)
{
    standin::WriteScenario(Json::object());
    ASSERT_EQ(Connect(kLogin), SQL_SUCCESS);
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    standin::WriteScenario(Json::parse(R"({"connect": {"rc": -1}})"));
    EXPECT_EQ(Connect(kLogin), SQL_ERROR);
}

TEST_F(StandinConnect, MisspeltScenarioKeyFailsTheConnectNamingIt)
{
    standin::WriteScenario(Json::parse(R"({"statments": []})"));
    EXPECT_EQ(Connect(kLogin), SQL_ERROR);
    auto diags = Diags(SQL_HANDLE_DBC, dbc);
    const Diag* diag = FindDiag(diags, "HY000");
    ASSERT_NE(diag, nullptr);
    EXPECT_NE(diag->message.find("statments"), std::string::npos);
}

TEST_F(StandinConnect, MalformedByteValueFailsTheConnectNamingIt)
{
    const struct {
        const char* value;
        const char* reason;
    } cases[] = {
        {R"({"count": 3})", R"(message: "count" needs "repeat")"},
        {R"({"repeat": "ab"})", R"(message: "repeat" needs "count")"},
        {R"({"hex": "4"})", "message.hex: needs an even number of digits"},
        {R"({"hex": "41", "count": 1})", R"(message: unknown key "count")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Json scenario = Json::parse(R"({"connect": {"diagnostics": [{"state": "01000"}]}})");
        scenario["connect"]["diagnostics"][0]["message"] = Json::parse(c.value);
        standin::WriteScenario(scenario);
        EXPECT_EQ(Connect(kLogin), SQL_ERROR);
        auto diags = Diags(SQL_HANDLE_DBC, dbc);
        const Diag* diag = FindDiag(diags, "HY000");
        ASSERT_NE(diag, nullptr);
        EXPECT_NE(diag->message.find(std::string("scenario.connect.diagnostics[0].") + c.reason), std::string::npos)
            << diag->message;
    }
}

// ---------------------------------------------------------------- connection attributes, transactions

TEST_F(StandinConnect, AttributesSetBeforeConnectArriveAndAreRemembered)
{
    standin::WriteScenario(Json::parse(R"({
        "connection_attributes": {"102": {"set": {"rc": -1, "diagnostics": [{"state": "HY000", "message": "no"}]}}},
        "end_tran": {"commit": {"rc": 1, "diagnostics": [{"state": "01000", "message": "committed"}]}}})"));
    ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(500), 0), SQL_SUCCESS);
    ASSERT_EQ(Connect(kLogin), SQL_SUCCESS);

    SQLUINTEGER value = 0;
    SQLINTEGER length = 0;
    ASSERT_EQ(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT, &value, SQL_IS_UINTEGER, &length), SQL_SUCCESS);
    EXPECT_EQ(value, 500u);
    EXPECT_EQ(
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER),
        SQL_ERROR);
    ASSERT_EQ(SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &value, SQL_IS_UINTEGER, &length), SQL_SUCCESS);
    EXPECT_EQ(value, static_cast<SQLUINTEGER>(SQL_AUTOCOMMIT_ON));
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS);

    auto journal = standin::ReadJournal();
    auto sets = standin::Calls(journal, "SQLSetConnectAttr");
    auto connect = standin::Calls(journal, "SQLDriverConnect").at(0);
    ASSERT_GE(sets.size(), 1u);
    EXPECT_EQ(sets[0]["attribute"], SQL_ATTR_CONNECTION_TIMEOUT);
    EXPECT_EQ(sets[0]["value"], 500);
    EXPECT_EQ(sets[0]["connected"], false);
    EXPECT_LT(sets[0]["seq"].get<int64_t>(), connect["seq"].get<int64_t>());
    auto tran = standin::Calls(journal, "SQLEndTran");
    ASSERT_EQ(tran.size(), 2u);
    EXPECT_EQ(tran[0]["completion"], SQL_COMMIT);
    EXPECT_EQ(tran[1]["completion"], SQL_ROLLBACK);
}

// ---------------------------------------------------------------- browsing

TEST_F(StandinConnect, BrowseAnswersPerRequestAndCutsLongAnswers)
{
    standin::WriteScenario(Json::parse(R"({"browse": [
        {"text": "Driver={SQL Server};SERVER=alpha;UID=sa;PWD=", "rc": 0,
         "answer": {"repeat": "D", "count": 3000}},
        {"contains": "SQL Server", "answer": "SERVER:Server={alpha,beta};UID:Login ID=?;PWD:Password=?"}]})"));
    SQLCHAR out[2048];
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQLBrowseConnect(dbc, Sql("Driver={SQL Server}"), SQL_NTS, out, sizeof out, &length), SQL_NEED_DATA);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "SERVER:Server={alpha,beta};UID:Login ID=?;PWD:Password=?");

    ASSERT_EQ(
        SQLBrowseConnect(dbc, Sql("Driver={SQL Server};SERVER=alpha;UID=sa;PWD="), SQL_NTS, out, sizeof out, &length),
        SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(length, 3000);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), std::string(2047, 'D'));
    EXPECT_NE(FindDiag(Diags(SQL_HANDLE_DBC, dbc), "01004"), nullptr);

    // Connected now: a further browse is refused.
    EXPECT_EQ(SQLBrowseConnect(dbc, Sql("Driver={SQL Server}"), SQL_NTS, out, sizeof out, &length), SQL_ERROR);
    EXPECT_NE(FindDiag(Diags(SQL_HANDLE_DBC, dbc), "08002"), nullptr);

    auto calls = standin::ReadCalls("SQLBrowseConnect");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0]["text"], "Driver=SQL Server;");
    EXPECT_EQ(calls[1]["text"], "Driver={SQL Server};SERVER=alpha;UID=sa;PWD=");
}

// ---------------------------------------------------------------- statements

using StandinStatement = StandinTest;

TEST_F(StandinStatement, ExecutionOutcomesFollowTheScript)
{
    Open(Json::parse(R"({"statements": [
        {"text": "info", "rc": 1, "diagnostics": [{"state": "01000", "native": 5701, "message": "context"}]},
        {"text": "update none", "rc": 100},
        {"text": "update three", "row_count": 3},
        {"text": "broken", "rc": -1, "diagnostics": [{"state": "23000", "native": 2627, "message": "dup"}]},
        {"contains": "sysfiles", "columns": ["name"]}]})"));
    struct Case {
        std::string text;
        SQLRETURN rc;
        SQLLEN rowCount;
        const char* state;
    };
    const Case cases[] = {
        {"info", SQL_SUCCESS_WITH_INFO, -1, "01000"}, {"update none", SQL_NO_DATA, 0, nullptr},
        {"update three", SQL_SUCCESS, 3, nullptr},    {"broken", SQL_ERROR, -1, "23000"},
        {"something else", SQL_ERROR, -1, "42000"},   {"select * from [x].[dbo].[sysfiles]", SQL_SUCCESS, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Exec(c.text), c.rc);
        if (c.state) {
            EXPECT_NE(FindDiag(Diags(SQL_HANDLE_STMT, stmt), c.state), nullptr);
        }
        if (c.rc != SQL_ERROR) {
            SQLLEN rowCount = 99;
            EXPECT_EQ(SQLRowCount(stmt, &rowCount), SQL_SUCCESS);
            EXPECT_EQ(rowCount, c.rowCount);
        }
        SQLFreeStmt(stmt, SQL_CLOSE);
    }
    auto execs = standin::ReadCalls("SQLExecDirect");
    ASSERT_EQ(execs.size(), 6u);
    EXPECT_EQ(execs[5]["text"], "select * from [x].[dbo].[sysfiles]");
    EXPECT_EQ(execs[5]["text_length"], 34);
    EXPECT_EQ(execs[5]["matched"], 4);
    EXPECT_EQ(execs[4]["matched"], nullptr);
}

TEST_F(StandinStatement, ColumnDescriptionTruncatesLongNamesLikeOdbc)
{
    Open(Json::parse(R"({"statements": [{"text": "q", "columns": [
        {"name": "fileid", "type": 5, "size": 5, "nullable": 0},
        {"name": "name", "type": -9, "size": 128, "nullable": 2},
        {"name": {"repeat": "c", "count": 300}, "type": 4, "size": 10},
        {"name": "broken", "describe": {"rc": -1, "diagnostics": [{"state": "HY000", "message": "x"}]}}]}]})"));
    ASSERT_EQ(Exec("q"), SQL_SUCCESS);
    SQLSMALLINT count = 0;
    ASSERT_EQ(SQLNumResultCols(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 4);

    SQLCHAR name[255];
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    ASSERT_EQ(SQLDescribeCol(stmt, 2, name, sizeof name, &nameLength, &type, &size, &digits, &nullable), SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(name), "name");
    EXPECT_EQ(type, -9);
    EXPECT_EQ(size, 128u);
    EXPECT_EQ(nullable, SQL_NULLABLE_UNKNOWN);

    EXPECT_EQ(SQLDescribeCol(stmt, 3, name, sizeof name, &nameLength, &type, &size, &digits, &nullable),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(nameLength, 300);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), std::string(254, 'c'));
    EXPECT_NE(FindDiag(Diags(SQL_HANDLE_STMT, stmt), "01004"), nullptr);
    EXPECT_EQ(SQLDescribeCol(stmt, 3, nullptr, 0, &nameLength, &type, &size, &digits, &nullable), SQL_SUCCESS);
    EXPECT_EQ(type, SQL_INTEGER);

    EXPECT_EQ(SQLDescribeCol(stmt, 4, name, sizeof name, &nameLength, &type, &size, &digits, &nullable), SQL_ERROR);
    EXPECT_EQ(SQLDescribeCol(stmt, 5, name, sizeof name, &nameLength, &type, &size, &digits, &nullable), SQL_ERROR);
    EXPECT_NE(FindDiag(Diags(SQL_HANDLE_STMT, stmt), "07009"), nullptr);
}

TEST_F(StandinStatement, ScriptedCursorTypeChangeIsRemembered)
{
    standin::WriteScenario(Json::parse(R"({
        "statement_attributes": {"6": {"set": {"rc": 1, "value": 3,
            "diagnostics": [{"state": "01S02", "message": "Cursor type changed"}]}}},
        "statements": [{"text": "q", "columns": ["a"]}]})"));
    ASSERT_EQ(Connect(kLogin), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_KEYSET_DRIVEN), 0),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_NE(FindDiag(Diags(SQL_HANDLE_STMT, stmt), "01S02"), nullptr);
    SQLULEN type = 0;
    ASSERT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, &type, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(type, static_cast<SQLULEN>(SQL_CURSOR_STATIC));
    ASSERT_EQ(Exec("q"), SQL_SUCCESS);
    EXPECT_EQ(standin::ReadCalls("SQLExecDirect").at(0)["cursor_type"], SQL_CURSOR_STATIC);
}

TEST_F(StandinStatement, PreparedParametersAreRecordedAtExecution)
{
    Open(Json::parse(R"({"statements": [{"text": "insert ?, ?", "row_count": 1},
                                        {"text": "bad", "prepare": {"rc": -1}}]})"));
    EXPECT_EQ(SQLPrepare(stmt, Sql("bad"), SQL_NTS), SQL_ERROR);
    ASSERT_EQ(SQLPrepare(stmt, Sql("insert ?, ?"), SQL_NTS), SQL_SUCCESS);
    unsigned char bytes[3] = {1, 2, 0};
    SQLLEN first = 3, second = 0;
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 3, 0, bytes, 3, &first),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 0, 0, nullptr, 0, &second),
              SQL_SUCCESS);
    EXPECT_EQ(SQLBindParameter(stmt, 0, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 3, 0, bytes, 3, &first),
              SQL_ERROR);
    bytes[2] = 9;  // the value at execution counts, not the one at binding
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS);

    auto journal = standin::ReadJournal();
    auto binds = standin::Calls(journal, "SQLBindParameter");
    ASSERT_GE(binds.size(), 2u);
    EXPECT_EQ(binds[0]["number"], 1);
    EXPECT_EQ(binds[0]["io_type"], SQL_PARAM_INPUT);
    EXPECT_EQ(binds[0]["c_type"], SQL_C_BINARY);
    EXPECT_EQ(binds[0]["sql_type"], SQL_LONGVARBINARY);
    EXPECT_EQ(binds[0]["column_size"], 3);
    EXPECT_EQ(binds[0]["buffer_length"], 3);
    EXPECT_EQ(binds[0]["indicator"], 3);
    EXPECT_EQ(binds[1]["value_null"], true);
    auto prepares = standin::Calls(journal, "SQLPrepare");
    ASSERT_EQ(prepares.size(), 2u);
    EXPECT_EQ(prepares[1]["text_length"], SQL_NTS);
    auto executes = standin::Calls(journal, "SQLExecute");
    ASSERT_EQ(executes.size(), 1u);
    EXPECT_EQ(executes[0]["text"], "insert ?, ?");
    const Json& parameters = executes[0]["parameters"];
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0]["data_hex"], "010209");
    EXPECT_EQ(parameters[0]["indicator"], 3);
    EXPECT_EQ(parameters[1]["data_null"], true);
    EXPECT_EQ(parameters[1]["indicator"], 0);
    EXPECT_EQ(parameters[1]["data_hex"], "");
}

// ---------------------------------------------------------------- cursor movement

const char* const kThreeRows = R"({"statements": [
    {"text": "three", "columns": [{"name": "id", "type": 4}], "rows": [[1], [2], [3]],
     "fetch_calls": {"9": {"rc": 1, "diagnostics": [{"state": "01S01", "message": "row warning"}]}}},
    {"text": "none", "columns": [{"name": "id", "type": 4}], "rows": []}]})";

int32_t CurrentId(SQLHSTMT stmt)
{
    int32_t id = -1;
    SQLLEN indicator = 0;
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &id, sizeof id, &indicator), SQL_SUCCESS);
    return id;
}

TEST_F(StandinStatement, ScrollableCursorMovesByOdbcRules)
{
    Open(Json::parse(kThreeRows));
    ASSERT_EQ(Exec("three"), SQL_SUCCESS);
    struct Step {
        SQLSMALLINT orientation;
        SQLLEN offset;
        SQLRETURN rc;
        int32_t id;  // the row's id after a successful move
    };
    const Step steps[] = {
        {SQL_FETCH_FIRST, 0, SQL_SUCCESS, 1},          {SQL_FETCH_NEXT, 0, SQL_SUCCESS, 2},
        {SQL_FETCH_NEXT, 0, SQL_SUCCESS, 3},           {SQL_FETCH_NEXT, 0, SQL_NO_DATA, 0},
        {SQL_FETCH_PRIOR, 0, SQL_SUCCESS, 3},          {SQL_FETCH_LAST, 0, SQL_SUCCESS, 3},
        {SQL_FETCH_PRIOR, 0, SQL_SUCCESS, 2},          {SQL_FETCH_ABSOLUTE, 0, SQL_NO_DATA, 0},
        {SQL_FETCH_NEXT, 0, SQL_SUCCESS_WITH_INFO, 1},  // the scripted ninth call
        {SQL_FETCH_ABSOLUTE, -1, SQL_SUCCESS, 3},      {SQL_FETCH_ABSOLUTE, 4, SQL_NO_DATA, 0},
        {SQL_FETCH_ABSOLUTE, -4, SQL_NO_DATA, 0},      {SQL_FETCH_RELATIVE, 2, SQL_SUCCESS, 2},
        {SQL_FETCH_RELATIVE, -1, SQL_SUCCESS, 1},      {SQL_FETCH_PRIOR, 0, SQL_NO_DATA, 0},
    };
    int number = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE("fetch call " + std::to_string(++number));
        ASSERT_EQ(SQLFetchScroll(stmt, step.orientation, step.offset), step.rc);
        if (step.rc != SQL_NO_DATA) {
            EXPECT_EQ(CurrentId(stmt), step.id);
        }
    }
}

TEST_F(StandinStatement, ForwardOnlyCursorRefusesAllButNext)
{
    Open(Json::parse(kThreeRows), SQL_CURSOR_FORWARD_ONLY);
    ASSERT_EQ(Exec("three"), SQL_SUCCESS);
    EXPECT_EQ(SQLFetchScroll(stmt, SQL_FETCH_FIRST, 0), SQL_ERROR);
    EXPECT_NE(FindDiag(Diags(SQL_HANDLE_STMT, stmt), "HY106"), nullptr);
    ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0), SQL_SUCCESS);
    EXPECT_EQ(CurrentId(stmt), 1);
    ASSERT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLCloseCursor(stmt), SQL_ERROR);  // no cursor open any more

    ASSERT_EQ(Exec("none"), SQL_SUCCESS);
    EXPECT_EQ(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0), SQL_NO_DATA);
    EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA);
}

// ---------------------------------------------------------------- column values

struct Piece {
    SQLLEN bufferLength;
    SQLRETURN rc;
    std::optional<SQLLEN> indicator;   // absent: left as it was
    std::optional<std::string> bytes;  // what the buffer holds at its start
};

struct ValueCase {
    const char* name;
    Json cell;
    int sqlType;
    SQLSMALLINT cType;
    std::vector<Piece> pieces;
};

TEST_F(StandinStatement, GetDataDeliversPiecesByOdbcRules)
{
    const std::string gbk = "字节";  // GBK bytes, not valid UTF-8
    Json q = Json::parse(R"({"repeat": "q", "count": 300, "calls": {"2": {"rc": -1,
        "diagnostics": [{"state": "08S01", "message": "link failure"}]}}})");
    const std::vector<ValueCase> cases = {
        {"254 bytes in one call",
         Json{{"repeat", "a"}, {"count", 254}},
         SQL_VARCHAR,
         SQL_C_CHAR,
         {{255, SQL_SUCCESS, 254, std::string(254, 'a')}, {255, SQL_NO_DATA, std::nullopt, std::nullopt}}},
        {"255 bytes in two",
         Json{{"repeat", "a"}, {"count", 255}},
         SQL_VARCHAR,
         SQL_C_CHAR,
         {{255, SQL_SUCCESS_WITH_INFO, 255, std::string(254, 'a') + '\0'},
          {255, SQL_SUCCESS, 1, std::string("a\0", 2)}}},
        {"300 bytes",
         Json{{"repeat", "a"}, {"count", 300}},
         SQL_VARCHAR,
         SQL_C_CHAR,
         {{255, SQL_SUCCESS_WITH_INFO, 300, std::nullopt}, {300, SQL_SUCCESS, 46, std::string(46, 'a') + '\0'}}},
        {"20000 bytes",
         Json{{"repeat", "x"}, {"count", 20000}},
         SQL_LONGVARCHAR,
         SQL_C_CHAR,
         {{255, SQL_SUCCESS_WITH_INFO, 20000, std::nullopt}, {20000, SQL_SUCCESS, 19746, std::string(19746, 'x')}}},
        {"binary 10241 bytes",
         Json{{"repeat", {{"hex", "ff"}}}, {"count", 10241}},
         SQL_VARBINARY,
         SQL_C_BINARY,
         {{10240, SQL_SUCCESS_WITH_INFO, 10241, std::string(10240, '\xff')}, {10241, SQL_SUCCESS, 1, "\xff"}}},
        {"zero byte inside text",
         Json{{"hex", "610062"}},
         SQL_VARCHAR,
         SQL_C_CHAR,
         {{255, SQL_SUCCESS, 3, std::string("a\0b\0", 4)}}},
        {"empty text",
         "",
         SQL_VARCHAR,
         SQL_C_CHAR,
         {{255, SQL_SUCCESS, 0, std::string("\0", 1)}, {255, SQL_NO_DATA, std::nullopt, std::nullopt}}},
        {"null",
         nullptr,
         SQL_VARCHAR,
         SQL_C_CHAR,
         {{255, SQL_SUCCESS, SQL_NULL_DATA, std::nullopt}, {255, SQL_NO_DATA, std::nullopt, std::nullopt}}},
        {"no total",
         Json{{"repeat", "z"}, {"count", 300}, {"no_total", true}},
         SQL_VARCHAR,
         SQL_C_CHAR,
         {{255, SQL_SUCCESS_WITH_INFO, SQL_NO_TOTAL, std::nullopt}, {300, SQL_SUCCESS, 46, std::nullopt}}},
        {"scripted failure of the second piece",
         q,
         SQL_VARCHAR,
         SQL_C_CHAR,
         {{255, SQL_SUCCESS_WITH_INFO, 300, std::nullopt},
          {300, SQL_ERROR, std::nullopt, std::nullopt},
          {300, SQL_SUCCESS, 46, std::string(46, 'q')}}},
        {"binary column as text", Json{{"hex", "00ff"}}, SQL_VARBINARY, SQL_C_CHAR, {{255, SQL_SUCCESS, 4, "00FF"}}},
        {"GBK text", standin::Bytes(gbk), SQL_VARCHAR, SQL_C_CHAR, {{255, SQL_SUCCESS, 4, gbk}}},
    };
    Json statements = Json::array();
    for (size_t i = 0; i < cases.size(); ++i)
        statements.push_back({{"text", "case " + std::to_string(i)},
                              {"columns", {{{"name", "v"}, {"type", cases[i].sqlType}}}},
                              {"rows", {{cases[i].cell}}}});
    Open(Json{{"statements", statements}});

    for (size_t i = 0; i < cases.size(); ++i) {
        const ValueCase& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Exec("case " + std::to_string(i)), SQL_SUCCESS);
        ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0), SQL_SUCCESS);
        for (const Piece& piece : c.pieces) {
            std::vector<char> buffer(static_cast<size_t>(piece.bufferLength) + 1, '#');
            SQLLEN indicator = piece.bufferLength;
            ASSERT_EQ(SQLGetData(stmt, 1, c.cType, buffer.data(), piece.bufferLength, &indicator), piece.rc);
            EXPECT_EQ(indicator, piece.indicator.value_or(piece.bufferLength));
            if (piece.bytes) {
                EXPECT_EQ(std::string(buffer.data(), piece.bytes->size()), *piece.bytes);
            }
        }
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    }
}

TEST_F(StandinStatement, GetDataConvertsNumbersAndRefusesWhatDoesNotFit)
{
    struct Case {
        const char* name;
        Json cell;
        SQLSMALLINT cType;
        SQLRETURN rc;
        double value;       // what the target holds afterwards (7 when untouched)
        const char* state;  // a record the call leaves, or null
    };
    const Case cases[] = {
        {"integer", 42, SQL_C_LONG, SQL_SUCCESS, 42, nullptr},
        {"integer past 32 bits", 3000000000LL, SQL_C_LONG, SQL_ERROR, 7, "22003"},
        {"numeric text", "12", SQL_C_LONG, SQL_SUCCESS, 12, nullptr},
        {"fraction", 2.5, SQL_C_LONG, SQL_SUCCESS_WITH_INFO, 2, "01S07"},
        {"no number", "abc", SQL_C_LONG, SQL_ERROR, 7, "22018"},
        {"null", nullptr, SQL_C_LONG, SQL_SUCCESS, 7, nullptr},
        {"float", 1.5, SQL_C_FLOAT, SQL_SUCCESS, 1.5, nullptr},
        {"float out of range", 1e300, SQL_C_FLOAT, SQL_ERROR, 7, "22003"},
        {"double", 1e300, SQL_C_DOUBLE, SQL_SUCCESS, 1e300, nullptr},
    };
    Json statements = Json::array();
    int i = 0;
    for (const auto& c : cases)
        statements.push_back({{"text", "case " + std::to_string(i++)}, {"columns", {"v"}}, {"rows", {{c.cell}}}});
    Open(Json{{"statements", statements}});

    i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Exec("case " + std::to_string(i++)), SQL_SUCCESS);
        ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0), SQL_SUCCESS);
        int32_t asLong = 7;
        float asFloat = 7;
        double asDouble = 7;
        void* target = c.cType == SQL_C_LONG    ? static_cast<void*>(&asLong)
                       : c.cType == SQL_C_FLOAT ? static_cast<void*>(&asFloat)
                                                : static_cast<void*>(&asDouble);
        SQLLEN indicator = 0;
        EXPECT_EQ(SQLGetData(stmt, 1, c.cType, target, c.cType == SQL_C_DOUBLE ? 8 : 4, &indicator), c.rc);
        double value = c.cType == SQL_C_LONG ? asLong : c.cType == SQL_C_FLOAT ? asFloat : asDouble;
        EXPECT_EQ(value, c.value);
        if (c.state) {
            EXPECT_NE(FindDiag(Diags(SQL_HANDLE_STMT, stmt), c.state), nullptr);
        }
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    }
}

// ---------------------------------------------------------------- the server model

const char kModelBatch[] =
    "ALTER DATABASE BrenvalottiDB SET RECOVERY SIMPLE WITH NO_WAIT;"
    "ALTER DATABASE BrenvalottiDB SET RECOVERY SIMPLE;"
    "DBCC SHRINKFILE (N'BrenvalottiDB_log' , 11, TRUNCATEONLY);"
    "ALTER DATABASE BrenvalottiDB SET RECOVERY FULL WITH NO_WAIT;"
    "ALTER DATABASE BrenvalottiDB SET RECOVERY FULL;";

class StandinModel : public StandinTest {
protected:
    void SetUp() override
    {
        StandinTest::SetUp();
        dataPath = TestDataPath("model.mdf");
        logPath = TestDataPath("model_log.ldf");
        MakeFile(dataPath, 2359297);  // one byte past 288 pages
        MakeFile(logPath, 1048576);   // 128 pages exactly
    }

    Json Database(const std::string& name, const Json& shrink = Json::object()) const
    {
        Json db = {{"name", name},
                   {"files",
                    {{{"fileid", 1},
                      {"groupid", 1},
                      {"name", "Brenvalottidb"},
                      {"filename", "Z:\\data\\model.mdf"},
                      {"path", dataPath}},
                     {{"fileid", 2},
                      {"groupid", 0},
                      {"name", "BrenvalottiDB_log"},
                      {"filename", "Z:\\data\\model_log.ldf"},
                      {"path", logPath}},
                     {{"name", "gone"}, {"filename", "Z:\\data\\gone.ndf"}, {"path", TestDataPath("gone.ndf")}}}}};
        if (!shrink.empty()) {
            Json s = shrink;
            s["text"] = kModelBatch;
            s["file"] = "BrenvalottiDB_log";
            s["size"] = 131072;
            db["shrink"] = s;
        }
        return db;
    }

    void Reopen(const Json& scenario)
    {
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        stmt = nullptr;
        SQLDisconnect(dbc);
        Open(scenario);
    }

    std::string dataPath;
    std::string logPath;
};

std::string TextColumn(SQLHSTMT stmt, SQLUSMALLINT column)
{
    char buffer[300] = {};
    SQLLEN indicator = 0;
    EXPECT_EQ(SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_SUCCESS);
    return buffer;
}

int32_t IntColumn(SQLHSTMT stmt, SQLUSMALLINT column)
{
    int32_t value = -1;
    SQLLEN indicator = 0;
    EXPECT_EQ(SQLGetData(stmt, column, SQL_C_LONG, &value, sizeof value, &indicator), SQL_SUCCESS);
    return value;
}

// The result set's columns: their names and SQL types, in order.
void ExpectColumns(SQLHSTMT stmt, const std::vector<std::pair<std::string, SQLSMALLINT>>& columns)
{
    SQLSMALLINT count = 0;
    ASSERT_EQ(SQLNumResultCols(stmt, &count), SQL_SUCCESS);
    ASSERT_EQ(count, static_cast<SQLSMALLINT>(columns.size()));
    for (SQLUSMALLINT i = 1; i <= columns.size(); ++i) {
        SQLCHAR name[64] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        ASSERT_EQ(SQLDescribeCol(stmt, i, name, sizeof name, &nameLength, &type, &size, &digits, &nullable),
                  SQL_SUCCESS);
        EXPECT_EQ(reinterpret_cast<char*>(name), columns[i - 1].first);
        EXPECT_EQ(type, columns[i - 1].second) << columns[i - 1].first;
    }
}

TEST_F(StandinModel, SysfilesGivesSqlServersColumnsAndSizesInPagesRoundedUp)
{
    std::error_code ignored;
    std::filesystem::remove(standin::LocalPath(TestDataPath("gone.ndf")), ignored);
    Open(Json{{"databases", {Database("Brenvalottidb")}}});
    ASSERT_EQ(Exec("select * from [Brenvalottidb].[dbo].[sysfiles]"), SQL_SUCCESS);

    ExpectColumns(stmt, {{"fileid", SQL_SMALLINT},
                         {"groupid", SQL_SMALLINT},
                         {"size", SQL_INTEGER},
                         {"maxsize", SQL_INTEGER},
                         {"growth", SQL_INTEGER},
                         {"status", SQL_INTEGER},
                         {"perf", SQL_INTEGER},
                         {"name", SQL_WVARCHAR},
                         {"filename", SQL_WVARCHAR}});

    const struct {
        int32_t fileid, groupid, pages;
        const char* name;
        const char* filename;
    } rows[] = {{1, 1, 289, "Brenvalottidb", "Z:\\data\\model.mdf"},
                {2, 0, 128, "BrenvalottiDB_log", "Z:\\data\\model_log.ldf"},
                {3, 1, 0, "gone", "Z:\\data\\gone.ndf"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0), SQL_SUCCESS);
        EXPECT_EQ(IntColumn(stmt, 1), row.fileid);
        EXPECT_EQ(IntColumn(stmt, 2), row.groupid);
        EXPECT_EQ(IntColumn(stmt, 3), row.pages);
        EXPECT_EQ(IntColumn(stmt, 7), 0);
        EXPECT_EQ(TextColumn(stmt, 8), row.name);
        EXPECT_EQ(TextColumn(stmt, 9), row.filename);
    }
    EXPECT_EQ(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0), SQL_NO_DATA);
    EXPECT_EQ(standin::ReadCalls("SQLExecDirect").at(0)["matched"], "sysfiles");
}

TEST_F(StandinModel, TheQueryAnswersOnlyForItsDatabaseNameByteForByte)
{
    Open(Json{{"databases", {Database("Brenvalottidb"), Database("a]b")}}});
    const struct {
        const char* query;
        SQLRETURN rc;
    } cases[] = {
        {"select * from [Brenvalottidb].[dbo].[sysfiles]", SQL_SUCCESS},
        {"select * from [master].[dbo].[sysfiles]", SQL_ERROR},
        {"select * from [BRENVALOTTIDB].[dbo].[sysfiles]", SQL_ERROR},
        {"select * from [a]]b].[dbo].[sysfiles]", SQL_SUCCESS},
        {"select * from [a]b].[dbo].[sysfiles]", SQL_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(Exec(c.query), c.rc);
        SQLFreeStmt(stmt, SQL_CLOSE);
    }
}

TEST_F(StandinModel, TheShrinkBatchCutsTheNamedFileUnlessItIsRejected)
{
    const struct {
        const char* name;
        int rc;
        long long logSize;
    } cases[] = {{"success", SQL_SUCCESS, 131072},
                 {"success with info", SQL_SUCCESS_WITH_INFO, 131072},
                 {"rejected", SQL_ERROR, 1048576}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFile(logPath, 1048576);
        standin::ClearJournal();
        Reopen(Json{{"databases", {Database("Brenvalottidb", {{"rc", c.rc}})}}});
        EXPECT_EQ(Exec(kModelBatch), c.rc);
        EXPECT_EQ(FileSize(logPath), c.logSize);
        EXPECT_EQ(FileSize(dataPath), 2359297) << "only the named file";
        const Json exec = standin::ReadCalls("SQLExecDirect").at(0);
        EXPECT_EQ(exec["matched"], "shrink");
        if (c.rc == SQL_ERROR) {
            EXPECT_FALSE(exec.contains("out") && exec["out"].contains("cut"));
        } else {
            EXPECT_EQ(standin::BytesOf(exec["out"]["cut"]["path"]), logPath);
            EXPECT_EQ(exec["out"]["cut"]["size"], 131072);
        }
        if (c.rc != SQL_ERROR) {
            SQLSMALLINT columns = -1;
            EXPECT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
            EXPECT_EQ(columns, 0) << "no result set";
        }
    }
}

// ---------------------------------------------------------------- batches

// The model database of the batch tests: the log can be cut down to 16 pages.
class StandinBatch : public StandinModel {
protected:
    Json Server(const Json& extra = Json::object(), const std::string& recovery = "FULL") const
    {
        Json db = Database("Brenvalottidb");
        db["recovery"] = recovery;
        db["files"][1]["shrink_to"] = 131072;
        Json scenario = {{"databases", {db, "master"}}};
        for (auto it = extra.begin(); it != extra.end(); ++it) scenario[it.key()] = it.value();
        return scenario;
    }

    void OpenFresh(const Json& scenario, SQLULEN cursorType = SQL_CURSOR_FORWARD_ONLY)
    {
        MakeFile(logPath, 1048576);
        standin::ClearJournal();
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        stmt = nullptr;
        SQLDisconnect(dbc);
        Open(scenario, cursorType);
    }

    // SQLExecDirect, then SQLMoreResults until SQL_NO_DATA: the return codes,
    // at most limit of them.
    std::vector<SQLRETURN> RunToEnd(const std::string& text, size_t limit = 7)
    {
        std::vector<SQLRETURN> rcs = {Exec(text)};
        while (rcs.back() != SQL_NO_DATA && rcs.size() < limit) rcs.push_back(SQLMoreResults(stmt));
        return rcs;
    }

    // The one batch of the journal.
    static standin::Batch OnlyBatch()
    {
        auto batches = standin::ReadBatches();
        EXPECT_EQ(batches.size(), 1u);
        return batches.empty() ? standin::Batch() : batches.front();
    }

    static std::string Recovery(const standin::Batch& batch) { return batch.recovery.value("Brenvalottidb", ""); }
};

std::vector<int> Numbers(int first, int last)
{
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

TEST_F(StandinBatch, TheShrinkBatchRunsStatementByStatement)
{
    OpenFresh(Server());
    ASSERT_EQ(Exec(kModelBatch), SQL_SUCCESS);
    SQLSMALLINT columns = -1;
    EXPECT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
    EXPECT_EQ(columns, 0) << "ALTER DATABASE makes no result set";
    EXPECT_EQ(SQLMoreResults(stmt), SQL_SUCCESS);

    // DBCC SHRINKFILE: its result set and its informational message.
    ASSERT_EQ(SQLMoreResults(stmt), SQL_SUCCESS_WITH_INFO);
    const auto diags = Diags(SQL_HANDLE_STMT, stmt);
    const Diag* done = FindDiag(diags, "01000");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->native, 2528);
    EXPECT_NE(done->message.find("DBCC execution completed. If DBCC printed error messages, contact your "
                                 "system administrator."),
              std::string::npos);
    ExpectColumns(stmt, {{"DbId", SQL_SMALLINT},
                         {"FileId", SQL_SMALLINT},
                         {"CurrentSize", SQL_INTEGER},
                         {"MinimumSize", SQL_INTEGER},
                         {"UsedPages", SQL_INTEGER},
                         {"EstimatedPages", SQL_INTEGER}});
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    const int32_t values[] = {5, 2, 16, 16, 16, 16};  // sizes in pages after the cut
    for (SQLUSMALLINT i = 1; i <= 6; ++i) EXPECT_EQ(IntColumn(stmt, i), values[i - 1]) << "column " << i;
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);

    EXPECT_EQ(SQLMoreResults(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLMoreResults(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA);
    EXPECT_EQ(FileSize(logPath), 131072);
    EXPECT_EQ(FileSize(dataPath), 2359297);

    const auto journal = standin::ReadJournal();
    const Json first = standin::Calls(journal, "SQLExecDirect").at(0);
    EXPECT_EQ(first["out"]["statement"]["number"], 1);
    EXPECT_EQ(first["out"]["statement"]["of"], 5);
    EXPECT_EQ(first["out"]["statement"]["text"], "ALTER DATABASE BrenvalottiDB SET RECOVERY SIMPLE WITH NO_WAIT");
    EXPECT_EQ(first["matched"], "alter_database");
    EXPECT_EQ(first["out"]["recovery"]["Brenvalottidb"], "SIMPLE");
    EXPECT_EQ(first["out"]["recovery"]["master"], "FULL");
    const auto more = standin::Calls(journal, "SQLMoreResults");
    ASSERT_EQ(more.size(), 5u);
    EXPECT_EQ(more[1]["out"]["statement"]["matched"], "shrinkfile");
    EXPECT_EQ(standin::BytesOf(more[1]["out"]["cut"]["path"]), logPath);
    EXPECT_EQ(more[1]["out"]["cut"]["size"], 131072);
    EXPECT_EQ(more[4]["rc"], SQL_NO_DATA);
    EXPECT_FALSE(more[4].value("out", Json::object()).contains("statement")) << "past the last statement";

    const standin::Batch batch = OnlyBatch();
    EXPECT_EQ(batch.count, 5);
    EXPECT_EQ(batch.Ran(), Numbers(1, 5));
    EXPECT_EQ(batch.statements[2].text, "DBCC SHRINKFILE (N'BrenvalottiDB_log' , 11, TRUNCATEONLY)");
    EXPECT_EQ(batch.cancelled, 0);
    EXPECT_EQ(Recovery(batch), "FULL");
}

TEST_F(StandinBatch, OutcomesOfTheStatementsOfABatch)
{
    const std::string shrink = "DBCC SHRINKFILE (N'BrenvalottiDB_log' , 11, TRUNCATEONLY)";
    struct Case {
        const char* name;
        Json extra;  // scenario keys
        std::string text;
        std::vector<SQLRETURN> rcs;       // SQLExecDirect, then each SQLMoreResults
        std::vector<const char*> states;  // a record each call leaves ("" for none)
        std::vector<int> ran;
        std::string recovery;  // after the batch
        long long logSize;
    };
    const Json failing2 = Json::parse(R"({"batch": {"statements": {"2": {"rc": -1, "diagnostics": [
        {"state": "42000", "native": 5011, "message": "denied"}]}}}})");
    const Json failing1 = Json::parse(R"({"batch": {"statements": {"1": {"rc": -1, "diagnostics": [
        {"state": "42000", "native": 5011, "message": "denied"}]}}}})");
    const Case cases[] = {
        {"all run",
         Json::object(),
         kModelBatch,
         {0, 0, 1, 0, 0, 100},
         {"", "", "01000", "", "", ""},
         Numbers(1, 5),
         "FULL",
         131072},
        {"statement 2 fails, the rest still run",
         failing2,
         kModelBatch,
         {0, -1, 1, 0, 0, 100},
         {"", "42000", "01000", "", "", ""},
         Numbers(1, 5),
         "FULL",
         131072},
        // The driver manager itself answers SQLMoreResults after a failed
        // SQLExecDirect: the other statements are cancelled at the free.
        {"statement 1 fails", failing1, kModelBatch, {-1, 100}, {"42000", ""}, {1}, "FULL", 1048576},
        {"unknown database",
         Json::object(),
         "ALTER DATABASE Nowhere SET RECOVERY SIMPLE;" + shrink,
         {-1, 100},
         {"42000", ""},
         {1},
         "FULL",
         1048576},
        {"unknown logical name",
         Json::object(),
         "ALTER DATABASE BrenvalottiDB SET RECOVERY SIMPLE;DBCC SHRINKFILE (N'Other_log' , 11, TRUNCATEONLY);"
         "ALTER DATABASE BrenvalottiDB SET RECOVERY FULL",
         {0, -1, 0, 100},
         {"", "42000", "", ""},
         Numbers(1, 3),
         "FULL",
         1048576},
        {"link dropped at 3",
         Json::parse(R"({"batch": {"drop_at": 3}})"),
         kModelBatch,
         {0, 0, -1, -1, -1, -1},
         {"", "", "08S01", "08S01", "08S01", "08S01"},
         {1, 2},
         "SIMPLE",
         1048576},
        {"an entry answers statement 2",
         Json::parse(R"({"statements": [{"text": "update t", "rc": 100}, {"text": "bad", "rc": -1,
             "diagnostics": [{"state": "23000", "native": 2627, "message": "dup"}]}]})"),
         "update t; bad ;update t",
         {100, -1, 0, 100},
         {"", "23000", "", ""},
         Numbers(1, 3),
         "FULL",
         1048576},
        {"a single statement",
         Json::object(),
         "ALTER DATABASE [Brenvalottidb] SET RECOVERY SIMPLE",
         {0, 100},
         {"", ""},
         {1},
         "SIMPLE",
         1048576},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFresh(Server(c.extra));
        std::vector<SQLRETURN> rcs = {Exec(c.text)};
        std::vector<std::string> states = {
            Diags(SQL_HANDLE_STMT, stmt).empty() ? "" : Diags(SQL_HANDLE_STMT, stmt)[0].state};
        while ((rcs.size() == 1 || rcs.back() != SQL_NO_DATA) && rcs.size() < c.rcs.size()) {
            rcs.push_back(SQLMoreResults(stmt));
            auto diags = Diags(SQL_HANDLE_STMT, stmt);
            states.push_back(diags.empty() ? "" : diags[0].state);
        }
        EXPECT_EQ(rcs, c.rcs);
        EXPECT_EQ(states, std::vector<std::string>(c.states.begin(), c.states.end()));
        ASSERT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
        stmt = nullptr;
        const standin::Batch batch = OnlyBatch();
        EXPECT_EQ(batch.Ran(), c.ran);
        EXPECT_EQ(Recovery(batch), c.recovery);
        EXPECT_EQ(FileSize(logPath), c.logSize);
        if (c.ran.size() < static_cast<size_t>(batch.count) && c.states[c.ran.size()] != std::string("08S01"))
            EXPECT_EQ(batch.cancelled, batch.count - static_cast<int>(c.ran.size())) << "cancelled at the free";
        else
            EXPECT_EQ(batch.cancelled, 0);
    }
}

TEST_F(StandinBatch, ServerErrorsOfTheModel)
{
    const struct {
        std::string text;
        std::vector<std::pair<SQLINTEGER, std::string>> errors;
    } cases[] = {
        {"ALTER DATABASE [No]]where] SET RECOVERY SIMPLE",
         {{5011,
           "User does not have permission to alter database 'No]where', the database does not exist, or the "
           "database is not in a state that allows access checks."},
          {5069, "ALTER DATABASE statement failed."}}},
        {"DBCC SHRINKFILE (N'Other_log' , 11, TRUNCATEONLY)",
         {{8985,
           "Could not locate file 'Other_log' for database 'Brenvalottidb' in sys.database_files. The file "
           "either does not exist, or was dropped."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OpenFresh(Server());
        ASSERT_EQ(Exec(c.text), SQL_ERROR);
        auto diags = Diags(SQL_HANDLE_STMT, stmt);
        ASSERT_EQ(diags.size(), c.errors.size());
        for (size_t i = 0; i < diags.size(); ++i) {
            EXPECT_EQ(diags[i].state, "42000");
            EXPECT_EQ(diags[i].native, c.errors[i].first);
            EXPECT_NE(diags[i].message.find(c.errors[i].second), std::string::npos) << diags[i].message;
        }
    }
}

TEST_F(StandinBatch, TheLogIsCutOnlyInSimpleRecovery)
{
    const struct {
        const char* recovery;
        std::string text;
        long long logSize;
    } cases[] = {
        {"FULL", "DBCC SHRINKFILE (N'BrenvalottiDB_log' , 11, TRUNCATEONLY)", 1048576},
        {"BULK_LOGGED", "DBCC SHRINKFILE (N'BrenvalottiDB_log' , 11, TRUNCATEONLY)", 1048576},
        {"SIMPLE", "DBCC SHRINKFILE (N'BrenvalottiDB_log' , 11, TRUNCATEONLY)", 131072},
        {"SIMPLE", "dbcc shrinkfile ('brenvalottidb_log', truncateonly)", 131072},
        {"SIMPLE", "DBCC SHRINKFILE (2)", 131072},
        {"SIMPLE", "DBCC SHRINKFILE (BrenvalottiDB_log, 0)", 131072},
        {"SIMPLE", "DBCC SHRINKFILE (N'BrenvalottiDB_log', 1) WITH NO_INFOMSGS", 1048576},  // 1 MB is its size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.recovery) + ": " + c.text);
        OpenFresh(Server(Json::object(), c.recovery));
        const SQLRETURN rc = Exec(c.text);
        EXPECT_EQ(rc, c.text.find("NO_INFOMSGS") == std::string::npos ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
        EXPECT_EQ(FileSize(logPath), c.logSize);
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        EXPECT_EQ(IntColumn(stmt, 3), c.logSize / 8192) << "CurrentSize in pages";
        EXPECT_EQ(standin::ReadCalls("SQLExecDirect").at(0)["out"].contains("cut"), c.logSize != 1048576);
    }
}

TEST_F(StandinBatch, FreeingOrClosingCancelsThePendingStatements)
{
    const struct {
        const char* name;
        std::function<SQLRETURN(SQLHSTMT&)> end;
        const char* fn;
    } cases[] = {
        {"SQLFreeHandle",
         [](SQLHSTMT& s) {
             SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_STMT, s);
             s = nullptr;
             return rc;
         },
         "SQLFreeHandle"},
        // The driver manager passes this one on as SQLFreeHandle.
        {"SQLFreeStmt(SQL_DROP)",
         [](SQLHSTMT& s) {
             SQLRETURN rc = SQLFreeStmt(s, SQL_DROP);
             s = nullptr;
             return rc;
         },
         "SQLFreeHandle"},
        {"SQLFreeStmt(SQL_CLOSE)", [](SQLHSTMT& s) { return SQLFreeStmt(s, SQL_CLOSE); }, "SQLFreeStmt"},
        {"SQLCloseCursor", [](SQLHSTMT& s) { return SQLCloseCursor(s); }, "SQLCloseCursor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFresh(Server());
        ASSERT_EQ(Exec(kModelBatch), SQL_SUCCESS);
        ASSERT_EQ(SQLMoreResults(stmt), SQL_SUCCESS);
        EXPECT_EQ(c.end(stmt), SQL_SUCCESS);
        const auto journal = standin::ReadJournal();
        const auto ends = standin::Calls(journal, c.fn);
        ASSERT_FALSE(ends.empty());
        EXPECT_EQ(ends.back()["out"]["cancelled"], 3);
        const standin::Batch batch = standin::Batches(journal).at(0);
        EXPECT_EQ(batch.Ran(), Numbers(1, 2));
        EXPECT_EQ(batch.NeverRan(), Numbers(3, 5));
        EXPECT_EQ(batch.cancelled, 3);
        EXPECT_EQ(Recovery(batch), "SIMPLE") << "the database is left in SIMPLE recovery";
        EXPECT_EQ(FileSize(logPath), 1048576);
        if (stmt) {
            EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA) << "nothing left";
            EXPECT_EQ(Exec("ALTER DATABASE BrenvalottiDB SET RECOVERY FULL"), SQL_SUCCESS) << "the handle runs again";
        }
    }
}

TEST_F(StandinBatch, AServerCursorFallsBackToADefaultResultSetOnABatch)
{
    const struct {
        const char* name;
        Json extra;
        std::string text;
        SQLRETURN rc;
        std::vector<std::string> states;
        SQLULEN cursorAfter;
    } cases[] = {
        {"batch", Json::object(), kModelBatch, SQL_SUCCESS_WITH_INFO, {"01S02"}, SQL_CURSOR_FORWARD_ONLY},
        {"statement 1 fails",
         Json::parse(
             R"({"batch": {"statements": {"1": {"rc": -1, "diagnostics": [{"state": "42000", "native": 5011}]}}}})"),
         kModelBatch,
         SQL_ERROR,
         {"01S02", "42000"},
         SQL_CURSOR_FORWARD_ONLY},
        {"one statement",
         Json::object(),
         "select * from [Brenvalottidb].[dbo].[sysfiles]",
         SQL_SUCCESS,
         {},
         SQL_CURSOR_KEYSET_DRIVEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFresh(Server(c.extra), SQL_CURSOR_KEYSET_DRIVEN);
        EXPECT_EQ(Exec(c.text), c.rc);
        std::vector<std::string> states;
        for (const auto& diag : Diags(SQL_HANDLE_STMT, stmt)) states.push_back(diag.state);
        EXPECT_EQ(states, c.states);
        SQLULEN type = 99;
        ASSERT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, &type, 0, nullptr), SQL_SUCCESS);
        EXPECT_EQ(type, c.cursorAfter);
        EXPECT_EQ(standin::ReadCalls("SQLExecDirect").at(0)["cursor_type"], SQL_CURSOR_KEYSET_DRIVEN)
            << "the journal shows the type asked for";
    }
}

TEST_F(StandinBatch, TheLinkStaysDownAfterItDrops)
{
    OpenFresh(Server(Json::parse(R"({"batch": {"drop_at": 2}})")));
    ASSERT_EQ(Exec(kModelBatch), SQL_SUCCESS);
    EXPECT_EQ(SQLMoreResults(stmt), SQL_ERROR);
    SQLHSTMT other = nullptr;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &other), SQL_SUCCESS);
    const std::string query = "select * from [Brenvalottidb].[dbo].[sysfiles]";
    const struct {
        const char* name;
        std::function<SQLRETURN()> call;
        SQLHANDLE handle;
        SQLSMALLINT type;
    } calls[] = {
        {"SQLMoreResults", [&] { return SQLMoreResults(stmt); }, stmt, SQL_HANDLE_STMT},
        {"SQLExecDirect", [&] { return SQLExecDirect(other, Sql(query), SQL_NTS); }, other, SQL_HANDLE_STMT},
        {"SQLPrepare", [&] { return SQLPrepare(other, Sql(query), SQL_NTS); }, other, SQL_HANDLE_STMT},
        {"SQLEndTran", [&] { return SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT); }, dbc, SQL_HANDLE_DBC},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), SQL_ERROR);
        EXPECT_NE(FindDiag(Diags(c.type, c.handle), "08S01"), nullptr);
    }
    SQLUINTEGER dead = 0;
    ASSERT_EQ(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr), SQL_SUCCESS);
    EXPECT_EQ(dead, static_cast<SQLUINTEGER>(SQL_CD_TRUE));
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, other), SQL_SUCCESS);
    const standin::Batch batch = standin::ReadBatches().at(0);
    EXPECT_EQ(batch.Ran(), (std::vector<int>{1}));
    EXPECT_EQ(batch.NeverRan(), Numbers(2, 5));
    EXPECT_FALSE(batch.statements.at(1).ran);
}

TEST_F(StandinBatch, SplitsAtSemicolonsOutsideQuotesAndBrackets)
{
    const std::string gbk = "\x81\x5d";  // a GBK character whose second byte is ']'
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> statements;
    } cases[] = {
        {"plain", "a;b", {"a", "b"}},
        {"blank pieces", " ;; a ;\t\r\n; b;", {"a", "b"}},
        {"nothing", " ; ", {}},
        {"quoted", "select 'x;''y' ; b", {"select 'x;''y'", "b"}},
        {"double quotes", "select \"x;\"\"y\";b", {"select \"x;\"\"y\"", "b"}},
        {"brackets", "select [x;]]y];b", {"select [x;]]y]", "b"}},
        {"GBK in brackets", "select [" + gbk + ";x];b", {"select [" + gbk + ";x]", "b"}},
        {"GBK in quotes", "select N'" + gbk + "';b", {"select N'" + gbk + "'", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFresh(Server(Json::parse(R"({"statement_fallback": {"rc": 0}})")));
        std::vector<SQLRETURN> rcs = RunToEnd(c.text);
        EXPECT_EQ(rcs.back(), SQL_NO_DATA);
        EXPECT_EQ(rcs.size(), c.statements.empty() ? 2u : c.statements.size() + 1);
        EXPECT_EQ(rcs.front(), SQL_SUCCESS);
        const standin::Batch batch = OnlyBatch();
        std::vector<std::string> texts;
        for (const auto& statement : batch.statements) texts.push_back(statement.text);
        EXPECT_EQ(texts, c.statements);
        EXPECT_EQ(batch.count, static_cast<int>(c.statements.size()));
    }
}

TEST_F(StandinBatch, AnEntryForTheWholeTextAnswersItInOneGo)
{
    OpenFresh(Server(Json::parse(R"({"statements": [{"contains": "SHRINKFILE", "rc": 1,
        "diagnostics": [{"state": "01000", "native": 5058, "message": "scripted"}]}]})")));
    EXPECT_EQ(Exec(kModelBatch), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA);
    EXPECT_EQ(standin::ReadCalls("SQLExecDirect").at(0)["matched"], 0);
    EXPECT_TRUE(standin::ReadBatches().empty());
    ASSERT_EQ(Exec("ALTER DATABASE master SET RECOVERY FULL"), SQL_SUCCESS);
    EXPECT_EQ(standin::ReadCalls("SQLExecDirect").back()["out"]["recovery"]["Brenvalottidb"], "FULL");
    EXPECT_EQ(FileSize(logPath), 1048576);
}

TEST_F(StandinBatch, RecoveryModelsAreTheServersUntilTheScenarioIsRewritten)
{
    const std::string gbk = "\x81\x5d";  // a GBK character whose second byte is ']'
    Json a = Database("a]b");
    a["recovery"] = "simple";
    Json scenario = Server();
    scenario["databases"].push_back(a);
    scenario["databases"].push_back(standin::Bytes(gbk));
    OpenFresh(scenario);
    const struct {
        std::string text;
        const char* database;
        const char* model;
    } steps[] = {
        {"alter database brenvalottidb set recovery bulk_logged", "Brenvalottidb", "BULK_LOGGED"},
        {"ALTER DATABASE [a]]b] SET RECOVERY FULL WITH NO_WAIT", "a]b", "FULL"},
        {"ALTER  DATABASE\n[BRENVALOTTIDB]\tSET RECOVERY SIMPLE", "Brenvalottidb", "SIMPLE"},
        {"ALTER DATABASE [" + gbk + "] SET RECOVERY SIMPLE", "hex:815d", "SIMPLE"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        ASSERT_EQ(Exec(step.text), SQL_SUCCESS);
        EXPECT_EQ(standin::ReadCalls("SQLExecDirect").back()["out"]["recovery"][step.database], step.model);
    }
    // A new connection under the same file: the same server.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    stmt = nullptr;
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    ASSERT_EQ(Connect(kLogin), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    ASSERT_EQ(Exec("ALTER DATABASE master SET RECOVERY SIMPLE"), SQL_SUCCESS);
    Json models = standin::ReadCalls("SQLExecDirect").back()["out"]["recovery"];
    EXPECT_EQ(models,
              Json({{"Brenvalottidb", "SIMPLE"}, {"master", "SIMPLE"}, {"a]b", "FULL"}, {"hex:815d", "SIMPLE"}}));
    // The same scenario written again: a new server.
    OpenFresh(scenario);
    ASSERT_EQ(Exec("ALTER DATABASE master SET RECOVERY FULL"), SQL_SUCCESS);
    models = standin::ReadCalls("SQLExecDirect").back()["out"]["recovery"];
    EXPECT_EQ(models, Json({{"Brenvalottidb", "FULL"}, {"master", "FULL"}, {"a]b", "SIMPLE"}, {"hex:815d", "FULL"}}));
}

TEST_F(StandinBatch, AnUnreadDefaultResultSetKeepsTheConnectionBusy)
{
    const std::string query = "select * from [Brenvalottidb].[dbo].[sysfiles]";
    const struct {
        const char* name;
        SQLULEN cursorType;
        std::string text;
        std::function<void(SQLHSTMT)> release;  // what frees the connection again
    } cases[] = {
        {"rows unread", SQL_CURSOR_FORWARD_ONLY, query,
         [](SQLHSTMT s) {
             while (SQLFetch(s) == SQL_SUCCESS) {
             }
         }},
        {"cursor closed", SQL_CURSOR_FORWARD_ONLY, query, [](SQLHSTMT s) { SQLCloseCursor(s); }},
        {"statements pending", SQL_CURSOR_FORWARD_ONLY, kModelBatch,
         [](SQLHSTMT s) {
             while (SQLMoreResults(s) != SQL_NO_DATA) {
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFresh(Server(), c.cursorType);
        ASSERT_TRUE(SQL_SUCCEEDED(Exec(c.text)));
        SQLHSTMT other = nullptr;
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &other), SQL_SUCCESS);
        EXPECT_EQ(SQLExecDirect(other, Sql(query), SQL_NTS), SQL_ERROR);
        const auto diags = Diags(SQL_HANDLE_STMT, other);
        const Diag* busy = FindDiag(diags, "HY000");
        ASSERT_NE(busy, nullptr);
        EXPECT_NE(busy->message.find("Connection is busy with results for another hstmt"), std::string::npos);
        c.release(stmt);
        EXPECT_EQ(SQLExecDirect(other, Sql(query), SQL_NTS), SQL_SUCCESS);
        SQLFreeHandle(SQL_HANDLE_STMT, other);
    }
    // A server cursor leaves the connection free.
    OpenFresh(Server(), SQL_CURSOR_KEYSET_DRIVEN);
    ASSERT_EQ(Exec(query), SQL_SUCCESS);
    SQLHSTMT other = nullptr;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &other), SQL_SUCCESS);
    EXPECT_EQ(SQLExecDirect(other, Sql(query), SQL_NTS), SQL_SUCCESS);
    SQLFreeHandle(SQL_HANDLE_STMT, other);
}

TEST_F(StandinBatch, GetDataReadsARowsColumnsInIncreasingOrderUnlessTheScenarioSaysOtherwise)
{
    for (bool anyOrder : {false, true}) {
        SCOPED_TRACE(anyOrder ? "any order" : "increasing order");
        Json scenario = Json::parse(R"({"statements": [{"text": "q", "columns": ["a", "b", "c"],
            "rows": [["1", {"repeat": "x", "count": 300}, "3"], ["4", "5", "6"]]}]})");
        if (anyOrder) scenario["getdata_any_order"] = true;
        OpenFresh(scenario);
        SQLUINTEGER extensions = 0;
        ASSERT_EQ(SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr), SQL_SUCCESS);
        EXPECT_EQ(extensions, anyOrder ? static_cast<SQLUINTEGER>(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER)
                                       : static_cast<SQLUINTEGER>(SQL_GD_BLOCK));
        ASSERT_EQ(Exec("q"), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        char buffer[256];
        SQLLEN indicator = 0;
        // The same column piece by piece, then the next one.
        EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_SUCCESS);
        EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_NO_DATA);
        EXPECT_EQ(TextColumn(stmt, 3), "3");
        const SQLRETURN back = SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (anyOrder) {
            EXPECT_EQ(back, SQL_SUCCESS);
            EXPECT_STREQ(buffer, "1");
        } else {
            EXPECT_EQ(back, SQL_ERROR);
            EXPECT_NE(FindDiag(Diags(SQL_HANDLE_STMT, stmt), "07009"), nullptr);
        }
        // A fetch starts the next row from its first column.
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        EXPECT_EQ(TextColumn(stmt, 1), "4");
    }
}

// ---------------------------------------------------------------- journal

TEST(StandinJournal, ConcurrentConnectionsLeaveWholeRecords)
{
    standin::ClearJournal();
    standin::WriteScenario(Json::parse(R"({"statements": [{"text": "q", "columns": ["a"], "rows": [["x"]]}]})"));
    const int threads = 8, rounds = 20;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            SQLHENV env;
            SQLHDBC dbc;
            SQLHSTMT stmt;
            SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
            SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
            SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
            SQLDriverConnect(dbc, nullptr, Sql(kLogin), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
            for (int r = 0; r < rounds; ++r) {
                SQLExecDirect(stmt, Sql("q"), SQL_NTS);
                SQLFetch(stmt);
                SQLFreeStmt(stmt, SQL_CLOSE);
            }
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            SQLFreeHandle(SQL_HANDLE_ENV, env);
        });
    }
    for (auto& worker : workers) worker.join();

    auto journal = standin::ReadJournal();  // throws on a broken line
    auto execs = standin::Calls(journal, "SQLExecDirect");
    EXPECT_EQ(execs.size(), static_cast<size_t>(threads * rounds));
    std::set<std::string> handles;
    for (const auto& exec : execs) {
        EXPECT_EQ(exec["rc"], SQL_SUCCESS);
        handles.insert(exec["handle"].get<std::string>());
    }
    EXPECT_EQ(handles.size(), static_cast<size_t>(threads));
    int64_t last = 0;
    for (const auto& record : journal) {
        EXPECT_GT(record["seq"].get<int64_t>(), last);
        last = record["seq"].get<int64_t>();
    }
}

}  // namespace
