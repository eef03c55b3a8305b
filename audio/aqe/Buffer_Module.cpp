/*
 * Holds incoming audio blocks in arrival order and gives them back in pieces of the length a
 * reader asks for. OnInputData appends a block and trims the queue when it grows too long; GetData
 * and TakeData take from the front. The queued play time in ms is kept in the parameter record as
 * BUFFER_LEN, apart from the list, so each step that adds or removes audio must change both under
 * m_BufferList_mutex. Methods holding that mutex call others that lock it again, so it has to be
 * recursive.
 */
#include "audio/aqe/Buffer_Module.h"

#include <cstring>
#include <new>

namespace {

const int kDropAtLen = CBuffer_Module::kMaxBufferLen - 20;       // quiet blocks turned away
const int kDropQuietAtLen = CBuffer_Module::kMaxBufferLen - 30;  // very quiet blocks turned away
const int kMaxJoinRounds = 6;

// Queues the block; false when there is no memory for its list node.
template <class List, class Block>
bool PushBlock(List& list, const Block& block) noexcept
{
    // The function is noexcept, so the allocation failure must be caught here; any other exception
    // would end the program.
    try {
        list.push_back(block);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

// The list draws its nodes from m_nodes, so m_nodes must be constructed before the list and
// outlive it. Saving starts switched on.
CBuffer_Module::CBuffer_Module(PlaceType place)
    : m_nodes(32), m_BufferList(CTrvAeNodeAllocator<CAeComAutoPtr<CTrvAeMediaBlock>>(&m_nodes)), m_bNeedSaveData(1)
{
    // SetOpt reads the value through a pointer, so the enum is first copied into an integer of
    // fixed width.
    int32_t value = place;
    m_buffer_Para.SetOpt(PLACE, &value);
    CM_INFO_TRACE_THIS("[AE AQE Buffer] CBuffer_Module:: CBuffer_Module  Create!");
}

CBuffer_Module::~CBuffer_Module()
{
    CM_INFO_TRACE_THIS("[AE AQE Buffer] CBuffer_Module:: ~CBuffer_Module begin!");
    m_BufferList.clear();
    CM_INFO_TRACE_THIS("[AE AQE Buffer] CBuffer_Module:: ~CBuffer_Module end!");
}

// Stores the block pointer itself, not a copy of its samples. A block dropped because the queue is
// nearly full, or because saving is off, still returns 0, so success does not mean the block was
// queued.
AeResult CBuffer_Module::OnInputData(CTrvAeMediaBlock* pDataBlock, int len_ms)
{
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    TRVAEAudioProperty* pProperty = pDataBlock->GetProperty();
    // Testing the level first spares normal runs the extra lock.
    if (TrvAeTraceLevel() > 29) {
        CCmMutexGuardT<MutexAQE> guard(m_BufferList_mutex);
        CM_INFO_TRACE_THIS("[AE AQE Buffer] OnInputData  Begin!   referNum = "
                           << GetReference() << ",nBufferLen = " << GetBufferLen()
                           << ", m_BufferList.size() = " << (unsigned long)m_BufferList.size()
                           << ", dwEnerge:" << pProperty->dwEnerge / 100 << ",bVAD:" << pProperty->bVAD
                           << ",bZero:" << pProperty->bZero);
    }
    AeResult result = AQE_ERROR_FAILED;
    if (!m_bIsStarted)
        return result;
    CAeComAutoPtr<CTrvAeMediaBlock> hold(pDataBlock);
    const DWORD t = GetMeidiaBlockTime(pDataBlock);
    // The unread audio must last exactly len_ms: a block holding 10 ms passed with len_ms 20 is
    // refused and never reaches the queue.
    if (t != static_cast<DWORD>(len_ms)) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                    "[AE AQE Buffer]  Buffer_Module::OnInputData: Error, Wrong lens!" << " this=" << (const void*)this);
        return result;
    }
    {
        CCmMutexGuardT<MutexAQE> guard(m_BufferList_mutex);
        const int L = GetBufferLen();
        const float energy = pProperty->dwEnerge / 100;
        // dwEnerge is in hundredths, so -5000 gives -50. With 20 ms or less of room left that
        // block is dropped even if bVAD is set; with 30 ms left it is kept, since there only -65
        // or lower is dropped. Louder voiced blocks always pass and are made room for by the
        // trimming below.
        const bool dropQuiet = L >= kDropAtLen && (!pProperty->bVAD || pProperty->bZero || energy <= -45);
        const bool dropVeryQuiet = L < kDropAtLen && L >= kDropQuietAtLen && energy <= -65;
        if (dropQuiet || dropVeryQuiet) {
            TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                        "[AE AQE Buffer]  Buffer_Module::OnInputData: There are too many data in buffer: "
                            << L << " ms!  Delete some data!  bufferSize = " << (unsigned long)m_BufferList.size()
                            << ", so drop this frame" << ", dwEnerge:" << energy << ",bVAD:" << pProperty->bVAD
                            << ",bZero:" << pProperty->bZero << " this=" << (const void*)this);
            result = 0;
        } else if (!m_bNeedSaveData) {
            result = 0;
        } else if (!PushBlock(m_BufferList, hold)) {
            result = AQE_ERROR_FAILED;
        } else {
            // The length grows only after the push succeeded, so a failed push leaves list and
            // count in step.
            result = UpdateBufferLen(static_cast<int>(t));
            const int newLen = GetBufferLen();
            // Trims the oldest audio, one interval per pass: an excess of two intervals gives two
            // passes. The bound uses the length read before trimming, so the loop ends even when
            // GetData yields nothing.
            for (int i = 0; i < newLen - kMaxBufferLen; i += AQE_LOW_INTERVAL_TIMER) {
                CAeComAutoPtr<CTrvAeMediaBlock> cut;
                GetData(cut, AQE_LOW_INTERVAL_TIMER);
                if (!cut.Get())
                    continue;
                const DWORD bytes = ChangeMsLenToBytes(cut.Get(), AQE_LOW_INTERVAL_TIMER);
                // GetData has already lowered the length. A front block longer than the interval
                // is still queued, so its read position must move here or the thrown-away audio
                // would be read again.
                cut->AdvanceReadPtr(bytes);
                TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                            "[AE AQE Buffer]  Buffer_Module::OnInputData: There are too many data in buffer: "
                                << L << ", m_BufferList.size() = " << (unsigned long)m_BufferList.size()
                                << "Throw data: " << bytes << " bytes!" << ", dwEnerge:" << energy
                                << ",bVAD:" << pProperty->bVAD << ",bZero:" << pProperty->bZero
                                << " this=" << (const void*)this);
            }
        }
    }
    if (result != 0)
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                    "[AE AQE Buffer] OnInputData Error! result = " << result << " this=" << (const void*)this);
    return result;
}

