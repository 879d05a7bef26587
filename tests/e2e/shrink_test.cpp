// The program under Wine against the stand-in's server model, with real
// database files in the test's data directory: the file listing, the log
// shrink and what it reports, the elapsed-time count and closing the window
// during the shrink.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "runtime/window.h"
#include "tests/e2e/main_window_units.h"
#include "tests/e2e/program_driver.h"
#include "tests/support/messages.h"
#include "tests/support/process_threads.h"
#include "tests/support/standin_support.h"
#include "tests/support/test_files.h"

namespace {

using standin::Json;

const wchar_t kListingDoneText[] = L"已努力找到文件且为您计算好大小，请批阅。";
const wchar_t kListingFailedText[] = L"未能读取数据库文件列表，请确认数据库名称和权限。";
const wchar_t kHintText[] = L"请注意查看日志大小，小于50M，就别蹂躏了！";
const wchar_t kShrinkFailedText[] = L"数据库日志清理失败，请查看提示信息。";
const char kQuery[] = "select * from [Brenvalottidb].[dbo].[sysfiles]";
const char kDefaultBatch[] =
    "ALTER DATABASE BrenvalottiDB SET RECOVERY SIMPLE WITH NO_WAIT;"
    "ALTER DATABASE BrenvalottiDB SET RECOVERY SIMPLE;"
    "DBCC SHRINKFILE (N'BrenvalottiDB_log' , 11, TRUNCATEONLY);"
    "ALTER DATABASE BrenvalottiDB SET RECOVERY FULL WITH NO_WAIT;"
    "ALTER DATABASE BrenvalottiDB SET RECOVERY FULL;";

constexpr long long kShrunkBytes = 131072;

// A file of the model database with its sysfiles ids; group 0 holds the log.
Json File(int id, int group, const std::string& name, const std::string& unixPath)
{
    Json file = ModelFile(name, unixPath);
    file["fileid"] = id;
    file["groupid"] = group;
    return file;
}

// DrivePath as wide text: "/d/x.mdf" is L"Z:\d\x.mdf".
std::wstring DriveLetterPath(const std::string& unixPath)
{
    std::wstring path = WindowsPath(unixPath);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

class ShrinkProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataPath_ = TestDataPath("Brenvalottidb.mdf");
        logPath_ = TestDataPath("Brenvalottidb_log.ldf");
        MakeFile(dataPath_, kDataFileBytes);
        MakeFile(logPath_, kLogFileBytes);
    }

    // The database in full recovery, its log file one that a shrink in
    // simple recovery cuts down to kShrunkBytes.
    Json Database(const Json& extraFiles = Json::array(), const Json& sysfiles = Json::object()) const
    {
        Json files = Json::array({File(1, 1, "Brenvalottidb", dataPath_)});
        for (const Json& f : extraFiles) files.push_back(f);
        Json log = File(static_cast<int>(files.size()) + 1, 0, "BrenvalottiDB_log", logPath_);
        log["shrink_to"] = kShrunkBytes;
        files.push_back(log);
        Json db = {{"name", "Brenvalottidb"}, {"recovery", "FULL"}, {"files", files}};
        if (!sysfiles.empty()) db["sysfiles"] = sysfiles;
        return db;
    }

    void Start(const Json& scenario, const std::vector<std::wstring>& arguments = {})
    {
        standin::WriteScenario(scenario);
        standin::ClearJournal();
        program_ = std::make_unique<ProgramUnderTest>(arguments);
        ASSERT_TRUE(program_->Started());
        HWND window = program_->WaitForWindow(kMainWindowClassName);
        ASSERT_NE(window, nullptr);
        view_ = std::make_unique<MainWindowView>(window);
        ASSERT_TRUE(WaitUntil([] { return !standin::ReadCalls("SQLDriverConnect").empty(); }));
    }

    void TearDown() override
    {
        if (program_ != nullptr && program_->WaitForExit(0) == STILL_ACTIVE) {
            for (HWND box : program_->Windows(kMessageBoxClass)) PressMessageBoxButton(box);
            if (view_ != nullptr) PostMessageW(view_->Handle(), WM_CLOSE, 0, 0);
            if (program_->WaitForExit(10000) == STILL_ACTIVE) program_->Kill();
        }
    }

    // Clicks 按钮1 until the listing starts: the driver's answer to the
    // connect shows in the journal a moment before the program notes the
    // connection, and a click in between only starts the waiting display.
    void StartListing() const
    {
        ASSERT_TRUE(WaitUntil([&] {
            view_->Click(kInitButton);
            return view_->Visible(kCleanLogButton);
        }));
    }

