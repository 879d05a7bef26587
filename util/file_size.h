// The size of a file as a short text for the window.
#pragma once

#include <optional>

#include "runtime/text.h"

// Measured through the file API and, only when that gives 0 (no such file,
// no read access, an empty file), through the scripting file-system object.
// A size neither way yields is 0. Formatted: the system's short text with a
// unit, "0" for "0 字节" and "B" for "字节"; else the plain decimal digits.
Text GetFileSizeText(const Text& path, std::optional<bool> format = {});
