// Small helpers of the X11 renderers: XPM pictures, the millisecond tick,
// the formatted trace line and bounded string helpers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "video/platform/MvxDef.h"

// Declared as Xlib declares them, so that users need not see its macros.
typedef struct _XDisplay Display;
typedef struct _XImage XImage;

// Checks that XPM data of nLines lines is complete before libXpm reads it:
// the header's colour and pixel rows are all there and every pixel row holds
// width x chars-per-pixel characters. MVX_S_OK or MVX_E_INVALIDARG. The
// library's XImageFromXpmData runs it; not exported.
int32_t MvxCheckXpmData(const char* const* ppData, size_t nLines);

// An X image of the display's default screen from XPM data of nLines lines,
// or null for bad data or a failure of libXpm; the caller frees the image.
MVX_EXPORT XImage* XImageFromXpmData(char** ppData, size_t nLines, Display* pDisplay);

// Milliseconds of the system clock, wrapping at 2^32; 0 when it cannot be read.
MVX_EXPORT uint32_t GetTickCount();

// An information line to the engine trace; the level argument is not used.
MVX_EXPORT void XTrace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// strlcpy and strlcat: the target is NUL-terminated when its size is not 0,
// and the result is the length the whole string would have had.
MVX_EXPORT size_t lstrcpy_n(char* pTarget, const char* pSource, size_t nSize);
MVX_EXPORT size_t lstrcat_n(char* pTarget, const char* pSource, size_t nSize);

// Decimal text of the number; the buffer holds at least 12 bytes.
MVX_EXPORT void itoa(int value, char* pText);

MVX_EXPORT void swap(uint8_t* pA, uint8_t* pB);
