// The records that the playback engine hands the component modules
// (types 1001 to 1010) and the raw-data request a module sends back (1100).
// Each is written to and read from a TRVDataStream, little-endian; the type
// number travels beside the bytes. Every record begins with a 16-bit
// version and a 32-bit length (archive size minus 2). Readers bound every
// count and length by the bytes left: a record that claims more fails (0)
// without reading past the end.
#pragma once

#include <cstdint>
#include <memory>

#include "common/RvnSessionType.h"
#include "platform/trvbase/TRVStream.h"
#include "platform/trvbase/TRVString.h"
#include "player/framework/rvn_pfw_interface.h"
#include "t120/GccRecords.h"

// Record types and control commands are the module protocol's.
// Cache actions (tagCacheAction) are the conference reader's.

// Size of one node record as the roster counts it.
constexpr uint32_t RVN_PSE_NODE_RECORD_SIZE = 348;

// The node records of one roster change as the engine keeps them. The
// engine registers a list in the process's handle table and puts the
// handle in the user record; readers copy the records of a live handle.
struct CPSENodeList {
    uint32_t count = 0;
    std::unique_ptr<GCC_Node_Record[]> nodes;
};

// Registers a node list; its handle (0 for none).
uint32_t RVNPseRegisterNodeList(std::shared_ptr<const CPSENodeList> list);
void RVNPseReleaseNodeList(uint32_t dwHandle);

// One roster change. On the wire: time stamp, the four counts and the node
// list handle. node_list points at the reader's own copy of the records
// (number_of_total_nodes of them), null in an entry made to be written.
struct tagConfRosterInfo {
    uint32_t timestamp = 0;
    uint16_t number_of_total_nodes = 0;
    uint16_t number_of_node_instances = 0;
    uint16_t number_of_added_nodes = 0;
    uint16_t number_of_removed_nodes = 0;
    uint32_t node_list_handle = 0;
    GCC_Node_Record* node_list = nullptr;
};

// One range of a recorded file asked for; a length of 0 runs to the end.
struct tagReqFileInfo {
    uint32_t dwFileId = 0;
    uint32_t dwOffset = 0;
    uint32_t dwLength = 0;
};
typedef tagReqFileInfo ReqFileInfo;

class CRVNPduObject {
public:
    explicit CRVNPduObject(uint16_t wVer = 0) : m_wVer(wVer) {}
    CRVNPduObject(const CRVNPduObject&) = delete;
    CRVNPduObject& operator=(const CRVNPduObject&) = delete;
    virtual ~CRVNPduObject() {}
    // 1 on success, 0 on failure.
    virtual int SerializeTo(TRVDataStream&) { return 1; }
    virtual int SerializeFrom(TRVDataStream&) { return 1; }
    virtual void SetSize(unsigned long) {}
    virtual unsigned long GetSize() { return 0; }
    virtual uint32_t GetArchiveSize() { return 0; }

    uint16_t GetVer() const { return m_wVer; }
    void SetVer(uint16_t w) { m_wVer = w; }
    uint32_t GetLen() const { return m_dwLen; }

protected:
    // Sets the length from the archive size and writes the head.
    void WriteHead(TRVDataStream& ds);
    void ReadHead(TRVDataStream& ds);

    uint16_t m_wVer;
    uint32_t m_dwLen = 0;
};

// Session id and an owned data block, shared by the records that carry one.
class CPSEDataPDU : public CRVNPduObject {
public:
    using CRVNPduObject::CRVNPduObject;
    ~CPSEDataPDU() override { FreeData(); }
    uint32_t GetSessionId() const { return m_dwSessionId; }
    void SetSessionId(uint32_t id) { m_dwSessionId = id; }
    // Copies the bytes.
    void SetDataInfo(const void* pData, uint32_t dwLen);
    // Refers to the caller's bytes without a copy: for a record written at
    // once, while they are still there.
    void LendDataInfo(const void* pData, uint32_t dwLen);
    const uint8_t* GetData() const { return m_lpData; }
    uint32_t GetDataLen() const { return m_dwDataLen; }

protected:
    // Reads a length-prefixed block: 0 for a length of 0 (unless bAllowEmpty)
    // or one beyond the bytes left.
    int ReadData(TRVDataStream& ds, uint32_t dwLen, bool bAllowEmpty);
    int HasData() const { return m_lpData && m_dwDataLen ? 1 : 0; }
    // Writes the data block; 0 when there is none.
    int WriteData(TRVDataStream& ds);
    // Lets go of the data block.
    void FreeData();

