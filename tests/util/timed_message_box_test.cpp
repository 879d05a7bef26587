// The timed message box, the search for a window of the process, and the
// reading of a window's class name and title.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/messages.h"
#include "util/startup.h"
#include "util/timed_message_box.h"

namespace {

// The two names differ only in their last letter, so a search for "ProbeA" or "ProbeB" singles out
// one class.
const wchar_t kClassA[] = L"LogcleanProbeA";
const wchar_t kClassB[] = L"LogcleanProbeB";

int handledMessages = 0;

// Counts WM_APP alone. Painting and other system messages take the default path, so they cannot
// disturb the count a test checks.
LRESULT CALLBACK ProbeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP) {
        ++handledMessages;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Runs before each test, though a class stays registered for the life of the process. Later calls
// therefore fail in RegisterClassW, which is harmless: the first registration serves them all.
void RegisterProbeClasses()
{
    for (const wchar_t* name : {kClassA, kClassB}) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = ProbeProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = name;
        RegisterClassW(&windowClass);
    }
}

// Windows of this process, destroyed with the fixture.
class ProbeWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GetWindowTitle converts with the code page set here. Without this step it would be 0,
        // the system's ANSI code page, and the GBK comparisons would depend on the machine.
        ProgramInit();
        RegisterProbeClasses();
        handledMessages = 0;
    }

    void TearDown() override
    {
        // Children and owned windows go with their windows.
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
            // A handle may be dead already, as when a test destroys its window itself.
            if (IsWindow(*it)) {
                DestroyWindow(*it);
            }
        }
        MSG message;
        // Messages left over are removed without being dispatched, so none reaches the next test.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND Make(const wchar_t* className, const wchar_t* title, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
              HWND parent = nullptr)
    {
        // Shown without activation, which would reorder the windows later.
        HWND window = CreateWindowExW(0, className, title, style & ~WS_VISIBLE, 10, 10, 200, 100, parent, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        // After a failure the null handle is still stored, and TearDown passes over it.
        EXPECT_NE(window, nullptr);
        if ((style & WS_VISIBLE) != 0) {
            ShowWindow(window, SW_SHOWNA);
        }
        windows_.push_back(window);
        return window;
    }

    // Puts the windows on top of the Z order, the last one topmost.
    static void Raise(std::initializer_list<HWND> windows)
    {
        for (HWND window : windows) {
            // Position and size are given as 0 but ignored because of the flags; only the Z order
            // changes.
            SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        // The painting that follows settles the order before a test looks.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }

    const DWORD self_ = GetCurrentProcessId();

private:
    std::vector<HWND> windows_;
};

using FindProcessWindowTest = ProbeWindows;

TEST_F(FindProcessWindowTest, ProcessIdAloneGivesTheTopmostVisibleParentlessWindow)
{
    // Wine raises a window that owns another only to just below the owned
    // one, so the owner stays where it is, at the bottom.
    HWND base = Make(kClassA, L"base");
    HWND owned = Make(kClassA, L"owned", WS_POPUP | WS_VISIBLE, base);  // GetParent gives base
    HWND a = Make(kClassA, L"a");
    HWND b = Make(kClassA, L"b");
    HWND hidden = Make(kClassA, L"hidden", WS_OVERLAPPEDWINDOW);
    Make(kClassA, L"child", WS_CHILD | WS_VISIBLE, b);

    // From the top the search meets hidden, owned, a, b. The first is invisible and the second has
    // base as its parent, which leaves a.
    Raise({b, a, owned, hidden});
    EXPECT_EQ(FindProcessWindow(self_), a);
    // A negative limit counts as none given, so the result is that of the plain call.
    EXPECT_EQ(FindProcessWindow(self_, std::nullopt, std::nullopt, -1, true), a);
    EXPECT_EQ(FindProcessWindow(self_, std::nullopt, std::nullopt, std::nullopt, false), hidden);

    // Now b lies above a, and owned, though topmost, is still passed over.
    Raise({b, owned});
    EXPECT_EQ(FindProcessWindow(self_), b);
    EXPECT_EQ(FindProcessWindow(GetCurrentProcessId() + 1000003), nullptr);
}

TEST_F(FindProcessWindowTest, MatchesContainedTitleAndClassBytes)
{
    HWND base = Make(kClassB, L"base");
    HWND untitled = Make(kClassA, L"");
    HWND alpha = Make(kClassA, L"Logclean Probe alpha");
    HWND reminder = Make(kClassB, L"友情提醒 beta");
    HWND hidden = Make(kClassB, L"hidden gamma", WS_OVERLAPPEDWINDOW);
    Make(kClassA, L"child delta", WS_CHILD | WS_VISIBLE, alpha);
    HWND owned = Make(kClassA, L"owned epsilon", WS_POPUP | WS_VISIBLE, base);
    // From the top: owned, untitled, alpha, reminder, hidden. Each expected window below is the
    // first in this order that passes all the checks. For the class "ProbeB", for example, owned,
    // untitled and alpha are of the other class, so reminder is found before base.
    Raise({hidden, reminder, alpha, untitled, owned});

    struct Case {
        const char* what;
        std::optional<Text> title;
        std::optional<Text> className;
        bool visibleOnly;
        HWND found;
    };
    const Case cases[] = {
        {"empty title matches only a non-empty one", Text(), std::nullopt, true, alpha},
        {"part of the title", Text("alpha"), std::nullopt, true, alpha},
        {"title in other letter case", Text("ALPHA"), std::nullopt, true, nullptr},
        {"Chinese title part", Text("友情"), std::nullopt, true, reminder},
        {"part of the class name", std::nullopt, Text("ProbeB"), true, reminder},
        {"class name in other letter case", std::nullopt, Text("logcleanprobeb"), true, nullptr},
        {"both: one with the class but not the title is passed over", Text("alpha"), Text("ProbeA"), true, alpha},
        {"both, never only one", Text("beta"), Text("ProbeA"), true, nullptr},
        {"hidden skipped", Text("gamma"), std::nullopt, true, nullptr},
        {"hidden found", Text("gamma"), std::nullopt, false, hidden},
        {"child", Text("delta"), std::nullopt, false, nullptr},
        {"owned", Text("epsilon"), std::nullopt, false, nullptr},
    };
    // The cases share one set of windows and change nothing, so their order does not matter.
    for (const Case& c : cases) {
        EXPECT_EQ(FindProcessWindow(self_, c.title, c.className, std::nullopt, c.visibleOnly), c.found) << c.what;
    }
}

TEST_F(FindProcessWindowTest, HandlesMessagesWhileSearchingUnlessTheLimitIsZero)
{
    // The window has to be visible: the search goes on from a hidden one without handling
    // messages.
    HWND window = Make(kClassA, L"only");
    PostMessageW(window, WM_APP, 0, 0);

    // The elapsed time, at least 0, already reaches the limit at the first check, before a window
    // is fetched or a message handled. The posted message stays queued for the next search.
    EXPECT_EQ(FindProcessWindow(self_, std::nullopt, std::nullopt, 0), nullptr);
    EXPECT_EQ(handledMessages, 0) << "a limit of 0 looks at no window";

    // One pass, however long the limit.
    EXPECT_EQ(FindProcessWindow(self_, Text("no such title"), std::nullopt, -1), nullptr);
    EXPECT_EQ(handledMessages, 1);
}

using WindowTextTest = ProbeWindows;

TEST_F(WindowTextTest, ReadsClassNameAndTitle)
{
    HWND untitled = Make(kClassA, L"");
    HWND reminder = Make(kClassB, L"友情提醒");

    EXPECT_EQ(GetWindowClassName(untitled), "LogcleanProbeA");
    EXPECT_EQ(GetWindowTitle(untitled), "");
    // A title of length 0 gives no bytes at all, not even the zero unit.
    EXPECT_TRUE(GetWindowTextBytes(untitled).empty());

    EXPECT_EQ(GetWindowTitle(reminder), Text("\xD3\xD1\xC7\xE9\xCC\xE1\xD0\xD1"));
    // Four characters and the zero unit make (4 + 1) * 2 = 10 bytes.
    EXPECT_EQ(GetWindowTextBytes(reminder), ByteArray({0xCB, 0x53, 0xC5, 0x60, 0xD0, 0x63, 0x92, 0x91, 0, 0}));

    // The handle is now stale, so reading the class name fails and must not return the blanks of
    // the buffer.
    DestroyWindow(reminder);
    EXPECT_EQ(GetWindowClassName(reminder), "") << "no window, no class name";
    EXPECT_EQ(GetWindowTitle(reminder), "");
}

// What a helper thread saw of the message box of the thread under test
// before it pressed the button.
struct SeenBox {
    // Stays false when no box appeared in time; the tests assert it before they look at the other
    // fields.
    bool found = false;
    std::wstring caption;
    std::wstring message;
    HWND owner = nullptr;
    std::vector<int> buttons;
    bool icon = false;
};

// Callback of EnumThreadWindows; the LPARAM carries the address of the HWND to fill. A box not yet
// visible is passed over, to be looked for again in the next round.
BOOL CALLBACK FindBox(HWND window, LPARAM found)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring(name) == kMessageBoxClass && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Gives at most 255 characters, and the empty string for a null window, since the buffer starts
// zeroed.
std::wstring TextOf(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// Waits for the box of the thread, reads it and presses the button.
std::thread PressWhenShown(DWORD threadId, int button, SeenBox& seen)
{
    // The box blocks the thread that shows it, so the press must come from another thread, started
    // beforehand. The SeenBox is captured by reference: it must outlive this thread and be read
    // only after the join.
    return std::thread([threadId, button, &seen] {
        HWND box = nullptr;
        // Up to 1000 tries with 10 ms between them, about ten seconds.
        for (int i = 0; i < 1000 && box == nullptr; ++i) {
            EnumThreadWindows(threadId, FindBox, reinterpret_cast<LPARAM>(&box));
            if (box == nullptr) {
                Sleep(10);
            }
        }
        if (box == nullptr) {
            return;
        }
        seen.found = true;
        seen.caption = TextOf(box);
        seen.message = TextOf(GetDlgItem(box, 0xFFFF));
        seen.owner = GetWindow(box, GW_OWNER);
        // Buttons are recorded in the order of this list, not as they lie on the box; the expected
        // vectors follow it.
        for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
            HWND control = GetDlgItem(box, id);
            if (control != nullptr && IsWindowVisible(control)) {
                seen.buttons.push_back(id);
            }
        }
        // A static control answers STM_GETICON with its icon handle, or 0 if it has none, so one
        // nonzero answer means an icon.
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (IsWindowVisible(child) && SendMessageW(child, STM_GETICON, 0, 0) != 0) {
                seen.icon = true;
            }
        }
        // The same notification a clicked button sends to its parent. It is posted, so this thread
        // does not wait while the box closes.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    });
}

using TimedMessageBoxTest = ProbeWindows;

TEST_F(TimedMessageBoxTest, MessageAloneShowsOkWithoutIconUnderTheDefaultCaption)
{
    HWND window = Make(kClassA, L"owner");
    Raise({window});
    SeenBox seen;
    std::thread presser = PressWhenShown(GetCurrentThreadId(), IDOK, seen);
    // Only the message is given, so the default timeout of 5000 ms applies and the helper has to
    // press within it.
    const int32_t result = TimedMessageBox("执行成功！");
    presser.join();

    ASSERT_TRUE(seen.found);
    // IDOK is 1, and the result is numbered from 0.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen.caption, L"友情提醒");
    EXPECT_EQ(seen.message, L"执行成功！");
    EXPECT_EQ(seen.buttons, std::vector<int>({IDOK}));
    EXPECT_FALSE(seen.icon);
    EXPECT_EQ(seen.owner, window) << "owned by the process's window that the search finds";
}

TEST_F(TimedMessageBoxTest, OwnerGivenAsZeroIsUsedAsItIs)
{
    HWND window = Make(kClassA, L"not the owner");
    // On top and visible, this window is what a search for an owner would find; a null owner below
    // shows that none was made.
    Raise({window});
    SeenBox seen;
    std::thread presser = PressWhenShown(GetCurrentThreadId(), IDNO, seen);
    // HWND(nullptr) makes an optional that holds a value, unlike an omitted argument, which would
    // start the search.
    const int32_t result = TimedMessageBox("问题", MB_YESNO | MB_ICONQUESTION, Text("标题"), HWND(nullptr), 60000);
    presser.join();

    ASSERT_TRUE(seen.found);
    // IDNO is 7, so 6 is returned.
    EXPECT_EQ(result, IDNO - 1);
    EXPECT_EQ(seen.caption, L"标题");
    EXPECT_EQ(seen.buttons, std::vector<int>({IDYES, IDNO}));
    EXPECT_TRUE(seen.icon);
    EXPECT_EQ(seen.owner, nullptr);
}

}  // namespace
