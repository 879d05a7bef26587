// The runtime's window layer in this process: loading, the units' properties,
// the transparent label, the list view, events, and what workers may do.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "runtime/events.h"
#include "runtime/program.h"
#include "runtime/window.h"
#include "tests/gui/gui_support.h"
#include "tests/support/messages.h"

namespace {

// The window is filled with this colour and the pixel tests compare against the same constant, so
// whatever differs from it counts as ink. Changing one use without the other would turn the whole
// background into ink.
constexpr COLORREF kBackground = RGB(236, 236, 236);

// Shared by all tests in this process, because the handlers in the window description capture
// nothing. The fixture zeroes the counters before each load. lastTickAt is not reset, so its value
// means something only once ticks has grown.
std::atomic<int> ticks{0};
std::atomic<DWORD> lastTickAt{0};
std::atomic<int> clicks{0};
std::atomic<int> hiddenClicks{0};

// The height is stored negated, the LOGFONT way of asking for a character height instead of a cell
// height: TestFont(20) stores -20.
FontDescription TestFont(int height)
{
    FontDescription font;
    font.face = "新宋体";
    font.height = -height;
    font.weight = FW_BOLD;
    font.charSet = GB2312_CHARSET;
    return font;
}

// Sets only what every kind of unit has. Callers add captions, fonts and handlers before
// push_back, which copies the unit, so a later change to the local variable would not reach the
// window.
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

// Built on the first call and returned by reference afterwards, so the description that SetUp
// loads is the same object that the tests hand to each unit operation.
const WindowDescription& TestWindow()
{
    static const WindowDescription window = [] {
        WindowDescription w;
        w.title = "测试窗口";
        w.outerWidth = 533;
        w.outerHeight = 369;
        w.background = kBackground;

        UnitDescription timer = Unit(UnitKind::Timer, "时钟1", 0, 0, 32, 32);
        timer.onEvent = [] {
            // The time is stored before the count rises, so whoever sees a new count also finds
            // the time of that tick.
            lastTickAt = GetTickCount();
            ++ticks;
        };
        w.units.push_back(timer);

        w.units.push_back(Unit(UnitKind::ProgressBar, "进度条1", 8, 300, 200, 8));

        UnitDescription wrapped = Unit(UnitKind::TransparentLabel, "换行标签", 10, 10, 240, 120);
        wrapped.hasFont = true;
        wrapped.font = TestFont(20);
        // Both flags are on here and left at their defaults for 单行标签. The drawing tests rely on
        // the contrast: several centred lines from the top here, one line from the left there.
        wrapped.layout = {true, true};
        w.units.push_back(wrapped);

        UnitDescription single = Unit(UnitKind::TransparentLabel, "单行标签", 10, 140, 400, 40);
        single.hasFont = true;
        single.font = TestFont(20);
        w.units.push_back(single);

        UnitDescription button = Unit(UnitKind::Button, "按钮1", 270, 10, 120, 40);
        button.caption = "按";
        button.onEvent = [] { ++clicks; };
        w.units.push_back(button);

        UnitDescription hidden = Unit(UnitKind::Button, "按钮2", 270, 60, 120, 40);
        hidden.caption = "藏";
        hidden.visible = false;
        hidden.onEvent = [] { ++hiddenClicks; };
        w.units.push_back(hidden);

        UnitDescription list = Unit(UnitKind::ListView, "列表1", 270, 200, 240, 100);
        list.columns = {{"甲", 60}, {"乙", 60}};
        w.units.push_back(list);
        return w;
    }();
    return window;
}

// Gives each test a freshly loaded window and closes it afterwards. A test may close the window
// itself; TearDown then calls CloseMainWindow a second time.
class LoadedWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ticks = 0;
        clicks = 0;
        hiddenClicks = 0;
        LoadStartWindow(TestWindow());
        // Lets the messages left over from loading be handled before the test body starts to
        // measure.
        PumpFor(50);
    }
    void TearDown() override { CloseMainWindow(); }

    static const WindowDescription& W() { return TestWindow(); }
    static HWND Label(const char* name) { return UnitWindow(W(), name); }

    // What the label shows, read back from its parent.
    static Pixels Shown(const char* name)
    {
        // A property write may leave the repaint pending, so messages are pumped before the
        // capture. The pixels come from the main window because a transparent label shows its
        // parent's background behind the text.
        PumpFor(30);
        return Capture(MainWindowHandle(), RectInParent(Label(name)));
    }
};

