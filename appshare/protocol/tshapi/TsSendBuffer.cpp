// The send buffers: one implementation over the four sets of fields.
#include "appshare/protocol/tshapi/TsSendBuffer.h"

#include "appshare/protocol/tshapi/TsHooks.h"

#include <cstring>

namespace appshare {

namespace {

struct Texts {
    const char* lpszNotSending;  // the flag must be clear to begin
    const char* lpszSending;     // the flag must be set to send or end
};

const Texts kMainTexts = {"pAsce->g_bOnSendingData == 0", "pAsce->g_bOnSendingData!=0"};
const Texts kP0Texts = {"pAsce->g_bOnSendingDataP0 == 0", "pAsce->g_bOnSendingDataP0!=0"};
const Texts kP1Texts = {"pAsce->g_bOnSendingDataP1 == 0", "pAsce->g_bOnSendingDataP1!=0"};
const Texts kExTexts = {"pAsce->g_bOnSendingDataEx == 0", "pAsce->g_bOnSendingDataEx != 0"};

// One buffer's fields in the engine record.
struct Buffer {
    uint8_t*& mem;
    uint32_t& capacity;
    uint32_t& filled;
    uint8_t*& packet;
    uint8_t& sending;
    const Texts& texts;
    bool extended;

    uint32_t Free() const { return capacity - filled; }
    uint8_t* Tail() const { return mem + filled; }

    // Takes the open packet back out, its head included.
    void Rollback()
    {
        filled = uint32_t(packet - mem);
        packet = nullptr;
        sending = 0;
    }

    int32_t Begin(uint8_t packetNumber)
    {
        if (sending) {
            TSH_ASSERT(texts.lpszNotSending);
            return 1;
        }
        if (!mem || Free() <= kTSPacketHeadSize) {
            if (!extended)
                TSH_ASSERT("0");
            return 1;
        }
        packet = Tail();
        packet[0] = packetNumber;
        filled += kTSPacketHeadSize;
        sending = 1;
        return 0;
    }

    int32_t Send(const void* lpData, uint32_t numOfBytes)
    {
        if (!sending) {
            TSH_ASSERT(texts.lpszSending);
            return 1;
        }
        if (numOfBytes > Free() || (!lpData && numOfBytes)) {
            TSH_ASSERT("0");
            Rollback();
            return 1;
        }
        if (lpData != Tail() && numOfBytes)
            std::memmove(Tail(), lpData, numOfBytes);
        filled += numOfBytes;
        return 0;
    }

    // An end without an open packet asserts and still answers 0: the end
    // has nothing to refuse, and senders learn of a packet taken back from
    // their begin or send.
    int32_t Close()
    {
        if (!sending) {
            TSH_ASSERT(texts.lpszSending);
            return 0;
        }
        const uint32_t packetSize = uint32_t(Tail() - packet);
        if (packetSize < 1)
            TSH_ASSERT("packetSize>0");
        TSWriteDWORD(packet + 1, packetSize);
        packet = nullptr;
        sending = 0;
        return 0;
    }

    int32_t SetMemory(uint8_t* lpDataBuffer, uint32_t dataBufferSize)
    {
        if (sending)
            return 1;
        mem = lpDataBuffer;
        capacity = dataBufferSize;
        filled = 0;
        return 0;
    }

    int32_t GetData(uint8_t** lppDataBuffer, uint32_t* lpSize)
    {
        if (lppDataBuffer)
            *lppDataBuffer = sending ? nullptr : mem;
        if (lpSize)
            *lpSize = sending ? 0 : filled;
        return sending ? 1 : 0;
    }

    int32_t Clear()
    {
        if (sending)
            return 1;
        filled = 0;
        return 0;
    }

