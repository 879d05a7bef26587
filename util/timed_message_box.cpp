#include "util/timed_message_box.h"

#include <climits>

#include "runtime/events.h"
#include "runtime/program.h"
#include "util/bytes_address.h"
#include "util/wide_text.h"

namespace {

constexpr int32_t kDefaultStyle = 0;
constexpr int32_t kDefaultTimeout = 5000;
constexpr int32_t kOwnerSearchLimit = 1000;
constexpr WORD kLanguage = 0;
constexpr int32_t kSearchLimitWhenNone = 31536000;
constexpr int kClassNameBuffer = 261;

using MessageBoxTimeoutFunction = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT, WORD, DWORD);

// user32 exports it without declaring it.
MessageBoxTimeoutFunction MessageBoxTimeout()
{
    static const MessageBoxTimeoutFunction function = [] {
        HMODULE user32 = GetModuleHandleA("user32.dll");
        FARPROC address = user32 != nullptr ? GetProcAddress(user32, "MessageBoxTimeoutA") : nullptr;
        if (address == nullptr) {
            FatalError("无法找到 user32.dll 中的函数 MessageBoxTimeoutA");
        }
        return reinterpret_cast<MessageBoxTimeoutFunction>(reinterpret_cast<void*>(address));
    }();
    return function;
}

bool Contains(const Text& text, const std::optional<Text>& part) { return !part || FindText(text, *part) != -1; }

}  // namespace

int32_t TimedMessageBox(const Text& message, std::optional<int32_t> style, const std::optional<Text>& caption,
                        std::optional<HWND> owner, std::optional<int32_t> timeout)
{
    if (!owner) {
        owner = FindProcessWindow(GetCurrentProcessId(), std::nullopt, std::nullopt, kOwnerSearchLimit);
    }
    const Text shownCaption = caption.value_or("友情提醒");
    const int result = MessageBoxTimeout()(*owner, message.c_str(), shownCaption.c_str(),
                                           static_cast<UINT>(style.value_or(kDefaultStyle)), kLanguage,
                                           static_cast<DWORD>(timeout.value_or(kDefaultTimeout)));
    return result - 1;
}

HWND FindProcessWindow(DWORD processId, const std::optional<Text>& title, const std::optional<Text>& className,
                       std::optional<int32_t> timeLimit, std::optional<bool> visibleOnly)
{
    const bool visible = visibleOnly.value_or(true);
    // Both readings as signed 32-bit numbers, subtracted exactly. That holds
    // across the tick count's wrap to 0 after 49.7 days, where the signed
    // values run on from -1 to 0. At its step past 2^31, 24.8 days after
    // start-up, elapsed comes out near -2^32: the limit cannot end that
    // search, and its one pass over the windows, which ends at the last
    // window, bounds it alone.
    const int64_t start = static_cast<int32_t>(GetTickCount());
    const int64_t limit = timeLimit && *timeLimit >= 0 ? *timeLimit : kSearchLimitWhenNone;
    HWND previous = nullptr;
    for (;;) {
        const int64_t elapsed = static_cast<int32_t>(GetTickCount()) - start;
        if (elapsed >= limit) {
            return nullptr;
        }
        HWND window = FindWindowExA(nullptr, previous, nullptr, nullptr);
        previous = window;
        if (window == nullptr) {
            return nullptr;
        }
        if (visible && !IsWindowVisible(window)) {
            continue;
        }
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId && GetParent(window) == nullptr) {
            if (!title && !className) {
                return window;
            }
            if (Contains(GetWindowClassName(window), className) && Contains(GetWindowTitle(window), title)) {
                return window;
            }
        }
        ProcessEvents();
    }
}

Text GetWindowClassName(HWND window)
{
    Text buffer = MakeSpaces(kClassNameBuffer);
    // Without a class name the blanks of the buffer would pass for one.
    if (GetClassNameA(window, buffer.data(), kClassNameBuffer - 1) == 0) {
        return Text();
    }
    return Text(buffer.c_str());
}

ByteArray GetWindowTextBytes(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    if (length <= 0 || length > INT_MAX / 2 - 1) {
        return ByteArray();
    }
    ByteArray buffer = MakeZeroBytes((length + 1) * 2);
    GetWindowTextW(window, reinterpret_cast<LPWSTR>(BytesDataAddressOrNull(buffer)), length + 1);
    return buffer;
}

Text GetWindowTitle(HWND window) { return WideToText(GetWindowTextBytes(window)); }
