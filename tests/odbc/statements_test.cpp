// Statement execution against the stand-in, with its journal as witness.
#include "tests/odbc/statement_fixture.h"
#include "tests/support/stack_junk.h"

#include <optional>

namespace {

std::string Hex(const ByteArray& bytes) { return standin::Hex(bytes.data(), bytes.size()); }

const Json kInfo = Json::parse(R"([{"state": "01000", "native": 5701, "message": "context changed"}])");

using Statements = StandinStatements;

TEST_F(Statements, OnlySqlSuccessCountsAndTheHandleGoesEveryTime)
{
    struct Case {
        SQLRETURN rc;
        SQLLEN scriptedRows;
        bool result;
        SQLLEN rows;
        size_t rowCountCalls;
    };
    // After a failed direct execution the driver manager answers SQLRowCount
    // itself, with -1.
    const Case cases[] = {{SQL_SUCCESS, 3, true, 3, 1},
                          {SQL_SUCCESS_WITH_INFO, 3, false, 3, 1},
                          {SQL_NO_DATA, 0, false, 0, 1},  // a searched update that touches nothing
                          {SQL_ERROR, 3, false, -1, 0}};
    const std::string sql = "update t set x = 1 where y = 2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rc);
        Json statement = Json::object();
        statement["text"] = sql;
        statement["rc"] = c.rc;
        statement["row_count"] = c.scriptedRows;
        if (c.rc != SQL_SUCCESS) {
            statement["diagnostics"] = kInfo;
        }
        Connect(Json::array({statement}));
        SQLLEN rows = -7;
        EXPECT_EQ(db.Execute(sql, &rows), c.result);
        const std::vector<Json> exec = Calls("SQLExecDirect");
        ASSERT_EQ(exec.size(), 1u);
        EXPECT_EQ(exec[0]["text"], sql);
        EXPECT_EQ(exec[0]["text_length"], sql.size());
        EXPECT_EQ(exec[0]["rc"], c.rc);
        // The row count is asked for whatever the execution returned.
        EXPECT_EQ(Calls("SQLRowCount").size(), c.rowCountCalls);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(FreedCount(LastStatementId()), 1);
        ASSERT_TRUE(db.Disconnect());
    }
}

TEST_F(Statements, ExecuteWithoutRowCountDoesNotAskForIt)
{
    Connect(Json::parse(R"([{"text": "delete from t", "row_count": 2}])"));
    EXPECT_TRUE(db.Execute("delete from t"));
    EXPECT_TRUE(db.ExecuteWithParameters("delete from t"));
    EXPECT_TRUE(Calls("SQLRowCount").empty());
}

TEST_F(Statements, InformationalExecutionFailsTheQueryAndFreesItsHandle)
{
    Connect(Json::parse(R"([
        {"text": "select 1", "rc": 1, "diagnostics": [{"state": "01000", "message": "context changed"}],
         "columns": ["n"], "rows": [[1]]},
        {"text": "select 2", "prepare": {"rc": 1}, "columns": ["n"], "rows": [[2]]}])"));
    EXPECT_EQ(db.OpenQuery("select 1"), nullptr);
    EXPECT_EQ(Calls("SQLExecDirect").at(0)["rc"], SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(FreedCount(LastStatementId()), 1);

    EXPECT_EQ(db.PrepareQuery("select 2"), nullptr);
    EXPECT_EQ(Calls("SQLPrepare").at(0)["rc"], SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(FreedCount(LastStatementId()), 1);

    // The statement ran all the same.
    EXPECT_FALSE(db.Execute("select 1"));
    EXPECT_EQ(Calls("SQLExecDirect").size(), 2u);
    EXPECT_FALSE(db.ExecuteWithParameters("select 2"));
    EXPECT_TRUE(Calls("SQLExecute").empty());
}

TEST_F(Statements, CursorTypeAskedFor)
{
    Connect(Json::array({Query("select n from t", R"(["n"])", "[[1]]")}));
    const std::pair<std::optional<int32_t>, int> cases[] = {
        {std::nullopt, SQL_CURSOR_KEYSET_DRIVEN}, {0, SQL_CURSOR_FORWARD_ONLY}, {3, SQL_CURSOR_STATIC}};
    for (const auto& [given, sent] : cases) {
        standin::ClearJournal();
        StatementHandle statement = db.OpenQuery("select n from t", given);
        ASSERT_NE(statement, nullptr);
        const std::vector<Json> set = Calls("SQLSetStmtAttr");
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0]["attribute"], SQL_ATTR_CURSOR_TYPE);
        EXPECT_EQ(set[0]["value"], sent);
        EXPECT_EQ(set[0]["string_length"], 0);
        EXPECT_EQ(Calls("SQLExecDirect").at(0)["cursor_type"], sent);
        EXPECT_TRUE(db.CloseQuery(statement));

        standin::ClearJournal();
        statement = db.PrepareQuery("select n from t", given);
        ASSERT_NE(statement, nullptr);
        EXPECT_EQ(Calls("SQLSetStmtAttr").at(0)["value"], sent);
        EXPECT_EQ(Calls("SQLPrepare").at(0)["text_length"], SQL_NTS);
        EXPECT_TRUE(db.ExecutePrepared(statement));
        EXPECT_EQ(Calls("SQLExecute").at(0)["cursor_type"], sent);
        EXPECT_TRUE(db.FetchNext(statement));
        EXPECT_EQ(db.GetInt(statement, 0), 1);
        EXPECT_TRUE(db.CloseQuery(statement));
        EXPECT_EQ(FreedCount(LastStatementId()), 1);
    }
}

