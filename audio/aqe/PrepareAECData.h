// The echo canceller's data preparation: pairs far-end and microphone blocks
// from two buffer modules once per interval. It drains a far-end block alone
// when the far-end side runs ahead, sends a far-end and a microphone block
// together when both hold an interval, or pairs a microphone block with a
// silent far-end block, handing each pair to the next module's two-block
// entry. The quality engine only gives it the status interfaces; a caller
// that links its buffers and next module drives PrepareData.
#pragma once

#include "audio/aqe/AEC_Module.h"
#include "audio/aqe/AqeStatusSources.h"
#include "audio/aqe/BaseModule.h"

#define AQE_ERROR_NO_PAIR 20020

class CPrepareAECData : public CBaseModule, public CAqeStatusSources
{
public:
    explicit CPrepareAECData(PlaceType place);
    ~CPrepareAECData() override;

    AeResult InitPara() override;
    AeResult SetPara(ParaType type, void* lpValue) override;
    AeResult SetPara(InfoType type, void* lpValue) override;
    AeResult GetPara(ParaType type, void*& lpValue) override;
    AeResult GetPara(InfoType type, void*& lpValue) override;
    AeResult ParaTrace() override;

    // One interval of datalen_ms: 0, 20003, 20020 or the next module's result.
    AeResult PrepareData(int datalen_ms);
    AeResult SendToNext(CTrvAeMediaBlock* pNetDataBlock, CTrvAeMediaBlock* pMicDataBlock, int len_ms);
    using CBaseModule::SendToNext;
    CAeComAutoPtr<CTrvAeMediaBlock> CreateZeroMediaBLock(TRVAE_SAMPLE_RATE sampRate, int len_ms, BOOL bIsCapture);

    BOOL EnoughPlayData() const { return m_bEnoughPlayData; }
    TRVAE_SAMPLE_RATE NetDataSampRate() const { return m_netDataSampRate; }

private:
    // This module's own record, kept apart from (and hiding) the base's.
    CComPara m_comPara;
    TRVAE_SAMPLE_RATE m_netDataSampRate;
    TRVAE_SAMPLE_RATE m_micDataSampRate;
    BOOL m_bEnoughPlayData;
    int32_t m_nMicEmptyTimes;
};
