// The input events of remote control (types 110 to 112): a pointing-device
// event, a character and a virtual key, each the share header and its
// fields.
#pragma once

#include "appshare/protocol/tshapi/TsWire.h"

#include <cstdint>

namespace appshare {

// Type 110. Flags: 0x01 moved, 0x02 left, 0x04 right, 0x08 middle button,
// plus 0x10 down or 0x20 double click; a button without either is a release.
struct TSPointingDeviceEvent : TSRecord<TSPointingDeviceEvent> {
    TSShareDataHeader shareDataHeader;
    uint8_t pointDeviceFlags;
    int16_t pointDeviceX;
    int16_t pointDeviceY;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.pointDeviceFlags);
        v(s.pointDeviceX);
        v(s.pointDeviceY);
    }
};

// Type 111.
struct TSCodePointEvent : TSRecord<TSCodePointEvent> {
    TSShareDataHeader shareDataHeader;
    uint8_t keyboardFlags;
    uint16_t codePoint;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.keyboardFlags);
        v(s.codePoint);
    }
};

// Type 112: a Windows virtual-key code and the key's character.
struct TSVirtualKeyEvent : TSRecord<TSVirtualKeyEvent> {
    TSShareDataHeader shareDataHeader;
    uint8_t keyboardFlags;
    uint16_t virtualKey;
    uint16_t uniChar;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.keyboardFlags);
        v(s.virtualKey);
        v(s.uniChar);
    }
};

static_assert(TSPointingDeviceEvent::GetPDUSize() == 9 && TSCodePointEvent::GetPDUSize() == 7 &&
                  TSVirtualKeyEvent::GetPDUSize() == 9,
              "fixed sizes of the input events");

}  // namespace appshare
