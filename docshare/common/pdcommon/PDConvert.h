// Code-page conversions in the manner of a desktop platform's conversion
// calls, over the UTF routines and the C library's iconv, and the allocating
// converters the module uses between UTF-8, UTF-16 and wide text.
//
// Code pages: 1200 UTF-16, 65001 UTF-8, 0 the 8-bit system code page, which
// is GB18030. The converters answer a size query (null destination) with an
// upper bound that callers allocate from, convert into a zero-filled
// destination, and report the destination's size on success, 0 on failure;
// the converted text ends at the first zero character of the destination.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <iconv.h>

#include <cstddef>
#include <cstdint>

constexpr unsigned int PD_CP_ACP = 0;
constexpr unsigned int PD_CP_UTF16 = 1200;
constexpr unsigned int PD_CP_UTF8 = 65001;

// The converter binding of the module: empty until LoadIconv, empty again
// after CloseIconv. Code page 0 needs it.
typedef iconv_t (*PFN_ICONV_OPEN)(const char* lpszTo, const char* lpszFrom);
typedef size_t (*PFN_ICONV)(iconv_t cd, char** ppIn, size_t* pnInLeft, char** ppOut, size_t* pnOutLeft);
typedef int (*PFN_ICONV_CLOSE)(iconv_t cd);
extern PFN_ICONV_OPEN fpiconv_open;
extern PFN_ICONV fpiconv;
extern PFN_ICONV_CLOSE fpiconv_close;
extern void* ghIconv;

void LoadIconv();
void CloseIconv();
// The name of the 8-bit code page: "GB18030".
const char* GetACP();

// 8-bit (or, for page 1200, 16-bit) text into wide characters; counts are of
// the destination's kind. flags is accepted and ignored.
int MultiByteToWideChar(unsigned int nCodePage, DWORD dwFlags, const char* lpSrc, int nSrcLen, wchar_t* lpDst,
                        int nDstLen);
// Wide characters into 16-bit (page 1200, nDstLen in units) or 8-bit text;
// flags, lpDefChar and pbUsed are accepted and ignored.
int WideCharToMultiByte(unsigned int nCodePage, DWORD dwFlags, const wchar_t* lpSrc, int nSrcLen, char* lpDst,
                        int nDstLen, const char* lpDefChar, BOOL* pbUsed);

// Heap blocks for PDFreeMem; null on failure.
wchar_t* Utf8ToWchar(const char* lpszText);
// The swap flag is accepted and has no effect: units are in host order.
wchar_t* Utf16ToWchar(const uint16_t* pUnits, int nCount, BOOL bSwap);
// Returned whatever the conversion reports: a failed one leaves it empty.
char* WcharToUtf8(const wchar_t* lpszText);
uint16_t* WcharToUTF16(const wchar_t* lpszText);

// Number of 16-bit units before the zero unit; 0 for null.
int lPDTCHARLen(const uint16_t* pUnits);
