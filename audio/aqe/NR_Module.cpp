/*
 * While started, sends the incoming block on as it came, and with status 1 at a module rate of
 * 8000 Hz also runs a copy through a denoiser for the output hook. OnInputData obtains the work
 * block, DoNRProcess copies its samples into a second block and has the denoiser work on them
 * there. The incoming block's read position is then put back, so the next module sees all of it.
 * The denoiser is created at the first processed block and destroyed with the module.
 */
#include "audio/aqe/NR_Module.h"

#include <cstring>
#include <new>

// Both arguments are ignored, and there is no state to set up.
int CTrv_Denoise::trv_denoise_init(int, int)
{
    return 0;
}

void CTrv_Denoise::Release()
{
    // The object must come from new, and no pointer to it may be used afterwards. The interface's
    // destructor is protected, so deletion has to happen in this class.
    delete this;
}

// The out-pointer is written only on success. DoNRProcess relies on this: it ignores the return
// code and tests whether its pointer, null before the call, is still null.
extern "C" int CreateITorvaSSAmask(ITorvaSSAmask** ppNr, int nNrLevel)
{
    if (!ppNr)
        return 1;
    CTrv_Denoise* pNr = new (std::nothrow) CTrv_Denoise();
    if (!pNr)
        return 1;
    pNr->trv_denoise_init(128, 8000);
    pNr->SetNRLevel(nNrLevel);
    *ppNr = pNr;
    return 0;
}

extern "C" int DestroyITorvaSSAmask(ITorvaSSAmask* pNr)
{
    if (!pNr)
        return 1;
    // The cast is valid only for objects of this concrete class, which is what CreateITorvaSSAmask
    // hands out.
    static_cast<CTrv_Denoise*>(pNr)->Release();
    return 0;
}

CNR_Para::CNR_Para() : m_NRlevel(2), m_complexity(2), m_srcNoiseLev(0), m_resNoiseLev(0) {}

CNR_Para::~CNR_Para() = default;

AeResult CNR_Para::init()
{
    // Repeats the constructor's defaults, so init brings a used record back to its starting
    // values.
    m_NRlevel = 2;
    m_complexity = 2;
    m_srcNoiseLev = 0;
    m_resNoiseLev = 0;
    return init_com();
}

AeResult CNR_Para::SetOpt(ParaType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    switch (type) {
    case LEVEL: AqeStore32(m_NRlevel, lpValue); return 0;
    case COMPLEXITY: AqeStore32(m_complexity, lpValue); return 0;
    // Types that this record does not hold itself go to the common part, which also decides the
    // return code.
    default: return SetOpt_com(type, lpValue);
    }
}

AeResult CNR_Para::GetOpt(ParaType type, void*& lpValue)
{
    switch (type) {
    // Hands out the address of the member, so the caller reads the live value and must not keep
    // the pointer longer than the record.
    case LEVEL: lpValue = &m_NRlevel; return 0;
    case COMPLEXITY: lpValue = &m_complexity; return 0;
    default: return GetOpt_com(type, lpValue);
    }
}

AeResult CNR_Para::SetOpt(InfoType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    switch (type) {
    case NR_SRC_NOISE_LEVEL: AqeStore32(m_srcNoiseLev, lpValue); return 0;
    case NR_RES_NOISE_LEVEL: AqeStore32(m_resNoiseLev, lpValue); return 0;
    default: return AQE_ERROR_FAILED;
    }
}

AeResult CNR_Para::GetOpt(InfoType type, void*& lpValue)
{
    switch (type) {
    case NR_SRC_NOISE_LEVEL: lpValue = &m_srcNoiseLev; return 0;
    case NR_RES_NOISE_LEVEL: lpValue = &m_resNoiseLev; return 0;
    default: return AQE_ERROR_FAILED;
    }
}

void CNR_Para::paraTrace()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "AQE:  ParaTrace: CNR_Para: m_status="
                                         << AqeField(m_status) << " m_place=" << (int32_t)AqeField(m_place)
                                         << " m_sampRate=" << (int32_t)AqeField(m_sampRate)
                                         << " m_srcNoiseLev=" << AqeField(m_srcNoiseLev)
                                         << " m_resNoiseLev=" << AqeField(m_resNoiseLev)
                                         << " this=" << (const void*)this);
}

CNR_Module::CNR_Module(PlaceType place) : m_pNR(nullptr)
{
    int32_t value = place;
    m_NR_Para.SetOpt(PLACE, &value);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE NR] CNR_Module:: CNR_Module Create!" << " this=" << (const void*)this);
}

CNR_Module::~CNR_Module()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE NR] CNR_Module:: ~CNR_Module begin!" << " this=" << (const void*)this);
    // Null when the processing branch never ran, for example at any module rate other than 8000
    // Hz.
    if (m_pNR) {
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                    "[AE AQE NR] CNR_Module:: ~CNR_Module Before Destroy m_pNR!" << " this=" << (const void*)this);
        DestroyITorvaSSAmask(m_pNR);
        m_pNR = nullptr;
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                    "[AE AQE NR] CNR_Module:: ~CNR_Module After Destroy m_pNR!" << " this=" << (const void*)this);
    }
}









