// File queries of the module; paths are wide strings handed to the system
// as UTF-8.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/PDUTF16String.h"

class PDFile {
public:
    // 0 for an empty path, a failed status call or a size beyond 32 bits.
    static DWORD Size(const PDUTF16String& strPath);
    static bool Exists(const PDUTF16String& strPath);
    // The whole file in a new array (array delete) and its size; null for an
    // empty path, a null size pointer, an empty, unreadable or too large
    // file, or a short read.
    static unsigned char* Read(const PDUTF16String& strPath, DWORD* lpdwSize);
};
