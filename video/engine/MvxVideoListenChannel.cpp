// The listen channel's set-up and tear-down, its threads and timers, and the
// settings and components its owner plugs in.
#include "video/engine/MvxVideoListenChannel.h"

#include <new>

#include "video/codec/MvxModule.h"
#include "video/codec/MvxVideoDecoder.h"

namespace {

// Sets up and tears down a channel that receives video: RTP session, decoder, buffers, data pump
// thread and status timer. StartReceive builds these through Initialize, and StopReceive or the
// destructor takes them down through Uninitialize, which stops the thread and the timer before
// freeing what they may use. Between the two, the setters store a value and, where the decoder or
// the RTP session has to know it, pass it on if that object exists. Order matters: SetRenderFormat
// and SetDecoderMode need the decoder, and a start clears the encryption engine and smooth play,
// so those two are set after StartReceive. State shared between threads is guarded by m_Lock,
// m_lockLastRenderTime and m_AvSyncLock, or is atomic.
const uint32_t kPopBufferSize = 1048576;
const uint32_t kDecryptBufferSize = 65536;
// Sizes both the single reading block and the ring of received packets made in Initialize, so a
// block taken from the ring fits the reading buffer. Keep the two equal.
const uint32_t kRtpBlockSize = 1600;
const uint32_t kFrameBlockSize = 65536;
const uint32_t kDefaultBlockThreshold = 5000;
// Microseconds, passed as the second part of CCmTimeValue(0, 30000), so the period is 30 ms.
const int32_t kStatusTimerUsec = 30000;

}  // namespace

// Only stores settings and start values; the decoder, session, thread and buffers wait for
// Initialize. The engine and the RTP monitor are kept without taking a reference, so they have to
// outlive the channel. Fields starting at 0xFFFFFFFF begin at a value that differs from an
// ordinary zero reading.
CMvxVideoListenChannel::CMvxVideoListenChannel(IMvxEngine* pEngine, uint32_t uSourceID, IMvxRtpMonitor* pMonitor,
                                               MvxAppType dwAppType, IMvxVideoSampleAllocator* pAlloc)
    : m_pEngine(pEngine),
      m_uSourceId(uSourceID),
      m_pRtpMonitor(pMonitor),
      m_dwAppType(dwAppType),
      m_pAlloc(pAlloc),
      m_pfnClock(mvx_tick_clock_ms),
      m_pDecoder(nullptr),
      m_CodecType(videoCodecH264SVC),
      m_pRtpStack(nullptr),
      m_pNotifySink(nullptr),
      m_pEncryptEngine(nullptr),
      m_bEncryptEnabled(false),
      m_bPlayControlEnabled(false),
      m_pAVSyncListenController(nullptr),
      m_AVSyncIDType(AV_SYNC_ID_TYPE_SOURCE_ID),
      m_bDecodeEnabled(true),
      m_format{MvxI420, 0, 0, 0.0f, 0},
      m_ConfigParams{16, 1, 16, 9, MVX_RTP_DEFAULT_MEDIA_PAYLOAD_TYPE, MVX_RTP_DEFAULT_FEC_PAYLOAD_TYPE},
      m_dwPayloadType(MVX_RTP_DEFAULT_MEDIA_PAYLOAD_TYPE),
      m_dwFecPayloadType(MVX_RTP_DEFAULT_FEC_PAYLOAD_TYPE),
      m_dwMeetingType(0),
      m_bP2PmodeFlag(false),
      m_expectdecodemode(Mvx_DM_SW),
      m_lctm(Mvx_LCTM_Split_PlaySyncAfterDecode),
      m_bInitialized(false),
      m_pDataPumpThread(nullptr),
      m_bExitThread(false),
      m_bTimerScheduled(false),
      m_ReadingBlock{MVX_RTP, nullptr, 0, 0, nullptr},
      m_ReadingPauseBlock{MVX_RTP, nullptr, 0, 0, nullptr},
      m_bFastReading(false),
      m_bBufConDataDropT2Enable(false),
      m_bBufConDataDropT1Enable(false),
      m_dwIncStartObservationTime(0),
      m_dwDecStartObservationTime(0),
      m_dwContinueTime(0),
      m_dwPendingFrames(0),
      m_FrameBlockSize(0),
      m_dwDecrytBufferLen(0),
      m_dwLastDeliveredFrameTime(0xFFFFFFFF),
      m_bFrameNeedPlayControl(false),
      m_dwLastRenderTime(0),
      m_dwBlockThreshold(kDefaultBlockThreshold),
      m_iBlockStatus(-1),
      m_bRenderBlockChanged(false),
      m_fRenderFps(0.0f),
      m_bFpsChanged(false),
      m_dwRenderFrameCount(0),
      m_dwCurrentRenderFrameTimeStamp(0),
      m_bDecodedFrameSizeChanged(false),
      m_dwDecodedSize(0),
      m_dwLastKFL(0),
      m_dwLastLTRRecoverRequest(0),
      m_bKeyFrameLostHappened(false),
      m_dwReportJitter(0xFFFFFFFF),
      m_dwReportDelay(0xFFFFFFFF),
      m_dwReportLossRate(0xFFFFFFFF),
      m_dwLastReportJitter(0xFFFFFFFF),
      m_dwLastReportDelay(0xFFFFFFFF),
      m_dwLastReportLossRate(0xFFFFFFFF),
      m_ulTrafficStartingStatTime{0, 0, 0, 0, 0},
      m_ulTraffics{},
      m_ulCurTrafficIndex(0),
      m_ulLastThruput(0),
      m_iRenderRatioWidth(16),
      m_iRenderRatioHeight(9),
      m_fRenderAspectRatio(16.0f / 9.0f),
      m_bCropImage(false)
{
    MVX_INFO_TRACE("CMvxVideoListenChannel::CMvxVideoListenChannel() begin,this=" << static_cast<void*>(this));
    // The allocator is optional. The reference taken here is given back in the destructor and also
    // covers the decoder that Initialize creates with this pointer.
    if (m_pAlloc)
        m_pAlloc->AddRef();
    MVX_INFO_TRACE("CMvxVideoListenChannel::CMvxVideoListenChannel() end,this=" << static_cast<void*>(this));
}

