// Base64 (RFC 4648 alphabet, "=" padding, no line breaks): the string codec
// used for HTTP Basic credentials and the buffer codec of the trace files.
#pragma once

#include <cstddef>

#include "toolkit/CmDef.h"
#include "toolkit/CmString.h"

extern "C" {

// sbDest becomes the Base64 text of the nbytes bytes at bufin: exactly
// 4 * ceil(nbytes / 3) characters.
CM_OS_EXPORT void CM_Base64Encode(const unsigned char* bufin, DWORD nbytes, CCmString& sbDest);

// Decodes the run of alphabet characters that follows any leading blanks and
// tabs of the terminated text; the first byte outside the alphabet ("=" and
// the terminator included) ends the data. Never fails.
CM_OS_EXPORT void CM_Base64Decode(const char* bufInput, CCmString& sbDest);

}  // extern "C"

// Room xbase64_encode asks for: one group more than the whole groups.
size_t xbase64_calc_encode_buf_size(const unsigned char* data, size_t data_len);

// Writes the text of data into buf (no terminator) and returns the number of
// characters; 0, with nothing written, for a null data or buf or when the
// text does not fit in buf_len.
size_t xbase64_encode(const unsigned char* data, size_t data_len, char* buf, size_t buf_len);

// Room xbase64_decode may fill from buf_len characters: 3 bytes a group.
size_t xbase64_calc_decode_buf_size(size_t buf_len);

// Kept for the callers that initialise the decoder first: the decode table
// is built once, before any call, and this changes nothing.
void xbase64_init_decode_table();

// Decodes buf_len / 4 groups (characters outside the alphabet count as 0); a
// third "=" keeps one byte of the group, a fourth two, and the dropped bytes
// are zeroed. Writes at most len bytes into data: groups that do not fit are
// cut there. Returns the number of bytes decoded.
size_t xbase64_decode(const char* buf, size_t buf_len, unsigned char* data, size_t len);
