#include "runtime/label.h"

#include <string>

#include "runtime/window.h"
#include "runtime/window_basics.h"

namespace {

struct LabelState {
    COLORREF textColor = 0;
    HFONT font = nullptr;
};

LabelState* State(HWND label) { return reinterpret_cast<LabelState*>(GetWindowLongPtrW(label, GWLP_USERDATA)); }

// The parent paints what lies beneath the label; the label then draws its
// text on top. Repainting only the label would draw the new text over the old.
void RedrawBeneath(HWND label)
{
    HWND parent = GetParent(label);
    RECT rect;
    GetWindowRect(label, &rect);
    if (parent == nullptr) {
        RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return;
    }
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    RedrawWindow(parent, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void Paint(HWND label)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(label, &paint);
    const LabelState* state = State(label);
    const std::wstring text = WindowTextOf(label);

    if (!text.empty() && state != nullptr) {
        const UINT format = LabelTextFormat(label);
        RECT client;
        GetClientRect(label, &client);
        HGDIOBJ oldFont = state->font != nullptr ? SelectObject(dc, state->font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, state->textColor);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
        if (oldFont != nullptr) {
            SelectObject(dc, oldFont);
        }
    }
    EndPaint(label, &paint);
}

LRESULT CALLBACK LabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrW(label, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new LabelState()));
        break;
    case WM_NCDESTROY:
        delete State(label);
        SetWindowLongPtrW(label, GWLP_USERDATA, 0);
        break;
    case WM_ERASEBKGND:
        return 1;  // no background of its own
    case WM_PAINT:
        Paint(label);
        return 0;
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcW(label, message, wParam, lParam);
        RedrawBeneath(label);
        return result;
    }
    case WM_SETFONT:
        if (LabelState* state = State(label)) {
            state->font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam) != 0) {
                RedrawBeneath(label);
            }
        }
        return 0;
    case WM_GETFONT: {
        const LabelState* state = State(label);
        return reinterpret_cast<LRESULT>(state != nullptr ? state->font : nullptr);
    }
    case kLabelGetTextColorMessage: {
        const LabelState* state = State(label);
        return state != nullptr ? static_cast<LRESULT>(state->textColor) : 0;
    }
    case kLabelSetTextColorMessage:
        if (LabelState* state = State(label)) {
            state->textColor = static_cast<COLORREF>(wParam);
            RedrawBeneath(label);
        }
        return 0;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    default:
        break;
    }
    return DefWindowProcW(label, message, wParam, lParam);
}

}  // namespace

UINT LabelTextFormat(HWND label)
{
    const LONG_PTR style = GetWindowLongPtrW(label, GWL_STYLE);
    // An ampersand is an ordinary character here.
    UINT format = DT_NOPREFIX;
    format |= (style & kLabelCentred) ? DT_CENTER : DT_LEFT;
    format |= (style & kLabelWrapped) ? (DT_WORDBREAK | DT_TOP) : (DT_SINGLELINE | DT_VCENTER);
    return format;
}

bool RegisterTransparentLabelClass() { return RegisterWindowClassOnce(kTransparentLabelClassName, LabelProc); }
