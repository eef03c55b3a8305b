// The keyed CRC uses OpenSSL's low-level AES calls, deprecated since OpenSSL 3.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "session/transport/CsPdu.h"

#include <openssl/crypto.h>

#include <cstring>

#include "toolkit/CmByteStream.h"
#include "toolkit/CmConfig.h"
#include "toolkit/CmCrc16.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTrace.h"

namespace {

const char* const kIvGroup = "Session";
const char* const kIvKey = "PackageCrcIv";
// The CRC covers at most this many payload bytes, however long the packet is. Both ends must use
// the same figure.
constexpr DWORD kCrcCoveredPayload = 32;

// Reads and writes are chained without checks and judged once at the end by the stream's state.
CmResult StreamResult(const CCmByteStreamNetwork& bs) { return bs.IsGood() ? CM_OK : CM_ERROR_FAILURE; }

// The first two bytes of the AES-OFB keystream of the key schedule and IV;
// false for a schedule no key was set into.
bool KeystreamHead(const AES_KEY& aKey, const unsigned char* pIV, unsigned char abyOut[2])
{
    // AES has 10, 12 or 14 rounds for 128, 192 and 256-bit keys; a zeroed schedule has 0 and is
    // refused.
    if (aKey.rounds != 10 && aKey.rounds != 12 && aKey.rounds != 14)
        return false;
    unsigned char abyIV[CS_PDU_IV_LEN];
    // AES_ofb128_encrypt updates the IV in place. The copy keeps the caller's IV as it was, so the
    // same key and IV give the same two bytes for each packet.
    std::memcpy(abyIV, pIV, sizeof(abyIV));
    // OFB XORs its keystream onto the input, so zero input yields the keystream itself.
    const unsigned char abyZero[2] = {0, 0};
    int nNum = 0;
    AES_ofb128_encrypt(abyZero, abyOut, 2, &aKey, abyIV, &nNum);
    return true;
}

} // namespace

