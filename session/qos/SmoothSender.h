// The smooth sender of one service: it hands blocks on at the service's
// throughput instead of in bursts, keeping the ones that come too early in
// a cache that a 10 ms timer drains as the allowance grows.
#pragma once

#include <list>

#include "session/qos/QoSInterface.h"
#include "session/qos/RateMeter.h"
#include "toolkit/CmTickPolicy.h"
#include "toolkit/CmTimerWrapperID.h"
#include "toolkit/TrvObject.h"

class CCmMessageBlock;

class CM_OS_EXPORT CSmoothSenderCacheNode
{
public:
    CSmoothSenderCacheNode(CCmMessageBlock* pData, DWORD dwTime) : m_pData(pData), m_dwTime(dwTime) {}
    virtual ~CSmoothSenderCacheNode() {}

    CCmMessageBlock* GetData() const { return m_pData; }
    DWORD GetTimeStamp() const { return m_dwTime; }

private:
    CCmMessageBlock* m_pData;
    DWORD m_dwTime;
};

class CM_OS_EXPORT CSmoothSender : public CCmTimerWrapperIDSink,
                                   public IDataForwardEx,
                                   public trv::CObject<CSmoothSender, CCmMutexNullSingleThread>
{
public:
    CSmoothSender(DWORD dwThroughput, IDataForward* pDataForward);
    ~CSmoothSender() override;

    void OnTimer(CCmTimerWrapperID* aId) override;

    // 0 when the block went on or was cached (the caller's block then reads
    // as consumed), 10019 when the cache is over its limit.
    CmResult ForwardData(CCmMessageBlock& aData, DWORD dwNow) override;
    CmResult SetOption(DWORD optCmd, void* optVal) override;
    CmResult GetOption(DWORD optCmd, void* optVal) override;
    CmResult Pause() override;
    CmResult UnPause() override;
    CmResult CreateSnapshot(BOOL) override { return CM_OK; }
    CmResult RecoverLatestSnapshot(BOOL) override { return CM_OK; }

    CmResult Start();
    // Sends waiting blocks from the front within the allowance; on return
    // dwDataLen holds what is left of it (never below 0).
    void SendFromBuffer(DWORD& dwDataLen, DWORD dwNow);

    // Read-only views for tests.
    DWORD GetCacheSize() const { return m_dwCaheSize; }
    size_t GetCachedBlocks() const { return m_CacheNodeList.size(); }
    BOOL IsStarted() const { return m_bStarted; }
    DWORD GetThroughput() const { return m_dwThroughput; }
    DWORD GetMaxCacheSize() const { return m_dwMaxCaheSize; }

private:
    // Bytes earned since the last send.
    DWORD Allowance(DWORD dwNow);
    // A value of option 1, 9, 25 or 26: taken when the last change through
    // the same limit is a second old or older.
    void UpdateLimited(low_ticker& limit, DWORD& dwField, DWORD dwValue);

    DWORD m_dwThroughput;
    IDataForward* m_pDataForward;
    std::list<CSmoothSenderCacheNode> m_CacheNodeList;
    DWORD m_dwCaheSize;
    DWORD m_dwMaxCaheSize;
    DWORD m_dwMinCaheSize;
    DWORD m_dwMaxDelay;
    DWORD m_dwMinOutput;
    DWORD m_dwLatestTick;
    // The rate of what the sender is offered: nothing feeds it, so it reads 0.
    CRateMeter<CDelayMeter> m_InputRate;
    CCmTimerWrapperID m_Timer;
    low_ticker m_ThroughputUpdateLimit;
    low_ticker m_CacheSizeUpdateLimit;
    DWORD m_nCount;
    BOOL m_bStarted;
    BOOL m_bPause;
};
