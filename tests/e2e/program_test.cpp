// The real program under Wine against the SQL Server stand-in: start, the
// window as it opens, connecting, the first button and the waiting display,
// the connection text the driver receives, closing, exit codes.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <map>

#include "runtime/window.h"
#include "tests/e2e/main_window_units.h"
#include "tests/e2e/program_driver.h"
#include "tests/support/process_threads.h"
#include "tests/support/standin_support.h"
#include "tests/support/test_files.h"

namespace {

using standin::Json;

TEST(ProgramRun, ShowsItsWindowAndExitsWithZeroWhenClosed)
{
    standin::WriteScenario(Json::object());
    ProgramUnderTest program;
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForWindow(kMainWindowClassName);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowText(window), L"Qorvel小工具-数据库日志清理");

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(), 0u);
}

struct RefusedCommandLine {
    std::vector<std::wstring> arguments;
    std::wstring shown;  // part of what the box must say
    std::vector<std::wstring> environment = {};
};

class ProgramCommandLine : public ::testing::TestWithParam<RefusedCommandLine> {};

TEST_P(ProgramCommandLine, IsRefusedWithAMessageAndExitCodeTwo)
{
    ProgramUnderTest program(GetParam().arguments, GetParam().environment);
    ASSERT_TRUE(program.Started());
    HWND box = program.WaitForWindow(kMessageBoxClass);
    ASSERT_NE(box, nullptr);
    const std::wstring text = MessageBoxText(box);
    EXPECT_NE(text.find(GetParam().shown), std::wstring::npos) << "box says: " << text.size();
    EXPECT_EQ(text.find(L"secret"), std::wstring::npos) << "the password is never shown";
    EXPECT_NE(text.find(L"--server"), std::wstring::npos) << "the usage follows the reason";
    EXPECT_TRUE(program.Windows(kMainWindowClassName).empty()) << "nothing runs on a bad command line";

    PressMessageBoxButton(box);
    EXPECT_EQ(program.WaitForExit(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    BadOptions, ProgramCommandLine,
    ::testing::Values(RefusedCommandLine{{L"--bogus"}, L"--bogus"}, RefusedCommandLine{{L"--server"}, L"--server"},
                      RefusedCommandLine{{L"--password", L"secret"}, L"LOGCLEAN_PASSWORD"},
                      // Thai letters have no GBK form; a silently changed
                      // setting would only show as a failed connection.
                      RefusedCommandLine{{L"--login", L"\u0E01\u0E02"}, L"GBK"},
                      RefusedCommandLine{{}, L"LOGCLEAN_PASSWORD", {L"LOGCLEAN_PASSWORD=secret\u0E01"}}));

TEST(ProgramRun, HelpShowsTheUsageAndExitsWithZero)
{
    ProgramUnderTest program({L"--help"});
    HWND box = program.WaitForWindow(kMessageBoxClass);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(MessageBoxText(box).find(L"LOGCLEAN_PASSWORD"), std::wstring::npos);
    PressMessageBoxButton(box);
    EXPECT_EQ(program.WaitForExit(), 0u);
}

// The program started against a scenario, with its main window found.
class RunningProgram : public ::testing::Test {
protected:
    void Start(const Json& scenario, const std::vector<std::wstring>& arguments = {},
               const std::vector<std::wstring>& environment = {})
    {
        standin::WriteScenario(scenario);
        standin::ClearJournal();
        program_ = std::make_unique<ProgramUnderTest>(arguments, environment);
        ASSERT_TRUE(program_->Started());
        HWND window = program_->WaitForWindow(kMainWindowClassName);
        ASSERT_NE(window, nullptr);
        view_ = std::make_unique<MainWindowView>(window);
    }

    void TearDown() override
    {
        if (program_ != nullptr && program_->WaitForExit(0) == STILL_ACTIVE) {
            if (view_ != nullptr) {
                PostMessageW(view_->Handle(), WM_CLOSE, 0, 0);
            }
            if (program_->WaitForExit(10000) == STILL_ACTIVE) {
                program_->Kill();
            }
        }
    }

    // The driver has answered the connection attempt.
    static bool ConnectAnswered() { return !standin::ReadCalls("SQLDriverConnect").empty(); }
    // The connection attempt has reached the driver, which holds it.
    static bool ConnectWaiting() { return !standin::ReadCalls("wait").empty(); }
    // A connect answer that comes once the test releases it.
    static Json HeldConnect(const standin::ReleaseFile& release, Json answer = Json::object())
    {
        answer["release_file"] = release.Path();
        return {{"connect", answer}};
    }

    long long Interval() const { return view_->Query(kTimerUnit, static_cast<int>(UnitProperty::Interval)); }
    long long Position() const { return view_->Query(kProgressUnit, static_cast<int>(UnitProperty::Position)); }

    // The waiting display as the first button's click leaves it.
    void ExpectWaitingDisplay() const
    {
        EXPECT_EQ(view_->Caption(kStatusLabel), kWaitingText);
        EXPECT_EQ(view_->TextColor(kStatusLabel), RGB(0, 255, 0));
        EXPECT_TRUE(view_->Visible(kProgressUnit));
        EXPECT_EQ(Interval(), 150);
    }

    std::unique_ptr<ProgramUnderTest> program_;
    std::unique_ptr<MainWindowView> view_;
};

TEST_F(RunningProgram, OpensCentredWithItsInitialStates)
{
    ASSERT_NO_FATAL_FAILURE(Start(Json::object()));
    ASSERT_TRUE(WaitUntil(ConnectAnswered));
    HWND window = view_->Handle();

    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 533);
    EXPECT_EQ(outer.bottom - outer.top, 369);
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 533) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 369) / 2);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "the border is fixed";
    EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

    EXPECT_TRUE(view_->Visible(kInitButton));
    EXPECT_EQ(view_->Caption(kInitButton), L" 环境初始化\r\n获取日志大小");
    EXPECT_FALSE(view_->Visible(kCleanLogButton));
    EXPECT_FALSE(view_->Visible(kProgressUnit));
    EXPECT_EQ(view_->Caption(kBannerLabel), L"全功能SQLserver数据库清理工具-ZEMA");
    EXPECT_EQ(view_->Caption(kStatusLabel), kStartStatusText);
    EXPECT_EQ(view_->TextColor(kBannerLabel), RGB(0, 0, 0));
    EXPECT_EQ(view_->TextColor(kStatusLabel), RGB(0, 0, 0));
    EXPECT_EQ(view_->Caption(kSizeTextLabel), L"");
    EXPECT_EQ(view_->Caption(kSizeCaptionLabel), L"");
    EXPECT_EQ(Interval(), 0) << "the timer is stopped";

    RECT client;
    GetClientRect(window, &client);
    EXPECT_GE(view_->Rect(kFileListUnit).left, client.right) << "the list view lies beyond the right edge";

    SaveScreenshot(window, TestDataPath("main-window.bmp"));

    // Neither maximised nor resized, whoever asks.
    SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    RECT after;
    GetWindowRect(window, &after);
    EXPECT_TRUE(EqualRect(&outer, &after));
    EXPECT_FALSE(IsZoomed(window));
}