// Use abyIV only when this returns true: a bad digit halfway leaves it partly written. Each digit
// pair makes one byte, so "3f" gives 3 << 4 | 15 = 0x3F.
bool CsBuiltInCrcIv(unsigned char abyIV[CS_PDU_IV_LEN])
{
    char szHex[64] = {0};
    bool bOk = get_string_param(kIvGroup, kIvKey, szHex, sizeof(szHex)) && std::strlen(szHex) == 2 * CS_PDU_IV_LEN;
    for (DWORD i = 0; bOk && i < CS_PDU_IV_LEN; ++i) {
        int hi = CmHexDigitValue(szHex[2 * i]);
        int lo = CmHexDigitValue(szHex[2 * i + 1]);
        bOk = hi >= 0 && lo >= 0;
        if (bOk)
            abyIV[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    // Unlike a plain memset, this wipe is not dropped by the optimizer.
    OPENSSL_cleanse(szHex, sizeof(szHex));
    if (!bOk)
        CM_ERROR_TRACE("CsBuiltInCrcIv, the setting [" << kIvGroup << "] " << kIvKey
                                                       << " (32 hex digits) is missing or malformed");
    return bOk;
}

// Runs a CRC over the length and the start of the payload, then masks it with two keystream bytes.
// A null pIV selects the configured IV, which is read again on each such call; a null pData leaves
// the CRC over the length alone.
CmResult CsCalcCrcField(const CCmMessageBlock* pData, DWORD dwDataLen, const AES_KEY& aKey,
                        const unsigned char* pIV, WORD& wField)
{
    unsigned char abyIV[CS_PDU_IV_LEN];
    if (pIV)
        std::memcpy(abyIV, pIV, CS_PDU_IV_LEN);
    else if (!CsBuiltInCrcIv(abyIV))
        return CM_ERROR_FAILURE;

    WORD wCrc = 0;
    const unsigned char abyLen[2] = {static_cast<unsigned char>(dwDataLen >> 8 & 0xFF),
                                     static_cast<unsigned char>(dwDataLen & 0xFF)};
    CalcCRC16(wCrc, abyLen, 2);
    if (pData)
        CalcCRC16_m(wCrc, *pData, dwDataLen < kCrcCoveredPayload ? dwDataLen : kCrcCoveredPayload);

    unsigned char abyKs[2];
    if (!KeystreamHead(aKey, abyIV, abyKs)) {
        CM_ERROR_TRACE("CsCalcCrcField, no usable key for the CRC keystream, rounds=" << aKey.rounds);
        return CM_ERROR_FAILURE;
    }
    // High byte first: a CRC of 0x1234 with keystream bytes AB CD gives 0x12 ^ 0xAB = 0xB9 and
    // 0x34 ^ 0xCD = 0xF9, so the field is 0xB9F9.
    wField = static_cast<WORD>(((wCrc >> 8 ^ abyKs[0]) & 0xFF) << 8 | ((wCrc ^ abyKs[1]) & 0xFF));
    return CM_OK;
}

DWORD CCsPduBase::GetFixLength(BYTE byType, BOOL bNeedACK)
{
    switch (byType) {
    case CS_PDU_TYPE_HEAD:
        return 1;
    case CS_PDU_TYPE_CONN_REQ:
    case CS_PDU_TYPE_CONN_RESP:
        return 8;
    case CS_PDU_TYPE_DISCONN:
        return 3;
    case CS_PDU_TYPE_KEEPALIVE:
        return 5;
    case CS_PDU_TYPE_DATA_START:
    case CS_PDU_TYPE_DATA:
        // One type byte, four for the ACK if present, and four more: either a 32-bit length or a
        // 16-bit CRC field with a 16-bit length. Both forms are equally long, so no mask is needed
        // here.
        return bNeedACK ? 9 : 5;
    default:
        CM_ERROR_TRACE("CCsPduBase::GetFixLength(BYTE byType, BOOL bNeedACK), Invalid PDU type, byType = "
                       << static_cast<unsigned>(byType));
        return 0;
    }
}

CmResult CCsPduBase::Decode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork bs(mb);
    bs >> m_byType;
    return StreamResult(bs);
}

CmResult CCsPduBase::Encode(CCmMessageBlock& mb)
{
    CCmByteStreamNetwork bs(mb);
    bs << m_byType;
    return StreamResult(bs);
}

// Key and mask go unused: this packet has a single layout and carries no CRC.
CmResult CCsPduConnReqResp::Decode(CCmMessageBlock& mb, const AES_KEY&, DWORD)
{
    CCmByteStreamNetwork bs(mb);
    bs >> m_byType >> m_dwACK >> m_wConTag >> m_byConnType;
    return StreamResult(bs);
}

CmResult CCsPduConnReqResp::Encode(CCmMessageBlock& mb, const AES_KEY&, DWORD)
{
    CCmByteStreamNetwork bs(mb);
    bs << m_byType << m_dwACK << m_wConTag << m_byConnType;
    return StreamResult(bs);
}

CCsPduSendItem::CCsPduSendItem(BOOL bNeedACK, DWORD dwACK, BYTE byType, DWORD dwDataLen, CCmMessageBlock* pData)
    : CCsPduBase(byType), m_dwACK(dwACK), m_dwDataLen(dwDataLen), m_wCRC(0), m_pmbData(pData), m_dwSeqStart(0),
      m_dwSeqEnd(0), m_pNextPDU(nullptr), m_bNeedACK(bNeedACK)
{
}

CCsPduSendItem::~CCsPduSendItem()
{
    m_dwACK = 0;
    m_dwDataLen = 0;
    // The item owns its payload chain from construction on and frees it here.
    if (m_pmbData)
        m_pmbData->DestroyChained();
    m_pmbData = nullptr;
    m_dwSeqStart = m_dwSeqEnd = 0;
    m_pNextPDU = nullptr;
}

CmResult CCsPduSendItem::Decode(CCmMessageBlock& mb, const AES_KEY&, DWORD) { return CCsPduBase::Decode(mb); }

CmResult CCsPduSendItem::Encode(CCmMessageBlock& mb, const AES_KEY&, DWORD, const unsigned char*)
{
    return CCsPduBase::Encode(mb);
}

void CCsPduSendItem::SetSeqStart(DWORD dwSeqStart)
{
    if (m_byType != CS_PDU_TYPE_DATA_START && m_byType != CS_PDU_TYPE_DATA) {
        CM_ERROR_TRACE_THIS("CCsPduSendItem::SetSeqStart, Only Data PDU can be set Seq#");
        return;
    }
    m_dwSeqStart = dwSeqStart;
    // The end is inclusive and the header counts too: start 1000 with 100 data bytes and a 9-byte
    // header ends at 1108, so the next packet would start at 1109.
    m_dwSeqEnd = dwSeqStart + m_dwDataLen + GetFixLength() - 1;
}

// Writes the long or the short layout, as dwMask says. On failure mb may already hold the type and
// ACK, so the caller must discard it.
CmResult CCsPduData::EncodeHeader(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask,
                                  const unsigned char* pNewIV)
{
    CCmByteStreamNetwork bs(mb);
    bs << m_byType;
    if (m_bNeedACK)
        bs << m_dwACK;
    if (!(dwMask & CS_PDU_SHORT_FORM_MASK)) {
        bs << m_dwDataLen;
        return StreamResult(bs);
    }
    // The short form writes the length as a WORD, which would cut a larger value.
    if (m_dwDataLen > CS_PDU_SHORT_MAX_DATA) {
        CM_ERROR_TRACE_THIS("CCsPduData::EncodeWithOutData, data length " << m_dwDataLen
                                                                          << " does not fit the short form");
        return CM_ERROR_FAILURE;
    }
    WORD wField = 0;
    // Without CRC_MASK the field goes out as zero.
    if (dwMask & CRC_MASK) {
        CM_ASSERTE_RETURN(m_pmbData != NULL, CM_ERROR_FAILURE);
        CM_ASSERTE_RETURN(m_dwDataLen == m_pmbData->GetChainedLength(), CM_ERROR_FAILURE);
        if (dwMask & NEWIV_MASK)
            CM_ASSERTE_RETURN(pNewIV, CM_ERROR_FAILURE);
        if (CsCalcCrcField(m_pmbData, m_dwDataLen, aKey, (dwMask & NEWIV_MASK) ? pNewIV : nullptr, wField) != CM_OK)
            return CM_ERROR_FAILURE;
    }
    m_wCRC = wField;
    bs << wField << static_cast<WORD>(m_dwDataLen);
    return StreamResult(bs);
}

// The payload is not appended, yet it must be set when CRC_MASK applies, since the CRC is computed
// from it.
CmResult CCsPduData::EncodeWithOutData(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask,
                                       const unsigned char* pNewIV)
{
    return EncodeHeader(mb, aKey, dwMask, pNewIV);
}

CmResult CCsPduData::Encode(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask, const unsigned char* pNewIV)
{
    CM_ASSERTE_RETURN(m_pmbData != NULL, CM_ERROR_FAILURE);
    CmResult rv = EncodeHeader(mb, aKey, dwMask, pNewIV);
    if (rv != CM_OK)
        return rv;
    // The item still owns the payload, so what mb has chained on is valid only while the item
    // lives.
    mb.Append(m_pmbData);
    return CM_OK;
}

// Neither m_bNeedACK nor the form can be told from the bytes; both must match the sender. B9 F9 01
// 2C is CRC 0xB9F9 and length 300 in the short form, but one huge length in the long form. The CRC
// is stored here, not compared.
CmResult CCsPduData::DecodeWithOutData(CCmMessageBlock& mb, const AES_KEY&, DWORD dwMask)
{
    CCmByteStreamNetwork bs(mb);
    bs >> m_byType;
    if (m_bNeedACK)
        bs >> m_dwACK;
    if (dwMask & CS_PDU_SHORT_FORM_MASK) {
        WORD wLen = 0;
        bs >> m_wCRC >> wLen;
        m_dwDataLen = wLen;
    } else {
        m_wCRC = 0;
        bs >> m_dwDataLen;
    }
    return StreamResult(bs);
}

// The result says whether the calculation worked, not whether the CRC matched; bCheck says whether
// there is anything to compare. mb must start at the payload, with the header already read.
CmResult CCsPduData::ExpectedCRC(const CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask,
                                 const unsigned char* pNewIV, BOOL& bCheck, WORD& wField) const
{
    bCheck = FALSE;
    wField = 0;
    // Under AMB_MASK a zero field means the packet came without a CRC. A non-zero one is
    // calculated even if CRC_MASK is not set.
    if ((dwMask & AMB_MASK) && m_wCRC == 0)
        return CM_OK;
    if (!(dwMask & CRC_MASK)) {
        if (m_wCRC == 0 || !(dwMask & AMB_MASK))
            return CM_OK;
        CM_ASSERTE(CRC_MASK & dwMask);
    }
    if (dwMask & NEWIV_MASK)
        CM_ASSERTE_RETURN(pNewIV, CM_ERROR_FAILURE);
    if (CsCalcCrcField(&mb, m_dwDataLen, aKey, (dwMask & NEWIV_MASK) ? pNewIV : nullptr, wField) != CM_OK)
        return CM_ERROR_FAILURE;
    bCheck = TRUE;
    return CM_OK;
}

// Compares against the field DecodeWithOutData stored, so that must have run first.
CmResult CCsPduData::VerifyCRC(const CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask,
                               const unsigned char* pNewIV)
{
    BOOL bCheck = FALSE;
    WORD wField = 0;
    if (ExpectedCRC(mb, aKey, dwMask, pNewIV, bCheck, wField) != CM_OK)
        return CM_ERROR_FAILURE;
    if (bCheck && wField != m_wCRC) {
        CM_ERROR_TRACE_THIS("CCsPduData::VerifyCRC failed crc in PDU is " << m_wCRC << ", calculate is " << wField
                                                                          << ", newiv=" << (dwMask & NEWIV_MASK));
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

CmResult CCsPduData::Decode(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask)
{
    CmResult rv = DecodeWithOutData(mb, aKey, dwMask);
    if (rv != CM_OK)
        return rv;
    DWORD dwHave = mb.GetChainedLength();
    // The header has been read off, so what mb still holds is payload plus any following packets.
    if (dwHave < m_dwDataLen)
        return CM_ERROR_FAILURE;
    // The whole decoder knows no IV of a connection: the built-in one.
    BOOL bCheck = FALSE;
    WORD wField = 0;
    if (ExpectedCRC(mb, aKey, dwMask & ~NEWIV_MASK, nullptr, bCheck, wField) != CM_OK)
        return CM_ERROR_FAILURE;
    if (bCheck && wField != m_wCRC) {
        CM_ERROR_TRACE_THIS("CCsPduData::Decode failed crc in PDU is " << m_wCRC << ", calculate is " << wField);
        return CM_ERROR_FAILURE;
    }
    if (m_pmbData)
        m_pmbData->DestroyChained();
    m_pmbData = nullptr;
    CCmMessageBlock* pRest = nullptr;
    if (dwHave > m_dwDataLen) {
        CM_INFO_TRACE_THIS("CCsPduData::Decode(), need Disjoint mb.");
        // Cuts off following packets so that the duplicate holds this payload alone. With 140
        // bytes left and a length of 100, pRest gets 40, and after the rejoin below mb stands at
        // the next packet.
        pRest = mb.Disjoint(m_dwDataLen);
        if (!pRest)
            return CM_ERROR_FAILURE;
    }
    m_pmbData = mb.DuplicateChained();
    mb.AdvanceChainedReadPtr(m_dwDataLen);
    if (pRest)
        mb.Append(pRest);
    // A null payload is accepted only for a packet without data.
    return m_pmbData || m_dwDataLen == 0 ? CM_OK : CM_ERROR_FAILURE;
}

CmResult CCsPduDisconn::Decode(CCmMessageBlock& mb, const AES_KEY&, DWORD)
{
    CCmByteStreamNetwork bs(mb);
    bs >> m_byType >> m_wReason;
    return StreamResult(bs);
}

CmResult CCsPduDisconn::Encode(CCmMessageBlock& mb, const AES_KEY&, DWORD, const unsigned char*)
{
    CCmByteStreamNetwork bs(mb);
    bs << m_byType << m_wReason;
    return StreamResult(bs);
}

// A keep-alive is just an ACK behind its type byte, which makes the 5 bytes of GetFixLength.
CmResult CCsPduKeepAlive::Decode(CCmMessageBlock& mb, const AES_KEY&, DWORD)
{
    CCmByteStreamNetwork bs(mb);
    bs >> m_byType >> m_dwACK;
    return StreamResult(bs);
}

CmResult CCsPduKeepAlive::Encode(CCmMessageBlock& mb, const AES_KEY&, DWORD, const unsigned char*)
{
    CCmByteStreamNetwork bs(mb);
    bs << m_byType << m_dwACK;
    return StreamResult(bs);
}
