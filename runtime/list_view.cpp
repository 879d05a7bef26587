// The report list view unit: its columns, items and cells.
#include "runtime/window_state.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "runtime/gbk.h"

namespace {

// A cell is read into a buffer that doubles while the text fills it, up to
// this many characters; a longer cell comes back cut. The list view tells
// no cell's length, and the cap keeps one huge cell, or a list view that
// always fills the buffer, from taking memory without end. The program's
// cells, file names and paths, stay far below it.
constexpr size_t kMaxCellCharacters = size_t{1} << 20;

// The list view unit's window, or null.
HWND ListView(const WindowDescription& window, const Text& unit)
{
    const UnitState* target = FindUnit(window, unit);
    return target != nullptr && target->description->kind == UnitKind::ListView ? target->handle : nullptr;
}

}  // namespace

void SetUpListView(HWND list, const UnitDescription& unit)
{
    SendMessageW(list, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(RGB(0, 0, 0)));
    SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(RGB(255, 255, 255)));
    SendMessageW(list, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(RGB(255, 255, 255)));
    for (size_t i = 0; i < unit.columns.size(); ++i) {
        std::wstring title = GbkToWide(unit.columns[i].title);
        LVCOLUMNW column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = LVCFMT_LEFT;
        column.cx = unit.columns[i].width;
        column.pszText = title.data();
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

void ListViewDeleteAll(const WindowDescription& window, const Text& unit)
{
    OnUiThread([&] {
        if (HWND list = ListView(window, unit)) {
            SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
        }
    });
}

int ListViewInsertItem(const WindowDescription& window, const Text& unit)
{
    int index = -1;
    OnUiThread([&] {
        if (HWND list = ListView(window, unit)) {
            wchar_t empty[1] = {L'\0'};
            LVITEMW item = {};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
            item.pszText = empty;
            index = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        }
    });
    return index;
}

void ListViewSetItemText(const WindowDescription& window, const Text& unit, int item, int column, const Text& text)
{
    OnUiThread([&] {
        if (HWND list = ListView(window, unit)) {
            std::wstring wide = GbkToWide(text);
            LVITEMW cell = {};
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
        if (list == nullptr || item < 0 || item >= SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) {
            return;
        }
        for (size_t size = 256;; size *= 2) {
            std::wstring buffer(size, L'\0');
            LVITEMW cell = {};
            cell.iSubItem = column;
            cell.pszText = buffer.data();
            cell.cchTextMax = static_cast<int>(size);
            const LRESULT length =
                SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
            if (length < static_cast<LRESULT>(size) - 1 || size >= kMaxCellCharacters) {
                buffer.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
                value = WideToGbk(buffer);
                return;
            }
        }
    });
    return value;
}
