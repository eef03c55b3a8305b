// Word types, result codes and the export mark shared by every part of the
// video engine. The engine stands on its own: nothing here comes from the
// core toolkit, although both agree on the width of the Windows-style words.
#pragma once

#include <cstddef>
#include <cstdint>

// Symbols the engine's deliverable exports; everything else stays hidden.
#define MVX_EXPORT __attribute__((visibility("default")))

// The recorded files and the modules' records use 32-bit words: these words
// are 32 bits wide in every interface, record and tick computation. The same
// typedefs appear in the toolkit's headers, which C++ allows.
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int32_t INT;

// The engine's flag is an 8-bit signed value. It has a name of its own
// because the toolkit and X11 headers, which engine users include next to
// ours, give BOOL other widths.
typedef int8_t MVX_BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Result codes: 0 is success; the generic failures are negative when read as
// a signed 32-bit value and the engine's own codes from 10000 are positive,
// so a caller compares with MVX_S_OK rather than testing the sign.
#define MVX_S_OK ((int32_t)0)
#define MVX_S_FALSE ((int32_t)1)
#define MVX_E_FAIL ((int32_t)0x80000001)
#define MVX_E_OUTOFMEMORY ((int32_t)0x80000002)
#define MVX_E_INVALIDARG ((int32_t)0x80000003)
#define MVX_E_NOTIMPL ((int32_t)0x80000004)
#define MVX_E_NOINTERFACE ((int32_t)0x80000005)
#define MVX_E_POINTER ((int32_t)0x80000006)

#define MVX_E_BASE ((int32_t)10000)
#define MVX_E_INVALID_CHANNEL (MVX_E_BASE + 1)
#define MVX_E_INIT_FAIL (MVX_E_BASE + 2)
#define MVX_E_CHANNEL_NO_SESSION (MVX_E_BASE + 3)
#define MVX_E_NO_RTP_CHANNEL (MVX_E_BASE + 4)
#define MVX_E_MODULE_NOT_EXIST (MVX_E_BASE + 5)
#define MVX_E_EXTERNAL_PROCESS_NOT_EXIST (MVX_E_BASE + 6)
#define MVX_E_DEL_CHANNEL_FAIL (MVX_E_BASE + 7)
#define MVX_E_NO_SESSION_FOUND (MVX_E_BASE + 8)
#define MVX_E_NO_SOURCE_CHANNEL_FOUND (MVX_E_BASE + 9)
#define MVX_E_LOAD_DLL_FAIL (MVX_E_BASE + 10)
#define MVX_E_GETPROCESS_FAIL (MVX_E_BASE + 11)
#define MVX_E_INPUT_VIDEO_TYPE (MVX_E_BASE + 12)
#define MVX_E_NOENCODER (MVX_E_BASE + 200)
// The decoding side (decoder or bit-stream extractor) cannot start.
#define MVX_E_NODECODER (MVX_E_BASE + 202)
#define MVX_E_NOTENOUGHMEMORY (MVX_E_BASE + 201)
#define MVX_E_RENDER_DSHOW_FAIL (MVX_E_BASE + 300)
#define MVX_E_RENDER_GDI_NEED_RGB_FORMAT (MVX_E_BASE + 301)
#define MVX_E_PAUSED (MVX_E_BASE + 302)
#define MVX_E_INVALID_PARAMS (MVX_E_BASE + 400)