TEST_F(LoadedWindow, ProgressBarKeepsItsValuesWithinZeroTo32767AndReadsBackWhatWasWritten)
{
    struct Case {
        UnitProperty property;
        long long written;
        long long readBack;
        int shown;  // the position the bar displays
    };
    // The cases run in order on one bar and build on each other. Position 40000 is kept as 32767
    // but shown as 100, the maximum so far. Raising the maximum to 32767 then lets the bar show
    // the kept 32767, and lowering it to 100 brings the display back to 100. Reordering the rows
    // changes the expected values.
    const Case cases[] = {
        {UnitProperty::Position, 50, 50, 50},
        {UnitProperty::Position, 150, 150, 100},  // beyond the maximum: a full bar
        {UnitProperty::Position, -5, 0, 0},
        {UnitProperty::Position, 40000, 32767, 100},
        {UnitProperty::Maximum, 40000, 32767, 32767},
        {UnitProperty::Maximum, 100, 100, 100},
        {UnitProperty::Minimum, -1, 0, 100},
    };
    HWND bar = UnitWindow(W(), "进度条1");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "property " << static_cast<int>(c.property) << " = " << c.written);
        WriteUnitProperty(W(), "进度条1", c.property, c.written);
        EXPECT_EQ(ReadUnitProperty(W(), "进度条1", c.property), c.readBack);
        // Asks the control itself, which can differ from the value read back: after writing 150
        // the property reads 150 while the bar stands at 100.
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), c.shown);
    }
}

TEST_F(LoadedWindow, TimerTicksEveryIntervalUntilTheIntervalIsZero)
{
    WriteUnitProperty(W(), "时钟1", UnitProperty::Interval, 30);
    EXPECT_EQ(ReadUnitProperty(W(), "时钟1", UnitProperty::Interval), 30);
    // Timer messages arrive only while this thread handles messages, so a plain sleep here would
    // see no ticks.
    EXPECT_TRUE(PumpUntil([] { return ticks >= 3; }));

    WriteUnitProperty(W(), "时钟1", UnitProperty::Interval, 0);
    // Cleared only after the interval is zero, so that ticks from the running timer are not held
    // against the stopped one.
    ticks = 0;
    // A timer of the same interval started now ticks a few times: the
    // stopped one would have ticked as well.
    static std::atomic<int> witnessTicks{0};
    witnessTicks = 0;
    // With no window given, Windows picks the timer's id, and KillTimer needs that returned id.
    // The callback cannot capture, which is why its counter is static and has to be zeroed above.
    const UINT_PTR witness = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) { ++witnessTicks; });
    ASSERT_NE(witness, 0u);
    EXPECT_TRUE(PumpUntil([] { return witnessTicks >= 3; }));
    KillTimer(nullptr, witness);
    EXPECT_EQ(ticks, 0);
}

TEST_F(LoadedWindow, RewritingTheTimersIntervalDoesNotRestartItsPeriod)
{
    // Rewritten every 50 ms, a timer that each write restarted would tick
    // only once 200 ms have passed since the last write: a tick sooner after
    // a write shows that the period runs on.
    constexpr DWORD kInterval = 200;
    WriteUnitProperty(W(), "时钟1", UnitProperty::Interval, kInterval);
    int soonAfterAWrite = 0;
    const DWORD start = GetTickCount();
    // Stops after two early ticks or after ten seconds. The unsigned subtraction stays right even
    // when GetTickCount wraps round.
    while (soonAfterAWrite < 2 && GetTickCount() - start < 10000) {
        const DWORD writtenAt = GetTickCount();
        WriteUnitProperty(W(), "时钟1", UnitProperty::Interval, kInterval);
        const int before = ticks;
        PumpFor(50);
        // The limit is 150 ms of the 200 ms period. A restarted timer could not tick that early,
        // and the 50 ms of margin absorb the coarse tick count. The time is checked as well as the
        // count because a slow machine may stretch PumpFor far beyond 50 ms.
        if (ticks > before && lastTickAt - writtenAt < kInterval * 3 / 4) {
            ++soonAfterAWrite;
        }
    }
    EXPECT_EQ(soonAfterAWrite, 2);
    EXPECT_GE(ticks, 2);
}

