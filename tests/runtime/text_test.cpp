#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "runtime/text.h"

namespace {

using namespace std::string_literals;

// "\x81\x7D" is a double-byte character whose second byte is '}'; "\x81" "A"
// one whose second byte is 'A'. Escapes are split where a letter or digit
// follows, so that it is not read as part of the escape.
const Text kBraceTrail = "\x81\x7D";
const Text kLetterTrail =
    "\x81"
    "A";
const Text kFullWidthBlank = "\xA1\xA1";

TEST(Text, ChineseLiteralsAreGbkBytes)
{
    // Every GBK case below depends on the build converting literals.
    EXPECT_EQ(Text("友情提醒"), "\xD3\xD1\xC7\xE9\xCC\xE1\xD0\xD1");
}

TEST(Text, MakeSpacesIsAWritableZeroTerminatedBuffer)
{
    struct Case {
        int n;
        Text expected;
    };
    const Case cases[] = {{-1, ""}, {0, ""}, {1, " "}, {5, "     "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const Text spaces = MakeSpaces(c.n);
        EXPECT_EQ(spaces, c.expected);
        EXPECT_EQ(spaces.c_str()[spaces.size()], '\0');
    }

    // What a driver does with such a buffer: writes a shorter text and a zero.
    Text buffer = MakeSpaces(16);
    std::memcpy(&buffer[0], "abc", 4);
    EXPECT_EQ(TextLength(buffer), 3);
    EXPECT_EQ(TextLeft(buffer, 16), "abc");
}

TEST(Text, TextLengthCountsBytesUpToTheFirstZero)
{
    struct Case {
        Text text;
        int expected;
    };
    const Case cases[] = {
        {"", 0}, {"abc", 3}, {"友情提醒", 8}, {"ab\0cd"s, 2}, {"\0abc"s, 0}, {"   "s, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextLength(c.text), c.expected);
    }
}

TEST(Text, TextLeft)
{
    struct Case {
        Text text;
        int n;
        Text expected;
    };
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 5, "abc"},
        {"abc", INT_MAX, "abc"},
        {"abc", 0, ""},
        {"abc", -3, ""},
        {"", 3, ""},
        {"ab\0cd"s, 4, "ab"},
        // Bytes, not characters.
        {"友情", 2, "友"},
        {"友情", 3, "\xD3\xD1\xC7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.n));
        EXPECT_EQ(TextLeft(c.text, c.n), c.expected);
    }
}

TEST(Text, TextLeftWholeNeverEndsInsideACharacter)
{
    struct Case {
        Text text;
        int n;
        Text expected;
    };
    const Case cases[] = {
        {"友情", 3, "友"},
        {"友情", 4, "友情"},
        {"友情", 1, ""},
        {"a友b", 2, "a"},
        {"a友b", 3, "a友"},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        // 0x5D after a lead byte is the character's second byte, not a bracket.
        {"a\x81\x5D", 2, "a"},
        // A lead byte at the very end stands alone.
        {"ab\x81", 3, "ab\x81"},
        {"ab\0cd"s, 4, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.n));
        EXPECT_EQ(TextLeftWhole(c.text, c.n), c.expected);
    }
}

TEST(Text, TextMiddle)
{
    struct Case {
        Text text;
        int start;
        int n;
        Text expected;
    };
    const Case cases[] = {
        {"abcdef", 2, 3, "bcd"},         {"abcdef", 1, 6, "abcdef"}, {"abcdef", 5, 10, "ef"},    {"abcdef", 6, 1, "f"},
        {"abcdef", 2, INT_MAX, "bcdef"}, {"abcdef", 7, 1, ""},       {"abcdef", INT_MAX, 1, ""}, {"abcdef", 0, 2, ""},
        {"abcdef", -1, 2, ""},           {"abcdef", 2, 0, ""},       {"abcdef", 2, -1, ""},      {"", 1, 1, ""},
        {"ab\0cd"s, 4, 1, ""},           {"ab\0cd"s, 1, 5, "ab"},    {"友情提醒", 3, 4, "情提"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.start) + " / " + std::to_string(c.n));
        EXPECT_EQ(TextMiddle(c.text, c.start, c.n), c.expected);
    }
}

