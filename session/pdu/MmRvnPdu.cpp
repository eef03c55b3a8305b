// Codecs of the recording application PDUs.
#include "session/pdu/MmRvnPdu.h"

#include <cstring>
#include <new>

#include "session/pdu/MmAppPduIo.h"
#include "toolkit/CmTrace.h"

namespace {

// A counted text of a recording PDU: at most Max bytes through a work area,
// kept up to the first 0 byte. A longer one is not read and sets bTooLong;
// the PDU is then marked, and its next field is read from the bytes that
// follow the length.
template <size_t Max>
void ReadBoundedText(CMmPduReader& r, DWORD dwLen, CCmString& aText, bool& bTooLong)
{
    if (dwLen > Max) {
        bTooLong = true;
        return;
    }
    char work[Max + 1] = {};
    r.Bytes(work, dwLen);
    if (r.IsGood())
        aText = MmTextUpToNul(work, dwLen);
}

}  // namespace

CMmPduRVNStart::CMmPduRVNStart(const RVNStartInfo* pStartInfo)
{
    if (!pStartInfo)
        return;
    const char* pAddr = pStartInfo->cbToken.chCBIP;
    const size_t wLen = pAddr ? std::strlen(pAddr) : 0;
    if (wLen >= 1024) {
        CM_ASSERTE(wLen < 1024);
        return;
    }
    const DWORD dwLocLen = pStartInfo->dwRcdLocationLen;
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_RVN_APP_START, uint64_t{16} + wLen + dwLocLen, [&](CMmPduWriter& w) {
        w(pStartInfo->cmSenderId, pStartInfo->cbToken.dwCbTimeStamp, static_cast<WORD>(wLen));
        w.Bytes(pAddr, static_cast<DWORD>(wLen));
        w(dwLocLen);
        w.Bytes(pStartInfo->lpRcdLocation, dwLocLen);
        w(pStartInfo->byFlag);
    });
}

CMmPduRVNStart::CMmPduRVNStart(CCmMessageBlock& aMb)
{
    bool bTooLong = false;
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_RVN_APP_BASE, [&](CMmPduReader& r) {
        WORD wAddrLen = 0;
        r(m_cmSenderId, m_dwCBTimeStamp, wAddrLen);
        ReadBoundedText<MAX_TEXT_LEN>(r, wAddrLen, m_cmCBIp, bTooLong);
        r(m_dwRcdLocationLen);
        ReadBoundedText<MAX_TEXT_LEN>(r, m_dwRcdLocationLen, m_cmRcdLocation, bTooLong);
        r(m_byFlag);
    });
    if (bTooLong)
        m_type = MMMSG_TYPE_RVN_APP_BASE;
}

CMmPduRVNStop::CMmPduRVNStop(CMmSID cmSenderId, DWORD dwReason, DWORD dwCBTimeStamp)
    : m_cmSenderId(cmSenderId), m_dwReason(dwReason), m_dwCBTimeStamp(dwCBTimeStamp)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_RVN_APP_STOP, 13,
                             [this](CMmPduWriter& w) { w(m_cmSenderId, m_dwReason, m_dwCBTimeStamp); });
}

CMmPduRVNStop::CMmPduRVNStop(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_RVN_APP_BASE, [this](CMmPduReader& r) {
        r(m_cmSenderId, m_dwReason);
        if (r.IsGood() && r.Left() >= 4)
            r(m_dwCBTimeStamp);
    });
}

CMmPduRVNStatusReport::CMmPduRVNStatusReport(CMmSID cmSenderId, DWORD dwReason)
    : m_cmSenderId(cmSenderId), m_dwReason(dwReason)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_RVN_APP_STATUS_REPORT, 9, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduRVNStatusReport::CMmPduRVNStatusReport(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_RVN_APP_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPduRVNStatus::CMmPduRVNStatus(CMmSID cmSenderId, BYTE byRVNStatus, DWORD dwReason)
    : m_cmSenderId(cmSenderId), m_byRVNStatus(byRVNStatus), m_dwReason(dwReason)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_RVN_APP_STATUS, 10, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduRVNStatus::CMmPduRVNStatus(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_RVN_APP_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPduRVNInfo::CMmPduRVNInfo(const RvnRecordInfo& recInfo)
{
    const uint64_t qwLength = uint64_t{31} + recInfo.cmCBIp.size() + recInfo.cmRcdLocation.size() +
                              recInfo.cmPrimaryRcdLocat.size() + recInfo.cmBackupRcdLocat.size();
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_RVN_APP_INFO, qwLength, [&](CMmPduWriter& w) {
        w(recInfo.cmSenderId, recInfo.byStatus, recInfo.dwCBTimeStamp, recInfo.cmCBIp, recInfo.cmRcdLocation,
          recInfo.cmPrimaryRcdLocat, recInfo.cmBackupRcdLocat, recInfo.cmRecorderDummyId, recInfo.cmPresenterId,
          recInfo.byFlag, recInfo.dwReason);
    });
}

CMmPduRVNInfo::CMmPduRVNInfo(CCmMessageBlock& aMb)
{
    bool bTooLong = false;
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_RVN_APP_BASE, [&](CMmPduReader& r) {
        r(m_cmSenderId, m_byRVNStatus, m_dwCBTimeStamp);
        for (CCmString* pText : {&m_cmCBIp, &m_cmRcdLocation, &m_cmPrimaryRcdLocat, &m_cmBackupRcdLocat}) {
            WORD wLen = 0;
            r(wLen);
            ReadBoundedText<MAX_TEXT_LEN>(r, wLen, *pText, bTooLong);
        }
        r(m_cmRecorderDummyId, m_cmPresenterId, m_byFlag, m_dwReason);
    });
    if (bTooLong)
        m_type = MMMSG_TYPE_RVN_APP_BASE;
}

