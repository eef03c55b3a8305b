/*
 * Keeps one time-ordered queue of owned blocks per session and drains the queues on each clock
 * check. A block enters through PutDataIntoBuffer, which finds or makes its session's queue. The
 * manager's CheckBufferData visits the loaded sessions, and each queue picks the due blocks and
 * their control command from the engine's work status. Those blocks go back through the manager's
 * HandleDataToCC to the parser, so initialize has to bind one before the first check. The map lock
 * is taken before a queue's own lock, and both stay held while a block is handed on.
 */
#include "player/engine/rvn_pse_buffer.h"

#include <iterator>
#include <memory>
#include <new>

#include "common/RvnSessionType.h"
#include "player/engine/rvn_pse_log.h"
#include "player/engine/rvn_pse_parser.h"
#include "player/engine/rvn_pse_pdu.h"

namespace {

// Work statuses with a release rule of their own; in any other status due blocks go out with
// command 0 and no look-ahead.
constexpr uint8_t kStatusLoaded = 4;
constexpr uint8_t kStatusPlaying = 7;
constexpr uint8_t kStatusSkipping = 9;

}  // namespace

CPSESessionBuffer::~CPSESessionBuffer()
{
    FreeBlocks();
}

// Takes no lock itself: ClearBuffer calls it with m_lock held, and the destructor relies on nobody
// using the buffer any more.
void CPSESessionBuffer::FreeBlocks()
{
    for (auto& entry : m_blocks)
        delete entry.second;
    m_blocks.clear();
}

int CPSESessionBuffer::PutData(const CPSEDataBlock* pBlock)
{
    if (!m_pOwner || !pBlock)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    try {
        m_blocks.emplace(pBlock->m_dwTimeStamp, pBlock);
    } catch (const std::bad_alloc&) {
        // No room to keep it: the block taken is freed.
        delete pBlock;
    }
    // The result is 0 whether the block was kept or freed, so a caller must not touch the block
    // after this call.
    return 0;
}

int CPSESessionBuffer::IsEmpty()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_blocks.empty() ? 1 : 0;
}

void CPSESessionBuffer::SetSkipReqEnd(int bEnd)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_bSkipReqEnd = bEnd;
}

void CPSESessionBuffer::ClearBuffer()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    FreeBlocks();
    m_bSkipReqEnd = 0;
}

