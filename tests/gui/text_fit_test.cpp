// Every text the tool can show in a label or on a button fits inside that
// unit, laid out in the unit's own font and width as the unit draws it. Under
// Wine this depends on the face that stands in for the window's font.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/listing.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "runtime/gbk.h"
#include "runtime/label.h"
#include "runtime/text.h"
#include "tests/gui/gui_support.h"
#include "tests/support/test_files.h"
#include "util/file_size.h"

namespace {

const WindowDescription& Quiet()
{
    static const WindowDescription window = [] {
        WindowDescription copy = MainWindow();
        copy.onCreated = nullptr;
        for (UnitDescription& unit : copy.units) {
            unit.onEvent = nullptr;
        }
        return copy;
    }();
    return window;
}

// Sizes as the tool writes them, measured from real (sparse) files: the most
// digits of each unit up to the terabytes a database file can reach.
std::vector<Text> SizeTexts()
{
    std::vector<long long> sizes = {0, 1023};
    for (long long unit = 1024; unit <= 1024LL * 1024 * 1024; unit *= 1024) {
        for (long long below : {10, 100, 1000, 1024}) {
            sizes.push_back(unit * below - 1);
        }
    }
    sizes.push_back(1024LL * 1024 * 1024 * 1024 * 10 - 1);
    std::vector<Text> texts;
    const std::string file = TestDataPath("sized.bin");
    for (long long size : sizes) {
        MakeFile(file, size);
        texts.push_back(GetFileSizeText(DrivePath(file), true));
    }
    return texts;
}

struct Shown {
    const char* unit;
    std::vector<Text> texts;
};

std::vector<Shown> EveryText()
{
    std::vector<Text> sizeTexts;
    for (const Text& size : SizeTexts()) {
        sizeTexts.push_back(SizeText(size, size));
    }
    return {
        {kStatusLabel,
         {kStartStatusText, kConnectFailedText, kConnectWaitingText, kListingDoneText, kListingFailedText,
          kShrinkHintText, kShrinkFailedText, Text(kElapsedTextBefore) + "1000" + kElapsedTextAfter}},
        {kSizeTextLabel, sizeTexts},
        {kBannerLabel, {kBannerText}},
        {kSizeCaptionLabel, {kSizeCaptionText}},
        {kInitButton, {kInitButtonCaption}},
        {kCleanLogButton, {kCleanLogButtonCaption}},
    };
}

// For the failure messages, which the console shows as UTF-8.
std::string Readable(const std::wstring& text)
{
    std::string bytes(text.size() * 3, '\0');
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(size > 0 ? size : 0);
    return bytes;
}

// Where the unit draws its text and with which DrawText flags: a label over
// its whole client area; a push button inside its raised edge, centred, and
// broken into lines since it is multi-line.
void TextArea(HWND unit, RECT& area, UINT& format)
{
    GetClientRect(unit, &area);
    wchar_t className[32] = {};
    GetClassNameW(unit, className, 32);
    if (_wcsicmp(className, L"Button") == 0) {
        InflateRect(&area, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
        format = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
    } else {
        format = LabelTextFormat(unit);
    }
}

// The line height of the face that stands in for the one asked for, for the
// failure messages.
std::wstring LineHeight(HDC dc)
{
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    return L" (lines of " + std::to_wstring(metrics.tmHeight) + L" px)";
}

// The width that one line of text takes up to the ink of its last character:
// a full-width sign such as "：" leaves the right half of its cell blank.
int InkWidth(HDC dc, const std::wstring& line, int advance)
{
    ABC last = {};
    if (line.empty() || !GetCharABCWidthsW(dc, line.back(), line.back(), &last)) {
        return advance;
    }
    return advance - (last.abcC > 0 ? last.abcC : 0);
}

TEST(TextFit, EveryTextFitsItsUnitInTheUnitsFont)
{
    LoadStartWindow(Quiet());
    HDC dc = GetDC(MainWindowHandle());
    for (const Shown& shown : EveryText()) {
        HWND unit = UnitWindow(Quiet(), shown.unit);
        ASSERT_NE(unit, nullptr) << shown.unit;
        RECT area;
        UINT format = 0;
        TextArea(unit, area, format);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(unit, WM_GETFONT, 0, 0)));
        const std::wstring lines = LineHeight(dc);
        for (const Text& text : shown.texts) {
            const std::wstring wide = GbkToWide(text);
            RECT needed = area;
            DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &needed, format | DT_CALCRECT);
            int width = needed.right - needed.left;
            if (format & DT_SINGLELINE) {
                width = InkWidth(dc, wide, width);
            }
            const std::string what = Readable(GbkToWide(shown.unit) + lines + L": " + wide);
            EXPECT_LE(width, area.right - area.left) << what;
            EXPECT_LE(needed.bottom - needed.top, area.bottom - area.top) << what;
        }
        SelectObject(dc, old);
    }
    ReleaseDC(MainWindowHandle(), dc);
    CloseMainWindow();
}

}  // namespace
