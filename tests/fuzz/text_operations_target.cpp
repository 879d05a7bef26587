// Fuzz target: the runtime's text operations against simple reference
// models that take the text apart into characters first. Input fields: a
// control field (flags, start, count, maximum count), the text, the search
// text, the replacement. Texts are any bytes, as drivers return them.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "runtime/text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The cast matters where char is signed: there the byte 0x81 is -127 and would fail the lower
// bound, so no pair would be recognised.
bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) <= 0xFE; }

// The bytes an operation reads: up to the first zero byte.
std::string CString(const std::string& text) { return text.c_str(); }

// Offsets where characters start: a lead byte and the byte after it are one
// character; a lead byte that ends the text stands alone.
std::vector<size_t> CharacterStarts(const std::string& text)
{
    std::vector<size_t> starts;
    // The condition picks the step: 2 when a lead byte has a byte after it, otherwise 1. The bytes
    // 81 41 42 give the starts 0 and 2, while 41 81 gives 0 and 1. The second byte of a pair is
    // stepped over without a look at its value, so 81 81 81 gives 0 and 2.
    for (size_t i = 0; i < text.size(); i += IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1) {
        starts.push_back(i);
    }
    return starts;
}

// Folds the letters A to Z and nothing else, whatever the locale; bytes above 0x7F come back as
// they are.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether search occurs at offset pos: bytes compared exactly, or with the
// letter case of the search's single-byte characters ignored.
bool OccursAt(const std::string& text, size_t pos, const std::string& search, bool ignoreCase)
{
    // This check keeps every text[pos + i] below in range. An empty search passes it and the loop
    // does not run, so it occurs at any offset within the text; the callers that need another
    // answer test for it first.
    if (pos + search.size() > text.size()) {
        return false;
    }
    for (size_t i = 0; i < search.size();) {
        if (IsLeadByte(search[i]) && i + 1 < search.size()) {
            // Pairs are compared exactly even when case is ignored, because a second byte can have
            // the value of a letter: 81 41 and 81 61 are two different characters.
            if (text.compare(pos + i, 2, search, i, 2) != 0) {
                return false;
            }
            i += 2;
        } else {
            const char a = ignoreCase ? Folded(text[pos + i]) : text[pos + i];
            const char b = ignoreCase ? Folded(search[i]) : search[i];
            if (a != b) {
                return false;
            }
            ++i;
        }
    }
    return true;
}

// Turns a one-based start into an offset: 5 becomes 4. A missing, zero or negative start means the
// beginning of the text.
size_t From(std::optional<int> start) { return start && *start >= 1 ? static_cast<size_t>(*start) - 1 : 0; }

int ReferenceFind(const std::string& text, const std::string& search, std::optional<int> start, bool ignoreCase)
{
    const std::string t = CString(text);
    const std::string s = CString(search);
    // Candidates are character starts only, so a start that points into a pair moves on to the
    // next character: with the text 81 41 42 and start 2, the first offset tried is 2, reported as
    // 3. An empty text has no candidates, so even an empty search gives -1.
    for (size_t b : CharacterStarts(t)) {
        if (b >= From(start) && OccursAt(t, b, s, ignoreCase)) {
            return static_cast<int>(b) + 1;
        }
    }
    return -1;
}

std::string ReferenceReplace(const std::string& text, const std::string& search, const std::string& replacement,
                             std::optional<int> start, std::optional<int> count, bool ignoreCase)
{
    const std::string t = CString(text);
    const std::string s = CString(search);
    if (s.empty()) {
        return t;
    }
    // Without a count the number of replacements is in effect unlimited; a count of zero or less
    // ends the loop before the first one and leaves the text as it was.
    int left = count.value_or(INT_MAX);
    std::string result;
    size_t copied = 0;
    for (size_t b : CharacterStarts(t)) {
        if (left < 1) {
            break;
        }
        // Matches must not overlap, hence the test against copied: replacing "aa" with "b" in
        // "aaa" matches at 0, skips 1 and gives "ba". The search runs over the original text, so a
        // replacement is never searched itself.
        if (b >= From(start) && b >= copied && OccursAt(t, b, s, ignoreCase)) {
            result += t.substr(copied, b - copied) + CString(replacement);
            // This may land inside a pair: a search of the single byte 81 matches the first half
            // of 81 41. The 41 then stays in the result as part of the next stretch copied.
            copied = b + s.size();
            --left;
        }
    }
    return result + t.substr(copied);
}

