#include "player/provider/RequestManager.h"

#include <algorithm>
#include <new>

#include "toolkit/CmLittleEndian.h"
#include "toolkit/CmTrace.h"

CRequest::CRequest(DWORD aPduLen, const BYTE* aPdu)
{
    if (aPduLen > 2 && aPdu) {
        m_bReqType = ReadByte(aPdu);
        m_wReqNum = ReadWord(aPdu + 1);
    } else {
        CM_ERROR_TRACE_THIS("CRequest:Bad Request,Pdulen=" << aPduLen);
    }
}

CStreamReq::CStreamReq(BYTE aType, WORD aReqNum, const BYTE* aEntry)
    : CRequest(aType, aReqNum),
      m_bSession(ReadByte(aEntry)),
      m_dwFileID(ReadDword(aEntry + 1)),
      m_dwOffset(ReadDword(aEntry + 5)),
      m_dwLength(ReadDword(aEntry + 9)),
      m_dwCurOffset(m_dwOffset),
      m_dwLeftLen(m_dwLength)
{
}

CStreamReq::~CStreamReq()
{
    delete[] m_pBuffer;
}

CCancelReq::CCancelReq(DWORD aPduLen, const BYTE* aPdu) : CRequest(aPduLen, aPdu)
{
    if (aPduLen < RVN2_REQ_HEAD_LEN || !aPdu) {
        // The count itself is missing: nothing to cancel.
        if (aPduLen > 2)
            CM_ERROR_TRACE_THIS("CCancelReq: param error");
        return;
    }
    const DWORD count = ReadDword(aPdu + 3);
    m_dwReqCount = count;
    if (count == 0)
        return;
    // Every entry needs its number, its count and at least one session type;
    // checked before allocating so that a forged count costs nothing.
    if (RVN2_REQ_HEAD_LEN + 3 * static_cast<uint64_t>(count) >= aPduLen) {
        CM_ERROR_TRACE_THIS("CCancelReq: param error");
        return;
    }
    m_pReqParam = new (std::nothrow) tagCancelParam[count];
    if (!m_pReqParam) {
        CM_ERROR_TRACE_THIS("CCancelReq: memory allcoat failed");
        return;
    }
    DWORD p = RVN2_REQ_HEAD_LEN;
    for (DWORD i = 0; i < count && p + 3 < aPduLen; ++i) {
        const BYTE n = ReadByte(aPdu + p + 2);
        if (static_cast<uint64_t>(p) + 3 + n > aPduLen)
            break;
        BYTE* sessions = new (std::nothrow) BYTE[n ? n : 1];
        if (!sessions) {
            CM_ERROR_TRACE_THIS("CCancelReq: memory error");
            break;
        }
        tagCancelParam& e = m_pReqParam[i];
        e.m_wReqNum = ReadWord(aPdu + p);
        e.m_bSessionCount = n;
        e.m_pSessions = sessions;
        std::copy(aPdu + p + 3, aPdu + p + 3 + n, sessions);
        p += n + 3u;
    }
    if (p != aPduLen)
        CM_ERROR_TRACE_THIS("CCancelReq: Bad ReqPdu");
}

CCancelReq::~CCancelReq()
{
    RVN2FreeEntries(m_pReqParam, m_dwReqCount, &tagCancelParam::m_pSessions);
}

CInitInfo::~CInitInfo()
{
    delete[] m_pBuffer;
}
