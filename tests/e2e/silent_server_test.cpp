// The real program under Wine against a real driver (FreeTDS registered as
// "SQL Server") and a server that accepts and never answers: the window is
// closed while the connect hangs.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include "runtime/window.h"
#include "tests/e2e/main_window_units.h"
#include "tests/e2e/program_driver.h"

namespace {

// A TCP listener on a free port of 127.0.0.1 that takes connections and never
// says a word.
class SilentServer {
public:
    SilentServer()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(listener_, 4);
        int length = sizeof(address);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        for (SOCKET client : clients_) {
            closesocket(client);
        }
        closesocket(listener_);
        WSACleanup();
    }
    int Port() const { return port_; }

    // True once a client has connected within the timeout.
    bool Accept(int timeoutMs)
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener_, &readable);
        timeval timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        if (select(0, &readable, nullptr, nullptr, &timeout) != 1) {
            return false;
        }
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) {
            return false;
        }
        clients_.push_back(client);
        return true;
    }

    // True once the last client accepted has sent something within the
    // timeout: the driver's first packet, after which it waits for the
    // answer.
    bool Receive(int timeoutMs)
    {
        if (clients_.empty()) {
            return false;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(clients_.back(), &readable);
        timeval timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        char bytes[512];
        return select(0, &readable, nullptr, nullptr, &timeout) == 1 &&
               recv(clients_.back(), bytes, sizeof bytes, 0) > 0;
    }

private:
    SOCKET listener_ = INVALID_SOCKET;
    std::vector<SOCKET> clients_;
    int port_ = 0;
};

TEST(RealDriver, ClosedWhileTheConnectHangsEndsWithZeroWritingNothingAndShowingNoBox)
{
    SilentServer server;
    ASSERT_NE(server.Port(), 0);
    const std::wstring address = L"127.0.0.1," + std::to_wstring(server.Port());
    ProgramUnderTest program({L"--server", address});
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForWindow(kMainWindowClassName);
    ASSERT_NE(window, nullptr);
    MainWindowView view(window);
    ASSERT_TRUE(server.Accept(10000)) << "the driver connects to the silent server";
    ASSERT_TRUE(server.Receive(10000)) << "and waits for the answer to its first packet";
    EXPECT_EQ(view.Caption(kStatusLabel), kStartStatusText) << "the attempt is still under way";

    PostMessageW(window, WM_CLOSE, 0, 0);
    std::vector<HWND> boxes;
    EXPECT_EQ(program.WaitForExitPressingBoxes(boxes), 0u);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
