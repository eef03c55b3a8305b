// The data parser's writers: module records, the framework's init blobs and
// the requests to the provider, each written in one piece of the size it
// gives and handed on as bytes the receiver copies (a buffered record
// straight into its block). A module record is written before its writer
// returns, so it refers to the caller's payload instead of a copy of it.
#include <cstring>
#include <memory>
#include <new>

#include "platform/trvbase/TRVStream.h"
#include "common/RvnSessionType.h"
#include "player/engine/rvn_pse_app.h"
#include "player/engine/rvn_pse_data_parser.h"
#include "player/engine/rvn_pse_log.h"
#include "player/engine/rvn_pse_pdu.h"

namespace {

constexpr uint8_t kInitRequest = 1;
constexpr uint8_t kCancelRequest = 6;
constexpr uint32_t kHostNameRoom = 256;

// Data requests name document sharing as 99.
uint8_t RequestSessionByte(uint8_t bySession)
{
    return bySession == APPSVR_PROTOCOLTYPE_DOCSHARE ? uint8_t(APPSVR_PROTOCOLTYPE_RVN2_CACHE) : bySession;
}

// The written bytes of a stream, copied out; none when the copy cannot be
// had (every caller then hands nothing on).
std::vector<uint8_t> Written(TRVMemoryOutputStream& out)
{
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    if (!b || !b->GetBufferSize())
        return {};
    try {
        return std::vector<uint8_t>(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// The record written into room bytes at p, the size it says it has: the
// bytes written, or 0 when it turns out larger. A record without its data
// answers 0 once its head and fields are written; those bytes are the
// record all the same (an empty record still carries its end flag).
uint32_t WrittenInto(CRVNPduObject& pdu, uint8_t* p, uint32_t room)
{
    TRVMemoryOutputStream fixed(p, room);
    TRVDataStream ds(fixed);
    pdu.SerializeTo(ds);
    if (!ds.IsOk())
        return 0;
    return fixed.GetOutputStreamBuffer()->GetBufferSize();
}

std::vector<uint8_t> Serialized(CRVNPduObject& pdu)
{
    // Written in one piece of the size the record says it has; one that
    // turns out larger is written again into a growing stream. None when
    // memory runs out.
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(pdu.GetArchiveSize());
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!bytes.empty()) {
        if (const uint32_t written = WrittenInto(pdu, bytes.data(), uint32_t(bytes.size()))) {
            bytes.resize(written);
            return bytes;
        }
    }
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    pdu.SerializeTo(ds);
    if (!ds.IsOk())
        return {};
    return Written(out);
}

// The record written straight into the bytes of a block for a session
// buffer, which keeps one zero byte after them; null when it does not fit
// the size it gives (or memory runs out).
CPSEDataBlock* SerializedBlock(CRVNPduObject& pdu, uint32_t dwSession, uint32_t dwTimeStamp, uint32_t dwType,
                               int32_t nEnd)
{
    const uint32_t dwSize = pdu.GetArchiveSize();
    if (!dwSize)
        return nullptr;
    std::unique_ptr<CPSEDataBlock> pBlock(new (std::nothrow) CPSEDataBlock(dwSession));
    if (!pBlock)
        return nullptr;
    pBlock->m_pData = new (std::nothrow) uint8_t[size_t(dwSize) + 1];
    if (!pBlock->m_pData)
        return nullptr;
    pBlock->m_dwLength = WrittenInto(pdu, pBlock->m_pData, dwSize);
    if (!pBlock->m_dwLength)
        return nullptr;
    pBlock->m_pData[pBlock->m_dwLength] = 0;
    pBlock->m_dwTimeStamp = dwTimeStamp;
    pBlock->m_dwPduType = dwType;
    pBlock->m_nEnd = nEnd;
    return pBlock.release();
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

uint32_t CRVNDATAParser::PlayingCommand() const
{
    const uint8_t s = m_pApp ? m_pApp->GetWorkStatus() : 0;
    if (s == RVN_PSE_STATUS_PLAYING)
        return RVN_PSE_CTRL_CMD_DISPLAY_DATA;
    return s == RVN_PSE_STATUS_BUFFERING ? RVN_PSE_CTRL_CMD_BUFFER_DATA : 0;
}

int CRVNDATAParser::BufferPdu(uint32_t dwSession, uint32_t dwTimeStamp, uint32_t dwType, int32_t nEnd,
                              CRVNPduObject& pdu)
{
    // Written straight into its block; one larger than it says goes through
    // a growing stream and is copied.
    CPSEDataBlock* pBlock = SerializedBlock(pdu, dwSession, dwTimeStamp, dwType, nEnd);
    if (!pBlock) {
        const std::vector<uint8_t> bytes = Serialized(pdu);
        if (bytes.empty())
            return 1;
        pBlock = new (std::nothrow)
            CPSEDataBlock(dwSession, dwTimeStamp, dwType, nEnd, uint32_t(bytes.size()), bytes.data());
        if (!pBlock || !pBlock->m_pData) {
            delete pBlock;
            return 1;
        }
    }
    PutDataIntoBuffer(pBlock);
    return 0;
}

int CRVNDATAParser::DeliverPdu(uint32_t dwSession, uint32_t nCtlCmd, uint32_t dwType, const std::vector<uint8_t>& bytes)
{
    if (bytes.empty() || !m_pBufferMgr)
        return 1;
    m_pBufferMgr->SendPDUToCC(dwSession, nCtlCmd, dwType, uint32_t(bytes.size()), bytes.data());
    return 0;
}

int CRVNDATAParser::PackIndexDataPDU(const uint8_t* lpData, uint32_t dwSessionType, uint32_t dwLen, uint32_t dwFileId,
                                     int32_t nEnd)
{
    CPSESendInitPDU pdu(RVN_PSE_PDU_VERSION_01);
    pdu.SetInitInfo(dwSessionType, dwFileId, nEnd);
    pdu.LendDataInfo(lpData, dwLen);
    // The document-share cache's index goes to the document module.
    const uint32_t dwSession =
        dwSessionType == APPSVR_PROTOCOLTYPE_RVN2_CACHE ? uint32_t(APPSVR_PROTOCOLTYPE_DOCSHARE) : dwSessionType;
    return BufferPdu(dwSession, 0, RVN_PSE_SEND_CC_INDEX_DATA, 0, pdu);
}

int CRVNDATAParser::PackRawDataPDU(const uint8_t* lpData, uint32_t dwSessionType, uint32_t dwLen, uint32_t dwTimeStamp,
                                   uint16_t wDataFlag, int32_t nEnd)
{
    CPSESendRawPDU pdu(RVN_PSE_PDU_VERSION_01);
    pdu.SetRawInfo(dwSessionType, dwTimeStamp, wDataFlag);
    pdu.LendDataInfo(lpData, dwLen);
    if (dwSessionType == APPSVR_PROTOCOLTYPE_AUDIO || dwSessionType == APPSVR_PROTOCOLTYPE_TELEPHONY) {
        DeliverPdu(dwSessionType, PlayingCommand(), RVN_PSE_SEND_CC_RAW_DATA, Serialized(pdu));
        return 1;
    }
    return BufferPdu(dwSessionType, dwTimeStamp, RVN_PSE_SEND_CC_RAW_DATA, nEnd, pdu);
}

int CRVNDATAParser::PackASPDataPDU(const uint8_t* lpData, uint32_t dwLen, const uint8_t* lpOpt, uint32_t dwOptLen,
                                   uint32_t dwSessionType, uint32_t dwTimeStamp, uint16_t wDataFlag, int32_t nEnd)
{
    CPSESendASPPDU pdu(RVN_PSE_PDU_VERSION_01);
    pdu.SetRawInfo(dwSessionType, dwTimeStamp, wDataFlag);
    pdu.LendDataInfo(lpData, dwLen);
    if (lpOpt && dwOptLen)
        pdu.SetOptData(lpOpt, dwOptLen);
    return BufferPdu(dwSessionType, dwTimeStamp, RVN_PSE_SEND_CC_ASP_DATA, nEnd, pdu);
}

int CRVNDATAParser::PackCacheDataPDU(const uint8_t* lpData, uint32_t dwLen, uint32_t dwCacheHandle, uint32_t dwGroupId)
{
    if (!m_pApp)
        return 1;
    CPSESendCachePDU pdu(RVN_PSE_PDU_VERSION_01);
    pdu.SetCacheInfo(dwCacheHandle, dwGroupId);
    pdu.LendDataInfo(lpData, dwLen);
    return DeliverPdu(APPSVR_PROTOCOLTYPE_RVN2_CACHE, PlayingCommand(), RVN_PSE_SEND_CC_CACHE_DATA, Serialized(pdu));
}

int CRVNDATAParser::PackCommonCacheDataPDU(const uint8_t* lpData, uint32_t dwSessionType, uint32_t dwLen,
                                           uint32_t dwTimeStamp, uint16_t wDataFlag, uint32_t dwCacheHandle,
                                           uint32_t dwGroupId, uint32_t dwCacheId, uint8_t nAction)
{
    CPSESendCommonCachePDU pdu(RVN_PSE_PDU_VERSION_02);
    pdu.SetCacheInfo(dwSessionType, dwTimeStamp, wDataFlag, dwCacheHandle, dwGroupId, dwCacheId, nAction);
    pdu.LendDataInfo(lpData, dwLen);
    return BufferPdu(dwSessionType, dwTimeStamp, RVN_PSE_SEND_CC_COMMON_CACHE_DATA, 0, pdu);
}

int CRVNDATAParser::PackSAInfoDataPDU(const uint8_t* lpInfo, uint32_t dwSessionId, uint32_t dwLen)
{
    if (!m_pApp || (dwSessionId != APPSVR_PROTOCOLTYPE_APPSHARE && dwSessionId != APPSVR_PROTOCOLTYPE_TELEPHONY))
        return -1;
    if (!lpInfo || !dwLen)
        return 1;
    CPSESendSAInfoPDU pdu(RVN_PSE_PDU_VERSION_02);
    pdu.SetSessionInfo(dwSessionId, lpInfo, dwLen);
    // A record whose copy of the intervals could not be had would tell the
    // module the session was never active.
    if (pdu.GetInfoSize() != dwLen)
        return 1;
    const std::vector<uint8_t> bytes = Serialized(pdu);
    if (bytes.empty())
        return 1;
    m_pApp->SendPDUToCC(dwSessionId, RVN_PSE_CTRL_CMD_INIT_DATA, RVN_PSE_SEND_CC_SESSION_INFO_DATA,
                        uint32_t(bytes.size()), bytes.data());
    return 0;
}

int CRVNDATAParser::PackConfInfoToPFW()
{
    if (!m_pApp)
        return 0;
    char szHost[kHostNameRoom] = {};
    const TRVString host = GetHostNameByID(m_sink.GetFirstHostId());
    strncpy(szHost, host.c_str(), kHostNameRoom - 1);
    CConfInfo* pConf = m_sink.GetConfInfo();
    if (!pConf)
        return 0;
    pConf->SetHostName(szHost);
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    const bool bWritten = pConf->SerializeTo(ds);
    m_sink.ClearConfInfo();
    const std::vector<uint8_t> bytes = bWritten ? Written(out) : std::vector<uint8_t>();
    if (bytes.empty())
        return 0;
    m_pApp->SendPDUToPFW(APPSVR_PROTOCOLTYPE_RVN2_CONF, RVN_PFW_PSE_INIT_DATA_TYPE_MEETING, uint32_t(bytes.size()),
                         bytes.data());
    return 1;
}

uint32_t CRVNDATAParser::Send(const std::vector<uint8_t>& bytes, int bPlay)
{
    // A request that could not be written or copied is not sent.
    if (bytes.empty())
        return 1;
    std::vector<uint8_t> copy;
    try {
        copy = bytes;
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return m_pSCCMgr->SendRequestCmdToSCC(uint32_t(copy.size()), copy.data(), bPlay);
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
        RVNPseLog(1, "download id = %d", int32_t(dwDownloadId));
        TRVMemoryOutputStream out;
        TRVDataStream ds(out);
        ds << cCmd << uint16_t(dwDownloadId) << uint32_t(1);
        WriteRange(ds, bySession, pdu.GetFileInfo()[i]);
        Send(Written(out), int(dwPlayFlag));
    }
    RVNPseLog(1, "PSE-->Provider: send download request, session id = %d,req id = %d, count = %d", int32_t(bySession),
              int32_t(dwRequestId), int32_t(pdu.GetFileCount()));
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
    // The entries name their node records by handle. A user list whose
    // roster cannot be copied is not handed on: the modules would take it
    // for a meeting without users.
    std::vector<tagConfRosterInfo> roster;
    try {
        roster.reserve(m_roster.size());
    } catch (const std::bad_alloc&) {
        return 1;
    }
    for (const RosterEntry& e : m_roster)
        roster.push_back(e.info);
    if (!roster.empty()) {
        pdu.SetRosterInfo(uint32_t(roster.size()), roster.data());
        if (pdu.GetRosterCount() != roster.size())
            return 1;
    }
    if (!dwToken || !m_pApp->GetRecordStartTime() || !m_pApp->GetRecordEndTime()) {
        RVNPseLog(3, "Error : CRVNDATAParser::PackUserDataPDU, get time value zero, start time = %d, end time = %d",
                  int32_t(dwToken), int32_t(m_pApp->GetRecordStartTime()));
        return 1;
    }
    RVNPseLog(1, "CRVNDATAParser::PackUserDataPDU, token time = %d,start time = %d, end time = %d", int32_t(dwToken),
              int32_t(m_pApp->GetRecordStartTime()), int32_t(m_pApp->GetRecordEndTime()));
    std::vector<uint8_t> bytes = Serialized(pdu);
    if (bytes.empty())
        return 1;
    // The modules' copy is made first: a list that cannot reach them is not
    // handed to the framework either.
    CPSEDataBlock block(0, 0, RVN_PSE_SEND_CC_USER_DATA, 0, uint32_t(bytes.size()), bytes.data());
    if (!block.m_pData)
        return 1;
    m_pApp->SendPDUToPFW(APPSVR_PROTOCOLTYPE_RVN2_CONF, RVN_PFW_PSE_INIT_DATA_TYPE_USERLIST, uint32_t(bytes.size()),
                         bytes.data());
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
    // Changes that could not be written whole or copied are not sent.
    std::vector<uint8_t> bytes = ds.IsOk() ? Written(out) : std::vector<uint8_t>();
    if (bytes.empty() && !m_hostChanges.empty())
        return 0;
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