TextArray ReferenceSplit(const std::string& text, const std::string& separator, std::optional<int> maxCount)
{
    const std::string t = CString(text);
    const std::string s = CString(separator);
    // No maximum becomes the largest size_t, which the number of pieces cannot reach; a maximum
    // below 1 becomes 0 and gives no pieces.
    const size_t limit = !maxCount ? SIZE_MAX : *maxCount < 1 ? 0 : static_cast<size_t>(*maxCount);
    TextArray pieces;
    if (t.empty() || limit == 0) {
        return pieces;
    }
    if (s.empty()) {
        return {t};
    }
    size_t pieceStart = 0;
    for (size_t b : CharacterStarts(t)) {
        if (b >= pieceStart && OccursAt(t, b, s, false)) {
            pieces.push_back(t.substr(pieceStart, b - pieceStart));
            pieceStart = b + s.size();
            // The limit drops the rest of the text instead of putting it in the last piece:
            // "a,b,c" with a maximum of 2 gives "a" and "b".
            if (pieces.size() == limit) {
                return pieces;
            }
        }
    }
    // A separator at the end adds no empty piece, but one at the front does: "a," gives "a", and
    // ",a" gives "" and "a".
    if (pieceStart < t.size()) {
        pieces.push_back(t.substr(pieceStart));
    }
    return pieces;
}

std::string ReferenceTrim(const std::string& text)
{
    const std::string t = CString(text);
    // npos is the largest size_t, so the first non-blank character replaces it through min; if it
    // is still there after the loop, the text was all blanks.
    size_t begin = std::string::npos;
    size_t end = 0;
    for (size_t b : CharacterStarts(t)) {
        const bool pair = IsLeadByte(t[b]) && b + 1 < t.size();
        // Blanks are judged as whole characters: a space that is the second byte of a pair does
        // not count as one.
        const bool blank = pair ? t.compare(b, 2, "\xA1\xA1") == 0 : t[b] == ' ';
        if (!blank) {
            begin = std::min(begin, b);
            // Moves past each non-blank character in turn, so blanks between them survive: " a b "
            // ends with begin 1 and end 4, which is "a b".
            end = b + (pair ? 2 : 1);
        }
    }
    return begin == std::string::npos ? std::string() : t.substr(begin, end - begin);
}

std::string Pieces(const TextArray& pieces)
{
    std::string out = "[";
    for (const Text& piece : pieces) {
        out += (out.size() > 1 ? ", " : "") + fuzz::Escaped(piece);
    }
    return out + "]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> fields = fuzz::Fields(data, size);
    // Missing fields become empty and surplus ones are dropped, so input of any length is usable.
    // It has to come before the references into the vector are taken, since resizing can move the
    // strings.
    fields.resize(4);
    const std::string& control = fields[0];
    auto byte = [&](size_t i) { return i < control.size() ? static_cast<unsigned char>(control[i]) : 0; };
    auto number = [&](int flag, size_t i) {
        // The flag bit decides whether the number is given at all. Its byte is read as signed, so
        // zero and negative values are tried too: FF gives -1.
        return byte(0) & flag ? std::optional<int>(static_cast<int8_t>(byte(i))) : std::nullopt;
    };
    const bool ignoreCase = byte(0) & 1;
    const std::optional<int> start = number(2, 1);
    const std::optional<int> count = number(4, 2);
    const std::optional<int> maxCount = number(8, 3);
    const Text& text = fields[1];
    const Text& search = fields[2];
    const Text& replacement = fields[3];
    const std::string what = "text " + fuzz::Escaped(text) + ", search " + fuzz::Escaped(search) + ", start " +
                             (start ? std::to_string(*start) : "-") + (ignoreCase ? ", any case" : "");

    FUZZ_CHECK(TextLength(text) == static_cast<int>(CString(text).size()), what);

    const int found = FindText(text, search, start, ignoreCase);
    const std::vector<size_t> starts = CharacterStarts(CString(text));
    // A result of 0 fails here as well: 0 - 1 converts to the largest size_t, which is no
    // character start.
    FUZZ_CHECK(found == -1 || std::find(starts.begin(), starts.end(), static_cast<size_t>(found - 1)) != starts.end(),
               what + ": a match begins on a second byte, at " + std::to_string(found));
    FUZZ_CHECK(found == ReferenceFind(text, search, start, ignoreCase),
               what + ": found at " + std::to_string(found) + ", the model at " +
                   std::to_string(ReferenceFind(text, search, start, ignoreCase)));

    const Text replaced = ReplaceText(text, search, replacement, start, count, ignoreCase);
    FUZZ_CHECK(replaced == ReferenceReplace(text, search, replacement, start, count, ignoreCase),
               what + ", count " + (count ? std::to_string(*count) : "-") + ": replaced " + fuzz::Escaped(replaced) +
                   ", the model " +
                   fuzz::Escaped(ReferenceReplace(text, search, replacement, start, count, ignoreCase)));

    const TextArray pieces = SplitText(text, search, maxCount);
    // The search text serves as the separator too.
    FUZZ_CHECK(pieces == ReferenceSplit(text, search, maxCount),
               what + ", maximum " + (maxCount ? std::to_string(*maxCount) : "-") + ": pieces " + Pieces(pieces) +
                   ", the model " + Pieces(ReferenceSplit(text, search, maxCount)));

    FUZZ_CHECK(TrimSpaces(text) == ReferenceTrim(text), what + ": trimmed " + fuzz::Escaped(TrimSpaces(text)) +
                                                            ", the model " + fuzz::Escaped(ReferenceTrim(text)));
    return 0;
}