CMvxVideoListenChannel::~CMvxVideoListenChannel()
{
    MVX_INFO_TRACE("CMvxVideoListenChannel::~CMvxVideoListenChannel() begin,this=" << static_cast<void*>(this)
                                                                                   << ",ssrc_id=" << GetSourceID());
    // Comes first so that the pump thread and the timer are finished before the channel leaves its
    // host and its members go. The last Release must therefore not happen on the pump thread,
    // which would end up joining itself.
    Uninitialize();
    // The host is told both the id and the pointer. With no engine, or an engine that is not a
    // host, there is nothing to deregister from.
    if (IMvxListenChannelHost* pHost = GetHost())
        pHost->DelListenChannel(GetSourceID(), this);
    // Deliverers go before the allocator whose samples they may hold.
    ClearAll();
    if (m_pAlloc)
        m_pAlloc->Release();
    MVX_INFO_TRACE("CMvxVideoListenChannel::~CMvxVideoListenChannel() end,this=" << static_cast<void*>(this)
                                                                                 << ",ssrc_id=" << GetSourceID());
}

IMvxListenChannelHost* CMvxVideoListenChannel::GetHost() const
{
    // The host interface is found by a run-time cast, so an engine that does not implement it
    // gives null rather than an error. Callers have to check the result.
    return m_pEngine ? dynamic_cast<IMvxListenChannelHost*>(m_pEngine) : nullptr;
}

uint32_t CMvxVideoListenChannel::QueryInterface(const KBIID& iid, void** ppv)
{
    if (!ppv)
        return static_cast<uint32_t>(MVX_E_POINTER);
    // Both ids are answered with the same IMvxVideoListenChannel pointer, so that interface has to
    // stay usable as an IMvxVideoProvider at the same address.
    if (KbIsEqualIID(iid, MVXIID_IMvxVideoListenChannel) || KbIsEqualIID(iid, MVXIID_IMvxVideoProvider))
        return GetInterface(static_cast<IMvxVideoListenChannel*>(this), ppv);
    // The cast before the conversion to void* picks the right base subobject. With several bases
    // their addresses can differ, and a void* cannot be adjusted afterwards.
    if (KbIsEqualIID(iid, MVXIID_IMvxVideoListenChannel_Internal))
        return GetInterface(static_cast<IMvxVideoListenChannel_Internal*>(this), ppv);
    return CKbUnknown::QueryInterface(iid, ppv);
}

