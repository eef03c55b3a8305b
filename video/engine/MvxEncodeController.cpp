// The encode controller's public operations: its settings funnel through
// SetOption, statistics and feedback update the bandwidth and FEC share, and
// the encoder configuration is read back for the current level.
#include "video/engine/MvxEncodeControllerImp.h"

#include <new>

#include "video/platform/MvxTrace.h"

namespace {

// Capture and actual-capture rule: both bounds must be reached.
MvxCaptureType CaptureClassOf(uint32_t nWidth, uint32_t nHeight)
{
    // Both bounds must hold, so the weaker dimension decides the class: 1280x600 misses the first
    // test and lands in the 360P class, and 640x200 falls to 180P. The tests run from large to
    // small, and the first match wins.
    if (nWidth >= 1280 && nHeight >= 720)
        return Video_Capture_720P;
    if (nWidth >= 640 && nHeight >= 360)
        return Video_Capture_360P;
    if (nWidth >= 320 && nHeight >= 180)
        return Video_Capture_180P;
    return Video_Capture_90P;
}

// Subscription rule: either bound suffices.
MvxVideoSubscriptionStatus SubscriptionClassOf(int32_t nWidth, int32_t nHeight)
{
    // One large dimension is enough here, so a subscription can rank higher than a capture of the
    // same size: 640x200 counts as 360P here but as 180P under CaptureClassOf, and a tall 300x800
    // window counts as 720P.
    if (nWidth >= 1280 || nHeight >= 720)
        return Video_Subscription_720P;
    if (nWidth >= 640 || nHeight >= 360)
        return Video_Subscription_360P;
    if (nWidth >= 320 || nHeight >= 180)
        return Video_Subscription_180P;
    return Video_Subscription_90P;
}

// The names start with a comma and a space because SetOption appends them straight after the
// method name in its trace line. The return after the switch catches a value that matches no
// enumerator, which a caller can produce by casting an integer.
const char* OptionName(MvxEncodeControlOption option)
{
    switch (option) {
    case ENCODECONTROL_SUBSCRIPTION: return ", ENCODECONTROL_SUBSCRIPTION";
    case ENCODECONTROL_STATIC_PERFORMANCE: return ", ENCODECONTROL_STATIC_PERFORMANCE";
    case ENCODECONTROL_DYNAMIC_PERFORMANCE: return ", ENCODECONTROL_DYNAMIC_PERFORMANCE";
    case ENCODECONTROL_MEETING_VIDEO_QUALITY: return ", ENCODECONTROL_MEETING_VIDEO_QUALITY";
    case ENCODECONTROL_HD_BY_APPLICATION: return ", ENCODECONTROL_HD_BY_APPLICATION";
    case ENCODECONTROL_CAMERA_PERFORMANCE: return ", ENCODECONTROL_CAMERA_PERFORMANCE";
    case ENCODECONTROL_SINGLELAYER_MODE: return ", ENCODECONTROL_SINGLELAYER_MODE";
    }
    return ", ENCODECONTROL_UNKNOWN";
}

} // namespace

// Returns a controller that already carries one reference for the caller, or null when an
// allocation fails. The nothrow form of new is what makes the null test meaningful, since plain
// new would throw instead.
extern "C" IMvxEncodeController* CreateEncodeController(MvxEncodeControllerType)
{
    CMvxEncodeController* pController = new (std::nothrow) CMvxEncodeController();
    if (!pController)
        return nullptr;
    IMvxEncodeController* pFace = pController;
    // The reference is taken before the completeness test, so the failure path can give the object
    // up through Release just as an ordinary owner would.
    pFace->AddRef();
    // A controller that lacks a part would fail at its first setting, far
    // from the allocation that failed: the caller hears of it here instead.
    if (!pController->IsComplete()) {
        pFace->Release();
        return nullptr;
    }
    return pFace;
}

// The settings start at the values an ordinary meeting needs: 360P subscription and capture,
// single layer, and both bandwidth figures at the probing start value. Init(nullptr) then builds
// the parameter generator and the pass-rate calculator. A constructor has no return value, so a
// part that could not be created stays null and is reported by IsComplete.
CMvxEncodeController::CMvxEncodeController()
    : m_pEncoderControllerSink(nullptr),
      m_pUpdateParamSink(nullptr),
      m_pSendingControlStat(CMvxFilterStat::xCreate(this)),
      m_pCameraListAnalyzer(CMvxCameraListAnalyzer::xCreate(this)),
      m_nStaticPerformanceProfile(Performance_Profile_Normal),
      m_eSubscriptionStatus(Video_Subscription_360P),
      m_nMeetingVideoQuality(Meeting_Video_Quality_High),
      m_eCameraPeformanceType(Camera_Performance_UNKNOWN),
      m_eCaptureVideoType(Video_Capture_360P),
      m_bHDByApplication(true),
      m_nUplinkBandwidth(INIT_PROBING_BW),
      m_nAvailableUpLinkBW(INIT_PROBING_BW),
      m_bSingleLayerFlag(true),
      m_eLaySelect(LAYSELECT_ALL),
      m_eSourceType(SourceType_Meeting_SVC),
      m_pParamGenerator(nullptr),
      m_nEncodeLevel(),
      m_bDownlinkBaseLossFlag(false),
      m_bBaseLossFlag(false),
      m_fUplinkFec(0.0f),
      m_fSmoothUplinkFEC(0.0f),
      m_fActualNeededFec(0.0f),
      m_nDownlinkBandwidth(0xFFFFFFFFu),
      m_fDownlinkFEC(0.0f),
      m_dwLastPassrateCalcTime(0),
      m_dwLastTryQualityModeTime(0),
      m_nDeltaLevel(0),
      m_pPaddingStat(),
      m_sLevelLimit(),
      m_cActualCaptureType(Video_Capture_720P),
      m_cInputVideoFormat(),
      m_CMvxEncodeParam(),
      m_pfnClock(mvx_tick_clock_ms)
{
    m_CMvxEncodeParam.rc_mode = 1;
    Init(nullptr);
}

CMvxEncodeController::~CMvxEncodeController()
{
    CMvxFilterStat::xDestroy(m_pSendingControlStat);
    CMvxCameraListAnalyzer::xDestroy(m_pCameraListAnalyzer);
    Uninit();
}

