/*
 * Builds the start window from a WindowDescription, handles its messages and lets other threads
 * read and change its units. LoadStartWindow creates a LoadedWindow, makes the controls, starts
 * the timers and only then publishes the handle for other threads. The property and list view
 * functions wrap their work in OnUiThread, which runs it directly or sends it to MainWindowProc,
 * so the loaded state needs no lock. A unit's index in the description ties everything together:
 * it is the index of its state and, added to kFirstUnitId, its control or timer id. WM_DESTROY
 * stops further work, and WM_NCDESTROY frees the state.
 */
#include "runtime/window.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <tuple>

#include "runtime/label.h"
#include "runtime/gbk.h"
#include "runtime/program.h"
#include "runtime/window_basics.h"

namespace {

// To the main window from a worker: lParam points to a std::function to run
// on the UI thread.
constexpr UINT kRunOnUiThreadMessage = WM_APP + 100;
constexpr int kRangeLimit = 32767;

// What is known at run time of one unit; it stands at the same index as its description.
struct LoadedUnit {
    const UnitDescription* description = nullptr;
    HWND handle = nullptr;  // none for a timer
    // Period of the running timer, 0 while it is stopped. SetTimerInterval compares against it, so
    // it must change together with the real timer.
    int interval = 0;
    // The progress values are kept here and not read back from the control, since the bar may show
    // a smaller position than the one written.
    int minimum = 0;
    int maximum = 0;
    int position = 0;
};

// Owns the brush and the fonts, but only points to the description and its fonts, which must
// therefore outlive the window. LoadStartWindow allocates it; WM_NCDESTROY deletes it.
struct LoadedWindow {
    const WindowDescription* description = nullptr;
    // Null until CreateWindowExW has returned, although the window procedure already gets messages
    // before that.
    HWND handle = nullptr;
    HBRUSH background = nullptr;
    // One font object per distinct font, shared by the units that use it.
    std::vector<std::pair<const FontDescription*, HFONT>> fonts;
    // Sized once during loading. Growing or reordering it later would break the ids and the index
    // that WriteNumber works out from an address.
    std::vector<LoadedUnit> units;
};

// Touched on the UI thread only.
LoadedWindow* loaded = nullptr;

// These three are atomic because OnUiThread reads them on the calling thread, before it is known
// whether that is the UI thread.
std::atomic<HWND> mainWindow{nullptr};
std::atomic<bool> mainWindowClosed{false};
std::atomic<DWORD> uiThread{0};

// Clamps while the value is still wide, then narrows: -1 becomes 0 and 40000 becomes 32767.
int Clamp(long long value) { return static_cast<int>(std::clamp<long long>(value, 0, kRangeLimit)); }

// The unit of the loaded, still open window, or null.
LoadedUnit* FindUnit(const WindowDescription& window, const Text& name)
{
    // A window is recognised by the address of its description, so an equal copy does not match.
    // The closed flag matters between WM_DESTROY and WM_NCDESTROY, when the state still exists but
    // the controls are going away.
    if (loaded == nullptr || loaded->description != &window || mainWindowClosed) {
        return nullptr;
    }
    for (LoadedUnit& unit : loaded->units) {
        // Names are compared byte for byte; if two units share a name, the first one is found.
        if (unit.description->name == name) {
            return &unit;
        }
    }
    return nullptr;
}

// The window of a unit that shows a caption, or null.
HWND CaptionWindow(const WindowDescription& window, const Text& unit)
{
    const LoadedUnit* target = FindUnit(window, unit);
    return target != nullptr && target->description->kind != UnitKind::ListView ? target->handle : nullptr;
}

// Runs work on the UI thread, the caller waiting for it; after the window has
// been closed, not at all.
void OnUiThread(const std::function<void()>& work)
{
    if (mainWindowClosed) {
        return;
    }
    // The direct call also covers loading, when mainWindow is still null and a message could not
    // be sent.
    if (GetCurrentThreadId() == uiThread) {
        work();
        return;
    }
    // One copy serves both the test and the send, as WM_DESTROY may clear mainWindow in between.
    // With no window yet, the work is dropped and the caller keeps its default result.
    HWND window = mainWindow;
    if (window != nullptr) {
        // Fails at once when the window is gone in the meantime.
        SendMessageW(window, kRunOnUiThreadMessage, 0, reinterpret_cast<LPARAM>(&work));
    }
}

// Sends range and position together from the stored values. The inner max keeps the clamp's upper
// bound from falling below its lower one: minimum 50, maximum 20 and position 30 show 50.
void ShowProgress(const LoadedUnit& unit)
{
    SendMessageW(unit.handle, PBM_SETRANGE32, static_cast<WPARAM>(unit.minimum), static_cast<LPARAM>(unit.maximum));
    // A position beyond the maximum shows as a full bar.
    const int shown = std::clamp(unit.position, unit.minimum, std::max(unit.minimum, unit.maximum));
    SendMessageW(unit.handle, PBM_SETPOS, static_cast<WPARAM>(shown), 0);
}

// The index must be that of the unit in loaded->units, because WM_TIMER finds the unit again by
// subtracting kFirstUnitId from the timer id.
void SetTimerInterval(LoadedUnit& unit, long long value, size_t index)
{
    // Anything below 1 stops the timer, and the cap keeps the value within int.
    const int interval = value > 0 ? static_cast<int>(std::min<long long>(value, USER_TIMER_MAXIMUM)) : 0;
    if (interval == unit.interval) {
        return;  // the running period is not restarted
    }
    const UINT_PTR id = kFirstUnitId + index;
    if (interval == 0) {
        KillTimer(loaded->handle, id);
    } else {
        SetTimer(loaded->handle, id, static_cast<UINT>(interval), nullptr);
    }
    unit.interval = interval;
}

void WriteNumber(LoadedUnit& unit, UnitProperty property, long long value)
{
    const UnitKind kind = unit.description->kind;
    switch (property) {
    case UnitProperty::Interval:
        if (kind == UnitKind::Timer) {
            // The index comes from the distance to the first element, so the unit has to be an
            // element of loaded->units and not a copy.
            SetTimerInterval(unit, value, static_cast<size_t>(&unit - loaded->units.data()));
        }
        break;
    case UnitProperty::Visible:
        if (unit.handle != nullptr) {
            ShowWindow(unit.handle, value != 0 ? SW_SHOW : SW_HIDE);
        }
        break;
    case UnitProperty::Minimum:
    case UnitProperty::Maximum:
    case UnitProperty::Position:
        if (kind == UnitKind::ProgressBar) {
            int& field = property == UnitProperty::Minimum   ? unit.minimum
                         : property == UnitProperty::Maximum ? unit.maximum
                                                             : unit.position;
            field = Clamp(value);
            ShowProgress(unit);
        }
        break;
    case UnitProperty::TextColor:
        if (kind == UnitKind::TransparentLabel) {
            SendMessageW(unit.handle, kLabelSetTextColorMessage, static_cast<WPARAM>(value), 0);
        }
        break;
    case UnitProperty::Caption:
        break;
    }
}

// Answers 0 for a property the kind does not have, and for a caption, which only ReadUnitText
// reads.
long long ReadNumber(const LoadedUnit& unit, UnitProperty property)
{
    const UnitKind kind = unit.description->kind;
    switch (property) {
    case UnitProperty::Interval:
        return unit.interval;
    case UnitProperty::Visible:
        // Tests the unit's own flag, so a unit counts as visible even before the main window is
        // shown.
        return unit.handle != nullptr && (GetWindowLongPtrW(unit.handle, GWL_STYLE) & WS_VISIBLE) ? 1 : 0;
    case UnitProperty::Minimum:
        return kind == UnitKind::ProgressBar ? unit.minimum : 0;
    case UnitProperty::Maximum:
        return kind == UnitKind::ProgressBar ? unit.maximum : 0;
    case UnitProperty::Position:
        return kind == UnitKind::ProgressBar ? unit.position : 0;
    case UnitProperty::TextColor:
        return kind == UnitKind::TransparentLabel
                   ? static_cast<long long>(SendMessageW(unit.handle, kLabelGetTextColorMessage, 0, 0))
                   : 0;
    case UnitProperty::Caption:
        break;
    }
    return 0;
}

// Runs on the UI thread. It is already called while CreateWindowExW is at work, when loaded exists
// but has no units or handle yet, so the cases check what they use.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kRunOnUiThreadMessage:
        // The pointer in lParam refers to the sender's function object, which lives on because the
        // sender waits in SendMessageW. Work that arrives after the close is skipped.
        if (!mainWindowClosed) {
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
        }
        return 0;
    // Here wParam is the plain unit index, without kFirstUnitId, and lParam is the property. An
    // index out of range answers 0.
    case kQueryUnitMessage:
        if (loaded != nullptr && wParam < loaded->units.size()) {
            return static_cast<LRESULT>(ReadNumber(loaded->units[wParam], static_cast<UnitProperty>(lParam)));
        }
        return 0;
    case WM_COMMAND:
        if (loaded != nullptr && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= kFirstUnitId) {
            // The control id leads back to the unit: kFirstUnitId + 2 gives index 2.
            const size_t index = LOWORD(wParam) - kFirstUnitId;
            if (index < loaded->units.size()) {
                const LoadedUnit& unit = loaded->units[index];
                // A hidden button cannot be clicked, not even by a message.
                if (unit.description->kind == UnitKind::Button && IsWindowVisible(unit.handle) &&
                    unit.description->onEvent != nullptr) {
                    // Nothing of the unit may be read after this call: a handler that destroys the
                    // window also frees loaded and its units.
                    unit.description->onEvent();
                }
            }
            return 0;
        }
        break;
    case WM_TIMER:
        if (loaded != nullptr && wParam >= kFirstUnitId && wParam - kFirstUnitId < loaded->units.size()) {
            const LoadedUnit& unit = loaded->units[wParam - kFirstUnitId];
            // KillTimer does not take back a WM_TIMER already in the queue, so a timer stopped in
            // the meantime must be filtered out here.
            if (unit.interval > 0 && unit.description->onEvent != nullptr) {
                unit.description->onEvent();
            }
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        if (loaded != nullptr) {
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, loaded->background);
            // A nonzero result tells Windows that the background is done, so it is not erased
            // again.
            return 1;
        }
        break;
    // Windows uses the low four bits of wParam itself, hence the mask: dragging the right border
    // sends 0xF002, which masks to SC_SIZE, 0xF000.
    case WM_SYSCOMMAND:
        // The frame allows neither, but a message could still ask.
        if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_SIZE) {
            return 0;
        }
        break;
    case WM_GETMINMAXINFO:
        if (loaded != nullptr && loaded->description != nullptr) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            const POINT size = {loaded->description->outerWidth, loaded->description->outerHeight};
            // Equal minimum and maximum sizes pin the window to its described size. This message
            // already comes during creation, which is one reason loaded is set before
            // CreateWindowExW.
            info->ptMaxSize = info->ptMinTrackSize = info->ptMaxTrackSize = size;
            return 0;
        }
        break;
    case WM_CTLCOLORBTN:
        if (loaded != nullptr) {
            // Buttons get the window's own brush for their background. It stays owned by loaded
            // and is not to be deleted by anyone who receives it here.
            return reinterpret_cast<LRESULT>(loaded->background);
        }
        break;
    case WM_DESTROY:
        // The flag goes up before anything is taken down, so from here on OnUiThread and FindUnit
        // turn calls away.
        mainWindowClosed = true;
        mainWindow = nullptr;
        if (loaded != nullptr) {
            for (size_t i = 0; i < loaded->units.size(); ++i) {
                // Goes over all units without looking at their kind; for an id without a timer
                // KillTimer just fails.
                KillTimer(window, kFirstUnitId + i);
            }
        }
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // The controls are gone by now; their fonts and the brush can go.
        if (loaded != nullptr && loaded->handle == window) {
            for (const auto& font : loaded->fonts) {
                DeleteObject(font.second);
            }
            DeleteObject(loaded->background);
            delete loaded;
            loaded = nullptr;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HFONT MakeFont(const FontDescription& font)
{
    LOGFONTW logFont = {};
    logFont.lfHeight = font.height;
    logFont.lfWidth = font.width;
    logFont.lfEscapement = font.escapement;
    logFont.lfOrientation = font.orientation;
    logFont.lfWeight = font.weight;
    logFont.lfItalic = font.italic;
    logFont.lfUnderline = font.underline;
    logFont.lfStrikeOut = font.strikeOut;
    logFont.lfCharSet = font.charSet;
    logFont.lfOutPrecision = font.outPrecision;
    logFont.lfClipPrecision = font.clipPrecision;
    logFont.lfQuality = font.quality;
    logFont.lfPitchAndFamily = font.pitchAndFamily;
    const std::wstring face = GbkToWide(font.face);
    // copy writes no terminator. Taking at most LF_FACESIZE - 1 characters leaves the last zero of
    // the cleared structure in place, so a longer face name is cut but still ends.
    face.copy(logFont.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&logFont);
}

// Compares the fields MakeFont uses. A field added there must be added here as well, or units with
// different fonts would share one object.
bool SameFont(const FontDescription& a, const FontDescription& b)
{
    auto fields = [](const FontDescription& f) {
        return std::tie(f.face, f.height, f.width, f.escapement, f.orientation, f.weight, f.italic, f.underline,
                        f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision, f.quality, f.pitchAndFamily);
    };
    return fields(a) == fields(b);
}

// Each font is made once (making and realising one costs at every start).
HFONT FontFor(LoadedWindow& window, const FontDescription& font)
{
    for (const auto& made : window.fonts) {
        if (SameFont(*made.first, font)) {
            return made.second;
        }
    }
    HFONT handle = MakeFont(font);
    // Stores the address of the description's font, not a copy, as the key for later comparisons.
    window.fonts.emplace_back(&font, handle);
    return handle;
}

// Creates the control with id as its child id, the number WM_COMMAND later reports. Null stands
// for a timer as well as for a failure, so LoadStartWindow skips timers before it calls this.
HWND CreateUnitWindow(HWND parent, const UnitDescription& unit, int id)
{
    DWORD style = WS_CHILD;
    DWORD extendedStyle = 0;
    const wchar_t* className = nullptr;
    switch (unit.kind) {
    case UnitKind::Timer:
        return nullptr;
    case UnitKind::ProgressBar:
        className = PROGRESS_CLASSW;
        break;
    case UnitKind::TransparentLabel:
        className = kTransparentLabelClassName;
        // Lets the siblings beneath the label be painted before it, so that they can show through.
        extendedStyle = WS_EX_TRANSPARENT;
        style |= (unit.layout.centred ? kLabelCentred : 0) | (unit.layout.wrapped ? kLabelWrapped : 0);
        break;
    case UnitKind::Button:
        className = L"BUTTON";
        style |= BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER;
        break;
    case UnitKind::ListView:
        className = WC_LISTVIEWW;
        style |= LVS_REPORT;
        break;
    }
    if (unit.visible) {
        style |= WS_VISIBLE;
    }
    if (!unit.enabled) {
        style |= WS_DISABLED;
    }
    if (unit.tabStop) {
        style |= WS_TABSTOP;
    }
    return CreateWindowExW(extendedStyle, className, GbkToWide(unit.caption).c_str(), style, unit.left,
                           unit.top, unit.width, unit.height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                           nullptr);
}

void SetUpListView(HWND list, const UnitDescription& unit)
{
    SendMessageW(list, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(RGB(0, 0, 0)));
    SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(RGB(255, 255, 255)));
    SendMessageW(list, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(RGB(255, 255, 255)));
    for (size_t i = 0; i < unit.columns.size(); ++i) {
        // A local, writable string, since pszText is not const; it has to live until the insert
        // message returns, as the structure only points to it.
        std::wstring title = GbkToWide(unit.columns[i].title);
        LVCOLUMNW column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = LVCFMT_LEFT;
        column.cx = unit.columns[i].width;
        column.pszText = title.data();
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

bool RegisterMainWindowClass()
{
    const HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
    return RegisterWindowClassOnce(kMainWindowClassName, MainWindowProc, icon);
}

}  // namespace

HWND MainWindowHandle() { return mainWindow; }

bool MainWindowClosed() { return mainWindowClosed; }

// Must run on the thread that will handle the window's messages, since that thread becomes the UI
// thread. The description is kept by address and has to stay alive as long as the window.
void LoadStartWindow(const WindowDescription& description)
{
    // The progress bar and list view classes must be registered before CreateUnitWindow asks for
    // them.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    // Loading a second window while one is still loaded counts as a failure too.
    if (!RegisterMainWindowClass() || !RegisterTransparentLabelClass() || loaded != nullptr) {
        FatalError("载入启动窗口失败");
    }

    // Fixed border, minimise box, no maximise box. The parent does not clip
    // its children: it paints what lies beneath the transparent labels.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Centres the window on the primary screen: a width of 800 on a screen of 1920 gives a left
    // edge of 560.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - description.outerWidth) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - description.outerHeight) / 2;
    auto* window = new LoadedWindow();
    window->description = &description;
    window->background = CreateSolidBrush(description.background);
    // Set before the window exists, because the messages sent during creation already read the
    // background and the size from it.
    loaded = window;
    uiThread = GetCurrentThreadId();
    mainWindowClosed = false;

    HWND handle = CreateWindowExW(WS_EX_CONTROLPARENT, kMainWindowClassName, GbkToWide(description.title).c_str(),
                                  style, left, top, description.outerWidth, description.outerHeight,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (handle == nullptr) {
        FatalError("载入启动窗口失败");
    }
    window->handle = handle;

    // Gives every unit its slot before the first control is made, so the addresses stay put from
    // here on.
    window->units.resize(description.units.size());
    for (size_t i = 0; i < description.units.size(); ++i) {
        const UnitDescription& unit = description.units[i];
        LoadedUnit& state = window->units[i];
        state.description = &unit;
        if (unit.kind == UnitKind::Timer) {
            continue;
        }
        state.handle = CreateUnitWindow(handle, unit, kFirstUnitId + static_cast<int>(i));
        if (state.handle == nullptr) {
            FatalError("载入启动窗口失败");
        }
        if (unit.hasFont) {
            HFONT font = FontFor(*window, unit.font);
            // The control does not take over the font; it is deleted in WM_NCDESTROY. FALSE asks
            // for no redraw, as the window is not shown yet.
            SendMessageW(state.handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        switch (unit.kind) {
        case UnitKind::ProgressBar:
            // All three values are set before the bar is updated, so it never gets a half-filled
            // range.
            state.minimum = Clamp(unit.minimum);
            state.maximum = Clamp(unit.maximum);
            state.position = Clamp(unit.position);
            ShowProgress(state);
            break;
        case UnitKind::TransparentLabel:
            SendMessageW(state.handle, kLabelSetTextColorMessage, unit.textColor, 0);
            break;
        case UnitKind::ListView:
            SetUpListView(state.handle, unit);
            break;
        default:
            break;
        }
    }
    for (size_t i = 0; i < description.units.size(); ++i) {
        if (description.units[i].kind == UnitKind::Timer) {
            // The state's interval is still 0 here and must be: with the described value already
            // in it, SetTimerInterval would see no change and never start the timer. A described
            // interval of 0 leaves it stopped.
            SetTimerInterval(window->units[i], description.units[i].interval, i);
        }
    }
    // Published only when all units are ready, so no other thread's work meets a half-built
    // window, yet before onCreated, so threads started there can already reach it.
    mainWindow = handle;

    if (description.onCreated != nullptr) {
        description.onCreated();
    }
    // onCreated may have closed the window and thereby freed the state. The local handle is used
    // for that reason; window and loaded must not be touched here.
    if (IsWindow(handle)) {
        ShowWindow(handle, SW_SHOW);
        UpdateWindow(handle);
    }
}

void WriteUnitProperty(const WindowDescription& window, const Text& unit, UnitProperty property,
                       long long value)
{
    // The unit is looked up inside the work, on the UI thread, because loaded may only be used
    // there. The references stay valid as the caller waits.
    OnUiThread([&] {
        if (LoadedUnit* target = FindUnit(window, unit)) {
            WriteNumber(*target, property, value);
        }
    });
}

void WriteUnitProperty(const WindowDescription& window, const Text& unit, UnitProperty property,
                       const Text& value)
{
    if (property != UnitProperty::Caption) {
        return;
    }
    OnUiThread([&] {
        if (HWND handle = CaptionWindow(window, unit)) {
            SetWindowTextW(handle, GbkToWide(value).c_str());
        }
    });
}

long long ReadUnitProperty(const WindowDescription& window, const Text& unit, UnitProperty property)
{
    // The result if the window is closed or not yet published to this thread, or if the unit is
    // not found.
    long long value = 0;
    OnUiThread([&] {
        if (const LoadedUnit* target = FindUnit(window, unit)) {
            value = ReadNumber(*target, property);
        }
    });
    return value;
}

Text ReadUnitText(const WindowDescription& window, const Text& unit, UnitProperty property)
{
    Text value;
    if (property != UnitProperty::Caption) {
        return value;
    }
    OnUiThread([&] {
        if (HWND handle = CaptionWindow(window, unit)) {
            value = WideToGbk(WindowTextOf(handle));
        }
    });
    return value;
}

namespace {

// The list view unit's window, or null.
HWND ListView(const WindowDescription& window, const Text& unit)
{
    const LoadedUnit* target = FindUnit(window, unit);
    // The kind is checked so that list view messages never go to another sort of control.
    return target != nullptr && target->description->kind == UnitKind::ListView ? target->handle : nullptr;
}

}  // namespace

void ListViewDeleteAll(const WindowDescription& window, const Text& unit)
{
    OnUiThread([&] {
        if (HWND list = ListView(window, unit)) {
            // Removes the rows only; the columns made by SetUpListView stay.
            SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
        }
    });
}

// Appends an empty row and returns its index, or -1 when the unit is no list view, the work was
// dropped or the control refused the row.
int ListViewInsertItem(const WindowDescription& window, const Text& unit)
{
    int index = -1;
    OnUiThread([&] {
        if (HWND list = ListView(window, unit)) {
            wchar_t empty[1] = {L'\0'};
            LVITEMW item = {};
            item.mask = LVIF_TEXT;
            // The current count is the index just past the last row: with three rows, numbered 0
            // to 2, the new one becomes 3.
            item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
            item.pszText = empty;
            index = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        }
    });
    return index;
}

void ListViewSetItemText(const WindowDescription& window, const Text& unit, int item, int column,
                         const Text& text)
{
    OnUiThread([&] {
        if (HWND list = ListView(window, unit)) {
            std::wstring wide = GbkToWide(text);
            LVITEMW cell = {};
            // Column 0 is the row's own text; the further columns count from 1.
            cell.iSubItem = column;
            cell.pszText = wide.data();
            SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
        }
    });
}

Text ListViewGetItemText(const WindowDescription& window, const Text& unit, int item, int column)
{
    Text value;
    OnUiThread([&] {
        HWND list = ListView(window, unit);
        // A row outside 0 to count - 1 gives the empty text, as does a missing list view.
        if (list == nullptr || item < 0 || item >= SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) {
            return;
        }
        // The list view says nothing of a cell's length: grow until it fits.
        for (size_t size = 256;; size *= 2) {
            std::wstring buffer(size, L'\0');
            LVITEMW cell = {};
            cell.iSubItem = column;
            cell.pszText = buffer.data();
            cell.cchTextMax = static_cast<int>(size);
            const LRESULT length =
                SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
            // The length leaves out the closing zero, so 256 characters of room hold at most 255.
            // A result of 255 may be a cut text and is read again with 512, while 254 proves that
            // it fitted. At 1048576 the loop stops and takes what it has.
            if (length < static_cast<LRESULT>(size) - 1 || size >= (1u << 20)) {
                // Drops the unused zeros behind the text; a negative result counts as empty.
                buffer.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
                value = WideToGbk(buffer);
                return;
            }
        }
    });
    return value;
}

// Null for a timer, which has no window, as well as for an unknown unit or a closed window.
HWND UnitWindow(const WindowDescription& window, const Text& unit)
{
    HWND handle = nullptr;
    OnUiThread([&] {
        if (const LoadedUnit* target = FindUnit(window, unit)) {
            handle = target->handle;
        }
    });
    return handle;
}
