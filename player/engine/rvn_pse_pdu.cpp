/*
 * Turns playback records into stream bytes and back, and keeps the copies of data those records
 * and the buffered blocks hold. A writer puts out the head and the fixed fields, then whatever
 * block or array the record carries; the matching reader takes the same fields in the same order,
 * so the two must change together, along with the archive size that the head's length comes from.
 * Records with a data block share CPSEDataPDU, which tracks whether the bytes are its own or lent.
 * User records carry a handle instead of node records, and the reader looks the list up in the
 * process's handle table and copies from it. Allocations do not throw, so a failed one shows as a
 * null pointer with a count or length of 0, or as a result of 0.
 */
#include "player/engine/rvn_pse_pdu.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/trvbase/TRVHandleTable.h"

namespace {

// Kind of the node lists in the process's handle table.
constexpr uint32_t kNodeListKind = 0x52564E4Cu;  // "RVNL"

// Returns a new[] buffer that the caller must delete[]. Null stands for empty input as well as a
// failed allocation, so callers set their length from the pointer they get back.
uint8_t* CopyBytes(const void* pData, uint32_t dwLen)
{
    if (!pData || !dwLen)
        return nullptr;
    uint8_t* p = new (std::nothrow) uint8_t[dwLen];
    if (p)
        std::memcpy(p, pData, dwLen);
    return p;
}

// Reads n bytes into a new buffer; null when they are not all there.
uint8_t* ReadBlock(TRVDataStream& ds, uint32_t n)
{
    // The length is checked before the allocation, so a corrupt length cannot ask for more memory
    // than the stream has bytes left.
    if (!n || n > ds.GetRemaining())
        return nullptr;
    uint8_t* p = new (std::nothrow) uint8_t[n];
    if (!p)
        return nullptr;
    ds.Read8(p, n);
    if (!ds.IsOk()) {
        delete[] p;
        return nullptr;
    }
    return p;
}

// Makes a copy that shares nothing with the source through node_info. The old node_info of the
// target is overwritten without being freed, so the target must be a fresh record.
void CopyNode(GCC_Node_Record& to, const GCC_Node_Record& from)
{
    to.node_id = from.node_id;
    to.node_type = from.node_type;
    std::memcpy(to.node_name, from.node_name, sizeof to.node_name);
    std::memcpy(to.node_ip_addr, from.node_ip_addr, sizeof to.node_ip_addr);
    to.capability_flag = from.capability_flag;
    to.user_id = from.user_id;
    to.enroll_flag = from.enroll_flag;
    to.inattention_time = from.inattention_time;
    to.node_info = nullptr;
    to.node_info_length = 0;
    if (from.node_info_length && from.node_info) {
        to.node_info = CopyBytes(from.node_info, from.node_info_length);
        // The length follows only a successful copy; otherwise the record keeps a null pointer
        // with length 0.
        if (to.node_info)
            to.node_info_length = from.node_info_length;
    }
}

}  // namespace

// Hands the shared reference over to the table under the node list kind, the same kind that
// release and the user record's reader look it up with.
uint32_t RVNPseRegisterNodeList(std::shared_ptr<const CPSENodeList> list)
{
    return TRVHandleRegister(kNodeListKind, std::move(list));
}

void RVNPseReleaseNodeList(uint32_t dwHandle)
{
    // Only a handle that is found under the node list kind is released; one the lookup does not
    // find is left alone.
    if (TRVHandleLookup(dwHandle, kNodeListKind))
        TRVHandleRelease(dwHandle);
}

void CRVNPduObject::WriteHead(TRVDataStream& ds)
{
    // The length leaves out the 2-byte version. An init record with 10 data bytes has an archive
    // size of 19 + 10 = 29 and writes 27. The size is taken at this moment, so data and counts
    // must be set before writing.
    m_dwLen = GetArchiveSize() - 2;
    ds << m_wVer << m_dwLen;
}

