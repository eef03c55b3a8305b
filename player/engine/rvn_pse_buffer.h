// Per-session buffers of the engine: module records made ahead of time,
// kept in time order per session and released to the modules as the play
// clock reaches them.
#pragma once

#include <cstdint>
#include <map>

#include <mutex>

#include "player/engine/rvn_pse_play_ahead.h"

class CPSEDataBlock;
class IPSEDataParser;
class IPSESessBeginSink;

// What the buffers need of the engine application.
class IPSEBufferHost {
public:
    virtual ~IPSEBufferHost() {}
    virtual uint8_t GetWorkStatus() = 0;
    virtual int IsCCLoaded(uint32_t dwSessionId) = 0;
    virtual int IsPlayReady(uint32_t dwSessionId) = 0;
    // The empty end-of-skip notice to a session's module.
    virtual void NotifyCCBufferEnd(uint32_t dwSessionId) = 0;
    virtual int SendPDUToCC(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen,
                            const uint8_t* pData) = 0;
    // How far ahead of the clock blocks go out in play (ms).
    virtual uint32_t GetPlayLookAhead() { return kPlayLookAheadMs; }
    static constexpr uint32_t kPlayLookAheadMs = kPsePlayLookAheadMs;
};

class CRVNPSEBufferMgr;

class CPSEBuffer {
public:
    CPSEBuffer() = default;
    CPSEBuffer(const CPSEBuffer&) = delete;
    CPSEBuffer& operator=(const CPSEBuffer&) = delete;
    virtual ~CPSEBuffer() {}
    // Takes ownership of the block.
    virtual int PutData(const CPSEDataBlock* pBlock) = 0;
    virtual uint32_t GetSessionId() const = 0;
    virtual int IsEmpty() = 0;
};

class CPSESessionBuffer : public CPSEBuffer {
public:
    // In play, a block goes out once the clock is this close to its stamp.
    static constexpr uint32_t kPlayLookAhead = IPSEBufferHost::kPlayLookAheadMs;

    CPSESessionBuffer(CRVNPSEBufferMgr* pOwner, uint32_t dwSessionId) : m_pOwner(pOwner), m_dwSessionId(dwSessionId)
    {
    }
    ~CPSESessionBuffer() override;

    int PutData(const CPSEDataBlock* pBlock) override;
    uint32_t GetSessionId() const override { return m_dwSessionId; }
    int IsEmpty() override;

    void SetSkipReqEnd(int bEnd);
    void ClearBuffer();
    // Releases the blocks due at recording time dwTime.
    void CheckBufferData(uint32_t dwTime);
    // Hands every buffered time stamp, in order, to the sink; 0 for none.
    int CheckSessionBeginTime(IPSESessBeginSink* pSink);

private:
    void FreeBlocks();

    CRVNPSEBufferMgr* m_pOwner;
    uint32_t m_dwSessionId;
    // Equal stamps keep the order they were put in.
    std::multimap<uint32_t, const CPSEDataBlock*> m_blocks;
    // Held while a block is with the module, which may call back into the
    // engine and have data put into this buffer on the same thread.
    std::recursive_mutex m_lock;
    int m_bSkipReqEnd = 0;
};

class CPSEBufferFactory {
public:
    static CPSEBuffer* CreatePSESessionBuffer(CRVNPSEBufferMgr* pOwner, uint32_t dwSessionId);
};

class CRVNPSEBufferMgr {
public:
    explicit CRVNPSEBufferMgr(IPSEBufferHost* pApp) : m_pApp(pApp) {}
    CRVNPSEBufferMgr(const CRVNPSEBufferMgr&) = delete;
    CRVNPSEBufferMgr& operator=(const CRVNPSEBufferMgr&) = delete;
    ~CRVNPSEBufferMgr() { ClearBufferMap(); }

    void initialize(IPSEDataParser* pParser) { m_pParser = pParser; }
    IPSEBufferHost* GetApp() const { return m_pApp; }

    // The session's buffer, made when missing; null when it cannot be made.
    CPSEBuffer* CreateSessionBuffer(uint32_t dwSessionId);
    // Takes ownership of the block.
    void PutDataIntoBuffer(const CPSEDataBlock* pBlock);
    // Releases every registered session's blocks due at recording time dwTime.
    void CheckBufferData(uint32_t dwTime);
    // A block through the parser (0), or with command 2002 and no block the
    // end-of-skip notice (0); 1 otherwise.
    int HandleDataToCC(uint32_t dwSessionId, const CPSEDataBlock* pBlock, uint32_t nCtlCmd);
    int SendPDUToCC(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen, const uint8_t* pData);
    int IsEmptySession(uint32_t dwSessionId);
    void SetSkipReqEnd(uint32_t dwSessionId);
    int ParseSessionbeginTime(uint32_t dwSessionId);
    void ClearBufferData();
    void ClearBufferMap();

private:
    CPSESessionBuffer* Find(uint32_t dwSessionId);

    IPSEBufferHost* m_pApp;
    // Provider threads add buffers while the tick walks them: the map stays
    // locked for each whole use.
    std::recursive_mutex m_mapLock;
    std::map<uint32_t, CPSEBuffer*> m_buffers;
    IPSEDataParser* m_pParser = nullptr;
};
