// The local request manager: it answers the engine's play requests for one
// recording out of its data files (a saved-recording container, or the files
// cached online), sends the init data, serves ranges of raw data, applies
// cancels and saves the cache as a container; the process-wide controller
// ticks every manager every 30 ms. Also the request records it keeps.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "player/provider/CacheFileManager.h"
#include "player/provider/PlayDataFile.h"
#include "player/provider/RVN2PlayPDU.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTimerWrapperID.h"

class CRequest
{
public:
    // From a PDU of at least 3 bytes: its type and number; shorter ones are
    // traced and leave both 0.
    CRequest(DWORD aPduLen, const BYTE* aPdu);
    CRequest(BYTE aType, WORD aReqNum) : m_bReqType(aType), m_wReqNum(aReqNum) {}
    virtual ~CRequest() = default;

    CRequest(const CRequest&) = delete;
    CRequest& operator=(const CRequest&) = delete;

    BYTE m_bReqType = 0;
    WORD m_wReqNum = 0;
};

// The kept init request.
class CStaticReq : public CRequest
{
public:
    CStaticReq(DWORD aPduLen, const BYTE* aPdu) : CRequest(aPduLen, aPdu) {}
};

// One entry of a raw-data request.
class CStreamReq : public CRequest
{
public:
    // aEntry points at one 13-byte entry: session type, file id, offset, length.
    CStreamReq(BYTE aType, WORD aReqNum, const BYTE* aEntry);
    ~CStreamReq() override;

    BYTE m_bReading = 0;
    BYTE m_bSession = 0;
    DWORD m_dwFileID = 0;
    DWORD m_dwOffset = 0;  // as requested
    DWORD m_dwLength = 0;
    DWORD m_dwDataLen = 0;  // bytes held from m_pCur on
    BYTE* m_pBuffer = nullptr;
    BYTE* m_pCur = nullptr;
    DWORD m_dwCurOffset = 0;  // file offset of the next read
    DWORD m_dwLeftLen = 0;    // bytes still to read
    BYTE m_bDataReady = 0;
    BYTE m_bDataRequested = 0;
    // The container holds less of the file than the entry asks (cut short,
    // already told): its last piece ends where the file's bytes end.
    BYTE m_bCut = 0;
    // Tells this entry's read completions from those of a deleted entry.
    DWORD m_dwSerial = 0;
    // Download serving: the next read's length when the record at
    // m_dwCurOffset is longer than a piece (0: a piece).
    DWORD m_dwPieceLen = 0;
};

// A parsed cancel request; entries not parsed have no session types.
class CCancelReq : public CRequest
{
public:
    CCancelReq(DWORD aPduLen, const BYTE* aPdu);
    ~CCancelReq() override;

    DWORD m_dwReqCount = 0;
    tagCancelParam* m_pReqParam = nullptr;
};

// One piece of index (2) or static (3) data read for the init request.
class CInitInfo : public CRequest
{
public:
    CInitInfo(BYTE aType, WORD aReqNum) : CRequest(aType, aReqNum) {}
    ~CInitInfo() override;

    BYTE m_bSession = 0;
    DWORD m_dwFileID = 0;
    BYTE m_bFileType = 0;  // 1 index, 2 static
    DWORD m_dwDataLen = 0;  // bytes not yet sent
    BYTE* m_pCur = nullptr;
    BYTE* m_pBuffer = nullptr;
};

// Status codes the manager reports to its sink.
constexpr DWORD REQMGR_STATUS_NO_FILE_HANDLER = 3055;
constexpr DWORD REQMGR_STATUS_NO_WRITE_HANDLER = 3056;
constexpr DWORD REQMGR_STATUS_INIT_FAILED = 3058;

// Length of a play response's head: type, number, count 1, session, file
// id, end flag, data length.
constexpr DWORD REQMGR_RESPONSE_HEAD_LEN = 17;

