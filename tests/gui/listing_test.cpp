// The file listing and the elapsed-time count of the log shrink on the
// tool's own main window in this process, against the stand-in's server
// model with real files in the test's data directory.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/listing.h"
#include "app/main_window.h"
#include "app/state.h"
#include "app/texts.h"
#include "runtime/window.h"
#include "tests/gui/gui_support.h"
#include "tests/support/messages.h"
#include "tests/support/process_threads.h"
#include "tests/support/standin_support.h"
#include "tests/support/test_files.h"

namespace {

using standin::Json;

const char kDataName[] = "Brenvalottidb";
const char kLogName[] = "BrenvalottiDB_log";

Text ElapsedText(int count) { return kElapsedTextBefore + ToText(count) + kElapsedTextAfter; }

// The count in an elapsed-time text, or 0 for any other text.
int ElapsedCount(const Text& text)
{
    const Text before = kElapsedTextBefore;
    if (text.compare(0, before.size(), before) != 0) return 0;
    const int count = std::atoi(text.c_str() + before.size());
    return text == ElapsedText(count) ? count : 0;
}

BOOL CALLBACK CloseOwnBox(HWND window, LPARAM)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && std::wstring(className) == kMessageBoxClass) {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    return TRUE;
}

// Off the UI thread: notes each new caption of the status label and closes
// the shrink's message box as soon as it is up, so a click returns quickly.
class StatusRecorder {
public:
    StatusRecorder()
        : thread_([this] {
              while (!stop_) {
                  const Text status = ReadUnitText(MainWindow(), kStatusLabel, UnitProperty::Caption);
                  {
                      std::lock_guard<std::mutex> lock(mutex_);
                      if (seen_.empty() || seen_.back() != status) seen_.push_back(status);
                  }
                  EnumWindows(CloseOwnBox, 0);
                  Sleep(10);
              }
              done_ = true;
          })
    {
    }
    // Its reads are carried out on the UI thread, so that thread pumps
    // until the recorder has stopped.
    ~StatusRecorder()
    {
        stop_ = true;
        PumpUntil([this] { return done_.load(); });
        thread_.join();
    }
    std::vector<Text> Seen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::vector<Text> seen_;
    std::thread thread_;
};

class ListingWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataPath_ = TestDataPath("Brenvalottidb.mdf");
        logPath_ = TestDataPath("Brenvalottidb_log.ldf");
        MakeFile(dataPath_, kDataFileBytes);
        MakeFile(logPath_, kLogFileBytes);
        filesQuery = SQL_NULL_HSTMT;
        dataFilePath.clear();
        logFilePath.clear();
    }
    void TearDown() override
    {
        CloseMainWindow();
        delete database;
        database = nullptr;
        filesQuery = SQL_NULL_HSTMT;
    }

    // The model's database; sysfiles takes the query's answer keys.
    Json Scenario(const Json& files, const Json& sysfiles = Json::object()) const
    {
        Json db = {{"name", "Brenvalottidb"}, {"files", files}};
        if (!sysfiles.empty()) db["sysfiles"] = sysfiles;
        return {{"databases", Json::array({db})}};
    }
    Json BothFiles() const { return Json::array({ModelFile(kDataName, dataPath_), ModelFile(kLogName, logPath_)}); }
    static Json Failing() { return {{"rc", -1}, {"diagnostics", {{{"state", "42S02"}, {"message", "no"}}}}}; }

    // Loads the window, waits for the connect and lists the files.
    void LoadAndList(const Json& scenario)
    {
        standin::WriteScenario(scenario);
        standin::ClearJournal();
        connectState = 0;
        database = new OdbcDatabase();
        LoadStartWindow(MainWindow());
        ASSERT_TRUE(PumpUntil([] { return connectState == 1; })) << "connected";
        Click(kInitButton);
        ASSERT_TRUE(PumpUntil(FileListingEnded, 10000)) << "the listing has ended";
    }

    static Text Status() { return ReadUnitText(MainWindow(), kStatusLabel, UnitProperty::Caption); }
    static Text Cell(int item, int column) { return ListViewGetItemText(MainWindow(), kFileListUnit, item, column); }
    static int ItemCount()
    {
        return static_cast<int>(SendMessageW(UnitWindow(MainWindow(), kFileListUnit), LVM_GETITEMCOUNT, 0, 0));
    }
    static void Click(const char* button) { SendMessageW(UnitWindow(MainWindow(), button), BM_CLICK, 0, 0); }

    std::string dataPath_;
    std::string logPath_;
};

