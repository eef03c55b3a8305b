// The session cipher double of the model's test programs: AES-128-CBC with a
// test key and IV (so that openssl can decipher what it made), switched on
// and off, and refusing buffers of one chosen length.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>

extern const uint8_t kPDTestCipherKey[16];
extern const uint8_t kPDTestCipherIv[16];
// Whether the session enciphers (CPDCrypto::IsEnabled); on at start.
extern bool g_bPDTestCipherEnabled;
// Buffers of this many bytes are refused (0 refuses none).
extern DWORD g_nPDTestCipherRefusedLength;
