// PDUs that carry neither drawing orders nor annotations: the console
// window of a shared application (140 to 144), off-screen surfaces (42), a
// coded picture for a screen position (150), the cursor image (151), and
// clipboard (153) and binary-data (154) sections.
#pragma once

#include "appshare/protocol/tshapi/TsWire.h"

#include <cstdint>

namespace appshare {

// Types 140, 141 and 142.
struct TSCreateConsolePDU : TSRecord<TSCreateConsolePDU> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;

    // A visitor meets the members in the order of these calls, so that order is the layout of the
    // fixed part. A new member needs a declaration and a call here. S is a template parameter so
    // that one list can serve const and non-const records.
    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
    }
};
// Both names are aliases of one type, so overloads and specialisations cannot tell create from
// close; the PDU's type number has to.
typedef TSCreateConsolePDU TSCloseConsolePDU;
typedef TSCreateConsolePDU TSRemoteCloseConsolePDU;

// Sizes both the buffer member and the run of bytes visited for it, so a change alters the PDU's
// length and the 4010 asserted below.
constexpr uint32_t kTSConsoleBufferSize = 4000;

// Type 144: the cursor; type 143 adds the whole console screen.
struct TSSetConsoleCursorPDU : TSRecord<TSSetConsoleCursorPDU> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    int8_t cursorX;
    int8_t cursorY;
    int8_t cursorStartLine;
    int8_t cursorVisible;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.cursorX);
        v(s.cursorY);
        v(s.cursorStartLine);
        v(s.cursorVisible);
    }
};

// The first 10 bytes are laid out as in TSSetConsoleCursorPDU. The screen belongs to the fixed
// part, so no length travels with it and a full 4000 bytes are sent however little text is shown.
struct TSOutputToConsolePDU : TSRecord<TSOutputToConsolePDU> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    int8_t cursorX;
    int8_t cursorY;
    int8_t cursorStartLine;
    int8_t cursorVisible;
    uint8_t buffer[kTSConsoleBufferSize];

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.cursorX);
        v(s.cursorY);
        v(s.cursorStartLine);
        v(s.cursorVisible);
        // The buffer is handed over as one run of raw bytes, not as a numeric member.
        v.Bytes(s.buffer, kTSConsoleBufferSize);
    }
};

// Type 42: action 1 creates the surface, 0 deletes it, 2 deletes the
// application's surfaces, 3 all of them.
struct TSIE5MemoryDCPDU : TSRecord<TSIE5MemoryDCPDU> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    uint8_t action;
    // The fixed part is 14 bytes whatever the action, so sizes and depth take up room in the
    // delete actions too.
    int16_t bitmapWidth;
    int16_t bitmapHeight;
    uint8_t bitmapBitsPerPixel;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.action);
        v(s.bitmapWidth);
        v(s.bitmapHeight);
        v(s.bitmapBitsPerPixel);
    }
};

// Type 150: bitmapSize bytes of coded picture follow.
struct TSUpdatedBitmapPDU : TSRecord<TSUpdatedBitmapPDU> {
    TSShareDataHeader shareDataHeader;
    uint16_t bitmapWidth;
    uint16_t bitmapHeight;
    uint8_t bitmapBitsPerPixel;
    // This class declares no GetTotalSize: the length of the whole body is the 18 fixed bytes plus
    // this count.
    uint32_t bitmapSize;
    uint8_t compressedFlag;
    int16_t positionX;
    int16_t positionY;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.bitmapWidth);
        v(s.bitmapHeight);
        v(s.bitmapBitsPerPixel);
        v(s.bitmapSize);
        v(s.compressedFlag);
        v(s.positionX);
        v(s.positionY);
    }
};

// Type 151: imageSize bytes of 32-bit cursor picture follow.
struct TSCursorImagePDU : TSRecord<TSCursorImagePDU> {
    TSShareDataHeader shareDataHeader;
    uint8_t cursorType;
    uint8_t cursorWidth;
    uint8_t cursorHeight;
    uint8_t hotspotX;
    uint8_t hotspotY;
    TSColorRGB transparentColor;
    // Width and height are single bytes, so a 32-bit picture can need up to 255 x 255 x 4 = 260100
    // bytes, more than a 16-bit count could hold.
    uint32_t imageSize;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.cursorType);
        v(s.cursorWidth);
        v(s.cursorHeight);
        v(s.hotspotX);
        v(s.hotspotY);
        v(s.transparentColor);
        v(s.imageSize);
    }
};

// Type 153: the format name, then this section of the contents.
struct TSClipboardPDU : TSRecord<TSClipboardPDU> {
    TSShareDataHeader shareDataHeader;
    uint16_t format;
    uint8_t clipboardNameLength;
    uint32_t clipboardSize;
    uint32_t thisSectionSize;
    uint8_t lastOne;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.format);
        v(s.clipboardNameLength);
        v(s.clipboardSize);
        v(s.thisSectionSize);
        v(s.lastOne);
    }

    // Only this section counts, not clipboardSize. The name length is widened first, so the sum is
    // made in 64 bits and a large section size cannot wrap it: a 10-byte name and a 4000-byte
    // section give 16 + 10 + 4000 = 4026.
    uint64_t GetTotalSize() const { return GetPDUSize() + uint64_t(clipboardNameLength) + thisSectionSize; }
};

// Type 154: this section of a block of binaryDataLength bytes.
struct TSBinaryDataPDU : TSRecord<TSBinaryDataPDU> {
    TSShareDataHeader shareDataHeader;
    uint16_t binaryDataType;
    uint32_t param1;
    uint32_t param2;
    uint32_t binaryDataLength;
    uint32_t thisSectionSize;
    uint16_t sectionNumber;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.binaryDataType);
        v(s.param1);
        v(s.param2);
        v(s.binaryDataLength);
        v(s.thisSectionSize);
        v(s.sectionNumber);
    }

    // binaryDataLength describes the whole block and stays out of the sum: a 4000-byte section of
    // a 10000-byte block gives 24 + 4000 = 4024.
    uint64_t GetTotalSize() const { return GetPDUSize() + uint64_t(thisSectionSize); }
};

// These are sums of packed members, not sizeof, which may include padding. TSClipboardPDU is 4 + 2
// + 1 + 4 + 4 + 1 = 16. An edit that changes a fixed part stops the build here.
static_assert(TSCreateConsolePDU::GetPDUSize() == 6 && TSSetConsoleCursorPDU::GetPDUSize() == 10 &&
                  TSOutputToConsolePDU::GetPDUSize() == 4010 && TSIE5MemoryDCPDU::GetPDUSize() == 14 &&
                  TSUpdatedBitmapPDU::GetPDUSize() == 18 && TSCursorImagePDU::GetPDUSize() == 16 &&
                  TSClipboardPDU::GetPDUSize() == 16 && TSBinaryDataPDU::GetPDUSize() == 24,
              "fixed sizes of the console, surface and transfer PDUs");

}  // namespace appshare
