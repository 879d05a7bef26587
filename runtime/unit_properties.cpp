// The properties of the window's units, written and read from any thread.
#include "runtime/window_state.h"

#include <commctrl.h>

#include <algorithm>

#include "runtime/gbk.h"
#include "runtime/window_basics.h"

namespace {

// Upper end for a stored minimum, maximum or position; the lower end is 0.
constexpr int kProgressRangeLimit = 32767;

// The window of a unit that shows a caption, or null.
HWND CaptionWindow(const WindowDescription& window, const Text& unit)
{
    const UnitState* target = FindUnit(window, unit);
    return target != nullptr && target->description->kind != UnitKind::ListView ? target->handle : nullptr;
}

// Expects to run on the UI thread, inside work passed to OnUiThread. A property that does not
// belong to the unit's kind is dropped without a report.
void WriteUnitNumber(UnitState& unit, UnitProperty property, long long value)
{
    const UnitKind kind = unit.description->kind;
    switch (property) {
    case UnitProperty::Interval:
        if (kind == UnitKind::Timer) {
            SetTimerInterval(MainWindowHandle(), unit, value);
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
            // The three bounds share one path: the reference picks the field, and the whole bar is
            // then sent again. A minimum above the maximum is stored as it is; ShowProgress copes
            // with it.
            int& field = property == UnitProperty::Minimum   ? unit.minimum
                         : property == UnitProperty::Maximum ? unit.maximum
                                                             : unit.position;
            field = ClampToProgressRange(value);
            ShowProgress(unit);
        }
        break;
    case UnitProperty::TextColor:
        if (kind == UnitKind::TransparentLabel) {
            SendMessageW(unit.handle, kLabelSetTextColorMessage, static_cast<WPARAM>(value), 0);
        }
        break;
    // A caption is text and goes through the Text overload of WriteUnitProperty, so a number
    // written to it changes nothing.
    case UnitProperty::Caption:
        break;
    }
}

}  // namespace

// Clamps before narrowing, so a large value cannot wrap: 4294967297 gives 32767, where a bare cast
// to int would give 1. A value of -5 gives 0.
int ClampToProgressRange(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, 0, kProgressRangeLimit));
}

// Only the shown position is limited, not unit.position. With a range of 0 to 100 and a position
// of 150 the bar gets 100, and raising the maximum to 200 later makes it show 150.
void ShowProgress(const UnitState& unit)
{
    // The range goes first because the control fits a new position into the range it has at that
    // moment.
    SendMessageW(unit.handle, PBM_SETRANGE32, static_cast<WPARAM>(unit.minimum), static_cast<LPARAM>(unit.maximum));
    // A position beyond the maximum shows as a full bar.
    const int shown = std::clamp(unit.position, unit.minimum, std::max(unit.minimum, unit.maximum));
    SendMessageW(unit.handle, PBM_SETPOS, static_cast<WPARAM>(shown), 0);
}

void SetTimerInterval(HWND window, UnitState& unit, long long value)
{
    // Zero and negative values both mean a stopped timer; larger values are cut to
    // USER_TIMER_MAXIMUM, which fits an int.
    const int interval = value > 0 ? static_cast<int>(std::min<long long>(value, USER_TIMER_MAXIMUM)) : 0;
    if (interval == unit.interval) {
        return;  // the running period is not restarted
    }
    const UINT_PTR id = kFirstUnitId + unit.index;
    if (interval == 0) {
        KillTimer(window, id);
    } else {
        // SetTimer with an id already in use on this window replaces that timer, so a changed
        // period needs no KillTimer first.
        SetTimer(window, id, static_cast<UINT>(interval), nullptr);
    }
    unit.interval = interval;
}

long long ReadUnitNumber(const UnitState& unit, UnitProperty property)
{
    const UnitKind kind = unit.description->kind;
    switch (property) {
    case UnitProperty::Interval:
        return unit.interval;
    case UnitProperty::Visible:
        // Reads the unit's own style bit. IsWindowVisible would also depend on the parent and
        // report 0 while the main window is hidden.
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

void WriteUnitProperty(const WindowDescription& window, const Text& unit, UnitProperty property, long long value)
{
    // Capturing by reference works because OnUiThread returns only after the work has run or been
    // dropped.
    OnUiThread([&] {
        if (UnitState* target = FindUnit(window, unit)) {
            WriteUnitNumber(*target, property, value);
        }
    });
}

void WriteUnitProperty(const WindowDescription& window, const Text& unit, UnitProperty property, const Text& value)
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
    // Stays 0 when the work is dropped or no unit has that name, so a caller cannot tell this from
    // a real 0.
    long long value = 0;
    OnUiThread([&] {
        if (const UnitState* target = FindUnit(window, unit)) {
            value = ReadUnitNumber(*target, property);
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

HWND UnitWindow(const WindowDescription& window, const Text& unit)
{
    HWND handle = nullptr;
    OnUiThread([&] {
        if (const UnitState* target = FindUnit(window, unit)) {
            handle = target->handle;
        }
    });
    return handle;
}