// Hands out len_ms from the front in one of three ways: a longer front block is lent while it
// stays queued, an exact one is removed and handed over, and shorter ones are joined into a new
// block. After a lent block the caller must advance its read pointer by len_ms, because the
// buffered length is already reduced. TakeData does this for its callers.
AeResult CBuffer_Module::GetData(CAeComAutoPtr<CTrvAeMediaBlock>& pAutoDataBlockOut, int len_ms)
{
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    // A bad length returns before this and leaves the caller's pointer alone; every later failure
    // leaves it null.
    pAutoDataBlockOut = nullptr;
    AeResult result = AQE_ERROR_FAILED;
    CCmMutexGuardT<MutexAQE> guard(m_BufferList_mutex);
    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO,
                      "[AE AQE Buffer] GetData  Begin!   m_BufferList.size() = "
                          << (unsigned long)m_BufferList.size() << " BufferLen = " << GetBufferLen()
                          << " this=" << (const void*)this);
    // With less than len_ms buffered the call fails and the queue is left as it was.
    if (!m_BufferList.empty() && GetBufferLen() >= len_ms) {
        CTrvAeMediaBlock* pFront = m_BufferList.front().Get();
        const DWORD t = GetMeidiaBlockTime(pFront);
        const DWORD want = static_cast<DWORD>(len_ms);
        if (t > want) {
            pAutoDataBlockOut = pFront;
            result = UpdateBufferLen(-len_ms);
        } else if (t == want) {
            pAutoDataBlockOut = pFront;
            m_BufferList.pop_front();
            result = UpdateBufferLen(-len_ms);
        } else if (t > 0) {
            const DWORD rate = pFront->GetWaveFormat()->nSamplesPerSec;
            // Without memory for the joined block the buffered ones stay for
            // the next pull.
            CAeComAutoPtr<CTrvAeMediaBlock> joined(new (std::nothrow) CTrvAeMediaBlock(AqeBlockSizeForRate(rate)));
            if (joined.Get())
                CopyMediaBlockInfo(joined.Get(), pFront);
            DWORD gathered = 0;
            // The round limit also ends the loop when a round makes no progress, as when the
            // joined block lacks space or the front holds under 1 ms.
            for (int round = 0; joined.Get() && round < kMaxJoinRounds && gathered < want && !m_BufferList.empty(); round++) {
                CTrvAeMediaBlock* pOldest = m_BufferList.front().Get();
                DWORD c = GetMeidiaBlockTime(pOldest);
                // Takes only what is still needed: for 20 ms from blocks of 10 and 40 ms, the
                // first round takes 10 and removes that block, the second cuts 40 to 10 and leaves
                // 30 queued.
                if (c > want - gathered)
                    c = want - gathered;
                const TRVWAVEFORMAT* pFormat = pOldest->GetWaveFormat();
                // The 64-bit product cannot overflow, and dividing before multiplying by
                // nBlockAlign keeps the copy on whole sample frames: 10 ms at 11025 Hz gives 110
                // frames, or 220 bytes at 2 bytes each.
                const DWORD n =
                    static_cast<DWORD>(static_cast<uint64_t>(c) * pFormat->nSamplesPerSec / 1000) * pFormat->nBlockAlign;
                if (joined->GetWriteSpace() < n)
                    continue;
                if (n) {
                    std::memcpy(joined->GetWritePtr(), pOldest->GetReadPtr(), n);
                    joined->AdvanceWritePtr(n);
                    pOldest->AdvanceReadPtr(n);
                }
                if (pOldest->GetLeftLength() == 0)
                    m_BufferList.pop_front();
                UpdateBufferLen(-static_cast<int>(c));
                gathered += c;
            }
            // Only a complete join is handed out; one that ends short returns the failure.
            if (gathered == want) {
                pAutoDataBlockOut = joined;
                result = 0;
            }
        } else {
            // A front block with no play time is discarded so it cannot block the queue. This call
            // still fails, and the next one sees the block behind it.
            m_BufferList.pop_front();
        }
    }
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE Buffer] GetData  End!   m_BufferList.size() = "
                          << (unsigned long)m_BufferList.size() << " BufferLen = " << GetBufferLen()
                          << " this=" << (const void*)this);
    return result;
}