// Receiver of everything the manager answers; a non-zero result of a
// OnDataReady means the response was not taken. Slot order as declared.
class IReqManagerSink
{
public:
    virtual void OnStatus(DWORD dwStatus) = 0;
    // The init-finished response.
    virtual int OnDataReady(DWORD dwLength, const BYTE* pData) = 0;
    // Every other response: dwTotalLen = 17 + dwDataLen.
    virtual int OnDataReady(DWORD dwTotalLen, const BYTE* pHead, DWORD dwDataLen, const BYTE* pData) = 0;

protected:
    ~IReqManagerSink() = default;
};

// Availability of raw data for paced serving.
class IDataRequestSink
{
public:
    // 0 when the range can be read now.
    virtual int CheckData(DWORD dwFileID, BYTE bFileType, DWORD dwOffset, DWORD dwLength, DWORD dwReserved) = 0;
    // Asks for the range to be fetched.
    virtual int RequestData(DWORD dwFileID, BYTE bFileType, DWORD dwOffset, DWORD dwLength) = 0;

protected:
    ~IDataRequestSink() = default;
};

// One cached file: its name inside the record directory and its describer.
struct RvnFileInfo1
{
    CCmString m_strFileName;
    tagFileDescriber m_Describer;
    BYTE m_bFlag = 0;
};

// First-in-first-out queue of owned request records.
template <class Req>
class CReqQueue
{
public:
    CReqQueue() : m_Cursor(m_ReqList.end()) {}
    ~CReqQueue() { RemoveAll(); }

    CReqQueue(const CReqQueue&) = delete;
    CReqQueue& operator=(const CReqQueue&) = delete;

    // Takes the record; null is traced and dropped.
    void Append(Req* pReq);
    bool IsEmpty() const { return m_ReqList.empty(); }
    size_t Size() const { return m_ReqList.size(); }
    // The first record; without bPeek the cursor moves to the one after it.
    Req* GetFirst(BYTE bPeek);
    Req* GetNext();
    bool Search(WORD wReqNum) const;
    // Deletes every record of the request number.
    void Modify(WORD wReqNum);
    void RemoveFirst();
    // Deletes the record when it is queued here.
    void Remove(Req* pReq);
    void RemoveAll();

    // The records in queue order, for walks that may delete as they go.
    std::vector<Req*> Snapshot() const;

    BYTE m_bSessionType = 0xFF;

private:
    using List = std::list<std::unique_ptr<Req>>;
    void Erase(typename List::iterator it);

    List m_ReqList;
    typename List::iterator m_Cursor;
};

class CPlayFileHandler;
class CWriteFileHandler;

class CRequestManager : public IFileOpSink
{
public:
    enum
    {
        Mode_Online = 0,
        Mode_Local = 1
    };
    enum
    {
        Cmd_OpenRawFile = 1,
        Cmd_SetFileList = 2,
        Cmd_OpenContainer = 3
    };

    static constexpr BYTE kFileIndex = 1;
    static constexpr BYTE kFileStatic = 2;
    static constexpr BYTE kFileRaw = 4;
    // Telephony's raw data are served as plain bytes; its file heads, of
    // this length, go with the init data.
    static constexpr DWORD kTelephonyHeadLen = 300;
    // Recording data files begin with this header.
    static constexpr DWORD kFileHeaderLen = 72;
    // A PDU shorter than this less 4 bytes carries no request number.
    static constexpr DWORD kMinReqLen = 7;

    static constexpr BYTE kQueueNum = 6;
    // Raw data are read in pieces of this many bytes (more for a record
    // longer than that) and answered up to the last whole record of each.
    static constexpr DWORD kStreamPiece = 1u << 20;
    // Paced serving reads at most this many bytes at a time.
    static constexpr DWORD kPacedPiece = 0x80000;
    // Batches of whole records in index, static and paced responses.
    static constexpr DWORD kBatchLimit = 8192;
    // Longer entries, and entries of length 0, are checked against the file.
    static constexpr DWORD kCheckedLength = 0xA00000;

    CRequestManager(int nMode, DWORD dwRecordID, IReqManagerSink* pSink, int bDownload,
                    IDataRequestSink* pDataRequestSink);
    virtual ~CRequestManager();

    CRequestManager(const CRequestManager&) = delete;
    CRequestManager& operator=(const CRequestManager&) = delete;