// The pass-rate calculator is asked about its own parts as well, since the object can exist while
// something inside it failed to allocate. The pointer tests come first, so that last call is not
// made through null.
bool CMvxEncodeController::IsComplete() const
{
    return m_pSendingControlStat && m_pCameraListAnalyzer && m_pParamGenerator && m_pCMvxPassRateCalc &&
           m_pCMvxPassRateCalc->IsComplete();
}

void CMvxEncodeController::SetClock(MvxMsClock pfnClock)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    // Passing null restores the default tick clock, so the stored function pointer can be called
    // without a null test.
    m_pfnClock = pfnClock ? pfnClock : mvx_tick_clock_ms;
}

bool CMvxEncodeController::xIsSharingSource() const
{
    return m_eSourceType == SourceType_Video_Sharing || m_eSourceType == SourceType_Desktop_Sharing;
}

// Returns a reference into the array of levels, which holds one level per mode, so callers such as
// UpdateUpLinkStat write the new level through it. The mode is worked out at the moment of the
// call. Hold m_cMutexParam for as long as the reference is in use; the callers here take it first.
int& CMvxEncodeController::xCurrentLevel()
{
    return m_nEncodeLevel[xGetModeIdx()];
}

int CMvxEncodeController::GetCurrentLevel()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    return xCurrentLevel();
}

// Rebuilds the source-dependent parts from scratch: it drops the old generator and calculator,
// creates new ones for the source type, and sets the levels back to the generator's defaults. A
// null pSourceInfo selects the meeting generator, which in the constructor's call agrees with the
// initial m_eSourceType.
int32_t CMvxEncodeController::Init(MvxVideoSourceInfoType* pSourceInfo)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    // Uninit takes m_cMutexParam again while this method holds it, so the mutex has to allow
    // nested locking by one thread. SetOption and its callers depend on the same property.
    Uninit();
    // Uninit has just replaced m_CMvxEncodeParam with a fresh object, so the rate control mode has
    // to be set after that call, or it would be lost. GetEncodeConfiguration copies it from here.
    m_CMvxEncodeParam.rc_mode = 1;

    if (!pSourceInfo) {
        m_pParamGenerator = CMvxEncodeParamFactory::Create(SourceType_Meeting_SVC);
        MVX_ASSERTE_RETURN(m_pParamGenerator, MVX_E_OUTOFMEMORY);
    } else {
        m_eSourceType = pSourceInfo->nType;
        m_pParamGenerator = CMvxEncodeParamFactory::Create(m_eSourceType);
        MVX_ASSERTE_RETURN(m_pParamGenerator, MVX_E_OUTOFMEMORY);
        // The resolution goes in before the default levels are read further down. A failure
        // returns early with the generator in place but no pass-rate calculator, which is one
        // reason the other methods test that pointer before they use it.
        const int32_t hr = m_pParamGenerator->SetSourceResolution(pSourceInfo->nWidth, pSourceInfo->nHeight,
                                                                  pSourceInfo->nFrameRate);
        MVX_ASSERTE_RETURN((MVX_S_OK == hr), MVX_E_FAIL);
        MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::Init()"
                       << ", SourceType = " << static_cast<int>(m_eSourceType) << ", width = "
                       << pSourceInfo->nWidth << ", height = " << pSourceInfo->nHeight
                       << ", frame rate = " << pSourceInfo->nFrameRate);
    }

    const int nModes = m_pParamGenerator->GetModeNum();
    // The loop stops at the smaller of the two counts, so a generator with more modes than
    // MVX_ENCODE_MODE_NUM does not write beyond that bound. Slots past the generator's own mode
    // count keep the level they had.
    for (int mode = 0; mode < nModes && mode < MVX_ENCODE_MODE_NUM; ++mode)
        m_nEncodeLevel[mode] = m_pParamGenerator->GetDefaultLevel(static_cast<unsigned int>(mode));

    if (!m_pCMvxPassRateCalc)
        m_pCMvxPassRateCalc.reset(new (std::nothrow) CMvxPassRateCalc(100));
    MVX_ASSERTE_RETURN(m_pCMvxPassRateCalc, MVX_E_OUTOFMEMORY);
    // The source type and the layer flag are members that Uninit leaves alone. The calculator is
    // new and knows neither, so both have to be handed over again.
    m_pCMvxPassRateCalc->SetSourceType(m_eSourceType);
    m_pCMvxPassRateCalc->SetSingleLayerFlag(m_bSingleLayerFlag);

    // The layer selection has to agree with m_bSingleLayerFlag: top layer for single-layer mode,
    // otherwise the full set. SetOption keeps the same pairing when the mode changes, and code
    // that alters one must alter the other.
    m_eLaySelect = m_bSingleLayerFlag ? LAYSELECT_TOP : LAYSELECT_ALL;
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::Init(), Init success!");
    return MVX_S_OK;
}

// Clears what belongs to the current source but keeps the user's settings, the sinks and the
// bandwidth figures, so they carry over when SetSourceInfo initialises the controller again.
void CMvxEncodeController::Uninit()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    m_pPaddingStat = MvxPaddingStat();
    m_sLevelLimit = MVX_sLevelLimitation();
    m_cInputVideoFormat = MvxVideoFormat();
    m_CMvxEncodeParam = CMvxEncodeParam();
    if (m_pParamGenerator) {
        m_pParamGenerator->Release();
        // Setting the pointer to null after the release keeps a second Uninit, such as the one in
        // the destructor, from releasing the generator twice. It also lets other methods recognise
        // that there is none.
        m_pParamGenerator = nullptr;
    }
    m_pCMvxPassRateCalc.reset();
}

