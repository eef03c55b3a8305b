// The engine's play requests as the local request manager keeps them: the
// kept init request, one record per raw-data entry, parsed cancels and the
// init data waiting to be sent.
#pragma once

#include <cstdint>

#include "player/provider/RVN2PlayPDU.h"
#include "toolkit/CmDef.h"

class CRequest
{
public:
    // From a PDU of at least 3 bytes: its type and number; shorter ones are
    // traced and leave both 0.
    CRequest(DWORD aPduLen, const BYTE* aPdu);
    CRequest(BYTE aType, WORD aReqNum) : m_bReqType(aType), m_wReqNum(aReqNum) {}
    virtual ~CRequest() = default;

    CRequest(const CRequest&) = delete;
    CRequest& operator=(const CRequest&) = delete;

    BYTE m_bReqType = 0;
    WORD m_wReqNum = 0;
};

// The kept init request.
class CStaticReq : public CRequest
{
public:
    CStaticReq(DWORD aPduLen, const BYTE* aPdu) : CRequest(aPduLen, aPdu) {}
};

// One entry of a raw-data request.
class CStreamReq : public CRequest
{
public:
    // aEntry points at one 13-byte entry: session type, file id, offset, length.
    CStreamReq(BYTE aType, WORD aReqNum, const BYTE* aEntry);
    ~CStreamReq() override;

    BYTE m_bReading = 0;
    BYTE m_bSession = 0;
    DWORD m_dwFileID = 0;
    DWORD m_dwOffset = 0;  // as requested; later the last-entry mark
    DWORD m_dwLength = 0;
    DWORD m_dwDataLen = 0;  // bytes held from m_pCur on
    BYTE* m_pBuffer = nullptr;
    BYTE* m_pCur = nullptr;
    DWORD m_dwCurOffset = 0;  // file offset of the next read
    DWORD m_dwLeftLen = 0;    // bytes still to read
    BYTE m_bDataReady = 0;
    BYTE m_bDataRequested = 0;
};

// A parsed cancel request; entries not parsed have no session types.
class CCancelReq : public CRequest
{
public:
    CCancelReq(DWORD aPduLen, const BYTE* aPdu);
    ~CCancelReq() override;

    DWORD m_dwReqCount = 0;
    tagCancelParam* m_pReqParam = nullptr;
};

// One piece of index (2) or static (3) data read for the init request.
class CInitInfo : public CRequest
{
public:
    CInitInfo(BYTE aType, WORD aReqNum) : CRequest(aType, aReqNum) {}
    ~CInitInfo() override;

    BYTE m_bSession = 0;
    DWORD m_dwFileID = 0;
    BYTE m_bFileType = 0;  // 1 index, 2 static
    DWORD m_dwDataLen = 0;  // bytes not yet sent
    BYTE* m_pCur = nullptr;
    BYTE* m_pBuffer = nullptr;
};
