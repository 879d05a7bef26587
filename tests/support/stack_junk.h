// For tests of bindings that must outlive the call that made them.
#pragma once

// Leaves junk where the frames of earlier calls were, so that anything a
// finished call left on its stack (a length indicator, say) is overwritten.
int ScribbleOnStack();
