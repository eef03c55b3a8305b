// Shared data: the cache index, requests to the engine for the file areas
// that a time range or an object needs, blocks arriving and delivered to the
// remote view's sinks, and the block that holds playback meanwhile.
#include "docshare/playback/PDRvnApp.h"

#include "docshare/model/PDDataBlock.h"
#include "docshare/playback/ArmSinks.h"
#include "docshare/playback/PDEnginePdus.h"

#include <algorithm>

namespace {

constexpr uint32_t kMaxAreas = 255;

}  // namespace

uint32_t CPDRvnApp::AllocRequestId(uint32_t nID)
{
    if (nID != 0xFFFFFFFF || !m_pPSECtrl)
        return nID;
    return m_pPSECtrl->AllocNewRequestId(PD_SESSION_DOCSHARE);
}

void CPDRvnApp::SendEmptyRequest(uint32_t nRequestID, uint32_t nStart, uint32_t nEnd)
{
    if (m_pPSECtrl)
        m_pPSECtrl->OnDataRequest(nRequestID, PD_SESSION_CACHE, nStart, nEnd, PD_PSE_REQUEST, 0, nullptr);
}

uint32_t CPDRvnApp::NotifyRequestData(uint32_t nRequestID, uint32_t nSessionID, uint32_t nStart, uint32_t nEnd,
                                      RVNBOOL)
{
    std::vector<uint32_t> ids;
    m_oPlayer.PreRequestShareData(nStart, nEnd, ids);
    m_nLastRequestTime = nEnd + 1;
    if (!ids.empty() && RequestShareDataToServer(nRequestID, nSessionID, nStart, nEnd, ids))
        return 0;
    // Every announcement is answered, with nothing when nothing is needed.
    SendEmptyRequest(nRequestID, nStart, nEnd);
    if (m_nStatus == PD_APP_SEEKING)
        OnSkipReady();
    return 0;
}

uint8_t CPDRvnApp::RequestShareDataToServer(uint32_t nRequestID, uint32_t nPduSessionID, uint32_t nStart,
                                            uint32_t nEnd, const std::vector<uint32_t>& ids)
{
    std::vector<tagPDFileArea> areas;
    std::set<uint32_t> taken;
    for (uint32_t nID : ids) {
        if (!nID || m_oShareDataMgr.IsReady(nID) || !taken.insert(nID).second)
            continue;
        m_oRequestSet.insert(nID);
        const auto range = m_oServerCacheMap.equal_range(nID);
        if (range.first != range.second)
            m_aRequestOrder.push_back(nID);
        if (range.first == range.second) {
            // A cache index without the block: its page or object is lost.
            // (Without any cache index, the provider names the missing
            // file.)
            if (!m_oServerCacheMap.empty() && !m_bMissingBlocksTold) {
                m_bMissingBlocksTold = true;
                ReportProblem("Some of the shared documents' recorded data are missing (the recording's cache "
                              "index lists no data for them): the pages that need them show without their "
                              "content. The rest plays.");
            }
            continue;
        }
        for (auto it = range.first; it != range.second; ++it)
            areas.push_back({it->second.m_nFileID, it->second.m_nFileOffset, it->second.m_nLength});
        if (m_nStatus == PD_APP_SEEKING)
            m_oSkipRequestSet.insert(nID);
    }
    if (areas.empty() || !m_pPSECtrl)
        return 0;
    // Each request covers a part of the range in proportion to its areas;
    // the product is taken in 64 bits so that long ranges do not wrap.
    const uint64_t nSpan = nEnd - nStart, nTotal = areas.size();
    uint32_t nFrom = nStart;
    for (size_t nAt = 0; nAt < areas.size();) {
        const uint32_t k = uint32_t(std::min<size_t>(kMaxAreas, areas.size() - nAt));
        const uint64_t nPart = (nSpan * k + nTotal - 1) / nTotal;
        const uint32_t nTo = uint32_t(std::min<uint64_t>(nEnd, uint64_t(nFrom) + nPart));
        const std::vector<uint8_t> pdu = PDWriteEngineRequest(nPduSessionID, &areas[nAt], k);
        m_pPSECtrl->OnDataRequest(AllocRequestId(nAt == 0 ? nRequestID : 0xFFFFFFFF), PD_SESSION_CACHE, nFrom, nTo,
                                  PD_PSE_REQUEST, uint32_t(pdu.size()), pdu.empty() ? nullptr : pdu.data());
        nAt += k;
        nFrom = nTo;
    }
    return 1;
}

