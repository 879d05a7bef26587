// The main window's units by their form names in the app's own window
// description, and the texts the tests expect to see.
#pragma once

#include <string>

#include "app/main_window.h"

inline const std::wstring kStartStatusText = L"请先单击环境初始化，获取信息";
inline const std::wstring kFailureText = L"数据库连接失败，请确认是否开启服务或者本机有sqlserver数据库软件？";
inline const std::wstring kWaitingText =
    L"数据库连接中，请稍后，一般很快就出结果，如果反应很慢，那说明可能你忘记开服务或本机没有sqlserver数据库！";
