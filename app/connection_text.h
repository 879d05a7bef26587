// Values that go into an ODBC connection text.
#pragma once

#include "runtime/text.h"

// A value holding a semicolon or a brace, enclosed in braces with each
// closing brace doubled, so that it cannot add or change an attribute; any
// other value as it stands. Bytes of double-byte GBK characters are part of
// their character, never a brace or a semicolon.
Text ConnectionTextValue(const Text& value);