int CNR_Module::GetLevel()
{
    return AqeParaValue(m_NR_Para, LEVEL, 0);
}

AeResult CNR_Module::OnInputData(CTrvAeMediaBlock* pDataBlock, int len_ms)
{
    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO,
                      "[AE AQE NR] OnInputData  Begin!   referNum = " << GetReference() << " this=" << (const void*)this);
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(pDataBlock->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    // Stays a failure when the module is not started; the block is then not passed on either.
    AeResult result = AQE_ERROR_FAILED;
    AeResult errSum = 0;
    if (m_bIsStarted) {
        CAeComAutoPtr<CTrvAeMediaBlock> hold(pDataBlock);
        OfferToHook(true, pDataBlock, len_ms);
        const DWORD moduleRate = static_cast<DWORD>(GetSupportSampRate());
        // Both conditions are needed for the branch. Otherwise the block skips it and goes
        // straight to SendToNext, and the output hook is not called.
        if (GetStatus() == 1 && moduleRate == AE_SAMPLE_RATE_8K) {
            // The branch reads the incoming block, which goes on whole.
            const DWORD readBefore = static_cast<DWORD>(pDataBlock->GetReadPtr() - pDataBlock->GetBeginePtr());
            const DWORD blockSize = AqeBlockSizeForRate(moduleRate);
            AeResult rvResample = 0;
            CAeComAutoPtr<CTrvAeMediaBlock> work =
                ToModuleRate(pDataBlock, len_ms, blockSize, rvResample, "[AE AQE NR]");
            // An error in the branch does not keep the block from the next module, but it stays in
            // the sum and makes the call return a failure.
            errSum += rvResample;
            // Without memory for its blocks the hook misses the denoised copy.
            CAeComAutoPtr<CTrvAeMediaBlock> out(work.Get() ? new (std::nothrow) CTrvAeMediaBlock(blockSize) : nullptr);
            if (out.Get()) {
                CopyMediaBlockInfo(out.Get(), work.Get());
                const AeResult rv = DoNRProcess(work.Get(), out.Get(), len_ms);
                errSum += rv;
                if (rv != 0)
                    TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                                "[AE AQE NR] DoNRProcess Error! ret = " << errSum << " this=" << (const void*)this);
                OfferToHook(false, out.Get(), len_ms);
            } else {
                errSum += AQE_ERROR_FAILED;
            }
            // Steps back by exactly what the branch consumed. If the read offset was 320 and is
            // now 640, it moves back 320; if nothing was read it moves back 0. The difference is
            // unsigned, so the offset must not have dropped below readBefore.
            pDataBlock->BackwardReadPtr(static_cast<DWORD>(pDataBlock->GetReadPtr() - pDataBlock->GetBeginePtr()) -
                                        readBefore);
        }
        // The incoming block goes on at its own rate; the denoised copy is
        // only shown to the output hook (the denoiser changes nothing).
        errSum += SendToNext(pDataBlock, len_ms);
        if (errSum == 0)
            result = 0;
        else
            TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                        "[AE AQE NR] SendToNext Error! ret = " << errSum << " this=" << (const void*)this);
    }
    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO,
                      "[AE AQE NR] OnInputData  End!   referNum = " << GetReference() << " this=" << (const void*)this);
    return result;
}

AeResult CNR_Module::DoNRProcess(CTrvAeMediaBlock* pDataBlock_in, CTrvAeMediaBlock* pDataBlock_out, int len_ms)
{
    CM_ASSERTE_RETURN(NULL != pDataBlock_in, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(pDataBlock_in->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    CM_ASSERTE_RETURN(NULL != pDataBlock_out, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(pDataBlock_out->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    const DWORD lenBytes = ChangeMsLenToBytes(pDataBlock_in, len_ms);
    // Only the output needs float alignment, because the denoiser gets it as a float pointer. The
    // input is read by memcpy, which works at any address.
    if (pDataBlock_in->GetLeftLength() < lenBytes || pDataBlock_out->GetWriteSpace() < lenBytes ||
        !IsSampleAligned(pDataBlock_out->GetWritePtr(), sizeof(float)))
        return AQE_ERROR_FAILED;
    // The level is read only at creation, so a level set later does not reach a denoiser that
    // already exists.
    if (!m_pNR) {
        CreateITorvaSSAmask(&m_pNR, GetLevel());
        if (!m_pNR)
            return AQE_ERROR_FAILED;
    }
    // The denoiser works in place, so the samples are copied first and the input block's samples
    // stay untouched.
    std::memcpy(pDataBlock_out->GetWritePtr(), pDataBlock_in->GetReadPtr(), lenBytes);
    // The length is passed in samples, not bytes: 10 ms of mono float at 8000 Hz is 320 bytes, so
    // 80 samples.
    m_pNR->NR_Process(reinterpret_cast<float*>(pDataBlock_out->GetWritePtr()),
                      static_cast<int>(lenBytes / sizeof(float)));
    // Both positions move only after success; the earlier error returns leave the blocks as they
    // were.
    pDataBlock_in->AdvanceReadPtr(lenBytes);
    pDataBlock_out->AdvanceWritePtr(lenBytes);
    return 0;
}
