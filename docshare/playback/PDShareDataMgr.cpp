// Shared data blocks kept in the cache file by id.
#include "docshare/playback/PDShareDataMgr.h"

#include "docshare/model/PDDataBlock.h"

uint8_t CPDShareDataMgr::IsReady(uint32_t nID)
{
    return m_oLocaleCacheMap.count(nID) ? 1 : 0;
}

uint8_t CPDShareDataMgr::Keep(uint32_t nID, uint32_t nIndex)
{
    if (nIndex == 0xFFFFFFFF)
        return 0;
    m_oLocaleCacheMap.emplace(nID, nIndex);
    return 1;
}

uint8_t CPDShareDataMgr::Write(uint32_t nID, const uint8_t* pData, uint32_t nLength)
{
    if (IsReady(nID))
        return 1;
    return Keep(nID, m_oCacheMgr.CacheObject(pData, nLength));
}

uint8_t CPDShareDataMgr::Write(uint32_t nID, CPDDataBlock& oBlock)
{
    if (IsReady(nID))
        return 1;
    return Keep(nID, m_oCacheMgr.CacheObject(oBlock));
}

uint8_t CPDShareDataMgr::Read(uint32_t nID, CPDDataBlock& oBlock)
{
    const auto it = m_oLocaleCacheMap.find(nID);
    if (it == m_oLocaleCacheMap.end() || !m_oCacheMgr.ReadObject(int32_t(it->second), oBlock))
        return 0;
    oBlock.SetID(nID);
    return 1;
}

uint8_t CPDShareDataMgr::Clear()
{
    // The file goes with what it held; a new one takes what comes next.
    m_oCacheMgr.UInitialize();
    m_oCacheMgr.Initialize();
    m_oLocaleCacheMap.clear();
    return 1;
}
