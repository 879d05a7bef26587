/*
 * Fixes the code page WideToText uses, 0 (CP_ACP) until ProgramInit runs.
 */
#include "util/startup.h"

#include "runtime/gbk.h"

int32_t codePage = 0;

void ProgramInit() { codePage = kGbkCodePage; }