// Like GetData, but the result is never the block still at the front of the queue, so the caller
// has no read pointer to advance. The lock spans the pull and the copy, so no other reader can
// take the same bytes in between.
AeResult CBuffer_Module::TakeData(CAeComAutoPtr<CTrvAeMediaBlock>& pAutoDataBlockOut, int len_ms)
{
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    pAutoDataBlockOut = nullptr;
    CCmMutexGuardT<MutexAQE> guard(m_BufferList_mutex);
    CAeComAutoPtr<CTrvAeMediaBlock> got;
    const AeResult result = GetData(got, len_ms);
    if (result != 0 || !got.Get())
        return result;
    // A block no longer at the front was removed or newly joined by GetData, so it can be passed
    // on without copying.
    if (m_BufferList.empty() || m_BufferList.front().Get() != got.Get()) {
        pAutoDataBlockOut = got;
        return 0;
    }
    const DWORD bytes = ChangeMsLenToBytes(got.Get(), len_ms);
    const DWORD size = bytes > AQE_BLOCK_SIZE ? bytes : AQE_BLOCK_SIZE;
    CAeComAutoPtr<CTrvAeMediaBlock> copy(new (std::nothrow) CTrvAeMediaBlock(size));
    if (!copy.Get() || copy->GetWriteSpace() < bytes) {
        // The buffered length is already down by these bytes: they are dropped.
        got->AdvanceReadPtr(bytes);
        return AQE_ERROR_FAILED;
    }
    CopyMediaBlockInfo(copy.Get(), got.Get());
    copy->SetTimeStamp(got->GetTimeStamp());
    std::memcpy(copy->GetWritePtr(), got->GetReadPtr(), bytes);
    copy->AdvanceWritePtr(bytes);
    // Moves the queued block past the copied part, matching the length GetData already subtracted.
    got->AdvanceReadPtr(bytes);
    pAutoDataBlockOut = copy;
    return 0;
}

