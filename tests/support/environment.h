// Environment variables and paths as the tests carry them: as UTF-8, the
// bytes a Unix path has on the file system, in both builds. Under Wine the
// narrow environment is in the process's ANSI code page, which turns a tree
// below 下载 into GBK bytes under code page 936 and cannot hold it at all
// under 1252; the Windows build reads the wide one instead.
#pragma once

#include <optional>
#include <string>

// The variable's value in UTF-8; none when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

// UTF-8 text in GBK, the code page in which a Chinese SQL Server answers the
// tool; a character GBK cannot hold becomes "?", as the server gives it.
std::string Utf8ToGbk(const std::string& utf8);

#ifdef _WIN32
std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const std::wstring& wide);
#endif
