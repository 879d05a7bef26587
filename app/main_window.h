// The tool's only window, as data.
#pragma once

#include "runtime/window.h"

const WindowDescription& MainWindow();

// Form names of the window's units.
inline const char kTimerUnit[] = "时钟1";
inline const char kProgressUnit[] = "进度条1";
inline const char kStatusLabel[] = "透明标签4";
inline const char kSizeTextLabel[] = "透明标签3";
inline const char kBannerLabel[] = "透明标签2";
inline const char kSizeCaptionLabel[] = "透明标签1";
inline const char kInitButton[] = "按钮1";
inline const char kCleanLogButton[] = "按钮2";
inline const char kFileListUnit[] = "超级列表框1";

// Text colours of the status label (COLORREF).
constexpr COLORREF kProgressColor = 0x00FF00;  // green
constexpr COLORREF kFailureColor = 0x0000FF;   // red
