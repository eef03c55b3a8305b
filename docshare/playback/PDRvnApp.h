// The module's recorded-data player: the playback engine's sink for the
// recorded document-share data and the framework's play control. It turns
// index records into interpreters for the timeline player, follows play
// commands and buffer reports, asks the engine for the shared data the
// records need, keeps what arrives, and stands in for the conference node
// controller the viewer's remote view talks to.
#pragma once

#include "docshare/playback/ArmNodeController.h"
#include "docshare/playback/PDRvnPlayer.h"
#include "docshare/playback/PDShareDataMgr.h"
#include "docshare/playback/RVNRecords.h"
#include "docshare/viewer/IRVNDocView.h"
#include "player/framework/rvn_pfw_interface.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// One cache index record with the file it came in.
struct CRVNCacheIndexItem {
    uint32_t m_nFileID;
    CRVNCacheIndexRecord m_oCacheIndexRecord;
};

// One file area of a shared data block, and the sink waiting for it.
struct CPDCacheMapItem {
    uint32_t m_nFileID;
    uint32_t m_nFileOffset;
    uint32_t m_nLength;
    IArmSharedDataSink* m_pSink;
};

// Engine PDU types and sessions the module takes.
enum : uint32_t {
    PD_SESSION_DOCSHARE = 6,
    PD_SESSION_CACHE = 99,
    PD_PSE_INIT = 1001,
    PD_PSE_USER = 1003,
    PD_PSE_RAW = 1004,
    PD_PSE_SYNC = 1005,
    PD_PSE_CACHE = 1006,
    PD_PSE_REQUEST = 1100,
    // The control of a delivery that ends the data of a seek.
    PD_PSE_SEEK_END = 2002,
    // Statuses beyond the player's: a seek under way.
    PD_APP_SEEKING = 5,
};

