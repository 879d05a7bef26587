// The main window's state, attached to the window, and what the sources of
// the window share. UI thread only, unless a declaration says otherwise.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "runtime/window.h"

struct UnitState {
    const UnitDescription* description = nullptr;
    size_t index = 0;       // in the description; its control and timer id is kFirstUnitId + index
    HWND handle = nullptr;  // none for a timer
    int interval = 0;
    int minimum = 0;
    int maximum = 0;
    int position = 0;
};

struct WindowState {
    const WindowDescription* description = nullptr;
    HWND handle = nullptr;
    HBRUSH background = nullptr;
    // One font object per distinct font, shared by the units that use it.
    std::vector<std::pair<const FontDescription*, HFONT>> fonts;
    std::vector<UnitState> units;
};

// ---- ui_thread.cpp: the window's life as every thread sees it, and work
// carried to the UI thread

// Loading begins on the calling thread, the UI thread from then on.
void BeginLoading();
// The units are made: from now on the unit operations reach the window.
void FinishLoading(HWND window);
// The window is being destroyed; any thread sees it closed from now on.
void MarkClosed();

// Runs work on the UI thread, the calling thread waiting for it; once the
// window has been closed, not at all. Any thread.
void OnUiThread(const std::function<void()>& work);
// To the main window: lParam points to the std::function that OnUiThread
// carries to the UI thread.
constexpr UINT kRunOnUiThreadMessage = WM_APP + 100;
void RunCarriedWork(LPARAM work);

// ---- window_state.cpp: the state attached to the window

// Attaches the state to the window at its creation (WM_NCCREATE).
void AttachState(HWND window, WindowState* state);
// The state attached to the window; null before WM_NCCREATE and after
// WM_NCDESTROY.
WindowState* AttachedState(HWND window);
// Releases the state and what it holds; the window's controls are gone.
void ReleaseState(HWND window);

// The unit of the loaded, still open window, or null.
UnitState* FindUnit(const WindowDescription& window, const Text& name);

// ---- unit_properties.cpp

// A progress bar value as the runtime keeps it: within 0..32767, whatever
// was written.
int ClampToProgressRange(long long value);
void ShowProgress(const UnitState& unit);
// Starts, changes or stops a timer unit of the window; the interval it runs
// with already does not restart its period.
void SetTimerInterval(HWND window, UnitState& unit, long long value);
long long ReadUnitNumber(const UnitState& unit, UnitProperty property);

// ---- list_view.cpp

// Colours and columns of a new report list view.
void SetUpListView(HWND list, const UnitDescription& unit);

// ---- main_window_procedure.cpp

// Registers the main window's class once; false when that fails.
bool RegisterMainWindowClass();
