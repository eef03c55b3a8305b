// The older nine-byte FEC extension record (four priorities, time, sequence
// and FEC level, no element header), kept with the self-check that exercises
// it; the engine sends the one-byte elements of RtpExtend.h instead.
#pragma once

#include <cstdint>

#include "video/platform/MvxDef.h"

// The record's byte layout, for reading only, as in RtpExtend.h: bit-fields in
// this compiler's little-endian order, multi-byte fields big-endian.
#pragma pack(push, 1)
typedef struct tagRtpFecExtend
{
    uint8_t m_Priority1 : 4;
    uint8_t m_Priority0 : 4;
    uint8_t m_Priority3 : 4;
    uint8_t m_Priority2 : 4;
    uint32_t m_uiTimestamp;
    uint16_t m_uiSequence;
    uint8_t m_btFecLevel;
} TRtpFecExtend;
#pragma pack(pop)

static_assert(sizeof(TRtpFecExtend) == 9, "FEC extension record");

// Layout: priority slots 0-3 as nibbles of bytes 0-1, time (u32 BE) at 2,
// sequence (u16 BE) at 6, FEC level at 8. pBuffer holds the 9 bytes.
class MVX_EXPORT CRtpFecExtend
{
public:
    enum { SIZE = 9 };

    // Low 4 bits into slot iMode; an assertion trace and no write for a slot
    // outside 0-3.
    static void SetPriority(unsigned char* pBuffer, int iMode, unsigned short uiPrior);
    // All four slots, slot 0 in bits 15-12.
    static void SetPriority(unsigned char* pBuffer, unsigned short uiPrior);
    // 15 with an assertion trace for a slot outside 0-3.
    static unsigned short GetPriority(const unsigned char* pBuffer, int iMode);
    static void SetTimestamp(unsigned char* pBuffer, uint32_t uiTime);
    static uint32_t GetTimestamp(const unsigned char* pBuffer);
    static void SetSequence(unsigned char* pBuffer, unsigned short uiSeq);
    static unsigned short GetSequence(const unsigned char* pBuffer);
    static void SetFecLevel(unsigned char* pBuffer, unsigned char btLevel);
    static unsigned char GetFeclevel(const unsigned char* pBuffer);

    // Writes and reads back 10000 rounds of advancing values on one record,
    // printing each round and any mismatch to standard output.
    static void Test();
};
