// Standard Base64 (RFC 4648 alphabet, "=" padding) over caller buffers.
#pragma once

#include "base/OXDef.h"

// The buffer size XBase64Encode requires: length / 3 * 4 + 4.
OX_EXPORT uint32_t XBase64CalcEncodeBufSize(unsigned char* lpData, uint32_t dwDataLength);
// Writes the text without a terminator and returns its length; 0, nothing
// written, when the data is null or the buffer is smaller than required.
OX_EXPORT uint32_t XBase64Encode(unsigned char* lpData, uint32_t dwDataLength, unsigned char* lpBuf,
                                 uint32_t dwBufLength);
// Decodes whole groups of 4 characters (characters outside the alphabet count
// as 0) and returns the number of bytes decoded. Each group writes 3 bytes,
// those after its padding as 0, as far as they fit; when the decoded bytes
// themselves do not fit, nothing is written and the result is 0.
OX_EXPORT uint32_t XBase64Decode(unsigned char* lpText, uint32_t dwTextLength, unsigned char* lpBuf,
                                 uint32_t dwBufLength);
// Fills the decoding table. XBase64Decode calls it itself; calling it again
// changes nothing.
OX_EXPORT void XBase64InitDecodeTable();
