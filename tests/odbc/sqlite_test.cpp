// Statements, cursors and column values against the real SQLite3 ODBC driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbc/odbc_database.h"
#include "tests/support/stack_junk.h"
#include "tests/support/test_files.h"

namespace {

ByteArray Pattern(size_t size)
{
    ByteArray bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>((i * 7 + i / 256) % 256);
    }
    return bytes;
}

Text LetterPattern(size_t size)
{
    Text text(size, ' ');
    for (size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Text name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        // The driver is native, so the path is a host path also under Wine.
        ASSERT_TRUE(db.ConnectWithString("DRIVER=SQLite3;Database=" + TestDataPath(name + ".db")));
        Run("drop table if exists t");
    }

    void Run(const Text& sql) { ASSERT_TRUE(db.Execute(sql)) << sql; }

    // The three rows 1, 2, 3 in t(n).
    void MakeThreeRows()
    {
        Run("create table t (n integer)");
        Run("insert into t values (1), (2), (3)");
    }

    OdbcDatabase db;
};

TEST_F(SqliteTest, ByteArrayParametersGoIntoBlobsAndComeBackWhole)
{
    Run("create table t (a blob, b blob, c blob, d blob, e blob)");
    const std::vector<ByteArray> values = {{0x01}, {0x00, 0xFF, 0x00}, {}, Pattern(20000), {'x', 0x00, 'y'}};
    SQLLEN rows = -1;
    ASSERT_TRUE(db.ExecuteWithParameters("insert into t values (?, ?, ?, ?, ?)", &rows, values[0], values[1], values[2],
                                         values[3], values[4]));
    EXPECT_EQ(rows, 1);

    StatementHandle statement = db.OpenQuery("select a, b, c, d, e from t");
    ASSERT_NE(statement, nullptr);
    ASSERT_TRUE(db.FetchNext(statement));
    for (int i = 0; i < 5; ++i) {
        // The empty array comes back empty (this driver stores a null data
        // address as NULL, whatever the indicator says).
        EXPECT_EQ(db.GetBytes(statement, i), values[i]) << "parameter " << i + 1;
    }
    EXPECT_TRUE(db.CloseQuery(statement));
}

TEST_F(SqliteTest, OmittedParameterEndsTheBindings)
{
    Run("create table t (a blob, b blob, c blob)");
    const ByteArray one = {0x01};
    const ByteArray three = {0x03};
    // Parameters 2 and 3 stay unbound, and the driver refuses to execute.
    EXPECT_FALSE(db.ExecuteWithParameters("insert into t values (?, ?, ?)", nullptr, one, std::nullopt, three));
    EXPECT_EQ(db.CountRows("t"), 0);
    // Without parameter 1 nothing is bound and the text runs as it stands.
    EXPECT_TRUE(
        db.ExecuteWithParameters("insert into t values (x'0a', null, null)", nullptr, std::nullopt, one, three));
    EXPECT_EQ(db.CountRows("t"), 1);
}

TEST_F(SqliteTest, LongTextIsReadWhole)
{
    const Text text = LetterPattern(300);
    Run("create table t (s varchar(400))");
    Run("insert into t values ('" + text + "')");
    StatementHandle statement = db.OpenQuery("select s from t");
    ASSERT_NE(statement, nullptr);
    ASSERT_TRUE(db.FetchNext(statement));
    EXPECT_EQ(db.GetTextByName(statement, "s"), text);
    db.CloseQuery(statement);
}

TEST_F(SqliteTest, StepByStepBindingLastsUntilExecution)
{
    Run("create table t (a blob)");
    const ByteArray first = Pattern(40);
    const ByteArray second = Pattern(12345);
    StatementHandle statement = db.PrepareQuery("insert into t values (?)");
    ASSERT_NE(statement, nullptr);
    ASSERT_TRUE(db.BindParameter(statement, 1, first));
    // A second binding of the same number replaces the first.
    ASSERT_TRUE(db.BindParameter(statement, 1, second));
    ScribbleOnStack();
    ASSERT_TRUE(db.ExecutePrepared(statement));
    EXPECT_TRUE(db.CloseQuery(statement));

    statement = db.OpenQuery("select a, length(a) from t");
    ASSERT_NE(statement, nullptr);
    ASSERT_TRUE(db.FetchNext(statement));
    EXPECT_EQ(db.GetBytes(statement, 0), second);
    EXPECT_EQ(db.GetInt(statement, 1), 12345);
    EXPECT_FALSE(db.FetchNext(statement));
    db.CloseQuery(statement);
}