int32_t CMvxEncodeController::SetCaptureCameraCapability(int nCapNum, MvxCameraCapability* caps,
                                                         MvxCameraPerformanceType perf)
{
    MVX_ASSERTE_RETURN(nCapNum>0, MVX_E_INVALIDARG);
    // The test of caps sits in the loop condition because the count alone does not prove that
    // there is an array to trace.
    for (int i = 0; caps && i < nCapNum; ++i)
        MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetCaptureCameraCapability()"
                       << ", SourceType = " << static_cast<int>(m_eSourceType) << ", idx = " << i
                       << ", type = " << static_cast<int>(caps[i].type) << ", width = " << caps[i].width
                       << ", height = " << caps[i].height << ", MinFPS = " << caps[i].MinFPS
                       << ", MaxFPS = " << caps[i].MaxFPS << ", perf = " << static_cast<uint32_t>(perf));

    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    bool bSameCamera = true;
    if (!m_pCameraListAnalyzer || m_pCameraListAnalyzer->SetCameraList(nCapNum, caps, bSameCamera) != MVX_S_OK)
        MVX_ERROR_TRACE("[Encode Control] CMvxEncodeController::SetCameraList()  failed!"
                        << ", SourceType = " << static_cast<int>(m_eSourceType) << ", nCapNum = " << nCapNum);

    // The shortcut compares the performance as the camera reports it, the
    // denoise bit included; the option gets it without that bit.
    int32_t nPerformance = static_cast<int32_t>(perf & Camera_Performace_Mask);
    if (bSameCamera && static_cast<uint32_t>(perf) == static_cast<uint32_t>(m_eCameraPeformanceType))
        return MVX_S_OK;
    // The local variable holds the value after masking, and it is an int32_t because SetOption
    // reads this option through a pointer of that type.
    SetOption(ENCODECONTROL_CAMERA_PERFORMANCE, &nPerformance);
    return MVX_S_OK;
}

// Picks the capture format for a camera list: it derives the needed capture class from the current
// settings and lets the analyzer search the list for a match, which comes back through pParam.
// Sharing sources have no camera and are refused.
int32_t CMvxEncodeController::GetCaptureCapability(int nCapNum, MvxCameraCapability* caps,
                                                   MvxCameraPerformanceType perf, MvxCameraCapability* pParam)
{
    MVX_ASSERTE_RETURN(nCapNum>0 && pParam, MVX_E_INVALIDARG);
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::GetCaptureCapability()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType) << ", nCapNum = " << nCapNum
                   << ", perf = " << static_cast<uint32_t>(perf));

    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    MVX_ASSERTE_RETURN((m_eSourceType != SourceType_Video_Sharing)&&(m_eSourceType != SourceType_Desktop_Sharing),
                       MVX_E_INVALIDARG);
    // Stored before the query because xQueryCaptureRequirement reads this member. It is written
    // directly rather than through SetOption, so this call does not set off a capture update or a
    // new level calculation.
    m_eCameraPeformanceType = static_cast<MvxCameraPerformanceType>(perf & Camera_Performace_Mask);
    const MvxCaptureType eRequired = xQueryCaptureRequirement();
    if (!m_pCameraListAnalyzer)
        return MVX_E_FAIL;
    const int32_t hr = m_pCameraListAnalyzer->SearchCameraParam(nCapNum, caps, eRequired, pParam);
    MVX_ASSERTE_RETURN((MVX_S_OK == hr), MVX_E_FAIL);
    // The new class and the chosen format are recorded after the search has succeeded. When it
    // fails, the controller still describes the previous capture.
    m_eCaptureVideoType = eRequired;
    m_pCameraListAnalyzer->SetCurrentCaptureParam(pParam, nCapNum, caps);
    return MVX_S_OK;
}

// Reduces the list of subscriptions to one status, the highest class found, because the encoder
// has to serve the most demanding viewer. With 320x180 and 640x360 in the list the result is 360P.
int32_t CMvxEncodeController::SetSubscription(int nSubNum, MvxVideoSubscription* subscription)
{
    MVX_ASSERTE_RETURN(nSubNum, MVX_E_INVALIDARG);
    // A count of zero was refused above. A negative count needs no array: the loop below does not
    // run and the status stays at its 90P starting value.
    MVX_ASSERTE_RETURN(nSubNum<0 || subscription, MVX_E_INVALIDARG);

    MvxVideoSubscriptionStatus eStatus = Video_Subscription_90P;
    for (int i = 0; i < nSubNum; ++i) {
        MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetSubscription()"
                       << ", SourceType = " << static_cast<int>(m_eSourceType) << ", idx = " << i
                       << ", width = " << subscription[i].width << ", height = " << subscription[i].height);
        const MvxVideoSubscriptionStatus eClass = SubscriptionClassOf(subscription[i].width, subscription[i].height);
        // This comparison needs the enumerators to rise with the resolution. Keep that order if a
        // class is added.
        if (eClass > eStatus)
            eStatus = eClass;
    }

    return xSetOptionIfChanged(ENCODECONTROL_SUBSCRIPTION, eStatus, m_eSubscriptionStatus);
}

int32_t CMvxEncodeController::SetMeetingVideoQuality(MvxMeetingVideoQualityType type)
{
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetMeetingVideoQuality()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType) << ", type = " << static_cast<int>(type));
    return xSetOptionIfChanged(ENCODECONTROL_MEETING_VIDEO_QUALITY, type, m_nMeetingVideoQuality);
}

int32_t CMvxEncodeController::SetStaticPerformanceProfile(MvxPerformanceProfileType profile)
{
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetStaticPerformanceProfile()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType)
                   << ", profile = " << static_cast<int>(profile));
    return xSetOptionIfChanged(ENCODECONTROL_STATIC_PERFORMANCE, profile, m_nStaticPerformanceProfile);
}

int32_t CMvxEncodeController::SetPerformanceStatus(int status)
{
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetPerformanceStatus()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType) << ", status = " << status);
    int32_t nValue = status;
    // The status is not compared with an earlier one, unlike the settings that go through
    // xSetOptionIfChanged. The generator decides in SetOption whether the report leads to a
    // change.
    return SetOption(ENCODECONTROL_DYNAMIC_PERFORMANCE, &nValue);
}

