// Writers and readers of the engine's one-byte header-extension elements.
#include "video/rtp/RtpExtend.h"

#include <cstring>

#include "video/platform/MvxUtil.h"
#include "video/rtp/MvxRtpTrace.h"
#include "video/rtp/RtpPrioritySlots.h"

namespace {

// Header byte of an element of `size` bytes: its data length minus one.
void WriteElementHeader(unsigned char* pBuffer, int id, int size)
{
    pBuffer[0] = static_cast<unsigned char>((id << 4) | ((size - 2) & 0x0F));
}

// Sets or clears `mask` in the element's first data byte, keeping the rest.
void SetDataBit(unsigned char* pBuffer, unsigned char mask, bool on)
{
    pBuffer[1] = static_cast<unsigned char>(on ? (pBuffer[1] | mask) : (pBuffer[1] & ~mask));
}

// Replaces the bits of `mask` in the first data byte with `value` (already
// shifted into place).
void SetDataField(unsigned char* pBuffer, unsigned char mask, unsigned int value)
{
    pBuffer[1] = static_cast<unsigned char>((pBuffer[1] & ~mask) | (value & mask));
}

}  // namespace

bool mvx_set_priority_slot(unsigned char* slots, int iMode, unsigned int uiPrior)
{
    if (iMode < 0 || iMode > 3)
        return false;
    // Slots 0 and 2 are the high nibbles.
    unsigned char& byte = slots[iMode / 2];
    unsigned int nibble = uiPrior & 0x0F;
    if (iMode % 2 == 0)
        byte = static_cast<unsigned char>((byte & 0x0F) | (nibble << 4));
    else
        byte = static_cast<unsigned char>((byte & 0xF0) | nibble);
    return true;
}

unsigned char mvx_get_priority_slot(const unsigned char* slots, int iMode)
{
    if (iMode < 0 || iMode > 3)
        return 15;
    uint16_t word;
    memcpy(&word, slots, 2);
    mvx_engine_swap(&word, 2);
    return static_cast<unsigned char>((word >> (12 - 4 * iMode)) & 0x0F);
}

// Priority ----------------------------------------------------------------------------

void CRtpOneByteHeaderExtend_Priority::Init(unsigned char* pBuffer)
{
    WriteElementHeader(pBuffer, ID, SIZE);
}

void CRtpOneByteHeaderExtend_Priority::SetPriority(unsigned char* pBuffer, int iMode, unsigned char uiPrior)
{
    MVX_ASSERTE_RETURN_VOID(pBuffer);
    if (!mvx_set_priority_slot(pBuffer + 1, iMode, uiPrior))
        MVX_ASSERTE(0);
}

void CRtpOneByteHeaderExtend_Priority::SetPriority(unsigned char* pBuffer, unsigned short uiPrior)
{
    uint16_t word = uiPrior;
    mvx_engine_swap(&word, 2);
    memcpy(pBuffer + 1, &word, 2);
}

unsigned char CRtpOneByteHeaderExtend_Priority::GetPriority(const unsigned char* pBuffer, int iMode)
{
    if (iMode < 0 || iMode > 3)
        MVX_ASSERTE(0);
    return mvx_get_priority_slot(pBuffer + 1, iMode);
}

// Congestion feedback ------------------------------------------------------------------

void CRtpOneByteHeaderExtend_GCC::Init(unsigned char* pBuffer)
{
    WriteElementHeader(pBuffer, ID, SIZE);
}

void CRtpOneByteHeaderExtend_GCC::SetSequence(unsigned char* pBuffer, unsigned short usSequence)
{
    uint16_t word = usSequence;
    mvx_engine_swap(&word, 2);
    memcpy(pBuffer + 1, &word, 2);
}

unsigned short CRtpOneByteHeaderExtend_GCC::GetSequence(const unsigned char* pBuffer)
{
    uint16_t word;
    memcpy(&word, pBuffer + 1, 2);
    mvx_engine_swap(&word, 2);
    return word;
}

void CRtpOneByteHeaderExtend_GCC::SetTimestamp(unsigned char* pBuffer, uint32_t ulTimestamp)
{
    uint32_t word = ulTimestamp;
    mvx_engine_swap(&word, 4);
    memcpy(pBuffer + 3, &word, 4);
}

uint32_t CRtpOneByteHeaderExtend_GCC::GetTimestamp(const unsigned char* pBuffer)
{
    uint32_t word;
    memcpy(&word, pBuffer + 3, 4);
    mvx_engine_swap(&word, 4);
    return word;
}

void CRtpOneByteHeaderExtend_GCC::SetRTT(unsigned char* pBuffer, unsigned short usRTT)
{
    uint16_t word = usRTT;
    mvx_engine_swap(&word, 2);
    memcpy(pBuffer + 7, &word, 2);
}