    uint8_t* FreeTail() const { return (sending || extended) && mem ? Tail() : nullptr; }
    uint32_t FreeSize() const { return (sending || extended) && mem ? Free() : 0; }
};

Buffer Main(LPTsAsce a)
{
    return {a->g_commBuffer, a->g_commBufferSize, a->g_commDataSize, a->g_commPacketPointer, a->g_bOnSendingData,
            kMainTexts, false};
}

Buffer P0(LPTsAsce a)
{
    return {a->g_commBufferP0, a->g_commBufferSizeP0, a->g_commDataSizeP0, a->g_commPacketPointerP0,
            a->g_bOnSendingDataP0, kP0Texts, false};
}

Buffer P1(LPTsAsce a)
{
    return {a->g_commBufferP1, a->g_commBufferSizeP1, a->g_commDataSizeP1, a->g_commPacketPointerP1,
            a->g_bOnSendingDataP1, kP1Texts, false};
}

Buffer Ex(LPTsAsce a)
{
    return {a->g_commBufferEx, a->g_commBufferSizeEx, a->g_commDataSizeEx, a->g_commPacketPointerEx,
            a->g_bOnSendingDataEx, kExTexts, true};
}

int32_t SendValueEx(LPTsAsce pAsce, uint32_t value, uint32_t size)
{
    uint8_t bytes[4];
    TSWriteDWORD(bytes, value);
    return Ex(pAsce).Send(bytes, size);
}

}  // namespace

int32_t TShareSetCommBuffer(LPTsAsce pAsce, uint8_t* lpDataBuffer, uint32_t dataBufferSize)
{
    return Main(pAsce).SetMemory(lpDataBuffer, dataBufferSize);
}

int32_t TShareSetCommBufferP0(LPTsAsce pAsce, uint8_t* lpDataBuffer, uint32_t dataBufferSize)
{
    return P0(pAsce).SetMemory(lpDataBuffer, dataBufferSize);
}

int32_t TShareSetCommBufferP1(LPTsAsce pAsce, uint8_t* lpDataBuffer, uint32_t dataBufferSize)
{
    return P1(pAsce).SetMemory(lpDataBuffer, dataBufferSize);
}

int32_t TShareGetCommBuffer(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataBufferSize)
{
    return Main(pAsce).GetData(lppDataBuffer, lpDataBufferSize);
}

int32_t TShareGetCommBufferP0(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataBufferSize)
{
    return P0(pAsce).GetData(lppDataBuffer, lpDataBufferSize);
}

int32_t TShareGetCommBufferP1(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataBufferSize)
{
    return P1(pAsce).GetData(lppDataBuffer, lpDataBufferSize);
}

int32_t TShareGetBufferData(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataSize)
{
    return Main(pAsce).GetData(lppDataBuffer, lpDataSize);
}

int32_t TShareGetBufferDataP0(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataSize)
{
    return P0(pAsce).GetData(lppDataBuffer, lpDataSize);
}

int32_t TShareGetBufferDataP1(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataSize)
{
    return P1(pAsce).GetData(lppDataBuffer, lpDataSize);
}

int32_t TShareGetCommBufferEx(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataBufferSize,
                              uint32_t* lpLastSendSize)
{
    const int32_t result = Ex(pAsce).GetData(lppDataBuffer, lpDataBufferSize);
    if (lpLastSendSize)
        *lpLastSendSize = result ? 0 : pAsce->g_commLastSendSizeEx;
    return result;
}

int32_t TShareGetBufferDataEx(LPTsAsce pAsce, uint8_t** lppDataBuffer, uint32_t* lpDataSize)
{
    return Ex(pAsce).GetData(lppDataBuffer, lpDataSize);
}

int32_t TShareClearBuffer(LPTsAsce pAsce, uint32_t)
{
    return Main(pAsce).Clear();
}

int32_t TShareClearBufferP0(LPTsAsce pAsce, uint32_t)
{
    return P0(pAsce).Clear();
}

int32_t TShareClearBufferP1(LPTsAsce pAsce, uint32_t)
{
    return P1(pAsce).Clear();
}

int32_t TShareClearBufferEx(LPTsAsce pAsce, uint32_t)
{
    if (Ex(pAsce).Clear())
        return 1;
    pAsce->g_commLastSendSizeEx = 0;
    return 0;
}

int32_t TShBeginSendData(LPTsAsce pAsce, uint8_t packetNumber)
{
    return Main(pAsce).Begin(packetNumber);
}

int32_t TShBeginSendDataP0(LPTsAsce pAsce, uint8_t packetNumber)
{
    return P0(pAsce).Begin(packetNumber);
}

int32_t TShBeginSendDataP1(LPTsAsce pAsce, uint8_t packetNumber)
{
    return P1(pAsce).Begin(packetNumber);
}

int32_t TShBeginSendDataEx(LPTsAsce pAsce, uint8_t packetNumber)
{
    return Ex(pAsce).Begin(packetNumber);
}

int32_t TShSendData(LPTsAsce pAsce, const void* lpData, uint32_t numOfBytes)
{
    return Main(pAsce).Send(lpData, numOfBytes);
}

int32_t TShSendDataP0(LPTsAsce pAsce, const void* lpData, uint32_t numOfBytes)
{
    return P0(pAsce).Send(lpData, numOfBytes);
}

int32_t TShSendDataP1(LPTsAsce pAsce, const void* lpData, uint32_t numOfBytes)
{
    return P1(pAsce).Send(lpData, numOfBytes);
}

int32_t TShSendDataEx(LPTsAsce pAsce, const void* lpData, uint32_t numOfBytes)
{
    return Ex(pAsce).Send(lpData, numOfBytes);
}

int32_t TShSendDataInt16Ex(LPTsAsce pAsce, uint16_t nData)
{
    return SendValueEx(pAsce, nData, 2);
}

int32_t TShSendDataInt32Ex(LPTsAsce pAsce, uint32_t nData)
{
    return SendValueEx(pAsce, nData, 4);
}

int32_t TShEndSendData(LPTsAsce pAsce)
{
    return Main(pAsce).Close();
}

int32_t TShEndSendDataP0(LPTsAsce pAsce)
{
    return P0(pAsce).Close();
}

int32_t TShEndSendDataP1(LPTsAsce pAsce)
{
    return P1(pAsce).Close();
}

int32_t TShEndSendDataEx(LPTsAsce pAsce)
{
    return Ex(pAsce).Close();
}

uint8_t* TShGetFreeSendBuffer(LPTsAsce pAsce)
{
    return Main(pAsce).FreeTail();
}

uint8_t* TShGetFreeSendBufferP0(LPTsAsce pAsce)
{
    return P0(pAsce).FreeTail();
}

uint8_t* TShGetFreeSendBufferP1(LPTsAsce pAsce)
{
    return P1(pAsce).FreeTail();
}

uint8_t* TShGetFreeSendBufferEx(LPTsAsce pAsce)
{
    return Ex(pAsce).FreeTail();
}

uint32_t TShGetFreeSendBufferSize(LPTsAsce pAsce)
{
    return Main(pAsce).FreeSize();
}

uint32_t TShGetFreeSendBufferSizeP0(LPTsAsce pAsce)
{
    return P0(pAsce).FreeSize();
}

uint32_t TShGetFreeSendBufferSizeP1(LPTsAsce pAsce)
{
    return P1(pAsce).FreeSize();
}

uint32_t TShGetFreeSendBufferSizeEx(LPTsAsce pAsce)
{
    return Ex(pAsce).FreeSize();
}

int32_t TShEndSendDiscardableData(int32_t)
{
    return 0;
}

}  // namespace appshare
