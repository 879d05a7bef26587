// The transparent label: a control of our own that draws only its text, in
// its colour and font, over what lies beneath it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// Registers the class once; false when that fails.
bool RegisterTransparentLabelClass();

// The DrawText flags with which the label lays out its text in its client
// area.
UINT LabelTextFormat(HWND label);
