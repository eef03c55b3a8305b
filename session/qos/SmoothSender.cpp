// The smooth sender.
#include "session/qos/SmoothSender.h"

#include "session/qos/QoSTrace.h"
#include "toolkit/CmMessageBlock.h"

namespace {

// Paces blocks by an allowance of bytes that grows with the time since the last send. ForwardData
// first lets waiting blocks spend the allowance, then passes the new block straight on if none
// wait and enough is left, and otherwise caches a duplicate. OnTimer drains the cache between
// calls through the same SendFromBuffer, and stops itself after a long empty spell. Both paths
// share m_dwLatestTick, which each send moves to the present, so the same time is not paid out
// twice.
const DWORD kTickMs = 10;
const DWORD kStopAfterEmptyTicks = 200;
// The in-time blocks one call sends at most.
const int kBatch = 5;

}  // namespace

// The cache limit starts at one second of throughput. A null pDataForward is only asserted here,
// so the methods that use the pointer test it again.
CSmoothSender::CSmoothSender(DWORD dwThroughput, IDataForward* pDataForward)
    : m_dwThroughput(dwThroughput),
      m_pDataForward(pDataForward),
      m_dwCaheSize(0),
      m_dwMaxCaheSize(dwThroughput),
      m_dwMinCaheSize(dwThroughput),
      m_dwMaxDelay(500),
      m_dwMinOutput(dwThroughput >> 2),
      m_dwLatestTick(QoSNowMs()),
      m_InputRate(0, 0.5f, 0.5f),
      m_nCount(0),
      m_bStarted(FALSE),
      m_bPause(FALSE)
{
    if (!pDataForward)
        QOS_ASSERT_TEXT("pDataForward");
    CM_INFO_TRACE_THIS("CSmoothSender::CSmoothSender Throughput = "
                       << dwThroughput << ", pDataForward = " << static_cast<const void*>(pDataForward));
}

CSmoothSender::~CSmoothSender()
{
    CM_INFO_TRACE_THIS("CSmoothSender::~CSmoothSender()");
    // Blocks still waiting are freed without being sent; the cache owns them because ForwardData
    // stores duplicates.
    for (CSmoothSenderCacheNode& node : m_CacheNodeList) {
        if (node.GetData())
            node.GetData()->DestroyChained();
    }
    m_Timer.Cancel();
}

// At 100000 bytes per second, 10 ms earn 1000 bytes. The tick is not moved by a normal read, so an
// allowance too small to use keeps growing until a send. A clock that went back, or a gap of over
// 1000 ms, restarts the count at 0, so a long idle time does not turn into a burst.
DWORD CSmoothSender::Allowance(DWORD dwNow)
{
    if (m_dwLatestTick > dwNow || dwNow - m_dwLatestTick > 1000) {
        m_dwLatestTick = dwNow;
        return 0;
    }
    const uint64_t nEarned = static_cast<uint64_t>(m_dwThroughput) * (dwNow - m_dwLatestTick) / 1000;
    // At most a second's worth: it fits 32 bits.
    return static_cast<DWORD>(nEarned);
}

CmResult CSmoothSender::Start()
{
    // One schedule at a time: callers may call Start freely, and OnTimer clears the flag when it
    // cancels the timer.
    if (m_bStarted)
        return CM_OK;
    m_bStarted = TRUE;
    return m_Timer.Schedule(this, CCmTimeValue(0, kTickMs * 1000), 0);
}

