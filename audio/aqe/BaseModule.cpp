/*
 * Gives the quality engine's modules their common ground: links to neighbouring modules, hooks
 * that see the audio, an information collector, and conversion of blocks between sample rates and
 * sample types. A block typically enters through OnInputData, is brought to the module's rate by
 * ToModuleRate, which goes through ResampleEx to Resample, is shown to a hook by OfferToHook, and
 * leaves through SendToNext into the next module's OnInputData. Links are made with Connect before
 * blocks can flow, and the chain links cannot be undone while m_bIsStarted is set. One mutex
 * guards the hooks and another the collector.
 */
#include "audio/aqe/BaseModule.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/aqe/SampleConvert.h"

namespace {

// Puts a block's read and write positions at the given offsets from its
// beginning, keeping read <= write at every step.
void MoveBlockPositions(CTrvAeMediaBlock* pBlock, DWORD newRead, DWORD newWrite)
{
    const DWORD curWrite = static_cast<DWORD>(pBlock->GetWritePtr() - pBlock->GetBeginePtr());
    auto moveRead = [pBlock, newRead] {
        const DWORD curRead = static_cast<DWORD>(pBlock->GetReadPtr() - pBlock->GetBeginePtr());
        if (newRead > curRead)
            pBlock->AdvanceReadPtr(newRead - curRead);
        else if (newRead < curRead)
            pBlock->BackwardReadPtr(curRead - newRead);
    };
    // The order depends on the direction. Growing from read 640, write 640 to 1280 and 1280, the
    // write position must go first or the read position would pass it; shrinking back, the read
    // position must go first or the write position would fall below it.
    if (newWrite >= curWrite) {
        pBlock->AdvanceWritePtr(newWrite - curWrite);
        moveRead();
    } else {
        moveRead();
        pBlock->BackwardWritePtr(curWrite - newWrite);
    }
}

// Resamples n_in samples at pIn into n_out samples at pOut; positions off a
// sample boundary are served through aligned copies. The samples written at
// pOut (0 to n_out): none when the resampler refuses or no memory is found.
template <class T>
uint64_t ResampleSamples(trvaqe::CtrvResample& resampler, const BYTE* pIn, uint64_t nIn, BYTE* pOut, uint64_t nOut)
{
    // Turns the resampler's answer into a usable count: zero or a negative number becomes 0, and a
    // number above nOut is cut to nOut, so the callers never advance or copy past the room they
    // checked.
    auto written = [nOut](int produced) { return produced > 0 ? std::min<uint64_t>(produced, nOut) : 0; };
    if (CBaseModule::IsSampleAligned(pIn, sizeof(T)) && CBaseModule::IsSampleAligned(pOut, sizeof(T)))
        return written(resampler.resample(reinterpret_cast<T*>(const_cast<BYTE*>(pIn)), (int)nIn,
                                          reinterpret_cast<T*>(pOut), (int)nOut));
    // Reached when either pointer is off a sample boundary, where access through a T* would be
    // undefined. Input and output go through arrays of T, and memcpy moves the bytes, since it has
    // no alignment needs.
    std::unique_ptr<T[]> in(new (std::nothrow) T[nIn]);
    std::unique_ptr<T[]> out(new (std::nothrow) T[nOut]());
    if (!in || !out)
        return 0;
    std::memcpy(in.get(), pIn, nIn * sizeof(T));
    const uint64_t n = written(resampler.resample(in.get(), (int)nIn, out.get(), (int)nOut));
    // Copies just the samples produced, so the bytes at pOut behind them keep their old content.
    std::memcpy(pOut, out.get(), n * sizeof(T));
    return n;
}

}  // namespace

CBaseModule::CBaseModule()
    : m_pCollector(nullptr), m_pProcessIn(nullptr), m_pProcessOut(nullptr), m_bIsStarted(0),
      m_PlaybackMuteStatusBase(0), m_CaptureMuteStatusBase(0), m_pInfoShared(nullptr), m_bIsConnected(0),
      m_bIsConnectedBuffer(0), m_nChannelId(-1)
{
    CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::CBaseModule!");
}

