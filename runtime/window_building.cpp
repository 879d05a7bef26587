// Building the main window and its units from the description.
#include "runtime/window_state.h"

#include <commctrl.h>

#include <string>
#include <tuple>

#include "runtime/gbk.h"
#include "runtime/label.h"
#include "runtime/program.h"

namespace {

// Turns a window description into live windows. LoadStartWindow registers the classes, creates the
// hidden main window and then walks the units in order: CreateUnitWindow makes each control and
// SetUpUnit gives it its font and starting values. Timers have no window and are started once the
// controls exist. A WindowState allocated here is handed to the main window and holds the units,
// the background brush and the fonts that FontFor shares between units. Only after FinishLoading
// do unit operations work, so the creation event comes after it and the showing comes last.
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
    // copy writes no terminator. The zeroed structure supplies it, because at most LF_FACESIZE - 1
    // = 31 characters are taken and the last element stays null; a longer face name is cut.
    face.copy(logFont.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&logFont);
}

bool SameFont(const FontDescription& a, const FontDescription& b)
{
    // Ties references to all fourteen fields, so nothing is copied. A field added to
    // FontDescription must be added here too, or fonts differing only in it would share one
    // handle.
    auto fields = [](const FontDescription& f) {
        return std::tie(f.face, f.height, f.width, f.escapement, f.orientation, f.weight, f.italic, f.underline,
                        f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision, f.quality, f.pitchAndFamily);
    };
    return fields(a) == fields(b);
}

// Each font is made once (making and realising one costs at every start).
HFONT FontFor(WindowState& window, const FontDescription& font)
{
    for (const auto& made : window.fonts) {
        if (SameFont(*made.first, font)) {
            return made.second;
        }
    }
    HFONT handle = MakeFont(font);
    // Keeps the address of the description, not a copy, so the description must outlive the
    // window. The handle belongs to the window's state and is deleted in ReleaseState.
    window.fonts.emplace_back(&font, handle);
    return handle;
}

// Null means either a timer or a failed creation; the caller skips timers beforehand and so can
// treat null as failure.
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
        // Has Windows paint the label after the siblings beneath it.
        extendedStyle = WS_EX_TRANSPARENT;
        // The low 16 bits of a style belong to the window class, so the label's own flags fit
        // there: centred and wrapped together give 0x0003.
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
    // A visible child still does not appear until its parent is shown, so setting this during
    // loading displays nothing early.
    if (unit.visible) {
        style |= WS_VISIBLE;
    }
    if (!unit.enabled) {
        style |= WS_DISABLED;
    }
    if (unit.tabStop) {
        style |= WS_TABSTOP;
    }
    // For a child window the menu parameter carries the control id, widened to pointer size first.
    return CreateWindowExW(extendedStyle, className, GbkToWide(unit.caption).c_str(), style, unit.left, unit.top,
                           unit.width, unit.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

// Gives a new unit its font and its initial state.
void SetUpUnit(WindowState& window, UnitState& state)
{
    const UnitDescription& unit = *state.description;
    if (unit.hasFont) {
        HFONT font = FontFor(window, unit.font);
        // The control does not take ownership of the font, which is why several units may share
        // one. FALSE asks for no redraw.
        SendMessageW(state.handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    switch (unit.kind) {
    case UnitKind::ProgressBar:
        // The three values must be in the state before ShowProgress, which gets nothing but the
        // state to work from.
        state.minimum = ClampToProgressRange(unit.minimum);
        state.maximum = ClampToProgressRange(unit.maximum);
        state.position = ClampToProgressRange(unit.position);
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

}  // namespace

// The description is kept by pointer, as are its units and fonts, so it must stay alive and
// unmoved while the window exists. FindUnit also recognises the window by this address.
void LoadStartWindow(const WindowDescription& description)
{
    // Registers the progress bar and list view classes; without them creating those units would
    // fail.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    // A main window that already exists is refused as well, so there is one at a time.
    if (!RegisterMainWindowClass() || !RegisterTransparentLabelClass() || MainWindowHandle() != nullptr) {
        FatalError("载入启动窗口失败");
    }

    // Fixed border, minimise box, no maximise box. The parent does not clip
    // its children: it paints what lies beneath the transparent labels.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Centres the outer rectangle on the primary screen: 1920 pixels and a window 600 wide give
    // left = 660.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - description.outerWidth) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - description.outerHeight) / 2;
    // Ownership passes to the window during creation; ReleaseState deletes the state, so nothing
    // here may free it.
    auto* window = new WindowState();
    window->description = &description;
    window->background = CreateSolidBrush(description.background);
    // Comes before CreateWindowExW, which already sends messages to the window procedure while it
    // runs.
    BeginLoading();

    // The state is attached to the window as it is created (WM_NCCREATE).
    HWND handle = CreateWindowExW(WS_EX_CONTROLPARENT, kMainWindowClassName, GbkToWide(description.title).c_str(),
                                  style, left, top, description.outerWidth, description.outerHeight, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), window);
    if (handle == nullptr) {
        FatalError("载入启动窗口失败");
    }

    // Sized once before any reference is taken, since growing the vector later would invalidate
    // pointers to its elements.
    window->units.resize(description.units.size());
    for (size_t i = 0; i < description.units.size(); ++i) {
        UnitState& state = window->units[i];
        state.description = &description.units[i];
        state.index = i;
        if (state.description->kind == UnitKind::Timer) {
            continue;
        }
        // The unit at index 2 gets id 1002, so an id leads straight back to the index.
        state.handle = CreateUnitWindow(handle, *state.description, kFirstUnitId + static_cast<int>(i));
        if (state.handle == nullptr) {
            FatalError("载入启动窗口失败");
        }
        SetUpUnit(*window, state);
    }
    // A second pass, so that no timer period begins while controls are still being made.
    for (UnitState& state : window->units) {
        if (state.description->kind == UnitKind::Timer) {
            SetTimerInterval(handle, state, state.description->interval);
        }
    }
    // Must precede onCreated: until then unit operations do nothing, and whatever the handler
    // wrote would be lost.
    FinishLoading(handle);

    if (description.onCreated != nullptr) {
        description.onCreated();
    }
    // The handler may have closed the window, which also frees the state; from here on only the
    // handle is used, and only if it is still valid.
    if (IsWindow(handle)) {
        ShowWindow(handle, SW_SHOW);
        UpdateWindow(handle);
    }
}