// Stores the length without comparing it with the stream; the readers bound themselves by their
// own counts and the bytes left.
void CRVNPduObject::ReadHead(TRVDataStream& ds)
{
    ds >> m_wVer >> m_dwLen;
}

// Lent bytes are forgotten, not deleted. The flag returns to owned because the next block is a
// copy unless LendDataInfo clears it again.
void CPSEDataPDU::FreeData()
{
    if (m_bOwnData)
        delete[] m_lpData;
    m_lpData = nullptr;
    m_dwDataLen = 0;
    m_bOwnData = true;
}

void CPSEDataPDU::SetDataInfo(const void* pData, uint32_t dwLen)
{
    // The old block goes before the copy is made, so pData must not point into the block held now.
    FreeData();
    m_lpData = CopyBytes(pData, dwLen);
    m_dwDataLen = m_lpData ? dwLen : 0;
}

void CPSEDataPDU::LendDataInfo(const void* pData, uint32_t dwLen)
{
    FreeData();
    if (!pData || !dwLen)
        return;
    m_lpData = static_cast<const uint8_t*>(pData);
    m_dwDataLen = dwLen;
    // Cleared last, since FreeData has just set it to true; without this the caller's bytes would
    // be deleted.
    m_bOwnData = false;
}

int CPSEDataPDU::ReadData(TRVDataStream& ds, uint32_t dwLen, bool bAllowEmpty)
{
    FreeData();
    // Callers read their fields and pass the length on unchecked, so this test is what catches a
    // record that ended within its fields.
    if (!ds.IsOk())
        return 0;
    // Cache and ASP records pass true and may be empty; init, raw and common cache records fail on
    // a length of 0.
    if (!dwLen)
        return bAllowEmpty ? 1 : 0;
    m_lpData = ReadBlock(ds, dwLen);
    if (!m_lpData)
        return 0;
    m_dwDataLen = dwLen;
    return 1;
}

int CPSEDataPDU::WriteData(TRVDataStream& ds)
{
    // The record's fields are already on the stream by now, so after a 0 the stream holds an
    // incomplete record.
    if (!HasData())
        return 0;
    ds.Write8(m_lpData, m_dwDataLen);
    return ds.IsOk();
}

// 1001
int CPSESendInitPDU::SerializeTo(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    WriteHead(ds);
    ds << m_dwSessionId << m_dwFileId << m_bIsEnd << m_dwDataLen;
    return WriteData(ds);
}

int CPSESendInitPDU::SerializeFrom(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    uint32_t dwLen = 0;
    ReadHead(ds);
    ds >> m_dwSessionId >> m_dwFileId >> m_bIsEnd >> dwLen;
    return ReadData(ds, dwLen, false);
}

// 1003
void CPSESendUserPDU::FreeRoster()
{
    // Node lists are deleted only in a roster that SerializeFrom built. The count must still be
    // intact here, as it bounds the loop.
    if (m_pRosterInfoArray && m_bOwnNodelist) {
        for (uint32_t i = 0; i < m_dwRosterInfoCount; ++i)
            delete[] m_pRosterInfoArray[i].node_list;
    }
    delete[] m_pRosterInfoArray;
    m_pRosterInfoArray = nullptr;
    m_dwRosterInfoCount = 0;
    m_bOwnNodelist = 0;
}

void CPSESendUserPDU::SetRosterInfo(uint32_t dwCount, const tagConfRosterInfo* pInfo)
{
    FreeRoster();
    if (!dwCount || !pInfo)
        return;
    m_pRosterInfoArray = new (std::nothrow) tagConfRosterInfo[dwCount];
    if (!m_pRosterInfoArray)
        return;
    for (uint32_t i = 0; i < dwCount; ++i) {
        m_pRosterInfoArray[i] = pInfo[i];
        // The struct copy also took the caller's pointer; clearing it keeps the caller's node
        // records out of this object.
        m_pRosterInfoArray[i].node_list = nullptr;
    }
    // Set last, so that a failed allocation leaves a count of 0 for the writer's loop.
    m_dwRosterInfoCount = dwCount;
}

