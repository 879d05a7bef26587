// Cursor movement and column description against the stand-in.
#include "tests/odbc/statement_fixture.h"

#include <functional>

namespace {

using Cursor = StandinStatements;

const char* const kThreeRows = "select n from three";

TEST_F(Cursor, FetchMethodsSendTheirOrientationAndOffset)
{
    Connect(Json::array({Query(kThreeRows, R"(["n"])", "[[1], [2], [3]]")}));
    struct Case {
        const char* what;
        std::function<bool(OdbcDatabase&, StatementHandle)> fetch;
        int orientation;
        int64_t offset;
        bool moved;
        int32_t value;
    };
    // In this order on one statement.
    const Case cases[] = {
        {"first", [](OdbcDatabase& d, StatementHandle s) { return d.FetchFirst(s); }, SQL_FETCH_FIRST, 0, true, 1},
        {"next", [](OdbcDatabase& d, StatementHandle s) { return d.FetchNext(s); }, SQL_FETCH_NEXT, 0, true, 2},
        {"last", [](OdbcDatabase& d, StatementHandle s) { return d.FetchLast(s); }, SQL_FETCH_LAST, 0, true, 3},
        {"next past the end", [](OdbcDatabase& d, StatementHandle s) { return d.FetchNext(s); }, SQL_FETCH_NEXT, 0,
         false, 0},
        {"prior", [](OdbcDatabase& d, StatementHandle s) { return d.FetchPrior(s); }, SQL_FETCH_PRIOR, 0, true, 3},
        {"absolute -1", [](OdbcDatabase& d, StatementHandle s) { return d.FetchAbsolute(s, -1); }, SQL_FETCH_ABSOLUTE,
         -1, true, 3},
        {"absolute 2", [](OdbcDatabase& d, StatementHandle s) { return d.FetchAbsolute(s, 2); }, SQL_FETCH_ABSOLUTE, 2,
         true, 2},
        {"absolute 0", [](OdbcDatabase& d, StatementHandle s) { return d.FetchAbsolute(s, 0); }, SQL_FETCH_ABSOLUTE, 0,
         false, 0},
        {"absolute 4", [](OdbcDatabase& d, StatementHandle s) { return d.FetchAbsolute(s, 4); }, SQL_FETCH_ABSOLUTE, 4,
         false, 0},
    };
    StatementHandle statement = db.OpenQuery(kThreeRows);
    ASSERT_NE(statement, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        standin::ClearJournal();
        EXPECT_EQ(c.fetch(db, statement), c.moved);
        const std::vector<Json> fetches = Calls("SQLFetchScroll");
        ASSERT_EQ(fetches.size(), 1u);
        EXPECT_EQ(fetches[0]["orientation"], c.orientation);
        EXPECT_EQ(fetches[0]["offset"], c.offset);
        if (c.moved) {
            EXPECT_EQ(db.GetInt(statement, 0), c.value);
        }
    }
    db.CloseQuery(statement);
}

TEST_F(Cursor, OnlySqlSuccessIsAMove)
{
    Json query = Query(kThreeRows, R"(["n"])", "[[1], [2], [3]]");
    query["fetch_calls"] = Json::parse(R"({"1": {"rc": 1, "diagnostics": [{"state": "01S01"}]},
                                           "2": {"rc": -1}})");
    Connect(Json::array({query}));
    StatementHandle statement = db.OpenQuery(kThreeRows);
    ASSERT_NE(statement, nullptr);
    EXPECT_FALSE(db.FetchNext(statement));  // moved, but with a warning
    EXPECT_FALSE(db.FetchNext(statement));
    EXPECT_TRUE(db.FetchNext(statement));
    db.CloseQuery(statement);

    Connect(Json::array({Query("select n from none", R"(["n"])", "[]")}));
    statement = db.OpenQuery("select n from none");
    ASSERT_NE(statement, nullptr);
    EXPECT_FALSE(db.FetchFirst(statement));
    EXPECT_EQ(Calls("SQLFetchScroll").at(0)["rc"], SQL_NO_DATA);
    db.CloseQuery(statement);
}

TEST_F(Cursor, ForwardOnlyStatementMovesOnlyForward)
{
    Connect(Json::array({Query(kThreeRows, R"(["n"])", "[[1], [2], [3]]")}));
    StatementHandle statement = db.OpenQuery(kThreeRows, SQL_CURSOR_FORWARD_ONLY);
    ASSERT_NE(statement, nullptr);
    EXPECT_FALSE(db.FetchFirst(statement));
    EXPECT_FALSE(db.FetchLast(statement));
    EXPECT_FALSE(db.FetchAbsolute(statement, 1));
    EXPECT_TRUE(db.FetchNext(statement));
    EXPECT_EQ(db.GetInt(statement, 0), 1);
    EXPECT_FALSE(db.FetchPrior(statement));
    for (const Json& fetch : Calls("SQLFetchScroll")) {
        if (fetch["orientation"] != SQL_FETCH_NEXT) {
            EXPECT_EQ(fetch["posted"].at(0)["state"], "HY106");
        }
    }
    db.CloseQuery(statement);
}

