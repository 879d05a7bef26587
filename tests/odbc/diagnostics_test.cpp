// The connection's diagnostic records, against the stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbc/odbc_database.h"
#include "tests/support/standin_support.h"

using standin::Json;

namespace {

struct Record {
    std::string state;
    SQLINTEGER native = 0;
    std::string message;
};

// The records as the driver manager hands them out, read with room to spare:
// it orders connect-time records itself, so they are what GetDiagnostics must
// reproduce.
std::vector<Record> ReadRecords(SQLHDBC connection)
{
    std::vector<Record> records;
    for (SQLSMALLINT number = 1;; ++number) {
        SQLCHAR state[6] = {};
        SQLCHAR message[4096] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc =
            SQLGetDiagRec(SQL_HANDLE_DBC, connection, number, state, &native, message, sizeof message, &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            return records;
        }
        records.push_back({reinterpret_cast<char*>(state), native, reinterpret_cast<char*>(message)});
    }
}

Json Diagnostic(const char* state, int native, const Json& message)
{
    return {{"state", state}, {"native", native}, {"message", message}};
}

Json FailedConnect(const Json& diagnostics) { return {{"connect", {{"rc", SQL_ERROR}, {"diagnostics", diagnostics}}}}; }

class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override { standin::ClearJournal(); }
};

TEST_F(Diagnostics, NoRecordsLeaveTheTextsAsTheyWere)
{
    standin::WriteScenario(Json::object());
    OdbcDatabase database;
    ASSERT_TRUE(database.ConnectSqlServer("srv", "db", Text("sa"), Text("pw")));
    ASSERT_TRUE(ReadRecords(database.GetConnectionHandle()).empty());

    Text state = "HY000";
    Text message = "earlier";
    EXPECT_EQ(database.GetDiagnostics(state, message), 0);
    EXPECT_EQ(state, "HY000");
    EXPECT_EQ(message, "earlier");
}

TEST_F(Diagnostics, WithoutAConnectionHandleNothingChanges)
{
    OdbcDatabase database;
    Text state = "kept";
    Text message = "kept too";
    EXPECT_EQ(database.GetDiagnostics(state, message), 0);
    EXPECT_EQ(state, "kept");
    EXPECT_EQ(message, "kept too");
    EXPECT_EQ(database.GetConnectionHandle(), nullptr) << "no handle is allocated for it";
}

TEST_F(Diagnostics, AFailedConnectsRecordsFollowWhatTheTextsHeld)
{
    standin::WriteScenario(FailedConnect(
        Json::array({Diagnostic("42000", 4060, "Cannot open database \"Brenvalottidb\" requested by the login."),
                     Diagnostic("28000", 18456, "Login failed for user 'sa'.")})));
    OdbcDatabase database;
    ASSERT_FALSE(database.ConnectSqlServer("srv", "Brenvalottidb", Text("sa"), Text("pw")));

    const std::vector<Record> records = ReadRecords(database.GetConnectionHandle());
    ASSERT_GE(records.size(), 2u);
    std::string states;
    std::string messages;
    for (const Record& record : records) {
        states += record.state;
        messages += record.message;
    }
    EXPECT_NE(states.find("42000"), std::string::npos);
    EXPECT_NE(states.find("28000"), std::string::npos);

    Text state = "01000";
    Text message = "earlier. ";
    EXPECT_EQ(database.GetDiagnostics(state, message), records.back().native);
    EXPECT_EQ(state, "01000" + states) << "five characters a record, back to back";
    EXPECT_EQ(message, "earlier. " + messages);

    // Reading does not clear the records: a second call appends them again.
    EXPECT_EQ(database.GetDiagnostics(state, message), records.back().native);
    EXPECT_EQ(state, "01000" + states + states);
    EXPECT_EQ(message, "earlier. " + messages + messages);
}

TEST_F(Diagnostics, AnOverlongMessageIsCutAndLaterRecordsStillRead)
{
    // Records of a call after the connect pass through in the driver's order.
    standin::WriteScenario(
        {{"connection_attributes",
          {{std::to_string(SQL_ATTR_AUTOCOMMIT),
            {{"set",
              {{"rc", SQL_ERROR},
               {"diagnostics", Json::array({Diagnostic("HY000", 5, {{"repeat", "y"}, {"count", 700}}),
                                            Diagnostic("01S02", 6, "after the long one")})}}}}}}}});
    OdbcDatabase database;
    ASSERT_TRUE(database.ConnectSqlServer("srv", "db", Text("sa"), Text("pw")));
    ASSERT_FALSE(database.BeginTransaction());

    Text state;
    Text message;
    EXPECT_EQ(database.GetDiagnostics(state, message), 6);
    EXPECT_EQ(state, "HY00001S02");
    EXPECT_EQ(message, std::string(511, 'y') + "after the long one");
}

}  // namespace
