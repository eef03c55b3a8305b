// Whether a recorded payload came through unchanged: its deciphered bytes,
// ciphered again, give back exactly what the recording holds.
#pragma once

#include "crypto/NewMultMediaEncrypt.h"

namespace rvntool {

// plain, plainLength: what cipher.MultiMediaDataDecrypt made of recorded,
// recordedLength with clearLength bytes in clear. The sender pads with zero
// bytes, so a payload changed on the way or ciphered with another key
// deciphers to bytes that do not cipher back. The check uses the cipher's
// encrypt side only: the deciphered bytes stay where they are.
bool CiphersBack(CNewMultMediaEncrypt& cipher, const BYTE* recorded, DWORD recordedLength, BYTE* plain,
                 DWORD plainLength, DWORD clearLength);

}  // namespace rvntool