TEST_F(Statements, RefusedCursorTypeIsNotExamined)
{
    Connect(Json::array({Query("select n from t", R"(["n"])", "[[1]]")}),
            Json::parse(R"({"statement_attributes": {"6": {"set": {"rc": -1}}}})"));
    StatementHandle statement = db.OpenQuery("select n from t");
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(Calls("SQLSetStmtAttr").at(0)["rc"], SQL_ERROR);
    EXPECT_EQ(Calls("SQLExecDirect").at(0)["cursor_type"], SQL_CURSOR_FORWARD_ONLY);
    db.CloseQuery(statement);
}

TEST_F(Statements, TextsGoUnchangedAndTheEmptyTextAsNull)
{
    const Text gbk = "select '友情提醒'";
    Json query = Query("", R"(["s"])", "[]");
    query["text"] = standin::Bytes(gbk);
    Connect(Json::array({query}));
    StatementHandle statement = db.OpenQuery(gbk);
    ASSERT_NE(statement, nullptr);
    const Json exec = Calls("SQLExecDirect").at(0);
    EXPECT_EQ(standin::BytesOf(exec["text"]), gbk);
    EXPECT_EQ(exec["text_length"], 17);
    db.CloseQuery(statement);

    // The driver manager refuses the null text itself; the handle still goes.
    standin::ClearJournal();
    EXPECT_EQ(db.OpenQuery(""), nullptr);
    EXPECT_EQ(FreedCount(LastStatementId()), 1);
    EXPECT_EQ(db.PrepareQuery(""), nullptr);
    EXPECT_FALSE(db.Execute(""));
    EXPECT_FALSE(db.ExecuteWithParameters("", nullptr, ByteArray{1}));
    EXPECT_TRUE(Calls("SQLExecDirect").empty());
    EXPECT_TRUE(Calls("SQLBindParameter").empty());
    EXPECT_EQ(Calls("SQLAllocHandle").size(), Calls("SQLFreeHandle").size());
}

struct ParameterCase {
    const char* what;
    std::optional<ByteArray> parameters[5];
    std::vector<int> bound;  // parameter numbers, in order
};

