// A connection to the SQL Server stand-in with scripted statements, and the
// journal of what the driver received, for the statement, cursor and column
// tests.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "odbc/odbc_database.h"
#include "tests/support/standin_support.h"

using standin::Json;

class StandinStatements : public ::testing::Test {
protected:
    // Connects under a scenario with these scripted statements; the journal
    // then starts empty.
    void Connect(const Json& statements, Json scenario = Json::object())
    {
        db.Disconnect();  // from an earlier scenario, if any
        scenario["statements"] = statements;
        standin::WriteScenario(scenario);
        ASSERT_TRUE(db.ConnectWithString("driver={sql server};server=box;database=logs;uid=sa;pwd=pw"));
        standin::ClearJournal();
    }

    // A statement that answers with one result set; columns and rows in JSON.
    static Json Query(const std::string& text, const char* columns, const char* rows)
    {
        Json query = Json::object();
        query["text"] = text;
        query["columns"] = Json::parse(columns);
        query["rows"] = Json::parse(rows);
        return query;
    }

    // Opens text and moves to its first row.
    StatementHandle OpenOnFirstRow(const std::string& text)
    {
        StatementHandle statement = db.OpenQuery(text);
        EXPECT_NE(statement, nullptr) << text;
        EXPECT_TRUE(db.FetchNext(statement)) << text;
        standin::ClearJournal();
        return statement;
    }

    static std::vector<Json> Calls(const std::string& function) { return standin::ReadCalls(function); }

    // The values of one argument over the calls of a function.
    template <typename T>
    static std::vector<T> Arguments(const std::string& function, const char* argument)
    {
        std::vector<T> values;
        for (const Json& call : Calls(function)) {
            values.push_back(call[argument].get<T>());
        }
        return values;
    }

    // The id the driver gave the statement handle allocated last.
    static std::string LastStatementId()
    {
        std::string id;
        for (const Json& call : Calls("SQLAllocHandle")) {
            if (call["handle_type"] == SQL_HANDLE_STMT && call["rc"] == SQL_SUCCESS) {
                id = call["out"]["handle"].get<std::string>();
            }
        }
        return id;
    }

    // How many times the statement handle with this id was freed.
    static int FreedCount(const std::string& id)
    {
        int count = 0;
        for (const Json& call : Calls("SQLFreeHandle")) {
            count += call["handle"] == id && call["handle_type"] == SQL_HANDLE_STMT;
        }
        return count;
    }

    OdbcDatabase db;
};

// Long values compared without printing them whole.
template <typename Value>
::testing::AssertionResult SameValue(const Value& actual, const Value& expected)
{
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return ::testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                         << ", first difference at byte " << at;
}
