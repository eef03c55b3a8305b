// The engine's own one-byte RTP header-extension elements (priorities,
// congestion feedback, FEC marks): static writers and readers on one element's
// bytes, which sit inside the 0xBEDE block CMvxRtpPacket builds and searches.
#pragma once

#include <cstdint>

#include "video/platform/MvxDef.h"

// Every accessor takes pBuffer at the element's header byte (id in bits 7-4,
// data length minus one in bits 3-0) and trusts the caller that the element's
// SIZE bytes exist. Init writes the header byte only: callers zero the
// element first so the reserved bits start clear. Multi-byte fields are
// big-endian at any alignment.

// The elements' byte layout as records, for reading only: the accessors
// below work on byte offsets, which give the wire bytes on any host. The
// bit-fields are in this compiler's little-endian order (the first field in
// the low bits); multi-byte fields hold the big-endian wire value.
#pragma pack(push, 1)
typedef struct tagRtpOneByteHeaderExtend_Priority
{
    uint8_t m_length : 4;
    uint8_t m_id : 4;
    uint8_t m_Priority1 : 4;
    uint8_t m_Priority0 : 4;
    uint8_t m_Priority3 : 4;
    uint8_t m_Priority2 : 4;
} TRtpOneByteHeaderExtend_Priority;

typedef struct tagRtpOneByteHeaderExtend_GCC
{
    uint8_t m_length : 4;
    uint8_t m_id : 4;
    uint16_t m_usSequence;
    uint32_t m_ulTimestamp;
    uint16_t m_usRTT;
} TRtpOneByteHeaderExtend_GCC;

typedef struct tagRtpOneByteHeaderExtend_FEC
{
    uint8_t m_length : 4;
    uint8_t m_id : 4;
    uint8_t m_bNeedFec : 1;
    uint8_t m_FecProtectLevel : 3;
    uint8_t m_Start_Fec : 1;
    uint8_t m_End_Fec : 1;
    uint8_t m_Reserve : 2;
} TRtpOneByteHeaderExtend_FEC;

typedef struct tagRtpOneByteHeaderExtend_FECForFEC
{
    uint8_t m_length : 4;
    uint8_t m_id : 4;
    uint8_t m_btFecLevel;
} TRtpOneByteHeaderExtend_FECForFEC;

typedef struct tagRtpOneByteHeaderExtend_Priority_Ext
{
    uint8_t m_length : 4;
    uint8_t m_id : 4;
    uint8_t m_reserver : 4;
    uint8_t m_Cur_mode : 2;
    uint8_t m_discardable_flag : 1;
    uint8_t m_bOneLayerFlag : 1;
} TRtpOneByteHeaderExtend_Priority_Ext;
#pragma pack(pop)

static_assert(sizeof(TRtpOneByteHeaderExtend_Priority) == 3, "priority element");
static_assert(sizeof(TRtpOneByteHeaderExtend_GCC) == 9, "congestion-feedback element");
static_assert(sizeof(TRtpOneByteHeaderExtend_FEC) == 2, "FEC element");
static_assert(sizeof(TRtpOneByteHeaderExtend_FECForFEC) == 2, "FEC-for-FEC element");
static_assert(sizeof(TRtpOneByteHeaderExtend_Priority_Ext) == 2, "extended priority element");

// Element 1: four 4-bit priority slots, slot 0 in the top nibble of data
// byte 0 and slot 3 in the low nibble of data byte 1.
class MVX_EXPORT CRtpOneByteHeaderExtend_Priority
{
public:
    enum { ID = 1, SIZE = 3 };

    static void Init(unsigned char* pBuffer);
    // Low 4 bits of uiPrior into slot iMode (0-3); the other nibble stays. A
    // null buffer or a slot outside 0-3 writes nothing and traces an assertion.
    static void SetPriority(unsigned char* pBuffer, int iMode, unsigned char uiPrior);
    // All four slots at once, slot 0 in bits 15-12.
    static void SetPriority(unsigned char* pBuffer, unsigned short uiPrior);
    // 15 (with an assertion trace) for a slot outside 0-3.
    static unsigned char GetPriority(const unsigned char* pBuffer, int iMode);
};

// Element 2: congestion feedback stamped by the sender and read by the
// receiver's monitor: sequence (data offset 0), send time in ms (2), RTT (6).
class MVX_EXPORT CRtpOneByteHeaderExtend_GCC
{
public:
    enum { ID = 2, SIZE = 9 };

    static void Init(unsigned char* pBuffer);
    static void SetSequence(unsigned char* pBuffer, unsigned short usSequence);
    static unsigned short GetSequence(const unsigned char* pBuffer);
    static void SetTimestamp(unsigned char* pBuffer, uint32_t ulTimestamp);
    static uint32_t GetTimestamp(const unsigned char* pBuffer);
    static void SetRTT(unsigned char* pBuffer, unsigned short usRTT);
    static unsigned short GetRTT(const unsigned char* pBuffer);
};

// Element 3 on media packets. Data byte: bit 0 need-FEC, bits 3-1 protect
// level, bit 4 first packet of the protected group, bit 5 last, 7-6 reserved.
class MVX_EXPORT CRtpOneByteHeaderExtend_FEC
{
public:
    enum { ID = 3, SIZE = 2 };

    static void Init(unsigned char* pBuffer);
    static void SetNeedFec(unsigned char* pBuffer, bool bNeedFec);
    static bool NeedFec(const unsigned char* pBuffer);
    // Keeps the low 3 bits of level.
    static void SetFecProtectLevel(unsigned char* pBuffer, unsigned char level);
    static unsigned char GetFecProtectLevel(const unsigned char* pBuffer);
    static void SetFecStarted(unsigned char* pBuffer, bool bStarted);
    static bool FecStarted(const unsigned char* pBuffer);
    static void SetFecEnded(unsigned char* pBuffer, bool bEnded);
    static bool FecEnded(const unsigned char* pBuffer);
};

// Element 4 on Reed-Solomon parity packets: the whole data byte is the lowest
// FEC state that calls for this parity packet.
class MVX_EXPORT CRtpOneByteHeaderExtend_FECForFEC
{
public:
    enum { ID = 4, SIZE = 2 };

    static void Init(unsigned char* pBuffer);
    static void SetFecLevel(unsigned char* pBuffer, unsigned char btLevel);
    static unsigned char GetFeclevel(const unsigned char* pBuffer);
};

// Element 5. Data byte: bits 3-0 reserved, 5-4 the encoder's current mode,
// bit 6 discardable (padding copies), bit 7 one-layer stream.
class MVX_EXPORT CRtpOneByteHeaderExtend_Priority_Ext
{
public:
    enum { ID = 5, SIZE = 2 };

    static void Init(unsigned char* pBuffer);
    // Keeps the low 2 bits of nCurMode.
    static void SetCurMode(unsigned char* pBuffer, int nCurMode);
    static int GetCurMode(const unsigned char* pBuffer);
    static void SetDiscardableFlag(unsigned char* pBuffer, bool bDiscardable);
    static bool GetDiscardableFlag(const unsigned char* pBuffer);
    static void SetOneLayerFlag(unsigned char* pBuffer, bool bOneLayer);
    static bool GetOneLayerFlag(const unsigned char* pBuffer);
};