int CPSESendUserPDU::SerializeTo(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    WriteHead(ds);
    ds << m_dwTokenTime << m_dwRecordStartTime << m_dwRecordEndTime << m_dwPlayStartTime
       << m_dwPlayEndTime << m_dwRosterInfoCount;
    for (uint32_t i = 0; i < m_dwRosterInfoCount; ++i) {
        const tagConfRosterInfo& r = m_pRosterInfoArray[i];
        // The handle travels in place of the node records, so the list has to stay registered
        // until the reader has looked it up.
        ds << r.timestamp << r.number_of_total_nodes << r.number_of_node_instances
           << r.number_of_added_nodes << r.number_of_removed_nodes << r.node_list_handle;
    }
    return ds.IsOk();
}

int CPSESendUserPDU::SerializeFrom(TRVDataStream& ds)
{
    FreeRoster();
    if (!ds.IsOk())
        return 0;
    uint32_t dwCount = 0;
    ReadHead(ds);
    ds >> m_dwTokenTime >> m_dwRecordStartTime >> m_dwRecordEndTime >> m_dwPlayStartTime
        >> m_dwPlayEndTime >> dwCount;
    // Each entry takes 16 bytes: 4 for the time, 4 times 2 for the counts and 4 for the handle.
    // With 40 bytes left, 2 entries pass and a claim of 3 fails before anything is allocated.
    if (!ds.IsOk() || dwCount > ds.GetRemaining() / 16)
        return 0;
    if (!dwCount)
        return 1;
    m_pRosterInfoArray = new (std::nothrow) tagConfRosterInfo[dwCount];
    if (!m_pRosterInfoArray)
        return 0;
    // Count and ownership are set before the loop, so that FreeRoster can clean up after an early
    // return. Entries not yet reached have a null node_list, which is harmless to delete.
    m_dwRosterInfoCount = dwCount;
    m_bOwnNodelist = 1;
    for (uint32_t i = 0; i < dwCount; ++i) {
        tagConfRosterInfo& r = m_pRosterInfoArray[i];
        ds >> r.timestamp >> r.number_of_total_nodes >> r.number_of_node_instances
            >> r.number_of_added_nodes >> r.number_of_removed_nodes >> r.node_list_handle;
        // Only the records of a live list are copied, at most as many as
        // it holds; the count then says how many the copy has.
        auto list = std::static_pointer_cast<const CPSENodeList>(
            TRVHandleLookup(r.node_list_handle, kNodeListKind));
        // An entry that claims 5 nodes against a list of 3 gets 3, and one whose handle finds no
        // list gets 0. The shared pointer keeps the list alive during the copy even if its handle
        // is released meanwhile.
        uint32_t n = list ? std::min<uint32_t>(r.number_of_total_nodes, list->count) : 0;
        if (n) {
            r.node_list = new (std::nothrow) GCC_Node_Record[n];
            if (!r.node_list)
                return 0;
            for (uint32_t k = 0; k < n; ++k)
                CopyNode(r.node_list[k], list->nodes[k]);
        }
        r.number_of_total_nodes = uint16_t(n);
    }
    return ds.IsOk();
}

// 1004
int CPSESendRawPDU::SerializeTo(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    WriteHead(ds);
    ds << m_dwSessionId << m_dwTimeStamp << m_wDataFlag << m_dwDataLen;
    return WriteData(ds);
}

// Shared by SerializeFrom and ReadInPlace, so that both read one layout.
void CPSESendRawPDU::ReadFields(TRVDataStream& ds, uint32_t& dwLen)
{
    ReadHead(ds);
    ds >> m_dwSessionId >> m_dwTimeStamp >> m_wDataFlag >> dwLen;
}

