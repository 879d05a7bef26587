// The tool's main window as the runtime builds it from its description, in
// this process, with no handler bound (nothing connects).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "app/listing.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "runtime/gbk.h"
#include "runtime/label.h"
#include "runtime/window.h"
#include "tests/gui/gui_support.h"
#include "tests/support/test_files.h"
#include "util/file_size.h"

namespace {

constexpr COLORREF kBackground = RGB(236, 236, 236);

// A copy of the tool's window description with every handler taken out, so loading it starts no
// connect and a message to a unit runs none of the tool's code. It is built once, and the same
// object serves both for loading and for looking up the units.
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

// One window serves all tests of the suite, loaded before the first and closed after the last. A
// test that changes a caption has to put it back, or the tests that run after it see the changed
// one.
class MainWindowLoaded : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        LoadStartWindow(Quiet());
        PumpFor(100);
    }
    static void TearDownTestSuite() { CloseMainWindow(); }
    static HWND Window() { return MainWindowHandle(); }
    static HWND UnitOf(const char* name) { return UnitWindow(Quiet(), name); }
};

TEST_F(MainWindowLoaded, IsCentredWithAFixedBorderAndNoMaximiseBox)
{
    wchar_t title[64] = {};
    GetWindowTextW(Window(), title, 64);
    EXPECT_STREQ(title, L"Qorvel小工具-数据库日志清理");
    RECT outer;
    GetWindowRect(Window(), &outer);
    EXPECT_EQ(outer.right - outer.left, 533);
    EXPECT_EQ(outer.bottom - outer.top, 369);
    // Centred on the primary screen by the outer size, border included; the halves are rounded as
    // integers, as on a screen 1366 wide: (1366 - 533) / 2 = 416.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 533) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 369) / 2);

    const LONG style = GetWindowLongW(Window(), GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(GetWindowLongW(Window(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(IsWindowVisible(Window()));

    // Between the banner and the status label nothing but the background.
    const Pixels strip = Capture(Window(), RECT{0, 76, 400, 86});
    // The rows 76 to 85 lie below the progress bar, which ends at 72, and above the status label,
    // which starts at 88.
    for (COLORREF pixel : strip.data) {
        ASSERT_EQ(pixel, kBackground);
    }
}

struct UnitAtStart {
    const char* name;
    const wchar_t* className;
    RECT rect;  // in the client area
    bool visible;
    bool tabStop;
};

TEST_F(MainWindowLoaded, UnitsStandWhereTheyBelongInTheirInitialStates)
{
    // The order of the rows counts: it is the expected order of the windows, checked at the end of
    // each turn. The two buttons lie almost on the same spot, and only the first is visible at the
    // start.
    const UnitAtStart units[] = {
        {"进度条1", PROGRESS_CLASSW, {8, 64, 520, 72}, false, false},
        {"透明标签4", kTransparentLabelClassName, {24, 88, 504, 168}, true, false},
        {"透明标签3", kTransparentLabelClassName, {144, 170, 560, 234}, true, false},
        {"透明标签2", kTransparentLabelClassName, {8, 0, 520, 56}, true, false},
        {"透明标签1", kTransparentLabelClassName, {0, 170, 136, 234}, true, false},
        {"按钮1", L"Button", {147, 264, 395, 328}, true, true},
        {"按钮2", L"Button", {146, 264, 394, 328}, false, true},
        {"超级列表框1", WC_LISTVIEWW, {545, 56, 1097, 160}, true, true},
    };
    HWND previous = nullptr;
    for (const UnitAtStart& unit : units) {
        SCOPED_TRACE(unit.name);
        HWND window = UnitOf(unit.name);
        ASSERT_NE(window, nullptr);
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        // Window class names do not depend on case, so the comparison ignores it.
        EXPECT_EQ(_wcsicmp(className, unit.className), 0) << "class";
        const RECT rect = RectInParent(window);
        EXPECT_TRUE(EqualRect(&rect, &unit.rect))
            << rect.left << "," << rect.top << " " << rect.right << "," << rect.bottom;
        EXPECT_EQ(ReadUnitProperty(Quiet(), unit.name, UnitProperty::Visible), unit.visible ? 1 : 0);
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        EXPECT_EQ((style & WS_TABSTOP) != 0, unit.tabStop);
        EXPECT_FALSE(style & WS_DISABLED);
        // Created in their order.
        EXPECT_EQ(GetWindow(window, GW_HWNDPREV), previous);
        previous = window;
    }
    EXPECT_EQ(UnitOf("时钟1"), nullptr) << "the timer has no window";
    EXPECT_EQ(ReadUnitProperty(Quiet(), "时钟1", UnitProperty::Interval), 0) << "stopped";
    EXPECT_EQ(ReadUnitProperty(Quiet(), "进度条1", UnitProperty::Minimum), 0);
    EXPECT_EQ(ReadUnitProperty(Quiet(), "进度条1", UnitProperty::Maximum), 100);
    EXPECT_EQ(ReadUnitProperty(Quiet(), "进度条1", UnitProperty::Position), 0);

    RECT client;
    GetClientRect(Window(), &client);
    // The list counts as visible and takes the tab stop, yet it starts at 545 while the whole
    // window is only 533 wide, so it lies past the right edge.
    EXPECT_GE(RectInParent(UnitOf("超级列表框1")).left, client.right) << "never seen";
}

struct Lettering {
    const char* name;
    const wchar_t* caption;
    int height;
    int weight;
};

TEST_F(MainWindowLoaded, LabelsAndButtonsCarryTheirCaptionsAndFonts)
{
    const Lettering units[] = {
        {"透明标签4", L"请先单击环境初始化，获取信息", 21, 700},
        {"透明标签3", L"", 29, 400},
        {"透明标签2", L"全功能SQLserver数据库清理工具-ZEMA", 24, 700},
        {"透明标签1", L"", 28, 700},
        {"按钮1", L" 环境初始化\r\n获取日志大小", 21, 700},
        {"按钮2", L"清理数据库日志", 21, 700},
    };
    for (const Lettering& unit : units) {
        SCOPED_TRACE(unit.name);
        wchar_t caption[64] = {};
        GetWindowTextW(UnitOf(unit.name), caption, 64);
        EXPECT_STREQ(caption, unit.caption);
        // The font still belongs to the control, so the test reads it and does not delete it.
        auto font = reinterpret_cast<HFONT>(SendMessageW(UnitOf(unit.name), WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTW logFont = {};
        ASSERT_EQ(GetObjectW(font, sizeof(logFont), &logFont), static_cast<int>(sizeof(logFont)));
        EXPECT_STREQ(logFont.lfFaceName, L"新宋体");
        // A negative height asks for the height of the characters without the internal leading; a
        // positive one would mean the whole line cell.
        EXPECT_EQ(logFont.lfHeight, -unit.height);
        EXPECT_EQ(logFont.lfWeight, unit.weight);
        EXPECT_EQ(logFont.lfCharSet, 134);
        EXPECT_EQ(logFont.lfOutPrecision, 3);
        EXPECT_EQ(logFont.lfClipPrecision, 2);
        EXPECT_EQ(logFont.lfQuality, 1);
        EXPECT_EQ(logFont.lfPitchAndFamily, 0x31);
        EXPECT_EQ(logFont.lfWidth, 0);
        EXPECT_EQ(logFont.lfEscapement, 0);
        EXPECT_EQ(logFont.lfOrientation, 0);
        EXPECT_FALSE(logFont.lfItalic || logFont.lfUnderline || logFont.lfStrikeOut);
    }
    for (const char* label : {"透明标签4", "透明标签3", "透明标签2", "透明标签1"}) {
        EXPECT_EQ(ReadUnitProperty(Quiet(), label, UnitProperty::TextColor), 0) << label;
    }
    for (const char* button : {"按钮1", "按钮2"}) {
        const LONG style = GetWindowLongW(UnitOf(button), GWL_STYLE);
        // BS_PUSHBUTTON is zero and cannot be tested as a bit. The type is cut out with its mask
        // and compared, which tells it from BS_DEFPUSHBUTTON.
        EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON) << button << ": not the default button";
        EXPECT_TRUE(style & BS_MULTILINE) << button;
        // Each of these centring styles is two bits, the left and right or the top and bottom
        // style together, so all four must be set; a test for non-zero would also accept a button
        // aligned to the left.
        EXPECT_EQ(style & (BS_CENTER | BS_VCENTER), BS_CENTER | BS_VCENTER) << button;
        EXPECT_FALSE(style & (BS_BITMAP | BS_ICON)) << button;
    }
}

TEST_F(MainWindowLoaded, TheTextsLieAsTheirLabelsLayThemOut)
{
    // The banner: one line, centred both ways.
    const Pixels banner = Capture(Window(), RectInParent(UnitOf("透明标签2")));
    const RECT bannerInk = InkBounds(banner, kBackground);
    ASSERT_FALSE(IsRectEmpty(&bannerInk));
    // The ink is measured from the label's own corner, so equal margins on both sides mean centred
    // text. The 4 pixels allow for the blank space that characters carry at their sides.
    EXPECT_NEAR(bannerInk.left, banner.width - bannerInk.right, 4);
    EXPECT_NEAR(bannerInk.top, banner.height - bannerInk.bottom, 4);
    // The font is 24 high, so two lines would need about 48 pixels.
    EXPECT_LT(bannerInk.bottom - bannerInk.top, 30);

    // The status text: centred, from the top; a long one wraps at the width.
    const Pixels status = Capture(Window(), RectInParent(UnitOf("透明标签4")));
    const RECT statusInk = InkBounds(status, kBackground);
    ASSERT_FALSE(IsRectEmpty(&statusInk));
    EXPECT_NEAR(statusInk.left, status.width - statusInk.right, 4);
    EXPECT_LT(statusInk.top, 8);
    EXPECT_LT(statusInk.bottom - statusInk.top, 30) << "a short text on one line";

    WriteUnitProperty(Quiet(), "透明标签4", UnitProperty::Caption,
                      "数据库连接失败，请确认是否开启服务或者本机有sqlserver数据库软件？");
    PumpFor(30);
    const RECT wrappedInk = InkBounds(Capture(Window(), RectInParent(UnitOf("透明标签4"))), kBackground);
    // One line of this 21-pixel font stays under 30, as checked above, so ink taller than 35 shows
    // that the text has wrapped.
    EXPECT_GT(wrappedInk.bottom - wrappedInk.top, 35) << "two lines";
    // Puts the first caption back for the test that compares it.
    WriteUnitProperty(Quiet(), "透明标签4", UnitProperty::Caption, "请先单击环境初始化，获取信息");

    // The size text: its two lines show as two lines, from the left.
    WriteUnitProperty(Quiet(), "透明标签3", UnitProperty::Caption, "数据库大小：3 MB\r\n数据库日志大小：1 MB");
    PumpFor(30);
    const RECT sizeInk = InkBounds(Capture(Window(), RectInParent(UnitOf("透明标签3"))), kBackground);
    EXPECT_LT(sizeInk.left, 4);
    // One line of this 29-pixel font would stay well below 45.
    EXPECT_GT(sizeInk.bottom - sizeInk.top, 45);
    WriteUnitProperty(Quiet(), "透明标签3", UnitProperty::Caption, "");
}

TEST_F(MainWindowLoaded, FileListIsAReportWithFiveLeftAlignedColumns)
{
    HWND list = UnitOf("超级列表框1");
    // The view is a value within the type mask, not a single bit, so it is masked out and
    // compared.
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_EQ(SendMessageW(list, LVM_GETTEXTCOLOR, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(SendMessageW(list, LVM_GETBKCOLOR, 0, 0), RGB(255, 255, 255));
    struct Column {
        const wchar_t* title;
        int width;
    };
    const Column columns[] = {
        {L"序号", 40}, {L"数据库文件名", 120}, {L"文件对应目录", 420}, {L"文件大小", 50}, {L"", 50}};
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        wchar_t title[32] = {};
        LVCOLUMNW column = {};
        // The mask names the fields the list fills in. The text also needs the buffer and its
        // length set below; the buffer is new in each turn, so no title carries over from the
        // column before.
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_IMAGE;
        column.pszText = title;
        column.cchTextMax = 32;
        ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(title, columns[i].title);
        EXPECT_EQ(column.cx, columns[i].width);
        // LVCFMT_LEFT is zero, so only the masked comparison can tell it from right or centred.
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
        EXPECT_FALSE(column.fmt & LVCFMT_IMAGE);
    }
}

// Sizes as the tool writes them, measured from real (sparse) files: the most
// digits of each unit up to the terabytes a database file can reach.
std::vector<Text> SizeTexts()
{
    std::vector<long long> sizes = {0, 1023};
    for (long long unit = 1024; unit <= 1024LL * 1024 * 1024; unit *= 1024) {
        // One byte below each step gives the largest size with one, two, three and four digits
        // before the unit changes: for 1024 and 10 that is 10239 bytes, just short of 10 KB. The
        // loops run through KB, MB and GB.
        for (long long below : {10, 100, 1000, 1024}) {
            sizes.push_back(unit * below - 1);
        }
    }
    // One byte short of 10 TB, the only size in terabytes.
    sizes.push_back(1024LL * 1024 * 1024 * 1024 * 10 - 1);
    std::vector<Text> texts;
    const std::string file = TestDataPath("sized.bin");
    for (long long size : sizes) {
        MakeFile(file, size);
        // All sizes use the same file, so its text is taken before the next turn makes the file
        // anew.
        texts.push_back(GetFileSizeText(DrivePath(file), true));
    }
    return texts;
}

// A unit and the texts it has to have room for.
struct Shown {
    const char* unit;
    std::vector<Text> texts;
};

// Gathers the texts for each unit from the tool's own constants and functions, so a reworded text
// is measured without a change here. A new text has to be added to its unit's list, or it goes
// unmeasured.
std::vector<Shown> EveryText()
{
    std::vector<Text> sizeTexts;
    for (const Text& size : SizeTexts()) {
        // The same size goes into both lines, so each of them is tried with every length of
        // number.
        sizeTexts.push_back(SizeText(size, size));
    }
    // The elapsed-time text is built with the count 1000, so that four digits are known to fit.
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
    // UTF-8 takes at most three bytes for each UTF-16 unit (a surrogate pair takes four for its
    // two), so this room is enough and no first call is needed to ask for the size.
    std::string bytes(text.size() * 3, '\0');
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, nullptr);
    // The conversion returns 0 on failure and for an empty text; both give an empty string.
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
        // Negative amounts shrink the rectangle on all sides: with edges of 2 pixels, a button 248
        // wide keeps 244 for its text.
        InflateRect(&area, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
        format = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
    } else {
        // Asking for the label's own flags makes the measurement break and align lines as the
        // label does when it draws.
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
    // The call fails for fonts that are not TrueType or OpenType; the full advance is then used,
    // which can only make the check stricter.
    if (line.empty() || !GetCharABCWidthsW(dc, line.back(), line.back(), &last)) {
        return advance;
    }
    // Only blank space to the right is taken off: an advance of 100 with 7 blank gives 93. A
    // negative value means the character reaches past its cell, and the advance is left as it is.
    return advance - (last.abcC > 0 ? last.abcC : 0);
}

// Under Wine this depends on the face that stands in for the window's font.
TEST_F(MainWindowLoaded, EveryTextFitsItsUnitInTheUnitsFont)
{
    // Measures each text with the unit's own font and flags and compares it with the area the unit
    // draws in. Nothing is drawn and no caption is changed.
    HDC dc = GetDC(Window());
    for (const Shown& shown : EveryText()) {
        HWND unit = UnitOf(shown.unit);
        ASSERT_NE(unit, nullptr) << shown.unit;
        RECT area;
        UINT format = 0;
        TextArea(unit, area, format);
        // The font has to be selected before the line height and the texts are measured, since
        // both come from the font in the device context. The old one goes back in before the next
        // unit's turn and before the context is released.
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(unit, WM_GETFONT, 0, 0)));
        const std::wstring lines = LineHeight(dc);
        for (const Text& text : shown.texts) {
            const std::wstring wide = GbkToWide(text);
            // A fresh copy for each text: DT_CALCRECT takes the width in it as the limit for
            // wrapping and then overwrites it with the size needed. A wrapped text that is too
            // long shows up in the height, a single word that is too long in the width.
            RECT needed = area;
            DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &needed, format | DT_CALCRECT);
            int width = needed.right - needed.left;
            // Only for a single line is the last character of the text known to end the measured
            // width; in wrapped text the widest line may be another one.
            if (format & DT_SINGLELINE) {
                width = InkWidth(dc, wide, width);
            }
            const std::string what = Readable(GbkToWide(shown.unit) + lines + L": " + wide);
            EXPECT_LE(width, area.right - area.left) << what;
            EXPECT_LE(needed.bottom - needed.top, area.bottom - area.top) << what;
        }
        SelectObject(dc, old);
    }
    ReleaseDC(Window(), dc);
}

}  // namespace
