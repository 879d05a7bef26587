// Server and database browsing, against the stand-in with its journal as
// witness, and the list cutting behind it.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "odbc/odbc_database.h"
#include "tests/support/standin_support.h"

using standin::Json;

struct OdbcDatabaseTestAccess {
    static Text TextBetween(const Text& text, const Text& left, const Text& right, std::optional<int32_t> start = {},
                            std::optional<bool> ignoreCase = {})
    {
        return OdbcDatabase::TextBetween(text, left, right, start, ignoreCase);
    }
};

namespace {

// The driver's answer to every browse request; none: it fails and writes nothing.
Json BrowseAnswer(const std::optional<std::string>& answer, SQLRETURN rc = SQL_NEED_DATA)
{
    if (!answer) {
        return {
            {"browse_fallback",
             {{"rc", SQL_ERROR},
              {"diagnostics", Json::array({{{"state", "28000"}, {"native", 18456}, {"message", "Login failed"}}})}}}};
    }
    return {{"browse_fallback", {{"rc", rc}, {"answer", standin::Bytes(*answer)}}}};
}

std::vector<Json> BrowseRequests() { return standin::ReadCalls("SQLBrowseConnect"); }

class Browsing : public ::testing::Test {
protected:
    void SetUp() override { standin::ClearJournal(); }
};

enum class Lister { Servers, Databases };

struct ListCase {
    const char* name;
    Lister lister;
    std::optional<std::string> answer;
    TextArray before;
    TextArray expected;
};

void PrintTo(const ListCase& listCase, std::ostream* out) { *out << listCase.name; }

class NameList : public Browsing, public ::testing::WithParamInterface<ListCase> {};

TEST_P(NameList, ComesFromTheFirstListOfTheAnswer)
{
    const ListCase& c = GetParam();
    standin::WriteScenario(BrowseAnswer(c.answer));
    OdbcDatabase database;
    TextArray names = c.before;
    const int32_t count =
        c.lister == Lister::Servers ? database.ListServers(names) : database.ListDatabases("srv", "sa", "pw", names);
    EXPECT_EQ(names, c.expected);
    EXPECT_EQ(count, c.answer ? static_cast<int32_t>(c.expected.size()) : 0);
    EXPECT_EQ(BrowseRequests().size(), 1u);
}

const TextArray kOld = {"old", "older"};
const std::string kLong(2100, 'a');

INSTANTIATE_TEST_SUITE_P(
    Answers, NameList,
    ::testing::Values(
        ListCase{
            "Servers", Lister::Servers, "SERVER:Server={a,b,c};UID:Login ID=?;PWD:Password=?", kOld, {"a", "b", "c"}},
        ListCase{"BlankAfterCommaKept", Lister::Servers, "SERVER:Server={a, b}", {}, {"a", " b"}},
        ListCase{"EmptyListClears", Lister::Servers, "SERVER:Server={};UID:Login ID=?", kOld, {}},
        ListCase{"TrailingComma", Lister::Servers, "SERVER:Server={a,b,}", {}, {"a", "b"}},
        ListCase{"TwoCommas", Lister::Servers, "SERVER:Server={a,,b}", {}, {"a", "", "b"}},
        ListCase{
            "FirstListOfAnotherKeyword", Lister::Servers, "*APP:AppName={x,y};SERVER:Server={a,b}", {}, {"x", "y"}},
        ListCase{"MarkerInLowerCase", Lister::Servers, "server:Server={a,b}", kOld, {}},
        ListCase{"MarkerWithoutItsColon", Lister::Servers, "SERVER=a;Names={a,b}", kOld, {}},
        ListCase{"NoListOpener", Lister::Servers, "SERVER:Server=a,b", kOld, {}},
        ListCase{"NoListEnd", Lister::Servers, "SERVER:Server={a,b", kOld, {}},
        ListCase{"NoAnswer", Lister::Servers, std::nullopt, kOld, kOld},
        ListCase{"GbkSecondByteIsBrace", Lister::Servers, "SERVER:Server={亇库,倉}", {}, {"亇库", "倉"}},
        // The buffer holds 2047 bytes of answer: the end of the list is cut off.
        ListCase{"AnswerTooLong", Lister::Servers, "SERVER:Server={" + kLong + "}", kOld, {}},
        ListCase{"Databases",
                 Lister::Databases,
                 "*DATABASE:Database={master,model,tempdb};*LANGUAGE:Language={us_english}",
                 kOld,
                 {"master", "model", "tempdb"}},
        ListCase{"DatabasesAfterAnotherList",
                 Lister::Databases,
                 "*LANGUAGE:Language={us_english,Deutsch};*DATABASE:Database={master}",
                 {},
                 {"us_english", "Deutsch"}},
        ListCase{"DatabaseMarkerInOtherCase", Lister::Databases, "*Database:Database={master}", kOld, {}},
        ListCase{"NoDatabaseAnswer", Lister::Databases, std::nullopt, kOld, kOld}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Browsing, NoAnswerKeepsTheNamesOfTheLastSuccessfulCall)
{
    TextArray names;
    {
        standin::WriteScenario(BrowseAnswer("SERVER:Server={a,b}"));
        OdbcDatabase database;
        ASSERT_EQ(database.ListServers(names), 2);
    }
    standin::WriteScenario(BrowseAnswer(std::nullopt));
    OdbcDatabase database;
    EXPECT_EQ(database.ListServers(names), 0);
    EXPECT_EQ(names, (TextArray{"a", "b"}));
}

TEST_F(Browsing, AnswerIsTrimmedWhateverTheReturnCode)
{
    for (SQLRETURN rc : {SQL_NEED_DATA, SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_ERROR}) {
        standin::WriteScenario(BrowseAnswer("　 SERVER:Server={a} 　", rc));
        OdbcDatabase database;
        EXPECT_EQ(database.BrowseConnect("Driver={SQL Server}"), "SERVER:Server={a}") << "rc " << rc;
    }
}

TEST_F(Browsing, NoAnswerIsTheEmptyTextOnAnAllocatedHandle)
{
    standin::WriteScenario(BrowseAnswer(std::nullopt));
    OdbcDatabase database;
    EXPECT_EQ(database.BrowseConnect("Driver={SQL Server}"), "");
    EXPECT_NE(database.GetConnectionHandle(), nullptr);

    // The failed browse's records stay for GetDiagnostics.
    Text state;
    Text message;
    EXPECT_EQ(database.GetDiagnostics(state, message), 18456);
    EXPECT_EQ(state, "28000");
    EXPECT_EQ(message, "Login failed");
}

TEST_F(Browsing, TooLongAnAnswerIsCutToTheBuffer)
{
    standin::WriteScenario(BrowseAnswer("SERVER:Server={" + kLong + "}"));
    OdbcDatabase database;
    EXPECT_EQ(database.BrowseConnect("Driver={SQL Server}"), ("SERVER:Server={" + kLong).substr(0, 2047));
}

TEST_F(Browsing, RequestTextsAsTheDriverReceivesThem)
{
    standin::WriteScenario(BrowseAnswer("SERVER:Server={a}"));
    OdbcDatabase database;
    TextArray names;
    database.ListServers(names);
    // The driver manager rewrites the first request of a browse; once the
    // handle is browsing it passes the texts on unchanged.
    database.ListServers(names);
    database.ListDatabases("srv", "sa", "", names);
    database.ListDatabases("服务器", "用户", "p;w", names);

    const std::vector<Json> requests = BrowseRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(standin::BytesOf(requests[0]["text"]), "Driver=SQL Server;");
    EXPECT_EQ(standin::BytesOf(requests[1]["text"]), "Driver={SQL Server}");
    EXPECT_EQ(standin::BytesOf(requests[2]["text"]), "Driver={SQL Server};SERVER=srv;UID=sa;PWD=");
    EXPECT_EQ(standin::BytesOf(requests[3]["text"]), Text("Driver={SQL Server};SERVER=服务器;UID=用户;PWD=p;w"));
    for (const Json& request : requests) {
        EXPECT_EQ(request["handle"], requests[0]["handle"]) << "one connection handle";
        EXPECT_EQ(request["buffer_length"], 2048);
        EXPECT_EQ(request["out_null"], false);
    }
}

TEST_F(Browsing, FirstDatabaseRequestArrivesRewritten)
{
    standin::WriteScenario(BrowseAnswer("*DATABASE:Database={master}"));
    OdbcDatabase database;
    TextArray names;
    EXPECT_EQ(database.ListDatabases("srv", "sa", "", names), 1);
    const std::vector<Json> requests = BrowseRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(standin::BytesOf(requests[0]["text"]), "Driver=SQL Server;SERVER=srv;UID=sa;PWD=;");
}

TEST_F(Browsing, DisconnectEndsABrowseInProgress)
{
    standin::WriteScenario(BrowseAnswer("SERVER:Server={a}"));
    OdbcDatabase database;
    TextArray names;
    ASSERT_EQ(database.ListServers(names), 1);
    EXPECT_TRUE(database.Disconnect());
    EXPECT_EQ(database.GetConnectionHandle(), nullptr);
}

TEST_F(Browsing, AConnectedHandleIsRefused)
{
    standin::WriteScenario(BrowseAnswer("SERVER:Server={a};*DATABASE:Database={b}"));
    OdbcDatabase database;
    ASSERT_TRUE(database.ConnectSqlServer("srv", "db", Text("sa"), Text("pw")));
    const SQLHDBC connection = database.GetConnectionHandle();

    TextArray names = kOld;
    EXPECT_EQ(database.BrowseConnect("Driver={SQL Server}"), "");
    EXPECT_EQ(database.ListServers(names), 0);
    EXPECT_EQ(database.ListDatabases("srv", "sa", "pw", names), 0);
    EXPECT_EQ(names, kOld);
    EXPECT_EQ(database.GetConnectionHandle(), connection);

    Text state;
    Text message;
    database.GetDiagnostics(state, message);
    EXPECT_EQ(state, "08002") << "connection in use";
}

struct BetweenCase {
    const char* name;
    Text text;
    Text left;
    Text right;
    std::optional<int32_t> start;
    std::optional<bool> ignoreCase;
    Text expected;
};

void PrintTo(const BetweenCase& betweenCase, std::ostream* out) { *out << betweenCase.name; }

class TextBetween : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetween, CutsBetweenTheMarkers)
{
    const BetweenCase& c = GetParam();
    EXPECT_EQ(OdbcDatabaseTestAccess::TextBetween(c.text, c.left, c.right, c.start, c.ignoreCase), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBetween,
    ::testing::Values(BetweenCase{"QuoteMarkers", "say \"hello\" now", "#引号", "#引号", {}, {}, "hello"},
                      BetweenCase{"QuoteInsideAMarker", "id=\"42\";", "id=#引号", "#引号;", {}, {}, "42"},
                      BetweenCase{"StartAtTheLeftMarker", "a={x}", "={", "}", 2, {}, "x"},
                      BetweenCase{"StartPastTheOnlyLeftMarker", "a={x}", "={", "}", 3, {}, ""},
                      BetweenCase{"StartBelowOne", "={x}", "={", "}", -4, {}, "x"},
                      BetweenCase{"SecondLeftMarkerFromStart", "={x}={y}", "={", "}", 2, {}, "y"},
                      BetweenCase{"LetterCaseCountsByDefault", "<B>x</B>", "<b>", "</b>", {}, {}, ""},
                      BetweenCase{"IgnoreCase", "<B>x</B>", "<b>", "</b>", {}, true, "x"},
                      BetweenCase{"RightMarkerOnlyBeforeTheLeft", "}a={b", "={", "}", {}, {}, ""},
                      BetweenCase{"RightMarkerInsideTheLeft", "ab,x", "ab", "b", {}, {}, ""},
                      BetweenCase{"MarkersTouch", "={}", "={", "}", {}, {}, ""},
                      BetweenCase{"GbkSecondByteIsNoMarker", "={亇}", "={", "}", {}, {}, "亇"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