TEST_F(SqliteTest, PreparedQueryReturnsItsResult)
{
    const ByteArray bytes = {0x10, 0x00, 0x20};
    StatementHandle statement = db.PrepareQuery("select ?");
    ASSERT_NE(statement, nullptr);
    ASSERT_TRUE(db.BindParameter(statement, 1, bytes));
    ASSERT_TRUE(db.ExecutePrepared(statement));
    ASSERT_TRUE(db.FetchNext(statement));
    EXPECT_EQ(db.GetBytes(statement, 0), bytes);
    EXPECT_TRUE(db.CloseQuery(statement));
}

TEST_F(SqliteTest, StatementResults)
{
    MakeThreeRows();
    SQLLEN rows = -1;
    EXPECT_TRUE(db.Execute("update t set n = n + 10 where n > 1", &rows));
    EXPECT_EQ(rows, 2);
    // A searched update that touches nothing answers SQL_NO_DATA.
    rows = -1;
    EXPECT_FALSE(db.Execute("update t set n = 0 where n = 99", &rows));
    EXPECT_EQ(rows, 0);
    EXPECT_FALSE(db.Execute("no such statement"));
    EXPECT_EQ(db.OpenQuery("select * from missing"), nullptr);
    EXPECT_EQ(db.PrepareQuery("select * from missing"), nullptr);

    // The empty text goes to ODBC as a null pointer, which it refuses.
    EXPECT_FALSE(db.Execute(""));
    EXPECT_FALSE(db.ExecuteWithParameters("", nullptr, ByteArray{1}));
    EXPECT_EQ(db.OpenQuery(""), nullptr);
    EXPECT_EQ(db.PrepareQuery(""), nullptr);

    EXPECT_FALSE(db.CloseQuery(SQL_NULL_HSTMT));
    StatementHandle statement = db.PrepareQuery("select ?");
    ASSERT_NE(statement, nullptr);
    EXPECT_FALSE(db.BindParameter(statement, 0, ByteArray{1}));
    EXPECT_TRUE(db.CloseQuery(statement));
}

TEST(SqliteUnconnected, StatementsFailWithoutAConnection)
{
    OdbcDatabase db;
    EXPECT_FALSE(db.Execute("select 1"));
    EXPECT_FALSE(db.ExecuteWithParameters("select ?", nullptr, ByteArray{1}));
    EXPECT_EQ(db.OpenQuery("select 1"), nullptr);
    EXPECT_EQ(db.PrepareQuery("select 1"), nullptr);
    EXPECT_EQ(db.CountRows("t"), 0);
}

enum class Move { Next, Prior, First, Last, Absolute };

struct FetchStep {
    Move move;
    int32_t row;  // for Absolute
    bool moved;
    int32_t value;  // of the current row when moved
};

TEST_F(SqliteTest, FetchOrientationsOnThreeRows)
{
    MakeThreeRows();
    const FetchStep steps[] = {
        {Move::First, 0, true, 1},    {Move::Next, 0, true, 2},      {Move::Next, 0, true, 3},
        {Move::Next, 0, false, 0},    {Move::Prior, 0, true, 3},     {Move::Prior, 0, true, 2},
        {Move::Last, 0, true, 3},     {Move::Absolute, 1, true, 1},  {Move::Absolute, -1, true, 3},
        {Move::Absolute, 2, true, 2}, {Move::Absolute, 0, false, 0}, {Move::Absolute, 4, false, 0},
        {Move::First, 0, true, 1},    {Move::Prior, 0, false, 0},
    };
    StatementHandle statement = db.OpenQuery("select n from t order by n");
    ASSERT_NE(statement, nullptr);
    int i = 0;
    for (const FetchStep& step : steps) {
        bool moved = false;
        switch (step.move) {
        case Move::Next:
            moved = db.FetchNext(statement);
            break;
        case Move::Prior:
            moved = db.FetchPrior(statement);
            break;
        case Move::First:
            moved = db.FetchFirst(statement);
            break;
        case Move::Last:
            moved = db.FetchLast(statement);
            break;
        case Move::Absolute:
            moved = db.FetchAbsolute(statement, step.row);
            break;
        }
        EXPECT_EQ(moved, step.moved) << "step " << i;
        if (moved && step.moved) {
            EXPECT_EQ(db.GetInt(statement, 0), step.value) << "step " << i;
        }
        ++i;
    }
    db.CloseQuery(statement);

    statement = db.OpenQuery("select n from t where n > 5");
    ASSERT_NE(statement, nullptr);
    EXPECT_FALSE(db.FetchFirst(statement));
    db.CloseQuery(statement);
}