uint8_t CPDRvnApp::Block(uint32_t nDoc, uint32_t nPage, uint32_t nObject)
{
    std::vector<uint32_t> ids;
    m_oPlayer.GetDKXObjectDataIDs(nDoc, nPage, nObject, ids);
    // Nothing to wait for when no id is named or none can be asked for.
    if (ids.empty() ||
        !RequestShareDataToServer(0xFFFFFFFF, PD_SESSION_DOCSHARE, m_nLastRequestTime, m_nLastRequestTime, ids))
        OnSyncReady();
    else
        OnSyncWait();
    return 1;
}

void CPDRvnApp::RequestOne(uint32_t nID)
{
    RequestShareDataToServer(0xFFFFFFFF, PD_SESSION_DOCSHARE, m_nLastRequestTime, m_nLastRequestTime, {nID});
}

uint32_t CPDRvnApp::OnDamagedBlock(uint32_t nID)
{
    // Lost whole: whoever waits, or asks later, hears so and is not kept
    // waiting for good.
    m_oDamagedBlocks.insert(nID);
    const auto range = m_oServerCacheMap.equal_range(nID);
    for (auto it = range.first; it != range.second; ++it) {
        IArmSharedDataSink* pSink = it->second.m_pSink;
        it->second.m_pSink = nullptr;
        if (pSink)
            pSink->SharedDataReceived(0, nID, 0, kDvSharedDataDamaged);
    }
    return 0;
}

void CPDRvnApp::DropArrivedRequests()
{
    while (!m_aRequestOrder.empty() && !m_oRequestSet.count(m_aRequestOrder.front()))
        m_aRequestOrder.pop_front();
}

uint32_t CPDRvnApp::OnUnreadBlock()
{
    DropArrivedRequests();
    int32_t nNamed = 0;
    if (!m_aRequestOrder.empty()) {
        const uint32_t nID = m_aRequestOrder.front();
        m_aRequestOrder.pop_front();
        const auto it = m_oServerCacheMap.find(nID);
        IArmSharedDataSink* pSink = it != m_oServerCacheMap.end() && it->second.m_pSink ? it->second.m_pSink
                                                                                       : m_pLastDataSink;
        // The sink only names what waits for the block; the block itself
        // is left as it was.
        if (pSink)
            nNamed = pSink->SharedDataReceived(0, nID, 0, kDvSharedDataDamaged);
    }
    if (!nNamed && !m_bUnknownBlockTold) {
        m_bUnknownBlockTold = true;
        ReportProblem("Part of the shared documents' recorded data is damaged and cannot be read so far that "
                      "which page (or which objects the pages share) it held cannot be known: that page shows "
                      "without it. The rest plays.");
    }
    return 0;
}

bool CPDRvnApp::DeliverStored(uint32_t nID, IArmSharedDataSink& sink)
{
    CPDDataBlock block;
    if (!m_oShareDataMgr.Read(nID, block))
        return false;
    sink.SharedDataReceived(0, nID, block.GetHandle(), 0);
    return true;
}

int32_t CPDRvnApp::ApeRequestSharedData(ArmHandle, uint32_t nID, IArmSharedDataSink* pSink)
{
    if (!pSink)
        return -1;
    m_pLastDataSink = pSink;
    if (m_oDamagedBlocks.count(nID)) {
        pSink->SharedDataReceived(0, nID, 0, kDvSharedDataDamaged);
        return 0;
    }
    const auto range = m_oServerCacheMap.equal_range(nID);
    if (DeliverStored(nID, *pSink)) {
        for (auto it = range.first; it != range.second; ++it)
            it->second.m_pSink = nullptr;
        return 0;
    }
    if (range.first == range.second)
        return 0;
    for (auto it = range.first; it != range.second; ++it)
        it->second.m_pSink = pSink;
    RequestOne(nID);
    return 0;
}

int32_t CPDRvnApp::ApeRequestSharedDataFirst(ArmHandle, uint32_t nID)
{
    const auto it = m_oServerCacheMap.find(nID);
    if (it == m_oServerCacheMap.end())
        return 0;
    if (!it->second.m_pSink)
        return m_oRequestSet.count(nID) ? -1 : 0;
    if (DeliverStored(nID, *it->second.m_pSink)) {
        it->second.m_pSink = nullptr;
        return 0;
    }
    RequestOne(nID);
    return 0;
}

