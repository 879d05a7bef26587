/*
 * Turns raw fuzz bytes into text the targets can use and renders text for failure reports. A field
 * is reduced to whole GBK pairs and single bytes, and text can be widened to code points either
 * through iconv or one per byte. The iconv path keeps one static descriptor, so calls to it must
 * not overlap.
 */
#include "tests/fuzz/fuzz_support.h"

#include <iconv.h>

#include <cstdio>
#include <cstring>

namespace fuzz {

namespace {

constexpr unsigned char kFieldSeparator = 0xFF;

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

bool IsSecondByte(unsigned char byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE); }

}  // namespace

std::vector<std::string> Fields(const uint8_t* data, size_t size)
{
    std::vector<std::string> fields;
    if (size == 0) {
        return fields;
    }
    // The first field exists before a separator is seen, so n separators give n + 1 fields: "a"
    // and FF give "a" and an empty field, which counts as given.
    fields.emplace_back();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == kFieldSeparator) {
            fields.emplace_back();
        } else {
            fields.back() += static_cast<char>(data[i]);
        }
    }
    return fields;
}

std::string AsGbkSetting(const std::string& bytes)
{
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (IsLeadByte(byte)) {
            // When the second byte does not fit, only the lead byte goes and the next byte is
            // examined on its own: 81 30 leaves "0".
            if (i + 1 < bytes.size() && IsSecondByte(static_cast<unsigned char>(bytes[i + 1]))) {
                text += bytes.substr(i, 2);
                ++i;
            }
        } else if (byte != 0 && byte != kFieldSeparator) {
            text += bytes[i];
        }
    }
    return text;
}

std::optional<std::u32string> GbkCodePoints(const std::string& text)
{
    static const iconv_t converter = iconv_open("UTF-32LE", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        PropertyFailed("glibc's GBK converter opens", "iconv_open failed");
        return std::nullopt;
    }
    // Resets the shared descriptor, which a failed call may have left in mid-conversion.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // Four output bytes per input byte are enough, since a character takes at least one byte and
    // becomes one UTF-32 unit; a failure below therefore means bad or cut-off input, not lack of
    // room.
    std::string converted(text.size() * 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* out = converted.data();
    size_t outLeft = converted.size();
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
        return std::nullopt;
    }
    const size_t produced = converted.size() - outLeft;
    std::u32string codePoints;
    for (size_t i = 0; i + 4 <= produced; i += 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(converted.data() + i);
        codePoints += static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
    return codePoints;
}

std::u32string ByteCodePoints(const std::string& text)
{
    std::u32string codePoints;
    for (char c : text) {
        codePoints += static_cast<char32_t>(static_cast<unsigned char>(c));
    }
    return codePoints;
}

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so that a literal "\x41" in the text cannot be mistaken
        // for an escaped byte.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return '"' + out + '"';
}

std::string Escaped(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\u{%X}", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return '"' + out + '"';
}

}  // namespace fuzz