TEST_F(LoadedWindow, LabelCaptionAndTextColorReadBack)
{
    WriteUnitProperty(W(), "单行标签", UnitProperty::Caption, "文件大小：");
    // A COLORREF holds blue, green and red from high to low byte, so 0xFF00 is pure green.
    WriteUnitProperty(W(), "单行标签", UnitProperty::TextColor, 0xFF00);
    EXPECT_EQ(ReadUnitText(W(), "单行标签", UnitProperty::Caption), "文件大小：");
    EXPECT_EQ(ReadUnitProperty(W(), "单行标签", UnitProperty::TextColor), 0xFF00);

    // As other processes see it.
    wchar_t text[32] = {};
    GetWindowTextW(Label("单行标签"), text, 32);
    EXPECT_STREQ(text, L"文件大小：");
    // The colour travels in the message's return value, so a caller in another process needs no
    // shared memory to read it.
    EXPECT_EQ(SendMessageW(Label("单行标签"), kLabelGetTextColorMessage, 0, 0), 0xFF00);
}

TEST_F(LoadedWindow, LabelDrawsOnlyItsTextAndACaptionChangeLeavesNothingOfTheFormerText)
{
    // These 39 characters take about 390 px at 10 px each, the half-width advance of a 20 px face,
    // while the label is 240 px wide, so the text has to wrap.
    WriteUnitProperty(W(), "换行标签", UnitProperty::Caption, "MMMM MMMM MMMM MMMM MMMM MMMM MMMM MMMM");
    const Pixels full = Shown("换行标签");
    const RECT ink = InkBounds(full, kBackground);
    ASSERT_FALSE(IsRectEmpty(&ink)) << "the text shows";
    EXPECT_GT(ink.bottom - ink.top, 30) << "wrapped onto several lines";
    EXPECT_EQ(full.At(0, full.height - 1), kBackground) << "no background of its own";

    WriteUnitProperty(W(), "换行标签", UnitProperty::Caption, "i");
    const RECT small = InkBounds(Shown("换行标签"), kBackground);
    // Any remnant of the wide text would stretch the ink bounds well past one narrow letter.
    EXPECT_LT(small.right - small.left, 20);
    EXPECT_LT(small.bottom - small.top, 30);

    WriteUnitProperty(W(), "换行标签", UnitProperty::Caption, "");
    const RECT none = InkBounds(Shown("换行标签"), kBackground);
    EXPECT_TRUE(IsRectEmpty(&none));
}

TEST_F(LoadedWindow, ATextColorAppliesToTheTextShown)
{
    WriteUnitProperty(W(), "单行标签", UnitProperty::Caption, "数据库连接失败");
    WriteUnitProperty(W(), "单行标签", UnitProperty::TextColor, 0xFF);
    const Pixels red = Shown("单行标签");
    int strongRed = 0;
    for (COLORREF pixel : red.data) {
        EXPECT_TRUE(pixel == kBackground || GetRValue(pixel) >= GetGValue(pixel)) << "nothing of the black text";
        strongRed += pixel == RGB(255, 0, 0);
    }
    EXPECT_GT(strongRed, 20);
}

TEST_F(LoadedWindow, LabelShowsAnAmpersandAsAnOrdinaryCharacter)
{
    WriteUnitProperty(W(), "单行标签", UnitProperty::Caption, "&");
    const RECT one = InkBounds(Shown("单行标签"), kBackground);
    WriteUnitProperty(W(), "单行标签", UnitProperty::Caption, "&&");
    const RECT two = InkBounds(Shown("单行标签"), kBackground);
    // As a prefix, "&&" would show a single ampersand.
    EXPECT_GT(two.right - two.left, (one.right - one.left) * 3 / 2);
}

TEST_F(LoadedWindow, WrappedCentredLabelCentresEachLineAndSingleLineLabelStartsLeft)
{
    WriteUnitProperty(W(), "换行标签", UnitProperty::Caption, "请先");
    const Pixels centred = Shown("换行标签");
    const RECT ink = InkBounds(centred, kBackground);
    // Compares the blank margins on both sides. The few pixels of tolerance allow for glyphs that
    // do not fill their cells evenly.
    EXPECT_NEAR(ink.left, centred.width - ink.right, 3) << "centred horizontally";
    EXPECT_LT(ink.top, 10) << "from the top";

    WriteUnitProperty(W(), "单行标签", UnitProperty::Caption, "文件大小：");
    const Pixels left = Shown("单行标签");
    const RECT leftInk = InkBounds(left, kBackground);
    EXPECT_LT(leftInk.left, 4);
    EXPECT_NEAR(leftInk.top, left.height - leftInk.bottom, 4) << "one line, centred vertically";
}

