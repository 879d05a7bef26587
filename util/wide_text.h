// UTF-16 window texts to the multibyte texts of the program.
//
// Wide bytes are UTF-16LE code units, low byte first, with or without a
// terminating zero unit; the text they hold ends at the first zero unit.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/text.h"

// The converted text without a terminator; the empty array for an empty text
// or a code page the system cannot convert to. An odd last byte is dropped.
ByteArray WideToMultiByteBytes(const ByteArray& wideBytes, int32_t page);

// Without a page, the system's ANSI code page (CP_ACP).
Text WideToTextCp(const ByteArray& wideBytes, std::optional<int32_t> page = {});

// With the program's code page, fixed at start-up.
Text WideToText(const ByteArray& wideBytes);