TEST_F(Statements, ParametersAreBoundUpToTheFirstOmittedOne)
{
    const ByteArray a = {0x01, 0x00, 0xFF};
    const ByteArray b(300, 0x5A);
    const ByteArray empty;
    const ParameterCase cases[] = {
        {"all five", {a, b, empty, a, b}, {1, 2, 3, 4, 5}},
        {"second omitted", {a, std::nullopt, b}, {1}},
        {"first omitted", {std::nullopt, a, b}, {}},
        {"empty array", {empty}, {1}},
        {"none", {}, {}},
    };
    const std::string sql = "insert into t values (?, ?, ?, ?, ?)";
    Json insert = Json::object();
    insert["text"] = sql;
    insert["row_count"] = 1;
    Connect(Json::array({insert}));
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.what);
        standin::ClearJournal();
        SQLLEN rows = 0;
        EXPECT_TRUE(db.ExecuteWithParameters(sql, &rows, c.parameters[0], c.parameters[1], c.parameters[2],
                                             c.parameters[3], c.parameters[4]));
        EXPECT_EQ(rows, 1);
        EXPECT_EQ(Calls("SQLPrepare").at(0)["text_length"], SQL_NTS);

        const std::vector<Json> binds = Calls("SQLBindParameter");
        ASSERT_EQ(binds.size(), c.bound.size());
        const Json executed = Calls("SQLExecute").at(0)["parameters"];
        ASSERT_EQ(executed.size(), c.bound.size());
        for (size_t i = 0; i < binds.size(); ++i) {
            const int number = c.bound[i];
            const ByteArray& bytes = *c.parameters[number - 1];
            const auto size = static_cast<int64_t>(bytes.size());
            const Json& bind = binds[i];
            EXPECT_EQ(bind["number"], number);
            EXPECT_EQ(bind["io_type"], SQL_PARAM_INPUT);
            EXPECT_EQ(bind["c_type"], SQL_C_BINARY);
            EXPECT_EQ(bind["sql_type"], SQL_LONGVARBINARY);
            EXPECT_EQ(bind["column_size"], size);
            EXPECT_EQ(bind["decimal_digits"], 0);
            EXPECT_EQ(bind["buffer_length"], size);
            EXPECT_EQ(bind["value_null"], bytes.empty());
            EXPECT_EQ(bind["indicator_null"], false);
            EXPECT_EQ(bind["indicator"], size);
            // What the driver finds at execution: an empty array is a value
            // of length 0, never NULL.
            const Json& at = executed[i];
            EXPECT_EQ(at["number"], number);
            EXPECT_EQ(at["indicator"], size);
            EXPECT_EQ(at["data_null"], bytes.empty());
            EXPECT_FALSE(at.contains("is_null"));
            EXPECT_EQ(at["data_hex"], Hex(bytes));
        }
    }
}

TEST_F(Statements, FailedPreparationAndExecutionWithParameters)
{
    Connect(Json::parse(R"([{"text": "bad ?", "prepare": {"rc": -1}},
                            {"text": "fails ?", "rc": -1, "row_count": 4}])"));
    SQLLEN rows = 9;
    EXPECT_FALSE(db.ExecuteWithParameters("bad ?", &rows, ByteArray{1}));
    EXPECT_TRUE(Calls("SQLBindParameter").empty());
    EXPECT_TRUE(Calls("SQLRowCount").empty());
    EXPECT_EQ(rows, 9);
    EXPECT_EQ(FreedCount(LastStatementId()), 1);

    EXPECT_FALSE(db.ExecuteWithParameters("fails ?", &rows, ByteArray{1}));
    EXPECT_EQ(Calls("SQLExecute").at(0)["parameters"].size(), 1u);
    EXPECT_EQ(rows, -1);
    EXPECT_EQ(FreedCount(LastStatementId()), 1);
}

TEST_F(Statements, StepByStepBindingsLastUntilExecution)
{
    Connect(Json::parse(R"json([{"text": "insert into t values (?, ?)"}])json"));
    const ByteArray first(5000, 0x11);
    const ByteArray second = {0x22, 0x00};
    const ByteArray empty;
    StatementHandle statement = db.PrepareQuery("insert into t values (?, ?)");
    ASSERT_NE(statement, nullptr);
    EXPECT_TRUE(db.BindParameter(statement, 1, first));
    EXPECT_TRUE(db.BindParameter(statement, 2, empty));
    EXPECT_TRUE(db.BindParameter(statement, 2, second));  // replaces the empty one
    ScribbleOnStack();
    EXPECT_TRUE(db.ExecutePrepared(statement));
    const Json executed = Calls("SQLExecute").at(0)["parameters"];
    ASSERT_EQ(executed.size(), 2u);
    EXPECT_EQ(executed[0]["indicator"], 5000);
    EXPECT_EQ(executed[0]["data_hex"], Hex(first));
    EXPECT_EQ(executed[1]["indicator"], 2);
    EXPECT_EQ(executed[1]["data_hex"], "2200");

    // Executed again, the bindings still hold.
    EXPECT_TRUE(db.ExecutePrepared(statement));
    EXPECT_EQ(Calls("SQLExecute").at(1)["parameters"][0]["indicator"], 5000);

    // Parameter number 0 is refused by ODBC.
    EXPECT_FALSE(db.BindParameter(statement, 0, first));
    EXPECT_TRUE(db.CloseQuery(statement));
    EXPECT_EQ(FreedCount(LastStatementId()), 1);
}

