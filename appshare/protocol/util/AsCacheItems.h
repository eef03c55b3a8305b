// The records the caches of a share hold, with the equality and release
// rules of each kind. Records that vary in length are one allocation
// (TShAllocMem): a fixed head, then the elements, reached through the head's
// accessor. A cache of records stores a pointer to the record in its slot
// and owns the record from the moment it is stored.
#pragma once

#include "appshare/protocol/tshapi/TsWire.h"

#include <cstdint>

namespace appshare {

struct tagTSRegionCacheStruct {
    int16_t numOfRect;
    uint32_t checksum;

    TSRect16* rectList() { return reinterpret_cast<TSRect16*>(this + 1); }
    const TSRect16* rectList() const { return reinterpret_cast<const TSRect16*>(this + 1); }
    // A count of 0 or less gives a record without rectangles.
    static tagTSRegionCacheStruct* Alloc(int16_t numOfRect);
};

// Colour tables always have room for this many entries.
constexpr uint16_t kTSColorTableMinEntries = 256;

struct tagTSColorTableCacheStruct {
    uint16_t numOfColors;
    uint32_t checksum;

    TSColorRGB* colorTable() { return reinterpret_cast<TSColorRGB*>(this + 1); }
    const TSColorRGB* colorTable() const { return reinterpret_cast<const TSColorRGB*>(this + 1); }
    static tagTSColorTableCacheStruct* Alloc(uint16_t numOfColors);
};

// Bitmap codings of compressedFlag.
constexpr uint8_t kTSBitmapRaw = 0;
constexpr uint8_t kTSBitmapJpeg = 1;
constexpr uint8_t kTSBitmapZip = 2;
constexpr uint8_t kTSBitmapDlc = 16;

struct tagTSBitmapCacheStruct {
    uint16_t bitmapWidth;
    uint16_t bitmapHeight;
    uint8_t bitmapBitsPerPixel;
    // Bytes of bitmapData as stored, compressed or not.
    uint32_t bitmapSize;
    uint32_t checksum;
    uint8_t compressedFlag;
    // SHA-1 of the bitmap, on the key-frame path only.
    uint32_t arrHashCode[5];

    uint8_t* bitmapData() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* bitmapData() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    // Every field 0, room for bitmapSize data bytes.
    static tagTSBitmapCacheStruct* Alloc(uint32_t bitmapSize);
};

struct tagTSPointerCacheStruct {
    TSPoint16 hotSpot;
    uint16_t width;
    uint16_t height;
    // AND mask bytes plus XOR bytes.
    uint32_t pointerDataSize;
    uint32_t checksum;

    uint8_t* pointerData() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* pointerData() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    static tagTSPointerCacheStruct* Alloc(uint32_t pointerDataSize);
};

// Strings and font face names, 16-bit characters without a terminator.
struct tagTSStringCacheStruct {
    uint16_t numOfChars;

    uint16_t* string() { return reinterpret_cast<uint16_t*>(this + 1); }
    const uint16_t* string() const { return reinterpret_cast<const uint16_t*>(this + 1); }
    static tagTSStringCacheStruct* Alloc(uint16_t numOfChars);
};

struct tagTSDeltaXCacheStruct {
    uint16_t numOfDeltaX;

    int16_t* deltaXList() { return reinterpret_cast<int16_t*>(this + 1); }
    const int16_t* deltaXList() const { return reinterpret_cast<const int16_t*>(this + 1); }
    static tagTSDeltaXCacheStruct* Alloc(uint16_t numOfDeltaX);
};

// A font as the font cache holds it by value: its aligned layout in a
// 20-byte slot (gaps at bytes 3 and 19 zero, since slots are compared over
// all their bytes). Its fields are also the wire order of the font order.
constexpr int32_t kTSFontItemSize = 20;
struct tagTSFontCacheStruct {
    uint16_t faceNameLen;
    uint8_t faceNameIndex;
    int16_t height;
    uint16_t averageWidth;
    int16_t escapement;
    int16_t orientation;
    uint16_t weight;
    uint8_t charSet;
    uint8_t outPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily;

    void Store(uint8_t* lpSlot) const { TSStoreAligned(*this, lpSlot, kTSFontItemSize); }
    static tagTSFontCacheStruct Load(const uint8_t* lpSlot) { return TSLoadAligned<tagTSFontCacheStruct>(lpSlot); }
    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.faceNameLen);
        v(s.faceNameIndex);
        v(s.height);
        v(s.averageWidth);
        v(s.escapement);
        v(s.orientation);
        v(s.weight);
        v(s.charSet);
        v(s.outPrecision);
        v(s.clipPrecision);
        v(s.quality);
        v(s.pitchAndFamily);
    }
};

// The plain byte sum (0 for null).
uint32_t CalcCheckSum(const void* lpData, uint32_t length);

// Slot procedures: compare (item in the cache first; a null slot or record
// is unequal) and release (frees the record, zeroes the slot).
int32_t TShCompareRegionProc(const void* lpInternal, const void* lpExternal, int32_t itemSize);
int32_t TShCompareColorTableProc(const void* lpInternal, const void* lpExternal, int32_t itemSize);
int32_t TShCompareBitmapProc(const void* lpInternal, const void* lpExternal, int32_t itemSize);
int32_t TShCompareBitmapProcEx(const void* lpInternal, const void* lpExternal, int32_t itemSize);
int32_t TShComparePointerProc(const void* lpInternal, const void* lpExternal, int32_t itemSize);
// A cached string with the candidate's characters at its start is a hit.
int32_t TShCompareStringProc(const void* lpInternal, const void* lpExternal, int32_t itemSize);
int32_t TShCompareDeltaXProc(const void* lpInternal, const void* lpExternal, int32_t itemSize);
void TShDeleteRegionItemProc(void* lpSlot, int32_t itemSize);
void TShDeleteColorTableItemProc(void* lpSlot, int32_t itemSize);
void TShDeleteBitmapItemProc(void* lpSlot, int32_t itemSize);
void TShDeletePointerItemProc(void* lpSlot, int32_t itemSize);
void TShDeleteStringItemProc(void* lpSlot, int32_t itemSize);
void TShDeleteDeltaXItemProc(void* lpSlot, int32_t itemSize);

// The record a slot of a cache of records points to (null for an empty slot).
template <class R>
R* TShSlotRecord(const void* lpSlot)
{
    if (!lpSlot)
        return nullptr;
    R* p;
    std::memcpy(&p, lpSlot, sizeof(p));
    return p;
}

// Slot size of the caches of records: one pointer.
constexpr int32_t kTSRecordSlotSize = int32_t(sizeof(void*));

}  // namespace appshare