// Peer-to-peer mode is carried out as single-layer encoding, so the flag becomes
// ENCODECONTROL_SINGLELAYER_MODE. Sharing sources are refused, as is a controller without a
// generator, because the switch has to choose a new level.
int32_t CMvxEncodeController::SetP2Pmode(bool bP2Pmode)
{
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetP2Pmode()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType)
                   << ", bP2Pmode = " << static_cast<int>(bP2Pmode));
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    MVX_ASSERTE_RETURN((m_eSourceType!=SourceType_Video_Sharing)&&(m_eSourceType!=SourceType_Desktop_Sharing),
                       MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(m_pParamGenerator, MVX_E_INVALIDARG);
    // This has to be a real bool. SetOption reads this option through a bool pointer and the
    // others through an int32_t pointer.
    bool bValue = bP2Pmode;
    return SetOption(ENCODECONTROL_SINGLELAYER_MODE, &bValue);
}

int32_t CMvxEncodeController::SetHDVideoFlag(int32_t dwFlag)
{
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetHDVideoFlag()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType) << ", dwFlag = " << dwFlag);
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    MVX_ASSERTE_RETURN((m_eSourceType!=SourceType_Video_Sharing)&&(m_eSourceType!=SourceType_Desktop_Sharing),
                       MVX_E_INVALIDARG);
    // Values other than 0 and 1 are turned away with MVX_S_FALSE, which is not the error code used
    // for a sharing source. A caller that wants to tell the two apart has to compare the codes.
    MVX_ASSERTE_RETURN(dwFlag==0 || dwFlag==1, MVX_S_FALSE);
    // An unchanged flag ends here and spares the capture query and level calculation that
    // SetOption would start.
    if ((dwFlag != 0) == m_bHDByApplication)
        return MVX_S_OK;
    int32_t nValue = dwFlag;
    return SetOption(ENCODECONTROL_HD_BY_APPLICATION, &nValue);
}

int32_t CMvxEncodeController::SetEncodeControllerSink(IMvxEncodeControllerSink* pSink)
{
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetEncodeControllerSink()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType) << ", pSink = " << static_cast<void*>(pSink));
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    // Null is accepted and turns the notification off: xUpdateCaptureParameter tests the pointer
    // before it calls the sink. The lock keeps the pointer from changing in the middle of such an
    // update.
    m_pEncoderControllerSink = pSink;
    return MVX_S_OK;
}

int32_t CMvxEncodeController::SetEncodeUpdateParamSink(IMvxEncodeUpdateParamSink* pSink)
{
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetEncodeUpdateParamSink()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType) << ", pSink = " << static_cast<void*>(pSink));
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    m_pUpdateParamSink = pSink;
    return MVX_S_OK;
}

// Stores one setting and, if it counts as a change, recalculates the capture format and the encode
// level. What pValue must point to depends on the option: a bool for
// ENCODECONTROL_SINGLELAYER_MODE, an int32_t for the rest. Several options count as changed even
// when the value is the same, so filtering out repeats is left to the callers.
int32_t CMvxEncodeController::SetOption(MvxEncodeControlOption option, void* pValue)
{
    MVX_ASSERTE_RETURN(pValue, MVX_E_POINTER);

    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    // The level is read before the setting takes effect and is handed to xUpdateDefaultLevel at
    // the end. The single-layer case replaces it with the level it has just chosen.
    int nBackupLevel = xCurrentLevel();
    bool bSettingChange = false;
    const int32_t nValue = (option == ENCODECONTROL_SINGLELAYER_MODE) ? *static_cast<bool*>(pValue)
                                                                       : *static_cast<int32_t*>(pValue);

    switch (option) {
    case ENCODECONTROL_SUBSCRIPTION:
        m_eSubscriptionStatus = static_cast<MvxVideoSubscriptionStatus>(nValue);
        bSettingChange = true;
        break;
    case ENCODECONTROL_STATIC_PERFORMANCE:
        m_nStaticPerformanceProfile = static_cast<MvxPerformanceProfileType>(nValue);
        bSettingChange = true;
        break;
    case ENCODECONTROL_DYNAMIC_PERFORMANCE: {
        if (!m_pParamGenerator)
            return MVX_E_FAIL;
        unsigned int nPerformanceLevel = 0;
        // The status is judged relative to the present load, so the current level is first
        // translated into a performance level. If that fails, the method returns with no setting
        // altered.
        if (m_pParamGenerator->GetPerformanceFromEncodeLevel(nPerformanceLevel,
                                                             static_cast<unsigned int>(nBackupLevel)) != MVX_S_OK) {
            MVX_ERROR_TRACE("[Encode Control] CMvxEncodeController::SetOption()"
                            << ", ENCODECONTROL_DYNAMIC_PERFORMANCE"
                            << ", SourceType = " << static_cast<int>(m_eSourceType) << ", Level = " << nBackupLevel);
            return MVX_E_FAIL;
        }
        // When the generator does not accept the status, nothing is recalculated, yet the method
        // still returns MVX_S_OK: the report was handled and simply had no effect.
        bSettingChange = m_pParamGenerator->SetPerformanceStatus(nValue, nPerformanceLevel) == MVX_S_OK;
        break;
    }
    case ENCODECONTROL_MEETING_VIDEO_QUALITY:
        m_nMeetingVideoQuality = static_cast<MvxMeetingVideoQualityType>(nValue);
        bSettingChange = true;
        break;
    case ENCODECONTROL_HD_BY_APPLICATION:
        m_bHDByApplication = nValue != 0;
        bSettingChange = true;
        break;
    case ENCODECONTROL_CAMERA_PERFORMANCE:
        // The comparison is needed here too, because SetCaptureCameraCapability compares the value
        // with the denoise bit still in it. A camera that differs from the stored type in that bit
        // alone gets this far and is recognised as unchanged.
        if (static_cast<uint32_t>(nValue) != static_cast<uint32_t>(m_eCameraPeformanceType)) {
            m_eCameraPeformanceType = static_cast<MvxCameraPerformanceType>(static_cast<uint32_t>(nValue));
            bSettingChange = true;
        }
        break;
    case ENCODECONTROL_SINGLELAYER_MODE: {
        // The mode and the bandwidth budget are fixed before the layer flag changes, so the upper
        // bound and the array slot used below belong to the same mode.
        const MvxVideoResolutionType eMode = xGetModeIdx();
        const uint32_t nBudget = xScaleBandwidth(m_nAvailableUpLinkBW, LEVEL_UP_LIMITED_RATIO / 100.0f);
        const bool bSingleLayer = nValue != 0;
        if (!m_bSingleLayerFlag && bSingleLayer) {
            m_bSingleLayerFlag = true;
            m_eLaySelect = LAYSELECT_TOP;
            bSettingChange = true;
        } else if (m_bSingleLayerFlag && !bSingleLayer) {
            m_bSingleLayerFlag = false;
            m_eLaySelect = LAYSELECT_ALL;
            // UpdateFilterInfo accepts downlink reports (source 0) in single-layer mode alone. An
            // old estimate could therefore not be corrected after this switch and would go on
            // limiting the encoder, so it goes back to the value for unlimited.
            m_nDownlinkBandwidth = 0xFFFFFFFFu;
            bSettingChange = true;
        }
        MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetOption()"
                       << ", ENCODECONTROL_P2P_MODE " << ", bSingleLayerFlag = "
                       << static_cast<int>(m_bSingleLayerFlag) << ",bSettingChange = "
                       << static_cast<int>(bSettingChange));
        if (bSettingChange && m_pParamGenerator) {
            if (m_pCMvxPassRateCalc) {
                m_pCMvxPassRateCalc->SetSingleLayerFlag(m_bSingleLayerFlag);
                m_pCMvxPassRateCalc->SetSourceType(m_eSourceType);
            }
            // The match depends on m_eLaySelect, so the layer selection has to be updated before
            // this call. The same budget can lead to a different level when the full set of layers
            // must share it.
            int nLevel = m_pParamGenerator->GetMatchLevel(nBudget, m_eLaySelect);
            const int nMax = m_pParamGenerator->GetMaxLevel(eMode);
            if (nLevel > nMax)
                nLevel = nMax;
            // This test comes after the upper bound so that it has the last word: a match of 7
            // with a maximum of 5 gives 5, while a match or a maximum of -1 gives 0. The result is
            // used as a level index and must not be negative.
            if (nLevel < 0)
                nLevel = 0;
            m_nEncodeLevel[eMode] = nLevel;
            // Without this, xUpdateDefaultLevel would start from the level that belonged to the
            // other layer mode.
            nBackupLevel = nLevel;
            MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetOption()"
                           << ", ENCODECONTROL_P2P_MODE " << ", nLevel = " << nLevel);
            xUpdateEncoderParam(true);
        }
        break;
    }
    }

    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetOption()"
                   << OptionName(option) << ", SourceType = " << static_cast<int>(m_eSourceType)
                   << ", value = " << nValue);

    // The capture format is settled first and the level after it. The result of the capture update
    // is not passed on, so the setting stays stored and the call succeeds even if the camera could
    // not be adjusted.
    if (bSettingChange) {
        xUpdateCaptureParameter();
        xUpdateDefaultLevel(nBackupLevel);
    }
    return MVX_S_OK;
}