TEST_F(RunningProgram, ConnectedClickSwapsTheButtonsAndTheFirstTickFillsTheBar)
{
    const standin::ReleaseFile release("connect");
    ASSERT_NO_FATAL_FAILURE(Start(HeldConnect(release)));
    ASSERT_TRUE(WaitUntil(ConnectWaiting));
    const int threadsDuring = ProcessThreadCount(program_->ProcessId());
    release.Release();
    ASSERT_TRUE(WaitUntil(ConnectAnswered));
    EXPECT_EQ(standin::ReadCalls("SQLDriverConnect").front()["rc"], 0);
    // The connect's thread has ended: whatever it writes is written.
    EXPECT_TRUE(WaitUntil([&] { return ProcessThreadCount(program_->ProcessId()) < threadsDuring; }))
        << ProcessThreadCount(program_->ProcessId()) << " threads, " << threadsDuring << " during the connect";
    EXPECT_EQ(view_->Caption(kStatusLabel), kStartStatusText) << "a successful attempt writes nothing";
    EXPECT_EQ(view_->TextColor(kStatusLabel), RGB(0, 0, 0));

    const RECT initButton = view_->Rect(kInitButton);
    view_->Click(kInitButton);
    EXPECT_EQ(view_->Caption(kStatusLabel), kWaitingText);
    EXPECT_EQ(view_->TextColor(kStatusLabel), RGB(0, 255, 0));
    EXPECT_TRUE(view_->Visible(kProgressUnit));
    EXPECT_FALSE(view_->Visible(kInitButton));
    ASSERT_TRUE(view_->Visible(kCleanLogButton));
    const RECT cleanButton = view_->Rect(kCleanLogButton);
    EXPECT_EQ(cleanButton.left, initButton.left - 1);
    EXPECT_EQ(cleanButton.top, initButton.top);
    EXPECT_EQ(cleanButton.right - cleanButton.left, initButton.right - initButton.left);

    ASSERT_TRUE(WaitUntil([&] { return Interval() == 0; })) << "the first tick stops the timer";
    EXPECT_EQ(Position(), 100);
    EXPECT_EQ(SendMessageW(view_->Unit(kProgressUnit), PBM_GETPOS, 0, 0), 100) << "the bar shows full";
    // The listing (its query unscripted here, so it fails) replaces the
    // waiting text with its red failure text; the colour comes just after
    // the text.
    EXPECT_TRUE(WaitUntil([&] {
        return view_->Caption(kStatusLabel) == L"未能读取数据库文件列表，请确认数据库名称和权限。" &&
               view_->TextColor(kStatusLabel) == RGB(255, 0, 0);
    }));
}

