// How the programs that receive our texts take them apart, modelled on
// their sources and checked against their behaviour here: the two
// byte-wise connection-text parsers on this machine, a Unicode driver's
// parser, and the SQL tokens a server sees.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

// keyword=value pairs in the order the parser takes them, repeats kept.
using BytePairs = std::vector<std::pair<std::string, std::string>>;
using CharPairs = std::vector<std::pair<std::u32string, std::u32string>>;

// unixODBC 2.3's driver manager: a value that starts with "{" runs to the
// first "}" not followed by another, "}}" standing for "}"; any other value
// runs to the next ";". Blanks and ";" before a keyword are skipped.
BytePairs UnixOdbcPairs(const std::string& text);

// FreeTDS 1.3's ODBC driver: a braced value runs to the first "}" that is
// followed by ";" and keeps "}}" as two bytes; one that no such "}" ends
// runs to the end of the text, its closing brace included.
BytePairs FreeTdsPairs(const std::string& text);

// A Unicode driver, on the converted text: the ODBC connection-string
// grammar, "}}" standing for "}"; none when the text breaks the grammar.
std::optional<CharPairs> UnicodeDriverPairs(const std::u32string& text);

// The tokens of T-SQL text that matter for where a name ends.
struct SqlToken {
    enum Kind { Word, Identifier, Literal, UnicodeLiteral, Comment, Symbol, Unterminated } kind;
    std::u32string value;  // identifiers and literals: unquoted
    bool operator==(const SqlToken& other) const { return kind == other.kind && value == other.value; }
};
std::vector<SqlToken> SqlTokens(const std::u32string& text);

std::string Describe(const std::vector<SqlToken>& tokens);

}  // namespace fuzz