// Turns the settings into a capture class, starting from 360P. 720P needs the high profile, a 720P
// subscription, HD meeting quality, a generator and a camera that can do it, the application's
// consent and enough bandwidth. The result is never 90P. It reads shared members, so call it with
// m_cMutexParam held, as both callers here do.
MvxCaptureType CMvxEncodeController::xQueryCaptureRequirement()
{
    MvxCaptureType eRequired = Video_Capture_360P;
    const bool bCamera720 = m_eCameraPeformanceType == Camera_Performance_720P_AVAILABLE_LOW_FPS ||
                            m_eCameraPeformanceType == Camera_Performance_720P_AVAILABLE_HIGH_FPS;
    if (m_nStaticPerformanceProfile == Performance_Profile_High && m_eSubscriptionStatus == Video_Subscription_720P &&
        m_nMeetingVideoQuality == Meeting_Video_Quality_HD && m_pParamGenerator &&
        m_pParamGenerator->CheckPerformanceSupportHD() && bCamera720 && m_bHDByApplication && xIsBandwidthSupportHD())
        eRequired = Video_Capture_720P;
    // This rule cannot undo a 720P result: 720P requires the high profile and a camera type that
    // offers 720P, and the three conditions here each exclude one of those. It lowers the 360P
    // default to 180P.
    if (m_eCameraPeformanceType == Camera_Performance_180P_ONLY ||
        m_nStaticPerformanceProfile == Performance_Profile_Low ||
        m_nStaticPerformanceProfile == Performance_Profile_Medium)
        eRequired = Video_Capture_180P;

    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::xQueryCaptureRequirement()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType)
                   << ", m_nStaticPerformanceProfile = " << static_cast<int>(m_nStaticPerformanceProfile)
                   << ", m_eSubscriptionStatus = " << static_cast<int>(m_eSubscriptionStatus)
                   << ", m_nMeetingVideoQuality = " << static_cast<int>(m_nMeetingVideoQuality)
                   << ", m_eCameraPeformanceType = " << static_cast<uint32_t>(m_eCameraPeformanceType)
                   << ", m_bHDByApplication = " << static_cast<int>(m_bHDByApplication)
                   << ", m_nAvailableUpLinkBW = " << m_nAvailableUpLinkBW
                   << ", m_nDownlinkBandwidth = " << m_nDownlinkBandwidth
                   << ", eCaptureType = " << static_cast<int>(eRequired));
    return eRequired;
}