int CBuffer_Module::GetBufferLen()
{
    CCmMutexGuardT<MutexAQE> guard(m_BufferList_mutex);
    return AqeParaValue(m_buffer_Para, BUFFER_LEN, 0);
}

// Refuses a negative length or one that is not a multiple of the interval, leaving the stored
// count unchanged.
AeResult CBuffer_Module::SetBufferLen(int len_ms)
{
    TRVAE_ASSERTE_RETURN_NAMED(len_ms % AQE_LOW_INTERVAL_TIMER == 0 && len_ms >= 0,
                               "len_ms%AQE_LOW_INTERVAL_TIMER==0 && len_ms>=0", AQE_ERROR_LENGTH);
    return m_buffer_Para.SetOpt(BUFFER_LEN, &len_ms);
}

// Reads, adds and writes back without a lock of its own, so callers must hold m_BufferList_mutex
// or a concurrent change could be lost.
AeResult CBuffer_Module::UpdateBufferLen(int iVaryTime)
{
    return SetBufferLen(GetBufferLen() + iVaryTime);
}

// Resets the length only when blocks were queued; with an empty list the stored value is not
// touched.
AeResult CBuffer_Module::Clear()
{
    CCmMutexGuardT<MutexAQE> guard(m_BufferList_mutex);
    AeResult result = 0;
    if (!m_BufferList.empty()) {
        m_BufferList.clear();
        result = SetBufferLen(0);
    }
    CM_INFO_TRACE_THIS("[AE AQE Buffer] CBuffer_Module::Clear() Successfully!");
    return result;
}

// Switching off also empties the queue. Flag and list change under one lock, so no block can slip
// in between. The return value is 1 in either case.
int CBuffer_Module::EnableSaveData(int bEnabled)
{
    CCmMutexGuardT<MutexAQE> guard(m_BufferList_mutex);
    CM_INFO_TRACE_THIS("[AE AQE Buffer] CBuffer_Module::EnableSaveData, before bEnabled:"
                       << bEnabled << ", m_bNeedSaveData:" << m_bNeedSaveData);
    m_bNeedSaveData = bEnabled;
    if (!bEnabled)
        Clear();
    CM_INFO_TRACE_THIS("[AE AQE Buffer] CBuffer_Module::EnableSaveData, end bEnabled:"
                       << bEnabled << ", m_bNeedSaveData:" << m_bNeedSaveData);
    return 1;
}

AeResult CBuffer_Module::InitPara()
{
    // The record also carries the queue's length, so it is reset under the queue's lock, as the
    // SetPara calls do for their writes.
    CCmMutexGuardT<MutexAQE> guard(m_BufferList_mutex);
    return m_buffer_Para.init();
}

AeResult CBuffer_Module::SetPara(ParaType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    CCmMutexGuardT<MutexAQE> guard(m_BufferList_mutex);
    return m_buffer_Para.SetOpt(type, lpValue);
}

AeResult CBuffer_Module::SetPara(InfoType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    CCmMutexGuardT<MutexAQE> guard(m_BufferList_mutex);
    return m_buffer_Para.SetOpt(type, lpValue);
}

AeResult CBuffer_Module::GetPara(ParaType type, void*& lpValue)
{
    return m_buffer_Para.GetOpt(type, lpValue);
}

AeResult CBuffer_Module::GetPara(InfoType type, void*& lpValue)
{
    return m_buffer_Para.GetOpt(type, lpValue);
}

AeResult CBuffer_Module::ParaTrace()
{
    m_buffer_Para.paraTrace();
    return 0;
}

// Answers from the record, not from the queued blocks; byte counts in the queue follow each
// block's own format.
TRVAE_SAMPLE_RATE CBuffer_Module::GetSupportSampRate()
{
    return static_cast<TRVAE_SAMPLE_RATE>(AqeParaValue(m_buffer_Para, SAMPLERATE, AE_SAMPLE_RATE_48K));
}