void CPSESessionBuffer::CheckBufferData(uint32_t dwTime)
{
    IPSEBufferHost* pApp = m_pOwner ? m_pOwner->GetApp() : nullptr;
    if (!pApp)
        return;
    // Read once, so a status change made by a module during the walk counts only from the next
    // check.
    const uint8_t status = pApp->GetWorkStatus();
    std::lock_guard<std::recursive_mutex> guard(m_lock);

    uint32_t nCmd = 0;
    uint32_t dwLookAhead = 0;
    if (status == kStatusSkipping) {
        // A skip hands out what is due by its time and no more, paused or
        // not: what the sharing drew up to 600 ms after it, handed out with
        // a skip out of a pause, showed ahead of the play time the player
        // shows until play went on.
        nCmd = RVN_PSE_CTRL_CMD_BUFFER_DATA;
        // Application sharing that is ready to play gets nothing during a skip; its blocks and any
        // pending end request stay as they are.
        if (m_dwSessionId == APPSVR_PROTOCOLTYPE_APPSHARE && pApp->IsPlayReady(APPSVR_PROTOCOLTYPE_APPSHARE))
            return;
    } else {
        // A pending end request is dropped outside a skip, so SetSkipReqEnd has effect only if the
        // next check still finds the skipping status.
        m_bSkipReqEnd = 0;
        if (status == kStatusPlaying) {
            nCmd = RVN_PSE_CTRL_CMD_DISPLAY_DATA;
            dwLookAhead = pApp->GetPlayLookAhead();
        }
    }
    // With a look-ahead of 600 and dwTime 10000, a block stamped 10600 goes out and one stamped
    // 10601 waits.
    const uint32_t dwWindowEnd = dwTime + dwLookAhead;

    // Each block leaves the buffer before it goes to the module, so what the
    // module's calls back put into the buffer meanwhile is walked in order.
    while (!m_blocks.empty()) {
        auto it = m_blocks.begin();
        // For a moment both the map and this pointer hold the block. Each path must therefore
        // either erase the entry or release the pointer, or the block would be deleted twice.
        std::unique_ptr<const CPSEDataBlock> block(it->second);
        const uint32_t dwStamp = it->first;
        if (status == kStatusLoaded) {
            m_blocks.erase(it);
            // Loading ignores the clock and empties the whole queue. Emptiness is tested after the
            // erase, so of three blocks the first two go out with INIT_DATA and the third with
            // INIT_END_DATA.
            if (block)
                m_pOwner->HandleDataToCC(m_dwSessionId, block.get(),
                                         m_blocks.empty() ? RVN_PSE_CTRL_CMD_INIT_END_DATA
                                                          : RVN_PSE_CTRL_CMD_INIT_DATA);
            continue;
        }
        // Stamp 0 is due at any time. The map is sorted, so the first block beyond the window ends
        // the walk.
        if (dwStamp != 0 && dwStamp > dwWindowEnd) {
            block.release();  // stays buffered
            if (status == kStatusSkipping) {
                m_pOwner->HandleDataToCC(m_dwSessionId, nullptr, RVN_PSE_CTRL_CMD_BUFFER_END_DATA);
                m_bSkipReqEnd = 0;
            }
            break;
        }
        m_blocks.erase(it);
        if (!block)
            continue;
        if (status == kStatusSkipping) {
            // The current block is already erased, so begin() is its successor. With dwTime 5000,
            // an end request and stamps 4000 and 4900, the first goes out as BUFFER_DATA and the
            // second as BUFFER_END_DATA. A block whose m_nEnd is 1 carries the end command even
            // without a request.
            auto next = m_blocks.begin();
            const bool bLastInWindow =
                next == m_blocks.end() || (next->first != 0 && next->first > dwWindowEnd);
            if ((m_bSkipReqEnd && bLastInWindow) || block->m_nEnd == 1) {
                m_bSkipReqEnd = 0;
                nCmd = RVN_PSE_CTRL_CMD_BUFFER_END_DATA;
            } else if (!m_bSkipReqEnd) {
                // Only logged: the block still goes out below, and the skip stays open for more
                // data.
                RVNPseLog(1, "In Skip status, need more data, sessionid = %d,CurPlaytime = %d, last data time = %d",
                          int32_t(m_dwSessionId), int32_t(dwTime), int32_t(dwStamp));
            }
        }
        m_pOwner->HandleDataToCC(m_dwSessionId, block.get(), nCmd);
    }
}

int CPSESessionBuffer::CheckSessionBeginTime(IPSESessBeginSink* pSink)
{
    if (!pSink)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto& entry : m_blocks)
        pSink->CalSessionbeginTime(m_dwSessionId, entry.first);
    // 1 means the sink was asked, even if the buffer held no stamps.
    return 1;
}

CPSEBuffer* CPSEBufferFactory::CreatePSESessionBuffer(CRVNPSEBufferMgr* pOwner, uint32_t dwSessionId)
{
    return new (std::nothrow) CPSESessionBuffer(pOwner, dwSessionId);
}

// The caller must hold m_mapLock. The cast holds because CreateSessionBuffer alone fills the map,
// with what the factory makes.
CPSESessionBuffer* CRVNPSEBufferMgr::Find(uint32_t dwSessionId)
{
    auto it = m_buffers.find(dwSessionId);
    return it == m_buffers.end() ? nullptr : static_cast<CPSESessionBuffer*>(it->second);
}

CPSEBuffer* CRVNPSEBufferMgr::CreateSessionBuffer(uint32_t dwSessionId)
{
    std::lock_guard<std::recursive_mutex> guard(m_mapLock);
    if (CPSEBuffer* pBuffer = Find(dwSessionId))
        return pBuffer;
    CPSEBuffer* pBuffer = CPSEBufferFactory::CreatePSESessionBuffer(this, dwSessionId);
    if (!pBuffer)
        return nullptr;
    try {
        m_buffers[dwSessionId] = pBuffer;
    } catch (const std::bad_alloc&) {
        // The map did not take the buffer, so nothing else would free it.
        delete pBuffer;
        return nullptr;
    }
    return pBuffer;
}