CmResult CSmoothSender::ForwardData(CCmMessageBlock& aData, DWORD dwNow)
{
    // New traffic restarts the count of empty ticks, which keeps the timer running.
    m_nCount = 0;
    if (!m_CacheNodeList.empty())
        Start();
    const DWORD dwLen = aData.GetChainedLength();
    DWORD dwAllowance = Allowance(dwNow);
    if (!m_CacheNodeList.empty() && dwAllowance != 0)
        SendFromBuffer(dwAllowance, dwNow);

    // What the waiting blocks left of the allowance; it is spent once.
    if (m_CacheNodeList.empty() && (dwLen >> 1) < dwAllowance) {
        if (!m_pDataForward) {
            QOS_ASSERT_TEXT("m_pDataForward");
            return CM_ERROR_FAILURE;
        }
        m_pDataForward->ForwardData(aData, dwNow);
        m_dwLatestTick = dwNow;
        return CM_OK;
    }
    // The size is tested before the new block is added, so the cache can end up above its limit by
    // that one block. On refusal the caller's block is left unread.
    if (m_dwCaheSize > m_dwMaxCaheSize) {
        CM_WARNING_TRACE_THIS("CSmoothSender::ForwardData already overflow the capacity of the buffer, m_dwCaheSize = "
                              << m_dwCaheSize << ", m_dwMaxCaheSize = " << m_dwMaxCaheSize
                              << ", Cache list size = " << static_cast<DWORD>(m_CacheNodeList.size()));
        return CM_ERROR_QOS_CACHE_FULL;
    }
    CCmMessageBlock* pDup = aData.DuplicateChained();
    if (!pDup)
        return CM_ERROR_OUT_OF_MEMORY;
    m_CacheNodeList.emplace_back(pDup, dwNow);
    // Must follow the duplication, so that the cached copy still has all dwLen bytes.
    aData.AdvanceChainedReadPtr(dwLen);
    m_dwCaheSize += dwLen;
    // A block cached into an empty cache must not wait for the next caller.
    Start();
    return CM_OK;
}

void CSmoothSender::SendFromBuffer(DWORD& dwDataLen, DWORD dwNow)
{
    if (!m_pDataForward) {
        QOS_ASSERT_TEXT("m_pDataForward");
        return;
    }
    // Signed, since the last block may cost more than is left. With 1600 bytes and blocks of 1000,
    // the first leaves 600, the second leaves -400, and the third waits unless it is overdue.
    int64_t nLeft = static_cast<int32_t>(dwDataLen);
    int nSent = 0;
    bool bTraced = false;
    while (!m_CacheNodeList.empty()) {
        CSmoothSenderCacheNode& node = m_CacheNodeList.front();
        CCmMessageBlock* pData = node.GetData();
        if (!pData) {
            m_CacheNodeList.pop_front();
            continue;
        }
        const int64_t nLen = static_cast<int32_t>(pData->GetChainedLength());
        const DWORD dwDelay = dwNow - node.GetTimeStamp();
        // A block older than m_dwMaxDelay goes out whatever the allowance, which bounds the wait
        // at low throughput.
        if (nLen / 2 >= nLeft && dwDelay <= m_dwMaxDelay)
            break;
        ++nSent;
        m_pDataForward->ForwardData(*pData, dwNow);
        pData->DestroyChained();
        m_CacheNodeList.pop_front();
        nLeft -= nLen;
        // nLen was read before the block was handed on, so the size falls by what was added even
        // if the receiver consumed the block. The node reference is dead after pop_front; only
        // copied values are used from here on.
        m_dwCaheSize -= static_cast<DWORD>(nLen);
        m_dwLatestTick = dwNow;
        if (dwDelay > m_dwMaxDelay && !bTraced) {
            bTraced = true;
            CM_WARNING_TRACE_THIS("SmoothSend, Delay too long, dwDelay = "
                                  << dwDelay << ", dwNow = " << dwNow << ", MaxDelay = " << m_dwMaxDelay
                                  << ", m_dwCacheSize = " << m_dwCaheSize << ", Cache Items = "
                                  << static_cast<DWORD>(m_CacheNodeList.size()) << ", Throughput = " << m_dwThroughput
                                  << ", MaxCacheSize = " << m_dwMaxCaheSize);
        }
        // The batch limit does not hold back overdue blocks: the loop goes on past five while they
        // keep coming.
        if (nSent >= kBatch && dwDelay < m_dwMaxDelay)
            break;
    }
    dwDataLen = nLeft > 0 ? static_cast<DWORD>(nLeft) : 0;
}

void CSmoothSender::OnTimer(CCmTimerWrapperID*)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> qosLock(QoSLock());
    if (m_CacheNodeList.empty()) {
        // The timer stops on the 201st empty tick, about two seconds at 10 ms each. Clearing
        // m_bStarted lets the next Start schedule it again.
        if (++m_nCount > kStopAfterEmptyTicks) {
            m_bStarted = FALSE;
            m_Timer.Cancel();
        }
        return;
    }
    const DWORD dwNow = QoSNowMs();
    DWORD dwAllowance = Allowance(dwNow);
    // Called even with an allowance of 0, because overdue blocks must still leave.
    SendFromBuffer(dwAllowance, dwNow);
}