// Asks the analyzer for a format that meets the present requirement and, if the format has to
// change, records it and tells the sink. Sharing sources are skipped. So is a capture that already
// runs at 720P, which means that no later setting lowers it through this method.
int32_t CMvxEncodeController::xUpdateCaptureParameter()
{
    if (xIsSharingSource() || m_eCaptureVideoType == Video_Capture_720P)
        return MVX_S_OK;
    if (!m_pCameraListAnalyzer)
        return MVX_E_FAIL;

    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    const MvxCaptureType eRequired = xQueryCaptureRequirement();
    MvxCameraCapability sCap = {};
    bool bUpdateCapture = false;
    if (m_pCameraListAnalyzer->GetCameraCaptureParam(eRequired, &sCap, bUpdateCapture) != MVX_S_OK) {
        MVX_ERROR_TRACE("Encode Control] CMvxCameraListAnalyzer::GetCameraCaptureParam() failed");
        return MVX_E_FAIL;
    }
    if (bUpdateCapture) {
        bool bDenoise = false;
        const bool bKnown = m_pCameraListAnalyzer->GetDenoiseType(bDenoise, &sCap) == MVX_S_OK;
        // A camera whose denoise type cannot be determined is treated as one that needs no
        // denoising.
        m_CMvxEncodeParam.nDenoiseType = (bKnown && bDenoise) ? 1 : 0;
        // The class comes from the size the analyzer chose, not from the class that was asked for,
        // since the two can differ: a request for 360P answered with 352x288 is recorded as 180P.
        m_eCaptureVideoType = CaptureClassOf(sCap.width, sCap.height);
        m_cActualCaptureType = m_eCaptureVideoType;
        if (m_pEncoderControllerSink) {
            // The sink is called with m_cMutexParam held, so it must not wait for another thread
            // that needs this controller. The new capture class is already stored at this point
            // and stays stored if the sink reports a failure.
            const int32_t hr = m_pEncoderControllerSink->OnCaptureParamModified(sCap);
            MVX_ASSERTE_RETURN((MVX_S_OK == hr), MVX_E_FAIL);
        }
        MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::xUpdateCaptureParameter()"
                       << ", SourceType = " << static_cast<int>(m_eSourceType) << ", width = " << sCap.width
                       << ", height = " << sCap.height << ", MaxFPS = " << sCap.MaxFPS
                       << ", type = " << static_cast<int>(sCap.type)
                       << ", nDenoiseType = " << m_CMvxEncodeParam.nDenoiseType
                       << ", m_eCaptureVideoType = " << static_cast<int>(m_eCaptureVideoType));
    }
    return MVX_S_OK;
}

// Takes a new uplink estimate and carries it through to the encoder. The order matters: the
// available share is derived from the estimate, and the level limits, the HD test and the new
// level follow once that share is current. An estimate equal to the last one ends the call at
// once.
int32_t CMvxEncodeController::UpdateUpLinkStat(TUpLinkNetStat* pStat, int)
{
    MVX_ASSERTE_RETURN(pStat, MVX_E_INVALIDARG);

    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    if (pStat->dwEvaluateBandwidth == m_nUplinkBandwidth)
        return MVX_S_OK;
    m_nUplinkBandwidth = pStat->dwEvaluateBandwidth;
    xUpdateAvailableBandwidth();
    xCalculateLevelLimitation();
    // The camera is asked again because more bandwidth may now permit HD. At 720P there is nothing
    // higher to move to, so the query is skipped.
    if (m_eCaptureVideoType < Video_Capture_720P && xIsBandwidthSupportHD())
        xUpdateCaptureParameter();

    // The level goes straight to the upper limit for the new bandwidth, up or down, instead of
    // moving one step per report.
    xCurrentLevel() = m_sLevelLimit.nLevelUp_Max;
    xUpdateEncoderParam(true);
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::UpdateUpLinkStat()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType)
                   << ", m_nUplinkBandwidth = " << m_nUplinkBandwidth << ", nCongestStatus = " << pStat->nCongestStatus);
    return MVX_S_OK;
}

// Subtracts the FEC share from the uplink estimate to get what is left for video. With a share of
// 0.2 the factor is 0.8. During padding the FEC actually needed is used, otherwise the smoothed
// value. Call it whenever the estimate or the FEC share has changed.
void CMvxEncodeController::xUpdateAvailableBandwidth()
{
    const float fFec = m_pPaddingStat.bPaddingFlag ? m_fActualNeededFec : m_fSmoothUplinkFEC;
    m_nAvailableUpLinkBW = xScaleBandwidth(m_nUplinkBandwidth, 1.0f - fFec);
}

int32_t CMvxEncodeController::EnablePeriodicIntraCoding(uint32_t nFlag)
{
    const bool bEnable = nFlag != 0;
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetOption()"
                   << ", ENCODECONTROL_PERIOD_IDR" << ", SourceType = " << static_cast<int>(m_eSourceType)
                   << ", enable_periodic_IDR = " << static_cast<int>(bEnable));
    if (bEnable == m_CMvxEncodeParam.enable_periodic_intra)
        return MVX_S_OK;
    m_CMvxEncodeParam.enable_periodic_intra = bEnable;
    // The level stays the same here, so a difference left over from SetActualCaptureSize must not
    // go out with this update.
    m_nDeltaLevel = 0;
    xUpdateEncoderParam(false);
    return MVX_S_OK;
}

// Passes straight on to the statistics object without taking m_cMutexParam. In this code that
// pointer is set in the constructor and given up in the destructor, so it does not change while
// the controller is in use.
int32_t CMvxEncodeController::UpdateStat(uint32_t dwTimeStamp, MvxFilterType sType, int nLen,
                                         unsigned char ucPriority, bool bFECFlag)
{
    if (!m_pSendingControlStat)
        return MVX_E_FAIL;
    return m_pSendingControlStat->UpdateStat(dwTimeStamp, sType, nLen, ucPriority, bFECFlag);
}