TEST_F(RunningProgram, ClickBeforeTheConnectionRunsTheWaitingDisplayAndAFurtherClickMovesOn)
{
    const standin::ReleaseFile release("connect");
    ASSERT_NO_FATAL_FAILURE(Start(HeldConnect(release)));
    view_->Click(kInitButton);
    ExpectWaitingDisplay();
    EXPECT_TRUE(view_->Visible(kInitButton));
    EXPECT_FALSE(view_->Visible(kCleanLogButton));
    EXPECT_TRUE(WaitUntil([&] { return Position() >= 3; })) << "the bar advances one step a tick";
    EXPECT_FALSE(ConnectAnswered());

    release.Release();
    ASSERT_TRUE(WaitUntil(ConnectAnswered));
    ASSERT_TRUE(WaitUntil([&] { return Interval() == 0; })) << "the next tick stops the timer";
    EXPECT_EQ(Position(), 100);
    EXPECT_EQ(view_->Caption(kStatusLabel), kWaitingText);
    EXPECT_EQ(view_->TextColor(kStatusLabel), RGB(0, 255, 0));
    EXPECT_TRUE(view_->Visible(kInitButton)) << "nothing moves on by itself";
    EXPECT_FALSE(view_->Visible(kCleanLogButton));
    EXPECT_TRUE(standin::ReadCalls("SQLExecDirect").empty()) << "no listing starts";

    view_->Click(kInitButton);
    EXPECT_EQ(view_->Caption(kStatusLabel), kWaitingText);
    EXPECT_FALSE(view_->Visible(kInitButton));
    EXPECT_TRUE(view_->Visible(kCleanLogButton));
    EXPECT_TRUE(WaitUntil([&] { return Interval() == 0 && Position() == 100; }));
}