const std::string kLongName254(254, 'k');
const std::string kLongName255(255, 'l');

class Columns : public StandinStatements {
protected:
    void SetUp() override
    {
        Json columns = Json::parse(R"([
            {"name": "fileid", "type": 4, "size": 10, "nullable": 0},
            {"name": "name", "type": -9, "size": 128, "nullable": 1},
            {"name": "filename", "type": -9, "size": 260, "nullable": 2},
            {"name": "name", "type": -7, "size": 1},
            {"name": "", "type": 93, "size": 23},
            {"name": "", "type": 12, "size": 5000000000},
            {"type": 12, "size": 0, "describe": {"rc": 1}}])");
        columns.push_back({{"name", kLongName254}, {"type", 12}});
        columns.push_back({{"name", kLongName255}, {"type", -4}, {"size", 2147483647}, {"nullable", 0}});
        Json rows = Json::array({Json::array({1, "a", "b", 1, "c", "d", "e", "f", "g"})});
        Json query = Json::object();
        query["text"] = "select * from sysfiles";
        query["columns"] = columns;
        query["rows"] = rows;
        Connect(Json::array({query}));
        statement = db.OpenQuery("select * from sysfiles");
        ASSERT_NE(statement, nullptr);
        standin::ClearJournal();
    }
    void TearDown() override { db.CloseQuery(statement); }

    StatementHandle statement = SQL_NULL_HSTMT;
};

TEST_F(Columns, FindColumnMatchesWholeNamesByteForByte)
{
    const std::pair<std::string, int32_t> cases[] = {
        {"filename", 2},
        {"FILENAME", -1},
        {"name", 1},  // the first of two, and not "filename"
        {"file", -1},
        {"", 4},  // the first unnamed column
        {kLongName254, 7},
        {kLongName255, -1},  // truncated into the 255-byte buffer: no name at all
        {std::string(kLongName255, 0, 254), -1},
    };
    for (const auto& [name, index] : cases) {
        EXPECT_EQ(db.FindColumn(statement, name), index) << name;
    }
}

TEST_F(Columns, FindColumnCountsAndDescribesAfreshUpToTheMatch)
{
    EXPECT_EQ(db.FindColumn(statement, "name"), 1);
    EXPECT_EQ(Calls("SQLNumResultCols").size(), 1u);
    EXPECT_EQ(Arguments<int>("SQLDescribeCol", "column"), (std::vector<int>{1, 2}));
    EXPECT_EQ(Arguments<int>("SQLDescribeCol", "buffer_length"), (std::vector<int>{255, 255}));

    standin::ClearJournal();
    EXPECT_EQ(db.FindColumn(statement, "missing"), -1);
    EXPECT_EQ(Calls("SQLNumResultCols").size(), 1u);
    EXPECT_EQ(Calls("SQLDescribeCol").size(), 9u);
}

TEST_F(Columns, Description)
{
    struct Case {
        int32_t column;
        const char* name;
        int32_t type;
        int32_t size;
        bool nullable;
    };
    const Case cases[] = {
        {0, "fileid", SQL_INTEGER, 10, false},
        {1, "name", SQL_WVARCHAR, 128, true},
        {2, "filename", SQL_WVARCHAR, 260, true},  // SQL_NULLABLE_UNKNOWN
        {3, "name", SQL_BIT, 1, true},
        {4, "", SQL_TYPE_TIMESTAMP, 23, true},
        {5, "", SQL_VARCHAR, INT32_MAX, true},         // a size beyond 32 bits
        {6, "", 0, 0, false},                          // described with a warning
        {8, "", SQL_LONGVARBINARY, INT32_MAX, false},  // the name does not fit; the rest answers
        {9, "", 0, 0, false},                          // past the last column
        {-1, "", 0, 0, false},                         // the bookmark column, never switched on
    };
    EXPECT_EQ(db.GetColumnCount(statement), 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(db.GetColumnName(statement, c.column), c.name);
        EXPECT_EQ(db.GetColumnType(statement, c.column), c.type);
        EXPECT_EQ(db.GetColumnSize(statement, c.column), c.size);
        EXPECT_EQ(db.IsColumnNullable(statement, c.column), c.nullable);
    }
    // Type, size and nullability ask for no name.
    for (const Json& describe : Calls("SQLDescribeCol")) {
        if (describe["name_null"] == true) {
            EXPECT_EQ(describe["buffer_length"], 0);
        } else {
            EXPECT_EQ(describe["buffer_length"], 255);
        }
    }
}

TEST_F(Cursor, StatementWithoutResultSetHasNoColumns)
{
    Connect(Json::parse(R"([{"text": "update t set x = 1", "row_count": 4}])"));
    StatementHandle statement = db.OpenQuery("update t set x = 1");
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(db.GetColumnCount(statement), 0);
    EXPECT_EQ(db.FindColumn(statement, ""), -1);
    EXPECT_EQ(db.FindColumn(statement, "x"), -1);
    EXPECT_TRUE(Calls("SQLDescribeCol").empty());
    db.CloseQuery(statement);
}

}  // namespace