    // 1 opens the raw files of the file list, 2 takes a file list
    // (std::vector<RvnFileInfo1>*), 3 opens a container (a C path).
    int SetCommand(DWORD dwCommand, void* pData);
    // The bytes stay the caller's.
    int AppendReq(DWORD dwPduLen, const BYTE* pReqPdu);
    // One tick.
    int HandleRequest();

    DWORD GetFileVersion() const;
    DWORD GetCBTimeStamp() const;

    // Online cache writing.
    int WriteFileHead(const CCmString& strName, const tagFileDescriber& aDescriber, const BYTE* pHead,
                      DWORD dwHeadLen);
    int WriteFileData(BYTE bDataType, DWORD dwFileID, BYTE bFileType, const BYTE* pData, DWORD dwLength,
                      DWORD dwOffset);
    int DeleteAllFile();

    // Saves every cached file into one container at strPath.
    int BuildSvkFile(const CCmString& strPath);

    // Tags of the container's file entries (file type 4 for raw data and
    // static files, 1 for index files) and group entries; 0 when none fits.
    static WORD GetSessionTag(WORD wDataType, BYTE bFileType);
    static WORD GetMRFDIndexTAg(WORD wDataType);

    // Keeps the non-private static records at the front; their total length.
    // *pdwMisplacedAt, when given: 1 + the offset of the first private
    // record out of time order with its neighbours (a damaged head), or 0.
    static DWORD RemovePrivate(DWORD dwLength, BYTE* pData, DWORD* pdwMisplacedAt = nullptr);

    // What RepairRecords left out: dwSkipped bytes in all, the first at
    // dwFirstAt; bTail when the last span reached the end.
    struct RecordRepair
    {
        DWORD dwSkipped = 0;
        DWORD dwFirstAt = 0;
        bool bTail = false;
    };
    // Index (bIndex) or static records with their framing checked: where a
    // head is broken (its size runs past the data), the bytes up to the
    // first later place from which whole records reach exactly the end are
    // left out. The good records are kept in order at the front; their
    // total length.
    static DWORD RepairRecords(bool bIndex, BYTE* pData, DWORD dwLength, RecordRepair& aRepair);

    // Index (bIndex) or static data cut into batches of whole records of at
    // most 8192 bytes, one response each; stops at a refused response.
    // Returns the bytes consumed; bComplete once the closing response went.
    DWORD SendRecordBatches(bool bIndex, WORD wReqNum, BYTE bSession, DWORD dwFileID, DWORD dwLength,
                            const BYTE* pData, bool& bComplete);

    int SendResponse(BYTE bReqType, WORD wReqNum, BYTE bSessionType, DWORD dwFileID, BYTE bIsEnd, DWORD dwDataLen,
                     const BYTE* pData);

    // The oldest problem text for the user not yet taken (status 3090 told
    // of it); false when none is left.
    bool TakeProblem(std::string& text);
    // While a response is handed to the sink: whether its raw data end where
    // the container cuts their file short (told of already), so that the
    // record the end cuts is that cut and not damage of its own.
    bool IsSendingCut() const { return m_bSendingCut; }
    // What the user reads for a session type's data ("voice", ...).
    static std::string DataName(WORD wDataType);
    // The problem texts not yet taken, oldest first; the manager keeps none.
    std::deque<std::string> TakeAllProblems();

    // Whether a call into the manager is under way: its sink may be
    // answering, and whoever leaves the recording from there must not
    // delete the manager under that call (CRequestManagerCtrl::Retire).
    bool IsBusy() const { return m_nBusy > 0; }
    // Cuts the manager off from its sink for good: what it still has to say
    // is dropped, and its tick does nothing.
    void Detach();

    // IFileOpSink
    void OnFileOpStatus(CCacheFileManager::LinkType aLinkType, CCacheFileManager::OpType aOpType,
                        int32_t lResult) override;
    void OnDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo) override;

    // For tests and the transcript harness.
    int IsStreamReady() const { return m_bStreamReady; }
    WORD GetIndexPending() const { return m_wIndexPending; }
    WORD GetStaticPending() const { return m_wStaticPending; }
    size_t GetQueuedStreamCount() const;
    size_t GetReadsInFlight() const { return m_ReadOrder.size(); }
    const std::vector<tagFileDescriber>& GetFileDesc() const { return m_FileDesc; }
    const std::vector<RvnFileInfo1>& GetCacheFiles() const { return m_CacheFiles; }