// ---------------------------------------------------------------- the listing

struct ListingCase {
    const char* name;
    int files;  // of the model's two, in order: data file, log file
    bool queryFails;
    int items;
    const char* sizeText;
};

class Listing : public ListingWindow, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(Listing, FillsTheListAndShowsTheSizesWithTheResultText)
{
    const ListingCase& c = GetParam();
    const Json both = BothFiles();
    Json files = Json::array();
    for (int i = 0; i < c.files; ++i) files.push_back(both[i]);
    LoadAndList(Scenario(files, c.queryFails ? Failing() : Json::object()));

    const std::string paths[] = {DrivePath(dataPath_), DrivePath(logPath_)};
    const char* const names[] = {kDataName, kLogName};
    const char* const pages[] = {"288", "128"};
    ASSERT_EQ(ItemCount(), c.items);
    for (int item = 0; item < c.items; ++item) {
        SCOPED_TRACE("item " + std::to_string(item));
        EXPECT_EQ(Cell(item, 0), ToText(item + 1));
        EXPECT_EQ(Cell(item, 1), names[item]);
        EXPECT_EQ(Cell(item, 2), paths[item]);
        EXPECT_EQ(Cell(item, 3), pages[item]) << "pages, not bytes";
        EXPECT_EQ(Cell(item, 4), "");
    }
    EXPECT_EQ(dataFilePath, c.items > 0 ? paths[0] : "");
    EXPECT_EQ(logFilePath, c.items > 1 ? paths[1] : "");
    EXPECT_EQ(ReadUnitText(MainWindow(), kSizeCaptionLabel, UnitProperty::Caption), kSizeCaptionText);
    EXPECT_EQ(ReadUnitText(MainWindow(), kSizeTextLabel, UnitProperty::Caption), c.sizeText);
    // Nothing listed is no result: the label says so in red.
    EXPECT_EQ(Status(), c.items > 0 ? kListingDoneText : kListingFailedText);
    EXPECT_EQ(ReadUnitProperty(MainWindow(), kStatusLabel, UnitProperty::TextColor), c.items > 0 ? 0xFF00 : 0xFF);
    EXPECT_EQ(filesQuery.load() == SQL_NULL_HSTMT, c.queryFails);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Listing,
    ::testing::Values(ListingCase{"DataAndLog", 2, false, 2, "数据库大小：2.25 MB\r\n数据库日志大小：1.00 MB"},
                      ListingCase{"OnlyOneRow", 1, false, 1, "数据库大小：2.25 MB\r\n数据库日志大小：0"},
                      ListingCase{"NoRow", 0, false, 0, "数据库大小：0\r\n数据库日志大小：0"},
                      ListingCase{"QueryFails", 2, true, 0, "数据库大小：0\r\n数据库日志大小：0"}),
    [](const ::testing::TestParamInfo<ListingCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the elapsed-time count

// Once the listing has ended, with its handle or without, nobody waits for
// it: the click's worker ends at its first test and writes nothing.
class ElapsedTimeAfterTheListing : public ListingWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(ElapsedTimeAfterTheListing, WritesNoCount)
{
    const bool queryFails = GetParam();
    LoadAndList(Scenario(BothFiles(), queryFails ? Failing() : Json::object()));
    ASSERT_EQ(filesQuery.load() == SQL_NULL_HSTMT, queryFails);
    StatusRecorder recorder;
    const int threadsBefore = ProcessThreadCount();
    Click(kCleanLogButton);
    EXPECT_EQ(Status(), kShrinkHintText);
    // The worker's thread has come and gone: it can write nothing later.
    EXPECT_TRUE(PumpUntil([&] { return ProcessThreadCount() <= threadsBefore; }, 10000))
        << ProcessThreadCount() << " threads, " << threadsBefore << " before the click";
    EXPECT_EQ(Status(), kShrinkHintText);
    for (const Text& status : recorder.Seen()) EXPECT_EQ(ElapsedCount(status), 0) << status;
}

INSTANTIATE_TEST_SUITE_P(Listings, ElapsedTimeAfterTheListing, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "QueryFailed" : "QueryHasItsHandle";
                         });

}  // namespace