CBaseModule::~CBaseModule()
{
    CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::~CBaseModule, Begin!");
    {
        // Taken so that a thread still working under this lock finishes before the collector
        // pointer goes.
        CCmMutexGuardT<MutexAQE> guard(m_infoCol_mutex);
        m_pCollector = nullptr;
    }
    {
        // OutputProcessData holds this lock while a hook runs, so a hook busy on another thread
        // returns before its pointer is cleared.
        CCmMutexGuardT<MutexAQE> guard(m_mediaPro_mutex);
        m_pProcessIn = nullptr;
        m_pProcessOut = nullptr;
        NoteHooks();
    }
    CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::~CBaseModule, Before  delete m_resampler !  m_resampler = "
                       << (const void*)m_resampler.get());
    m_resampler.reset();
    CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::~CBaseModule, After  delete m_resampler !");
    m_bIsStarted = 0;
    // The counts are read from the neighbours themselves, so this is done at high trace levels
    // only, and it has to come before the links below are cleared.
    if (TrvAeTraceLevel() > 29) {
        auto refs = [](const CCmComAutoPtr<CBaseModule>& p) { return p.Get() ? p->GetReference() : 0; };
        CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::~CBaseModule   m_pNextModule Before NULL.  referNum = "
                           << refs(m_pNextModule));
        CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::~CBaseModule   m_pExtraNextModule Before NULL.  referNum = "
                           << refs(m_pExtraNextModule));
        CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::~CBaseModule   m_pNetBuffer Before NULL.  referNum = "
                           << refs(m_pNetBuffer));
        CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::~CBaseModule   m_pMicBuffer Before NULL.  referNum = "
                           << refs(m_pMicBuffer));
    }
    m_pNextModule = nullptr;
    m_pExtraNextModule = nullptr;
    m_pNetBuffer = nullptr;
    m_pMicBuffer = nullptr;
    m_bIsConnected = 0;
    m_bIsConnectedBuffer = 0;
    CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::~CBaseModule, end!");
}

// The base version only checks its arguments, giving 20002 for a null block and 20003 for a bad
// length. It neither processes the block nor passes it on; a derived module does that, for
// instance with SendToNext.
AeResult CBaseModule::OnInputData(CTrvAeMediaBlock* pDataBlock, int intervalTime)
{
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    AQE_ASSERT_LEN_RETURN(intervalTime, AQE_ERROR_LENGTH);
    return 0;
}