class CPDRvnApp : public IRVNPlayCCCtl,
                  public IRVNCCPSESink,
                  public IRVNPlaySink,
                  public CArmIdleNodeController,
                  public IPDRvnPlayerSink {
public:
    // The timeline player's timer runs on the clock (the wall clock for none).
    explicit CPDRvnApp(IRVNClock* pClock = nullptr);
    ~CPDRvnApp() override;
    CPDRvnApp(const CPDRvnApp&) = delete;
    CPDRvnApp& operator=(const CPDRvnApp&) = delete;

    // IRVNPlayCCCtl
    RVNBOOL HandlePlayCmd(uint32_t nCommand, uint32_t nTime) override;
    // Id 5: the engine's buffer level in percent pauses (below 100) and
    // resumes playback.
    RVNBOOL HandleCtlInfo(uint32_t nID, uintptr_t nValue, uint32_t nSize, uint8_t* pData) override;

    // Binds the engine and the framework; the two facets go out. 1 when
    // both outputs were given.
    virtual uint8_t Initialize(uint32_t nSessionID, IRVNCCPSECtl* pEngine, IRVNPlayCCSink* pFramework,
                               IRVNCCPSESink** ppSink, IRVNPlayCCCtl** ppCtl);

    // IRVNCCPSESink
    uint32_t NotifyRequestData(uint32_t nRequestID, uint32_t nSessionID, uint32_t nStart, uint32_t nEnd,
                               RVNBOOL bDownload) override;
    uint32_t OnDataIndication(uint32_t nSessionID, uint32_t nControl, uint32_t nPduType, uint32_t nLength,
                              const uint8_t* pData) override;
    void SetCurPlayTime(uint32_t) override {}

    // IRVNPlaySink: the timeline player starts on the view, and the view's
    // remote view attaches to this node controller.
    uint8_t AttachDocView(IRVNDocView& view) override;
    // Shared data that do not read: the user hears of each page once, and
    // once of the document's shared objects.
    void OnDataDamaged(DWORD dwDocID, int nPageNo) override;
    void OnPageNotKept(DWORD dwDocID, int nPageNo) override;
    // The drawing library lpszLibrary did not start: the viewer draws on
    // without it, and the user hears of it once.
    void OnDrawingLibraryMissing(const char* lpszLibrary);

    // IPDRvnPlayerSink: notice 1 to the framework.
    void OnNotifyInfo(uint8_t bShow) override;

    // IArmNodeController: what the replay needs answers; the rest is 0.
    // A copy goes to the timeline player, which drops it (a replay sends
    // nothing); 0 for no data.
    int32_t ApeSendData(ArmHandle, uint32_t nChannel, int16_t nPriority, const uint8_t* pData, uint32_t nLength,
                        int32_t, uint32_t) override;
    // The short form: the second buffer is not sent; ApeSendData's answer.
    using IArmNodeController::ApeSendDataEx;
    virtual int32_t ApeSendDataEx(ArmHandle hApe, uint32_t nChannel, int16_t nPriority, const uint8_t* pData,
                                  uint32_t nLength, const uint8_t* pData2, uint32_t nLength2, int32_t bUniform);
    // Neither is used by a replay: 0.
    int32_t AllocNameHandle(const char*, ArmHandle*) override { return 0; }
    int32_t ApeRequestSharedDataEx(ArmHandle, uint32_t, uint32_t, IArmSharedDataSink*) override { return 0; }
    // The stored block at once, else the sink waits for its request.
    int32_t ApeRequestSharedData(ArmHandle, uint32_t nID, IArmSharedDataSink* pSink) override;
    int32_t ApeRequestSharedDataFirst(ArmHandle, uint32_t nID) override;

    // Holds playback until the object's shared data is there.
    uint8_t Block(uint32_t nDoc, uint32_t nPage, uint32_t nObject) override;
    void UnBlock() override { OnSyncReady(); }

    uint32_t ParserIndexCallBack(CPDPduIntp* pIntp, int32_t nParam);
    uint32_t ParserCacheIndexCallBack(CRVNCacheIndexRecord& rec, int32_t nFileID);

    CPDRvnPlayer& GetPlayer() { return m_oPlayer; }
    uint32_t GetStatus() const { return m_nStatus; }
    uint32_t GetCurPlayTime() const { return m_nCurPlayTime; }
    uint32_t GetRecordStartTime() const { return m_nRecordStartTime; }
    uint32_t GetRecordEndTime() const { return m_nRecordEndTime; }
    bool IsSyncBlocked() const { return m_bSyncBlock != 0; }
    bool IsSkipBlocked() const { return m_bSkipBlock != 0; }
    bool IsBuffering() const { return m_bBuffering != 0; }
    const std::multimap<uint32_t, CPDCacheMapItem>& GetServerCacheMap() const { return m_oServerCacheMap; }
    CPDShareDataMgr& GetShareDataMgr() { return m_oShareDataMgr; }

    // Asks the engine for the file areas of the ids over [start, end], in
    // requests of at most 255 areas over proportional parts of the range;
    // 1 when a request went out.
    uint8_t RequestShareDataToServer(uint32_t nRequestID, uint32_t nPduSessionID, uint32_t nStart, uint32_t nEnd,
                                     const std::vector<uint32_t>& ids);

private:
    void Resume(uint32_t t);
    void Clear();
    void OnSyncWait();
    void OnSyncReady();
    void OnSkipWait();
    void OnSkipReady();
    uint32_t AllocRequestId(uint32_t nID);
    void SendEmptyRequest(uint32_t nRequestID, uint32_t nStart, uint32_t nEnd);
    // Requests one id on demand (session 6, a zero-length range).
    void RequestOne(uint32_t nID);
    // The stored block of the id to the sink; false when it is not stored.
    bool DeliverStored(uint32_t nID, IArmSharedDataSink& sink);
    // A block that arrived without data (lost in the recording): its sinks
    // hear kDvSharedDataDamaged, now and when they ask again, and name
    // what it held.
    uint32_t OnDamagedBlock(uint32_t nID);
    // A cache record lost with its block's handle: the block is the first
    // one asked for that has not come (the engine reads the areas in the
    // order asked), and the page waiting for it is named; where none is
    // known, the line says so. Nothing else changes: the block stays asked
    // for.
    uint32_t OnUnreadBlock();
    // m_aRequestOrder without the blocks at its front that came.
    void DropArrivedRequests();
    // A text for the framework's problem dialog.
    void ReportProblem(const std::string& text);

    uint32_t OnIndexDataReady(uint32_t nControl, uint32_t nLength, const uint8_t* pData);
    uint32_t OnUserIndication(uint32_t nControl, uint32_t nLength, const uint8_t* pData);
    uint32_t OnSyncIndication(uint32_t nControl, uint32_t nLength, const uint8_t* pData);
    // Raw data of the document share: nothing is done with them.
    uint32_t OnRawDataReady(uint32_t, uint32_t, const uint8_t*) { return 0; }
    uint32_t OnCacheIndexDataReady(uint32_t nControl, uint32_t nLength, const uint8_t* pData);
    uint32_t OnCacheIndexDataEnd();
    uint32_t OnCacheDataReady(uint32_t nControl, uint32_t nLength, const uint8_t* pData);

    uint32_t m_nPduIndex = 0;
    uint32_t m_nStatus = 0;
    uint32_t m_nOldStatus = 0;
    uint32_t m_nRecordStartTime = 0;
    uint32_t m_nRecordEndTime = 0;
    uint32_t m_nCurPlayTime = 0;
    uint32_t m_nLastRequestTime = 0;
    IRVNPlayCCSink* m_pPFWSink = nullptr;
    IRVNCCPSECtl* m_pPSECtrl = nullptr;
    CPDShareDataMgr m_oShareDataMgr;
    std::multimap<uint32_t, CPDCacheMapItem> m_oServerCacheMap;
    std::vector<CRVNCacheIndexItem> m_aCacheIndex;
    std::set<uint32_t> m_oSkipRequestSet;
    std::set<uint32_t> m_oRequestSet;
    // The ids of m_oRequestSet in the order they were asked for (those
    // that came since are passed over), and the sink that asked last.
    std::deque<uint32_t> m_aRequestOrder;
    IArmSharedDataSink* m_pLastDataSink = nullptr;
    bool m_bUnknownBlockTold = false;
    CPDRvnPlayer m_oPlayer;
    uint8_t m_bSkipBlock = 0;
    uint8_t m_bSyncBlock = 0;
    uint8_t m_bBuffering = 0;
    // The damaged data the user was told of: document and page (-1 the
    // shared objects); and whether of blocks the cache index lacks.
    std::set<std::pair<uint32_t, int>> m_oDamagedTold;
    bool m_bDrawingLibraryTold = false;
    bool m_bDamagedIndexTold = false;
    bool m_bPageNotKeptTold = false;
    bool m_bUnlistedBlockTold = false;
    std::set<uint32_t> m_oDamagedBlocks;
    bool m_bMissingBlocksTold = false;
};
