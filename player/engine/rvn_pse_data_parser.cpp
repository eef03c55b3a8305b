#include "player/engine/rvn_pse_data_parser.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/LittleEndian.h"
#include "common/RvnSessionType.h"
#include "player/engine/rvn_pse_app.h"
#include "player/engine/rvn_pse_event_render.h"
#include "player/engine/rvn_pse_log.h"
#include "player/provider/rvn_pse_provider.h"

namespace {

constexpr uint32_t kNoConfInfo = 4006;
constexpr uint32_t kRecordHead = 10;
constexpr uint32_t kIndexHead = 14;
constexpr uint32_t kTagHead = 9;

// Sessions whose records the session data reader decodes packet by packet.
bool IsSessionReaderData(uint32_t dwSessionType)
{
    return dwSessionType == APPSVR_PROTOCOLTYPE_AUDIO || dwSessionType == APPSVR_PROTOCOLTYPE_VIDEO ||
           dwSessionType == APPSVR_PROTOCOLTYPE_SECOND_VIDEO;
}

// One item of an index or raw delivery.
struct DeliveryItem {
    uint8_t bySession = 0;
    uint32_t dwFileId = 0;
    uint8_t byEnd = 0;
    uint32_t dwSize = 0;
    const uint8_t* lpData = nullptr;
};

constexpr uint32_t kItemHead = 10;

// Reads the next item's head at *pPos; false (the delivery ends) when the
// head or the bytes it announces run past the delivery.
bool NextItem(const uint8_t* lpData, uint32_t dwLen, uint32_t& dwPos, DeliveryItem& item, bool& bSizeOk)
{
    bSizeOk = true;
    if (dwLen - dwPos < kItemHead)
        return false;
    const uint8_t* p = lpData + dwPos;
    item.bySession = p[0];
    item.dwFileId = LeRead32(p + 1);
    item.byEnd = p[5];
    item.dwSize = LeRead32(p + 6);
    dwPos += kItemHead;
    if (item.dwSize > dwLen - dwPos) {
        bSizeOk = false;
        return false;
    }
    item.lpData = lpData + dwPos;
    dwPos += item.dwSize;
    return true;
}

// Records of raw, cache and conference data: u32 payload length, u32 time
// stamp, u16 type, then the payload. A head that claims more than this is
// not believed.
constexpr uint32_t kRecordLimit = 0xA00000;
// How many record heads the search for the records after a damaged span
// may read: a long delivery of small records is not searched to its end.
constexpr uint32_t kResyncSteps = 1u << 22;
// Records in a row that show the walk has found the records again.
constexpr uint32_t kResyncRun = 3;

// The size of the whole record at dwPos, 0 when none fits there.
uint32_t WholeRecordAt(const uint8_t* p, uint32_t dwPos, uint32_t dwLen)
{
    const uint32_t dwLeft = dwLen - dwPos;
    if (dwLeft < kRecordHead)
        return 0;
    const uint32_t L = LeRead32(p + dwPos);
    if (L == 0 || L > kRecordLimit || uint64_t(L) + kRecordHead > dwLeft)
        return 0;
    return L + kRecordHead;
}

// Whether what is left from dwPos can be the front of a record that the end
// of the delivery cuts (the recording ends inside it), one not older than
// dwAfter.
bool CutRecordAt(const uint8_t* p, uint32_t dwPos, uint32_t dwLen, uint32_t dwAfter)
{
    const uint32_t dwLeft = dwLen - dwPos;
    if (dwLeft < 4)
        return dwLeft > 0;
    const uint32_t L = LeRead32(p + dwPos);
    return L != 0 && L <= kRecordLimit && uint64_t(L) + kRecordHead > dwLeft &&
           (dwLeft < kRecordHead || LeRead32(p + dwPos + 4) >= dwAfter);
}

// Whether whole records in time order, the first not older than dwAfter and
// none younger than dwLimit, follow one another from dwPos: kResyncRun of
// them, or fewer that end exactly where the delivery ends. Each head read
// counts against dwSteps.
bool RecordsFollowOn(const uint8_t* p, uint32_t dwPos, uint32_t dwLen, uint32_t dwAfter, uint32_t dwLimit,
                     uint32_t& dwSteps)
{
    uint32_t dwTime = dwAfter;
    for (uint32_t n = 0; n < kResyncRun; ++n) {
        if (dwPos == dwLen)
            return n > 0;
        if (dwSteps == 0)
            return false;
        --dwSteps;
        const uint32_t dwSize = WholeRecordAt(p, dwPos, dwLen);
        if (dwSize == 0 || LeRead32(p + dwPos + 4) < dwTime || LeRead32(p + dwPos + 4) > dwLimit)
            return false;
        dwTime = LeRead32(p + dwPos + 4);
        dwPos += dwSize;
    }
    return true;
}

// Walks the records of a delivery, which a recording writes in time order.
// A record is taken when it is whole and followed by the end, a whole record
// or a record the end cuts, whatever their stamps: whole records framed one
// after another are the recording's even when a stamp goes back. One
// younger than dwLimit is taken so only when the record after it is not
// older. Where that does not hold, the walk goes on at the first later
// place from which whole records in time order follow on (RecordsFollowOn).
// A record at hand in time order with the place found is taken: whole when
// the place lies after it, else up to the place (its length lied); any other
// is passed over with the bytes up to the place. damage(dwBytes, dwStamp)
// tells of the bytes passed over (0 for a length that lied, right after
// that record), dwStamp the last taken record's (before any, the stamp of
// the record the walk goes on at, 0 without one). Resynchronising, no
// record younger than dwLimit is taken. record(payload, length, stamp, type
// word, bytes left after it, whether its length lied) takes each record and
// answers false to end the walk there (its copy could not be had); cut(at,
// bytes) the front of a record cut by the end, which ends the walk;
// zero() a head at the walk's place whose length is 0, before it is passed
// over.
template <typename Record, typename Cut, typename Damage, typename Zero>
void WalkWholeRecords(const uint8_t* p, uint32_t dwLen, uint32_t dwLimit, Record record, Cut cut, Damage damage,
                      Zero zero)
{
    uint32_t dwPos = 0;
    uint32_t dwLastStamp = 0;
    uint32_t dwSteps = kResyncSteps;
    auto take = [&](uint32_t dwSize, bool bLied) {
        dwLastStamp = LeRead32(p + dwPos + 4);
        const bool bTaken = record(p + dwPos + kRecordHead, dwSize - kRecordHead, dwLastStamp,
                                   LeRead16(p + dwPos + 8), dwLen - dwPos - dwSize, bLied);
        dwPos += dwSize;
        return bTaken;
    };
    while (dwPos < dwLen) {
        const uint32_t dwSize = WholeRecordAt(p, dwPos, dwLen);
        const uint32_t dwStamp = dwSize ? LeRead32(p + dwPos + 4) : 0;
        const bool bInOrder = dwSize && dwStamp >= dwLastStamp && dwStamp <= dwLimit;
        const uint32_t dwNext = dwPos + dwSize;
        // Past dwLimit, only with the record after it not older: a
        // recording's late records in time order are its own, a stamp past
        // the records that follow it is damage.
        const bool bLateInOrder =
            dwNext == dwLen || dwLen - dwNext < kRecordHead || LeRead32(p + dwNext + 4) >= dwStamp;
        if (dwSize && (dwStamp <= dwLimit || bLateInOrder) &&
            (dwNext == dwLen || CutRecordAt(p, dwNext, dwLen, 0) || WholeRecordAt(p, dwNext, dwLen))) {
            if (!take(dwSize, false))
                return;
            continue;
        }
        if (!dwSize && CutRecordAt(p, dwPos, dwLen, dwLastStamp)) {
            cut(p + dwPos, dwLen - dwPos);
            return;
        }
        if (!dwSize && dwLen - dwPos >= 4 && LeRead32(p + dwPos) == 0)
            zero();
        uint32_t dwResync = dwPos + 1;
        for (; dwResync < dwLen && dwSteps; ++dwResync)
            if (RecordsFollowOn(p, dwResync, dwLen, dwLastStamp, dwLimit, dwSteps))
                break;
        if (dwResync >= dwLen || !dwSteps)
            dwResync = dwLen;
        const bool bBefore = dwResync == dwLen || dwLen - dwResync < kRecordHead || dwStamp <= LeRead32(p + dwResync + 4);
        if (bInOrder && bBefore && dwResync >= dwNext) {
            if (!take(dwSize, false))
                return;
        } else if (bInOrder && bBefore && dwResync > dwPos + kRecordHead && dwResync < dwLen) {
            // Its length lies: the record ends where the records go on.
            if (!take(dwResync - dwPos, true))
                return;
            damage(0, dwLastStamp);
            continue;
        }
        // Damage at the front of the data lies about where the records go on.
        const uint32_t dwAbout =
            dwLastStamp || dwLen - dwResync < kRecordHead ? dwLastStamp : LeRead32(p + dwResync + 4);
        damage(dwResync - dwPos, dwAbout);
        dwPos = dwResync;
    }
}

// A record's bytes copied for its reader; false when memory runs out.
static bool CopyRecord(std::vector<uint8_t>& record, const uint8_t* p, uint32_t n)
{
    try {
        record.assign(p, p + n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The sharing index's events after which the shared screen holds nothing
// drawn before them: a key frame (classic or player's), a sharing's
// beginning or end.
static bool IsSharingRedraw(uint8_t byEvent)
{
    constexpr uint8_t kKeyFrame = 16, kPlayerKeyFrame = 19, kSessionBegin = 21, kSessionEnd = 22;
    return byEvent == kKeyFrame || byEvent == kPlayerKeyFrame || byEvent == kSessionBegin || byEvent == kSessionEnd;
}

// The verb that goes with RVNSessionDataName.
static const char* Is(uint32_t dwSessionType)
{
    return dwSessionType == APPSVR_PROTOCOLTYPE_DOCSHARE || dwSessionType == APPSVR_PROTOCOLTYPE_RVN2_CACHE
               ? "are"
               : "is";
}

// The error line of a cache or conference record cut by the end of its data.
void LogRecordError(bool bConf, uint32_t L, uint32_t dwLeft)
{
    if (bConf) {
        RVNPseLog(3, "Error! HandleConfeData : the Actual length is bigger than total, Actual len = %d,total len = %d",
                  int32_t(L), int32_t(dwLeft));
    } else {
        RVNPseLog(3, "Error! HandleCacheData : the Actual length is bigger than total, Actual len = %d,total len = %d",
                  int32_t(L), int32_t(dwLeft));
    }
}

}  // namespace

CRVNDATAParser::CRVNDATAParser(CRVNPSEApp* pApp) : m_pApp(pApp), m_hostThread(std::this_thread::get_id()) {}

CRVNDATAParser::~CRVNDATAParser()
{
    ClearConfDataInfo();
}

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
    m_sink.initialize(this);
    return 1;
}

uint32_t CRVNDATAParser::GetRVNTokenTime() const
{
    return m_pApp ? m_pApp->GetRVNTokenTime() : 0;
}

void CRVNDATAParser::ClearRVNTokenTime()
{
    if (m_pApp)
        m_pApp->SetRVNTokenTime(0);
}

void CRVNDATAParser::CreateSessActMgr()
{
    if (m_pSessActMgr || !m_pSCCMgr)
        return;
    m_pSCCMgr->ReadTokenTime();
    m_pSessActMgr.reset(new (std::nothrow) CPSESessActMgr(this));
    if (m_pSessActMgr)
        m_pSessActMgr->initialize(GetRVNTokenTime());
}

int CRVNDATAParser::SendSAInfoDataPDU()
{
    return m_pSessActMgr && m_pSessActMgr->PackSAInfoDataPDU() ? 0 : -1;
}

int CRVNDATAParser::ParseSessionbeginTime(uint32_t dwSessionId)
{
    return m_pBufferMgr ? m_pBufferMgr->ParseSessionbeginTime(dwSessionId) : 0;
}

int CRVNDATAParser::IsEmptySession(uint32_t dwSessionId)
{
    return m_pBufferMgr ? m_pBufferMgr->IsEmptySession(dwSessionId) : 1;
}

int CRVNDATAParser::ParseData(const uint8_t* lpData, uint32_t dwLen)
{
    if (!lpData || !dwLen)
        return 1;
    if (std::this_thread::get_id() != m_hostThread) {
        try {
            std::lock_guard<std::mutex> guard(m_queueLock);
            m_queued.emplace_back(lpData, lpData + dwLen);
        } catch (const std::bad_alloc&) {
            RVNPseLog(3, "Error! CRVNDATAParser::ParseData : no memory to keep a delivery off the host thread, "
                         "kind = %d, len = %d",
                      int32_t(lpData[0]), int32_t(dwLen));
            return 1;
        }
        return 0;
    }
    ParseQueuedData();
    return ParseHere(lpData, dwLen);
}

void CRVNDATAParser::ParseQueuedData()
{
    if (std::this_thread::get_id() != m_hostThread)
        return;
    for (;;) {
        std::vector<uint8_t> delivery;
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            if (m_queued.empty())
                return;
            delivery.swap(m_queued.front());
            m_queued.pop_front();
        }
        ParseHere(delivery.data(), uint32_t(delivery.size()));
    }
}

int CRVNDATAParser::ParseHere(const uint8_t* lpData, uint32_t dwLen)
{
    CreateSessActMgr();
    switch (lpData[0]) {
    case RVN_PSE_DELIVERY_INIT_DONE:
        return LoadCCByPFW();
    case RVN_PSE_DELIVERY_INDEX:
        return ParseIndexData(lpData, dwLen);
    case RVN_PSE_DELIVERY_RAW:
    case RVN_PSE_DELIVERY_RAW_MORE:
        return ParseRawData(lpData, dwLen);
    default:
        return 0;
    }
}

// The shared head of index and raw deliveries: kind, request id, item count.
// The count is bounded by the bytes, item by item.
static bool ReadDeliveryHead(const uint8_t* lpData, uint32_t dwLen, uint16_t& wRequestId, uint32_t& dwCount)
{
    if (dwLen < 7) {
        RVNPseLog(3, "Error! CRVNDATAParser : delivery of %d bytes has no item count", int32_t(dwLen));
        return false;
    }
    wRequestId = LeRead16(lpData + 1);
    dwCount = LeRead32(lpData + 3);
    return true;
}

static void LogItemCut(const char* lpszHandler, uint32_t dwItem, uint32_t dwCount, bool bSizeOk, uint32_t dwSize,
                       uint32_t dwLeft)
{
    if (bSizeOk)
        RVNPseLog(3, "Error! %s : item %d of %d has no head, %d bytes left", lpszHandler, int32_t(dwItem),
                  int32_t(dwCount), int32_t(dwLeft));
    else
        RVNPseLog(3, "Error! %s : item %d of %d is bigger than total, item len = %d,total len = %d", lpszHandler,
                  int32_t(dwItem), int32_t(dwCount), int32_t(dwSize), int32_t(dwLeft));
}

int CRVNDATAParser::ParseIndexData(const uint8_t* lpData, uint32_t dwLen)
{
    uint16_t wRequestId = 0;
    uint32_t dwCount = 0;
    if (!ReadDeliveryHead(lpData, dwLen, wRequestId, dwCount))
        return 1;
    uint32_t dwPos = 7;
    for (uint32_t i = 0; i < dwCount; ++i) {
        DeliveryItem item;
        bool bSizeOk = true;
        if (!NextItem(lpData, dwLen, dwPos, item, bSizeOk)) {
            LogItemCut("ParseIndexData", i, dwCount, bSizeOk, item.dwSize, dwLen - dwPos);
            return 1;
        }
        if (!item.dwSize)
            return 1;
        if (item.bySession != APPSVR_PROTOCOLTYPE_RVN2_CACHE && item.bySession != APPSVR_PROTOCOLTYPE_TELEPHONY)
            ParseIndexRecord(item.bySession, item.lpData, item.dwSize);
        if (item.bySession == APPSVR_PROTOCOLTYPE_DOCSHARE)
            m_bDocumentIndex = true;
        PackIndexDataPDU(item.lpData, item.bySession, item.dwSize, item.dwFileId, item.byEnd);
        if (item.byEnd == 1 && m_pSCCMgr)
            m_pSCCMgr->OnPlayRquestEndNotify(wRequestId);
    }
    return 0;
}

int CRVNDATAParser::ParseRawData(const uint8_t* lpData, uint32_t dwLen)
{
    uint16_t wRequestId = 0;
    uint32_t dwCount = 0;
    if (!ReadDeliveryHead(lpData, dwLen, wRequestId, dwCount))
        return 1;
    uint32_t dwPos = 7;
    for (uint32_t i = 0; i < dwCount; ++i) {
        DeliveryItem item;
        bool bSizeOk = true;
        if (dwLen - dwPos >= kItemHead && int32_t(LeRead32(lpData + dwPos + 6)) < 0)
            return 1;
        if (!NextItem(lpData, dwLen, dwPos, item, bSizeOk)) {
            LogItemCut("ParseRawData", i, dwCount, bSizeOk, item.dwSize, dwLen - dwPos);
            return 1;
        }
        const int32_t nEnd = item.byEnd;
        switch (item.bySession) {
        case APPSVR_PROTOCOLTYPE_CHAT:
        case APPSVR_PROTOCOLTYPE_QA:
        case APPSVR_PROTOCOLTYPE_APPSHARE:
        case APPSVR_PROTOCOLTYPE_POLLING:
        case APPSVR_PROTOCOLTYPE_FILETRANSFER:
        case APPSVR_PROTOCOLTYPE_NOTES:
        case APPSVR_PROTOCOLTYPE_AUDIO:
        case APPSVR_PROTOCOLTYPE_VIDEO:
        case APPSVR_PROTOCOLTYPE_SECOND_VIDEO:
            HandleSessionData(item.bySession, item.lpData, item.dwSize, nEnd);
            break;
        case APPSVR_PROTOCOLTYPE_TELEPHONY:
            HandleTelephonyData(item.lpData, item.dwSize, nEnd);
            break;
        case APPSVR_PROTOCOLTYPE_DOCSHARE:
        case APPSVR_PROTOCOLTYPE_RVN2_CACHE:
            HandleCacheData(item.lpData, item.dwSize);
            break;
        case APPSVR_PROTOCOLTYPE_RVN2_CONF:
            HandleConfeData(item.lpData, item.dwSize);
            break;
        case APPSVR_PROTOCOLTYPE_RVN2_OPTION:
            HanldeOptionData(item.lpData, item.dwSize);
            break;
        default:
            break;
        }
        if (item.byEnd == 1) {
            if (m_pSCCMgr)
                m_pSCCMgr->OnPlayRquestEndNotify(wRequestId);
            if (m_pApp) {
                m_pApp->CCRequestEndNotify(item.bySession, item.dwSize);
                if (item.bySession == APPSVR_PROTOCOLTYPE_AUDIO || item.bySession == APPSVR_PROTOCOLTYPE_TELEPHONY)
                    m_pApp->NofiySyncTime(item.bySession);
            }
        }
    }
    return 0;
}

int CRVNDATAParser::HandleSessionData(uint32_t dwSessionType, const uint8_t* lpData, uint32_t dwLen, int32_t nEnd)
{
    if (!lpData || dwLen < 1)
        return -1;
    RVNPseLog(1, "CRVNDATAParser::HandleSessionData, sessionid = %d,dataLen = %d", int32_t(dwSessionType),
              int32_t(dwLen));
    int nResult = -1;
    WalkWholeRecords(
        lpData, dwLen, StampLimit(),
        [&](const uint8_t* pPayload, uint32_t L, uint32_t dwStamp, uint16_t wWord, uint32_t dwLeft, bool bLied) {
            if (!CopyRecord(m_record, pPayload, L))
                return false;
            nResult =
                m_sink.HandleSessionData(dwSessionType, m_record.data(), L, dwStamp, wWord, dwLeft < 1 ? nEnd : 0);
            // The line of its wrong length tells what its reader made of it.
            if (!bLied)
                CheckArmParseResult(nResult, dwSessionType, dwStamp);
            CalculateMaxTimeStamp(dwStamp, 0);
            return true;
        },
        [&](const uint8_t* pRecord, uint32_t dwLeft) {
            RVNPseLog(3,
                      "Error! HandleSessionData : the Actual length is bigger than total, Actual len = %d,total len "
                      "= %d, sessionid = %d",
                      int32_t(dwLeft >= 4 ? LeRead32(pRecord) : 0), int32_t(dwLeft), int32_t(dwSessionType));
            // A record cut short (the recording ends inside it) still holds
            // whole packets of voice or video at its front: the session
            // reader takes what decodes and stops at the cut. Any other
            // record is read to the end (its length may lie: a range of one
            // record ends there) and told of.
            if (dwLeft > kRecordHead && CopyRecord(m_record, pRecord + kRecordHead, dwLeft - kRecordHead)) {
                const int nCut = m_sink.HandleSessionData(dwSessionType, m_record.data(), dwLeft - kRecordHead,
                                                          LeRead32(pRecord + 4), LeRead16(pRecord + 8), nEnd);
                if (!IsSessionReaderData(dwSessionType)) {
                    nResult = nCut;
                    NoteCutRecord(dwSessionType, LeRead32(pRecord + 4), ReadOutcome(dwSessionType, nCut));
                }
            }
        },
        [&](uint32_t dwBytes, uint32_t dwStamp) {
            NoteDamagedRecords(dwSessionType, dwBytes, dwStamp, dwBytes ? RecordRead::kLost
                                                                        : ReadOutcome(dwSessionType, nResult));
        },
        [&] {
            RVNPseLog(3, "Error! HandleSessionData : the Actual length = 0, sessionid = %d", int32_t(dwSessionType));
        });
    return nResult;
}

// Cache and conference records: the same framing, one sink call each.
template <typename Handle>
static int WalkRecords(CRVNDATAParser& parser, std::vector<uint8_t>& record, const uint8_t* lpData, uint32_t dwLen,
                       bool bConf, uint32_t dwSessionType, Handle handle)
{
    if (!lpData || dwLen < 1)
        return -1;
    int nResult = -1;
    using RecordRead = CRVNDATAParser::RecordRead;
    WalkWholeRecords(
        lpData, dwLen, parser.StampLimit(),
        [&](const uint8_t* pPayload, uint32_t L, uint32_t dwStamp, uint16_t, uint32_t, bool bLied) {
            if (!bConf)
                RVNPseLog(1, "CRVNDATAParser::HandleCacheData, dataLen = %d", int32_t(L));
            if (!CopyRecord(record, pPayload, L))
                return false;
            nResult = handle(record.data(), L, dwStamp);
            if (!bLied)
                parser.CheckArmParseResult(nResult, dwSessionType, dwStamp);
            parser.CalculateMaxTimeStamp(dwStamp, 0);
            return true;
        },
        [&](const uint8_t* pRecord, uint32_t dwLeft) {
            LogRecordError(bConf, dwLeft >= 4 ? LeRead32(pRecord) : 0, dwLeft);
            // Read to the end of the data (its length may lie) and told of.
            if (dwLeft > kRecordHead && CopyRecord(record, pRecord + kRecordHead, dwLeft - kRecordHead)) {
                nResult = handle(record.data(), dwLeft - kRecordHead, LeRead32(pRecord + 4));
                parser.NoteCutRecord(dwSessionType, LeRead32(pRecord + 4), parser.ReadOutcome(dwSessionType, nResult));
            }
        },
        [&](uint32_t dwBytes, uint32_t dwStamp) {
            parser.NoteDamagedRecords(dwSessionType, dwBytes, dwStamp,
                                      dwBytes ? RecordRead::kLost : parser.ReadOutcome(dwSessionType, nResult));
        },
        [&] {
            if (bConf)
                RVNPseLog(3, "Error! HandleConfeData : the Actual length = 0 .");
            else
                RVNPseLog(3, "Error! HandleCacheData : the Actual length = 0 .");
        });
    return nResult;
}

int CRVNDATAParser::HandleCacheData(const uint8_t* lpData, uint32_t dwLen)
{
    return WalkRecords(*this, m_record, lpData, dwLen, false, APPSVR_PROTOCOLTYPE_RVN2_CACHE,
                       [this](uint8_t* p, uint32_t n, uint32_t t) { return m_sink.HandleCacheData(p, n, t); });
}

int CRVNDATAParser::HandleConfeData(const uint8_t* lpData, uint32_t dwLen)
{
    return WalkRecords(*this, m_record, lpData, dwLen, true, APPSVR_PROTOCOLTYPE_RVN2_CONF,
                       [this](uint8_t* p, uint32_t n, uint32_t t) { return m_sink.HandleConfeData(p, n, t); });
}

int CRVNDATAParser::HandleTelephonyData(const uint8_t* lpData, uint32_t dwLen, int32_t nEnd)
{
    if (!lpData || dwLen < 1 || !m_pTeleMgr)
        return -1;
    RVNPseLog(1, "CRVNDATAParser::HandleTelephonyData, dataLen = %d", int32_t(dwLen));
    return m_pTeleMgr->HandleTelephonyData(lpData, int32_t(dwLen > 0x7FFFFFFF ? 0x7FFFFFFF : dwLen), nEnd);
}

int CRVNDATAParser::HanldeOptionData(const uint8_t* lpData, uint32_t dwLen)
{
    CPSEOptionMgr* pOption = m_pApp ? m_pApp->GetOptionMgr() : nullptr;
    if (!lpData || !dwLen || !pOption)
        return -1;
    RVNPseLog(1, "CRVNDATAParser::HandleOptionData, dataLen = %d", int32_t(dwLen));
    // A record that does not frame brings no options and leaves the
    // manager, its record and what it sends as they were.
    const uint32_t L = dwLen >= 4 ? LeRead32(lpData) : 0;
    if (dwLen >= 4 && L == 0) {
        RVNPseLog(3, "Error! HanldeOptionData : the Actual length = 0");
        return -1;
    }
    if (dwLen < kRecordHead || uint64_t(L) + kRecordHead > dwLen) {
        RVNPseLog(3, "Error! HanldeOptionData : the Actual length is bigger than total, Actual len = %d,total len = %d",
                  int32_t(L), int32_t(dwLen));
        return -1;
    }
    if (pOption->Initialize() != 1)
        return -1;
    return pOption->HandleOptionData(lpData + kRecordHead, int32_t(L));
}

int CRVNDATAParser::ParseIndexRecord(uint32_t dwSessionType, const uint8_t* lpData, uint32_t dwLen)
{
    if (!lpData)
        return 1;
    uint32_t dwLeft = dwLen;
    while (dwLeft >= 1) {
        // A tail too short for a length reads as length 0.
        const uint32_t R = dwLeft >= 4 ? LeRead32(lpData) : 0;
        if (R == 0) {
            RVNPseLog(3, "Error! ParseIndexRecord : the Actual length = 0, sessionid = %d", int32_t(dwSessionType));
            break;
        }
        if (R < kIndexHead || R > dwLeft) {
            RVNPseLog(3,
                      "Error! ParseIndexRecord : playload length is bigger than total length!sessionid = %d, "
                      "dwRecordLen = %d",
                      int32_t(dwSessionType), int32_t(R));
            break;
        }
        const uint32_t T = LeRead32(lpData + 10);
        ParseTagPayload(dwSessionType, T, lpData + kIndexHead, R - kIndexHead);
        if (dwSessionType == APPSVR_PROTOCOLTYPE_APPSHARE && R > kIndexHead + 4 &&
            IsSharingRedraw(lpData[kIndexHead + 4]))
            m_sharingRedraws.insert(T);
        if ((dwSessionType == APPSVR_PROTOCOLTYPE_AUDIO || dwSessionType == APPSVR_PROTOCOLTYPE_VIDEO) && m_pSessActMgr)
            m_pSessActMgr->CalSessionbeginTime(dwSessionType, T);
        if (T)
            CalculateMaxTimeStamp(T - 1, 0);
        dwLeft -= R;
        lpData += R;
    }
    return 0;
}

int CRVNDATAParser::ParseTagPayload(uint32_t dwSessionType, uint32_t dwTime, const uint8_t* lpData, uint32_t dwLen)
{
    if (!lpData)
        return 1;
    if (dwLen < kTagHead) {
        RVNPseLog(3, "Error! ParseTagPayload : tag payload shorter than its head, sessionid = %d, len = %d",
                  int32_t(dwSessionType), int32_t(dwLen));
        return 1;
    }
    tagRVNTOCItem item{RVN_TOC_ITEM_HEAD_SIZE, dwTime, dwSessionType, lpData[4], 0, 0};
    const uint32_t N = LeRead32(lpData + 5);
    TRVString text;
    if (N && dwLen > kTagHead && N <= dwLen - kTagHead) {
        const char* p = reinterpret_cast<const char*>(lpData + kTagHead);
        text = TRVString(std::string(p, strnlen(p, N)).c_str());
    } else if (N) {
        RVNPseLog(3, "Error! ParseTagPayload : text length is bigger than total, sessionid = %d, text len = %d",
                  int32_t(dwSessionType), int32_t(N));
    }
    if (CRVNEventRender* pRender = m_pApp ? m_pApp->GetEventRender() : nullptr)
        pRender->AddTagItem(&item, text);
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
    // What the provider found wrong while it read the indexes (a damaged
    // index, files cut away) is said before the framework learns the
    // sessions: without them it may end the run at once (nothing to
    // convert), before a tick would say it.
    m_pApp->ReportProviderProblems();
    if (PackConfInfoToPFW()) {
        // Without a session that has data the framework loads no module and
        // the engine would wait for them for good.
        if (m_pSessActMgr && (!m_pSessActMgr->PrepareSAInfo() || m_pSessActMgr->Final().empty()))
            m_pApp->ReportProblem("Nothing of this recording can be played: its conference data names no session "
                                  "that has recorded data (the conference data may be damaged).",
                                  true);
        return 0;
    }
    m_pApp->ReportProblem("The recording cannot be played: its conference data holds no record of the meeting "
                          "(the conference data may be damaged).",
                          false);
    m_pApp->SetProviderStatus(kNoConfInfo);
    return 1;
}

uint32_t CRVNDATAParser::StampLimit() const
{
    // Records a little past the recording's end are still the recording's.
    constexpr uint32_t kPastTheEnd = 600000;
    const uint32_t dwEnd = m_pApp ? m_pApp->GetRecordEndTime() : 0;
    return dwEnd && dwEnd < UINT32_MAX - kPastTheEnd ? dwEnd + kPastTheEnd : UINT32_MAX;
}

std::string CRVNDATAParser::SharingLossSpan(uint32_t dwSessionType, uint32_t dwStamp) const
{
    const uint32_t dwStart = m_pApp ? m_pApp->GetRecordStartTime() : 0;
    if (dwSessionType != APPSVR_PROTOCOLTYPE_APPSHARE || !dwStart || dwStamp < dwStart || dwStamp > StampLimit())
        return std::string();
    auto clock = [dwStart](uint32_t t) {
        char sz[24];
        snprintf(sz, sizeof sz, "%u:%02u", (t - dwStart) / 60000, (t - dwStart) / 1000 % 60);
        return std::string(sz);
    };
    // Which part of the screen the lost bytes drew is lost with them, so the
    // span ends where the whole screen is drawn anew at the latest.
    const auto next = m_sharingRedraws.upper_bound(dwStamp);
    if (next == m_sharingRedraws.end() || *next > StampLimit())
        return " from about " + clock(dwStamp) +
               " until that part of the shared screen is drawn again (no key frame follows)";
    return " from about " + clock(dwStamp) + " until that part of the shared screen is drawn again, at the latest " +
           clock(*next) + " (the next key frame or the sharing's end)";
}

void CRVNDATAParser::NoteUnreadCacheBlock()
{
    // The block's handle went with its record: the document module, which
    // knows which blocks it asked for and which page each one is, names the
    // page (an upload of no data under a handle no block has).
    constexpr uint32_t kUnknownCacheHandle = 0xFFFFFFFF;
    PackCacheDataPDU(nullptr, 0, kUnknownCacheHandle, 0);
}

CRVNDATAParser::RecordRead CRVNDATAParser::ReadOutcome(uint32_t dwSessionType, int32_t nResult) const
{
    if (IsSessionReaderData(dwSessionType))
        return RecordRead::kUnknown;
    switch (nResult) {
    case RVNARM_DECODE_ERROR:
    case RVNARM_BAD_INPUT:
    case RVNARM_DECRYPT_FAILED:
        return RecordRead::kLost;
    case RVNARM_TRAILING_BYTES:
        return RecordRead::kPart;
    default:
        // The conference reader takes every byte of a cache or conference
        // record (a conference record's bytes behind its PDU are trailing
        // bytes, a cache record's the next cache PDU): what it took without
        // failing was all of the record. A sharing record's bytes behind
        // its PDU are not looked at, so its result says nothing of them.
        return dwSessionType == APPSVR_PROTOCOLTYPE_RVN2_CONF || dwSessionType == APPSVR_PROTOCOLTYPE_RVN2_CACHE
                   ? RecordRead::kWhole
                   : RecordRead::kUnknown;
    }
}

// What a record of the session type holds, as a loss names it: "what it
// drew", or of bytes passed over, "what they drew".
static std::string LostWhat(uint32_t dwSessionType, bool bBytes)
{
    switch (dwSessionType) {
    case APPSVR_PROTOCOLTYPE_RVN2_CONF:
        return "an event or a participant";
    case APPSVR_PROTOCOLTYPE_RVN2_CACHE:
        return "a page or what the pages share";
    case APPSVR_PROTOCOLTYPE_AUDIO:
        return bBytes ? "the voice they held" : "the voice it held";
    case APPSVR_PROTOCOLTYPE_VIDEO:
    case APPSVR_PROTOCOLTYPE_SECOND_VIDEO:
        return bBytes ? "the pictures they held" : "the pictures it held";
    default:
        return bBytes ? "what they drew" : "what it drew";
    }
}

void CRVNDATAParser::NoteDamagedRecords(uint32_t dwSessionType, uint32_t dwBytes, uint32_t dwStamp, RecordRead eRead,
                                        bool bAtEnd)
{
    // Bytes passed over held no block the reader saw; a record read to
    // where the next records begin may have named its block. One the reader
    // failed on lost a block even after blocks of it that came.
    if (dwSessionType == APPSVR_PROTOCOLTYPE_RVN2_CACHE &&
        (dwBytes || eRead == RecordRead::kLost || !m_sink.CacheUploaded()))
        NoteUnreadCacheBlock();
    if (dwBytes)
        RVNPseLog(3, "Error! damaged records of session %d: %d bytes passed over about time stamp %d",
                  int32_t(dwSessionType), int32_t(dwBytes), int32_t(dwStamp));
    else
        RVNPseLog(3, "Error! damaged records of session %d: the record of time stamp %d read to %s",
                  int32_t(dwSessionType), int32_t(dwStamp),
                  bAtEnd ? "the end of the data" : "where the next records begin");
    // A wrong length that lost nothing is told apart: a loss after it is
    // still told.
    const bool bHarmless = !dwBytes && eRead == RecordRead::kWhole;
    if (!m_pApp || !(bHarmless ? m_wrongLengthSessions : m_damagedSessions).insert(dwSessionType).second)
        return;
    // A damaged record's own stamp may be damaged too: a time past the
    // recording is none.
    const uint32_t dwStart = m_pApp->GetRecordStartTime();
    char szWhen[64] = "";
    if (dwStart && dwStamp >= dwStart && dwStamp <= StampLimit())
        snprintf(szWhen, sizeof szWhen, " about %u:%02u into it", (dwStamp - dwStart) / 60000,
                 (dwStamp - dwStart) / 1000 % 60);
    const std::string strSpan = bHarmless ? std::string() : SharingLossSpan(dwSessionType, dwStamp);
    const std::string strWhat = LostWhat(dwSessionType, dwBytes != 0);
    const char* szRecord = bAtEnd ? "a record there runs past the end of its data and is read up to that end"
                                  : "a record there gives a wrong length and is read up to where the next records "
                                    "begin";
    char szOutcome[320];
    switch (eRead) {
    case RecordRead::kWhole:
        snprintf(szOutcome, sizeof szOutcome, "; it reads whole, so nothing of it is lost");
        break;
    case RecordRead::kPart:
        snprintf(szOutcome, sizeof szOutcome, "; it reads only in part, so %s may be missing or wrong%s",
                 strWhat.c_str(), strSpan.c_str());
        break;
    case RecordRead::kLost:
        snprintf(szOutcome, sizeof szOutcome, "; it cannot be read, so %s is missing%s", strWhat.c_str(),
                 strSpan.c_str());
        break;
    case RecordRead::kUnknown:
        snprintf(szOutcome, sizeof szOutcome, "; of %s, what it does not hold whole is missing%s", strWhat.c_str(),
                 strSpan.c_str());
        break;
    }
    char szText[960];
    if (dwBytes)
        snprintf(szText, sizeof szText,
                 "The %s of the recording %s damaged%s: %u bytes there do not hold whole records and are left out, "
                 "so %s is missing%s. The rest plays.",
                 RVNSessionDataName(dwSessionType).c_str(), Is(dwSessionType), szWhen, dwBytes, strWhat.c_str(),
                 strSpan.c_str());
    else
        snprintf(szText, sizeof szText, "The %s of the recording %s damaged%s: %s%s. The rest plays.",
                 RVNSessionDataName(dwSessionType).c_str(), Is(dwSessionType), szWhen, szRecord, szOutcome);
    // A file cut short, the provider's problem, ends in the record cut
    // short found here: the cause is said first.
    m_pApp->ReportProviderProblems();
    m_pApp->ReportProblem(szText, false);
}

void CRVNDATAParser::NoteCutRecord(uint32_t dwSessionType, uint32_t dwStamp, RecordRead eRead)
{
    if (m_pSCCMgr && m_pSCCMgr->ProviderDataEndAtCut()) {
        RVNPseLog(2, "Warning! session %d: the record of time stamp %d is cut with its file", int32_t(dwSessionType),
                  int32_t(dwStamp));
        if (m_pApp)
            m_pApp->ReportProviderProblems();
        return;
    }
    NoteDamagedRecords(dwSessionType, 0, dwStamp, eRead, true);
}

void CRVNDATAParser::CheckArmParseResult(int32_t nResult, uint32_t dwSessionType, uint32_t dwStamp)
{
    // The reader leaves out a record it cannot decode, one whose parts do
    // not fit together and one it cannot decipher: each is a loss.
    if (nResult != RVNARM_DECODE_ERROR && nResult != RVNARM_BAD_INPUT && nResult != RVNARM_DECRYPT_FAILED &&
        nResult != RVNARM_TRAILING_BYTES)
        return;
    if (nResult == RVNARM_DECODE_ERROR)
        RVNPseLog(3, "Arm parse result error, exception catched!");
    RVNPseLog(3, "Arm parse result error %d, session %d, time stamp = %d", nResult, int32_t(dwSessionType),
              int32_t(dwStamp));
    // The reader raises nothing for a cache block it cannot decode, put
    // together or decipher, even after blocks of the same record it could:
    // that block is lost all the same.
    if (dwSessionType == APPSVR_PROTOCOLTYPE_RVN2_CACHE && nResult != RVNARM_TRAILING_BYTES)
        NoteUnreadCacheBlock();
    // One damaged record does not stop the recording: the reader left it
    // out and the rest plays.
    if (!m_pApp || !m_undecodableSessions.insert(dwSessionType).second)
        return;
    const uint32_t dwStart = m_pApp->GetRecordStartTime();
    char szWhen[64] = "";
    if (dwStart && dwStamp >= dwStart && dwStamp <= StampLimit())
        snprintf(szWhen, sizeof szWhen, " about %u:%02u into it", (dwStamp - dwStart) / 60000,
                 (dwStamp - dwStart) / 1000 % 60);
    const std::string strWhat = LostWhat(dwSessionType, false);
    const char* szWhat = strWhat.c_str();
    const std::string strSpan = SharingLossSpan(dwSessionType, dwStamp);
    char szText[640];
    if (nResult == RVNARM_TRAILING_BYTES)
        snprintf(szText, sizeof szText,
                 "The %s of the recording %s damaged%s: a record there is read only in part, so %s may be missing "
                 "or wrong%s. The rest plays.",
                 RVNSessionDataName(dwSessionType).c_str(), Is(dwSessionType), szWhen, szWhat, strSpan.c_str());
    else
        snprintf(szText, sizeof szText,
                 "The %s of the recording %s damaged%s: a record there cannot be read and is left out, so %s is "
                 "missing%s. The rest plays.",
                 RVNSessionDataName(dwSessionType).c_str(), Is(dwSessionType), szWhen, szWhat, strSpan.c_str());
    m_pApp->ReportProblem(szText, false);
}

void CRVNDATAParser::CalculateMaxTimeStamp(uint32_t dwTime, int bUpdateMeeting)
{
    if (dwTime > m_dwMaxTimeStamp)
        m_dwMaxTimeStamp = dwTime;
    if (bUpdateMeeting == 1 && m_pApp)
        m_pApp->UpdateMeetingTime(dwTime);
}

void CRVNDATAParser::AddRosterInfo(const tagConfRosterInfo& info, std::shared_ptr<CPSENodeList> nodes)
{
    RosterEntry entry;
    entry.info = info;
    entry.info.node_list = nullptr;
    entry.info.node_list_handle = nodes ? RVNPseRegisterNodeList(nodes) : 0;
    entry.nodes = std::move(nodes);
    m_roster.push_back(std::move(entry));
}

TRVString CRVNDATAParser::GetHostNameByID(uint32_t dwNodeId) const
{
    for (const RosterEntry& e : m_roster) {
        if (!e.nodes)
            continue;
        for (uint32_t i = 0; i < e.nodes->count && i < e.info.number_of_total_nodes; ++i) {
            const GCC_Node_Record& r = e.nodes->nodes[i];
            if (r.node_id == dwNodeId)
                return TRVString(std::string(r.node_name, strnlen(r.node_name, sizeof r.node_name)).c_str());
        }
    }
    return TRVString();
}

void CRVNDATAParser::FreeRoster()
{
    for (const RosterEntry& e : m_roster)
        if (e.info.node_list_handle)
            RVNPseReleaseNodeList(e.info.node_list_handle);
    m_roster.clear();
}

void CRVNDATAParser::CreateTeleMgr(uint32_t dwCount, const TelephoneFileInfo* pInfo)
{
    m_pTeleMgr.reset(new (std::nothrow) CPSETeleMgr(this));
    if (m_pTeleMgr)
        m_pTeleMgr->SetTeleParam(dwCount, pInfo);
}

void CRVNDATAParser::RestoreTeleVarible()
{
    if (m_pTeleMgr)
        m_pTeleMgr->RestoreTeleVarible();
}

uint32_t CRVNDATAParser::ModifyRequestTime(uint32_t dwTime, int bSub)
{
    return m_pTeleMgr ? m_pTeleMgr->ModifyRequestTime(dwTime, bSub) : dwTime;
}

void CRVNDATAParser::ClearConfDataInfo()
{
    FreeRoster();
    m_hostChanges.clear();
    ClearRVNTokenTime();
    m_bAllInitData = 0;
    m_undecodableSessions.clear();
    m_damagedSessions.clear();
    m_wrongLengthSessions.clear();
    m_sharingRedraws.clear();
    m_bDocumentIndex = false;
    m_dwMaxTimeStamp = 0;
    m_strRecordVersion = TRVString();
    m_pSessActMgr.reset();
    m_pTeleMgr.reset();
    m_sink.ClearSessionIdMap();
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
