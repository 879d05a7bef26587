// System DLL functions bound at their first call. A DLL that the start does
// not need is then loaded when the program first needs it, not at every start
// (shlwapi and oleaut32, with what they load, cost every start several
// milliseconds under Wine). A function that cannot be bound is a fatal fault
// of the runtime: an error box and exit code -1.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>

// The function's address, as the generic function pointer type; ends the
// process as above when there is none.
using AnySystemFunction = void (*)();
AnySystemFunction BindSystemFunction(const wchar_t* dll, const char* name);

template <typename Signature>
class SystemFunction;

// Declared with the type of the system's own declaration, for example
// SystemFunction<decltype(StrFormatByteSize64A)>. Safe to call from any
// thread; constant-initialised, so usable from static initialisers too.
template <typename Result, typename... Arguments>
class SystemFunction<Result(Arguments...)> {
public:
    using Pointer = Result (*)(Arguments...);

    constexpr SystemFunction(const wchar_t* dll, const char* name) : dll_(dll), name_(name) {}
    SystemFunction(const SystemFunction&) = delete;
    SystemFunction& operator=(const SystemFunction&) = delete;

    Result operator()(Arguments... arguments) const
    {
        Pointer function = function_.load(std::memory_order_acquire);
        if (function == nullptr) {
            // Two threads may both bind it; they get the same address.
            function = reinterpret_cast<Pointer>(BindSystemFunction(dll_, name_));
            function_.store(function, std::memory_order_release);
        }
        return function(arguments...);
    }

private:
    const wchar_t* dll_;
    const char* name_;
    mutable std::atomic<Pointer> function_{nullptr};
};