TEST_F(Statements, ScriptedFailuresOfTheStepByStepCalls)
{
    Connect(Json::parse(R"([{"text": "run ?", "rc": 1, "diagnostics": [{"state": "01000"}]}])"));
    StatementHandle statement = db.PrepareQuery("run ?");
    ASSERT_NE(statement, nullptr);
    ASSERT_TRUE(db.BindParameter(statement, 1, ByteArray{7}));
    EXPECT_FALSE(db.ExecutePrepared(statement));
    EXPECT_EQ(Calls("SQLExecute").at(0)["rc"], SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(db.CloseQuery(statement));
}

TEST_F(Statements, UnconnectedObjectMakesNoStatement)
{
    standin::WriteScenario(Json::parse(R"({"connect": {"rc": -1}})"));
    standin::ClearJournal();
    OdbcDatabase fresh;
    EXPECT_FALSE(fresh.Execute("select 1"));
    EXPECT_EQ(fresh.OpenQuery("select 1"), nullptr);
    ASSERT_FALSE(fresh.ConnectWithString("driver={sql server};server=box;uid=sa;pwd=pw"));
    // Allocated but not connected.
    EXPECT_FALSE(fresh.Execute("select 1"));
    EXPECT_FALSE(fresh.ExecuteWithParameters("select ?", nullptr, ByteArray{1}));
    EXPECT_EQ(fresh.OpenQuery("select 1"), nullptr);
    EXPECT_EQ(fresh.PrepareQuery("select 1"), nullptr);
    EXPECT_TRUE(Calls("SQLExecDirect").empty());
    EXPECT_TRUE(Calls("SQLPrepare").empty());
}

TEST_F(Statements, HandleZeroIsRefusedEverywhere)
{
    Connect(Json::array());
    const StatementHandle none = SQL_NULL_HSTMT;
    EXPECT_FALSE(db.ExecutePrepared(none));
    EXPECT_FALSE(db.BindParameter(none, 1, ByteArray{1}));
    EXPECT_FALSE(db.CloseQuery(none));
    EXPECT_FALSE(db.FetchNext(none));
    EXPECT_FALSE(db.FetchPrior(none));
    EXPECT_FALSE(db.FetchFirst(none));
    EXPECT_FALSE(db.FetchLast(none));
    EXPECT_FALSE(db.FetchAbsolute(none, 1));
    EXPECT_EQ(db.FindColumn(none, ""), -1);
    EXPECT_EQ(db.GetColumnCount(none), 0);
    EXPECT_EQ(db.GetColumnName(none, 0), "");
    EXPECT_EQ(db.GetColumnType(none, 0), 0);
    EXPECT_EQ(db.GetColumnSize(none, 0), 0);
    EXPECT_FALSE(db.IsColumnNullable(none, 0));
    EXPECT_EQ(db.GetText(none, 0), "");
    EXPECT_EQ(db.GetBytes(none, 0), ByteArray());
    EXPECT_EQ(db.GetInt(none, 0), 0);
    EXPECT_EQ(db.GetFloat(none, 0), 0.0f);
    EXPECT_EQ(db.GetDouble(none, 0), 0.0);
    EXPECT_EQ(db.GetTextByName(none, ""), "");
    EXPECT_EQ(db.GetBytesByName(none, ""), ByteArray());
    EXPECT_EQ(db.GetIntByName(none, ""), 0);
    EXPECT_EQ(db.GetFloatByName(none, ""), 0.0f);
    EXPECT_EQ(db.GetDoubleByName(none, ""), 0.0);
    EXPECT_TRUE(standin::ReadJournal().empty());
}

}  // namespace