    uint32_t m_dwSessionId = 0;
    uint32_t m_dwDataLen = 0;
    const uint8_t* m_lpData = nullptr;

private:
    // False for lent bytes.
    bool m_bOwnData = true;
};

class CPSESendInitPDU : public CPSEDataPDU {
public:
    explicit CPSESendInitPDU(uint16_t wVer = 1) : CPSEDataPDU(wVer) {}
    int SerializeTo(TRVDataStream& ds) override;
    int SerializeFrom(TRVDataStream& ds) override;
    uint32_t GetArchiveSize() override { return 19 + m_dwDataLen; }
    void SetInitInfo(uint32_t dwSessionId, uint32_t dwFileId, int bIsEnd)
    {
        m_dwSessionId = dwSessionId;
        m_dwFileId = dwFileId;
        m_bIsEnd = bIsEnd ? 1 : 0;
    }
    uint32_t GetFileId() const { return m_dwFileId; }
    int IsEnd() const { return m_bIsEnd; }

private:
    uint32_t m_dwFileId = 0;
    uint8_t m_bIsEnd = 0;
};

class CPSESendUserPDU : public CRVNPduObject {
public:
    explicit CPSESendUserPDU(uint16_t wVer = 2) : CRVNPduObject(wVer) {}
    ~CPSESendUserPDU() override { FreeRoster(); }
    int SerializeTo(TRVDataStream& ds) override;
    int SerializeFrom(TRVDataStream& ds) override;
    uint32_t GetArchiveSize() override { return 30 + 16 * m_dwRosterInfoCount; }

    void SetTimes(uint32_t dwTokenTime, uint32_t dwStart, uint32_t dwEnd, uint32_t dwPlayStart,
                  uint32_t dwPlayEnd)
    {
        m_dwTokenTime = dwTokenTime;
        m_dwRecordStartTime = dwStart;
        m_dwRecordEndTime = dwEnd;
        m_dwPlayStartTime = dwPlayStart;
        m_dwPlayEndTime = dwPlayEnd;
    }
    uint32_t GetTokenTime() const { return m_dwTokenTime; }
    uint32_t GetStartTime() const { return m_dwRecordStartTime; }
    uint32_t GetEndTime() const { return m_dwRecordEndTime; }
    uint32_t GetPlayStartTime() const { return m_dwPlayStartTime; }
    uint32_t GetPlayEndTime() const { return m_dwPlayEndTime; }
    uint32_t GetRosterCount() const { return m_dwRosterInfoCount; }
    const tagConfRosterInfo* GetRosterInfo() const { return m_pRosterInfoArray; }
    // Copies the entries' numbers and handles; the PDU does not own node
    // records it writes.
    void SetRosterInfo(uint32_t dwCount, const tagConfRosterInfo* pInfo);

private:
    void FreeRoster();

    uint32_t m_dwTokenTime = 0;
    uint32_t m_dwRecordStartTime = 0;
    uint32_t m_dwRecordEndTime = 0;
    uint32_t m_dwPlayStartTime = 0;
    uint32_t m_dwPlayEndTime = 0;
    uint32_t m_dwRosterInfoCount = 0;
    tagConfRosterInfo* m_pRosterInfoArray = nullptr;
    int m_bOwnNodelist = 0;
};

class CPSESendRawPDU : public CPSEDataPDU {
public:
    explicit CPSESendRawPDU(uint16_t wVer = 1) : CPSEDataPDU(wVer) {}
    int SerializeTo(TRVDataStream& ds) override;
    int SerializeFrom(TRVDataStream& ds) override;
    uint32_t GetArchiveSize() override { return 20 + m_dwDataLen; }
    void SetRawInfo(uint32_t dwSessionId, uint32_t dwTimeStamp, uint16_t wDataFlag)
    {
        m_dwSessionId = dwSessionId;
        m_dwTimeStamp = dwTimeStamp;
        m_wDataFlag = wDataFlag;
    }
    uint32_t GetTimeStamp() const { return m_dwTimeStamp; }
    uint16_t GetDataFlag() const { return m_wDataFlag; }
    // Reads the record in pData without copying its packet: the fields as
    // SerializeFrom reads them, and where the packet lies in pData (its
    // data stays unset). False where SerializeFrom fails.
    bool ReadInPlace(const uint8_t* pData, uint32_t nLen, const uint8_t*& pPacket, uint32_t& dwPacketLen);

protected:
    uint32_t m_dwTimeStamp = 0;
    uint16_t m_wDataFlag = 0;

private:
    // The fields before the packet, and the packet's length.
    void ReadFields(TRVDataStream& ds, uint32_t& dwLen);
};

