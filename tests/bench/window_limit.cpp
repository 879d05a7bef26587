// The start's second baseline, the limit of this window: a plain Win32
// program that spends what any program showing the main window must and
// nothing more. OLE and an ODBC 3 environment are initialised, comctl32 for
// the progress bar and the list view; the window is built as the main window
// is (class, frame, size, position), with its progress bar, its transparent
// labels in their fonts, its two buttons and its report list view, then
// shown. No settings, no connect, no thread.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <sql.h>
#include <sqlext.h>

#include "tests/bench/baseline_window.h"

namespace {

const wchar_t kLabelClassName[] = L"LogcleanWindowLimitLabel";
const wchar_t kFontFace[] = L"新宋体";
// The main window's control ids: 1000 plus the unit's index (1000 is its
// timer, which has no window).
constexpr int kProgressId = 1001;
constexpr int kFirstLabelId = 1002;
constexpr int kFirstButtonId = 1006;
constexpr int kListId = 1008;
// A label's style bits, as the main window's labels have them.
constexpr DWORD kCentred = 0x0001;
constexpr DWORD kWrapped = 0x0002;

HBRUSH background;

HMENU Id(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

HFONT MakeFont(int height, int weight)
{
    LOGFONTW font = {};
    font.lfHeight = -height;
    font.lfWeight = weight;
    font.lfCharSet = GB2312_CHARSET;
    font.lfOutPrecision = OUT_STROKE_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = DRAFT_QUALITY;
    font.lfPitchAndFamily = FF_MODERN | FIXED_PITCH;
    lstrcpynW(font.lfFaceName, kFontFace, LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

// Draws its text, in its font, over what the parent painted beneath it.
LRESULT CALLBACK LabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        SetWindowLongPtrW(label, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
        return 0;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(label, &paint);
        // The texts it is given are short.
        wchar_t text[256];
        const int length = GetWindowTextW(label, text, 256);
        if (length > 0) {
            const LONG_PTR style = GetWindowLongPtrW(label, GWL_STYLE);
            UINT format = DT_NOPREFIX | ((style & kCentred) ? DT_CENTER : DT_LEFT);
            format |= (style & kWrapped) ? (DT_WORDBREAK | DT_TOP) : (DT_SINGLELINE | DT_VCENTER);
            RECT client;
            GetClientRect(label, &client);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(GetWindowLongPtrW(label, GWLP_USERDATA)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            DrawTextW(dc, text, length, &client, format);
            SelectObject(dc, old);
        }
        EndPaint(label, &paint);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(label, message, wParam, lParam);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, background);
        return 1;
    }
    case WM_CTLCOLORBTN:
        return reinterpret_cast<LRESULT>(background);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hIcon = icon;
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) != 0;
}

HWND Child(HWND parent, DWORD extendedStyle, const wchar_t* className, const wchar_t* text, DWORD style, int id,
           int left, int top, int width, int height)
{
    return CreateWindowExW(extendedStyle, className, text, WS_CHILD | style, left, top, width, height, parent, Id(id),
                           GetModuleHandleW(nullptr), nullptr);
}

void Label(HWND parent, int id, int left, int top, int width, int height, const wchar_t* text, HFONT font, DWORD layout)
{
    HWND label =
        Child(parent, WS_EX_TRANSPARENT, kLabelClassName, text, WS_VISIBLE | layout, id, left, top, width, height);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void Button(HWND parent, int id, int left, const wchar_t* text, HFONT font, DWORD visible)
{
    const DWORD style = visible | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER;
    HWND button = Child(parent, 0, L"BUTTON", text, style, id, left, 264, 248, 64);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void FileList(HWND parent)
{
    HWND list = Child(parent, 0, WC_LISTVIEWW, L"", WS_VISIBLE | WS_TABSTOP | LVS_REPORT, kListId, 545, 56, 552, 104);
    SendMessageW(list, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(RGB(0, 0, 0)));
    SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(RGB(255, 255, 255)));
    SendMessageW(list, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(RGB(255, 255, 255)));
    const struct {
        const wchar_t* title;
        int width;
    } columns[] = {{L"序号", 40}, {L"数据库文件名", 120}, {L"文件对应目录", 420}, {L"文件大小", 50}, {L"", 50}};
    for (int i = 0; i < 5; ++i) {
        LVCOLUMNW column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = LVCFMT_LEFT;
        column.cx = columns[i].width;
        // Only read: the list view copies the title.
        column.pszText = const_cast<wchar_t*>(columns[i].title);
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (FAILED(OleInitialize(nullptr))) {
        return 1;
    }
    SQLHENV environment = SQL_NULL_HENV;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)),
                  SQL_IS_INTEGER);

    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    if (!RegisterWindowClass(kWindowLimitClassName, WindowProc, LoadIconW(nullptr, MAKEINTRESOURCEW(32512))) ||
        !RegisterWindowClass(kLabelClassName, LabelProc, nullptr)) {
        return 1;
    }
    background = CreateSolidBrush(RGB(236, 236, 236));
    HWND window = CreateBaselineWindow(kWindowLimitClassName);
    if (window == nullptr) {
        return 1;
    }

    HWND progress = Child(window, 0, PROGRESS_CLASSW, L"", 0, kProgressId, 8, 64, 512, 8);
    SendMessageW(progress, PBM_SETRANGE32, 0, 100);
    SendMessageW(progress, PBM_SETPOS, 0, 0);
    // Each font is made once; the status label and the buttons share one.
    HFONT bold21 = MakeFont(21, FW_BOLD);
    HFONT normal29 = MakeFont(29, FW_NORMAL);
    HFONT bold24 = MakeFont(24, FW_BOLD);
    HFONT bold28 = MakeFont(28, FW_BOLD);
    Label(window, kFirstLabelId, 24, 88, 480, 80, L"请先单击环境初始化，获取信息", bold21, kCentred | kWrapped);
    Label(window, kFirstLabelId + 1, 144, 170, 416, 64, L"", normal29, kWrapped);
    Label(window, kFirstLabelId + 2, 8, 0, 512, 56, L"全功能SQLserver数据库清理工具-ZEMA", bold24, kCentred);
    Label(window, kFirstLabelId + 3, 0, 170, 136, 64, L"", bold28, 0);
    Button(window, kFirstButtonId, 147, L" 环境初始化\r\n获取日志大小", bold21, WS_VISIBLE);
    Button(window, kFirstButtonId + 1, 146, L"清理数据库日志", bold21, 0);
    FileList(window);

    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    OleUninitialize();
    return 0;
}
