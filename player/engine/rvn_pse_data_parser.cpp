#include "player/engine/rvn_pse_data_parser.h"

#include <new>

#include "platform/trvbase/TRVStream.h"
#include "player/engine/rvn_pse_app.h"
#include "player/engine/rvn_pse_log.h"
#include "player/engine/rvn_pse_pdu.h"

namespace {

constexpr uint8_t kInitRequest = 1;
constexpr uint8_t kCancelRequest = 6;
constexpr uint8_t kAllInitData = 1;
constexpr uint32_t kNoConfInfo = 4006;
// Cancels name document sharing as 6, data requests as 99.
uint8_t RequestSessionByte(uint8_t bySession)
{
    return bySession == RVN_PSE_DOCSHARE_SESSION ? uint8_t(RVN_PSE_DOCSHARE_CACHE_SESSION) : bySession;
}

// The written bytes of a stream, copied out.
std::vector<uint8_t> Written(TRVMemoryOutputStream& out)
{
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    if (!b || !b->GetBufferSize())
        return {};
    return std::vector<uint8_t>(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
}

std::vector<uint8_t> Serialized(CRVNPduObject& pdu)
{
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    if (!pdu.SerializeTo(ds))
        return {};
    return Written(out);
}

// The module's request, or false when it does not read or names no file.
bool ReadModuleRequest(const PSE_REQUEST_INFO* pInfo, CRequestPSERawPDU& pdu)
{
    TRVMemoryInputStream in(pInfo->lpReqData, pInfo->dwReqLen);
    TRVDataStream ds(in);
    return pdu.SerializeFrom(ds) && pdu.GetFileCount() != 0;
}

void WriteRange(TRVDataStream& ds, uint8_t bySession, const ReqFileInfo& r)
{
    ds << RequestSessionByte(bySession) << r.dwFileId << r.dwOffset << r.dwLength;
}

}  // namespace

IPSEDataParser* CRVNDATAParser::Create(CRVNPSEApp* pApp)
{
    return new (std::nothrow) CRVNDATAParser(pApp);
}

int CRVNDATAParser::Initialize(CRVNPSEBufferMgr* pBufferMgr, CRVNPSESCCMgr* pSCCMgr)
{
    if (pBufferMgr)
        m_pBufferMgr = pBufferMgr;
    if (pSCCMgr)
        m_pSCCMgr = pSCCMgr;
    return 1;
}

uint32_t CRVNDATAParser::Send(const std::vector<uint8_t>& bytes, int bPlay)
{
    std::vector<uint8_t> copy(bytes);
    return m_pSCCMgr->SendRequestCmdToSCC(uint32_t(copy.size()), copy.data(), bPlay);
}

int CRVNDATAParser::ParseData(const uint8_t* lpData, uint32_t dwLen)
{
    if (!lpData || !dwLen)
        return 1;
    if (lpData[0] == kAllInitData)
        return LoadCCByPFW();
    if (lpData[0] >= 2 && lpData[0] <= 4) {
        RVNPseLog(3, "CRVNDATAParser::ParseData, delivery kind %u not read, dwLen = %u", lpData[0], dwLen);
        return 1;
    }
    return 0;
}

int CRVNDATAParser::LoadCCByPFW()
{
    RVNPseLog(2, "Provider-->PSE : Send all init data to PSE !");
    if (!m_pApp)
        return 1;
    m_bAllInitData = 1;
    if (m_pApp->GetRecordEndTime() == 0) {
        RVNPseLog(3, "Error! : Can't get record end time, CB crash?");
        m_pApp->SetRecordEndTime(m_dwMaxTimeStamp);
    }
    m_pApp->CheckOptionAndPauseInfo();
    if (PackConfInfoToPFW())
        return 0;
    m_pApp->SetProviderStatus(kNoConfInfo);
    return 1;
}

void CRVNDATAParser::CalculateMaxTimeStamp(uint32_t dwTime, int bUpdateMeeting)
{
    if (dwTime > m_dwMaxTimeStamp)
        m_dwMaxTimeStamp = dwTime;
    if (bUpdateMeeting == 1 && m_pApp)
        m_pApp->UpdateMeetingTime(dwTime);
}

void CRVNDATAParser::PutDataIntoBuffer(CPSEDataBlock* pBlock)
{
    if (m_pApp && m_pBufferMgr && pBlock)
        m_pBufferMgr->PutDataIntoBuffer(pBlock);
    else
        delete pBlock;
}

int CRVNDATAParser::SendPDUToCC(uint32_t dwSessionId, const CPSEDataBlock* pBlock, uint32_t nCtlCmd)
{
    if (!m_pApp || !m_pBufferMgr || !pBlock)
        return 1;
    m_pBufferMgr->SendPDUToCC(dwSessionId, nCtlCmd, pBlock->m_dwPduType, pBlock->m_dwLength, pBlock->m_pData);
    return 0;
}

uint32_t CRVNDATAParser::PackInitDataRequest(uint32_t dwRequestId)
{
    if (!m_pSCCMgr || !m_pApp)
        return 1;
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    ds << kInitRequest << uint16_t(dwRequestId);
    return Send(Written(out), m_pApp->IsLocal());
}

uint32_t CRVNDATAParser::PackCancelRequest(PSERequestMap& requests, uint32_t dwRequestId)
{
    if (!m_pSCCMgr || requests.empty())
        return 1;
    uint32_t dwCount = 0;
    for (const auto& entry : requests)
        dwCount += entry.second ? 1 : 0;
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    ds << kCancelRequest << uint16_t(dwRequestId) << dwCount;
    for (auto it = requests.begin(); it != requests.end();) {
        PSE_REQUEST_INFO* pInfo = it->second;
        if (!pInfo) {
            ++it;
            continue;
        }
        ds << uint16_t(pInfo->dwRequestId) << uint8_t(1) << pInfo->bySessionId;
        if (pInfo->dwPlayFlag == 1) {
            delete pInfo;
            it = requests.erase(it);
        } else {
            ++it;
        }
    }
    return m_pApp ? Send(Written(out), 1) : 1;
}

int CRVNDATAParser::PackRawDataPlayRequest(PSE_REQUEST_INFO* pInfo)
{
    if (!pInfo || !m_pSCCMgr || !pInfo->lpReqData)
        return 1;
    CRequestPSERawPDU pdu;
    const bool bRead = ReadModuleRequest(pInfo, pdu);
    pInfo->dwFileCount = pdu.GetFileCount();
    if (!bRead)
        return 1;
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    ds << pInfo->cCmd << uint16_t(pInfo->dwRequestId) << pdu.GetFileCount();
    for (uint32_t i = 0; i < pdu.GetFileCount(); ++i)
        WriteRange(ds, pInfo->bySessionId, pdu.GetFileInfo()[i]);
    Send(Written(out), int(pInfo->dwPlayFlag));
    return 0;
}

int CRVNDATAParser::PackRawDataDownloadRequest(PSE_REQUEST_INFO* pInfo)
{
    CRVNPSEReqMgr* pReqMgr = m_pApp ? m_pApp->GetPSEReqMgr() : nullptr;
    if (!pInfo || !pReqMgr || !m_pSCCMgr || !pInfo->lpReqData)
        return 1;
    CRequestPSERawPDU pdu;
    const bool bRead = ReadModuleRequest(pInfo, pdu);
    pInfo->dwDownloadCount = pdu.GetFileCount();
    if (!bRead)
        return 1;
    // The record may complete while its downloads go out: read it first.
    const uint8_t cCmd = pInfo->cCmd, bySession = pInfo->bySessionId;
    const uint32_t dwRequestId = pInfo->dwRequestId, dwPlayFlag = pInfo->dwPlayFlag;
    for (uint32_t i = 0; i < pdu.GetFileCount(); ++i) {
        const uint32_t dwDownloadId = pReqMgr->AddNewDownloadReqInfo(dwRequestId);
        RVNPseLog(1, "download id = %u", dwDownloadId);
        TRVMemoryOutputStream out;
        TRVDataStream ds(out);
        ds << cCmd << uint16_t(dwDownloadId) << uint32_t(1);
        WriteRange(ds, bySession, pdu.GetFileInfo()[i]);
        Send(Written(out), int(dwPlayFlag));
    }
    RVNPseLog(1, "PSE-->Provider: send download request, session id = %u,req id = %u, count = %u", bySession,
              dwRequestId, pdu.GetFileCount());
    return 0;
}

int CRVNDATAParser::PackRecordVersionData()
{
    if (!m_pBufferMgr)
        return 1;
    CPSESendRecordVersionPDU pdu(RVN_PSE_PDU_VERSION_01);
    pdu.SetRecordVersion(m_strRecordVersion);
    std::vector<uint8_t> bytes = Serialized(pdu);
    RVNPseLog(1, "Send version info to plist & pfw");
    if (!bytes.empty()) {
        for (uint32_t dwSession : {101u, 1u, 3u, 8u, 10u, 16u})
            m_pBufferMgr->SendPDUToCC(dwSession, 0, RVN_PSE_SEND_CC_RECORD_VERSION_DATA, uint32_t(bytes.size()),
                                      bytes.data());
        if (m_pApp)
            m_pApp->SendPDUToPFW(APPSVR_PROTOCOLTYPE_RVN2_CONF, RVN_PFW_PSE_INIT_DATA_TYPE_RECORD_VERSION,
                                 uint32_t(bytes.size()), bytes.data());
    }
    return 1;
}

int CRVNDATAParser::PackUserDataPDU()
{
    if (!m_pApp)
        return 1;
    CPSESendUserPDU pdu(RVN_PSE_PDU_VERSION_02);
    const uint32_t dwToken = m_pApp->GetRVNTokenTime();
    pdu.SetTimes(dwToken, m_pApp->GetRecordStartTime(), m_pApp->GetRecordEndTime(), m_pApp->GetPlayStartTime(),
                 m_pApp->GetPlayEndTime());
    if (!dwToken || !m_pApp->GetRecordStartTime() || !m_pApp->GetRecordEndTime()) {
        RVNPseLog(3, "Error : CRVNDATAParser::PackUserDataPDU, get time value zero, start time = %u, end time = %u",
                  dwToken, m_pApp->GetRecordStartTime());
        return 1;
    }
    RVNPseLog(1, "CRVNDATAParser::PackUserDataPDU, token time = %u,start time = %u, end time = %u", dwToken,
              m_pApp->GetRecordStartTime(), m_pApp->GetRecordEndTime());
    std::vector<uint8_t> bytes = Serialized(pdu);
    if (bytes.empty())
        return 1;
    m_pApp->SendPDUToPFW(APPSVR_PROTOCOLTYPE_RVN2_CONF, RVN_PFW_PSE_INIT_DATA_TYPE_USERLIST, uint32_t(bytes.size()),
                         bytes.data());
    CPSEDataBlock block(0, 0, RVN_PSE_SEND_CC_USER_DATA, 0, uint32_t(bytes.size()), bytes.data());
    m_pApp->SendPDUToAllCC(&block);
    return 0;
}

int CRVNDATAParser::PackHostInfoToPFW()
{
    if (!m_pApp)
        return 0;
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    for (const tagRosterChange& c : m_hostChanges)
        ds << c.dwKind << c.dwNodeId << c.dwTimeStamp;
    std::vector<uint8_t> bytes = Written(out);
    m_pApp->SendPDUToPFW(APPSVR_PROTOCOLTYPE_RVN2_CONF, RVN_PFW_PSE_INIT_DATA_TYPE_ROSTERCHG, uint32_t(bytes.size()),
                         bytes.empty() ? nullptr : bytes.data());
    return 1;
}

int CRVNDATAParser::PackSyncDataToCC(uint32_t dwSyncTime, uint32_t dwSessionId)
{
    if (!m_pBufferMgr)
        return 1;
    CPSESendSyncPDU pdu(RVN_PSE_PDU_VERSION_01);
    pdu.SetSyncTimeInfo(dwSessionId, dwSyncTime);
    std::vector<uint8_t> bytes = Serialized(pdu);
    if (bytes.empty())
        return 1;
    return m_pBufferMgr->SendPDUToCC(dwSessionId, 0, RVN_PSE_SEND_CC_SYNC_DATA, uint32_t(bytes.size()), bytes.data());
}

void CRVNDATAParser::CreateTeleMgr(uint32_t dwCount, const TelephoneFileInfo*)
{
    RVNPseLog(2, "CRVNDATAParser::CreateTeleMgr, %u telephony files kept for the telephony manager", dwCount);
}

void CRVNDATAParser::ClearConfDataInfo()
{
    m_hostChanges.clear();
    if (m_pApp)
        m_pApp->SetRVNTokenTime(0);
    m_bAllInitData = 0;
    m_dwMaxTimeStamp = 0;
    m_strRecordVersion = TRVString();
}
