/*
 * Returns pointers into the caller's own array, not a copy; resizing or destroying that array can
 * leave them dangling.
 */
#include "util/bytes_address.h"

unsigned char* BytesDataAddress(ByteArray& bytes) { return bytes.data(); }
const unsigned char* BytesDataAddress(const ByteArray& bytes) { return bytes.data(); }

unsigned char* BytesDataAddressOrNull(ByteArray& bytes) { return bytes.empty() ? nullptr : bytes.data(); }

const unsigned char* BytesDataAddressOrNull(const ByteArray& bytes) { return bytes.empty() ? nullptr : bytes.data(); }
