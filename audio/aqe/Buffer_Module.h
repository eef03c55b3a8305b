// The far-end reference buffer: a queue of blocks with their total length
// in ms, bounded at 80 ms, that the speaker path fills and the echo
// canceller drains in pieces of its block length.
#pragma once

#include <list>

#include "audio/aqe/BaseModule.h"
#include "audio/engine/TrvAeFreeList.h"

class CBuffer_Module : public CBaseModule
{
public:
    explicit CBuffer_Module(PlaceType place);
    ~CBuffer_Module() override;

    // 0 when the block was queued, dropped or not kept; 20001 refused.
    AeResult OnInputData(CTrvAeMediaBlock* pDataBlock, int len_ms) override;
    using CBaseModule::OnInputData;
    AeResult InitPara() override;
    AeResult SetPara(ParaType type, void* lpValue) override;
    AeResult SetPara(InfoType type, void* lpValue) override;
    AeResult GetPara(ParaType type, void*& lpValue) override;
    AeResult GetPara(InfoType type, void*& lpValue) override;
    AeResult ParaTrace() override;
    TRVAE_SAMPLE_RATE GetSupportSampRate() override;

    // len_ms of the oldest audio: a queued block itself (the caller moves its
    // read position on by len_ms when it stays queued), or a block joined
    // from several. 20001 and an empty holder when less is queued.
    AeResult GetData(CAeComAutoPtr<CTrvAeMediaBlock>& pAutoDataBlockOut, int len_ms);
    // GetData for a consumer on another thread: a block still queued is not
    // handed out; len_ms of it are copied out and consumed under the lock.
    AeResult TakeData(CAeComAutoPtr<CTrvAeMediaBlock>& pAutoDataBlockOut, int len_ms);
    int GetBufferLen();
    AeResult Clear();
    // Keeping off empties the queue. Returns 1.
    int EnableSaveData(int bEnabled);

    static const int kMaxBufferLen = 80;

private:
    AeResult SetBufferLen(int len_ms);
    AeResult UpdateBufferLen(int iVaryTime);

    // Declared before the list, which gives its nodes back to it.
    CTrvAeFreeList m_nodes;
    std::list<CAeComAutoPtr<CTrvAeMediaBlock>, CTrvAeNodeAllocator<CAeComAutoPtr<CTrvAeMediaBlock>>> m_BufferList;
    CBuffer_Para m_buffer_Para;
    MutexAQE m_BufferList_mutex;
    BOOL m_bNeedSaveData;
};