TEST(Text, FindText)
{
    struct Case {
        const char* what;
        Text text;
        Text search;
        std::optional<int> start;
        bool ignoreCase;
        int expected;
    };
    const Case cases[] = {
        {"first occurrence", "abcabc", "bc", {}, false, 2},
        {"from the start", "abcabc", "bc", 3, false, 5},
        {"start on the match", "abcabc", "bc", 5, false, 5},
        {"start 0 is the first byte", "abcabc", "bc", 0, false, 2},
        {"negative start is the first byte", "abcabc", "bc", -5, false, 2},
        {"start on the last byte", "abcabc", "c", 6, false, 6},
        {"start past the end", "abcabc", "c", 7, false, -1},
        {"start far past the end", "abcabc", "a", INT_MAX, false, -1},
        {"not found", "abcabc", "x", {}, false, -1},
        {"search longer than text", "ab", "abc", {}, false, -1},
        {"whole text", "abc", "abc", {}, false, 1},
        {"empty search", "abc", "", {}, false, 1},
        {"empty search at the start", "abc", "", 2, false, 2},
        {"empty search past the end", "abc", "", 4, false, -1},
        {"empty search in empty text", "", "", {}, false, -1},
        {"search in empty text", "", "a", {}, false, -1},
        {"text ends at its zero", "ab\0cd"s, "cd", {}, false, -1},
        {"search ends at its zero", "abc", "b\0x"s, {}, false, 2},
        {"Chinese", "友情提醒", "提醒", {}, false, 5},
        {"second byte is never a match", kBraceTrail, "}", {}, false, -1},
        {"brace after a double-byte character", kBraceTrail + "}", "}", {}, false, 3},
        // 81 81 | 7D: from the start position, 81 7D would look like a
        // character and hide the brace.
        {"boundaries come from the first byte", "\x81\x81\x7D", "}", 2, false, 3},
        {"no character starts at a second byte", "\x81\x81\x81\x7D", "\x81\x81", 2, false, -1},
        {"start on a second byte moves on", kBraceTrail + "}", "", 2, false, 3},
        {"lone lead byte at the end", "a\x81", "\x81", {}, false, 2},
        {"lead byte before the zero", "\x81\0}"s, "}", {}, false, -1},
        {"case counts by default", "Hello", "hELLO", {}, false, -1},
        {"ignore case", "Hello", "hELLO", {}, true, 1},
        {"ignore case from the start", "aXbx", "X", 3, true, 4},
        {"ignore case folds letters only", "[@", "{`", {}, true, -1},
        {"ignore case spares second bytes", kLetterTrail, "a", {}, true, -1},
        {"second byte letter not found exactly", kLetterTrail, "A", {}, false, -1},
        {"ignore case after a letter-trail character", kLetterTrail + "b", "B", {}, true, 3},
        {"double-byte characters compare exactly",
         kLetterTrail,
         "\x81"
         "a",
         {},
         true,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindText(c.text, c.search, c.start, c.ignoreCase), c.expected);
    }
}

