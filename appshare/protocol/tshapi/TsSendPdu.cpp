// One packet of a sender, written whole or not at all.
#include "appshare/protocol/tshapi/TsSendPdu.h"

#include "appshare/protocol/tshapi/TsSendBuffer.h"

namespace appshare {

namespace {

struct Ops {
    int32_t (*begin)(LPTsAsce, uint8_t);
    int32_t (*send)(LPTsAsce, const void*, uint32_t);
    int32_t (*end)(LPTsAsce);
    uint8_t* (*freeEnd)(LPTsAsce);
    uint32_t (*freeSize)(LPTsAsce);
};

Ops OpsOf(TShBuf buf)
{
    switch (buf) {
    case TShBuf::P0:
        return {TShBeginSendDataP0, TShSendDataP0, TShEndSendDataP0, TShGetFreeSendBufferP0,
                TShGetFreeSendBufferSizeP0};
    case TShBuf::P1:
        return {TShBeginSendDataP1, TShSendDataP1, TShEndSendDataP1, TShGetFreeSendBufferP1,
                TShGetFreeSendBufferSizeP1};
    case TShBuf::Ex:
        return {TShBeginSendDataEx, TShSendDataEx, TShEndSendDataEx, TShGetFreeSendBufferEx,
                TShGetFreeSendBufferSizeEx};
    case TShBuf::Main:
    default:
        return {TShBeginSendData, TShSendData, TShEndSendData, TShGetFreeSendBuffer, TShGetFreeSendBufferSize};
    }
}

// The parts of an open packet, then its end.
int32_t SendPartsAndEnd(LPTsAsce pAsce, const Ops& ops, const TShPart* parts, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (!parts[i].n)
            continue;
        // A part beyond 32 bits never fits: asking for the most bytes a
        // buffer can count takes the packet back.
        const uint32_t n = parts[i].n > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(parts[i].n);
        if (ops.send(pAsce, parts[i].p, n))
            return 1;
    }
    return ops.end(pAsce);
}

}  // namespace

int32_t TShSendPacketParts(LPTsAsce pAsce, TShBuf buf, uint8_t type, const TShPart* parts, size_t count)
{
    const Ops ops = OpsOf(buf);
    if (ops.begin(pAsce, type))
        return 1;
    return SendPartsAndEnd(pAsce, ops, parts, count);
}

int32_t TShSendPacketRecord(LPTsAsce pAsce, TShBuf buf, uint8_t type, uint32_t recordSize,
                            void (*pfnEncode)(void* pRecord, TSMemArchive& ar), void* pRecord, const TShPart* parts,
                            size_t count)
{
    const Ops ops = OpsOf(buf);
    if (ops.begin(pAsce, type))
        return 1;
    uint8_t* at = ops.freeEnd(pAsce);
    if (!at || ops.freeSize(pAsce) < recordSize) {
        // Asking for the record's bytes from nowhere takes the packet back.
        ops.send(pAsce, nullptr, recordSize);
        return 1;
    }
    TSMemArchive ar(at, recordSize);
    pfnEncode(pRecord, ar);
    // The record is already where it goes: counting it copies nothing.
    if (ops.send(pAsce, at, recordSize))
        return 1;
    return SendPartsAndEnd(pAsce, ops, parts, count);
}

int32_t TShSendPacket(LPTsAsce pAsce, TShBuf buf, uint8_t type, std::initializer_list<TShPart> parts)
{
    return TShSendPacketParts(pAsce, buf, type, parts.begin(), parts.size());
}

uint32_t TShBufferFilled(LPTsAsce pAsce, TShBuf buf)
{
    switch (buf) {
    case TShBuf::P0:
        return pAsce->g_commDataSizeP0;
    case TShBuf::P1:
        return pAsce->g_commDataSizeP1;
    case TShBuf::Ex:
        return pAsce->g_commDataSizeEx;
    case TShBuf::Main:
    default:
        return pAsce->g_commDataSize;
    }
}

uint32_t TShBufferCapacity(LPTsAsce pAsce, TShBuf buf)
{
    switch (buf) {
    case TShBuf::P0:
        return pAsce->g_commBufferSizeP0;
    case TShBuf::P1:
        return pAsce->g_commBufferSizeP1;
    case TShBuf::Ex:
        return pAsce->g_commBufferSizeEx;
    case TShBuf::Main:
    default:
        return pAsce->g_commBufferSize;
    }
}

}  // namespace appshare
