// Fuzz target: the settings that go into the connection text, through the
// refusals and the value quoting, read back by every parser that may get
// the text. Input fields: server, database, login, password (a missing
// field: not given).
#include <cstdint>

#include "app/connection_text.h"
#include "app/settings.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/readers.h"
#include "tests/fuzz/settings_input.h"

namespace {

// The login form of the connection text as OdbcDatabase::ConnectSqlServer
// puts it together from the connect worker's quoted values (the end-to-end
// tests check the text the driver receives).
Text ConnectionText(const ConnectionSettings& settings)
{
    return "driver={sql server};server=" + ConnectionTextValue(settings.serverName) +
           ";database=" + ConnectionTextValue(settings.databaseName.value_or(kDefaultDatabaseName)) +
           ";uid=" + ConnectionTextValue(settings.loginName) + ";pwd=" + ConnectionTextValue(settings.loginPassword);
}

std::string Describe(const fuzz::BytePairs& pairs)
{
    std::string out;
    for (const auto& [keyword, value] : pairs) {
        out += " " + fuzz::Escaped(keyword) + "=" + fuzz::Escaped(value);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> fields = fuzz::Fields(data, size);
    const fuzz::GivenSettings given = fuzz::SettingsFrom(fields, {"--server", "--database", "--login"}, true);
    for (const ProgramArgument& argument : given.arguments) {
        if (!fuzz::GbkCodePoints(argument.text)) {
            return 0;  // no character for a byte pair: cannot come from the command line
        }
    }
    if (given.password && !fuzz::GbkCodePoints(*given.password)) {
        return 0;
    }
    const std::optional<ConnectionSettings> settings = fuzz::ParsedSettings(given);
    if (!settings) {
        return 0;
    }

    auto field = [&](size_t i, const char* otherwise) {
        return i < fields.size() ? fuzz::AsGbkSetting(fields[i]) : otherwise;
    };
    const fuzz::BytePairs expected = {{"driver", "sql server"},
                                      {"server", field(0, "127.0.0.1")},
                                      {"database", field(1, "Brenvalottidb")},
                                      {"uid", field(2, "sa")},
                                      {"pwd", field(3, "")}};
    const Text text = ConnectionText(*settings);
    const std::string what = given.description + ": " + fuzz::Escaped(text);

    // The driver manager finds the driver and hands the text on.
    const fuzz::BytePairs unixOdbc = fuzz::UnixOdbcPairs(text);
    FUZZ_CHECK(unixOdbc == expected, what + " unixODBC reads" + Describe(unixOdbc));

    // A Unicode driver reads the converted text.
    const std::optional<std::u32string> converted = fuzz::GbkCodePoints(text);
    FUZZ_CHECK(converted.has_value(), what);
    fuzz::CharPairs expectedChars;
    for (const auto& [keyword, value] : expected) {
        expectedChars.emplace_back(*fuzz::GbkCodePoints(keyword), *fuzz::GbkCodePoints(value));
    }
    const std::optional<fuzz::CharPairs> unicode = converted ? fuzz::UnicodeDriverPairs(*converted) : std::nullopt;
    FUZZ_CHECK(unicode == expectedChars, what + " breaks the grammar or its attributes for a Unicode driver");

    // FreeTDS ends a braced value at the first "};" and keeps what it
    // cannot read as braces: a value holding "};" adds attributes, and a
    // braced value does not arrive as it is. What it can carry must hold.
    const fuzz::BytePairs freeTds = fuzz::FreeTdsPairs(text);
    bool closesEarly = false;
    for (const auto& pair : expected) {
        closesEarly = closesEarly || pair.second.find("};") != std::string::npos;
    }
    if (!closesEarly) {
        FUZZ_CHECK(freeTds.size() == expected.size(), what + " FreeTDS reads" + Describe(freeTds));
        for (size_t i = 0; i < freeTds.size() && i < expected.size(); ++i) {
            FUZZ_CHECK(freeTds[i].first == expected[i].first, what + " FreeTDS reads" + Describe(freeTds));
            if (i == 0 || ConnectionTextValue(expected[i].second) == expected[i].second) {
                FUZZ_CHECK(freeTds[i].second == expected[i].second, what + " FreeTDS reads" + Describe(freeTds));
            }
        }
    }
    return 0;
}
