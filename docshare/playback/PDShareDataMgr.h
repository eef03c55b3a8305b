// The store of shared data blocks that arrived: ids mapped to entries of the
// player's cache file.
#pragma once

#include "docshare/playback/PDCacheStream.h"

#include <cstdint>
#include <map>

class CPDDataBlock;

class CPDShareDataMgr {
public:
    CPDShareDataMgr() = default;
    virtual ~CPDShareDataMgr() = default;
    CPDShareDataMgr(const CPDShareDataMgr&) = delete;
    CPDShareDataMgr& operator=(const CPDShareDataMgr&) = delete;

    // The stored block of the id into a new block (its id set); 0 when the
    // id is not stored.
    virtual uint8_t Read(uint32_t nID, CPDDataBlock& oBlock);
    // Stores the first block of an id; a block the cache cannot take leaves
    // the id unstored (0), so that it is asked for again.
    virtual uint8_t Write(uint32_t nID, CPDDataBlock& oBlock);
    virtual uint8_t Write(uint32_t nID, const uint8_t* pData, uint32_t nLength);
    virtual uint8_t IsReady(uint32_t nID);
    // Lets the cache file go and forgets every id; a new file follows.
    virtual uint8_t Clear();

    const CPDCacheMgr& GetCacheMgr() const { return m_oCacheMgr; }

private:
    uint8_t Keep(uint32_t nID, uint32_t nIndex);

    std::map<uint32_t, uint32_t> m_oLocaleCacheMap;
    CPDCacheMgr m_oCacheMgr;
};
