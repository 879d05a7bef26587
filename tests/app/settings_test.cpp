#include <gtest/gtest.h>

#include <functional>

#include "app/settings.h"

namespace {

// The command line as the runtime gives it. The argument at notHeld holds a
// character that GBK cannot, which stands as "?".
std::vector<ProgramArgument> Arguments(const TextArray& texts, int notHeld = -1)
{
    std::vector<ProgramArgument> arguments;
    for (const Text& text : texts) {
        arguments.push_back({text, static_cast<int>(arguments.size()) != notHeld});
    }
    return arguments;
}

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
        Arguments({"--server", "db1,1433", "--database=库;x", "--log-name", "l'og", "--login=op"}), Text("p;w}d"));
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
    int notHeld = -1;  // as Arguments takes it
};

class SettingsRefused : public ::testing::TestWithParam<Refused> {};

// The reason, before the usage that follows it.
Text Reason(const SettingsOutcome& outcome) { return outcome.message.substr(0, outcome.message.find("\r\n\r\n")); }

TEST_P(SettingsRefused, WithTheReasonAndTheUsage)
{
    const SettingsOutcome outcome = ParseSettings(Arguments(GetParam().args, GetParam().notHeld), Text("secret"));
    EXPECT_EQ(outcome.kind, SettingsOutcome::Error);
    EXPECT_NE(Reason(outcome).find(GetParam().mentioned), Text::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("--log-name"), Text::npos) << "the usage is shown";
    EXPECT_EQ(outcome.message.find("secret"), Text::npos) << "the password is never shown";
}

INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, SettingsRefused,
    ::testing::Values(Refused{{"--bogus"}, "--bogus"}, Refused{{"server"}, "server"}, Refused{{"--server"}, "--server"},
                      Refused{{"--server", "--login", "x"}, "--server"}, Refused{{"--login="}, "--login"},
                      Refused{{"--password", "x"}, "LOGCLEAN_PASSWORD"}, Refused{{"--password=x"}, "LOGCLEAN_PASSWORD"},
                      // The last one winning would hide the mistake.
                      Refused{{"--database", "a", "--database", "b"}, "--database"},
                      Refused{{"--server=a", "--login", "x", "--server", "a"}, "--server"},
                      Refused{{"--log-name=l", "--log-name=l"}, "--log-name"},
                      // A value that GBK cannot hold, in either form, named by its option.
                      Refused{{"--server", "a?b"}, "选项 --server 的值含有 GBK 无法表示的字符。", 1},
                      Refused{{"--server=a?b"}, "选项 --server 的值含有 GBK 无法表示的字符。", 0},
                      Refused{{"--database", "a?b"}, "选项 --database 的值含有 GBK 无法表示的字符。", 1},
                      Refused{{"--database=a?b"}, "选项 --database 的值含有 GBK 无法表示的字符。", 0},
                      Refused{{"--log-name", "a?b"}, "选项 --log-name 的值含有 GBK 无法表示的字符。", 1},
                      Refused{{"--log-name=a?b"}, "选项 --log-name 的值含有 GBK 无法表示的字符。", 0},
                      Refused{{"--login", "a?b"}, "选项 --login 的值含有 GBK 无法表示的字符。", 1},
                      Refused{{"--login=a?b"}, "选项 --login 的值含有 GBK 无法表示的字符。", 0},
                      // Such a character in a name, or an argument after an earlier refusal,
                      // changes nothing.
                      Refused{{"--se?rver=x"}, "未知的选项：--se?rver", 0},
                      Refused{{"--server=a", "--server", "b?"}, "选项 --server 只能给出一次。", 2},
                      Refused{{"--login", "--?"}, "选项 --login 缺少值。", 1},
                      Refused{{"--bogus", "--login=a?b"}, "未知的选项：--bogus", 1}));

// The five settings, each given one value; the password through its variable.
struct SettingWay {
    const char* name;  // as the reason names it
    std::function<SettingsOutcome(const Text&)> parse;
    std::function<Text(const ConnectionSettings&)> stored;
};

const SettingWay kSettingWays[] = {
    {"--server",
     [](const Text& v) {
         return ParseSettings(Arguments({"--server", v}), std::nullopt);
     },
     [](const ConnectionSettings& s) { return s.serverName; }},
    {"--database", [](const Text& v) { return ParseSettings(Arguments({"--database=" + v}), std::nullopt); },
     [](const ConnectionSettings& s) { return s.databaseName.value_or("(default)"); }},
    {"--log-name",
     [](const Text& v) {
         return ParseSettings(Arguments({"--log-name", v}), std::nullopt);
     },
     [](const ConnectionSettings& s) { return s.logLogicalName; }},
    {"--login",
     [](const Text& v) {
         return ParseSettings(Arguments({"--login", v}), std::nullopt);
     },
     [](const ConnectionSettings& s) { return s.loginName; }},
    {"LOGCLEAN_PASSWORD", [](const Text& v) { return ParseSettings({}, v); },
     [](const ConnectionSettings& s) { return s.loginPassword; }},
};

TEST(Settings, ADoubleByteCharacterEndingInABraceOrBracketIsRefusedInEverySetting)
{
    // GBK 81 7B, 81 7D (U+4E87), 82 7D (U+5009), 81 5D and AA 5D: one
    // character each to a converting driver, a brace or a bracket to a
    // byte-wise reader, which would end "{x;<char>;uid=evil;}" early.
    const char* characters[] = {"\x81\x7B", "\x81\x7D", "\x82\x7D", "\x81\x5D", "\xAA\x5D"};
    for (const SettingWay& way : kSettingWays) {
        for (const char* character : characters) {
            const Text value = Text("x") + character + ";uid=evil;";
            SCOPED_TRACE(Text(way.name) + " with " + character);
            const SettingsOutcome outcome = way.parse(value);
            EXPECT_EQ(outcome.kind, SettingsOutcome::Error);
            EXPECT_NE(Reason(outcome).find(way.name), Text::npos) << outcome.message;
            EXPECT_EQ(outcome.message.find("evil"), Text::npos) << "the value is never shown";
            EXPECT_EQ(way.parse(character).kind, SettingsOutcome::Error) << "also alone";
        }
    }
}

TEST(Settings, BracesBracketsAndOtherDoubleByteCharactersAreKeptAsGiven)
{
    const char* values[] = {
        "}",
        "]",
        "{x}",
        "a;b",
        "\x81\x7E",
        "\x81\x40}",     // a plain brace after a character
        "\x81\x81\x7D",  // 81 81 is the character; 7D a plain brace
        "数据库]",
        "a?b",  // a question mark as typed, not one standing for a character
    };
    for (const SettingWay& way : kSettingWays) {
        for (const char* value : values) {
            SCOPED_TRACE(Text(way.name) + " with " + value);
            const SettingsOutcome outcome = way.parse(value);
            ASSERT_EQ(outcome.kind, SettingsOutcome::Run) << outcome.message;
            EXPECT_EQ(way.stored(outcome.settings), value);
        }
    }
}

TEST(Settings, HelpShowsTheUsage)
{
    const SettingsOutcome outcome = ParseSettings(Arguments({"--server", "a", "--help"}), std::nullopt);
    EXPECT_EQ(outcome.kind, SettingsOutcome::Help);
    EXPECT_NE(outcome.message.find("LOGCLEAN_PASSWORD"), Text::npos);
}

}  // namespace