    void List() const
    {
        StartListing();
        ASSERT_TRUE(WaitUntil([&] { return view_->Caption(kStatusLabel) == kListingDoneText; }));
    }

    // The caption is written before its colour: wait for both.
    bool WaitForStatus(const std::wstring& text, COLORREF color) const
    {
        return WaitUntil(
            [&] { return view_->Caption(kStatusLabel) == text && view_->TextColor(kStatusLabel) == color; });
    }

    HWND WaitForBox() const
    {
        HWND box = nullptr;
        WaitUntil([&] {
            const std::vector<HWND> boxes = program_->Windows(kMessageBoxClass);
            box = boxes.empty() ? nullptr : boxes.front();
            return box != nullptr;
        });
        return box;
    }

    // Clicks 按钮2 without waiting for its handler, which stays in the box.
    void ClickCleanLog() const
    {
        PostMessageW(view_->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(view_->Unit(kCleanLogButton)), BN_CLICKED),
                     reinterpret_cast<LPARAM>(view_->Unit(kCleanLogButton)));
    }

    // The one shrink batch the program ran.
    static standin::Batch ShrinkBatch()
    {
        const std::vector<standin::Batch> batches = standin::ReadBatches();
        EXPECT_EQ(batches.size(), 1u);
        return batches.empty() ? standin::Batch() : batches.front();
    }

    static std::vector<Json> Executed(const std::string& text)
    {
        std::vector<Json> found;
        for (const Json& call : standin::ReadCalls("SQLExecDirect"))
            if (standin::BytesOf(call["text"]) == text) found.push_back(call);
        return found;
    }

    std::string dataPath_;
    std::string logPath_;
    std::unique_ptr<ProgramUnderTest> program_;
    std::unique_ptr<MainWindowView> view_;
};