// The form for a module that takes two streams at once, each with its own length. Like the single
// form it only checks, and the two lengths need not be equal.
AeResult CBaseModule::OnInputData(CTrvAeMediaBlock* pPostDataBlock, int netLen_ms, CTrvAeMediaBlock* pPreDataBlock,
                                  int micLen_ms)
{
    CM_ASSERTE_RETURN(NULL != pPostDataBlock, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(NULL != pPreDataBlock, AQE_ERROR_NULL_ARG);
    AQE_ASSERT_LEN_RETURN(netLen_ms, AQE_ERROR_LENGTH);
    AQE_ASSERT_LEN_RETURN(micLen_ms, AQE_ERROR_LENGTH);
    return 0;
}

AeResult CBaseModule::InitPara()
{
    m_comPara.init();
    return 0;
}

AeResult CBaseModule::SetPara(ParaType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    return m_comPara.SetOpt(type, lpValue);
}

AeResult CBaseModule::SetPara(InfoType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    return m_comPara.SetOpt(type, lpValue);
}

AeResult CBaseModule::GetPara(ParaType type, void*& lpValue)
{
    return m_comPara.GetOpt(type, lpValue);
}

AeResult CBaseModule::GetPara(InfoType, void*&)
{
    return 0;
}

AeResult CBaseModule::ParaTrace()
{
    m_comPara.paraTrace();
    return 0;
}

// The rate ToModuleRate and ResampleEx convert to. It is read from the record on each call, so a
// new SAMPLERATE setting takes effect with the next block; 48000 stands in if the record hands out
// no address.
TRVAE_SAMPLE_RATE CBaseModule::GetSupportSampRate()
{
    return static_cast<TRVAE_SAMPLE_RATE>(AqeParaValue(m_comPara, SAMPLERATE, AE_SAMPLE_RATE_48K));
}

AeResult CBaseModule::SetWriteDebugInfo(int)
{
    return 0;
}

AeResult CBaseModule::Connect(CBaseModule* pNextModule)
{
    CM_ASSERTE_RETURN(NULL != pNextModule, AQE_ERROR_NULL_ARG);
    // A second Connect is refused even for the same module; UnConnect has to come first.
    if (m_bIsConnected)
        return AQE_ERROR_FAILED;
    m_pNextModule = pNextModule;
    m_bIsConnected = 1;
    return 0;
}

// Links two receivers: SendToNext gives pNextModule the block itself and pExtraNextModule a copy
// of it.
AeResult CBaseModule::Connect(CBaseModule* pExtraNextModule, CBaseModule* pNextModule)
{
    CM_ASSERTE_RETURN(NULL != pExtraNextModule, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(NULL != pNextModule, AQE_ERROR_NULL_ARG);
    if (m_bIsConnected)
        return AQE_ERROR_FAILED;
    m_pExtraNextModule = pExtraNextModule;
    m_pNextModule = pNextModule;
    m_bIsConnected = 1;
    return 0;
}

AeResult CBaseModule::UnConnect(CBaseModule* pNextModule)
{
    CM_ASSERTE_RETURN(NULL != pNextModule, AQE_ERROR_NULL_ARG);
    // The caller must name the module that is linked, and the module must be stopped, because
    // SendToNext uses the link while m_bIsStarted is set.
    if (!m_bIsConnected || m_bIsStarted || m_pNextModule.Get() != pNextModule)
        return AQE_ERROR_FAILED;
    m_pNextModule = nullptr;
    m_bIsConnected = 0;
    return 0;
}

AeResult CBaseModule::UnConnect(CBaseModule* pExtraNextModule, CBaseModule* pNextModule)
{
    CM_ASSERTE_RETURN(NULL != pExtraNextModule, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(NULL != pNextModule, AQE_ERROR_NULL_ARG);
    if (!m_bIsConnected || m_bIsStarted || m_pNextModule.Get() != pNextModule ||
        m_pExtraNextModule.Get() != pExtraNextModule)
        return AQE_ERROR_FAILED;
    m_pExtraNextModule = nullptr;
    m_pNextModule = nullptr;
    m_bIsConnected = 0;
    return 0;
}

// The buffer pair is tracked apart from the chain links, with its own flag, so it can be connected
// or released without touching m_pNextModule. Both buffers are set together or not at all.
AeResult CBaseModule::ConnectBuffer(CBaseModule* pNetBuffer, CBaseModule* pMicBuffer)
{
    CM_ASSERTE_RETURN(NULL != pNetBuffer, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(NULL != pMicBuffer, AQE_ERROR_NULL_ARG);
    if (m_bIsConnectedBuffer || m_pNetBuffer.Get() || m_pMicBuffer.Get())
        return AQE_ERROR_FAILED;
    m_pNetBuffer = pNetBuffer;
    m_pMicBuffer = pMicBuffer;
    m_bIsConnectedBuffer = 1;
    return 0;
}

AeResult CBaseModule::UnConnectBuffer(CBaseModule* pNetBuffer, CBaseModule* pMicBuffer)
{
    CM_ASSERTE_RETURN(NULL != pNetBuffer, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(NULL != pMicBuffer, AQE_ERROR_NULL_ARG);
    if (!m_bIsConnectedBuffer || m_bIsStarted || m_pNetBuffer.Get() != pNetBuffer ||
        m_pMicBuffer.Get() != pMicBuffer)
        return AQE_ERROR_FAILED;
    m_pNetBuffer = nullptr;
    m_pMicBuffer = nullptr;
    m_bIsConnectedBuffer = 0;
    return 0;
}

// Needs no flag: a new buffer simply replaces the one held, where ConnectBuffer would refuse.
AeResult CBaseModule::ConnectSingleBuffer(CBaseModule* pBuffer)
{
    CM_ASSERTE_RETURN(NULL != pBuffer, AQE_ERROR_NULL_ARG);
    m_pSingleBuffer = pBuffer;
    return 0;
}

AeResult CBaseModule::UnConnectSingleBuffer(CBaseModule* pBuffer)
{
    CM_ASSERTE_RETURN(NULL != pBuffer, AQE_ERROR_NULL_ARG);
    if (m_pSingleBuffer.Get() != pBuffer)
        return AQE_ERROR_FAILED;
    m_pSingleBuffer = nullptr;
    return 0;
}

// Installs a hook for the input side (1) or the output side (0); other values return 20001. A hook
// already there is replaced without an error, unlike the collector in SetInfoCollect.
AeResult CBaseModule::SetTrvMediaProc(ITrvMediaProcess* pProcess, int bIsInput)
{
    CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::SetTrvMediaProc , pProcess=" << (const void*)pProcess
                                                                                << "  bIsInput=" << bIsInput);
    CM_ASSERTE_RETURN(NULL != pProcess, AQE_ERROR_NULL_ARG);
    CCmMutexGuardT<MutexAQE> guard(m_mediaPro_mutex);
    if (bIsInput == 1) {
        m_pProcessIn = pProcess;
    } else if (bIsInput == 0) {
        m_pProcessOut = pProcess;
        CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::SetTrvMediaProc, pProcess:"
                           << (const void*)pProcess << ", m_pProcessOut:" << (const void*)m_pProcessOut);
    } else {
        return AQE_ERROR_FAILED;
    }
    // Called after each change of the hook pointers and before the lock is released, here as in
    // the removers and the destructor.
    NoteHooks();
    return 0;
}

// Removing from an empty side succeeds, so a repeated removal is harmless; if a different hook is
// installed, it stays and the result is 20001. As the lock is held during Process, a hook running
// on another thread has returned by the time this returns.
AeResult CBaseModule::RmvTrvMediaProc(ITrvMediaProcess* pProcess, int bIsInput)
{
    CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::RmvTrvMediaProc, remove pProcess:" << (const void*)pProcess
                                                                                      << ", bIsInput:" << bIsInput);
    AeResult result = 0;
    {
        CCmMutexGuardT<MutexAQE> guard(m_mediaPro_mutex);
        ITrvMediaProcess*& side = bIsInput == 1 ? m_pProcessIn : m_pProcessOut;
        if (side == pProcess)
            side = nullptr;
        else if (side)
            result = AQE_ERROR_FAILED;
        NoteHooks();
        CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::RmvTrvMediaProc, after remove m_pProcessOut:"
                           << (const void*)m_pProcessOut << ", m_pProcessIn:" << (const void*)m_pProcessIn);
    }
    return result;
}

AeResult CBaseModule::RmvTrvMediaProcAll()
{
    CCmMutexGuardT<MutexAQE> guard(m_mediaPro_mutex);
    m_pProcessIn = nullptr;
    m_pProcessOut = nullptr;
    NoteHooks();
    CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::RmvTrvMediaProcAll, after remove m_pProcessOut:"
                       << (const void*)m_pProcessOut << ", m_pProcessIn:" << (const void*)m_pProcessIn);
    return 0;
}

