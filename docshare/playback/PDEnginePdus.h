// The playback engine's PDUs as the module reads and writes them, over the
// engine's own record classes, kept apart from the conference headers.
#pragma once

#include <cstdint>
#include <vector>

struct tagPDEngineInit {
    uint32_t nSessionID = 0;
    uint32_t nFileID = 0;
    bool bEnd = false;
    std::vector<uint8_t> data;
};

struct tagPDFileArea {
    uint32_t nFileID;
    uint32_t nOffset;
    uint32_t nLength;
};

// Each false when the bytes do not read as the PDU.
bool PDReadEngineInit(const uint8_t* pData, uint32_t nLength, tagPDEngineInit& init);
bool PDReadEngineUser(const uint8_t* pData, uint32_t nLength, uint32_t& nRecordStart, uint32_t& nRecordEnd);
bool PDReadEngineSync(const uint8_t* pData, uint32_t nLength, uint32_t& nSyncTime);
bool PDReadEngineCache(const uint8_t* pData, uint32_t nLength, uint32_t& nCacheHandle, std::vector<uint8_t>& data);
// A raw-data request (version 1) for the areas.
std::vector<uint8_t> PDWriteEngineRequest(uint32_t nSessionID, const tagPDFileArea* pAreas, uint32_t nCount);
