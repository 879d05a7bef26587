// Hands a byte array's storage to system functions as a buffer address.
#pragma once

#include "runtime/text.h"

// The array must not be empty.
unsigned char* BytesDataAddress(ByteArray& bytes);
const unsigned char* BytesDataAddress(const ByteArray& bytes);

// Null for an empty array.
unsigned char* BytesDataAddressOrNull(ByteArray& bytes);
const unsigned char* BytesDataAddressOrNull(const ByteArray& bytes);