// Takes reports for two sources. Source 0 is the downlink and updates its bandwidth and FEC share;
// source 1 is the one that makes the encoder adjust its level. A downlink report therefore takes
// effect on the level with the next report for source 1. Other IDs are logged and answered with
// MVX_S_FALSE.
int32_t CMvxEncodeController::UpdateFilterInfo(int32_t nSrcID, CMvxFilterInfo* pFilterInfo)
{
    MVX_ASSERTE_RETURN(pFilterInfo, MVX_E_INVALIDARG);

    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::UpdateFilterInfo()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType) << ", nSrcID = " << nSrcID
                   << ", timestamp = " << pFilterInfo->timestamp << ", BaseLostFlag = " << pFilterInfo->BaseLostFlag
                   << ", inputBytes = " << pFilterInfo->inputBytes << ", outputBytes = " << pFilterInfo->outputBytes
                   << ", estimatedBannwidth = " << pFilterInfo->estimatedBannwidth
                   << ", dataLossRate = " << pFilterInfo->dataLossRate);
    if (nSrcID == 0) {
        MVX_ASSERTE_RETURN(m_bSingleLayerFlag, MVX_E_INVALIDARG);
        // Zero means that there is no estimate in this report, so the previous one remains.
        if (pFilterInfo->estimatedBannwidth != 0) {
            // Bytes to bits; a rate beyond 32 bits is as good as unlimited.
            const uint64_t nBits = static_cast<uint64_t>(pFilterInfo->estimatedBannwidth) * 8u;
            // The product is formed in 64 bits so that it cannot wrap. An estimate of 536870911
            // bytes gives 4294967288 bits and still fits; one byte more gives 4294967296 and
            // becomes 0xFFFFFFFF, the same value that stands for no limit.
            m_nDownlinkBandwidth = nBits > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(nBits);
        }
        if (pFilterInfo->dataLossRate != 0)
            m_fDownlinkFEC = xCalculateRedundancyRatio(static_cast<int>(pFilterInfo->dataLossRate),
                                                       static_cast<int>(m_nDownlinkBandwidth));
        else
            m_fDownlinkFEC = 0.0f;
        // A loss of the base layer is remembered until the next report for source 1. Such a report
        // is kept out of the pass-rate calculation.
        if (pFilterInfo->BaseLostFlag == 1)
            m_bDownlinkBaseLossFlag = true;
        else if (m_pCMvxPassRateCalc)
            m_pCMvxPassRateCalc->UpdateFilterInfo(0, pFilterInfo);
        return MVX_S_OK;
    }
    if (nSrcID == 1) {
        if (pFilterInfo->BaseLostFlag == 0 && m_pCMvxPassRateCalc)
            m_pCMvxPassRateCalc->UpdateFilterInfo(1, pFilterInfo);
        // A base layer loss on either side counts. The downlink flag is cleared as it is taken
        // over, so one loss leads to one reaction, and m_bBaseLossFlag is set before
        // xAdjustEncodeLevel runs.
        if (pFilterInfo->BaseLostFlag == 1 || m_bDownlinkBaseLossFlag) {
            m_bDownlinkBaseLossFlag = false;
            m_bBaseLossFlag = true;
        }
        xAdjustEncodeLevel();
        return MVX_S_OK;
    }
    MVX_ERROR_TRACE("[Encode Control] CMvxEncodeController::UpdateFilterInfo()"
                    << ", SourceType = " << static_cast<int>(m_eSourceType) << ", error filter ID");
    return MVX_S_FALSE;
}

// Records the FEC share and recalculates the bandwidth left for video. The smoothed value keeps
// single outliers from moving the encoder, bReset makes it adopt the new value at once, and
// bActualNeeded also stores the value that is used while padding runs.
int32_t CMvxEncodeController::SetFecRedunancy(float FecRendunancy, bool bReset, bool bActualNeeded)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetFecRedunancy()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType) << ", FecRendunancy = " << FecRendunancy
                   << ", bReset = " << static_cast<int>(bReset)
                   << ", bActualNeeded = " << static_cast<int>(bActualNeeded));
    m_fUplinkFec = FecRendunancy;
    if (bReset)
        m_fSmoothUplinkFEC = FecRendunancy;
    else
        m_fSmoothUplinkFEC = m_fSmoothUplinkFEC * 0.8f + FecRendunancy * 0.2f;
    if (bActualNeeded)
        m_fActualNeededFec = FecRendunancy;
    // Written as a negated comparison so that it also catches NaN, for which every ordinary
    // comparison is false. A plain test for less than zero would let NaN through, and the
    // smoothing would then carry it into later results.
    if (!(m_fSmoothUplinkFEC >= 0.0f))
        m_fSmoothUplinkFEC = 0.0f;
    // The cap leaves at least 30 percent of the uplink for video when the smoothed share is in
    // use.
    if (m_fSmoothUplinkFEC > 0.7f)
        m_fSmoothUplinkFEC = 0.7f;
    xUpdateAvailableBandwidth();
    return MVX_S_OK;
}

int32_t CMvxEncodeController::SetPaddingStat(MvxPaddingStat* pPaddingStat)
{
    MVX_ASSERTE_RETURN(pPaddingStat, MVX_E_POINTER);
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetPaddingStat()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType)
                   << ", bPaddingFlag = " << static_cast<int>(pPaddingStat->bPaddingFlag)
                   << ", cPaddingType = " << static_cast<int>(pPaddingStat->cPaddingType)
                   << ", dwTargetBandwidth = " << pPaddingStat->dwTargetBandwidth);
    m_pPaddingStat = *pPaddingStat;
    // The same calculation that xUpdateAvailableBandwidth makes for padding. When the flag is
    // clear the available figure stays as it is until the next changed uplink estimate or FEC
    // report.
    if (m_pPaddingStat.bPaddingFlag)
        m_nAvailableUpLinkBW = xScaleBandwidth(m_nUplinkBandwidth, 1.0f - m_fActualNeededFec);
    return MVX_S_OK;
}

// Moves the controller to a sharing source. Other source types are refused; the meeting setup
// comes from the constructor. Init discards the present generator, so levels reached for the
// previous source give way to the new defaults.
int32_t CMvxEncodeController::SetSourceInfo(MvxVideoSourceInfoType* pSourceInfo)
{
    MVX_ASSERTE_RETURN(pSourceInfo, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN((pSourceInfo->nType == SourceType_Video_Sharing)||(pSourceInfo->nType==SourceType_Desktop_Sharing),
                       MVX_E_INVALIDARG);
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetSourceInfo()"
                   << ", nType = " << static_cast<int>(pSourceInfo->nType) << ", nWidth = " << pSourceInfo->nWidth
                   << ", nHeight = " << pSourceInfo->nHeight << ", nFrameRate = " << pSourceInfo->nFrameRate);
    Init(pSourceInfo);
    return MVX_S_OK;
}

int32_t CMvxEncodeController::IsReachMaxMode(bool& bReachMaxMode)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    MVX_ASSERTE_RETURN(m_pParamGenerator, MVX_E_INVALIDARG);
    // The maximum belongs to the current mode, so the answer can change when the mode does, even
    // if the level stays the same.
    bReachMaxMode = xCurrentLevel() == m_pParamGenerator->GetMaxLevel(xGetModeIdx());
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::IsReachMaxMode()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType)
                   << ", bReachMaxMode = " << static_cast<int>(bReachMaxMode));
    return MVX_S_OK;
}

