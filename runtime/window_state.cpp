// The state attached to the main window.
#include "runtime/window_state.h"

// Stores the WindowState pointer in the window's user data, where AttachedState reads it back,
// ReleaseState frees it with its fonts and brush, and FindUnit searches its units by name.
void AttachState(HWND window, WindowState* state)
{
    state->handle = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
}

WindowState* AttachedState(HWND window)
{
    return reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void ReleaseState(HWND window)
{
    WindowState* state = AttachedState(window);
    if (state == nullptr) {
        return;
    }
    for (const auto& font : state->fonts) {
        DeleteObject(font.second);
    }
    DeleteObject(state->background);
    // Cleared before the delete, so a later AttachedState gives null instead of a dangling
    // pointer.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    delete state;
}

UnitState* FindUnit(const WindowDescription& window, const Text& name)
{
    HWND handle = MainWindowHandle();
    if (handle == nullptr || MainWindowClosed()) {
        return nullptr;
    }
    WindowState* state = AttachedState(handle);
    // Compares addresses, not contents: an equal copy of the description finds no unit.
    if (state == nullptr || state->description != &window) {
        return nullptr;
    }
    for (UnitState& unit : state->units) {
        if (unit.description->name == name) {
            return &unit;
        }
    }
    return nullptr;
}
