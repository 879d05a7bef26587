#include "runtime/gbk.h"

#include <windows.h>

std::wstring GbkToWide(const Text& text)
{
    const int length = TextLength(text);
    if (length == 0) {
        return std::wstring();
    }
    const int size = MultiByteToWideChar(kGbkCodePage, 0, text.c_str(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(kGbkCodePage, 0, text.c_str(), length, wide.data(), size);
    return wide;
}

Text WideToGbk(const std::wstring& text)
{
    if (text.empty()) {
        return Text();
    }
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(kGbkCodePage, 0, text.c_str(), length, nullptr, 0, nullptr, nullptr);
    Text gbk(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(kGbkCodePage, 0, text.c_str(), length, gbk.data(), size, nullptr, nullptr);
    return gbk;
}

std::optional<Text> WideToGbkExact(const std::wstring& text)
{
    bool exact = false;
    Text gbk = WideToGbkMarked(text, exact);
    if (!exact) {
        return std::nullopt;
    }
    return gbk;
}

Text WideToGbkMarked(const std::wstring& text, bool& exact)
{
    exact = true;
    if (text.empty()) {
        return Text();
    }
    const int length = static_cast<int>(text.size());
    // No best fit: a look-alike would pass for the character it resembles.
    BOOL usedDefault = FALSE;
    const int size =
        WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, text.c_str(), length, nullptr, 0, "?", &usedDefault);
    exact = size > 0 && !usedDefault;
    Text gbk(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, text.c_str(), length, gbk.data(), size, "?", nullptr);
    return gbk;
}