private:
    // Marks a call into the manager for its whole length.
    class BusyGuard
    {
    public:
        explicit BusyGuard(CRequestManager& m) : m_rManager(m) { ++m_rManager.m_nBusy; }
        ~BusyGuard() { --m_rManager.m_nBusy; }
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;

    private:
        CRequestManager& m_rManager;
    };

    // A file of the recording for the init reads: its describer and, online,
    // its cache file's name.
    struct FileRef
    {
        const tagFileDescriber* pDescriber;
        const CCmString* pName;
    };
    // A read of init data about to start.
    struct InitRead
    {
        tagDataInfo info;
        DWORD dwOffset;
        const CCmString* pName;  // online: the file to open first
        const tagFileDescriber* pDescriber;
        WORD* pCounter;
    };
    // A stream read under way, in the order the reads were issued.
    struct StreamRead
    {
        DWORD dwSerial;
        BYTE bSession;
        WORD wReqNum;
        DWORD dwFileID;
    };
    // A group of container files of one data type.
    struct SessionInfo
    {
        WORD m_wGroupType = 0;
        WORD m_wFileCount = 0;
        std::vector<WORD> m_FileIndexes;
    };

    int AppendInitReq(DWORD dwPduLen, const BYTE* pReqPdu);
    int AppendStreamReq(DWORD dwPduLen, const BYTE* pReqPdu);
    int AppendCancelReq(DWORD dwPduLen, const BYTE* pReqPdu);
    int OpenRawFile();

    // Init data.
    int ReadLocalStatic();
    int ReadOnlineStatic();
    int StartInitReads(bool bOnline);
    void OnInitDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo, bool bHead);
    // Raw-data files without their index, and a document cache without the
    // documents' index, are named as problems.
    void NoteMissingIndexes(const std::vector<FileRef>& files);
    void HandleInitQueue();
    void SendInitFinished();

    // Stream data.
    CReqQueue<CStreamReq>* FindStreamQueue(BYTE bSession);
    void HandleCancelQueue();
    void HandleStreamQueue();
    void HandleDownloadQueue(CReqQueue<CStreamReq>& aQueue);
    void HandlePacedQueue(CReqQueue<CStreamReq>& aQueue);
    // Issues the entry's next read; a read that cannot be issued leaves the
    // entry nothing to read. Non-zero when no buffer could be had (the
    // entry waits for a later tick).
    int ReadStreamData(CStreamReq& aReq);
    // Sends the held piece of the entry heading its queue (an empty response
    // when it has none); -1 refused, 1 sent and the entry done, else 0.
    int SendStreamPiece(CReqQueue<CStreamReq>& aQueue, CStreamReq& aReq);
    // Sends and reads for the entries at the head of the queue, in order.
    void PumpStreamHead(CReqQueue<CStreamReq>& aQueue);
    bool IsLastOfRequest(CReqQueue<CStreamReq>& aQueue, const CStreamReq& aReq) const;
    void OnStreamDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo);
    int HandleStreamReq(CStreamReq& aReq);
    int SendNValidPacket(int nMax, CStreamReq& aReq, DWORD& dwConsumed);
    int SendNTelphonePacket(int nMax, CStreamReq& aReq, DWORD& dwConsumed);
    void OnRawDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo, CStreamReq& aReq);
    static int GetDisposeNum(BYTE bSession);

    // Container building.
    int WriteSvkFileHeader(DWORD hFile, const tagSVKFileHeader& aHeader);
    int WriteMRFD(DWORD hFile, const tagSVKMRFD& aEntry, DWORD& dwOffset);
    int MoveData(DWORD hFile, const tagFileDescriber& aFile, DWORD& dwOffset);
    int WriteFileEntry(DWORD hFile, size_t nFile, WORD wTag, DWORD dwSequence, DWORD& dwEntryOffset,
                       DWORD& dwDataOffset);
    void ReportStatus(DWORD dwStatus);
    // "The voice (file 20 in meeting.svk)", or "The index of the ...".
    std::string FileText(WORD wDataType, DWORD dwFileID, bool bIndex) const;
    // "in meeting.svk": the container by its name alone; empty online.
    std::string ContainerName() const;
    // What a problem text says of a file.
    enum ProblemCause
    {
        kProblemMissing,  // data the file does not hold
        kProblemDamaged   // bytes that do not hold whole records
    };
    // Keeps a problem text for the user and tells the sink (status 3090);
    // each cause is spoken of once for each file (its index, static and
    // raw-data files apart).
    void NoteProblem(DWORD dwFileID, BYTE bFileType, ProblemCause eCause, const std::string& text);
    // Data of a file that the recording does not hold: asked for dwAsked
    // bytes at dwOffset, dwGot were there.
    void NoteMissingData(WORD wDataType, DWORD dwFileID, DWORD dwOffset, DWORD dwAsked, DWORD dwGot);

    int m_nMode;
    int m_bDownload;
    DWORD m_dwRecordID;
    CReqQueue<CCancelReq> m_CancelQueue;
    BYTE m_bQueueNum = kQueueNum;
    CReqQueue<CStreamReq> m_StreamQueue[kQueueNum];
    IReqManagerSink* m_pSink;
    CPlayFileHandler* m_Filehandle = nullptr;
    CWriteFileHandler* m_pWriteHandle = nullptr;
    std::unique_ptr<CStaticReq> m_pStaticReq;
    std::vector<tagFileDescriber> m_FileDesc;
    std::unique_ptr<std::vector<RvnFileInfo1>> m_FileList;
    std::vector<RvnFileInfo1> m_CacheFiles;
    WORD m_wIndexPending = 0;
    WORD m_wStaticPending = 0;
    int m_bStreamReady = 0;
    int m_bFileOpened = 0;
    CReqQueue<CInitInfo> m_InitQueue;
    int m_bInitActive = 0;
    WORD m_wInitReqNum = 0;
    IDataRequestSink* m_pDataRequestSink;

    DWORD m_dwNextSerial = 0;
    bool m_bSendingCut = false;
    std::deque<StreamRead> m_ReadOrder;
    // Telephony heads of the init under way: request number and file id.
    std::vector<std::pair<WORD, DWORD>> m_HeadReads;
    // The first failure of a container build after its file was opened.
    int m_nBuildResult = 0;
    // The container's path (local mode), for the problem texts.
    std::string m_strContainer;
    std::deque<std::string> m_Problems;
    std::set<std::tuple<DWORD, BYTE, int>> m_ProblemFiles;
    int m_nBusy = 0;
    bool m_bDetached = false;
};

