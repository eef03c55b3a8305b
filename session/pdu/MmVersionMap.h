// Mapping between the main version numbers of the session API and the old
// one-bit-per-version values, exported as C functions of libmedialink.
#pragma once

#include "toolkit/CmDef.h"

extern "C" {
// 0→1, 21→2, 22→4, 24→8, 25→16, 27→32; any other value below 28 → 0; 28 and above → 1.
CM_OS_EXPORT BYTE MainVersionToOldValue(BYTE btMainVersion);
// The inverse on 1, 2, 4, 8, 16 and 32; every other value → 0.
CM_OS_EXPORT BYTE OldValueToMainVersion(BYTE btOldValue);
}
