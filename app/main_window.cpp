/*
 * Builds the main window's description once, as plain data, and hands the same constant object to
 * every caller. Small helpers fill in the fields that units of a kind share, and
 * DescribeMainWindow adds positions, captions and event handlers. The event handlers and workers
 * pass this description with a unit's name to read or write a control, so the names here must be
 * the constants they use.
 */
#include "app/main_window.h"

#include "app/connect.h"
#include "app/shrink.h"
#include "app/texts.h"

namespace {

FontDescription WindowFont(int height, int weight)
{
    FontDescription font;
    font.face = kWindowFontFace;
    // A negative height asks Windows for a character height, without the internal leading: 21
    // becomes -21.
    font.height = -height;
    font.weight = weight;
    font.charSet = GB2312_CHARSET;
    font.outPrecision = OUT_STROKE_PRECIS;
    font.clipPrecision = CLIP_STROKE_PRECIS;
    font.quality = DRAFT_QUALITY;
    font.pitchAndFamily = FF_MODERN | FIXED_PITCH;
    return font;
}

UnitDescription Unit(UnitKind kind, const char* name, int left, int top, int width, int height)
{
    UnitDescription unit;
    unit.kind = kind;
    unit.name = name;
    unit.left = left;
    unit.top = top;
    unit.width = width;
    unit.height = height;
    return unit;
}

UnitDescription Label(const char* name, int left, int top, int width, int height, const char* caption, int fontHeight,
                      int fontWeight, bool centred, bool wrapped)
{
    UnitDescription label = Unit(UnitKind::TransparentLabel, name, left, top, width, height);
    label.caption = caption;
    label.hasFont = true;
    label.font = WindowFont(fontHeight, fontWeight);
    label.layout.centred = centred;
    label.layout.wrapped = wrapped;
    label.textColor = 0;
    return label;
}

// Top and size are fixed because both buttons occupy nearly the same spot. One starts hidden, and
// OnInitClick swaps them once the connection is up.
UnitDescription Button(const char* name, int left, const char* caption, bool visible, void (*onClick)())
{
    UnitDescription button = Unit(UnitKind::Button, name, left, 264, 248, 64);
    button.caption = caption;
    button.hasFont = true;
    button.font = WindowFont(21, FW_BOLD);
    button.visible = visible;
    button.tabStop = true;
    button.onEvent = onClick;
    return button;
}

WindowDescription DescribeMainWindow()
{
    WindowDescription window;
    window.title = kMainWindowTitle;
    window.outerWidth = 533;
    window.outerHeight = 369;
    window.background = RGB(236, 236, 236);
    window.onCreated = OnWindowCreated;

    UnitDescription timer = Unit(UnitKind::Timer, kTimerUnit, 496, 16, 32, 32);
    // The timer starts at 0; OnInitClick sets 150, and OnTimerTick returns it to 0 once connected.
    timer.interval = 0;
    timer.onEvent = OnTimerTick;
    window.units.push_back(timer);

    UnitDescription progress = Unit(UnitKind::ProgressBar, kProgressUnit, 8, 64, 512, 8);
    progress.visible = false;
    progress.minimum = 0;
    progress.maximum = 100;
    progress.position = 0;
    window.units.push_back(progress);

    window.units.push_back(Label(kStatusLabel, 24, 88, 480, 80, kStartStatusText, 21, FW_BOLD, true, true));
    window.units.push_back(Label(kSizeTextLabel, 144, 170, 416, 64, "", 29, FW_NORMAL, false, true));
    window.units.push_back(Label(kBannerLabel, 8, 0, 512, 56, kBannerText, 24, FW_BOLD, true, false));
    window.units.push_back(Label(kSizeCaptionLabel, 0, 170, 136, 64, "", 28, FW_BOLD, false, false));
    window.units.push_back(Button(kInitButton, 147, kInitButtonCaption, true, OnInitClick));
    window.units.push_back(Button(kCleanLogButton, 146, kCleanLogButtonCaption, false, OnCleanLogClick));

    // Beyond the right edge: the store of the listed files, never seen.
    UnitDescription list = Unit(UnitKind::ListView, kFileListUnit, 545, 56, 552, 104);
    list.tabStop = true;
    // Order matters: ListFilesWorker fills columns 0 to 3 by index and reads both file paths back
    // from column 2.
    list.columns = {{kRowNumberColumnTitle, 40},
                    {kFileNameColumnTitle, 120},
                    {kFilePathColumnTitle, 420},
                    {kFileSizeColumnTitle, 50},
                    {"", 50}};
    window.units.push_back(list);
    return window;
}

}  // namespace

// The first call builds the description. C++ makes concurrent first calls wait for it, and being
// const afterwards, it needs no lock between the UI thread and workers.
const WindowDescription& MainWindow()
{
    static const WindowDescription window = DescribeMainWindow();
    return window;
}
