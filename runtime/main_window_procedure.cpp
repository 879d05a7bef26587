// The main window's procedure: one handler per message it answers itself.
#include "runtime/window_state.h"

#include "runtime/window_basics.h"

namespace {

void OnNcCreate(HWND window, LPARAM lParam)
{
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    if (creation->lpCreateParams != nullptr) {
        AttachState(window, static_cast<WindowState*>(creation->lpCreateParams));
    }
}

LRESULT OnQueryUnit(const WindowState& state, WPARAM index, LPARAM property)
{
    if (index >= state.units.size()) {
        return 0;
    }
    return static_cast<LRESULT>(ReadUnitNumber(state.units[index], static_cast<UnitProperty>(property)));
}

// True when the message was a unit's click.
bool OnCommand(const WindowState& state, WPARAM wParam)
{
    if (HIWORD(wParam) != BN_CLICKED || LOWORD(wParam) < kFirstUnitId) {
        return false;
    }
    const size_t index = LOWORD(wParam) - kFirstUnitId;
    if (index < state.units.size()) {
        const UnitState& unit = state.units[index];
        // A hidden button cannot be clicked, not even by a message.
        if (unit.description->kind == UnitKind::Button && IsWindowVisible(unit.handle) &&
            unit.description->onEvent != nullptr) {
            unit.description->onEvent();
        }
    }
    return true;
}

// True when the timer was a unit's.
bool OnTimer(const WindowState& state, WPARAM id)
{
    if (id < kFirstUnitId || id - kFirstUnitId >= state.units.size()) {
        return false;
    }
    const UnitState& unit = state.units[id - kFirstUnitId];
    // A tick already queued when the timer was stopped is dropped.
    if (unit.interval > 0 && unit.description->onEvent != nullptr) {
        unit.description->onEvent();
    }
    return true;
}

void OnEraseBackground(HWND window, const WindowState& state, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, state.background);
}

// The frame allows neither, but a message could still ask.
bool RefusedSystemCommand(WPARAM command) { return (command & 0xFFF0) == SC_MAXIMIZE || (command & 0xFFF0) == SC_SIZE; }

void OnGetMinMaxInfo(const WindowState& state, MINMAXINFO* info)
{
    const POINT size = {state.description->outerWidth, state.description->outerHeight};
    info->ptMaxSize = info->ptMinTrackSize = info->ptMaxTrackSize = size;
}

void OnDestroy(HWND window, const WindowState* state)
{
    MarkClosed();
    if (state != nullptr) {
        for (size_t i = 0; i < state->units.size(); ++i) {
            KillTimer(window, kFirstUnitId + i);
        }
    }
    PostQuitMessage(0);
}

LRESULT CALLBACK MainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowState* state = AttachedState(window);
    switch (message) {
    case WM_NCCREATE:
        OnNcCreate(window, lParam);
        break;
    case kRunOnUiThreadMessage:
        RunCarriedWork(lParam);
        return 0;
    case kQueryUnitMessage:
        return state != nullptr ? OnQueryUnit(*state, wParam, lParam) : 0;
    case WM_COMMAND:
        if (state != nullptr && OnCommand(*state, wParam)) {
            return 0;
        }
        break;
    case WM_TIMER:
        if (state != nullptr && OnTimer(*state, wParam)) {
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        if (state != nullptr) {
            OnEraseBackground(window, *state, reinterpret_cast<HDC>(wParam));
            return 1;
        }
        break;
    case WM_SYSCOMMAND:
        if (RefusedSystemCommand(wParam)) {
            return 0;
        }
        break;
    case WM_GETMINMAXINFO:
        if (state != nullptr && state->description != nullptr) {
            OnGetMinMaxInfo(*state, reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        }
        break;
    case WM_CTLCOLORBTN:
        if (state != nullptr) {
            return reinterpret_cast<LRESULT>(state->background);
        }
        break;
    case WM_DESTROY:
        OnDestroy(window, state);
        return 0;
    case WM_NCDESTROY:
        // The controls are gone by now; their fonts and the brush can go.
        ReleaseState(window);
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool RegisterMainWindowClass()
{
    // IDI_APPLICATION, in the wide form: without UNICODE the header's macro
    // gives the narrow one.
    const HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
    return RegisterWindowClassOnce(kMainWindowClassName, MainWindowProcedure, icon);
}
