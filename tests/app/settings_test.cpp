#include <gtest/gtest.h>

#include "app/settings.h"

namespace {

TEST(Settings, DefaultsWithoutArguments)
{
    const SettingsOutcome outcome = ParseSettings({}, std::nullopt);
    ASSERT_EQ(outcome.kind, SettingsOutcome::Run);
    EXPECT_EQ(outcome.settings.serverName, "127.0.0.1");
    EXPECT_FALSE(outcome.settings.databaseName.has_value());
    EXPECT_EQ(outcome.settings.logLogicalName, "BrenvalottiDB_log");
    EXPECT_EQ(outcome.settings.loginName, "sa");
    EXPECT_EQ(outcome.settings.loginPassword, "");
}

TEST(Settings, OptionsInBothFormsAndThePasswordFromTheEnvironment)
{
    const SettingsOutcome outcome = ParseSettings(
        {"--server", "db1,1433", "--database=库;x", "--log-name", "l'og", "--login=op"}, Text("p;w}d"));
    ASSERT_EQ(outcome.kind, SettingsOutcome::Run);
    EXPECT_EQ(outcome.settings.serverName, "db1,1433");
    EXPECT_EQ(outcome.settings.databaseName, Text("库;x"));
    EXPECT_EQ(outcome.settings.logLogicalName, "l'og");
    EXPECT_EQ(outcome.settings.loginName, "op");
    EXPECT_EQ(outcome.settings.loginPassword, "p;w}d");
}

TEST(Settings, AnEmptyPasswordVariableIsAnEmptyPassword)
{
    EXPECT_EQ(ParseSettings({}, Text()).settings.loginPassword, "");
}

struct Refused {
    TextArray args;
    Text mentioned;
};

class SettingsRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(SettingsRefused, WithTheReasonAndTheUsage)
{
    const SettingsOutcome outcome = ParseSettings(GetParam().args, Text("secret"));
    EXPECT_EQ(outcome.kind, SettingsOutcome::Error);
    EXPECT_NE(outcome.message.find(GetParam().mentioned), Text::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("--log-name"), Text::npos) << "the usage is shown";
    EXPECT_EQ(outcome.message.find("secret"), Text::npos) << "the password is never shown";
}

INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, SettingsRefused,
    ::testing::Values(Refused{{"--bogus"}, "--bogus"}, Refused{{"server"}, "server"},
                      Refused{{"--server"}, "--server"},
                      Refused{{"--server", "--login", "x"}, "--server"},
                      Refused{{"--login="}, "--login"},
                      Refused{{"--password", "x"}, "LOGCLEAN_PASSWORD"},
                      Refused{{"--password=x"}, "LOGCLEAN_PASSWORD"}));

TEST(Settings, HelpShowsTheUsage)
{
    const SettingsOutcome outcome = ParseSettings({"--server", "a", "--help"}, std::nullopt);
    EXPECT_EQ(outcome.kind, SettingsOutcome::Help);
    EXPECT_NE(outcome.message.find("LOGCLEAN_PASSWORD"), Text::npos);
}

}  // namespace
