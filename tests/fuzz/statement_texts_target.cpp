// Fuzz target: the configured names in the file-list query and the shrink
// batch, through the refusals, read as a server reads the statements: after
// the driver's GBK conversion, and byte by byte as FreeTDS sends them.
// Input fields: database name, log file's logical name (a missing field: not
// given).
#include <cstdint>
#include <functional>

#include "app/statement_texts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/readers.h"
#include "tests/fuzz/settings_input.h"

namespace {

using fuzz::SqlToken;
using Tokens = std::vector<SqlToken>;

SqlToken Word(const char* word) { return {SqlToken::Word, fuzz::ByteCodePoints(word)}; }
SqlToken Symbol(char symbol) { return {SqlToken::Symbol, std::u32string(1, static_cast<char32_t>(symbol))}; }

Tokens Joined(std::initializer_list<Tokens> parts)
{
    Tokens all;
    for (const Tokens& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The query's tokens, the database name one identifier.
Tokens ExpectedQuery(const std::u32string& database)
{
    return {Word("select"), Symbol('*'),
            Word("from"),   {SqlToken::Identifier, database},
            Symbol('.'),    {SqlToken::Identifier, U"dbo"},
            Symbol('.'),    {SqlToken::Identifier, U"sysfiles"}};
}

// The batch's five statements; a configured database name one identifier,
// the log name one Unicode string literal.
Tokens ExpectedBatch(const std::optional<std::u32string>& database, const std::u32string& logName)
{
    const SqlToken name = database ? SqlToken{SqlToken::Identifier, *database} : Word("BrenvalottiDB");
    const Tokens alter = {Word("ALTER"), Word("DATABASE"), name, Word("SET"), Word("RECOVERY")};
    return Joined({alter,
                   {Word("SIMPLE"), Word("WITH"), Word("NO_WAIT"), Symbol(';')},
                   alter,
                   {Word("SIMPLE"), Symbol(';')},
                   {Word("DBCC"),
                    Word("SHRINKFILE"),
                    Symbol('('),
                    {SqlToken::UnicodeLiteral, logName},
                    Symbol(','),
                    Word("11"),
                    Symbol(','),
                    Word("TRUNCATEONLY"),
                    Symbol(')'),
                    Symbol(';')},
                   alter,
                   {Word("FULL"), Word("WITH"), Word("NO_WAIT"), Symbol(';')},
                   alter,
                   {Word("FULL"), Symbol(';')}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> fields = fuzz::Fields(data, size);
    const fuzz::GivenSettings given = fuzz::SettingsFrom(fields, {"--database", "--log-name"}, false);
    for (const ProgramArgument& argument : given.arguments) {
        if (!fuzz::GbkCodePoints(argument.text)) {
            return 0;  // no character for a byte pair: cannot come from the command line
        }
    }
    const std::optional<ConnectionSettings> settings = fuzz::ParsedSettings(given);
    if (!settings) {
        return 0;
    }
    const Text query = FileListQuery(settings->databaseName);
    const Text batch = ShrinkBatch(settings->databaseName, settings->logLogicalName);
    const std::optional<Text> database =
        fields.size() > 0 ? std::optional<Text>(fuzz::AsGbkSetting(fields[0])) : std::nullopt;
    const Text logName = fields.size() > 1 ? fuzz::AsGbkSetting(fields[1]) : "BrenvalottiDB_log";

    const std::pair<const char*, std::function<std::u32string(const std::string&)>> readings[] = {
        {"after the GBK conversion", [](const std::string& text) { return fuzz::GbkCodePoints(text).value_or(U"?"); }},
        {"byte by byte", fuzz::ByteCodePoints},
    };
    for (const auto& [reading, read] : readings) {
        const std::optional<std::u32string> name =
            database ? std::optional<std::u32string>(read(*database)) : std::nullopt;
        const Tokens queryTokens = fuzz::SqlTokens(read(query));
        FUZZ_CHECK(queryTokens == ExpectedQuery(name.value_or(U"Brenvalottidb")),
                   given.description + "read " + reading + ": " + fuzz::Describe(queryTokens));
        const Tokens batchTokens = fuzz::SqlTokens(read(batch));
        FUZZ_CHECK(batchTokens == ExpectedBatch(name, read(logName)),
                   given.description + "read " + reading + ": " + fuzz::Describe(batchTokens));
    }
    return 0;
}