int CPSESendRawPDU::SerializeFrom(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    uint32_t dwLen = 0;
    ReadFields(ds, dwLen);
    return ReadData(ds, dwLen, false);
}

bool CPSESendRawPDU::ReadInPlace(const uint8_t* pData, uint32_t nLen, const uint8_t*& pPacket,
                                 uint32_t& dwPacketLen)
{
    TRVMemoryInputStream in(pData, nLen);
    TRVDataStream ds(in);
    uint32_t dwLen = 0;
    ReadFields(ds, dwLen);
    // The same conditions under which ReadData fails when empty data is not allowed. The output
    // arguments are untouched on failure.
    if (!ds.IsOk() || !dwLen || dwLen > ds.GetRemaining())
        return false;
    // What has been consumed is the total minus the rest: in a 120-byte record with a 100-byte
    // packet, the packet starts at 120 - 100 = 20. The pointer lies in the caller's buffer and
    // lasts only as long as that does.
    pPacket = pData + (nLen - ds.GetRemaining());
    dwPacketLen = dwLen;
    return true;
}

// 1005
int CPSESendSyncPDU::SerializeTo(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    WriteHead(ds);
    ds << m_dwSessionId << m_dwSyncTime;
    return ds.IsOk();
}

int CPSESendSyncPDU::SerializeFrom(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    ReadHead(ds);
    ds >> m_dwSessionId >> m_dwSyncTime;
    return ds.IsOk();
}

// 1006
int CPSESendCachePDU::SerializeTo(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    WriteHead(ds);
    ds << m_dwSessionId << m_dwCacheHandle << m_dwGroupId << m_dwDataLen;
    // Without data it tells the module that the recording lost the cache.
    return HasData() ? WriteData(ds) : int(ds.IsOk());
}

int CPSESendCachePDU::SerializeFrom(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    uint32_t dwLen = 0;
    ReadHead(ds);
    ds >> m_dwSessionId >> m_dwCacheHandle >> m_dwGroupId >> dwLen;
    // A length of 0 is accepted because the writer sends one for a lost cache.
    return ReadData(ds, dwLen, true);
}

// 1007
void CPSESendASPPDU::SetOptData(const void* pData, uint32_t dwLen)
{
    delete[] m_lpOptData;
    m_lpOptData = CopyBytes(pData, dwLen);
    m_dwOptDataLen = m_lpOptData ? dwLen : 0;
}

int CPSESendASPPDU::SerializeTo(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    WriteHead(ds);
    // Both lengths come before both blocks, which lets the reader check their sum before it reads
    // either.
    ds << m_dwSessionId << m_dwTimeStamp << m_wDataFlag << m_dwDataLen << m_dwOptDataLen;
    if (HasData())
        ds.Write8(m_lpData, m_dwDataLen);
    if (m_lpOptData && m_dwOptDataLen)
        ds.Write8(m_lpOptData, m_dwOptDataLen);
    return ds.IsOk();
}

int CPSESendASPPDU::SerializeFrom(TRVDataStream& ds)
{
    // Lengths that run past the bytes refuse the record before its data is
    // read: neither block of an earlier read may stay behind.
    FreeData();
    delete[] m_lpOptData;
    m_lpOptData = nullptr;
    m_dwOptDataLen = 0;
    if (!ds.IsOk())
        return 0;
    uint32_t dwLen = 0, dwOptLen = 0;
    ReadHead(ds);
    ds >> m_dwSessionId >> m_dwTimeStamp >> m_wDataFlag >> dwLen >> dwOptLen;
    // Added in 64 bits, because in 32 bits lengths of 0xFFFFFFFF and 2 would wrap to 1 and pass.
    if (!ds.IsOk() || uint64_t(dwLen) + dwOptLen > ds.GetRemaining())
        return 0;
    if (!ReadData(ds, dwLen, true))
        return 0;
    if (dwOptLen) {
        m_lpOptData = ReadBlock(ds, dwOptLen);
        if (!m_lpOptData)
            return 0;
        // Set only once the block is there, so the length never counts bytes that are not held.
        m_dwOptDataLen = dwOptLen;
    }
    return 1;
}

