// Texts and byte arrays of the runtime.
//
// A Text holds GBK bytes. Every operation reads its text arguments as C
// strings: a driver writes a zero byte into a buffer, and what follows it is
// not text. Lengths and positions count bytes; positions are 1-based.
// Searches never match from the second byte of a double-byte character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Text = std::string;
using ByteArray = std::vector<unsigned char>;
using TextArray = std::vector<Text>;

// A command-line argument in GBK. Not exact: GBK cannot hold some of its
// characters, and each of them stands as "?", never as a look-alike that
// could spell an option's name.
struct ProgramArgument {
    Text text;
    bool exact = true;
};

// n blanks (the empty text for n < 1); writable, with a zero byte after them.
Text MakeSpaces(int n);

// Byte length up to the first zero byte.
int TextLength(const Text& text);

// The first n bytes (fewer when the text ends first; empty for n < 1).
Text TextLeft(const Text& text, int n);

// At most the first n bytes, never ending inside a double-byte character.
Text TextLeftWhole(const Text& text, int n);

// n bytes from the 1-based start; empty when n < 1 or start lies outside.
Text TextMiddle(const Text& text, int start, int n);

// 1-based byte position of the first occurrence of search at or after start
// (start not given or below 1: the first byte; past the end: -1), or -1. An
// empty search text is found at the start in every non-empty text and in no
// empty text. Letter case is ignored for ASCII letters of single-byte
// characters only.
int FindText(const Text& text, const Text& search, std::optional<int> start = {}, bool ignoreCase = false);

// Replaces occurrences of search from start on (default: the first byte), at
// most count of them (default: all; below 1: none), left to right without
// overlap. An empty search text replaces nothing.
Text ReplaceText(const Text& text, const Text& search, const Text& replacement, std::optional<int> start = {},
                 std::optional<int> count = {}, bool ignoreCase = false);

// Pieces between separators. The empty text gives no piece; two separators
// in a row give an empty piece; a separator that ends the text adds no empty
// piece; an empty separator gives the whole text as one piece. At most
// maxCount pieces when given (below 1: none); the rest of the text is dropped.
TextArray SplitText(const Text& text, const Text& separator, std::optional<int> maxCount = {});

// Removes leading and trailing blanks: 0x20 and the full-width blank A1 A1.
Text TrimSpaces(const Text& text);

// Decimal digits, with a minus sign for a negative value.
Text ToText(long long value);

// n zero bytes (empty for n < 1).
ByteArray MakeZeroBytes(int n);

int BytesLength(const ByteArray& bytes);

// The first n bytes (fewer when the array ends first; empty for n < 1).
ByteArray BytesLeft(const ByteArray& bytes, int n);

// A copy of the n bytes at address (empty for n < 1 or a null address).
ByteArray BytesFromPointer(const void* address, int n);

// Kind of ReadBytesAs that reads a text.
constexpr int kBytesKindText = 10;

// Reads a value of the given kind from the bytes, from the 1-based position
// (not given or below 1: the first byte). Kind 10: the bytes up to the first
// zero byte or the end of the array, as a text. Other kinds, and a position
// past the end, give the empty text.
Text ReadBytesAs(const ByteArray& bytes, int kind, std::optional<int> position = {});
