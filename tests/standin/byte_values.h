// Byte strings as the scenario and the journal hold them: a plain string when
// the bytes are valid UTF-8, otherwise {"hex": "..."}; a scenario may also say
// {"repeat": <byte value>, "count": n}. Header-only, because the driver and
// the tests' support library are built apart and both need it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace standin {

using Json = nlohmann::json;

inline bool IsValidUtf8(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t code;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// Two hex digits a byte, lower-case unless asked otherwise.
inline std::string Hex(const void* data, size_t size, bool upperCase = false)
{
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    const auto* p = static_cast<const unsigned char*>(data);
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        hex += digits[p[i] >> 4];
        hex += digits[p[i] & 15];
    }
    return hex;
}

// Throws the error of a value that does not read, naming its place:
// "scenario.statements[2].text: must be ...".
[[noreturn]] inline void Fail(const std::string& where, const std::string& what)
{
    throw std::runtime_error(where + ": " + what);
}

inline int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A byte string in that form (so GBK text usually becomes {"hex": ...}).
inline Json Bytes(const std::string& bytes)
{
    if (IsValidUtf8(bytes)) return bytes;
    return Json{{"hex", Hex(bytes.data(), bytes.size())}};
}

// The bytes of a value in that form; spaces between hex digits are allowed.
// Anything else throws std::runtime_error naming where the value stands.
inline std::string BytesOf(const Json& value, const std::string& where = "byte value")
{
    if (value.is_string()) return value.get<std::string>();
    if (!value.is_object()) Fail(where, "must be a string, {\"hex\": ...} or {\"repeat\": ..., \"count\": ...}");
    const bool isHex = value.contains("hex");
    for (auto it = value.begin(); it != value.end(); ++it) {
        bool known = isHex ? it.key() == "hex" : it.key() == "repeat" || it.key() == "count";
        if (!known) Fail(where, "unknown key \"" + it.key() + "\"");
    }
    if (isHex) {
        const Json& hex = value["hex"];
        if (!hex.is_string()) Fail(where + ".hex", "must be a string");
        std::string digits;
        for (char c : hex.get<std::string>())
            if (c != ' ') digits += c;
        if (digits.size() % 2 != 0) Fail(where + ".hex", "needs an even number of digits");
        std::string bytes;
        for (size_t i = 0; i < digits.size(); i += 2) {
            int high = HexDigit(digits[i]), low = HexDigit(digits[i + 1]);
            if (high < 0 || low < 0) Fail(where + ".hex", "holds a character that is no hex digit");
            bytes += static_cast<char>(high * 16 + low);
        }
        return bytes;
    }
    if (!value.contains("count")) Fail(where, "\"repeat\" needs \"count\"");
    if (!value.contains("repeat")) Fail(where, "\"count\" needs \"repeat\"");
    std::string unit = BytesOf(value["repeat"], where + ".repeat");
    const Json& countValue = value["count"];
    if (!countValue.is_number_integer()) Fail(where + ".count", "must be an integer");
    int64_t count = countValue.get<int64_t>();
    if (count < 0 || unit.size() * static_cast<uint64_t>(count) > (256u << 20)) Fail(where + ".count", "out of range");
    std::string bytes;
    bytes.reserve(unit.size() * count);
    for (int64_t i = 0; i < count; ++i) bytes += unit;
    return bytes;
}

}  // namespace standin