AeResult CBaseModule::SetInfoCollect(IInfoCollector* pCollector)
{
    CM_ASSERTE_RETURN(NULL != pCollector, AQE_ERROR_NULL_ARG);
    CCmMutexGuardT<MutexAQE> guard(m_infoCol_mutex);
    // There is no replacing: the present collector must be removed before another can be set, and
    // setting the same one twice fails too.
    if (m_pCollector)
        return AQE_ERROR_FAILED;
    m_pCollector = pCollector;
    return 0;
}

AeResult CBaseModule::RmvInfoCollect(IInfoCollector* pCollector)
{
    AeResult result = 0;
    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO, "[AE AQE AAGC] m_infoCol_mutex ##### 31" << " this=" << (const void*)this);
    {
        CCmMutexGuardT<MutexAQE> guard(m_infoCol_mutex);
        // A null argument never matches. It gives 20001 while a collector is held, and 0 when
        // there is none, as does any argument then.
        if (m_pCollector == pCollector && pCollector) {
            TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO,
                              "[AE AQE AAGC] m_infoCol_mutex ##### 32" << " this=" << (const void*)this);
            m_pCollector = nullptr;
        } else if (m_pCollector) {
            result = AQE_ERROR_FAILED;
        }
    }
    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO, "[AE AQE AAGC] m_infoCol_mutex ##### 33" << " this=" << (const void*)this);
    return result;
}

// The id is handed to the hooks with every block in OutputProcessData; it is -1 until set here.
void CBaseModule::SetChannelID(int nChannelID)
{
    CM_INFO_TRACE_THIS("[AE AQE Base] CBaseModule::SetChannelID, nChannelID:" << nChannelID);
    m_nChannelId = nChannelID;
}

void CBaseModule::SetModuleInfoShared(ModuleInfoShared* pInfo)
{
    if (pInfo)
        m_pInfoShared = pInfo;
}

// Drops the record only if it is the one in use, so removing an older record does not disturb its
// successor.
void CBaseModule::RmvModuleInfoShared(ModuleInfoShared* pInfo)
{
    if (m_pInfoShared == pInfo)
        m_pInfoShared = nullptr;
}

// The duration in ms of the audio not yet read, rounded down: 640 bytes at nBlockAlign 2 are 320
// samples, and 320 * 1000 / 16000 gives 20.
DWORD CBaseModule::GetMeidiaBlockTime(CTrvAeMediaBlock* pDataBlock)
{
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    const TRVWAVEFORMAT* pFormat = pDataBlock->GetWaveFormat();
    // Both values are divisors below, so a block whose format is not filled in counts as 0 ms.
    if (pFormat->nBlockAlign == 0 || pFormat->nSamplesPerSec == 0)
        return 0;
    const uint64_t samples = pDataBlock->GetLeftLength() / pFormat->nBlockAlign;
    return static_cast<DWORD>(samples * 1000 / pFormat->nSamplesPerSec);
}

DWORD CBaseModule::GetBytesPerSamp(CTrvAeMediaBlock* pDataBlock)
{
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    return pDataBlock->GetWaveFormat()->nBlockAlign;
}

