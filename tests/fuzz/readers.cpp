/*
 * Takes connection strings and SQL text apart with hand-written scanners, so that a target can
 * compare what a receiver would read with what was meant. Each scanner moves an index forward
 * through the text and appends its results in order; the three connection parsers differ mainly in
 * how a braced value ends and whether malformed text is an error. Only the Unicode parser rejects
 * text; the other two return the pairs found so far, and the SQL scanner reports an unclosed part
 * as a token of its own.
 */
#include "tests/fuzz/readers.h"

#include <algorithm>
#include <cctype>

#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

BytePairs UnixOdbcPairs(const std::string& text)
{
    // The driver manager reads the text as a C string.
    const std::string s = text.c_str();
    BytePairs pairs;
    size_t p = 0;
    for (;;) {
        while (p < s.size() && (std::isspace(static_cast<unsigned char>(s[p])) || s[p] == ';')) {
            ++p;
        }
        const size_t equals = s.find('=', p);
        // Whatever follows the last pair without an "=" is dropped, not reported. The keyword
        // otherwise runs to the "=" even across a ";", so "a;b=c" yields the keyword "a;b".
        if (p >= s.size() || equals == std::string::npos) {
            return pairs;
        }
        std::string keyword = s.substr(p, equals - p);
        p = equals + 1;
        std::string value;
        if (p < s.size() && s[p] == '{') {
            ++p;
            // A brace followed by another enters the loop, where the first is skipped and the
            // second kept: "{a}}b}" gives "a}b". With no closing brace the value runs to the end
            // of the text.
            while (p < s.size() && (s[p] != '}' || (p + 1 < s.size() && s[p + 1] == '}'))) {
                if (s[p] == '}') {
                    ++p;
                }
                value += s[p++];
            }
            if (p < s.size()) {
                ++p;  // the closing brace
            }
        } else {
            const size_t end = std::min(s.find(';', p), s.size());
            value = s.substr(p, end - p);
            p = end;
        }
        pairs.emplace_back(keyword, value);
    }
}

BytePairs FreeTdsPairs(const std::string& text)
{
    const std::string s = text.c_str();
    BytePairs pairs;
    size_t p = 0;
    while (p < s.size()) {
        while (p < s.size() && s[p] == ';') {
            ++p;
        }
        size_t end = s.find('=', p);
        if (end == std::string::npos) {
            break;
        }
        while (p < end && s[p] == ' ') {
            ++p;
        }
        std::string keyword = s.substr(p, end - p);
        p = end + 1;
        if (p < s.size() && s[p] == '{') {
            ++p;
            end = p;
            for (;;) {
                end = s.find('}', end);
                // A brace at the very end has no ";" after it and does not close the value, so
                // "{a}" gives "a}" while "{a};" gives "a".
                if (end == std::string::npos || (end + 1 < s.size() && s[end + 1] == ';')) {
                    break;
                }
                ++end;
            }
        } else {
            end = s.find(';', p);
        }
        if (end == std::string::npos) {
            end = s.size();
        }
        pairs.emplace_back(keyword, s.substr(p, end - p));
        p = end;
        if (p >= s.size()) {
            break;
        }
        // Here p stands on the closing brace of a braced value or on the ";" of a plain one; both
        // paths end just past the ";".
        if (s[p] == '}') {
            ++p;
        }
        ++p;
    }
    return pairs;
}

