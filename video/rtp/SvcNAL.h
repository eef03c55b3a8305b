// Readers and writers of the H.264 NAL unit header byte and the three-byte
// SVC NAL header extension that follows it (RFC 6190), on a NAL unit in place.
#pragma once

#include <cstdint>

#include "video/platform/MvxDef.h"

// nal_buf points at the NAL unit's first header byte; the caller vouches for
// the bytes a function touches (one for the type, four for the rest). The
// setters other than SetPriorityId only OR bits in: they are meant for a
// header whose field is still zero.
class CSvcNAL
{
public:
    static BYTE GetNALType(const BYTE* nal_buf) { return nal_buf[0] & 0x1F; }
    static BYTE GetIdrFlag(const BYTE* nal_buf) { return (nal_buf[1] & 0x80) ? 1 : 0; }
    static BYTE GetPriorityId(const BYTE* nal_buf) { return nal_buf[1] & 0x3F; }
    static BYTE GetNoInterLayerPredFlag(const BYTE* nal_buf) { return (nal_buf[2] & 0x80) ? 1 : 0; }
    // The dependency id.
    static BYTE GetSpatialId(const BYTE* nal_buf) { return (nal_buf[2] >> 4) & 0x07; }
    static BYTE GetQualityId(const BYTE* nal_buf) { return nal_buf[2] & 0x0F; }
    static BYTE GetTemporalId(const BYTE* nal_buf) { return nal_buf[3] >> 5; }

    // Unmasked: a type above 31 spills into the other header bits.
    static void SetNALType(BYTE* nal_buf, BYTE nal_type) { nal_buf[0] |= nal_type; }
    static void SetIdrFlag(BYTE* nal_buf) { nal_buf[1] |= 0x80; }
    // Replaces bits 5-0 and keeps bits 7-6.
    static void SetPriorityId(BYTE* nal_buf, BYTE prority_id)
    {
        nal_buf[1] = static_cast<BYTE>((nal_buf[1] & 0xC0) | (prority_id & 0x3F));
    }
    static void SetNoInterLayerPredFlag(BYTE* nal_buf) { nal_buf[2] |= 0x80; }
    static void SetSpatialId(BYTE* nal_buf, BYTE id) { nal_buf[2] |= static_cast<BYTE>((id & 0x07) << 4); }
    static void SetQualityId(BYTE* nal_buf, BYTE id) { nal_buf[2] |= static_cast<BYTE>(id & 0x0F); }
    // The id shifted into bits 7-5, cut to 8 bits.
    static void SetTemporalId(BYTE* nal_buf, BYTE id) { nal_buf[3] |= static_cast<BYTE>(id << 5); }
};
