// The play protocol: the messages exchanged with the recording server and,
// in the same layouts, between the playback engine and the local request
// manager. Every multi-byte field is little-endian, packed, written and read
// field by field.
#pragma once

#include <cstdint>

#include "player/provider/PlayDataFile.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmMessageBlock.h"

enum
{
    RVN2_PLAY_DATA_BASE = 0,  // a PDU object whose decode failed
    RVN2_PLAY_DATA_INIT = 1,
    RVN2_PLAY_DATA_INDEX = 2,
    RVN2_PLAY_DATA_STATIC = 3,
    RVN2_PLAY_DATA_RAW = 4,
    RVN2_PLAY_DATA_FILEDESC = 5,
    RVN2_PLAY_DATA_CANCEL = 6,
    RVN2_PLAY_DATA_STATUS = 7,
    RVN2_PLAY_DATA_INITSTATUS = 8,
};

// A file list that cannot be used.
constexpr int32_t RVN2_PDU_LIST_UNUSABLE = 10001;
// Session type of a request entry that needs nothing more.
constexpr BYTE RVN2_SESSION_FINISHED = 0xFF;

// Fixed sizes of the layouts.
constexpr DWORD RVN2_REQ_HEAD_LEN = 7;        // type, number, count
constexpr DWORD RVN2_RAW_REQ_ENTRY_LEN = 13;  // session, file id, offset, length
constexpr DWORD RVN2_RESP_ENTRY_HEAD_LEN = 10;  // session, file id, end flag, length

class IBasePacket
{
public:
    IBasePacket() = default;
    virtual ~IBasePacket();

    IBasePacket(const IBasePacket&) = delete;
    IBasePacket& operator=(const IBasePacket&) = delete;

    BYTE GetType() const { return m_bType; }
    DWORD GetPDULength() const { return m_dwPDULength; }
    CCmMessageBlock* GetPDUData() const { return m_pPDUData; }

protected:
    // Replaces the held encoding with aMb (owned), aLen bytes long.
    void KeepPDU(CCmMessageBlock* aMb, DWORD aLen);

    BYTE m_bType = RVN2_PLAY_DATA_BASE;
    DWORD m_dwPDULength = 0;
    CCmMessageBlock* m_pPDUData = nullptr;
};

// Init request to the server (type 1): the type and the request number.
class CInitRequest : public IBasePacket
{
public:
    explicit CInitRequest(WORD aReqNum);
};

// Frees each entry's owned bytes (the member aBytes), then the entries.
template <class Param, class Byte>
void RVN2FreeEntries(Param*& aParams, DWORD aCount, Byte* Param::*aBytes)
{
    if (!aParams)
        return;
    for (DWORD i = 0; i < aCount; ++i)
        delete[] (aParams[i].*aBytes);
    delete[] aParams;
    aParams = nullptr;
}

struct tagRawDataParam
{
    BYTE m_bSession = 0;  // RVN2_SESSION_FINISHED when done
    DWORD m_dwFileID = 0;
    DWORD m_dwOffset = 0;  // next file offset still wanted
    DWORD m_dwLength = 0;  // bytes still wanted
};

// Raw-data request (type 4): decoded from the engine's PDU, encoded with its
// outstanding entries towards the server.
class CRawDataRequest : public IBasePacket
{
public:
    explicit CRawDataRequest(CCmMessageBlock& aMb);
    ~CRawDataRequest() override;

    // The request with its outstanding entries, also kept as the PDU data
    // (the caller frees the returned chain); null without an entry array.
    CCmMessageBlock* Encode();

    WORD GetReqNum() const { return m_wReqNum; }
    void SetReqNum(WORD aReqNum) { m_wReqNum = aReqNum; }
    DWORD GetReqCount() const { return m_dwReqCount; }
    tagRawDataParam* GetParam() const { return m_pReqParam; }
    // Sum of every entry's offset, finished entries included.
    DWORD GetRealTotalOffset() const;

    DWORD m_dwRealTotalOffset = 0;

private:
    WORD m_wReqNum = 0;
    DWORD m_dwReqCount = 0;
    tagRawDataParam* m_pReqParam = nullptr;
};

struct tagCancelParam
{
    WORD m_wReqNum = 0;
    BYTE m_bSessionCount = 0;
    BYTE* m_pSessions = nullptr;
};

// Cancel request (type 6), decode side.
class CCancelRequest : public IBasePacket
{
public:
    explicit CCancelRequest(CCmMessageBlock& aMb);
    ~CCancelRequest() override;

    WORD GetReqNum() const { return m_wReqNum; }
    DWORD GetReqCount() const { return m_dwReqCount; }
    tagCancelParam* GetParam() const { return m_pReqParam; }

private:
    WORD m_wReqNum = 0;
    DWORD m_dwReqCount = 0;
    tagCancelParam* m_pReqParam = nullptr;
};

// Init status (type 8), encode side: type, status, status.
class CSetInitStatus : public IBasePacket
{
public:
    explicit CSetInitStatus(BYTE aStatus);

    BYTE m_bStatus;
};

// Play status (type 7), decode side.
class CPlayStatusPDU : public IBasePacket
{
public:
    explicit CPlayStatusPDU(CCmMessageBlock& aMb);
    DWORD GetStatus() const { return m_dwStatus; }

private:
    DWORD m_dwStatus = 0;
};

struct tagResponseParam
{
    BYTE m_bSession = 0;
    DWORD m_dwFileID = 0;
    BYTE m_bEnd = 0;
    DWORD m_dwLength = 0;
    BYTE* m_pData = nullptr;
};

// The shared layout of index, static and raw data responses, decode side.
class CDataResponse : public IBasePacket
{
public:
    ~CDataResponse() override;

    WORD GetReqNum() const { return m_wReqNum; }
    DWORD GetReqCount() const { return m_dwReqCount; }
    tagResponseParam* GetParam() const { return m_pReqParam; }

protected:
    explicit CDataResponse(CCmMessageBlock& aMb);

private:
    WORD m_wReqNum = 0;
    DWORD m_dwReqCount = 0;
    tagResponseParam* m_pReqParam = nullptr;
};

class CIndexResponse : public CDataResponse
{
public:
    explicit CIndexResponse(CCmMessageBlock& aMb) : CDataResponse(aMb) {}
};

class CStaticResponse : public CDataResponse
{
public:
    explicit CStaticResponse(CCmMessageBlock& aMb) : CDataResponse(aMb) {}
};

class CRawDataResponse : public CDataResponse
{
public:
    explicit CRawDataResponse(CCmMessageBlock& aMb) : CDataResponse(aMb) {}
};

struct FileListNode
{
    tagFileDescriber m_Describer;
    WORD m_wHeaderLen = 0;
    BYTE* m_FileHeader = nullptr;
    WORD m_wNameLen = 0;
    char* m_szFileName = nullptr;  // NUL-terminated
};

// File list response (type 5), decode side.
class CFileListResponse : public IBasePacket
{
public:
    CFileListResponse() = default;
    ~CFileListResponse() override;

    // 0, or RVN2_PDU_LIST_UNUSABLE; the nodes decoded so far stay owned.
    int32_t Decode(CCmMessageBlock& aMb);

    BYTE GetFileNodeCount() const { return m_bFileCount; }
    FileListNode* GetFileNodeList() const { return m_pFileList; }

private:
    void FreeList();

    BYTE m_bFileCount = 0;
    FileListNode* m_pFileList = nullptr;
};