// 1008
void CPSESendSAInfoPDU::SetSessionInfo(uint32_t dwSessionId, const void* pInfo, uint32_t dwSize)
{
    m_dwSessionId = dwSessionId;
    delete[] m_pSessionInfo;
    m_pSessionInfo = CopyBytes(pInfo, dwSize);
    m_dwSessionInfoSize = m_pSessionInfo ? dwSize : 0;
}

int CPSESendSAInfoPDU::SerializeTo(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    WriteHead(ds);
    ds << m_dwSessionId << m_dwSessionInfoSize;
    if (!m_pSessionInfo)
        return 0;
    ds.Write8(m_pSessionInfo, m_dwSessionInfoSize);
    return ds.IsOk();
}

int CPSESendSAInfoPDU::SerializeFrom(TRVDataStream& ds)
{
    // A stream gone bad reads nothing: the record keeps what it held.
    if (!ds.IsOk())
        return 0;
    delete[] m_pSessionInfo;
    m_pSessionInfo = nullptr;
    m_dwSessionInfoSize = 0;
    uint32_t dwSize = 0;
    ReadHead(ds);
    ds >> m_dwSessionId >> dwSize;
    if (!ds.IsOk())
        return 0;
    // Reading accepts a size of 0 and leaves no info, whereas SerializeTo returns 0 for a record
    // without info.
    if (!dwSize)
        return 1;
    m_pSessionInfo = ReadBlock(ds, dwSize);
    if (!m_pSessionInfo)
        return 0;
    m_dwSessionInfoSize = dwSize;
    return 1;
}

// 1009
int CPSESendCommonCachePDU::SerializeTo(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    WriteHead(ds);
    ds << m_dwSessionId << m_dwTimeStamp << m_wDataFlag << m_dwCacheHandle << m_dwGroupId
       << m_dwCacheId << m_nAction << m_dwDataLen;
    // Data is required here, for every action: without it the result is 0.
    return WriteData(ds);
}

int CPSESendCommonCachePDU::SerializeFrom(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    uint32_t dwLen = 0;
    ReadHead(ds);
    ds >> m_dwSessionId >> m_dwTimeStamp >> m_wDataFlag >> m_dwCacheHandle >> m_dwGroupId
        >> m_dwCacheId >> m_nAction >> dwLen;
    return ReadData(ds, dwLen, false);
}

// 1010
int CPSESendRecordVersionPDU::SerializeTo(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    WriteHead(ds);
    // The string operator adds its own framing, which the head's length does not count: a version
    // of 3 characters gives 6 + 3 - 2 = 7.
    ds << m_strVersion;
    return ds.IsOk();
}

int CPSESendRecordVersionPDU::SerializeFrom(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    ReadHead(ds);
    ds >> m_strVersion;
    return ds.IsOk();
}

// 1100
void RVNSendEmptyDataRequest(IRVNCCPSECtl* pCtl, uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime,
                             uint32_t dwEndTime, bool bSkipping)
{
    if (!pCtl)
        return;
    pCtl->OnDataRequest(dwRequestId, dwSessionId, dwStartTime, dwEndTime, RVN_CC_REQUEST_PSE_RAW_DATA, 0, nullptr);
    if (bSkipping)
        pCtl->OnPlayReady(dwSessionId);
}

void CRequestPSERawPDU::SetRequestInfo(uint32_t dwSessionId, uint32_t dwFileCount, const ReqFileInfo* pInfo)
{
    m_dwSessionId = dwSessionId;
    delete[] m_pFileInfoArray;
    m_pFileInfoArray = nullptr;
    m_dwFileCount = 0;
    // With no files the session id is still taken and the request is left empty, which is valid to
    // write.
    if (!dwFileCount || !pInfo)
        return;
    m_pFileInfoArray = new (std::nothrow) ReqFileInfo[dwFileCount];
    if (!m_pFileInfoArray)
        return;
    std::memcpy(m_pFileInfoArray, pInfo, sizeof(ReqFileInfo) * dwFileCount);
    m_dwFileCount = dwFileCount;
}

