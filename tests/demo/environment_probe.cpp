// Prints "probed" and then the name of every process of this Wine session
// whose Windows environment holds the variable given as the argument. A
// process started by another gets its parent's Windows environment, which
// /proc does not show.
#include <windows.h>
#include <winternl.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// RTL_USER_PROCESS_PARAMETERS.Environment on x86_64.
constexpr size_t kEnvironmentOffset = 0x80;

bool HoldsVariable(HANDLE process, const std::wstring& prefix)
{
    PROCESS_BASIC_INFORMATION basic = {};
    PEB peb = {};
    void* environment = nullptr;
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0 ||
        !ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) ||
        !ReadProcessMemory(process, reinterpret_cast<char*>(peb.ProcessParameters) + kEnvironmentOffset, &environment,
                           sizeof environment, nullptr)) {
        return false;
    }
    // The block, up to its empty entry, a page at a time: the next page may
    // not be mapped.
    std::wstring block;
    auto* at = static_cast<char*>(environment);
    constexpr size_t kPage = 4096;
    wchar_t page[kPage / sizeof(wchar_t)];
    while (block.find(std::wstring(2, L'\0')) == std::wstring::npos) {
        const size_t size = kPage - reinterpret_cast<uintptr_t>(at) % kPage;
        if (size % sizeof(wchar_t) != 0 || !ReadProcessMemory(process, at, page, size, nullptr)) {
            return false;
        }
        block.append(page, size / sizeof(wchar_t));
        at += size;
    }
    for (size_t entry = 0; block[entry] != L'\0'; entry = block.find(L'\0', entry) + 1) {
        if (_wcsnicmp(block.c_str() + entry, prefix.c_str(), prefix.size()) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    const std::string name = argv[1];
    const std::wstring prefix = std::wstring(name.begin(), name.end()) + L"=";
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 1;
    }
    std::printf("probed\n");
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID);
        if (process == nullptr) {
            continue;
        }
        if (HoldsVariable(process, prefix)) {
            std::printf("%ls\n", entry.szExeFile);
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    std::fflush(stdout);
    return 0;
}
