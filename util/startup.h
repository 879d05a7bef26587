// The start-up step of the utility routines.
#pragma once

#include <cstdint>

// Code page of the window-text conversion: fixed at start-up so that a
// window title becomes the same GBK bytes whatever the system's code page.
extern int32_t codePage;

void ProgramInit();