TEST_F(LoadedWindow, UnitOperationsFromAWorkerAreCarriedOutOnTheUiThreadWhileTheWorkerWaits)
{
    // The flags are atomic because this thread reads them while the worker runs. The plain
    // variables below are read only after join, which makes the worker's writes visible.
    std::atomic<bool> firstDone{false};
    std::atomic<bool> done{false};
    Text caption;
    long long interval = 0;
    Text cell;
    std::thread worker([&] {
        ReadUnitProperty(W(), "进度条1", UnitProperty::Position);
        firstDone = true;
        WriteUnitProperty(W(), "单行标签", UnitProperty::Caption, "来自工作线程");
        caption = ReadUnitText(W(), "单行标签", UnitProperty::Caption);
        // A timer belongs to the UI thread's window: set from here it would not tick.
        WriteUnitProperty(W(), "时钟1", UnitProperty::Interval, 20);
        interval = ReadUnitProperty(W(), "时钟1", UnitProperty::Interval);
        ListViewDeleteAll(W(), "列表1");
        const int item = ListViewInsertItem(W(), "列表1");
        ListViewSetItemText(W(), "列表1", item, 1, "路径");
        cell = ListViewGetItemText(W(), "列表1", item, 1);
        done = true;
    });
    // The worker's first operation has reached this thread, which has not
    // handled it yet.
    EXPECT_TRUE(WaitForSentMessage());
    EXPECT_FALSE(firstDone) << "the worker waits until the UI thread has carried it out";
    // Messages must be pumped before join: the worker waits for this thread in each operation, so
    // joining first would block both for good. The checks up to join are EXPECT because an early
    // return would destroy a joinable thread, which terminates the process.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(caption, "来自工作线程");
    EXPECT_EQ(interval, 20);
    EXPECT_EQ(cell, "路径");
    EXPECT_TRUE(PumpUntil([] { return ticks >= 2; }));
}

