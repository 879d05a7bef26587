#include "tests/support/stack_junk.h"

[[gnu::noinline]] int ScribbleOnStack()
{
    volatile unsigned char junk[8192];
    for (auto& b : junk) {
        b = 0x7F;
    }
    return junk[100];
}
