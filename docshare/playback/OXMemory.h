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

extern "C" {
// 1 to 10,000,000 bytes with one reference.
int OXMemoryAlloc(DWORD dwSize, OXMemHandle* mem_handle);
int OXMemoryAddRef(OXMemHandle mem_handle);
// The last release frees the buffer.
int OXMemoryRelease(OXMemHandle mem_handle);
int OXMemoryGetSize(OXMemHandle mem_handle, DWORD* dwSize);
// *dwLength bytes at dwOffset; OXMEM_OUT_OF_RANGE when they pass the end.
int OXMemoryRead(OXMemHandle mem_handle, DWORD dwOffset, void* lpHeader, DWORD* dwLength);
int OXMemoryWrite(OXMemHandle mem_handle, DWORD dwOffset, void* lpHeader, DWORD* dwLength);
}