void CRVNPSEBufferMgr::PutDataIntoBuffer(const CPSEDataBlock* pBlock)
{
    if (!pBlock)
        return;
    // Held until the block is stored, so that another thread's ClearBufferMap cannot delete the
    // buffer between lookup and use; CreateSessionBuffer locks it again on the same thread.
    std::lock_guard<std::recursive_mutex> guard(m_mapLock);
    CPSEBuffer* pBuffer = CreateSessionBuffer(pBlock->m_dwSessionId);
    if (pBuffer)
        pBuffer->PutData(pBlock);
    else
        delete pBlock;
}

void CRVNPSEBufferMgr::CheckBufferData(uint32_t dwTime)
{
    if (!m_pApp)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_mapLock);
    for (auto& entry : m_buffers) {
        // Blocks of a session whose module is not loaded stay queued until a later check. A
        // module's call back may add a buffer here, since inserting keeps map iterators valid, but
        // must not reach ClearBufferMap.
        if (entry.second && m_pApp->IsCCLoaded(entry.first))
            static_cast<CPSESessionBuffer*>(entry.second)->CheckBufferData(dwTime);
    }
}

// The block is only lent: CheckBufferData frees it after the call. With a block, 0 says that a
// parser was bound, not that the module accepted the data.
int CRVNPSEBufferMgr::HandleDataToCC(uint32_t dwSessionId, const CPSEDataBlock* pBlock, uint32_t nCtlCmd)
{
    if (pBlock) {
        if (!m_pParser)
            return 1;
        m_pParser->SendPDUToCC(dwSessionId, pBlock, nCtlCmd);
        return 0;
    }
    if (nCtlCmd == RVN_PSE_CTRL_CMD_BUFFER_END_DATA && m_pApp) {
        m_pApp->NotifyCCBufferEnd(dwSessionId);
        return 0;
    }
    return 1;
}

int CRVNPSEBufferMgr::SendPDUToCC(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen,
                                  const uint8_t* pData)
{
    if (!m_pApp)
        return -1;
    return m_pApp->SendPDUToCC(dwSessionId, nCtlCmd, nPduType, nLen, pData);
}

int CRVNPSEBufferMgr::IsEmptySession(uint32_t dwSessionId)
{
    std::lock_guard<std::recursive_mutex> guard(m_mapLock);
    CPSESessionBuffer* pBuffer = Find(dwSessionId);
    // A session without a buffer counts as empty.
    return !pBuffer || pBuffer->IsEmpty() ? 1 : 0;
}

void CRVNPSEBufferMgr::SetSkipReqEnd(uint32_t dwSessionId)
{
    std::lock_guard<std::recursive_mutex> guard(m_mapLock);
    // The request is not remembered for a session that has no buffer yet.
    if (CPSESessionBuffer* pBuffer = Find(dwSessionId))
        pBuffer->SetSkipReqEnd(1);
}

int CRVNPSEBufferMgr::ParseSessionbeginTime(uint32_t dwSessionId)
{
    IPSESessBeginSink* pSink = m_pParser ? m_pParser->GetSessActMgr() : nullptr;
    if (!pSink)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_mapLock);
    CPSESessionBuffer* pBuffer = Find(dwSessionId);
    return pBuffer ? pBuffer->CheckSessionBeginTime(pSink) : 0;
}

// Drops blocks and end requests but keeps the buffers, so pointers from CreateSessionBuffer stay
// valid, unlike after ClearBufferMap.
void CRVNPSEBufferMgr::ClearBufferData()
{
    std::lock_guard<std::recursive_mutex> guard(m_mapLock);
    for (auto& entry : m_buffers) {
        if (entry.second)
            static_cast<CPSESessionBuffer*>(entry.second)->ClearBuffer();
    }
}

void CRVNPSEBufferMgr::ClearBufferMap()
{
    std::lock_guard<std::recursive_mutex> guard(m_mapLock);
    for (auto& entry : m_buffers)
        delete entry.second;
    m_buffers.clear();
}
