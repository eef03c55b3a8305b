// The one AES runner under both data-cipher families: AES-CBC without
// padding or AES-OFB-128, each call starting afresh from its IV. Internal to
// the crypto library.
#pragma once

#include "toolkit/CmDef.h"

namespace CmAesEngine {

// Runs the cipher over aLen bytes from aIn into aOut (they may be the same
// buffer). The key must be 16, 24 or 32 bytes (CM_ERROR_INVALID_ARG). An IV
// is taken only when it is exactly 16 bytes; otherwise the configured
// default IV applies (CM_ERROR_NOT_AVAILABLE when there is none,
// CM_ERROR_INVALID_ARG when the configured one is malformed). CBC input
// must be whole 16-byte blocks. No state is kept from one call to the next.
CmResult Run(bool bStream, bool bEncrypt, const BYTE* aKey, int aKeyLen, const BYTE* aIV, int aIVLen,
             const BYTE* aIn, int aLen, BYTE* aOut);

}  // namespace CmAesEngine