class CPSESendSyncPDU : public CRVNPduObject {
public:
    explicit CPSESendSyncPDU(uint16_t wVer = 1) : CRVNPduObject(wVer) {}
    int SerializeTo(TRVDataStream& ds) override;
    int SerializeFrom(TRVDataStream& ds) override;
    uint32_t GetArchiveSize() override { return 14; }
    void SetSyncTimeInfo(uint32_t dwSessionId, uint32_t dwSyncTime)
    {
        m_dwSessionId = dwSessionId;
        m_dwSyncTime = dwSyncTime;
    }
    uint32_t GetSessionId() const { return m_dwSessionId; }
    uint32_t GetSyncTime() const { return m_dwSyncTime; }

private:
    uint32_t m_dwSessionId = 0;
    uint32_t m_dwSyncTime = 0;
};

class CPSESendCachePDU : public CPSEDataPDU {
public:
    explicit CPSESendCachePDU(uint16_t wVer = 1) : CPSEDataPDU(wVer) { m_dwSessionId = APPSVR_PROTOCOLTYPE_RVN2_CACHE; }
    int SerializeTo(TRVDataStream& ds) override;
    int SerializeFrom(TRVDataStream& ds) override;
    uint32_t GetArchiveSize() override { return 22 + m_dwDataLen; }
    void SetCacheInfo(uint32_t dwCacheHandle, uint32_t dwGroupId)
    {
        m_dwCacheHandle = dwCacheHandle;
        m_dwGroupId = dwGroupId;
    }
    uint32_t GetCacheHandle() const { return m_dwCacheHandle; }
    uint32_t GetGroupId() const { return m_dwGroupId; }

private:
    uint32_t m_dwCacheHandle = 0;
    uint32_t m_dwGroupId = 0;
};

class CPSESendASPPDU : public CPSESendRawPDU {
public:
    explicit CPSESendASPPDU(uint16_t wVer = 1) : CPSESendRawPDU(wVer) {}
    ~CPSESendASPPDU() override { delete[] m_lpOptData; }
    int SerializeTo(TRVDataStream& ds) override;
    int SerializeFrom(TRVDataStream& ds) override;
    uint32_t GetArchiveSize() override { return 24 + m_dwDataLen + m_dwOptDataLen; }
    // Copies the bytes.
    void SetOptData(const void* pData, uint32_t dwLen);
    const uint8_t* GetOptData() const { return m_lpOptData; }
    uint32_t GetOptDataLen() const { return m_dwOptDataLen; }

private:
    uint32_t m_dwOptDataLen = 0;
    uint8_t* m_lpOptData = nullptr;
};

class CPSESendSAInfoPDU : public CRVNPduObject {
public:
    explicit CPSESendSAInfoPDU(uint16_t wVer = 2) : CRVNPduObject(wVer) {}
    ~CPSESendSAInfoPDU() override { delete[] m_pSessionInfo; }
    int SerializeTo(TRVDataStream& ds) override;
    int SerializeFrom(TRVDataStream& ds) override;
    uint32_t GetArchiveSize() override { return 14 + m_dwSessionInfoSize; }
    // Copies the bytes.
    void SetSessionInfo(uint32_t dwSessionId, const void* pInfo, uint32_t dwSize);
    uint32_t GetSessionId() const { return m_dwSessionId; }
    uint32_t GetInfoSize() const { return m_dwSessionInfoSize; }
    const uint8_t* GetSessionInfo() const { return m_pSessionInfo; }

private:
    uint32_t m_dwSessionId = 0;
    uint32_t m_dwSessionInfoSize = 0;
    uint8_t* m_pSessionInfo = nullptr;
};