DWORD CBaseModule::ChangeMsLenToSamples(CTrvAeMediaBlock* pDataBlock, int len_ms)
{
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    // Multiplies before dividing, to keep rates that are not whole thousands exact: 10 * 44100 /
    // 1000 gives 441, while dividing first would give 440. A remaining fraction is cut, as in 10
    // ms at 11025, which gives 110. The 64-bit product cannot overflow.
    return static_cast<DWORD>(static_cast<uint64_t>(len_ms) * pDataBlock->GetWaveFormat()->nSamplesPerSec / 1000);
}

DWORD CBaseModule::ChangeMsLenToBytes(CTrvAeMediaBlock* pDataBlock, int len_ms)
{
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    // Goes through whole samples so that the byte count never splits one: 20 ms at 16000 are 320
    // samples, or 640 bytes at nBlockAlign 2.
    return ChangeMsLenToSamples(pDataBlock, len_ms) * pDataBlock->GetWaveFormat()->nBlockAlign;
}

DWORD CBaseModule::GetSampRate(CTrvAeMediaBlock* pDataBlock)
{
    CM_ASSERTE_RETURN(NULL != pDataBlock, AE_SAMPLE_RATE_48K);
    return pDataBlock->GetWaveFormat()->nSamplesPerSec;
}

int CBaseModule::DecideResample(CTrvAeMediaBlock* pDataBlock)
{
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    return GetSampRate(pDataBlock) != static_cast<DWORD>(GetSupportSampRate()) ? 1 : 0;
}