uint32_t CPDRvnApp::OnCacheIndexDataReady(uint32_t, uint32_t nLength, const uint8_t* pData)
{
    tagPDEngineInit init;
    if (!PDReadEngineInit(pData, nLength, init))
        return 0;
    CPDMemArchive ar(init.data.data(), uint32_t(init.data.size()), 0);
    auto op = PDMakeRvnOp<CRVNCacheIndexRecord&, CPDRvnApp, &CPDRvnApp::ParserCacheIndexCallBack>(
        *this, int32_t(init.nFileID));
    CPDRvnParser<CRVNCacheIndexRecord&>().Parse(ar, op);
    if (init.bEnd)
        OnCacheIndexDataEnd();
    return 0;
}

uint32_t CPDRvnApp::ParserCacheIndexCallBack(CRVNCacheIndexRecord& rec, int32_t nFileID)
{
    m_aCacheIndex.push_back({uint32_t(nFileID), rec});
    return 1;
}

uint32_t CPDRvnApp::OnCacheIndexDataEnd()
{
    // An item's area runs to the next item of the same file; the last item
    // of a file has no known end (0).
    for (size_t i = 0; i < m_aCacheIndex.size(); ++i) {
        const CRVNCacheIndexItem& item = m_aCacheIndex[i];
        uint32_t nLength = 0;
        if (i + 1 < m_aCacheIndex.size() && m_aCacheIndex[i + 1].m_nFileID == item.m_nFileID)
            nLength = m_aCacheIndex[i + 1].m_oCacheIndexRecord.m_nFileOffset - item.m_oCacheIndexRecord.m_nFileOffset;
        m_oServerCacheMap.emplace(item.m_oCacheIndexRecord.m_nCacheHandle,
                                  CPDCacheMapItem{item.m_nFileID, item.m_oCacheIndexRecord.m_nFileOffset, nLength,
                                                  nullptr});
    }
    m_aCacheIndex.clear();
    return 1;
}

uint32_t CPDRvnApp::OnCacheDataReady(uint32_t nControl, uint32_t nLength, const uint8_t* pData)
{
    if (nControl == PD_PSE_SEEK_END)
        OnSkipReady();
    if (!nLength || !pData)
        return 1;
    uint32_t nID = 0;
    std::vector<uint8_t> data;
    // A PDU that does not read is one of id 0 without data: nothing is
    // stored, a seek waiting for no block ends.
    if (!PDReadEngineCache(pData, nLength, nID, data)) {
        nID = 0;
        data.clear();
    }
    const uint32_t nSize = uint32_t(data.size());
    m_oRequestSet.erase(nID);
    DropArrivedRequests();
    if (!m_oSkipRequestSet.empty()) {
        m_oSkipRequestSet.erase(nID);
        if (m_oSkipRequestSet.empty() && m_nStatus == PD_APP_SEEKING)
            OnSkipReady();
    } else if (m_nStatus == PD_APP_SEEKING) {
        OnSkipReady();
    }
    if (nID == kDvUnknownCacheHandle && data.empty())
        return OnUnreadBlock();
    if (nSize == 0)
        return OnDamagedBlock(nID);
    if (!m_oServerCacheMap.empty() && m_oServerCacheMap.find(nID) == m_oServerCacheMap.end() &&
        !m_bUnlistedBlockTold) {
        // Its id is damaged: the block it was is missing where it belongs.
        m_bUnlistedBlockTold = true;
        ReportProblem("Some of the shared documents' recorded data are damaged (a block names data the "
                      "recording's cache index does not list): the page or object it holds shows without it. The "
                      "rest plays.");
    }
    m_oShareDataMgr.Write(nID, data.data(), nSize);
    // One block wakes the first waiting sink of the id.
    const auto range = m_oServerCacheMap.equal_range(nID);
    IArmSharedDataSink* pSink = range.first != range.second ? range.first->second.m_pSink : nullptr;
    for (auto it = range.first; it != range.second; ++it)
        it->second.m_pSink = nullptr;
    CPDDataBlock block;
    if (pSink && nSize && block.Alloc(nSize) == 0 && block.Write(0, data.data(), nSize) == nSize)
        pSink->SharedDataReceived(0, nID, block.GetHandle(), 0);
    return 0;
}
