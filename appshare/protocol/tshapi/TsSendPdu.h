// How every sender writes its packet: the record encoded with its fixed
// part, then the variable parts, each counted into the chosen buffer under
// the begin, send, end discipline. A part that does not fit takes the packet
// back out whole, so a buffer never holds a short packet.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"
#include "appshare/protocol/tshapi/TsWire.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace appshare {

enum class TShBuf : uint8_t { Main, P0, P1, Ex };

// A variable part: n bytes at p (nothing for n 0).
struct TShPart {
    const void* p;
    uint64_t n;
};

// 0 when the packet was written whole; 1 when it could not be opened or a
// part did not fit (nothing of it stays).
int32_t TShSendPacket(LPTsAsce pAsce, TShBuf buf, uint8_t type, std::initializer_list<TShPart> parts);

// The record's wire bytes (a copy is encoded: records that lead with their
// own size set it as they are written).
template <class Pdu>
std::vector<uint8_t> TShEncode(Pdu pdu)
{
    std::vector<uint8_t> bytes(Pdu::GetPDUSize());
    TSMemArchive ar(bytes.data(), uint32_t(bytes.size()));
    pdu.SerializeTo(ar);
    return bytes;
}

// Wire bytes of a list of records (points, rectangles, monitors).
template <class R>
std::vector<uint8_t> TShEncodeList(const R* list, uint64_t count)
{
    std::vector<uint8_t> bytes;
    if (!list)
        return bytes;
    bytes.resize(count * R::GetPDUSize());
    TSMemArchive ar(bytes.data(), uint32_t(bytes.size()));
    TSFieldWriter writer(ar);
    for (uint64_t i = 0; i < count; ++i)
        writer(list[i]);
    return bytes;
}

int32_t TShSendPacketParts(LPTsAsce pAsce, TShBuf buf, uint8_t type, const TShPart* parts, size_t count);

// A packet whose record of recordSize bytes pfnEncode writes in place at
// the packet's free end, then the parts; whole or not at all.
int32_t TShSendPacketRecord(LPTsAsce pAsce, TShBuf buf, uint8_t type, uint32_t recordSize,
                            void (*pfnEncode)(void* pRecord, TSMemArchive& ar), void* pRecord, const TShPart* parts,
                            size_t count);

// The record is encoded in place in the send buffer (records that lead with
// their own size set it as they are written); at most three variable parts.
template <class Pdu>
int32_t TShSendPdu(LPTsAsce pAsce, TShBuf buf, uint8_t type, Pdu pdu, std::initializer_list<TShPart> tail = {})
{
    if (tail.size() > 3)
        return 1;
    return TShSendPacketRecord(
        pAsce, buf, type, Pdu::GetPDUSize(), [](void* p, TSMemArchive& ar) { static_cast<Pdu*>(p)->SerializeTo(ar); },
        &pdu, tail.begin(), tail.size());
}

// The share header of this engine's PDUs.
inline TSShareDataHeader TShLocalHeader(LPTsAsce pAsce)
{
    TSShareDataHeader h;
    h.shareID = TSAPI_GetShareID(pAsce);
    return h;
}

// The fields every blit order copies from its sender's arguments.
template <class Order>
void TShSetBlit(Order* o, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft, int16_t destTop,
                int16_t destWidth, int16_t destHeight, uint8_t rop3)
{
    o->applicationID = applicationID;
    o->bitmapID = bitmapID;
    o->destLeft = destLeft;
    o->destTop = destTop;
    o->destWidth = destWidth;
    o->destHeight = destHeight;
    o->rop3 = rop3;
}

// Bytes already in a buffer, and its capacity.
uint32_t TShBufferFilled(LPTsAsce pAsce, TShBuf buf);
uint32_t TShBufferCapacity(LPTsAsce pAsce, TShBuf buf);

}  // namespace appshare
