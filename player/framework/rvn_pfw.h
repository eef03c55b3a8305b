// Entry points of libplayerframe for its host program.
#pragma once

#include <cstdint>

#include "player/framework/rvn_pfw_interface.h"

#define RVN_PFW_EXPORT extern "C" __attribute__((visibility("default")))

// The framework's library as its host finds it: the file the environment
// variable names when it is set, else this name beside the host program.
#define RVN_PFW_LIBRARY "libplayerframe.so"
#define RVN_PFW_LIBRARY_ENV "RVNPLAY_FRAMEWORK"

// notify is an OnCCNotifyContainer and data its data pointer; the handle,
// also when building the player failed (the host then got notice 200).
RVN_PFW_EXPORT void* RVNNewInstance(uintptr_t notify, uintptr_t data);
RVN_PFW_EXPORT void RVNDeleteInstance(void* handle);
RVN_PFW_EXPORT void RVNOnSetContainer(void* handle, OnCCNotifyContainer notify, void* data);
// Opens a recording from the 22 launch texts (items 14 to 22 may be null).
RVN_PFW_EXPORT void RVN2_SetControlParams(void* handle, const char* lpszControlType, const char* lpszReserved0,
                                          const char* lpszReserved1, const char* lpszReserved2,
                                          const char* lpszReserved3, const char* lpszReserved4,
                                          const char* lpszReserved5, const char* lpszReserved6,
                                          const char* lpszReserved7, const char* lpszReserved8,
                                          const char* lpszReserved9, const char* lpszReserved10,
                                          const char* lpszReserved11, const char* proxy_ip, const char* proxy_port,
                                          const char* proxy_ips, const char* proxy_ports, const char* browser_exec,
                                          const char* homepage_url, const char* playback_url1,
                                          const char* playback_url2, const char* client_build_version);
// Opens the recording at path (a saved file when bLocal is non-zero).
RVN_PFW_EXPORT void RVN2_SetControlParams2(void* handle, int32_t bLocal, const char* path);

typedef void* (*RVNPfwNewInstanceProc)(uintptr_t, uintptr_t);
typedef void (*RVNPfwDeleteInstanceProc)(void*);
typedef void (*RVN2SetControlParamsProc)(void*, const char*, const char*, const char*, const char*, const char*,
                                         const char*, const char*, const char*, const char*, const char*,
                                         const char*, const char*, const char*, const char*, const char*,
                                         const char*, const char*, const char*, const char*, const char*,
                                         const char*, const char*);
typedef void (*RVN2SetControlParams2Proc)(void*, int32_t, const char*);