TEST(Text, ReplaceText)
{
    struct Case {
        const char* what;
        Text text;
        Text search;
        Text replacement;
        std::optional<int> start;
        std::optional<int> count;
        bool ignoreCase;
        Text expected;
    };
    const Case cases[] = {
        {"every occurrence", "a,b,c", ",", ";", {}, {}, false, "a;b;c"},
        {"count", "a,b,c", ",", ";", {}, 1, false, "a;b,c"},
        {"count above the occurrences", "a,b,c", ",", ";", {}, 9, false, "a;b;c"},
        {"count 0", "a,b,c", ",", ";", {}, 0, false, "a,b,c"},
        {"negative count", "a,b,c", ",", ";", {}, -1, false, "a,b,c"},
        {"from the start", "a,b,c", ",", ";", 3, {}, false, "a,b;c"},
        {"start with count", "a,b,c,d", ",", ";", 3, 1, false, "a,b;c,d"},
        {"start 0 is the first byte", "a,b,c", ",", ";", 0, {}, false, "a;b;c"},
        {"start past the end", "a,b,c", ",", ";", 6, {}, false, "a,b,c"},
        {"empty search", "abc", "", "x", {}, {}, false, "abc"},
        {"empty text", "", "a", "x", {}, {}, false, ""},
        {"empty replacement", "a-b-c", "-", "", {}, {}, false, "abc"},
        {"longer replacement", "a-b", "-", "--", {}, {}, false, "a--b"},
        {"inserted text is not searched again", "aa", "a", "aa", {}, {}, false, "aaaa"},
        {"no overlapping matches", "aaa", "aa", "b", {}, {}, false, "ba"},
        {"text ends at its zero", "a,b\0,c"s, ",", ";", {}, {}, false, "a;b"},
        {"replacement ends at its zero", "a,b", ",", ";\0x"s, {}, {}, false, "a;b"},
        {"unit word", "12.5 字节", "字节", "B", {}, {}, false, "12.5 B"},
        {"second byte is never a match",
         kBraceTrail + "}" + kBraceTrail,
         "}",
         "]",
         {},
         {},
         false,
         kBraceTrail + "]" + kBraceTrail},
        {"start on a second byte", "\x81\x81\x7D", "}", "]", 2, {}, false, "\x81\x81]"},
        {"ignore case", "Abc abc", "ABC", "x", {}, {}, true, "x x"},
        {"ignore case spares second bytes", kLetterTrail + "a", "A", "x", {}, {}, true, kLetterTrail + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReplaceText(c.text, c.search, c.replacement, c.start, c.count, c.ignoreCase), c.expected);
    }
}