uint32_t CMvxVideoListenChannel::AppendVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer)
{
    MVX_ASSERTE_RETURN(pVideoDeliverer, static_cast<uint32_t>(MVX_E_INVALIDARG));
    // The class name is needed: an unqualified call would find this very method and recurse
    // without end. The same holds for the remove and enumerate methods below.
    CDelivererMgr::AppendVideoDeliverer(pVideoDeliverer);
    return MVX_S_OK;
}

uint32_t CMvxVideoListenChannel::RemoveVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer)
{
    MVX_ASSERTE_RETURN(pVideoDeliverer, static_cast<uint32_t>(MVX_E_INVALIDARG));
    CDelivererMgr::RemoveVideoDeliverer(pVideoDeliverer);
    return MVX_S_OK;
}

uint32_t CMvxVideoListenChannel::EnumVideoDeliverer(LPENUMVIDEODELIVERERCALLBACK lpCallback, void* lpContext)
{
    if (!lpCallback)
        return static_cast<uint32_t>(MVX_E_INVALIDARG);
    CDelivererMgr::EnumVideoDeliverer(lpCallback, lpContext);
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::SetSourceID(uint32_t id)
{
    // Relaxed order is enough for a number that stands alone and announces no other data.
    // CreateRtpSession hands the session the id that is current at that moment.
    m_uSourceId.store(id, std::memory_order_relaxed);
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::SetConfigParams(MvxListenConfigParams* pParams)
{
    MVX_ASSERTE_RETURN(pParams, MVX_E_POINTER);
    // The whole record is copied, so the caller may change or free its own afterwards. Nothing is
    // applied to the decoder or the session here.
    m_ConfigParams = *pParams;
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::GetConfigParams(MvxListenConfigParams* pParams)
{
    MVX_ASSERTE_RETURN(pParams, MVX_E_POINTER);
    *pParams = m_ConfigParams;
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::StartReceive(MvxVideoType type, MvxVideoCodecType CodecType,
                                             MvxListenChannelThreadMode lctm)
{
    // On a channel that is already started this returns success and changes nothing: a new type,
    // codec or thread mode takes effect only after StopReceive.
    return Initialize(type, CodecType, lctm);
}

int32_t CMvxVideoListenChannel::StopReceive()
{
    // May be called on a channel that was never started or was stopped before, since the teardown
    // tests what exists before releasing it.
    return Uninitialize();
}

int32_t CMvxVideoListenChannel::Reset()
{
    return ClearOldData();
}

int32_t CMvxVideoListenChannel::Flush()
{
    return ForceProcessPendingData();
}

int32_t CMvxVideoListenChannel::SetListenChannelSink(IMvxVideoListenChannelNotifySink* pSink)
{
    MVX_INFO_TRACE("CMvxVideoListenChannel::SetNotifySink(),this=" << static_cast<void*>(this) << ",ssrc_id="
                                                                   << GetSourceID() << ",pSink="
                                                                   << static_cast<void*>(pSink));
    // Release order lets a thread that loads the pointer with acquire see the sink fully built. No
    // reference is taken, so the owner sets null here before the sink goes away.
    m_pNotifySink.store(pSink, std::memory_order_release);
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::RegisterComponent(MvxComponentID id, void* pComponent, void* /*pParam*/)
{
    if (id == MVX_CRYPTION) {
        // A void* carries no type, so the caller must pass a pointer already converted to
        // IMvxEncryptSink*, not one to its own derived class. Register after StartReceive, because
        // Initialize sets this field to null.
        m_pEncryptEngine = static_cast<IMvxEncryptSink*>(pComponent);
        MVX_INFO_TRACE("CMvxVideoListenChannel::RegisterComponent MVX_CRYPTION m_pEncryptEngine = "
                       << static_cast<void*>(m_pEncryptEngine));
    } else if (id == MVX_DECODER) {
        // The new decoder is stored without AddRef, yet it is released on replacement, on removal
        // and in Uninitialize: the caller's reference passes to the channel. One registered before
        // StartReceive is used instead of the built-in decoder.
        if (m_pDecoder)
            m_pDecoder->Release();
        m_pDecoder = static_cast<IMvxDecoder*>(pComponent);
    }
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::UnRegisterComponent(MvxComponentID id, void* pComponent)
{
    if (id == MVX_CRYPTION) {
        // Only the engine that is currently registered can remove itself, so a late call from a
        // replaced one leaves its successor in place.
        if (m_pEncryptEngine && static_cast<void*>(m_pEncryptEngine) == pComponent)
            m_pEncryptEngine = nullptr;
    } else if (id == MVX_DECODER) {
        if (m_pDecoder)
            m_pDecoder->Release();
        m_pDecoder = nullptr;
    }
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::GetComponent(MvxComponentID id, void** ppComponent)
{
    MVX_ASSERTE_RETURN(ppComponent, MVX_E_POINTER);
    // The pointer is lent without AddRef. When the component is not set, or the id is another one,
    // the output stays as it was and the result is still success, so callers should put null there
    // first.
    if (id == MVX_CRYPTION && m_pEncryptEngine)
        *ppComponent = m_pEncryptEngine;
    else if (id == MVX_DECODER && m_pDecoder)
        *ppComponent = m_pDecoder;
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::SetComponentStatus(MvxComponentID id, uint32_t status)
{
    // Switches the use of encryption apart from the engine itself. Initialize clears the engine
    // but not this flag, so the flag lasts through a restart. Other ids are accepted and ignored.
    if (id == MVX_CRYPTION)
        m_bEncryptEnabled = status != 0;
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::SetParams(MvxExtendedParam ParamId, uint32_t dwValue, void* /*pParam*/,
                                          uint32_t /*size*/)
{
    switch (ParamId) {
    case MVX_P2P_PARAM:
        // The result is dropped: with no decoder SetP2Pmode returns MVX_E_FAIL, but SetParams
        // still reports success. Unknown parameters also end in success.
        SetP2Pmode(dwValue != 0);
        break;
    case MVX_BLOCK_THRESDHOLD:
        SetBlockThreshold(dwValue);
        break;
    case MVX_BLOCK_STATUS:
        ResetBlockStatus();
        break;
    case MVX_STATISTIC_ONLY:
        // The extractor's switch to size-only output; it needs a decoder,
        // which StartReceive makes.
        if (m_pDecoder) {
            // SetOption reads its value through a pointer to a signed 32-bit integer, hence the
            // local copy.
            int32_t value = static_cast<int32_t>(dwValue);
            m_pDecoder->SetOption(DECODER_OPTION_FRAME_NUM, &value);
        } else {
            MVX_WARNING_TRACE("CMvxVideoListenChannel::SetParams,MVX_STATISTIC_ONLY without decoder,this="
                              << static_cast<void*>(this));
        }
        break;
    default:
        break;
    }
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::GetParams(MvxExtendedParam ParamId, uint32_t& dwValue, void* /*pParam*/,
                                          uint32_t /*size*/)
{
    // Just two parameters can be read back. For others dwValue keeps what the caller put in it,
    // although the result is MVX_S_OK.
    if (ParamId == MVX_P2P_PARAM)
        dwValue = m_bP2PmodeFlag ? 1 : 0;
    else if (ParamId == MVX_BLOCK_THRESDHOLD)
        dwValue = GetBlockThreshold();
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::SetAVSyncListenController(IAVSyncListenController* pController,
                                                          AV_SYNC_ID_TYPE idType)
{
    // Controller and id type are changed under one lock so that a reader holding it cannot pair
    // the new controller with the old id type.
    CMvxMutexGuardT<CMvxMutex> guard(m_AvSyncLock);
    m_pAVSyncListenController = pController;
    m_AVSyncIDType = idType;
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::EnableSmoothPlay(bool bEnable)
{
    // Initialize turns this off again, so it has to be set after StartReceive and once more after
    // each restart.
    m_bPlayControlEnabled = bEnable;
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::SetMeetingType(uint32_t dwType)
{
    // Kept even when no session exists, because CreateRtpSession applies it to the next one.
    m_dwMeetingType = dwType;
    if (m_pRtpStack)
        m_pRtpStack->SetMeetingType(dwType);
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::SetP2Pmode(bool bP2P)
{
    // The flag is stored before the check, so GetParams reports the new value even when this
    // returns MVX_E_FAIL because decoding is off or there is no decoder.
    m_bP2PmodeFlag = bP2P;
    if (m_bDecodeEnabled && m_pDecoder) {
        m_pDecoder->SetP2Pmode(bP2P);
        return MVX_S_OK;
    }
    return MVX_E_FAIL;
}

void CMvxVideoListenChannel::ResetBlockStatus()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lockLastRenderTime);
    // Puts back the constructor's starting value, under the lock that also guards the last render
    // time.
    m_iBlockStatus = -1;
}

int32_t CMvxVideoListenChannel::EnableDecode(bool bEnable)
{
    MVX_INFO_TRACE("CMvxVideoListenChannel::EnableDecode,bEnable=" << bEnable << ",this=" << static_cast<void*>(this));
    m_bDecodeEnabled = bEnable;
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::SetRenderFormat(MvxVideoType type)
{
    // Works only between StartReceive and StopReceive, or with a registered decoder. The decoder
    // expects a colour space number, so the engine's type is translated first; ClearOldData later
    // reads that number back to keep the chosen format.
    MVX_ASSERTE_RETURN(m_pDecoder, MVX_E_POINTER);
    m_format.video_type = type;
    int32_t colorSpace = GetColorSpace(type);
    int32_t lret = m_pDecoder->SetOption(DECODER_OPTION_DATAFORMAT, &colorSpace);
    MVX_INFO_TRACE("CMvxVideoListenChannel::SetRenderFormat,type=" << static_cast<int>(type) << ",lret=" << lret
                                                                   << ",this=" << static_cast<void*>(this));
    return lret;
}

int32_t CMvxVideoListenChannel::SetDecoderMode(MvxDecodeMode mode)
{
    if (mode != Mvx_DM_SW && mode != Mvx_DM_AUTO) {
        MVX_INFO_TRACE("CMvxVideoListenChannel::SetDecoderMode,invalid parameter ,mode=" << static_cast<int>(mode)
                                                                                          << ",this="
                                                                                          << static_cast<void*>(this));
        return MVX_E_INVALIDARG;
    }
    if (!m_pDecoder)
        return MVX_E_FAIL;
    // The wish is recorded for both modes, but only Mvx_DM_SW is passed on to the decoder. If the
    // decoder refuses, that is logged and the call still succeeds.
    m_expectdecodemode = mode;
    if (mode == Mvx_DM_SW) {
        int32_t value = 1;
        int32_t ret = m_pDecoder->SetOption(DECODER_OPTION_MODE, &value);
        if (ret != MVX_S_OK)
            MVX_ERROR_TRACE("CMvxVideoListenChannel::SetDecoderMode , SetOption failed! mode = "
                            << static_cast<int>(mode) << ",ret = " << ret);
    }
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::SetRenderAspectRatio(int width, int height)
{
    // Sizes below 1 leave the earlier ratio and the crop flag as they were, which also rules out a
    // division by zero. Valid ones turn cropping on: 4 and 3 give a ratio of about 1.33.
    if (width < 1 || height <= 0)
        return MVX_S_FALSE;
    m_iRenderRatioWidth = width;
    m_iRenderRatioHeight = height;
    m_fRenderAspectRatio = static_cast<float>(width) / static_cast<float>(height);
    m_bCropImage = true;
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::CreateRtpSession()
{
    // Any earlier session goes first, since the create call overwrites m_pRtpStack and the old one
    // could no longer be destroyed.
    DestroyRtpSession();
    m_bRecordedClock = false;
    CreateMvxRTPSession(&m_pRtpStack, this, GetSourceID(), 2);
    MVX_ASSERTE_RETURN(m_pRtpStack, MVX_E_POINTER);
    // A new session knows nothing of settings made earlier, so the stored meeting type and payload
    // types are handed over each time.
    m_pRtpStack->SetMeetingType(m_dwMeetingType);
    m_pRtpStack->SetPayloadType(m_dwPayloadType, m_dwFecPayloadType);
    return MVX_S_OK;
}

void CMvxVideoListenChannel::DestroyRtpSession()
{
    if (m_pRtpStack) {
        DestroyMvxRTPSession(m_pRtpStack);
        // Clearing the pointer makes a second call do nothing; both CreateRtpSession and
        // Uninitialize rely on this.
        m_pRtpStack = nullptr;
    }
}

int32_t CMvxVideoListenChannel::Initialize(MvxVideoType type, MvxVideoCodecType CodecType,
                                           MvxListenChannelThreadMode lctm)
{
    MVX_ASSERTE_RETURN(m_pEngine, MVX_E_POINTER);
    // m_bInitialized is set only at the very end, so a start that failed half-way does not pass as
    // started. After such a failure StopReceive has to run before the next attempt, because parts
    // already built stay in place.
    if (m_bInitialized)
        return MVX_S_OK;
    MVX_INFO_TRACE("CMvxVideoListenChannel::Initialize() begin,this=" << static_cast<void*>(this) << ",ssrc_id="
                                                                      << GetSourceID() << ",type="
                                                                      << static_cast<int>(type)
                                                                      << ",lctm=" << static_cast<int>(lctm));
    // A decoder plugged in through RegisterComponent is kept and merely initialised. Uninitialize
    // releases it, so after a restart the built-in one is used unless the owner registers again.
    if (!m_pDecoder) {
        CMvxVideoDecoder* pDecoder = new (std::nothrow) CMvxVideoDecoder(m_pAlloc);
        if (!pDecoder)
            return MVX_E_OUTOFMEMORY;
        pDecoder->AddRef();
        m_pDecoder = pDecoder;
    }
    m_format.video_type = type;
    m_CodecType = CodecType;
    // The decoder is given this channel for its callbacks, which is why Uninitialize shuts it down
    // before dropping the reference.
    if (m_pDecoder->Init(type, CodecType, this) != MVX_S_OK) {
        MVX_ASSERT_FAILED("(m_pDecoder->Init(type, CodecType, this) == MVX_S_OK)");
        return MVX_E_FAIL;
    }

    int32_t rv = CreateRtpSession();
    if (rv != MVX_S_OK)
        return rv;

    m_bPlayControlEnabled = false;
    // A play control still present means that an earlier start was not cleaned up by Uninitialize;
    // the start is then refused.
    MVX_ASSERTE_RETURN(!m_pPlayControl, MVX_E_FAIL);
    m_pPlayControl.reset(new (std::nothrow) CMvxSmoothPlayControl());
    if (!m_pPlayControl)
        return MVX_E_OUTOFMEMORY;
    m_pEncryptEngine = nullptr;

    m_pFrameBlock.reset(new (std::nothrow) unsigned char[kPopBufferSize]);
    if (!m_pFrameBlock)
        return MVX_E_OUTOFMEMORY;
    m_FrameBlockSize = kPopBufferSize;
    m_lctm = lctm;

    // A restarted channel has a new thread whose timer queue knows nothing
    // of the old 15 ms timer.
    m_bExitThread = false;
    m_bTimerScheduled = false;
    m_pDataPumpThread = new (std::nothrow) MVX_::ComTaskThread();
    if (!m_pDataPumpThread)
        return MVX_E_OUTOFMEMORY;
    // Joinable, since Uninitialize waits for the thread to end. If creation fails, the channel
    // still starts, only without a pump thread, and the null pointer tells Uninitialize to skip
    // that part.
    if (m_pDataPumpThread->Create(1, MVX_::TF_JOINABLE) != 0) {
        MVX_WARNING_TRACE("CMvxVideoListenChannel::Initialize, create thread fail");
        m_pDataPumpThread->Destory();
        m_pDataPumpThread = nullptr;
    }

    // The status timer runs whether or not a sink listens yet; it reports
    // nothing without one.
    m_pTimer.reset(new (std::nothrow) CMvxTimer());
    if (m_pTimer)
        m_pTimer->Schedule(this, MVX_::CCmTimeValue(0, kStatusTimerUsec), 0);

    m_pDecrytBuffer.reset(new (std::nothrow) unsigned char[kDecryptBufferSize]);
    // Running out of memory here does not stop the start; a length of 0 records that there is no
    // decrypt buffer.
    m_dwDecrytBufferLen = m_pDecrytBuffer ? kDecryptBufferSize : 0;
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_lockLastRenderTime);
        m_dwLastRenderTime = Now();
    }
    m_FpsMonitor.reset(new (std::nothrow) CFrameRateMonitor());

    m_pReadingBuf.reset(new (std::nothrow) unsigned char[kRtpBlockSize]);
    m_pReadingPauseBuf.reset(new (std::nothrow) unsigned char[kFrameBlockSize]);
    MVX_ASSERTE_RETURN(m_pReadingBuf && m_pReadingPauseBuf, MVX_E_OUTOFMEMORY);
    // The two nodes only point into memory owned by m_pReadingBuf and m_pReadingPauseBuf. They
    // have to be set to null whenever those buffers are freed, as Uninitialize does.
    m_ReadingBlock = tagPacketElemNode{MVX_RTP, m_pReadingBuf.get(), kRtpBlockSize, 0, nullptr};
    m_ReadingPauseBlock = tagPacketElemNode{MVX_ENCODED_FRAME, m_pReadingPauseBuf.get(), kFrameBlockSize, 0, nullptr};
    MVX_ASSERTE_RETURN(CreateCircleBuffer(m_pReceivingRTPBuffer, kRtpBlockSize, 0) == MVX_S_OK, MVX_E_OUTOFMEMORY);
    MVX_ASSERTE_RETURN(CreateCircleBuffer(m_pPausedFrameBuffer, 0, 1) == MVX_S_OK, MVX_E_OUTOFMEMORY);

    // Registered after the buffers exist, so that notifications from the monitor find the channel
    // set up.
    if (m_pRtpMonitor)
        m_pRtpMonitor->SetNotifier(this);

    m_dwRenderFrameCount = 0;
    // One clock reading serves all five slots, so their measuring periods start at the same
    // moment.
    uint32_t now = Now();
    for (int i = 0; i < 5; ++i) {
        m_ulTrafficStartingStatTime[i] = now;
        m_ulTraffics[i] = 0;
    }
    m_ulCurTrafficIndex = 0;
    m_ulLastThruput = 0;

    m_bInitialized = true;
    MVX_INFO_TRACE("CMvxVideoListenChannel::Initialize() end,ssrc_id=" << GetSourceID()
                                                                       << ",this=" << static_cast<void*>(this));
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::Uninitialize()
{
    MVX_INFO_TRACE("CMvxVideoListenChannel::Uninitialize() begin,this=" << static_cast<void*>(this)
                                                                        << ",ssrc_id=" << GetSourceID());
    // A missing engine is only logged. The teardown goes on, because none of the steps below needs
    // it.
    if (!m_pEngine)
        MVX_ERROR_TRACE("NULL session handle for listen channel " << GetSourceID());

    if (m_pDataPumpThread) {
        // The exit flag is raised before Stop and Join so the thread can see it when woken.
        // Everything below may be in use by that thread until Join returns. Do not call this on
        // the pump thread or while holding m_Lock: the thread decodes under that lock, and the
        // join could wait forever.
        m_bExitThread = true;
        m_pDataPumpThread->Stop(nullptr);
        m_pDataPumpThread->Join();
        m_pDataPumpThread->Destory();
        m_pDataPumpThread = nullptr;
    }
    if (m_pTimer) {
        // The timer was scheduled with this channel as its target, so it is cancelled before the
        // frame rate monitor and the decoder go.
        m_pTimer->Cancel();
        m_pTimer.reset();
    }

    m_pDecrytBuffer.reset();
    m_dwDecrytBufferLen = 0;
    {
        // Buffers and the nodes pointing into them go under one lock, so that code holding m_Lock
        // finds either all of them or none.
        CMvxMutexGuardT<CMvxMutex> guard(m_Lock);
        m_pReadingBuf.reset();
        m_pReadingPauseBuf.reset();
        m_ReadingBlock.pData = nullptr;
        m_ReadingPauseBlock.pData = nullptr;
        m_pReceivingRTPBuffer.reset();
        m_pPausedFrameBuffer.reset();
    }
    m_FpsMonitor.reset();

    if (m_pDecoder) {
        // Ends the decoder's link to this channel before the reference is dropped: someone else
        // may still hold the decoder, and it should not call back into a stopped channel.
        m_pDecoder->Unint();
        m_pDecoder->Release();
        m_pDecoder = nullptr;
    }
    m_pFrameBlock.reset();
    m_FrameBlockSize = 0;
    m_pPlayControl.reset();

    // This pass only logs empty entries, which are not expected; the frames are owned by the list
    // and freed by Clear.
    for (const std::unique_ptr<CEncodedFrame>& pFrame : m_listFrame) {
        if (!pFrame)
            MVX_ERROR_TRACE("CMvxVideoListenChannel::Uninitialize(), abnormal Frame list item.");
    }
    m_listFrame.Clear();
    NoteFrameCount();
    ReleaseDecodedLists();

    DestroyRtpSession();
    MVX_INFO_TRACE("CMvxVideoListenChannel::Uninitialize() end,this=" << static_cast<void*>(this)
                                                                      << ",ssrc_id=" << GetSourceID());
    m_bInitialized = false;
    return MVX_S_OK;
}

void CMvxVideoListenChannel::ReleaseDecodedLists()
{
    // Each queued picture holds one reference to its sample, and entries without a sample are
    // allowed. The lists are emptied right after, so another call cannot release the same samples
    // twice.
    for (FrameData& fd : m_listDecodedFrames)
        if (fd.sample)
            fd.sample->Release();
    m_listDecodedFrames.clear();
    for (FrameDataPlayControl& entry : m_listPlayControlDecodedFrames)
        if (entry.fd.sample)
            entry.fd.sample->Release();
    m_listPlayControlDecodedFrames.clear();
}

int32_t CMvxVideoListenChannel::ClearOldData()
{
    // Without a started channel or a decoder there is nothing old to drop, so this counts as
    // success.
    if (!m_bInitialized || !m_pDecoder)
        return MVX_S_OK;
    // The pump thread decodes under this lock in the split modes.
    CMvxMutexGuardT<CMvxMutex> guard(m_Lock);
    MVX_INFO_TRACE("CMvxVideoListenChannel::ClearOldData() begin,this=" << static_cast<void*>(this) << ",ssrc_id="
                                                                        << GetSourceID() << ",m_pDecoder="
                                                                        << static_cast<void*>(m_pDecoder));
    int32_t colorSpace = 0;
    // The output format lives in the decoder and could be lost when it is shut down. It is read
    // first and passed to Init again, so a format chosen with SetRenderFormat survives the reset.
    // If it cannot be read, the decoder is left running as it was.
    int32_t lret = m_pDecoder->GetOption(DECODER_OPTION_DATAFORMAT, &colorSpace);
    if (lret != MVX_S_OK) {
        MVX_ASSERT_FAILED("(lret == MVX_S_OK)");
        return MVX_E_FAIL;
    }
    MvxVideoType videoType = GetVideoType(colorSpace);
    // Shutting down and initialising again drops the decoder's state while keeping the object, its
    // codec type and its callback target. The thread, the session and the frame lists are not
    // touched here.
    m_pDecoder->Unint();
    lret = m_pDecoder->Init(videoType, m_CodecType, this);
    if (lret != MVX_S_OK) {
        MVX_ASSERT_FAILED("(lret == MVX_S_OK)");
        return MVX_E_FAIL;
    }
    MVX_INFO_TRACE("CMvxVideoListenChannel::ClearOldData() end,this="
                   << static_cast<void*>(this) << ",ssrc_id=" << GetSourceID() << ",m_pDecoder="
                   << static_cast<void*>(m_pDecoder) << ",lret=" << lret
                   << ",iVideoTYpe=" << static_cast<int>(videoType));
    return MVX_S_OK;
}