// Drives every request manager of the process on one 30 ms timer.
class CRequestManagerCtrl : public CCmTimerWrapperIDSink
{
public:
    static CRequestManagerCtrl* Instance();
    static void CleanupOnlyOne();

    void OnTimer(CCmTimerWrapperID* aId) override;
    ~CRequestManagerCtrl() override;

    void Append(CRequestManager* pReqManager);
    void Remove(CRequestManager* pReqManager);
    // Takes the manager off the list and deletes it; one with a call under
    // way (the engine leaving from inside its answer) is cut off from its
    // sink and deleted once that call has returned, at the end of the tick.
    void Retire(CRequestManager* pReqManager);
    // Takes every manager off the list and deletes each one once.
    void RemoveAll();
    int StartTimer();
    int EndTimer();
    void HandleReqManager();

    bool IsTimerStarted() const { return m_bTimerStarted != 0; }
    size_t GetManagerCount() const { return m_ReqManagerList.size(); }
    size_t GetRetiredCount() const { return m_Retired.size(); }

    static constexpr long kTickMicroseconds = 30000;

private:
    CRequestManagerCtrl();
    // Deletes the retired managers whose calls have returned.
    void DeleteRetired();

    std::list<CRequestManager*> m_ReqManagerList;
    std::vector<CRequestManager*> m_Retired;
    int m_bTimerStarted = 0;
    CCmTimerWrapperID m_Timer;

    static CRequestManagerCtrl* s_pInstance;
};

#include "player/provider/RequestManager.inl"