TEST_F(RunningProgram, EachClickBeforeConnectingSetsTheBarBackToZero)
{
    ASSERT_NO_FATAL_FAILURE(Start({{"connect", {{"hang", true}}}}));
    for (int click = 0; click < 3; ++click) {
        view_->Click(kInitButton);
        EXPECT_LE(Position(), 1) << "click " << click;  // a tick may follow the click at once
        ExpectWaitingDisplay();
        EXPECT_TRUE(WaitUntil([&] { return Position() >= 4; })) << "click " << click;
    }
    EXPECT_TRUE(view_->Visible(kInitButton));
    EXPECT_FALSE(ConnectAnswered());
}

TEST_F(RunningProgram, FailureDuringTheWaitingDisplayReplacesTheWaitingTextAndTheTimerRunsOn)
{
    const standin::ReleaseFile release("connect");
    ASSERT_NO_FATAL_FAILURE(Start(HeldConnect(
        release, {{"rc", -1}, {"diagnostics", Json::array({{{"state", "08001"}, {"message", "no server"}}})}})));
    view_->Click(kInitButton);
    ExpectWaitingDisplay();
    release.Release();

    // The failure text, in red.
    ASSERT_TRUE(WaitUntil([&] {
        return view_->Caption(kStatusLabel) == kFailureText && view_->TextColor(kStatusLabel) == RGB(255, 0, 0);
    }));
    EXPECT_EQ(Interval(), 150);
    const long long before = Position();
    EXPECT_TRUE(WaitUntil([&] { return Position() >= before + 2; })) << "the bar goes on advancing";
    EXPECT_TRUE(view_->Visible(kInitButton));
    EXPECT_FALSE(view_->Visible(kCleanLogButton));
}

// The connection text's attributes, ODBC-style: braces enclose a value that
// may hold ';', and "}}" inside them is one '}'.
std::map<std::string, std::string> Attributes(const std::string& text)
{
    std::map<std::string, std::string> attributes;
    size_t i = 0;
    while (i < text.size()) {
        const size_t equals = text.find('=', i);
        if (equals == std::string::npos) {
            break;
        }
        const std::string key = text.substr(i, equals - i);
        std::string value;
        i = equals + 1;
        if (i < text.size() && text[i] == '{') {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '}') {
                    if (i + 1 < text.size() && text[i + 1] == '}') {
                        value += '}';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
            }
        } else {
            const size_t end = text.find(';', i);
            value = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? text.size() : end;
        }
        attributes[key] = value;
        if (i < text.size() && text[i] == ';') {
            ++i;
        }
    }
    return attributes;
}

struct ConnectionTextCase {
    const char* name;
    std::vector<std::wstring> arguments;
    std::vector<std::wstring> environment;
    std::string text;  // as the driver receives it
    std::string uid;   // the values after parsing it
    std::string pwd;
};

class ConnectionTextReceived : public RunningProgram, public ::testing::WithParamInterface<ConnectionTextCase> {};