// Pause and UnPause have to alternate; a repeated call fails and leaves the flag as it was.
CmResult CSmoothSender::Pause()
{
    if (m_bPause) {
        QOS_ASSERT_TEXT("!m_bPause");
        return CM_ERROR_FAILURE;
    }
    m_bPause = TRUE;
    return CM_OK;
}

CmResult CSmoothSender::UnPause()
{
    if (!m_bPause) {
        QOS_ASSERT_TEXT("m_bPause");
        return CM_ERROR_FAILURE;
    }
    m_bPause = FALSE;
    return CM_OK;
}

// A value that comes too early is dropped, not stored for later, and SetOption still returns
// CM_OK. GetOption shows which value is in force.
void CSmoothSender::UpdateLimited(low_ticker& limit, DWORD& dwField, DWORD dwValue)
{
    if (!limit.overtime_mills(1000))
        return;
    dwField = dwValue;
    limit.reset();
}

CmResult CSmoothSender::SetOption(DWORD optCmd, void* optVal)
{
    // The first four options end here and are not passed on; the rest go to m_pDataForward. optVal
    // must point to a DWORD for those four.
    switch (optCmd) {
    case QoS_THROUGHPUT_OPT:
    case QoS_MAX_CACHE_OPT:
    case QoS_MIN_OUTPUT_OPT:
    case QoS_MIN_CACHE_OPT: {
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_FAILURE;
        }
        const DWORD dwValue = *static_cast<DWORD*>(optVal);
        if (optCmd == QoS_THROUGHPUT_OPT)
            UpdateLimited(m_ThroughputUpdateLimit, m_dwThroughput, dwValue);
        else if (optCmd == QoS_MIN_OUTPUT_OPT)
            UpdateLimited(m_ThroughputUpdateLimit, m_dwMinOutput, dwValue);
        else if (optCmd == QoS_MAX_CACHE_OPT)
            UpdateLimited(m_CacheSizeUpdateLimit, m_dwMaxCaheSize, dwValue);
        else
            UpdateLimited(m_CacheSizeUpdateLimit, m_dwMinCaheSize, dwValue);
        return CM_OK;
    }
    case QoS_PEEK_FLAG_OPT:
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_INVALID_ARG;
        }
        break;
    default:
        break;
    }
    if (!m_pDataForward) {
        QOS_ASSERT_TEXT("m_pDataForward");
        return CM_ERROR_FAILURE;
    }
    return m_pDataForward->SetOption(optCmd, optVal);
}

CmResult CSmoothSender::GetOption(DWORD optCmd, void* optVal)
{
    if (optCmd == QoS_THROUGHPUT_OPT) {
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_FAILURE;
        }
        *static_cast<DWORD*>(optVal) = m_dwThroughput;
        CM_INFO_TRACE_THIS("CSmoothSender::GetOption, optCmd = " << optCmd << ", BW = " << m_dwThroughput);
        return CM_OK;
    }
    const DWORD* pValue = nullptr;
    if (optCmd == QoS_MAX_CACHE_OPT)
        pValue = &m_dwMaxCaheSize;
    else if (optCmd == QoS_MIN_OUTPUT_OPT)
        pValue = &m_dwMinOutput;
    else if (optCmd == QoS_MIN_CACHE_OPT)
        pValue = &m_dwMinCaheSize;
    // These three values are the sender's own, yet they are reported only when m_pDataForward is
    // set; the throughput above has no such condition.
    if (pValue) {
        if (!m_pDataForward) {
            QOS_ASSERT_TEXT("m_pDataForward");
            return CM_ERROR_FAILURE;
        }
        if (!optVal) {
            QOS_ASSERT_TEXT("optVal");
            return CM_ERROR_FAILURE;
        }
        *static_cast<DWORD*>(optVal) = *pValue;
        return CM_OK;
    }
    if (optCmd != QoS_MONITOR_OPT)
        CM_INFO_TRACE_THIS("CSmoothSender::GetOption, optCmd = "
                           << optCmd << ", m_pDataForward = " << static_cast<const void*>(m_pDataForward));
    if (!m_pDataForward) {
        QOS_ASSERT_TEXT("m_pDataForward");
        return CM_ERROR_FAILURE;
    }
    return m_pDataForward->GetOption(optCmd, optVal);
}
