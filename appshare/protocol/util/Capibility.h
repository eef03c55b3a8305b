// A peer's capability record: its system, protocol and compression kinds,
// image support, desktop geometry, text support and fonts, in the wire form
// (one 31-byte system record and FontNum 78-byte font records, packed) and
// the aligned native form (32 and 80 bytes, gaps zero) that owners read.
#pragma once

#include "appshare/protocol/tshapi/TsWire.h"

#include <cstdint>
#include <memory>

namespace appshare {

struct OSCapibility : TSRecord<OSCapibility> {
    uint8_t Magic;
    uint8_t userIdentify;
    uint8_t OSMajorType;
    uint8_t OSMinorType;
    uint16_t OSVersion;
    uint8_t ProtocolType;
    uint8_t CompressionType;
    uint16_t JpegVersion;
    uint8_t GraphicCapibility;
    uint8_t ColorBitCount;
    uint16_t DesktopWidth;
    uint16_t DesktopHeight;
    uint16_t AspectX;
    uint16_t AspectY;
    uint16_t CodePage;
    uint8_t UnicodeSupport;
    uint8_t FontTypeSupport;
    uint8_t PathSupport;
    uint16_t Reserved1;
    uint8_t Reserved2;
    uint8_t Reserved3;
    uint16_t FontNum;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.Magic);
        v(s.userIdentify);
        v(s.OSMajorType);
        v(s.OSMinorType);
        v(s.OSVersion);
        v(s.ProtocolType);
        v(s.CompressionType);
        v(s.JpegVersion);
        v(s.GraphicCapibility);
        v(s.ColorBitCount);
        v(s.DesktopWidth);
        v(s.DesktopHeight);
        v(s.AspectX);
        v(s.AspectY);
        v(s.CodePage);
        v(s.UnicodeSupport);
        v(s.FontTypeSupport);
        v(s.PathSupport);
        v(s.Reserved1);
        v(s.Reserved2);
        v(s.Reserved3);
        v(s.FontNum);
    }
};

struct FontCapibility : TSRecord<FontCapibility> {
    uint16_t FaceName[32];
    uint8_t FontType;
    uint16_t AverageWidth;
    uint16_t Height;
    uint16_t AspectX;
    uint16_t AspectY;
    uint8_t CharSet;
    uint8_t signature1;
    uint8_t signature2;
    uint16_t signature3;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        for (auto& c : s.FaceName)
            v(c);
        v(s.FontType);
        v(s.AverageWidth);
        v(s.Height);
        v(s.AspectX);
        v(s.AspectY);
        v(s.CharSet);
        v(s.signature1);
        v(s.signature2);
        v(s.signature3);
    }
};

// The native records are their aligned layouts (TSStoreAligned).
constexpr uint32_t kOSCapibilityNativeSize = 32;
constexpr uint32_t kFontCapibilityNativeSize = 80;

// Wire to native: the new block (the caller releases it with delete[]) and
// its size (unless plNativeSize is null), or null when lSize cannot hold the
// records it announces or memory runs out.
uint8_t* CreateNativeCapibility(const uint8_t* lpTShareCap, int32_t lSize, int32_t* plNativeSize);
// Native to wire: the new block of lSize bytes (the caller releases it with
// delete[]) with the encoded size in *plTShareSize (when given), or null
// when lSize cannot hold the native records it announces or memory runs out.
uint8_t* CreateTShareCapibility(const uint8_t* lpNativeCap, int32_t lSize, int32_t* plTShareSize);

}  // namespace appshare
