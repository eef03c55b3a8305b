// Engine PDUs through the engine's record classes and data streams.
#include "docshare/playback/PDEnginePdus.h"

#include "platform/trvbase/TRVStream.h"
#include "player/engine/rvn_pse_pdu.h"

namespace {

// The stream state is checked again after SerializeFrom, so a stream that went bad during the read
// fails the call even if the record class reported success. On false the record may be partly
// filled, which is why the callers return before copying from it and leave their outputs
// untouched.
bool Decode(CRVNPduObject& pdu, const uint8_t* pData, uint32_t nLength)
{
    if (!pData || !nLength)
        return false;
    TRVMemoryInputStream in(pData, nLength);
    TRVDataStream ds(in);
    return ds.IsOk() && pdu.SerializeFrom(ds) && ds.IsOk();
}

}  // namespace

bool PDReadEngineInit(const uint8_t* pData, uint32_t nLength, tagPDEngineInit& init)
{
    CPSESendInitPDU pdu;
    if (!Decode(pdu, pData, nLength))
        return false;
    init.nSessionID = pdu.GetSessionId();
    init.nFileID = pdu.GetFileId();
    init.bEnd = pdu.IsEnd() != 0;
    // The bytes are copied because pdu ends with this function.
    init.data.assign(pdu.GetData(), pdu.GetData() + pdu.GetDataLen());
    return true;
}

bool PDReadEngineUser(const uint8_t* pData, uint32_t nLength, uint32_t& nRecordStart, uint32_t& nRecordEnd)
{
    CPSESendUserPDU pdu;
    if (!Decode(pdu, pData, nLength))
        return false;
    nRecordStart = pdu.GetStartTime();
    nRecordEnd = pdu.GetEndTime();
    return true;
}

bool PDReadEngineSync(const uint8_t* pData, uint32_t nLength, uint32_t& nSyncTime)
{
    CPSESendSyncPDU pdu;
    if (!Decode(pdu, pData, nLength))
        return false;
    nSyncTime = pdu.GetSyncTime();
    return true;
}

bool PDReadEngineCache(const uint8_t* pData, uint32_t nLength, uint32_t& nCacheHandle, std::vector<uint8_t>& data)
{
    CPSESendCachePDU pdu;
    if (!Decode(pdu, pData, nLength))
        return false;
    nCacheHandle = pdu.GetCacheHandle();
    data.assign(pdu.GetData(), pdu.GetData() + pdu.GetDataLen());
    return true;
}

// pAreas must hold nCount entries. They are copied into files, which stays alive until after
// SerializeTo, so the request can be written whether it copies the list or refers to it. An empty
// vector means failure.
std::vector<uint8_t> PDWriteEngineRequest(uint32_t nSessionID, const tagPDFileArea* pAreas, uint32_t nCount)
{
    std::vector<ReqFileInfo> files(nCount);
    for (uint32_t i = 0; i < nCount; ++i)
        files[i] = {pAreas[i].nFileID, pAreas[i].nOffset, pAreas[i].nLength};
    CRequestPSERawPDU pdu(1);
    pdu.SetRequestInfo(nSessionID, nCount, files.data());
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    if (!pdu.SerializeTo(ds))
        return {};
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    if (!b || !b->GetBufferSize())
        return {};
    // The result is a copy, since the buffer is reached through out, which ends here.
    return std::vector<uint8_t>(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
}
