// Column values and the row count against the stand-in, with the journal
// showing each SQLGetData call's buffer.
#include "tests/odbc/statement_fixture.h"

namespace {

using Values = StandinStatements;

// length bytes that differ from their neighbours, so that a lost or doubled
// piece shows.
std::string Pattern(size_t length)
{
    std::string bytes(length, ' ');
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    }
    return bytes;
}

ByteArray AsBytes(const std::string& bytes) { return ByteArray(bytes.begin(), bytes.end()); }

// One row of one column holding cell.
Json OneValue(const std::string& text, const Json& column, const Json& cell)
{
    Json query = Json::object();
    query["text"] = text;
    query["columns"] = Json::array({column});
    query["rows"] = Json::array({Json::array({cell})});
    return query;
}

struct PieceCase {
    size_t length;
    std::vector<int64_t> buffers;  // the buffer length of each SQLGetData call
};

TEST_F(Values, TextComesInPiecesWithTheReportedLength)
{
    const PieceCase cases[] = {
        {0, {255}}, {1, {255}}, {254, {255}}, {255, {255, 255}}, {300, {255, 300}}, {70000, {255, 70000}},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string value = Pattern(c.length);
        Connect(Json::array({OneValue("select s", {{"name", "s"}, {"type", SQL_VARCHAR}}, standin::Bytes(value))}));
        StatementHandle statement = OpenOnFirstRow("select s");
        EXPECT_TRUE(SameValue(db.GetText(statement, 0), value));
        EXPECT_EQ(Arguments<int64_t>("SQLGetData", "buffer_length"), c.buffers);
        for (const Json& call : Calls("SQLGetData")) {
            EXPECT_EQ(call["c_type"], SQL_C_CHAR);
            EXPECT_EQ(call["column"], 1);
        }
        db.CloseQuery(statement);
    }
}

TEST_F(Values, BytesComeInPiecesWithTheReportedLength)
{
    const PieceCase cases[] = {
        {0, {10240}},
        {10240, {10240}},
        {10241, {10240, 10241}},
        {30000, {10240, 30000}},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string value = Pattern(c.length);
        Connect(Json::array({OneValue("select b", {{"name", "b"}, {"type", SQL_VARBINARY}}, standin::Bytes(value))}));
        StatementHandle statement = OpenOnFirstRow("select b");
        EXPECT_TRUE(SameValue(db.GetBytesByName(statement, "b"), AsBytes(value)));
        EXPECT_EQ(Arguments<int64_t>("SQLGetData", "buffer_length"), c.buffers);
        for (const Json& call : Calls("SQLGetData")) {
            EXPECT_EQ(call["c_type"], SQL_C_BINARY);
        }
        db.CloseQuery(statement);
    }
}