TEST_F(SqliteTest, NullGivesEmptyValuesAndZero)
{
    Run("create table t (s varchar(10), b blob, i integer, f real, d double)");
    Run("insert into t values (null, null, null, null, null)");
    Run("insert into t values ('x', x'00ff', 42, 1.5, 2.25)");
    StatementHandle statement = db.OpenQuery("select s, b, i, f, d from t order by i");
    ASSERT_NE(statement, nullptr);

    ASSERT_TRUE(db.FetchNext(statement));
    EXPECT_EQ(db.GetText(statement, 0), "");
    EXPECT_EQ(db.GetBytes(statement, 1), ByteArray());
    EXPECT_EQ(db.GetInt(statement, 2), 0);
    EXPECT_EQ(db.GetFloat(statement, 3), 0.0f);
    EXPECT_EQ(db.GetDouble(statement, 4), 0.0);

    ASSERT_TRUE(db.FetchNext(statement));
    EXPECT_EQ(db.GetTextByName(statement, "s"), "x");
    EXPECT_EQ(db.GetBytesByName(statement, "b"), (ByteArray{0x00, 0xFF}));
    EXPECT_EQ(db.GetIntByName(statement, "i"), 42);
    EXPECT_EQ(db.GetFloatByName(statement, "f"), 1.5f);
    EXPECT_EQ(db.GetDoubleByName(statement, "d"), 2.25);
    // Unknown names and columns outside the result give the empty results.
    EXPECT_EQ(db.GetTextByName(statement, "S"), "");
    EXPECT_EQ(db.GetIntByName(statement, "missing"), 0);
    EXPECT_EQ(db.GetText(statement, 5), "");
    EXPECT_EQ(db.GetText(statement, -1), "");
    db.CloseQuery(statement);
}

TEST_F(SqliteTest, CountRows)
{
    MakeThreeRows();
    struct Case {
        const char* table;
        std::optional<Text> condition;
        int32_t count;
    };
    const Case cases[] = {
        {"t", std::nullopt, 3},
        {"t", Text("where n > 1"), 2},
        {"t", Text("where n > 5"), 0},
        {"missing", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db.CountRows(c.table, c.condition), c.count) << c.table << " " << c.condition.value_or("(none)");
    }
}

TEST_F(SqliteTest, ColumnDescription)
{
    Run("create table t (fileid integer, name varchar(20), filename blob)");
    Run("insert into t values (1, 'a', null)");
    StatementHandle statement = db.OpenQuery("select fileid, name, filename, 1 as name, count(1) from t");
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(db.GetColumnCount(statement), 5);
    EXPECT_EQ(db.GetColumnName(statement, 2), "filename");
    EXPECT_EQ(db.GetColumnName(statement, 5), "");
    EXPECT_EQ(db.GetColumnName(statement, -1), "");
    EXPECT_EQ(db.GetColumnType(statement, 0), SQL_INTEGER);
    EXPECT_EQ(db.GetColumnType(statement, 1), SQL_VARCHAR);
    EXPECT_EQ(db.GetColumnSize(statement, 1), 20);
    EXPECT_EQ(db.GetColumnType(statement, 5), 0);
    EXPECT_EQ(db.GetColumnSize(statement, 5), 0);
    EXPECT_FALSE(db.IsColumnNullable(statement, 5));

    const std::pair<const char*, int32_t> finds[] = {{"filename", 2}, {"FILENAME", -1}, {"name", 1},
                                                     {"count(1)", 4}, {"", -1},         {"file", -1}};
    for (const auto& [name, index] : finds) {
        EXPECT_EQ(db.FindColumn(statement, name), index) << name;
    }
    db.CloseQuery(statement);

    // A statement without a result set has no columns.
    statement = db.OpenQuery("update t set fileid = 1");
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(db.GetColumnCount(statement), 0);
    EXPECT_EQ(db.FindColumn(statement, "fileid"), -1);
    db.CloseQuery(statement);
}

}  // namespace