TEST_F(LoadedWindow, AfterTheWindowIsClosedEveryOperationDoesNothingAndReturnsAtOnce)
{
    CloseMainWindow();
    // Run once on each thread. The expected answers are the neutral ones: empty text, 0 for a
    // number and -1 for an inserted item.
    auto everything = [] {
        WriteUnitProperty(W(), "单行标签", UnitProperty::Caption, "不该出现");
        WriteUnitProperty(W(), "进度条1", UnitProperty::Position, 5);
        WriteUnitProperty(W(), "时钟1", UnitProperty::Interval, 10);
        ListViewDeleteAll(W(), "列表1");
        ListViewSetItemText(W(), "列表1", 0, 0, "x");
        return ReadUnitText(W(), "单行标签", UnitProperty::Caption).empty() &&
               ReadUnitProperty(W(), "进度条1", UnitProperty::Position) == 0 &&
               ListViewInsertItem(W(), "列表1") == -1 && ListViewGetItemText(W(), "列表1", 0, 0).empty();
    };
    EXPECT_TRUE(everything()) << "on the UI thread";
    // The UI thread handles no messages meanwhile: a worker that waited for
    // it would never come back.
    std::future<bool> fromWorker = std::async(std::launch::async, everything);
    ASSERT_EQ(fromWorker.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(fromWorker.get()) << "on a worker";
}

TEST_F(LoadedWindow, ListViewAppendsItemsAndKeepsTheirCells)
{
    EXPECT_EQ(ListViewInsertItem(W(), "列表1"), 0);
    EXPECT_EQ(ListViewInsertItem(W(), "列表1"), 1);
    // More than 600 characters, well beyond MAX_PATH, so reading the cell through a buffer of that
    // size would cut it short.
    const Text longPath = "C:\\" + Text(600, 'x') + "\\数据.mdf";
    ListViewSetItemText(W(), "列表1", 0, 0, "1");
    ListViewSetItemText(W(), "列表1", 1, 1, longPath);
    EXPECT_EQ(ListViewGetItemText(W(), "列表1", 0, 0), "1");
    EXPECT_EQ(ListViewGetItemText(W(), "列表1", 1, 1), longPath);
    EXPECT_EQ(ListViewGetItemText(W(), "列表1", 1, 0), "") << "an empty caption";
    EXPECT_EQ(ListViewGetItemText(W(), "列表1", 2, 1), "") << "no such item";

    ListViewDeleteAll(W(), "列表1");
    EXPECT_EQ(ListViewGetItemText(W(), "列表1", 0, 0), "");
    EXPECT_EQ(ListViewInsertItem(W(), "列表1"), 0) << "counting starts again";
}

TEST_F(LoadedWindow, AButtonsClickRunsItsHandlerOnceAndAHiddenButtonCannotBeClicked)
{
    // BM_CLICK is sent, not posted, so the handler has already run when the call returns and the
    // count can be checked without pumping.
    SendMessageW(UnitWindow(W(), "按钮1"), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    SendMessageW(UnitWindow(W(), "按钮2"), BM_CLICK, 0, 0);
    EXPECT_EQ(hiddenClicks, 0);

    // Swaps which button is visible, so the same two clicks must now have the opposite effect: 按钮2
    // counts its first click and 按钮1 stays at one.
    WriteUnitProperty(W(), "按钮2", UnitProperty::Visible, 1);
    WriteUnitProperty(W(), "按钮1", UnitProperty::Visible, 0);
    EXPECT_EQ(ReadUnitProperty(W(), "按钮1", UnitProperty::Visible), 0);
    SendMessageW(UnitWindow(W(), "按钮2"), BM_CLICK, 0, 0);
    SendMessageW(UnitWindow(W(), "按钮1"), BM_CLICK, 0, 0);
    EXPECT_EQ(hiddenClicks, 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(LoadedWindow, ProcessEventsHandlesWhatIsPendingAndLeavesTheQuitMessage)
{
    // Posted, so the click waits in the queue until ProcessEvents takes it out.
    PostMessageW(UnitWindow(W(), "按钮1"), BM_CLICK, 0, 0);
    PostQuitMessage(7);
    ProcessEvents();
    EXPECT_EQ(clicks, 1);
    MSG message;
    // Taking the message out also keeps it from ending a message loop in a later test on this
    // thread.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
}

TEST_F(LoadedWindow, WaitProcessingEventsWaitsTheWholeDurationHandlingMessagesMeanwhile)
{
    std::atomic<bool> written{false};
    std::thread worker([&] {
        WriteUnitProperty(W(), "单行标签", UnitProperty::Caption, "写好了");
        written = true;
    });
    EXPECT_TRUE(WaitForSentMessage()) << "the worker's write waits for this thread";
    PostQuitMessage(0);  // left in the queue, it must not end the wait early
    const DWORD start = GetTickCount();
    WaitProcessingEvents(300);
    const DWORD elapsed = GetTickCount() - start;
    // Checked before join and without further pumping, so only the wait itself can have carried
    // out the write.
    EXPECT_TRUE(written) << "the worker's write was carried out during the wait";
    worker.join();
    EXPECT_GT(elapsed, 300u);
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// Zero means not yet run, since no thread has that id. At namespace scope it also outlives the
// test should the thread start late.
std::atomic<DWORD> startedOn{0};

TEST_F(LoadedWindow, StartThreadRunsTheRoutineOnAThreadOfItsOwn)
{
    startedOn = 0;
    ASSERT_TRUE(StartThread([] { startedOn = GetCurrentThreadId(); }));
    EXPECT_TRUE(PumpUntil([] { return startedOn != 0; }));
    EXPECT_NE(startedOn, GetCurrentThreadId());
}

// The defaults are the opposite of what the test expects, so a creation event that is never raised
// fails both checks.
struct AtCreation {
    bool windowVisible = true;
    bool unitsThere = false;
};
AtCreation atCreation;

TEST(LoadStartWindow, RaisesTheCreationFinishedEventBeforeTheWindowIsShown)
{
    // A copy, so the handler set here does not reach the description the other tests share. It is
    // static so that the handler can use it without a capture.
    static WindowDescription window = TestWindow();
    window.onCreated = [] {
        atCreation.windowVisible = IsWindowVisible(MainWindowHandle()) != FALSE;
        atCreation.unitsThere = UnitWindow(window, "按钮1") != nullptr;
    };
    LoadStartWindow(window);
    EXPECT_FALSE(atCreation.windowVisible);
    EXPECT_TRUE(atCreation.unitsThere);
    EXPECT_TRUE(IsWindowVisible(MainWindowHandle()));
    // This test does not use the fixture, so it has to close the window itself.
    CloseMainWindow();
    EXPECT_TRUE(MainWindowClosed());
}

}  // namespace
