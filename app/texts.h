// The tool's fixed texts, each in one place (GBK bytes once compiled).
#pragma once

inline const char kMainWindowTitle[] = "Qorvel小工具-数据库日志清理";
inline const char kCommandLineCaption[] = "数据库日志清理";

// The main window's captions at start.
inline const char kBannerText[] = "全功能SQLserver数据库清理工具-ZEMA";
inline const char kStartStatusText[] = "请先单击环境初始化，获取信息";
inline const char kInitButtonCaption[] = " 环境初始化\r\n获取日志大小";
inline const char kCleanLogButtonCaption[] = "清理数据库日志";
inline const char kWindowFontFace[] = "新宋体";

// Titles of the file list's columns; the fifth has none.
inline const char kRowNumberColumnTitle[] = "序号";
inline const char kFileNameColumnTitle[] = "数据库文件名";
inline const char kFilePathColumnTitle[] = "文件对应目录";
inline const char kFileSizeColumnTitle[] = "文件大小";

// Connecting and the waiting display.
inline const char kConnectFailedText[] = "数据库连接失败，请确认是否开启服务或者本机有sqlserver数据库软件？";
inline const char kConnectWaitingText[] =
    "数据库连接中，请稍后，一般很快就出结果，如果反应很慢，那说明可能你忘记开服务或本机没有sqlserver数据库！";

// The file listing and the size text.
inline const char kSizeCaptionText[] = "文件大小：";
inline const char kDataSizeLabelText[] = "数据库大小：";
inline const char kLogSizeLabelText[] = "数据库日志大小：";
inline const char kListingDoneText[] = "已努力找到文件且为您计算好大小，请批阅。";
inline const char kListingFailedText[] = "未能读取数据库文件列表，请确认数据库名称和权限。";

// The log shrink.
inline const char kShrinkDoneMessage[] = "执行成功！";
inline const char kShrinkFailedMessage[] = "执行失败！";
inline const char kShrinkHintText[] = "请注意查看日志大小，小于50M，就别蹂躏了！";
inline const char kShrinkFailedText[] = "数据库日志清理失败，请查看提示信息。";
inline const char kElapsedTextBefore[] = "正在尝试连接数据库...  已耗时 ";
inline const char kElapsedTextAfter[] = " 秒";
