#include "runtime/text.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

namespace {

// The bytes of a text argument up to its first zero byte.
struct View {
    const char* data;
    size_t size;
};

View AsView(const Text& text) { return {text.c_str(), std::strlen(text.c_str())}; }

int ClampToInt(size_t n) { return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Length of the character that starts at pos: a lead byte takes the next byte
// with it when there is one.
size_t CharLength(View text, size_t pos)
{
    return IsLeadByte(static_cast<unsigned char>(text.data[pos])) && pos + 1 < text.size ? 2 : 1;
}

// First character boundary at or after pos. Boundaries only follow from the
// first byte; known is a boundary at or before pos to go on from.
size_t BoundaryAtOrAfter(View text, size_t pos, size_t known)
{
    size_t boundary = known;
    while (boundary < pos && boundary < text.size) {
        boundary += CharLength(text, boundary);
    }
    return boundary;
}

unsigned char FoldAscii(unsigned char byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// Whether search occurs at pos, a character boundary of text. Since the match
// starts on a boundary, the characters of both texts line up, and the bytes of
// double-byte characters are compared exactly.
bool MatchesAt(View text, size_t pos, View search, bool ignoreCase)
{
    if (search.size > text.size - pos) {
        return false;
    }
    const char* at = text.data + pos;
    size_t i = 0;
    while (i < search.size) {
        const size_t length = CharLength(search, i);
        if (length == 2 || !ignoreCase) {
            if (std::memcmp(at + i, search.data + i, length) != 0) {
                return false;
            }
        } else if (FoldAscii(static_cast<unsigned char>(at[i])) !=
                   FoldAscii(static_cast<unsigned char>(search.data[i]))) {
            return false;
        }
        i += length;
    }
    return true;
}

// 0-based offset of the first match on a boundary at or after from, or npos;
// known as for BoundaryAtOrAfter.
size_t FindFrom(View text, View search, size_t from, bool ignoreCase, size_t known = 0)
{
    for (size_t pos = BoundaryAtOrAfter(text, from, known); pos < text.size; pos += CharLength(text, pos)) {
        if (MatchesAt(text, pos, search, ignoreCase)) {
            return pos;
        }
    }
    return Text::npos;
}

size_t StartOffset(std::optional<int> start)
{
    return start.has_value() && *start >= 1 ? static_cast<size_t>(*start) - 1 : 0;
}

bool IsFullWidthBlank(View text, size_t pos, size_t length)
{
    return length == 2 && static_cast<unsigned char>(text.data[pos]) == 0xA1 &&
           static_cast<unsigned char>(text.data[pos + 1]) == 0xA1;
}

}  // namespace

Text MakeSpaces(int n) { return n < 1 ? Text() : Text(static_cast<size_t>(n), ' '); }

int TextLength(const Text& text) { return ClampToInt(AsView(text).size); }

Text TextLeft(const Text& text, int n)
{
    const View view = AsView(text);
    if (n < 1) {
        return Text();
    }
    return Text(view.data, std::min(view.size, static_cast<size_t>(n)));
}

Text TextLeftWhole(const Text& text, int n)
{
    const View view = AsView(text);
    if (n < 1) {
        return Text();
    }
    size_t end = 0;
    while (end < view.size && end + CharLength(view, end) <= static_cast<size_t>(n)) {
        end += CharLength(view, end);
    }
    return Text(view.data, end);
}

Text TextMiddle(const Text& text, int start, int n)
{
    const View view = AsView(text);
    if (n < 1 || start < 1 || static_cast<size_t>(start) > view.size) {
        return Text();
    }
    const size_t offset = static_cast<size_t>(start) - 1;
    return Text(view.data + offset, std::min(view.size - offset, static_cast<size_t>(n)));
}

int FindText(const Text& text, const Text& search, std::optional<int> start, bool ignoreCase)
{
    const View view = AsView(text);
    const size_t from = StartOffset(start);
    if (from >= view.size) {
        return -1;
    }
    const size_t pos = FindFrom(view, AsView(search), from, ignoreCase);
    return pos == Text::npos ? -1 : ClampToInt(pos + 1);
}

Text ReplaceText(const Text& text, const Text& search, const Text& replacement, std::optional<int> start,
                 std::optional<int> count, bool ignoreCase)
{
    const View view = AsView(text);
    const View needle = AsView(search);
    const View with = AsView(replacement);
    // An empty search text would match at every position without consuming
    // anything; nothing is replaced.
    if (needle.size == 0) {
        return Text(view.data, view.size);
    }
    int left = count.value_or(INT_MAX);
    Text result;
    size_t copied = 0;
    size_t from = StartOffset(start);
    size_t known = 0;
    while (left > 0 && from < view.size) {
        const size_t pos = FindFrom(view, needle, from, ignoreCase, known);
        if (pos == Text::npos) {
            break;
        }
        result.append(view.data + copied, pos - copied);
        result.append(with.data, with.size);
        known = pos;
        copied = pos + needle.size;
        from = copied;
        --left;
    }
    result.append(view.data + copied, view.size - copied);
    return result;
}

TextArray SplitText(const Text& text, const Text& separator, std::optional<int> maxCount)
{
    const View view = AsView(text);
    const View needle = AsView(separator);
    const size_t limit =
        maxCount.has_value() ? (*maxCount < 1 ? 0 : static_cast<size_t>(*maxCount)) : static_cast<size_t>(-1);
    TextArray pieces;
    if (view.size == 0 || limit == 0) {
        return pieces;
    }
    if (needle.size == 0) {
        pieces.emplace_back(view.data, view.size);
        return pieces;
    }
    size_t pieceStart = 0;
    size_t known = 0;
    while (pieces.size() < limit) {
        const size_t pos = pieceStart < view.size ? FindFrom(view, needle, pieceStart, false, known) : Text::npos;
        if (pos == Text::npos) {
            if (pieceStart < view.size) {
                pieces.emplace_back(view.data + pieceStart, view.size - pieceStart);
            }
            break;
        }
        pieces.emplace_back(view.data + pieceStart, pos - pieceStart);
        known = pos;
        pieceStart = pos + needle.size;
    }
    return pieces;
}

Text TrimSpaces(const Text& text)
{
    const View view = AsView(text);
    size_t begin = 0;
    size_t end = 0;
    bool inside = false;
    // One forward pass: a trailing A1 A1 only counts when it is a whole
    // character, which only the scan from the first byte can tell.
    for (size_t pos = 0; pos < view.size;) {
        const size_t length = CharLength(view, pos);
        const bool blank = (length == 1 && view.data[pos] == ' ') || IsFullWidthBlank(view, pos, length);
        if (!blank) {
            if (!inside) {
                begin = pos;
                inside = true;
            }
            end = pos + length;
        }
        pos += length;
    }
    return inside ? Text(view.data + begin, end - begin) : Text();
}

Text ToText(long long value) { return std::to_string(value); }

ByteArray MakeZeroBytes(int n) { return n < 1 ? ByteArray() : ByteArray(static_cast<size_t>(n), 0); }

int BytesLength(const ByteArray& bytes) { return ClampToInt(bytes.size()); }

ByteArray BytesLeft(const ByteArray& bytes, int n)
{
    if (n < 1) {
        return ByteArray();
    }
    const size_t size = std::min(bytes.size(), static_cast<size_t>(n));
    return ByteArray(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

ByteArray BytesFromPointer(const void* address, int n)
{
    if (address == nullptr || n < 1) {
        return ByteArray();
    }
    const auto* first = static_cast<const unsigned char*>(address);
    return ByteArray(first, first + n);
}

Text ReadBytesAs(const ByteArray& bytes, int kind, std::optional<int> position)
{
    if (kind != kBytesKindText) {
        return Text();
    }
    const size_t from = StartOffset(position);
    if (from >= bytes.size()) {
        return Text();
    }
    const auto* first = reinterpret_cast<const char*>(bytes.data()) + from;
    const size_t available = bytes.size() - from;
    const auto* zero = static_cast<const char*>(std::memchr(first, 0, available));
    return Text(first, zero == nullptr ? available : static_cast<size_t>(zero - first));
}