TEST_F(Values, FailedOrUnmeasuredPieceGivesNothing)
{
    struct Case {
        const char* what;
        size_t length;
        Json extra;  // keys added to the cell
        size_t calls;
    };
    const Case cases[] = {
        {"error in the second piece", 300, Json::parse(R"({"calls": {"2": {"rc": -1}}})"), 2},
        {"error in the first piece", 300, Json::parse(R"({"calls": {"1": {"rc": -1}}})"), 1},
        {"invalid handle in the second piece", 30000, Json::parse(R"({"calls": {"2": {"rc": -2}}})"), 2},
        {"no total", 30000, Json::parse(R"({"no_total": true})"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json cell = c.extra;
        cell["repeat"] = "xy";
        cell["count"] = c.length / 2;
        Connect(Json::array({OneValue("select s", {{"name", "s"}, {"type", SQL_VARCHAR}}, cell),
                             OneValue("select b", {{"name", "b"}, {"type", SQL_VARBINARY}}, cell)}));
        StatementHandle statement = OpenOnFirstRow("select s");
        EXPECT_EQ(db.GetText(statement, 0), "");
        EXPECT_EQ(Calls("SQLGetData").size(), c.calls);
        db.CloseQuery(statement);

        if (c.length > 10240) {
            statement = OpenOnFirstRow("select b");
            EXPECT_EQ(db.GetBytes(statement, 0), ByteArray());
            EXPECT_EQ(Calls("SQLGetData").size(), c.calls);
            db.CloseQuery(statement);
        }
    }
}

TEST_F(Values, CharacterValueEndsAtAZeroByteWithinEachPiece)
{
    std::string shortValue = "AB";
    shortValue += '\0';
    shortValue += "CD";
    std::string longValue = Pattern(300);
    longValue[100] = '\0';
    Connect(Json::array({OneValue("select short", {{"name", "s"}}, standin::Bytes(shortValue)),
                         OneValue("select long", {{"name", "s"}}, standin::Bytes(longValue))}));
    StatementHandle statement = OpenOnFirstRow("select short");
    EXPECT_EQ(db.GetText(statement, 0), "AB");
    db.CloseQuery(statement);

    statement = OpenOnFirstRow("select long");
    EXPECT_TRUE(SameValue(db.GetText(statement, 0), longValue.substr(0, 100) + longValue.substr(254)));
    db.CloseQuery(statement);
}

TEST_F(Values, NullAndEmptyValues)
{
    Json query = Json::parse(R"({"text": "select all",
        "columns": [{"name": "s"}, {"name": "b", "type": -3}, {"name": "i", "type": 4},
                    {"name": "f", "type": 7}, {"name": "d", "type": 8}, {"name": "e"}, {"name": "eb", "type": -3}],
        "rows": [[null, null, null, null, null, "", {"hex": ""}]]})");
    Connect(Json::array({query}));
    StatementHandle statement = OpenOnFirstRow("select all");
    EXPECT_EQ(db.GetText(statement, 0), "");
    EXPECT_EQ(db.GetBytes(statement, 1), ByteArray());
    EXPECT_EQ(db.GetInt(statement, 2), 0);
    EXPECT_EQ(db.GetFloat(statement, 3), 0.0f);
    EXPECT_EQ(db.GetDouble(statement, 4), 0.0);
    EXPECT_EQ(db.GetText(statement, 5), "");
    EXPECT_EQ(db.GetBytes(statement, 6), ByteArray());
    // One call each, whether NULL or empty.
    EXPECT_EQ(Arguments<int>("SQLGetData", "column"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    db.CloseQuery(statement);
}

TEST_F(Values, NumbersAreReadInOneCallOfTheirWidth)
{
    Json query = Json::parse(R"({"text": "select numbers",
        "columns": [{"name": "size", "type": 4}, {"name": "f", "type": 7}, {"name": "d", "type": 8},
                    {"name": "big", "type": -5}],
        "rows": [[-123456, 1.5, 2.125e300, 5000000000]]})");
    Connect(Json::array({query}));
    StatementHandle statement = OpenOnFirstRow("select numbers");
    EXPECT_EQ(db.GetInt(statement, 0), -123456);
    EXPECT_EQ(db.GetFloat(statement, 1), 1.5f);
    EXPECT_EQ(db.GetDouble(statement, 2), 2.125e300);
    EXPECT_EQ(db.GetInt(statement, 3), 0);  // does not fit: the driver writes nothing
    const std::vector<Json> calls = Calls("SQLGetData");
    ASSERT_EQ(calls.size(), 4u);
    const int cTypes[] = {SQL_C_LONG, SQL_C_FLOAT, SQL_C_DOUBLE, SQL_C_LONG};
    const int lengths[] = {4, 4, 8, 4};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i]["column"], i + 1);
        EXPECT_EQ(calls[i]["c_type"], cTypes[i]);
        EXPECT_EQ(calls[i]["buffer_length"], lengths[i]);
    }
    EXPECT_EQ(calls[3]["posted"].at(0)["state"], "22003");
    db.CloseQuery(statement);
}

