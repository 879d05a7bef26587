// GBK, the code page of every text of the program, and its conversions to
// and from the UTF-16 in which the runtime talks to Windows.
#pragma once

#include <optional>
#include <string>

#include "runtime/text.h"

// Windows' identifier of the GBK code page.
constexpr unsigned int kGbkCodePage = 936;

std::wstring GbkToWide(const Text& text);
Text WideToGbk(const std::wstring& text);
// None when the text holds a character that GBK cannot.
std::optional<Text> WideToGbkExact(const std::wstring& text);
// Each character that GBK cannot hold becomes "?", and exact says whether
// none did.
Text WideToGbkMarked(const std::wstring& text, bool& exact);
