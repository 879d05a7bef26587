// Connecting, the first button and the waiting display.
#pragma once

// The creation-finished event of the main window: starts ConnectWorker.
void OnWindowCreated();
// The one connection attempt, on a thread of its own.
void ConnectWorker();
// Click of 按钮1.
void OnInitClick();
// Tick of 时钟1.
void OnTimerTick();