int CRequestPSERawPDU::SerializeTo(TRVDataStream& ds)
{
    if (!ds.IsOk())
        return 0;
    WriteHead(ds);
    ds << m_dwSessionId << m_dwFileCount;
    for (uint32_t i = 0; i < m_dwFileCount; ++i)
        ds << m_pFileInfoArray[i].dwFileId << m_pFileInfoArray[i].dwOffset << m_pFileInfoArray[i].dwLength;
    return ds.IsOk();
}

int CRequestPSERawPDU::SerializeFrom(TRVDataStream& ds)
{
    // A stream gone bad reads nothing: the request keeps what it held.
    if (!ds.IsOk())
        return 0;
    delete[] m_pFileInfoArray;
    m_pFileInfoArray = nullptr;
    m_dwFileCount = 0;
    uint32_t dwCount = 0;
    ReadHead(ds);
    ds >> m_dwSessionId >> dwCount;
    // An entry is three 32-bit numbers, 12 bytes. With 30 bytes left, 2 entries pass and a claim
    // of 3 fails before the allocation.
    if (!ds.IsOk() || dwCount > ds.GetRemaining() / 12)
        return 0;
    if (!dwCount)
        return 1;
    m_pFileInfoArray = new (std::nothrow) ReqFileInfo[dwCount];
    if (!m_pFileInfoArray)
        return 0;
    m_dwFileCount = dwCount;
    for (uint32_t i = 0; i < dwCount; ++i)
        ds >> m_pFileInfoArray[i].dwFileId >> m_pFileInfoArray[i].dwOffset >> m_pFileInfoArray[i].dwLength;
    return ds.IsOk();
}

// Data block
CPSEDataBlock::CPSEDataBlock(uint32_t dwSessionId, uint32_t dwTimeStamp, uint32_t dwPduType, int32_t nEnd,
                             uint32_t dwLength, const void* pData)
    : m_dwSessionId(dwSessionId), m_dwTimeStamp(dwTimeStamp), m_dwPduType(dwPduType), m_nEnd(nEnd),
      m_dwLength(dwLength)
{
    // Runs after the length is initialised, because a failed allocation resets that length to 0.
    CopyData(pData, dwLength);
}

void CPSEDataBlock::CopyData(const void* pData, uint32_t dwLength)
{
    delete[] m_pData;
    m_pData = nullptr;
    // A null source leaves no buffer at all, while a non-null one of length 0 still gets a buffer
    // holding just the zero byte.
    if (!pData)
        return;
    // Widened before the addition, so that where size_t has 64 bits a length of 0xFFFFFFFF does
    // not wrap to an allocation of 0.
    m_pData = new (std::nothrow) uint8_t[size_t(dwLength) + 1];
    if (!m_pData) {
        // No bytes held: the block is empty, as its length says.
        m_dwLength = 0;
        return;
    }
    if (dwLength)
        std::memcpy(m_pData, pData, dwLength);
    // The closing zero is not counted in m_dwLength.
    m_pData[dwLength] = 0;
}

CPSEDataBlock& CPSEDataBlock::Clone(const CPSEDataBlock& other)
{
    // CopyData deletes the old bytes before it copies, so cloning a block onto itself would read
    // freed memory.
    if (&other == this)
        return *this;
    m_dwTimeStamp = other.m_dwTimeStamp;
    m_dwPduType = other.m_dwPduType;
    m_nEnd = other.m_nEnd;
    // Has to come before CopyData, which may set the length back to 0.
    m_dwLength = other.m_dwLength;
    CopyData(other.m_pData, other.m_dwLength);
    return *this;
}