TEST_F(Values, ByNameFindsTheColumnFirst)
{
    Json query = Json::parse(R"({"text": "select * from sysfiles",
        "columns": [{"name": "fileid", "type": 4}, {"name": "name"}, {"name": "filename"},
                    {"name": "size", "type": 4}, {"name": "f", "type": 7}, {"name": "d", "type": 8}],
        "rows": [[1, "logs", "/data/logs.mdf", 1280, 0.5, 0.25]]})");
    Connect(Json::array({query}));
    // Each column read once, in increasing order, as SQL Server's drivers
    // deliver them.
    StatementHandle statement = OpenOnFirstRow("select * from sysfiles");
    EXPECT_EQ(db.GetTextByName(statement, "name"), "logs");
    EXPECT_EQ(Arguments<int>("SQLDescribeCol", "column"), (std::vector<int>{1, 2}));
    EXPECT_EQ(Arguments<int>("SQLGetData", "column"), (std::vector<int>{2}));
    EXPECT_EQ(db.GetTextByName(statement, "filename"), "/data/logs.mdf");
    EXPECT_EQ(db.GetIntByName(statement, "size"), 1280);
    EXPECT_EQ(db.GetFloatByName(statement, "f"), 0.5f);
    EXPECT_EQ(db.GetDoubleByName(statement, "d"), 0.25);
    EXPECT_EQ(Arguments<int>("SQLGetData", "buffer_length"), (std::vector<int>{255, 255, 4, 4, 8}));

    standin::ClearJournal();
    EXPECT_EQ(db.GetTextByName(statement, "NAME"), "");
    EXPECT_EQ(db.GetIntByName(statement, "Size"), 0);
    EXPECT_EQ(db.GetBytesByName(statement, "fileid "), ByteArray());
    EXPECT_EQ(db.GetFloatByName(statement, "F"), 0.0f);
    EXPECT_EQ(db.GetDoubleByName(statement, "D"), 0.0);
    EXPECT_TRUE(Calls("SQLGetData").empty());
    db.CloseQuery(statement);
}

TEST_F(Values, ReadsThatFailGiveTheEmptyResults)
{
    Json query = Json::parse(R"({"text": "select s", "columns": [{"name": "s"}, {"name": "b", "type": -3}],
                                 "rows": [["text", {"hex": "0102"}]]})");
    Connect(Json::array({query}));
    StatementHandle statement = db.OpenQuery("select s");
    ASSERT_NE(statement, nullptr);
    // No current row yet.
    EXPECT_EQ(db.GetText(statement, 0), "");
    EXPECT_EQ(db.GetInt(statement, 0), 0);
    ASSERT_TRUE(db.FetchNext(statement));
    EXPECT_EQ(db.GetText(statement, 2), "");   // past the last column
    EXPECT_EQ(db.GetText(statement, -1), "");  // the bookmark column
    EXPECT_EQ(db.GetBytes(statement, 2), ByteArray());
    EXPECT_EQ(db.GetText(statement, 0), "text");
    // A value already read in full: the driver answers SQL_NO_DATA and has
    // nothing more to give.
    EXPECT_EQ(db.GetText(statement, 0), "");
    EXPECT_EQ(db.GetBytes(statement, 1), (ByteArray{0x01, 0x02}));
    EXPECT_EQ(db.GetBytes(statement, 1), ByteArray());
    db.CloseQuery(statement);
}

TEST_F(Values, CountRowsRunsItsOneQueryForwardOnly)
{
    struct Case {
        const char* table;
        std::optional<Text> condition;
        const char* query;
        int32_t count;
    };
    const Case cases[] = {
        {"logs", std::nullopt, "select count(1) from logs ", 7},
        {"logs", Text("where size > 10"), "select count(1) from logs where size > 10", 3},
        {"missing", std::nullopt, "select count(1) from missing ", 0},
    };
    Json statements = Json::array();
    for (const Case& c : cases) {
        if (c.count > 0) {
            statements.push_back(OneValue(c.query, {{"name", ""}, {"type", SQL_INTEGER}}, c.count));
        }
    }
    Connect(statements);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        standin::ClearJournal();
        EXPECT_EQ(db.CountRows(c.table, c.condition), c.count);
        const std::vector<Json> exec = Calls("SQLExecDirect");
        ASSERT_EQ(exec.size(), 1u);
        EXPECT_EQ(exec[0]["text"], c.query);
        EXPECT_EQ(exec[0]["cursor_type"], SQL_CURSOR_FORWARD_ONLY);
        EXPECT_EQ(FreedCount(LastStatementId()), 1);
        if (c.count > 0) {
            EXPECT_EQ(Calls("SQLFetchScroll").at(0)["orientation"], SQL_FETCH_NEXT);
            const Json get = Calls("SQLGetData").at(0);
            EXPECT_EQ(get["column"], 1);
            EXPECT_EQ(get["c_type"], SQL_C_LONG);
        }
    }
}

}  // namespace
