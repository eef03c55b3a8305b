// PDUs of the reliable package connections: connect request/response,
// disconnect, keep-alive and data, big-endian on the wire, with the keyed
// CRC that data PDUs may carry in their short form.
#pragma once

// AES_KEY is declared only while OpenSSL's deprecated interfaces are.
#include <openssl/aes.h>

#include "toolkit/CmDef.h"

class CCmMessageBlock;

enum
{
    CS_PDU_TYPE_HEAD = 0,
    CS_PDU_TYPE_CONN_REQ = 1,
    CS_PDU_TYPE_CONN_RESP = 2,
    CS_PDU_TYPE_DISCONN = 3,
    CS_PDU_TYPE_KEEPALIVE = 4,
    CS_PDU_TYPE_DATA_START = 5,
    CS_PDU_TYPE_DATA = 6,
};

// Mask bits a connection hands to data-PDU encoding and decoding.
enum : DWORD
{
    UDP_MASK = 1,
    CRC_MASK = 2,
    AMB_MASK = 4,
    NEWIV_MASK = 8,
};

constexpr DWORD CS_PDU_SHORT_FORM_MASK = UDP_MASK | CRC_MASK | AMB_MASK;
constexpr DWORD CS_PDU_SHORT_MAX_DATA = 0xFFFF;
constexpr DWORD CS_PDU_IV_LEN = 16;

// The built-in IV comes from the setting "[Session] PackageCrcIv" (32 hex
// digits); there is no default. Returns false, with an error trace naming the
// setting, when it is missing or malformed.
bool CsBuiltInCrcIv(unsigned char abyIV[CS_PDU_IV_LEN]);

// Keyed CRC field of a data PDU: CRC-16/ARC over the 16-bit data length
// (big-endian) and the first 32 payload bytes at the chain's read position,
// big-endian, XORed with the first two bytes of the AES-OFB keystream of
// pIV (or the built-in IV when pIV is null). The two field bytes come back
// as they go on the wire (first byte in the high half). CM_ERROR_FAILURE when
// the key or the built-in IV is missing. aKey is an AES encryption schedule,
// also for checking what arrives (OFB runs the forward cipher only); it is
// copied, never changed.
CmResult CsCalcCrcField(const CCmMessageBlock* pData, DWORD dwDataLen, const AES_KEY& aKey,
                        const unsigned char* pIV, WORD& wField);

class CCsPduBase
{
public:
    explicit CCsPduBase(BYTE byType = CS_PDU_TYPE_HEAD) : m_byType(byType) {}
    virtual ~CCsPduBase() { m_byType = 0; }

    virtual CmResult Decode(CCmMessageBlock& mb);
    virtual CmResult Encode(CCmMessageBlock& mb);
    virtual DWORD GetFixLength() { return GetFixLength(m_byType, TRUE); }

    BYTE GetType() const { return m_byType; }
    static DWORD GetFixLength(BYTE byType, BOOL bNeedACK);

protected:
    BYTE m_byType;
};

class CCsPduConnReqResp : public CCsPduBase
{
public:
    CCsPduConnReqResp(DWORD dwACK = 0, WORD wConTag = 0, BYTE byType = CS_PDU_TYPE_CONN_REQ, BYTE byConnType = 0)
        : CCsPduBase(byType), m_dwACK(dwACK), m_wConTag(wConTag), m_byConnType(byConnType)
    {
    }
    ~CCsPduConnReqResp() override
    {
        m_dwACK = 0;
        m_wConTag = 0;
    }

    using CCsPduBase::Decode;
    using CCsPduBase::Encode;
    virtual CmResult Decode(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask);
    virtual CmResult Encode(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask);

    DWORD GetACK() const { return m_dwACK; }
    WORD GetConTag() const { return m_wConTag; }
    BYTE GetConnType() const { return m_byConnType; }

protected:
    DWORD m_dwACK;
    WORD m_wConTag;
    BYTE m_byConnType;
};