TEST_F(ShrinkProgram, ListsTheFilesThenShrinksTheLogAndShowsTheNewSize)
{
    Start({{"databases", Json::array({Database()})}});
    List();
    ASSERT_EQ(Executed(kQuery).size(), 1u);
    EXPECT_EQ(Executed(kQuery).front()["matched"], "sysfiles");
    // Sizes in pages, read although the server's drivers give the columns
    // only in increasing order and "size" comes before "name".
    EXPECT_EQ(view_->ListCell(kFileListUnit, 0, 1), L"Brenvalottidb");
    EXPECT_EQ(view_->ListCell(kFileListUnit, 0, 3), L"288");
    EXPECT_EQ(view_->ListCell(kFileListUnit, 1, 1), L"BrenvalottiDB_log");
    EXPECT_EQ(view_->ListCell(kFileListUnit, 1, 3), L"128");
    // The server's GBK bytes, shown as the characters of the path.
    EXPECT_EQ(view_->ListCell(kFileListUnit, 0, 2), DriveLetterPath(dataPath_));
    EXPECT_EQ(view_->ListCell(kFileListUnit, 1, 2), DriveLetterPath(logPath_));
    for (const Json& read : standin::ReadCalls("SQLGetData")) EXPECT_EQ(read["rc"], 0) << read.dump();
    EXPECT_EQ(view_->Caption(kSizeCaptionLabel), L"文件大小：");
    const std::wstring listed = view_->Caption(kSizeTextLabel);
    EXPECT_EQ(listed, L"数据库大小：2.25 MB\r\n数据库日志大小：1.00 MB");
    EXPECT_EQ(view_->TextColor(kStatusLabel), RGB(0, 255, 0));
    SaveScreenshot(view_->Handle(), TestDataPath("after-listing.bmp"));

    ClickCleanLog();
    HWND box = WaitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), L"友情提醒");
    EXPECT_EQ(MessageBoxText(box), L"执行成功！");
    const std::vector<Json> batches = Executed(kDefaultBatch);
    ASSERT_EQ(batches.size(), 1u) << "the batch arrives whole, once";
    EXPECT_EQ(standin::BytesOf(batches.front()["text"]).size(), 276u);
    // Every statement ran, so the database is back in full recovery.
    const standin::Batch batch = ShrinkBatch();
    EXPECT_EQ(batch.Ran(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(batch.cancelled, 0);
    EXPECT_EQ(batch.recovery["Brenvalottidb"], "FULL");
    EXPECT_EQ(FileSize(logPath_), kShrunkBytes);
    EXPECT_EQ(view_->Caption(kSizeTextLabel), L"数据库大小：2.25 MB\r\n数据库日志大小：128 KB")
        << "measured right after the batch";
    EXPECT_EQ(view_->Caption(kStatusLabel), L"");
    PressMessageBoxButton(box);
    ASSERT_TRUE(WaitForStatus(kHintText, RGB(0, 255, 0)));
    EXPECT_EQ(view_->Caption(kSizeTextLabel), L"数据库大小：2.25 MB\r\n数据库日志大小：128 KB");
    SaveScreenshot(view_->Handle(), TestDataPath("after-shrink.bmp"));
    PostMessageW(view_->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(program_->WaitForExit(), 0u);
}

TEST_F(ShrinkProgram, ASecondDataFileBeforeTheLogIsShownAsTheLog)
{
    const std::string second = TestDataPath("Brenvalottidb_2.ndf");
    MakeFile(second, 8192 * 3);
    Start({{"databases", Json::array({Database(Json::array({File(3, 1, "second", second)}))})}});
    List();
    EXPECT_EQ(view_->Caption(kSizeTextLabel), L"数据库大小：2.25 MB\r\n数据库日志大小：24.0 KB");
}

TEST_F(ShrinkProgram, AFailedQuerySaysSoAndTheShrinkCountsNoWait)
{
    Start({{"databases",
            Json::array(
                {Database(Json::array(), {{"rc", -1}, {"diagnostics", {{{"state", "42S02"}, {"message", "no"}}}}})})}});
    StartListing();
    ASSERT_TRUE(WaitForStatus(kListingFailedText, RGB(255, 0, 0)));
    EXPECT_EQ(view_->Caption(kSizeTextLabel), L"数据库大小：0\r\n数据库日志大小：0");

    // The listing has ended without a handle: the click's elapsed-time
    // worker ends at once and writes no count over the hint.
    const int threadsBefore = ProcessThreadCount(program_->ProcessId());
    ClickCleanLog();
    HWND box = WaitForBox();
    ASSERT_NE(box, nullptr);
    PressMessageBoxButton(box);
    ASSERT_TRUE(WaitUntil([&] { return view_->Caption(kStatusLabel) == kHintText; }));
    EXPECT_TRUE(WaitUntil([&] { return ProcessThreadCount(program_->ProcessId()) <= threadsBefore; }))
        << "the worker's thread has ended";
    EXPECT_EQ(view_->Caption(kStatusLabel), kHintText);
}

TEST_F(ShrinkProgram, ColumnNamesInOtherLetterCaseAreNotRead)
{
    Json columns = Json::array({"Name", "FileName", "Size"});
    // The paths as the model serves them: read, they would give real sizes.
    Json rows = Json::array({Json::array({"Brenvalottidb", standin::Bytes(DrivePath(dataPath_)), 288}),
                             Json::array({"BrenvalottiDB_log", standin::Bytes(DrivePath(logPath_)), 128})});
    Start({{"databases", Json::array({Database()})},
           {"statements", Json::array({{{"text", kQuery}, {"columns", columns}, {"rows", rows}}})}});
    List();
    EXPECT_EQ(Executed(kQuery).front()["matched"], 0);
    EXPECT_EQ(view_->Caption(kSizeTextLabel), L"数据库大小：0\r\n数据库日志大小：0") << "no path was read";
}

struct FailedShrink {
    const char* name;
    std::vector<std::wstring> arguments;
    Json batch;                    // the scenario's batch key; null: none
    const wchar_t* serverMessage;  // what the box shows after the failure line
    std::vector<int> ran;          // statements that ran without error
    const char* recoveryAfter;
};

class ShrinkFails : public ShrinkProgram, public ::testing::WithParamInterface<FailedShrink> {};

TEST_P(ShrinkFails, TheBoxAndTheStatusLineSaySoWithTheServersMessage)
{
    const FailedShrink& c = GetParam();
    Json scenario = {{"databases", Json::array({Database()})}};
    if (!c.batch.is_null()) scenario["batch"] = c.batch;
    Start(scenario, c.arguments);
    List();
    ClickCleanLog();
    HWND box = WaitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), L"友情提醒");
    EXPECT_EQ(MessageBoxText(box), std::wstring(L"执行失败！\r\n") + c.serverMessage);

    const standin::Batch batch = ShrinkBatch();
    std::vector<int> ran;
    for (const standin::BatchStatement& statement : batch.statements) {
        if (statement.ran && statement.rc != -1) ran.push_back(statement.number);
    }
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(batch.recovery["Brenvalottidb"], c.recoveryAfter);
    EXPECT_EQ(FileSize(logPath_), kLogFileBytes) << "nothing was shrunk";
    EXPECT_EQ(view_->Caption(kSizeTextLabel), L"数据库大小：2.25 MB\r\n数据库日志大小：1.00 MB");

    PressMessageBoxButton(box);
    ASSERT_TRUE(WaitForStatus(kShrinkFailedText, RGB(255, 0, 0)));
    PostMessageW(view_->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(program_->WaitForExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, ShrinkFails,
    ::testing::Values(
        // The shrink fails, the statements after it still run: back in full recovery.
        FailedShrink{"WrongLogName",
                     {L"--log-name", L"Brenvalotti_log"},
                     nullptr,
                     L"[standin][SQL Server]Could not locate file 'Brenvalotti_log' for database 'Brenvalottidb' in "
                     L"sys.database_files. The file either does not exist, or was dropped.",
                     {1, 2, 4, 5},
                     "FULL"},
        FailedShrink{"NoPermission",
                     {},
                     {{"statements",
                       {{"1",
                         {{"rc", -1},
                          {"diagnostics",
                           {{{"state", "42000"},
                             {"native", 5011},
                             {"message", "User does not have permission to alter database 'BrenvalottiDB'."}}}}}}}}},
                     L"User does not have permission to alter database 'BrenvalottiDB'.",
                     {},
                     "FULL"},
        // Cut short before the shrink: the database stays in simple
        // recovery, which the administrator must be told.
        FailedShrink{
            "ConnectionDropped", {}, {{"drop_at", 3}}, L"[standin]Communication link failure", {1, 2}, "SIMPLE"}),
    [](const ::testing::TestParamInfo<FailedShrink>& info) { return std::string(info.param.name); });

TEST_F(ShrinkProgram, AClickDuringTheListingCountsAndTheBatchFollowsTheListing)
{
    const standin::ReleaseFile release("sysfiles");
    Start({{"databases", Json::array({Database(Json::array(), {{"release_file", release.Path()}})})}});
    StartListing();
    ASSERT_TRUE(WaitUntil([] { return !standin::ReadCalls("wait").empty(); }));
    ClickCleanLog();
    EXPECT_TRUE(WaitUntil([&] { return view_->Caption(kStatusLabel) == L"正在尝试连接数据库...  已耗时 1 秒"; }));
    EXPECT_TRUE(WaitUntil([&] { return view_->Caption(kStatusLabel) == L"正在尝试连接数据库...  已耗时 2 秒"; }));
    EXPECT_TRUE(Executed(kDefaultBatch).empty()) << "the batch waits for the listing";
    release.Release();
    HWND box = WaitForBox();
    ASSERT_NE(box, nullptr);
    const std::vector<Json> listing = Executed(kQuery);
    const std::vector<Json> batch = Executed(kDefaultBatch);
    ASSERT_EQ(listing.size(), 1u);
    ASSERT_EQ(batch.size(), 1u);
    // The listing's last step reads item 1 after its fetches; the batch comes later.
    const std::vector<Json> fetches = standin::ReadCalls("SQLFetchScroll");
    ASSERT_FALSE(fetches.empty());
    EXPECT_GT(batch.front()["seq"].get<int>(), fetches.back()["seq"].get<int>());
    PressMessageBoxButton(box);
    ASSERT_TRUE(WaitUntil([&] { return view_->Caption(kStatusLabel) == kHintText; }));
}

class ClosedDuringTheShrink : public ShrinkProgram, public ::testing::WithParamInterface<bool> {};

TEST_P(ClosedDuringTheShrink, EndsWithZeroAndNoErrorBox)
{
    const bool whileTheBoxIsUp = GetParam();
    Start({{"databases", Json::array({Database()})}});
    List();
    ClickCleanLog();
    HWND box = WaitForBox();
    ASSERT_NE(box, nullptr);
    // Posted after the box's button, the close comes once the box has gone:
    // in the one-second wait that follows it.
    if (!whileTheBoxIsUp) PressMessageBoxButton(box);
    PostMessageW(view_->Handle(), WM_CLOSE, 0, 0);
    std::vector<HWND> boxes;
    EXPECT_EQ(program_->WaitForExitPressingBoxes(boxes), 0u);
    for (HWND shown : boxes) EXPECT_EQ(shown, box) << "no other box";
}

INSTANTIATE_TEST_SUITE_P(Moments, ClosedDuringTheShrink, ::testing::Bool());

}  // namespace