class CPSESendCommonCachePDU : public CPSEDataPDU {
public:
    explicit CPSESendCommonCachePDU(uint16_t wVer = 2) : CPSEDataPDU(wVer) {}
    int SerializeTo(TRVDataStream& ds) override;
    int SerializeFrom(TRVDataStream& ds) override;
    uint32_t GetArchiveSize() override { return 33 + m_dwDataLen; }
    void SetCacheInfo(uint32_t dwSessionId, uint32_t dwTimeStamp, uint16_t wDataFlag,
                      uint32_t dwCacheHandle, uint32_t dwGroupId, uint32_t dwCacheId, uint8_t nAction)
    {
        m_dwSessionId = dwSessionId;
        m_dwTimeStamp = dwTimeStamp;
        m_wDataFlag = wDataFlag;
        m_dwCacheHandle = dwCacheHandle;
        m_dwGroupId = dwGroupId;
        m_dwCacheId = dwCacheId;
        m_nAction = nAction;
    }
    uint32_t GetTimeStamp() const { return m_dwTimeStamp; }
    uint16_t GetDataFlag() const { return m_wDataFlag; }
    uint32_t GetCacheHandle() const { return m_dwCacheHandle; }
    uint32_t GetGroupId() const { return m_dwGroupId; }
    uint32_t GetCacheId() const { return m_dwCacheId; }
    uint8_t GetAction() const { return m_nAction; }

private:
    uint32_t m_dwTimeStamp = 0;
    uint16_t m_wDataFlag = 0;
    uint32_t m_dwCacheHandle = 0;
    uint32_t m_dwGroupId = 0;
    uint32_t m_dwCacheId = 0;
    uint8_t m_nAction = 0;
};

class CPSESendRecordVersionPDU : public CRVNPduObject {
public:
    explicit CPSESendRecordVersionPDU(uint16_t wVer = 1) : CRVNPduObject(wVer) {}
    int SerializeTo(TRVDataStream& ds) override;
    int SerializeFrom(TRVDataStream& ds) override;
    // The characters plus 6, whatever framing the string adds.
    uint32_t GetArchiveSize() override { return 6 + uint32_t(m_strVersion.Len()); }
    void SetRecordVersion(const TRVString& s) { m_strVersion = s; }
    const TRVString& GetRecordVersion() const { return m_strVersion; }

private:
    TRVString m_strVersion;
};

class CRequestPSERawPDU : public CRVNPduObject {
public:
    explicit CRequestPSERawPDU(uint16_t wVer = 1) : CRVNPduObject(wVer) {}
    ~CRequestPSERawPDU() override { delete[] m_pFileInfoArray; }
    int SerializeTo(TRVDataStream& ds) override;
    int SerializeFrom(TRVDataStream& ds) override;
    uint32_t GetArchiveSize() override { return 14 + 12 * m_dwFileCount; }
    // Copies the array.
    void SetRequestInfo(uint32_t dwSessionId, uint32_t dwFileCount, const ReqFileInfo* pInfo);
    uint32_t GetSessionId() const { return m_dwSessionId; }
    uint32_t GetFileCount() const { return m_dwFileCount; }
    const ReqFileInfo* GetFileInfo() const { return m_pFileInfoArray; }

private:
    uint32_t m_dwSessionId = 0;
    uint32_t m_dwFileCount = 0;
    ReqFileInfo* m_pFileInfoArray = nullptr;
};

// A module's answer that it has no data for a window: the empty raw-data
// request, then, while the module skips, its readiness. Nothing without an
// engine face.
void RVNSendEmptyDataRequest(IRVNCCPSECtl* pCtl, uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime,
                             uint32_t dwEndTime, bool bSkipping);

// One serialised record waiting in a session buffer. It owns its bytes,
// kept with one zero byte after them.
class CPSEDataBlock {
public:
    explicit CPSEDataBlock(uint32_t dwSessionId) : m_dwSessionId(dwSessionId) {}
    CPSEDataBlock(uint32_t dwSessionId, uint32_t dwTimeStamp, uint32_t dwPduType, int32_t nEnd,
                  uint32_t dwLength, const void* pData);
    CPSEDataBlock(const CPSEDataBlock&) = delete;
    CPSEDataBlock& operator=(const CPSEDataBlock&) = delete;
    ~CPSEDataBlock() { delete[] m_pData; }

    // Takes the other block's numbers and a copy of its bytes, keeping its
    // own session id.
    CPSEDataBlock& Clone(const CPSEDataBlock& other);

    uint32_t m_dwSessionId = 0;
    uint32_t m_dwTimeStamp = 0;
    uint32_t m_dwPduType = 0;
    int32_t m_nEnd = 0;
    uint32_t m_dwLength = 0;
    uint8_t* m_pData = nullptr;

private:
    void CopyData(const void* pData, uint32_t dwLength);
};