TEST_P(ConnectionTextReceived, IsTheLoginFormWithEachSettingInItsPlace)
{
    ASSERT_NO_FATAL_FAILURE(Start(Json::object(), GetParam().arguments, GetParam().environment));
    const bool answered = WaitUntil(ConnectAnswered);
    const std::vector<Json> connects = standin::ReadCalls("SQLDriverConnect");
    ASSERT_TRUE(answered);
    ASSERT_EQ(connects.size(), 1u) << "one attempt, no retry";
    const std::string text = connects.front()["text"].get<std::string>();
    EXPECT_EQ(text, GetParam().text);

    const std::map<std::string, std::string> attributes = Attributes(text);
    EXPECT_EQ(attributes.size(), 5u) << "driver, server, database, uid and pwd, nothing else";
    EXPECT_EQ(attributes.count("driver"), 1u);
    EXPECT_EQ(attributes.count("server"), 1u);
    EXPECT_EQ(attributes.count("database"), 1u);
    EXPECT_EQ(attributes.count("uid") ? attributes.at("uid") : "-", GetParam().uid);
    EXPECT_EQ(attributes.count("pwd") ? attributes.at("pwd") : "-", GetParam().pwd);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ConnectionTextReceived,
    ::testing::Values(
        ConnectionTextCase{"defaults",
                           {},
                           {L"LOGCLEAN_PASSWORD=s3cret"},
                           "driver={sql server};server=127.0.0.1;database=Brenvalottidb;uid=sa;pwd=s3cret",
                           "sa",
                           "s3cret"},
        ConnectionTextCase{"no_password",
                           {},
                           {L"LOGCLEAN_PASSWORD="},
                           "driver={sql server};server=127.0.0.1;database=Brenvalottidb;uid=sa;pwd=",
                           "sa",
                           ""},
        ConnectionTextCase{"semicolon_password",
                           {},
                           {L"LOGCLEAN_PASSWORD=pa;ss=x"},
                           "driver={sql server};server=127.0.0.1;database=Brenvalottidb;uid=sa;pwd={pa;ss=x}",
                           "sa",
                           "pa;ss=x"},
        ConnectionTextCase{"brace_login",
                           {L"--login", L"ad}min"},
                           {L"LOGCLEAN_PASSWORD="},
                           "driver={sql server};server=127.0.0.1;database=Brenvalottidb;uid={ad}}min};pwd=",
                           "ad}min",
                           ""},
        ConnectionTextCase{"server_and_database",
                           {L"--server", L"db;host", L"--database", L"{x}"},
                           {L"LOGCLEAN_PASSWORD=p"},
                           "driver={sql server};server={db;host};database={{x}}};uid=sa;pwd=p",
                           "sa",
                           "p"},
        // Blanks, quotes and backslashes come through the command line's
        // quoting rules unchanged.
        ConnectionTextCase{"quoted_arguments",
                           {L"--server", L"my \"db\" host\\", L"--login", L"a b"},
                           {L"LOGCLEAN_PASSWORD=p"},
                           "driver={sql server};server=my \"db\" host\\;database=Brenvalottidb;uid=a b;pwd=p",
                           "a b",
                           "p"}),
    [](const ::testing::TestParamInfo<ConnectionTextCase>& info) { return std::string(info.param.name); });

TEST_F(RunningProgram, ClosedWhileTheConnectHangsEndsWithZeroAndLeavesTheConnectionAlone)
{
    ASSERT_NO_FATAL_FAILURE(Start({{"connect", {{"hang", true}}}}));
    // The connect is under way in the driver, which never answers: nothing
    // can come of it now or later.
    ASSERT_TRUE(WaitUntil(ConnectWaiting)) << "the connect is under way";
    EXPECT_EQ(view_->Caption(kStatusLabel), kStartStatusText);

    PostMessageW(view_->Handle(), WM_CLOSE, 0, 0);
    std::vector<HWND> boxes;
    EXPECT_EQ(program_->WaitForExitPressingBoxes(boxes), 0u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(standin::ReadCalls("SQLDriverConnect").empty()) << "the connect never returned";
    EXPECT_TRUE(standin::ReadCalls("SQLDisconnect").empty()) << "the object in use was not destroyed";
}

TEST_F(RunningProgram, ClosedAfterConnectingDisconnectsAndEndsWithZero)
{
    ASSERT_NO_FATAL_FAILURE(Start(Json::object()));
    ASSERT_TRUE(WaitUntil(ConnectAnswered));
    PostMessageW(view_->Handle(), WM_CLOSE, 0, 0);
    std::vector<HWND> boxes;
    EXPECT_EQ(program_->WaitForExitPressingBoxes(boxes), 0u);
    EXPECT_TRUE(boxes.empty());
    const std::vector<Json> disconnects = standin::ReadCalls("SQLDisconnect");
    ASSERT_EQ(disconnects.size(), 1u);
    EXPECT_EQ(disconnects.front()["rc"], 0);
}

}  // namespace