// Copies format and property as whole structures. The audio bytes, the read and write positions
// and the time stamp are not touched; CopyMediaBlock handles those itself.
AeResult CBaseModule::CopyMediaBlockInfo(CTrvAeMediaBlock* pDstBlock, CTrvAeMediaBlock* pSrcBlock)
{
    CM_ASSERTE_RETURN(NULL != pDstBlock, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(NULL != pSrcBlock, AQE_ERROR_NULL_ARG);
    *pDstBlock->GetWaveFormat() = *pSrcBlock->GetWaveFormat();
    *pDstBlock->GetProperty() = *pSrcBlock->GetProperty();
    return 0;
}

// Appends the source's unread bytes at the destination's write position, so a destination that
// already holds audio keeps it. The source's read position does not move, and its audio can still
// be used afterwards.
AeResult CBaseModule::CopyMediaBlock(CTrvAeMediaBlock* pDstDataBlock, CTrvAeMediaBlock* pSrcDataBlock)
{
    CM_ASSERTE_RETURN(NULL != pSrcDataBlock, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(NULL != pDstDataBlock, AQE_ERROR_NULL_ARG);
    const DWORD len = pSrcDataBlock->GetLeftLength();
    // A source that does not fit is refused rather than cut.
    CM_ASSERTE_RETURN(pDstDataBlock->GetWriteSpace() >= len, AQE_ERROR_FAILED);
    // An empty source skips the copy but still passes on its format, property and time stamp.
    if (len) {
        std::memcpy(pDstDataBlock->GetWritePtr(), pSrcDataBlock->GetReadPtr(), len);
        pDstDataBlock->AdvanceWritePtr(len);
    }
    CopyMediaBlockInfo(pDstDataBlock, pSrcDataBlock);
    pDstDataBlock->SetTimeStamp(pSrcDataBlock->GetTimeStamp());
    return 0;
}

AeResult CBaseModule::SetWaveFormat(TRVWAVEFORMAT* pFormat, DWORD dwSize, WORD wFormatTag, WORD nChannels,
                                    DWORD nSamplesPerSec, DWORD nAvgBytesPerSec, WORD nBlockAlign, WORD wBitsPerSample)
{
    CM_ASSERTE_RETURN(NULL != pFormat, AQE_ERROR_NULL_ARG);
    pFormat->dwSize = dwSize;
    pFormat->wFormatTag = wFormatTag;
    pFormat->nChannels = nChannels;
    pFormat->nSamplesPerSec = nSamplesPerSec;
    pFormat->nAvgBytesPerSec = nAvgBytesPerSec;
    pFormat->nBlockAlign = nBlockAlign;
    pFormat->wBitsPerSample = wBitsPerSample;
    return 0;
}

AeResult CBaseModule::SetProperty(TRVAEAudioProperty* pProperty, DWORD dwSize, float dwEnerge, BOOL bZero, float fSNR,
                                  BOOL bSaturated, float fNoiseEnergy, float fResidualEchoEnergy, BOOL bVAD,
                                  BOOL bIsCapture, TRVAE_DATA_TYPE dataType, int echo_flag, int echo_indicator,
                                  float speech_probablilty, float fNoiseEnergyBefore)
{
    CM_ASSERTE_RETURN(NULL != pProperty, AQE_ERROR_NULL_ARG);
    pProperty->dwSize = dwSize;
    pProperty->dwEnerge = dwEnerge;
    pProperty->bZero = bZero;
    pProperty->fSNR = fSNR;
    pProperty->bSaturated = bSaturated;
    pProperty->fNoiseEnergy = fNoiseEnergy;
    pProperty->fResidualEchoEnergy = fResidualEchoEnergy;
    pProperty->bVAD = bVAD;
    pProperty->bIsCapture = bIsCapture;
    pProperty->dataType = dataType;
    pProperty->echo_flag = echo_flag;
    pProperty->echo_indicator = echo_indicator;
    pProperty->speech_probablilty = speech_probablilty;
    pProperty->fNoiseEnergyBefore = fNoiseEnergyBefore;
    return 0;
}

// Converts a block in place between 16-bit integers and 32-bit floats and brings positions, format
// and property into line. The same type returns 0 with nothing changed; any other pair of types
// returns 20001.
AeResult CBaseModule::ChangeDataType(CTrvAeMediaBlock* pDataBlock, TRVAE_DATA_TYPE dstType)
{
    if (!pDataBlock)
        return AQE_ERROR_FAILED;
    TRVAEAudioProperty* pProperty = pDataBlock->GetProperty();
    if (pProperty->dataType == dstType)
        return 0;
    TRVWAVEFORMAT* pFormat = pDataBlock->GetWaveFormat();
    // The whole buffer from its beginning is converted, read bytes included,
    // so both positions keep their meaning.
    BYTE* pBegin = const_cast<BYTE*>(pDataBlock->GetBeginePtr());
    // D is the number of bytes written and R the number already read, both counted from the
    // beginning of the buffer; C is the full room, written plus free.
    const DWORD D = static_cast<DWORD>(pDataBlock->GetWritePtr() - pBegin);
    const DWORD R = static_cast<DWORD>(pDataBlock->GetReadPtr() - pBegin);
    const uint64_t C = static_cast<uint64_t>(D) + pDataBlock->GetWriteSpace();

    if (pProperty->dataType == AE_SHORT_16_TYPE && dstType == AE_FLOAT_32_TYPE) {
        // Floats need twice the bytes, and this is checked before anything is altered: with D 640
        // and C 1200 the 1280 bytes do not fit, and the block is left as it was.
        if (2ull * D > C)
            return AQE_ERROR_FAILED;
        // In place: floats s + 0.5 over twice the bytes.
        trvaqe::ShortsToFloats(pBegin, pBegin, D / 2, 0.5f);
        // Masking the lowest bit drops a stray odd byte, so both positions land on whole floats: R
        // 320 and D 641 become 640 and 1280.
        MoveBlockPositions(pDataBlock, 2 * (R & ~1u), 2 * (D & ~1u));
        pFormat->nAvgBytesPerSec *= 2;
        pFormat->nBlockAlign = 4;
        pFormat->wBitsPerSample = 32;
        pProperty->dataType = AE_FLOAT_32_TYPE;
        return 0;
    }
    // Needs no room check, as the result takes half the bytes.
    if (pProperty->dataType == AE_FLOAT_32_TYPE && dstType == AE_SHORT_16_TYPE) {
        trvaqe::FloatsToShorts(pBegin, pBegin, D / 4);
        // Dividing before multiplying rounds down to whole samples: R 320 and D 1280 become 160
        // and 640.
        MoveBlockPositions(pDataBlock, R / 4 * 2, D / 4 * 2);
        pFormat->nAvgBytesPerSec /= 2;
        pFormat->nBlockAlign = 2;
        pFormat->wBitsPerSample = 16;
        pProperty->dataType = AE_SHORT_16_TYPE;
        return 0;
    }
    return AQE_ERROR_FAILED;
}

// Converts len_ms of audio from the source's read position and appends it to the destination. The
// checks up to the write space leave both blocks untouched when they fail; after them the source
// is consumed whether or not the resampling succeeds, so the same audio cannot simply be tried
// again.
AeResult CBaseModule::Resample(CTrvAeMediaBlock* pSrcBlock, int inSampRate, CTrvAeMediaBlock* pDstBlock,
                               int outSampRate, int len_ms)
{
    CM_ASSERTE_RETURN(NULL != pSrcBlock, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(NULL != pDstBlock, AQE_ERROR_NULL_ARG);
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO, "[AE AQE Base] CBaseModule::Resample, Begin!" << " this=" << (const void*)this);
    AeResult result = AQE_ERROR_RESAMPLE;
    if (inSampRate <= 0 || outSampRate <= 0 || !AQE_VALID_LEN(len_ms))
        return result;
    // The resampler is kept from block to block and built anew only when one of the two rates
    // changes.
    if (!m_resampler || m_resampler->getInputSampRate() != inSampRate ||
        m_resampler->getOutputSampRate() != outSampRate) {
        m_resampler.reset(new (std::nothrow) trvaqe::CtrvResample(inSampRate, outSampRate));
        if (!m_resampler)
            return result;
    }
    const DWORD width = GetBytesPerSamp(pSrcBlock);
    // Counted from the rate in the source's own format, so inSampRate has to agree with it;
    // ResampleEx takes it from there.
    const uint64_t nIn = ChangeMsLenToSamples(pSrcBlock, len_ms);
    if (width == 0 || pSrcBlock->GetLeftLength() < nIn * width)
        return result;
    // Scales the count by the rate ratio and rounds down: 20 ms from 48000 to 16000 turns 960
    // samples into 320, and 10 ms from 44100 to 16000 turns 441 into 160.
    const uint64_t nOut = static_cast<uint64_t>(outSampRate) * nIn / static_cast<uint64_t>(inSampRate);
    if (pDstBlock->GetWriteSpace() < nOut * width)
        return result;
    const BYTE* pIn = pSrcBlock->GetReadPtr();
    BYTE* pOut = pDstBlock->GetWritePtr();
    uint64_t produced = 0;
    // The sample type is chosen by width alone. A width other than 2 or 4 calls no resampler,
    // leaves produced at 0 and so ends in 20045.
    if (width == 2) {
        TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                          "[AE AQE Base] CBaseModule:: short Resample:  inSamp = " << nIn << ",outSampe = " << nOut
                                                                                  << " this=" << (const void*)this);
        produced = ResampleSamples<short>(*m_resampler, pIn, nIn, pOut, nOut);
    } else if (width == 4) {
        TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                          "[AE AQE Base] CBaseModule::float Resample:  inSamp = " << nIn << ",outSampe = " << nOut
                                                                                 << " this=" << (const void*)this);
        produced = ResampleSamples<float>(*m_resampler, pIn, nIn, pOut, nOut);
    }
    pSrcBlock->AdvanceReadPtr(static_cast<DWORD>(nIn * width));
    // The destination's write position moves over the samples written only:
    // after a resampling that wrote nothing (rates off the exact ratio, no
    // memory) a consumer that checks the length refuses the block instead of
    // taking bytes nobody wrote as audio.
    pDstBlock->AdvanceWritePtr(static_cast<DWORD>(produced * width));
    // Demands the full count. The test against 0 matters when nOut is itself 0, which would
    // otherwise pass as a success with no audio.
    if (produced != 0 && produced == nOut)
        result = 0;
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO, "[AE AQE Base] CBaseModule::Resample, End!" << " this=" << (const void*)this);
    return result;
}