unsigned short CRtpOneByteHeaderExtend_GCC::GetRTT(const unsigned char* pBuffer)
{
    uint16_t word;
    memcpy(&word, pBuffer + 7, 2);
    mvx_engine_swap(&word, 2);
    return word;
}

// FEC mark ------------------------------------------------------------------------------

namespace {
const unsigned char kNeedFecBit = 0x01;
const unsigned char kProtectLevelMask = 0x0E;
const unsigned char kFecStartBit = 0x10;
const unsigned char kFecEndBit = 0x20;
}  // namespace

void CRtpOneByteHeaderExtend_FEC::Init(unsigned char* pBuffer)
{
    WriteElementHeader(pBuffer, ID, SIZE);
}

void CRtpOneByteHeaderExtend_FEC::SetNeedFec(unsigned char* pBuffer, bool bNeedFec)
{
    SetDataBit(pBuffer, kNeedFecBit, bNeedFec);
}

bool CRtpOneByteHeaderExtend_FEC::NeedFec(const unsigned char* pBuffer)
{
    return (pBuffer[1] & kNeedFecBit) != 0;
}

void CRtpOneByteHeaderExtend_FEC::SetFecProtectLevel(unsigned char* pBuffer, unsigned char level)
{
    SetDataField(pBuffer, kProtectLevelMask, (level & 0x07u) << 1);
}

unsigned char CRtpOneByteHeaderExtend_FEC::GetFecProtectLevel(const unsigned char* pBuffer)
{
    return static_cast<unsigned char>((pBuffer[1] & kProtectLevelMask) >> 1);
}

void CRtpOneByteHeaderExtend_FEC::SetFecStarted(unsigned char* pBuffer, bool bStarted)
{
    SetDataBit(pBuffer, kFecStartBit, bStarted);
}

bool CRtpOneByteHeaderExtend_FEC::FecStarted(const unsigned char* pBuffer)
{
    return (pBuffer[1] & kFecStartBit) != 0;
}

void CRtpOneByteHeaderExtend_FEC::SetFecEnded(unsigned char* pBuffer, bool bEnded)
{
    SetDataBit(pBuffer, kFecEndBit, bEnded);
}

bool CRtpOneByteHeaderExtend_FEC::FecEnded(const unsigned char* pBuffer)
{
    return (pBuffer[1] & kFecEndBit) != 0;
}

// FEC level of a parity packet ------------------------------------------------------------

void CRtpOneByteHeaderExtend_FECForFEC::Init(unsigned char* pBuffer)
{
    WriteElementHeader(pBuffer, ID, SIZE);
}

void CRtpOneByteHeaderExtend_FECForFEC::SetFecLevel(unsigned char* pBuffer, unsigned char btLevel)
{
    pBuffer[1] = btLevel;
}

unsigned char CRtpOneByteHeaderExtend_FECForFEC::GetFeclevel(const unsigned char* pBuffer)
{
    return pBuffer[1];
}

// Extended priority ---------------------------------------------------------------------

namespace {
const unsigned char kCurModeMask = 0x30;
const unsigned char kDiscardableBit = 0x40;
const unsigned char kOneLayerBit = 0x80;
}  // namespace

void CRtpOneByteHeaderExtend_Priority_Ext::Init(unsigned char* pBuffer)
{
    WriteElementHeader(pBuffer, ID, SIZE);
}

void CRtpOneByteHeaderExtend_Priority_Ext::SetCurMode(unsigned char* pBuffer, int nCurMode)
{
    SetDataField(pBuffer, kCurModeMask, (static_cast<unsigned int>(nCurMode) & 0x03u) << 4);
}

int CRtpOneByteHeaderExtend_Priority_Ext::GetCurMode(const unsigned char* pBuffer)
{
    return (pBuffer[1] & kCurModeMask) >> 4;
}

void CRtpOneByteHeaderExtend_Priority_Ext::SetDiscardableFlag(unsigned char* pBuffer, bool bDiscardable)
{
    SetDataBit(pBuffer, kDiscardableBit, bDiscardable);
}

bool CRtpOneByteHeaderExtend_Priority_Ext::GetDiscardableFlag(const unsigned char* pBuffer)
{
    return (pBuffer[1] & kDiscardableBit) != 0;
}

void CRtpOneByteHeaderExtend_Priority_Ext::SetOneLayerFlag(unsigned char* pBuffer, bool bOneLayer)
{
    SetDataBit(pBuffer, kOneLayerBit, bOneLayer);
}

bool CRtpOneByteHeaderExtend_Priority_Ext::GetOneLayerFlag(const unsigned char* pBuffer)
{
    return (pBuffer[1] & kOneLayerBit) != 0;
}
