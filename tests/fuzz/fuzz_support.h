// What the fuzz targets share: how an input splits into fields, settings as
// they can arrive, the GBK conversion a Unicode driver makes, and how a
// failed property is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

// Each target is one LLVMFuzzerTestOneInput; its input is fields separated
// by the byte 0xFF (a byte no GBK text holds). Missing fields are absent,
// not empty.
std::vector<std::string> Fields(const uint8_t* data, size_t size);

// The bytes as a setting can arrive: the program takes settings only as
// exact GBK conversions of the command line and the environment, so there is
// no zero byte, no 0xFF, and a lead byte always has a valid second byte.
// Lead bytes without one are dropped.
std::string AsGbkSetting(const std::string& bytes);

// The text as a Unicode driver sees it after the code-page conversion
// (glibc's GBK converter), one code point per character; none when the
// converter has no character for a byte pair.
std::optional<std::u32string> GbkCodePoints(const std::string& text);

// The text as a reader that takes each byte for a character (FreeTDS sends
// the bytes as Latin-1).
std::u32string ByteCodePoints(const std::string& text);

// Bytes and code points for a report.
std::string Escaped(const std::string& text);
std::string Escaped(const std::u32string& text);

// Reports a failed property. The libFuzzer build aborts, so that libFuzzer
// keeps the input; the host tests record a test failure and go on.
void PropertyFailed(const std::string& property, const std::string& detail);

}  // namespace fuzz

#define FUZZ_CHECK(condition, detail)                                                                                  \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            ::fuzz::PropertyFailed(#condition, (detail));                                                              \
        }                                                                                                              \
    } while (false)