std::optional<CharPairs> UnicodeDriverPairs(const std::u32string& text)
{
    // Pairs separated by ";", a trailing ";" allowed. A key is blanks and a
    // name that starts with no blank, ";" or "="; a value is blanks, a
    // braced part and blanks, or anything up to the next ";".
    CharPairs pairs;
    size_t p = 0;
    const size_t n = text.size();
    while (p < n) {
        while (p < n && text[p] == U' ') {
            ++p;
        }
        if (p == n || text[p] == U';') {
            // A pair of blanks only.
            p = p == n ? n : p + 1;
            continue;
        }
        if (text[p] == U'=') {
            return std::nullopt;
        }
        const size_t equals = text.find(U'=', p);
        if (equals == std::u32string::npos) {
            return std::nullopt;
        }
        std::u32string key = text.substr(p, equals - p);
        p = equals + 1;
        // A second index looks past the blanks because they are dropped only before a brace: "k=
        // {v}" gives "v", but "k= v" keeps the blank and gives " v".
        size_t q = p;
        while (q < n && text[q] == U' ') {
            ++q;
        }
        std::u32string value;
        if (q < n && text[q] == U'{') {
            p = q + 1;
            for (;;) {
                if (p >= n) {
                    return std::nullopt;  // no closing brace
                }
                if (text[p] == U'}') {
                    if (p + 1 < n && text[p + 1] == U'}') {
                        value += U'}';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                value += text[p++];
            }
            while (p < n && text[p] == U' ') {
                ++p;
            }
            // Only blanks may stand between the closing brace and the ";" or the end, so "{a}b"
            // makes the whole text fail.
            if (p < n && text[p] != U';') {
                return std::nullopt;
            }
        } else {
            const size_t end = std::min(text.find(U';', p), n);
            value = text.substr(p, end - p);
            p = end;
        }
        pairs.emplace_back(key, value);
        if (p < n) {
            ++p;  // the ";"
        }
    }
    return pairs;
}

namespace {

// Everything from 80 up counts as part of a word, so a converted Chinese character or a raw high
// byte extends a word instead of becoming a symbol.
bool IsWordCharacter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_' || c == U'@' ||
           c == U'#' || c == U'$' || c >= 0x80;
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n'; }

}  // namespace

std::vector<SqlToken> SqlTokens(const std::u32string& text)
{
    std::vector<SqlToken> tokens;
    size_t p = 0;
    const size_t n = text.size();
    // A part closed by a quote character that stands for itself when doubled.
    auto quoted = [&](SqlToken::Kind kind, char32_t close) {
        std::u32string value;
        for (;;) {
            // The opening quote is already behind p. Reaching the end drops the intended kind, so
            // unclosed text cannot compare equal to a proper identifier or literal.
            if (p >= n) {
                tokens.push_back({SqlToken::Unterminated, value});
                return;
            }
            if (text[p] == close) {
                if (p + 1 < n && text[p + 1] == close) {
                    value += close;
                    p += 2;
                    continue;
                }
                ++p;
                tokens.push_back({kind, value});
                return;
            }
            value += text[p++];
        }
    };
    while (p < n) {
        const char32_t c = text[p];
        if (IsBlank(c)) {
            ++p;
        } else if (c == U'[') {
            ++p;
            quoted(SqlToken::Identifier, U']');
        } else if ((c == U'N' || c == U'n') && p + 1 < n && text[p + 1] == U'\'') {
            p += 2;
            quoted(SqlToken::UnicodeLiteral, U'\'');
        } else if (c == U'\'') {
            ++p;
            quoted(SqlToken::Literal, U'\'');
        } else if (c == U'"') {
            ++p;
            quoted(SqlToken::Identifier, U'"');
        } else if (c == U'-' && p + 1 < n && text[p + 1] == U'-') {
            const size_t end = std::min(text.find(U'\n', p), n);
            tokens.push_back({SqlToken::Comment, text.substr(p, end - p)});
            p = end;
        } else if (c == U'/' && p + 1 < n && text[p + 1] == U'*') {
            // Block comments nest.
            const size_t start = p;
            int depth = 0;
            do {
                if (p + 1 < n && text[p] == U'/' && text[p + 1] == U'*') {
                    ++depth;
                    p += 2;
                } else if (p + 1 < n && text[p] == U'*' && text[p + 1] == U'/') {
                    --depth;
                    p += 2;
                } else {
                    ++p;
                }
            } while (depth > 0 && p < n);
            tokens.push_back({depth > 0 ? SqlToken::Unterminated : SqlToken::Comment, text.substr(start, p - start)});
        } else if (IsWordCharacter(c)) {
            const size_t start = p;
            while (p < n && IsWordCharacter(text[p])) {
                ++p;
            }
            tokens.push_back({SqlToken::Word, text.substr(start, p - start)});
        } else {
            tokens.push_back({SqlToken::Symbol, std::u32string(1, c)});
            ++p;
        }
    }
    return tokens;
}

std::string Describe(const std::vector<SqlToken>& tokens)
{
    // Indexed by SqlToken::Kind, so the order must follow the enum.
    static const char* const kKinds[] = {"word",    "identifier", "literal",     "N-literal",
                                         "comment", "symbol",     "unterminated"};
    std::string out;
    for (const SqlToken& token : tokens) {
        out += std::string(out.empty() ? "" : " ") + kKinds[token.kind] + ":" + Escaped(token.value);
    }
    return out;
}

}  // namespace fuzz