AeResult CBaseModule::ResampleEx(CTrvAeMediaBlock* pSrcBlock, CTrvAeMediaBlock* pDstBlock, int len_ms)
{
    CM_ASSERTE_RETURN(NULL != pSrcBlock, AQE_ERROR_NULL_ARG);
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    if (!pDstBlock)
        return AQE_ERROR_RESAMPLE_EX;
    // Copied before resampling, so that afterwards only the fields that depend on the rate need
    // correcting. When resampling fails, the destination still carries the source's rate.
    CopyMediaBlockInfo(pDstBlock, pSrcBlock);
    const TRVAE_SAMPLE_RATE outRate = GetSupportSampRate();
    const DWORD inRate = GetSampRate(pSrcBlock);
    // Resample takes the rates as int, and a larger value would turn negative in the cast.
    if (inRate > 0x7fffffffu ||
        Resample(pSrcBlock, static_cast<int>(inRate), pDstBlock, static_cast<int>(outRate), len_ms) != 0)
        return AQE_ERROR_RESAMPLE_EX;
    TRVWAVEFORMAT* pFormat = pDstBlock->GetWaveFormat();
    pFormat->nSamplesPerSec = static_cast<DWORD>(outRate);
    // Follows from the new rate: nBlockAlign 2 at 16000 gives 32000 bytes per second.
    pFormat->nAvgBytesPerSec = pFormat->nBlockAlign * static_cast<DWORD>(outRate);
    return 0;
}

