#include "util/startup.h"

int32_t codePage = 0;

void ProgramInit() { codePage = 936; }
