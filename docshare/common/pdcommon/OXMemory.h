// The module's shared-data memory: reference-counted byte buffers named by
// 32-bit handles, in which data blocks of documents travel.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

typedef DWORD OXMemHandle;

// Results.
constexpr int OXMEM_OK = 0;
constexpr int OXMEM_NOT_INITIALISED = 2101;
constexpr int OXMEM_INVALID_ARGUMENT = 2102;
constexpr int OXMEM_NO_MEMORY = 2103;
constexpr int OXMEM_UNKNOWN_HANDLE = 2104;
constexpr int OXMEM_OUT_OF_RANGE = 2105;

// The module exports the table to the modules it loads.
#define OX_MEMORY_API __attribute__((visibility("default")))

extern "C" {
// 1 to 10,000,000 bytes with one reference.
OX_MEMORY_API int OXMemoryAlloc(DWORD dwSize, OXMemHandle* mem_handle);
OX_MEMORY_API int OXMemoryAddRef(OXMemHandle mem_handle);
// The last release frees the buffer.
OX_MEMORY_API int OXMemoryRelease(OXMemHandle mem_handle);
OX_MEMORY_API int OXMemoryGetSize(OXMemHandle mem_handle, DWORD* dwSize);
// *dwLength bytes at dwOffset; OXMEM_OUT_OF_RANGE when they pass the end.
OX_MEMORY_API int OXMemoryRead(OXMemHandle mem_handle, DWORD dwOffset, void* lpHeader, DWORD* dwLength);
OX_MEMORY_API int OXMemoryWrite(OXMemHandle mem_handle, DWORD dwOffset, void* lpHeader, DWORD* dwLength);
}
