// The main window, built from a description held as data, and the
// operations on its controls ("units"), which are addressed by form name.
//
// Every unit operation works from any thread: off the UI thread it is carried
// out on the UI thread while the caller waits. Before the window is loaded and
// once it has been closed each does nothing and returns at once.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <vector>

#include "runtime/text.h"

enum class UnitKind { Timer, ProgressBar, TransparentLabel, Button, ListView };

// The fields of a Windows LOGFONT; the face is a GBK text.
struct FontDescription {
    Text face;
    LONG height = 0;  // negative: a character height in pixels
    LONG width = 0;
    LONG escapement = 0;
    LONG orientation = 0;
    LONG weight = FW_NORMAL;
    BYTE italic = 0;
    BYTE underline = 0;
    BYTE strikeOut = 0;
    BYTE charSet = DEFAULT_CHARSET;
    BYTE outPrecision = OUT_DEFAULT_PRECIS;
    BYTE clipPrecision = CLIP_DEFAULT_PRECIS;
    BYTE quality = DEFAULT_QUALITY;
    BYTE pitchAndFamily = DEFAULT_PITCH;
};

// How a label lays out its text. Wrapped text starts at the top; a single
// line is centred vertically.
struct TextLayout {
    bool centred = false;  // horizontally; else left-aligned
    bool wrapped = false;  // at the label's width, onto several lines
};

struct ListColumnDescription {
    Text title;
    int width = 0;
};

struct UnitDescription {
    UnitKind kind = UnitKind::TransparentLabel;
    Text name;                                     // the form name, e.g. "按钮1"
    int left = 0, top = 0, width = 0, height = 0;  // in the window's client area
    Text caption;
    bool hasFont = false;
    FontDescription font;
    TextLayout layout;
    bool visible = true;
    bool enabled = true;
    bool tabStop = false;
    COLORREF textColor = 0;                        // transparent label
    int interval = 0;                              // timer: ms, 0 = stopped
    int minimum = 0, maximum = 100, position = 0;  // progress bar
    std::vector<ListColumnDescription> columns;    // list view, in report view
    // The unit's one bindable event: a button's click, a timer's tick.
    void (*onEvent)() = nullptr;
};

struct WindowDescription {
    Text title;
    int outerWidth = 0;  // border and title bar included
    int outerHeight = 0;
    COLORREF background = RGB(236, 236, 236);
    // Runs during loading, before the window is shown.
    void (*onCreated)() = nullptr;
    // In creation order.
    std::vector<UnitDescription> units;
};

// Creates the window hidden with its units, raises its creation-finished
// event, shows it. When the window cannot be made the runtime shows an error
// and ends the process.
void LoadStartWindow(const WindowDescription& window);

// The main window, or null before loading and after it has been closed.
HWND MainWindowHandle();

// True once the main window has been closed.
bool MainWindowClosed();

enum class UnitProperty {
    Interval,   // timer, ms; 0 stops it
    Visible,    // 0 or 1
    Minimum,    // progress bar, 0..32767
    Maximum,    // progress bar, 0..32767
    Position,   // progress bar, 0..32767; reads give the value last written
    Caption,    // label, button (a text)
    TextColor,  // transparent label, COLORREF
};

// A value that the unit does not have is ignored; reading one gives 0.
void WriteUnitProperty(const WindowDescription& window, const Text& unit, UnitProperty property, long long value);
void WriteUnitProperty(const WindowDescription& window, const Text& unit, UnitProperty property, const Text& value);
long long ReadUnitProperty(const WindowDescription& window, const Text& unit, UnitProperty property);
Text ReadUnitText(const WindowDescription& window, const Text& unit, UnitProperty property);

// The report list view's items and cells. Texts are copied.
void ListViewDeleteAll(const WindowDescription& window, const Text& unit);
// Appends an item with an empty caption; its index, or -1 when none was added.
int ListViewInsertItem(const WindowDescription& window, const Text& unit);
void ListViewSetItemText(const WindowDescription& window, const Text& unit, int item, int column, const Text& text);
// The empty text when there is no such item or cell.
Text ListViewGetItemText(const WindowDescription& window, const Text& unit, int item, int column);

// The unit's window (null for a timer, an unknown name, or no window); for
// tests that look at what Windows shows.
HWND UnitWindow(const WindowDescription& window, const Text& unit);

// Window classes and messages that tests use to look at a running program
// from outside.
inline const wchar_t kMainWindowClassName[] = L"LogcleanMainWindow";
inline const wchar_t kTransparentLabelClassName[] = L"LogcleanTransparentLabel";
// Each unit's control id (and timer id) is this plus its index in the
// description.
constexpr int kFirstUnitId = 1000;
// To the main window: wParam the unit's index, lParam an UnitProperty;
// returns the numeric property as ReadUnitProperty gives it.
constexpr UINT kQueryUnitMessage = WM_APP + 1;
// To a transparent label: returns its text colour.
constexpr UINT kLabelGetTextColorMessage = WM_APP + 2;
// To a transparent label: wParam the new text colour.
constexpr UINT kLabelSetTextColorMessage = WM_APP + 3;
// Style bits of a transparent label.
constexpr DWORD kLabelCentred = 0x0001;
constexpr DWORD kLabelWrapped = 0x0002;