TEST(Text, SplitText)
{
    struct Case {
        const char* what;
        Text text;
        Text separator;
        std::optional<int> maxCount;
        TextArray expected;
    };
    const Case cases[] = {
        {"pieces", "a,b,c", ",", {}, {"a", "b", "c"}},
        {"empty text", "", ",", {}, {}},
        {"no separator", "abc", ",", {}, {"abc"}},
        {"two separators in a row", "a,,b", ",", {}, {"a", "", "b"}},
        {"separator at the end", "a,b,", ",", {}, {"a", "b"}},
        {"separator at the start", ",a", ",", {}, {"", "a"}},
        {"separator alone", ",", ",", {}, {""}},
        {"separators alone", ",,", ",", {}, {"", ""}},
        {"blanks stay", "a, b", ",", {}, {"a", " b"}},
        {"longer separator", "a::b::c", "::", {}, {"a", "b", "c"}},
        {"empty separator", "a,b", "", {}, {"a,b"}},
        {"text ends at its zero", "a,b\0,c"s, ",", {}, {"a", "b"}},
        {"Chinese separator", "甲，乙，", "，", {}, {"甲", "乙"}},
        {"second byte is never a separator", "a}" + kBraceTrail + "}b", "}", {}, {"a", kBraceTrail, "b"}},
        {"at most maxCount", "a,b,c", ",", 2, {"a", "b"}},
        {"maxCount 1", "a,b,c", ",", 1, {"a"}},
        {"maxCount above the pieces", "a,b,c", ",", 5, {"a", "b", "c"}},
        {"maxCount 0", "a,b,c", ",", 0, {}},
        {"negative maxCount", "a,b,c", ",", -1, {}},
        {"maxCount with an empty separator", "abc", "", 1, {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SplitText(c.text, c.separator, c.maxCount), c.expected);
    }
}

TEST(Text, TrimSpaces)
{
    struct Case {
        const char* what;
        Text text;
        Text expected;
    };
    const Case cases[] = {
        {"both ends", "  ab  ", "ab"},
        {"nothing to trim", "ab", "ab"},
        {"inner blanks stay", " a b ", "a b"},
        {"empty", "", ""},
        {"blanks only", "   ", ""},
        {"other white space stays", "\tab\n", "\tab\n"},
        {"full-width blanks", kFullWidthBlank + "ab" + kFullWidthBlank, "ab"},
        {"full-width blanks only", kFullWidthBlank + " " + kFullWidthBlank, ""},
        {"mixed", " " + kFullWidthBlank + " 友 " + kFullWidthBlank + " ", "友"},
        {"text ends at its zero", "ab \0 cd"s, "ab"},
        // B0 A1 | A1 A1: a whole full-width blank at the end.
        {"full-width blank after a character", "\xB0\xA1\xA1\xA1", "\xB0\xA1"},
        // B0 A1 | A1: the last two bytes are A1 A1 but no blank.
        {"A1 A1 across two characters", "\xB0\xA1\xA1", "\xB0\xA1\xA1"},
        // A1 A1 | A1: a lone lead byte at the end is no blank.
        {"lone A1 at the end", kFullWidthBlank + "\xA1", "\xA1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TrimSpaces(c.text), c.expected);
    }
}

TEST(Text, ToText)
{
    struct Case {
        long long value;
        Text expected;
    };
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {-7, "-7"},
        {8192, "8192"},
        {1234567890123LL, "1234567890123"},
        {LLONG_MAX, "9223372036854775807"},
        {LLONG_MIN, "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ToText(c.value), c.expected);
    }
}

TEST(Bytes, MakeZeroBytesAndBytesLength)
{
    struct Case {
        int n;
        ByteArray expected;
    };
    const Case cases[] = {{-1, {}}, {0, {}}, {1, {0}}, {3, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const ByteArray bytes = MakeZeroBytes(c.n);
        EXPECT_EQ(bytes, c.expected);
        // Zero bytes count: a byte array is no C string.
        EXPECT_EQ(BytesLength(bytes), static_cast<int>(c.expected.size()));
    }
}

TEST(Bytes, BytesLeft)
{
    struct Case {
        ByteArray bytes;
        int n;
        ByteArray expected;
    };
    const Case cases[] = {
        {{1, 0, 3}, 2, {1, 0}},
        {{1, 0, 3}, 3, {1, 0, 3}},
        {{1, 0, 3}, 9, {1, 0, 3}},
        {{1, 0, 3}, INT_MAX, {1, 0, 3}},
        {{1, 0, 3}, 0, {}},
        {{1, 0, 3}, -1, {}},
        {{}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(BytesLeft(c.bytes, c.n), c.expected);
    }
}

TEST(Bytes, BytesFromPointer)
{
    unsigned char source[] = {0x41, 0x00, 0xD3, 0xD1};
    struct Case {
        const void* address;
        int n;
        ByteArray expected;
    };
    const Case cases[] = {
        {source, 4, {0x41, 0x00, 0xD3, 0xD1}},
        {source + 2, 2, {0xD3, 0xD1}},
        {source, 1, {0x41}},
        {source, 0, {}},
        {source, -1, {}},
        {nullptr, 4, {}},
        {nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(BytesFromPointer(c.address, c.n), c.expected);
    }

    // A copy: later changes to the source do not reach it.
    const ByteArray copy = BytesFromPointer(source, 4);
    source[0] = 0x42;
    EXPECT_EQ(copy[0], 0x41);
}

TEST(Bytes, ReadBytesAs)
{
    struct Case {
        const char* what;
        ByteArray bytes;
        int kind;
        std::optional<int> position;
        Text expected;
    };
    const Case cases[] = {
        {"up to the first zero", {'a', 'b', 0, 'c'}, kBytesKindText, {}, "ab"},
        {"to the end without a zero", {'a', 'b'}, kBytesKindText, {}, "ab"},
        {"GBK bytes", {0xD3, 0xD1, 0xC7, 0xE9}, kBytesKindText, {}, "友情"},
        {"empty array", {}, kBytesKindText, {}, ""},
        {"zero first", {0, 'a'}, kBytesKindText, {}, ""},
        {"from a position", {'a', 'b', 'c'}, kBytesKindText, 2, "bc"},
        {"from a position after a zero", {'a', 0, 'b'}, kBytesKindText, 3, "b"},
        {"position 0 is the first byte", {'a', 'b'}, kBytesKindText, 0, "ab"},
        {"position past the end", {'a', 'b'}, kBytesKindText, 3, ""},
        {"another kind", {'a', 'b'}, 11, {}, ""},
        {"kind 0", {'a', 'b'}, 0, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadBytesAs(c.bytes, c.kind, c.position), c.expected);
    }
}

}  // namespace
