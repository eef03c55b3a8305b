// The module heap and the variant value record with its blob and string
// parts; every block here belongs to the caller and goes back with PDFreeMem.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstddef>
#include <cstdint>

// Requests of 2 GiB or more (top bit set) fail with null without reaching
// the C heap; size 0 is passed on unchanged.
void* PDAllocMem(DWORD dwSize);
void* PDAllocMem0(DWORD dwSize);
// A null block is PDAllocMem (with its size test); otherwise the C heap's
// resize with no size test.
void* PDReallocMem(void* p, DWORD dwSize);
void* PDCalloc(size_t nCount, size_t nSize);
void PDFreeMem(void* p);
void PDZeroMem(void* p, DWORD dwSize);
// The byte size of a block of nChars wide characters in *pdwBytes; false
// (and *pdwBytes untouched) when it would pass what PDAllocMem grants, which a
// 32-bit size would otherwise wrap to a small block.
bool PDWideBlockBytes(uint64_t nChars, DWORD* pdwBytes);

// A sized blob.
struct tagPDVdData {
    DWORD nSize;
    void* pvVal;
};

// 8-bit text of len bytes plus a terminating zero.
struct tagPDStrA {
    int32_t len;
    char* pszVal;
};

// UTF-16 text of len units plus a terminating zero unit.
struct tagPDStrW {
    int32_t len;
    uint16_t* puszVal;
};

struct tagPDCustomDef {
    int16_t Type;
    int32_t len;
    void* val;
};

struct tagPDInt64 {
    uint32_t low;
    uint32_t high;
};

struct tagPDTime {
    uint8_t Second;
    uint8_t Minute;
    uint8_t Hour;
    uint8_t Day;
    uint8_t Month;
    uint16_t Year;
};

enum PDVarType {
    PD_VAR_TYPE_CUSTOM = -1,
    PD_VAR_TYPE_EMPTY = 0,
    PD_VAR_TYPE_BOOL = 1,
    PD_VAR_TYPE_INT8 = 2,
    PD_VAR_TYPE_UINT8 = 3,
    PD_VAR_TYPE_INT16 = 4,
    PD_VAR_TYPE_UINT16 = 5,
    PD_VAR_TYPE_INT32 = 6,
    PD_VAR_TYPE_UINT32 = 7,
    PD_VAR_TYPE_FLOAT = 8,
    PD_VAR_TYPE_DOUBLE = 9,
    PD_VAR_TYPE_STRING = 10,
    PD_VAR_TYPE_VD_DATA = 11,
    PD_VAR_TYPE_USTRING = 12,
    PD_VAR_TYPE_INT64 = 13,
    PD_VAR_TYPE_UINT64 = 14,
    PD_VAR_TYPE_COLOR = 15,
    PD_VAR_TYPE_COLORA = 16,
    PD_VAR_TYPE_POINT16 = 17,
    PD_VAR_TYPE_POINT = 18,
    PD_VAR_TYPE_POINTF = 19,
    PD_VAR_TYPE_RECT16 = 20,
    PD_VAR_TYPE_RECT = 21,
    PD_VAR_TYPE_RECTF = 22,
    PD_VAR_TYPE_SIZE16 = 23,
    PD_VAR_TYPE_SIZE = 24,
    PD_VAR_TYPE_SIZEF = 25,
    PD_VAR_TYPE_TIME = 26,
};

// A type tag and a 16-byte union; types 10, 11, 12 and -1 own a heap block.
struct tagPDVariantEx {
    int32_t type;
    union {
        uint8_t boolVal;
        int8_t cVal;
        uint8_t btVal;
        int16_t iVal;
        uint16_t uiVal;
        int32_t lVal;
        uint32_t ulVal;
        tagPDInt64 int64Val;
        tagPDInt64 uint64Val;
        float fltVal;
        double dblVal;
        tagPDColor crVal;
        tagPDColorAlpha craVal;
        tagPDPoint16 pt16Val;
        tagPDPoint ptVal;
        tagPDPointF ptfVal;
        tagPDSize16 sz16Val;
        tagPDSize szVal;
        tagPDSizeF szfVal;
        tagPDRect16 rt16Val;
        tagPDRect rtVal;
        tagPDRectF rtfVal;
        tagPDTime tmVal;
        tagPDStrA straVal;
        tagPDStrW struVal;
        tagPDVdData vdVal;
        tagPDCustomDef custVal;
        uint8_t abRaw[16];
    };
};
typedef tagPDVariantEx PDVariantEx;
static_assert(sizeof(tagPDVariantEx::abRaw) == 16, "the variant's union is 16 bytes");

void PDVdDataInit(tagPDVdData& data);
void PDVdDataClear(tagPDVdData& data);
// A null source block gives an empty destination; false only when the copy
// cannot be allocated (the destination's block is then null).
bool PDVdDataCopy(tagPDVdData& dest, const tagPDVdData& src);

// Copies of len bytes or units plus a terminator; the empty record for a
// zero length, a null block or a failed allocation.
tagPDStrA clonePDStrinA(const tagPDStrA& src);
tagPDStrW clonePDStringW(const tagPDStrW& src);
// The first n bytes of text plus a terminator.
tagPDStrA assignPDStringA(const char* lpszText, int32_t n);

// True for the types whose union holds a heap block.
bool PDVariantOwnsData(int32_t nType);
void PDVariantInit(tagPDVariantEx& var);
void PDVariantClear(tagPDVariantEx& var);
// Type and union bytes, then a copy of any owned data; false (and type 0)
// when a blob cannot be copied.
bool PDVariantCopy(tagPDVariantEx& dest, const tagPDVariantEx& src);
