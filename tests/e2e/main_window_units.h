// The main window's units by their index in its description, and the texts
// the tests expect to see.
#pragma once

#include <string>

enum MainWindowUnit {
    kTimerUnit = 0,       // 时钟1
    kProgressUnit = 1,    // 进度条1
    kStatusLabel = 2,     // 透明标签4
    kSizeTextLabel = 3,   // 透明标签3
    kBannerLabel = 4,     // 透明标签2
    kSizeCaptionLabel = 5,  // 透明标签1
    kInitButton = 6,      // 按钮1
    kCleanLogButton = 7,  // 按钮2
    kFileListUnit = 8,    // 超级列表框1
};

inline const std::wstring kStartStatusText = L"请先单击环境初始化，获取信息";
inline const std::wstring kFailureText = L"数据库连接失败，请确认是否开启服务或者本机有sqlserver数据库软件？";
inline const std::wstring kWaitingText =
    L"数据库连接中，请稍后，一般很快就出结果，如果反应很慢，那说明可能你忘记开服务或本机没有sqlserver数据库！";