AeResult CBaseModule::OutputProcessData(ITrvMediaProcess* pProcess, CTrvAeMediaBlock* pDataBlock, int len_ms)
{
    CM_ASSERTE_RETURN(NULL != pProcess, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    // The lock stays held through Process, so the hook cannot be removed from another thread in
    // the middle of a call. A slow hook therefore also holds up whoever wants to change the hooks.
    CCmMutexGuardT<MutexAQE> guard(m_mediaPro_mutex);
    const DWORD bytes = ChangeMsLenToBytes(pDataBlock, len_ms);
    // A block with less audio than len_ms claims is refused with 20046, so the hook is not given
    // bytes beyond the write position.
    if (pDataBlock->GetLeftLength() < bytes)
        return AQE_ERROR_HOOK_DATA;
    // The hook gets a writable pointer to the block's own bytes, so changes it makes are seen by
    // the steps that follow. The read position does not move.
    pProcess->Process(m_nChannelId, reinterpret_cast<char*>(const_cast<BYTE*>(pDataBlock->GetReadPtr())),
                      static_cast<int>(bytes), *pDataBlock->GetWaveFormat());
    return 0;
}

void CBaseModule::OfferToHook(bool bInput, CTrvAeMediaBlock* pDataBlock, int len_ms)
{
    // A side with no hook is passed without the lock; one being installed
    // meanwhile takes the next block, as if it had come a block later.
    if (!(bInput ? m_bHookIn : m_bHookOut).load(std::memory_order_acquire))
        return;
    // OutputProcessData takes the same lock again, which works because MutexAQE is recursive. The
    // pointer is tested anew under the lock, since the hook may have been removed after the flag
    // was read.
    CCmMutexGuardT<MutexAQE> guard(m_mediaPro_mutex);
    if (ITrvMediaProcess* pProcess = bInput ? m_pProcessIn : m_pProcessOut)
        OutputProcessData(pProcess, pDataBlock, len_ms);
}

// Returns a block at the module's rate. If the rate already fits, that is pDataBlock itself and
// not a copy, so changes to the result reach the caller's block. Otherwise it is a new block of
// dwSize bytes, and the audio taken counts as read in the source.
CAeComAutoPtr<CTrvAeMediaBlock> CBaseModule::ToModuleRate(CTrvAeMediaBlock* pDataBlock, int len_ms, DWORD dwSize,
                                                          AeResult& rv, const char* tag)
{
    rv = 0;
    if (GetSampRate(pDataBlock) == static_cast<DWORD>(GetSupportSampRate()))
        return CAeComAutoPtr<CTrvAeMediaBlock>(pDataBlock);
    // Without memory for the resampled block the caller gets none and drops
    // the block as after a failed resample.
    CAeComAutoPtr<CTrvAeMediaBlock> work(new (std::nothrow) CTrvAeMediaBlock(dwSize));
    if (!work.Get()) {
        rv = AQE_ERROR_FAILED;
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, tag << " no memory for the resampled block" << " this=" << (const void*)this);
        return work;
    }
    // A failure here still returns a block that is not null, so callers have to test rv and not
    // just the pointer.
    rv = ResampleEx(pDataBlock, work.Get(), len_ms);
    if (rv != 0)
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, tag << " ResampleEx Error! ret = " << rv << " this=" << (const void*)this);
    return work;
}

// Hands the block to the next module and a copy to the extra one, on the calling thread, so it
// returns only after both are done. When the module is not started or nothing is linked, the
// result is 20001.
AeResult CBaseModule::SendToNext(CTrvAeMediaBlock* pDataBlock, int len_ms)
{
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO, "[AE AQE Base] SendToNext *** begin" << " this=" << (const void*)this);
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    AeResult result = AQE_ERROR_FAILED;
    if (m_bIsStarted && m_pNextModule.Get()) {
        // These two hold references for the length of the call, so the block and the next module
        // stay alive even if their other holders let go meanwhile.
        CAeComAutoPtr<CTrvAeMediaBlock> holdBlock(pDataBlock);
        CCmComAutoPtr<CBaseModule> holdNext(m_pNextModule);
        result = holdNext->OnInputData(pDataBlock, len_ms);
    }
    if (m_bIsStarted && m_pExtraNextModule.Get()) {
        // The copy needs room for all unread bytes and gets at least the usual 12000: 640 bytes
        // left still give 12000, while 15000 left give 15000.
        const DWORD left = pDataBlock->GetLeftLength();
        // Without memory for its copy the extra module misses this block.
        CAeComAutoPtr<CTrvAeMediaBlock> copy(new (std::nothrow)
                                                 CTrvAeMediaBlock(left > AQE_BLOCK_SIZE ? left : AQE_BLOCK_SIZE));
        CCmComAutoPtr<CBaseModule> holdExtra(m_pExtraNextModule);
        // The extra module works on its own block, so its changes do not reach pDataBlock. From
        // here on the result returned is that of the copy or of the extra module.
        result = copy.Get() ? CopyMediaBlock(copy.Get(), pDataBlock) : AQE_ERROR_FAILED;
        if (result == 0)
            result = holdExtra->OnInputData(copy.Get(), len_ms);
    }
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO, "[AE AQE Base] SendToNext *** end" << " this=" << (const void*)this);
    return result;
}