CMmPduRVNPauseReport::CMmPduRVNPauseReport(CMmSID cmSenderId, BYTE byRVNPauseStatus, DWORD dwReason)
    : m_cmSenderId(cmSenderId), m_byRVNPauseStatus(byRVNPauseStatus), m_dwReason(dwReason)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_RVN_APP_PAUSE_REPORT, 10, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduRVNPauseReport::CMmPduRVNPauseReport(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_RVN_APP_BASE, [this](CMmPduReader& r) { Fields(r); });
}

CMmPduRVNStopByKDTReport::CMmPduRVNStopByKDTReport(DWORD dwSenderID, DWORD dwReason)
    : m_dwSenderID(dwSenderID), m_dwReason(dwReason)
{
    BuildBlock<CMmPduWriter>(MMMSG_TYPE_RVN_STOP_BY_KDT_REPORT, 9, [this](CMmPduWriter& w) { Fields(w); });
}

CMmPduRVNStopByKDTReport::CMmPduRVNStopByKDTReport(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MMMSG_TYPE_RVN_STOP_BY_KDT_FAILED, [this](CMmPduReader& r) { Fields(r); });
}

CMmRvnVersion::CMmRvnVersion(CMmSID dwSenderId, DWORD dwRVNVersion)
    : m_dwSenderId(dwSenderId), m_dwRVNVersion(dwRVNVersion)
{
    BuildBlock<CMmPduWriter>(MM_PDU_TYPE_VIDEO_RVN_VERSION, 9, [this](CMmPduWriter& w) { Fields(w); });
}

CMmRvnVersion::CMmRvnVersion(CCmMessageBlock& aMb)
{
    DecodeFields<CMmPduReader>(aMb, MM_PDU_TYPE_VIDEO_PACKET_BASE, [this](CMmPduReader& r) { Fields(r); });
}

IStreamDataPacket* MmNewRvnPdu(BYTE aType, CCmMessageBlock& aMb)
{
    switch (aType) {
    case MMMSG_TYPE_RVN_APP_START:
        return new (std::nothrow) CMmPduRVNStart(aMb);
    case MMMSG_TYPE_RVN_APP_STOP:
        return new (std::nothrow) CMmPduRVNStop(aMb);
    case MMMSG_TYPE_RVN_APP_STATUS_REPORT:
        return new (std::nothrow) CMmPduRVNStatusReport(aMb);
    case MMMSG_TYPE_RVN_APP_STATUS:
        return new (std::nothrow) CMmPduRVNStatus(aMb);
    case MMMSG_TYPE_RVN_APP_INFO:
        return new (std::nothrow) CMmPduRVNInfo(aMb);
    case MMMSG_TYPE_RVN_APP_PAUSE_REPORT:
        return new (std::nothrow) CMmPduRVNPauseReport(aMb);
    case MMMSG_TYPE_RVN_STOP_BY_KDT_REPORT:
        return new (std::nothrow) CMmPduRVNStopByKDTReport(aMb);
    default:
        return nullptr;
    }
}

CMmPduRVNStart* NewRVNStartPdu(RVNStartInfo* pStartInfo)
{
    return new (std::nothrow) CMmPduRVNStart(pStartInfo);
}

CMmPduRVNStop* NewRVNStopPdu(CMmSID cmSenderId, DWORD dwReason)
{
    return new (std::nothrow) CMmPduRVNStop(cmSenderId, dwReason, 0);
}

CMmPduRVNStatusReport* NewRVNStatusReportPdu(CMmSID cmSenderId, DWORD dwReason)
{
    return new (std::nothrow) CMmPduRVNStatusReport(cmSenderId, dwReason);
}

CMmPduRVNStatus* NewRVNStatusPdu(CMmSID cmSenderId, BYTE byRVNStatus, DWORD dwReason)
{
    return new (std::nothrow) CMmPduRVNStatus(cmSenderId, byRVNStatus, dwReason);
}

CMmPduRVNInfo* NewRVNInfoPdu(const RvnRecordInfo& recInfo)
{
    return new (std::nothrow) CMmPduRVNInfo(recInfo);
}

CMmPduRVNPauseReport* NewRVNPauseReportPdu(CMmSID cmSenderId, BYTE byRVNPauseStatus, DWORD dwReason)
{
    return new (std::nothrow) CMmPduRVNPauseReport(cmSenderId, byRVNPauseStatus, dwReason);
}
