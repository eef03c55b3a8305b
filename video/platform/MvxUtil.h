// Small helpers every part of the video engine uses: in-place byte-order
// reversal, C string length and the directory the engine library was loaded
// from (where the engine looks for its trace library and codec modules).
#pragma once

#include <string>

#include "video/platform/MvxDef.h"

// Reverses the n bytes at p when the host is little-endian, so a big-endian
// field can be read or written at any alignment; nothing on a big-endian host.
MVX_EXPORT void mvx_engine_swap(void* p, int32_t n);

// Characters before the terminating zero; 0 for a null pointer.
MVX_EXPORT int MvxStrLength(const char* lpsz);

// The engine library's directory followed by "/" ("./" when the library was
// loaded by a bare file name or its name is unknown). Always returns 0.
MVX_EXPORT int GetModulePathName(std::string& path);