class CCsPduSendItem : public CCsPduBase
{
public:
    CCsPduSendItem(BOOL bNeedACK, DWORD dwACK, BYTE byType, DWORD dwDataLen, CCmMessageBlock* pData);
    ~CCsPduSendItem() override;
    CCsPduSendItem(const CCsPduSendItem&) = delete;
    CCsPduSendItem& operator=(const CCsPduSendItem&) = delete;

    DWORD GetFixLength() override { return CCsPduBase::GetFixLength(m_byType, m_bNeedACK); }
    using CCsPduBase::Decode;
    using CCsPduBase::Encode;
    virtual CmResult Decode(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask);
    virtual CmResult Encode(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask, const unsigned char* pNewIV);

    void SetACK(DWORD dwACK) { m_dwACK = dwACK; }
    DWORD GetACK() const { return m_dwACK; }
    DWORD GetDataLen() const { return m_dwDataLen; }
    CCmMessageBlock* GetData() const { return m_pmbData; }
    void SetSeqStart(DWORD dwSeqStart);
    DWORD GetSeqStart() const { return m_dwSeqStart; }
    DWORD GetSeqEnd() const { return m_dwSeqEnd; }
    void SetNext(CCsPduSendItem* pNext) { m_pNextPDU = pNext; }
    CCsPduSendItem* GetNext() const { return m_pNextPDU; }
    WORD GetCRC() const { return m_wCRC; }

protected:
    DWORD m_dwACK;
    DWORD m_dwDataLen;
    WORD m_wCRC;
    CCmMessageBlock* m_pmbData;
    DWORD m_dwSeqStart;
    DWORD m_dwSeqEnd;
    CCsPduSendItem* m_pNextPDU;
    BOOL m_bNeedACK;
};

class CCsPduData : public CCsPduSendItem
{
public:
    CCsPduData(BOOL bNeedACK = FALSE, DWORD dwACK = 0, DWORD dwDataLen = 0, BYTE byType = CS_PDU_TYPE_DATA,
               CCmMessageBlock* pData = nullptr)
        : CCsPduSendItem(bNeedACK, dwACK, byType, dwDataLen, pData)
    {
    }

    CmResult Decode(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask) override;
    CmResult Encode(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask, const unsigned char* pNewIV) override;
    CmResult DecodeWithOutData(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask);
    CmResult EncodeWithOutData(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask,
                               const unsigned char* pNewIV);
    CmResult VerifyCRC(const CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask,
                       const unsigned char* pNewIV);

private:
    CmResult EncodeHeader(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask, const unsigned char* pNewIV);
    // The CRC field the payload at mb's read position calls for (wField),
    // when the masks have it checked (bCheck); a failure when it cannot be
    // computed.
    CmResult ExpectedCRC(const CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask,
                         const unsigned char* pNewIV, BOOL& bCheck, WORD& wField) const;
};

class CCsPduDisconn : public CCsPduSendItem
{
public:
    explicit CCsPduDisconn(WORD wReason = 0, BYTE byType = CS_PDU_TYPE_DISCONN)
        : CCsPduSendItem(TRUE, 0, byType, 0, nullptr), m_wReason(wReason)
    {
    }

    CmResult Decode(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask) override;
    CmResult Encode(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask, const unsigned char* pNewIV) override;
    WORD GetReason() const { return m_wReason; }

private:
    WORD m_wReason;
};

class CCsPduKeepAlive : public CCsPduSendItem
{
public:
    explicit CCsPduKeepAlive(DWORD dwACK = 0, BYTE byType = CS_PDU_TYPE_KEEPALIVE)
        : CCsPduSendItem(TRUE, dwACK, byType, 0, nullptr)
    {
    }

    CmResult Decode(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask) override;
    CmResult Encode(CCmMessageBlock& mb, const AES_KEY& aKey, DWORD dwMask, const unsigned char* pNewIV) override;
};