int32_t CMvxEncodeController::IsReachMinMode(bool& bReachMinMode)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    MVX_ASSERTE_RETURN(m_pParamGenerator, MVX_E_INVALIDARG);
    // Level 0 is the bottom of the scale in every mode, so the generator is not asked for a
    // minimum.
    bReachMinMode = xCurrentLevel() == 0;
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::IsReachMinMode()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType)
                   << ", bReachMinMode = " << static_cast<int>(bReachMinMode));
    return MVX_S_OK;
}

// Assembles the configuration from two places: the generator supplies the values for the current
// level and layers, and the controller adds the switches it manages itself. The result is built in
// a local object and copied at the end, so the caller's object is untouched on failure.
int32_t CMvxEncodeController::GetEncodeConfiguration(CMvxEncodeParam* pParam)
{
    MVX_ASSERTE_RETURN(pParam, MVX_E_INVALIDARG);

    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    const MvxVideoResolutionType eMode = xGetModeIdx();
    const int nLevel = m_nEncodeLevel[eMode];
    CMvxEncodeParam sParam = {};
    if (!m_pParamGenerator ||
        m_pParamGenerator->GetEncodeParam(&sParam, static_cast<unsigned int>(nLevel), m_eLaySelect) != MVX_S_OK) {
        MVX_ERROR_TRACE("Encode Control] CMvxEncodeController::GetEncodeParam()  FAILED"
                        << ", SourceType = " << static_cast<int>(m_eSourceType) << ", nlevel = " << nLevel);
        return MVX_E_INVALIDARG;
    }

    const bool bSharing = xIsSharingSource();
    // For sharing sources periodic intra coding is always on and denoising always off, whatever
    // EnablePeriodicIntraCoding or the camera update has stored.
    sParam.enable_periodic_intra = bSharing ? true : m_CMvxEncodeParam.enable_periodic_intra;
    sParam.nDenoiseType = bSharing ? 0 : m_CMvxEncodeParam.nDenoiseType;
    // The two features depend on the layer mode in opposite ways: long-term references go with
    // single-layer encoding, while multiple slices need multi-layer encoding and exactly four
    // modes.
    sParam.enable_long_term_reference = m_bSingleLayerFlag ? 1 : 0;
    sParam.enable_multiple_slice = !m_bSingleLayerFlag && sParam.mode_num == 4;
    sParam.rc_mode = m_CMvxEncodeParam.rc_mode;
    if (m_pCameraListAnalyzer)
        sParam.input_video_type = m_pCameraListAnalyzer->GetCurrentCaptureParam().type;
    *pParam = sParam;

    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::GetEncodeConfiguration()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType)
                   << ", nModeIdx = " << static_cast<int>(eMode) << ", nlevel= " << nLevel
                   << ", nDenoiseType = " << sParam.nDenoiseType << ", mode_num = " << sParam.mode_num);
    return MVX_S_OK;
}

// Gives the uplink range in which the encoder can work, from the default level of mode 0 to the
// highest level of the current mode.
int32_t CMvxEncodeController::GetMinMaxLevelBitrate(uint32_t& dwMinBitrate, uint32_t& dwMaxBitrate)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    if (!m_pParamGenerator)
        return MVX_E_FAIL;
    const int nMinLevel = m_pParamGenerator->GetDefaultLevel(0);
    const int nMaxLevel = m_pParamGenerator->GetMaxLevel(xGetModeIdx());
    // The reverse of the budget in SetOption, which counts only LEVEL_UP_LIMITED_RATIO percent of
    // the bandwidth. If the ratio were 80, a level of 400000 would need an uplink of 500000,
    // because 80 percent of that is 400000.
    dwMinBitrate = m_pParamGenerator->GetLevelBitRate(static_cast<unsigned int>(nMinLevel), m_eLaySelect) * 100u /
                   LEVEL_UP_LIMITED_RATIO;
    dwMaxBitrate = m_pParamGenerator->GetLevelBitRate(static_cast<unsigned int>(nMaxLevel), m_eLaySelect) * 100u /
                   LEVEL_UP_LIMITED_RATIO;
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::GetMinMaxLevelBitrate()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType) << ", dwMinBitrate = " << dwMinBitrate
                   << ", dwMaxBitrate = " << dwMaxBitrate);
    return MVX_S_OK;
}

// Takes the size the camera really delivers and lowers the level if it is too high for that size.
// A larger picture does not raise the level here; that is left to the bandwidth updates.
int32_t CMvxEncodeController::SetActualCaptureSize(MvxVideoFormat& format)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
    if (xIsSharingSource())
        return MVX_E_INVALIDARG;
    // Width and height alone decide whether the format is new, so a change in another field is not
    // stored.
    if (format.width == m_cInputVideoFormat.width && format.height == m_cInputVideoFormat.height)
        return MVX_S_OK;
    m_cInputVideoFormat = format;
    m_cActualCaptureType = CaptureClassOf(format.width, format.height);
    MVX_INFO_TRACE("[Encode Control] CMvxEncodeController::SetActualCaptureSize()"
                   << ", SourceType = " << static_cast<int>(m_eSourceType) << ", width = " << format.width
                   << ", height = " << format.height
                   << ", m_cActualCaptureType = " << static_cast<int>(m_cActualCaptureType));

    // Without a generator there is no maximum to compare with, but the size and its class are
    // already recorded.
    if (!m_pParamGenerator)
        return MVX_S_OK;
    int& nLevel = xCurrentLevel();
    const int nMax = m_pParamGenerator->GetMaxLevel(static_cast<unsigned int>(m_cActualCaptureType));
    if (nLevel > nMax) {
        // nLevel refers to the stored level itself, so the difference has to be taken before the
        // next line overwrites it. A level of 6 with a maximum of 4 gives a difference of -2 and a
        // new level of 4.
        m_nDeltaLevel = nMax - nLevel;
        nLevel = nMax;
        xUpdateEncoderParam(false);
    }
    return MVX_S_OK;
}
