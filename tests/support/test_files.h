// Files in the test's own data directory (LOGCLEAN_TEST_DATA), named by their
// Unix paths, among them the database files of the stand-in's server model,
// which are real files on disk. Unix paths are UTF-8, the bytes the file
// system has (tests/support/environment.h).
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/standin_support.h"

// Unix path of a file in the test's data directory.
std::string TestDataPath(const std::string& name);

// The path as a Windows program names the file, and as the server reports
// it: under Wine the Unix root is drive Z:, so "/d/x.mdf" is "Z:\d\x.mdf".
// In GBK, as a Chinese SQL Server answers the tool, and as the tool's texts
// hold it.
std::string DrivePath(const std::string& unixPath);

// Makes the file size bytes long (sparse); a failure fails the test.
void MakeFile(const std::string& unixPath, long long size);

// The file's size in bytes; -1 when there is none.
long long FileSize(const std::string& unixPath);

// The model database's data file (288 pages) and log file (128 pages).
constexpr long long kDataFileBytes = 2359296;
constexpr long long kLogFileBytes = 1048576;

// A file of a database of the server model, kept at unixPath and reported
// by the server as its DrivePath (given as bytes: GBK is no UTF-8).
standin::Json ModelFile(const std::string& name, const std::string& unixPath);

#ifdef _WIN32
// A file for a test that hands the tool code its path as narrow text, which
// the tool takes in the ANSI code page: the path as this process opens it,
// and the same in that code page. In the test's data directory when the
// code page holds that directory's path, as it holds any ASCII one; else in
// a directory of the test's own on drive C:. A tree below 下载 is beyond
// code page 1252, as it would be on a Windows of that code page, while C:
// lies in the Wine prefix and has an ASCII path wherever the tree is.
struct AnsiPathFile {
    std::filesystem::path local;
    std::string ansi;
};
AnsiPathFile AnsiTestFile(const std::string& name);

// MakeFile for a path as this process opens it.
void MakeLocalFile(const std::filesystem::path& path, long long size);
#endif
