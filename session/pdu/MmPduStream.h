// The byte stream every session PDU codec writes and reads its own fields
// with, and the result a codec returns for it.
#pragma once

#include "toolkit/CmByteStream.h"
#include "toolkit/CmDef.h"

inline CmResult MmStreamResult(const CCmByteStreamNetwork& aStream)
{
    return aStream.IsGood() ? CM_OK : CM_ERROR_FAILURE;
}
