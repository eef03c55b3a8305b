// The PDUs that run a sharing connection rather than draw on it: a peer's
// join, the desktop size and monitor layout, hosted applications and their
// windows, the remote pointer, clear cache, input control, control commands
// and capabilities. Each class reads and writes its fixed part; the
// variable parts follow it in the body, and GetTotalSize answers how many
// body bytes the fixed part announces in all.
#pragma once

#include "appshare/protocol/tshapi/TsWire.h"

#include <cstdint>

namespace appshare {

// Type 1: user name and capability data follow.
struct TSAscePDU : TSRecord<TSAscePDU> {
    TSShareDataHeader shareDataHeader;
    uint8_t userIdentifyAndAction;
    uint8_t userNameLength;
    uint16_t capibilityLength;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.userIdentifyAndAction);
        v(s.userNameLength);
        v(s.capibilityLength);
    }

    uint64_t GetTotalSize() const { return GetPDUSize() + uint64_t(userNameLength) + capibilityLength; }
};

// Type 2.
struct TSUpdateLocalInfoPDU : TSRecord<TSUpdateLocalInfoPDU> {
    TSShareDataHeader shareDataHeader;
    TSLocalInfo localInfo;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.localInfo);
    }
};

// Type 3: uMonitorsCount monitor records follow.
struct TSUpdateLocalInfoExPDU : TSRecord<TSUpdateLocalInfoExPDU> {
    TSShareDataHeader shareDataHeader;
    TSLocalInfoEx localInfoEx;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.localInfoEx);
    }

    uint64_t GetTotalSize() const
    {
        return GetPDUSize() + uint64_t(localInfoEx.uMonitorsCount) * TSMonitorInfo::GetSize();
    }
};

// Type 5: action 0 shares the application, 1 stops; extra information
// follows.
struct TSApplicationPDU : TSRecord<TSApplicationPDU> {
    TSShareDataHeader shareDataHeader;
    uint8_t action;
    uint16_t applicationID;
    uint8_t extraInfoLength;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.action);
        v(s.applicationID);
        v(s.extraInfoLength);
    }

    uint64_t GetTotalSize() const { return GetPDUSize() + uint64_t(extraInfoLength); }
};

// Type 10.
struct TSUpdateWindowPDU : TSRecord<TSUpdateWindowPDU> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint32_t windowID;
    uint8_t windowFlag;
    TSRect16 windowRect;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.windowID);
        v(s.windowFlag);
        v(s.windowRect);
    }
};

// Type 12 (clear cache) and type 146 (input control) carry one action byte.
struct TSClearCachePDU : TSRecord<TSClearCachePDU> {
    TSShareDataHeader shareDataHeader;
    uint8_t action;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.action);
    }
};
typedef TSClearCachePDU TSInputControlPDU;

// Type 20.
struct TSPointerMovePDU : TSRecord<TSPointerMovePDU> {
    TSShareDataHeader shareDataHeader;
    TSPoint16 PointerPosition;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.PointerPosition);
    }
};

// Type 25: the system's default pointer.
typedef TSShareDataHeader TSSystemPointerPDU;

// Types 26 and 27: a shape of the monochrome or colour pointer cache.
struct TSMonoPointerPDU : TSRecord<TSMonoPointerPDU> {
    TSShareDataHeader shareDataHeader;
    uint8_t cacheIndex;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.cacheIndex);
    }
};
typedef TSMonoPointerPDU TSColorPointerPDU;

// Type 185: a pointer shape sent whole, AND mask then clrbits-deep colour
// mask, rows padded to 4 bytes.
struct TSChangeColorBitsPointerPDU : TSRecord<TSChangeColorBitsPointerPDU> {
    TSShareDataHeader shareDataHeader;
    TSPoint16 hotSpot;
    uint16_t width;
    uint16_t height;
    uint16_t clrbits;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.hotSpot);
        v(s.width);
        v(s.height);
        v(s.clrbits);
    }

    uint64_t GetAndSize() const { return TSRowBytes(width, 1) * height; }
    uint64_t GetXorSize() const { return TSRowBytes(width, clrbits) * height; }
    uint64_t GetTotalSize() const { return GetPDUSize() + GetAndSize() + GetXorSize(); }
};

// Type 147.
struct TSControlCommandPDU : TSRecord<TSControlCommandPDU> {
    TSShareDataHeader shareDataHeader;
    uint8_t command;
    uint8_t cmdParam1;
    uint32_t cmdParam2;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.command);
        v(s.cmdParam1);
        v(s.cmdParam2);
    }
};

// Type 16: capability data follows.
struct TSCapibilityPDU : TSRecord<TSCapibilityPDU> {
    TSShareDataHeader shareDataHeader;
    uint16_t capibilityLength;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.capibilityLength);
    }

    uint64_t GetTotalSize() const { return GetPDUSize() + uint64_t(capibilityLength); }
};

static_assert(TSAscePDU::GetPDUSize() == 8 && TSUpdateLocalInfoPDU::GetPDUSize() == 8 &&
                  TSUpdateLocalInfoExPDU::GetPDUSize() == 28 && TSApplicationPDU::GetPDUSize() == 8 &&
                  TSUpdateWindowPDU::GetPDUSize() == 19 && TSClearCachePDU::GetPDUSize() == 5 &&
                  TSPointerMovePDU::GetPDUSize() == 8 && TSSystemPointerPDU::GetPDUSize() == 4 &&
                  TSMonoPointerPDU::GetPDUSize() == 5 && TSChangeColorBitsPointerPDU::GetPDUSize() == 14 &&
                  TSControlCommandPDU::GetPDUSize() == 10 && TSCapibilityPDU::GetPDUSize() == 6,
              "fixed sizes of the connection PDUs");

}  // namespace appshare
