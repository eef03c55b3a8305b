// The control object's life, the framework's commands and control queries,
// the channel table and queues, and the libraries loaded beside the module.
#include "player/audio/AudioCtrl.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "audio/device/TrvAeDeviceID.h"
#include "base/OXTick.h"
#include "player/audio/TrvAudioDevice.h"
#include "session/qos/AVSyncController.h"

namespace {

// Bound while the neighbouring libraries are loaded.
RVNGetAVSyncControllerFn g_pfnGetAVSyncController = nullptr;
// The session-command decoder: cleared with the controller's entry, never
// bound (see OnReceivedCmd).
void* g_pfnCreateStreamDataPacket = nullptr;
SetMmEncryInfoFn g_pfnSetMmEncryInfo = nullptr;

// How long a stop waits, with the playing flags cleared, before it clears
// the channel table.
constexpr uint32_t kStopSettleMs = 50;

// Any static object of the module, for the loader to tell its file.
const int s_nModuleAnchor = 0;

// A machine without a playback device is said once a process, in one line
// (ALSA's own complaints go to the trace).
std::atomic<bool> g_bNoDeviceSaid{false};

void ReverseBytes(void* p, uint32_t n)
{
    unsigned char* b = static_cast<unsigned char*>(p);
    std::reverse(b, b + n);
}

uint32_t SystemTick()
{
    return GetTickCount();
}

}  // namespace

CAudioCtrl::CAudioCtrl(void* pContainer) : CAudioCtrl(pContainer, CAudioCtrlEnv())
{
}

CAudioCtrl::CAudioCtrl(void* /*pContainer*/, const CAudioCtrlEnv& env)
    : m_pfnTick(env.pfnTickCount ? env.pfnTickCount : &SystemTick),
      m_pfnLoopStep(env.pfnLoopStep),
      m_pfnBeforeRecordCopy(env.pfnBeforeRecordCopy),
      m_dwThreadStartWait(env.dwThreadStartWait),
      m_strLibraryDir(env.pchLibraryDir ? env.pchLibraryDir : "")
{
    OX_TRACE(0, "CAudioCtrl:CAudioCtrl enter");
    m_pIndexMng.reset(new (std::nothrow) CIndexManager());
    if (!m_pIndexMng)
        OX_TRACE(0, "CAudioCtrl::CAudioCtrl ===> CIndexManager, errno = %d", errno);

    CheckDeviceInfo();

    const int bOSS = m_nPlayDeviceID >= 0 && (m_nPlayDeviceID & TRVAE_WAVEID_KIND_MASK) == TRVAE_WAVEID_OSS;
    m_pGIPSChannel.reset(new (std::nothrow)
                             CTrvAudioGIPSChannel(bOSS, env.pKit ? *env.pKit : TrvAudioSystemKit()));
    if (!m_pGIPSChannel)
        OX_TRACE(0, "CAudioCtrl::CAudioCtrl ===> CTrvAudioGIPSChannel, errno = %d", errno);

    ClearChannelInfo();
    for (uint32_t i = 0; i < kAudioMaxChannels; ++i) {
        const int n = static_cast<int>(i);
        m_pAudioQueue[i].reset(new (std::nothrow) CTrvAudioQueue(kAudioQueueMinFill));
        if (!m_pAudioQueue[i])
            OX_TRACE(0, "CAudioCtrl::CAudioCtrl ===> m_pAudioQueue[%d], errno = %d", n, errno);
        else
            m_pAudioQueue[i]->SetMaxDuration(kTrvAudioQueueMaxMs, 20);
        m_pG723Codec[i].reset(new (std::nothrow) COXFloatG723Codec());
        if (!m_pG723Codec[i])
            OX_TRACE(0, "CAudioCtrl::CAudioCtrl ===> m_pG723Codec[%d], errno = %d", n, errno);
        m_pG711Codec[i].reset(new (std::nothrow) COXG711Codec());
        if (!m_pG711Codec[i])
            OX_TRACE(0, "CAudioCtrl::CAudioCtrl ===> m_pG711Codec[%d], errno = %d", n, errno);
    }

    LoadTpSession();
    GetAVSyncController();
    OX_TRACE(0, "CAudioCtrl:CAudioCtrl leave");
}

CAudioCtrl::~CAudioCtrl()
{
    OX_TRACE(0, "CAudioCtrl:~CAudioCtrl enter");
    // The thread goes first: it reports to the controller, whose code goes
    // with the provider library.
    DestroyPlaybackThread();
    EmptyDataTable();
    RemoveAVSyncController();
    UnloadTpSession();
    for (uint32_t i = 0; i < kAudioMaxChannels; ++i) {
        m_pAudioQueue[i].reset();
        m_pG723Codec[i].reset();
        m_pG711Codec[i].reset();
    }
    m_pTelSessionInfo.reset();
    m_pGIPSChannel.reset();
    m_pIndexMng.reset();
    m_pfnCallback = nullptr;
    m_pCallbackData = nullptr;
    OX_TRACE(0, "CAudioCtrl:~CAudioCtrl leave");
}

void CAudioCtrl::SetSink(IRVNCCPSECtl* pCompPSECtl, IRVNPlayCCSink* pPlayCompSink)
{
    OX_TRACE(0, "CAudioCtrl::SetSink");
    if (!pCompPSECtl)
        OX_TRACE(0, "CAudioCtrl::SetSink ===> pCompPSECtl == NULL");
    if (!pPlayCompSink)
        OX_TRACE(0, "CAudioCtrl::SetSink ===> pPlayCompSink == NULL");
    m_pCompPSECtl = pCompPSECtl;
    m_pPlayCompSink = pPlayCompSink;
}

void CAudioCtrl::SetCallbackHandler(OnCCNotifyContainer pfnCallback, void* pData)
{
    {
        CTrvAudioLock lock(m_callbackLock);
        m_pfnCallback = pfnCallback;
        m_pCallbackData = pData;
    }
    PostMessage(RVN_CC_NOTIFY_AUDIO_STATE, m_bDeviceReady ? 1 : 0);
}

void CAudioCtrl::PostMessage(uint32_t dwCode, uint32_t dwParam)
{
    // The playback thread posts too: the pair is taken whole.
    OnCCNotifyContainer pfn;
    void* data;
    {
        CTrvAudioLock lock(m_callbackLock);
        pfn = m_pfnCallback;
        data = m_pCallbackData;
    }
    if (pfn)
        pfn(dwCode, dwParam, data);
}

void CAudioCtrl::SetPlayVolume(uint32_t dwVolume)
{
    if (m_pGIPSChannel)
        m_pGIPSChannel->SetSpeakerVolume(dwVolume);
}

void CAudioCtrl::SetPlayMute(int /*bMute*/)
{
    // The playback loop follows m_bMute.
}

RVNBOOL CAudioCtrl::HandlePlayCmd(uint32_t dwCmDID, uint32_t dwPlayTime)
{
    m_dwCurPlayTime = dwPlayTime;
    switch (dwCmDID) {
    case RVN_PFW_CC_CMD_PLAY:
        OX_TRACE(0, "CAudioCtrl::HandlePlayCmd ===> RVN_PFW_CC_CMD_PLAY");
        m_dwPlayFromTime = dwPlayTime;
        // The engine's clock runs from the play time now. Its first sync
        // point comes after the first records it sends: without this one a
        // pass taking them first found them all due at once, and the voice
        // played seconds ahead of the pictures, then fell silent as long.
        // Nor does the sync point of an earlier play hold this one's records.
        SetSyncPoint(dwPlayTime, Tick());
        m_bSkipping = 0;
        m_bPlaying = 1;
        return RVN_AUD_OK;
    case RVN_PFW_CC_CMD_PAUSE:
        OX_TRACE(0, "CAudioCtrl::HandlePlayCmd ===> RVN_PFW_CC_CMD_PAUSE");
        m_bPaused = 1;
        m_bSkipping = 0;
        return RVN_AUD_OK;
    case RVN_PFW_CC_CMD_RESUME:
        OX_TRACE(0, "CAudioCtrl::HandlePlayCmd ===> RVN_PFW_CC_CMD_RESUME");
        m_dwPlayFromTime = dwPlayTime;
        SetSyncPoint(dwPlayTime, Tick());
        m_bSkipping = 0;
        m_bPaused = 0;
        m_bPlaying = 1;
        OX_TRACE(0, "CAudioCtrl::HandlePlayCmd ===> m_dwPSESyncTimeStamp = %u, m_dwLocalSyncTimeStamp = %u",
                 m_dwPSESyncTimeStamp.load(), m_dwLocalSyncTimeStamp.load());
        return RVN_AUD_OK;
    case RVN_PFW_CC_CMD_STOP:
        OX_TRACE(0, "CAudioCtrl::HandlePlayCmd ===> RVN_PFW_CC_CMD_STOP");
        m_bPlaying = 0;
        m_bPaused = 0;
        m_bSkipping = 0;
        // A playback pass under way sees the stop before its channels go.
        trvaudio::Sleep(kStopSettleMs);
        // The table's lock orders this against the playback thread's use.
        ClearChannelInfo();
        EmptyDataTable();
        return RVN_AUD_OK;
    case RVN_PFW_CC_CMD_SKIP:
        OX_TRACE(0, "CAudioCtrl::HandlePlayCmd ===> RVN_PFW_CC_CMD_SKIP");
        m_bPlaying = 0;
        m_bSkipping = 1;
        EmptyDataTable();
        return RVN_AUD_OK;
    case RVN_PFW_CC_CMD_CLEAR:
        OX_TRACE(0, "CAudioCtrl::HandlePlayCmd ===> RVN_PFW_CC_CMD_CLEAR");
        m_bSkipping = 0;
        {
            // The playback thread looks users up in the tables.
            CTrvAudioLock lock(m_indexLock);
            m_pIndexMng.reset();
            m_pIndexMng.reset(new (std::nothrow) CIndexManager());
        }
        if (!m_pIndexMng)
            OX_TRACE(0, "CAudioCtrl::HandlePlayCmd ===> CIndexManager, errno = %d", errno);
        return RVN_AUD_OK;
    case RVN_PFW_CC_CMD_MUTE:
        OX_TRACE(0, "CAudioCtrl::HandlePlayCmd ===> RVN_PFW_CC_CMD_MUTE");
        m_bSkipping = 0;
        m_bMute = static_cast<int32_t>(dwPlayTime);
        SetPlayMute(m_bMute);
        return RVN_AUD_OK;
    default:
        m_bSkipping = 0;
        return RVN_AUD_UNKNOWN;
    }
}

RVNBOOL CAudioCtrl::HandleCtlInfo(uint32_t dwCtlID, uintptr_t dwCtlParam, uint32_t dwInfoSize, uint8_t* lpCtlInfo)
{
    switch (dwCtlID) {
    case RVN_PFW_CC_INFO_SETVOLUME:
        m_dwVolume = static_cast<uint32_t>(dwCtlParam);
        SetPlayVolume(static_cast<uint32_t>(dwCtlParam));
        return RVN_AUD_OK;
    case RVN_PFW_CC_INFO_GETVOLUME:
        OX_TRACE(0, "CAudioCtrl::HandleCtlInfo ===> RVN_PFW_CC_INFO_GETVOLUME");
        if (dwCtlParam)
            *reinterpret_cast<uint32_t*>(dwCtlParam) = m_dwVolume;
        return RVN_AUD_OK;
    case RVN_PFW_CC_INFO_SESSTIME:
        OX_TRACE(0, "CAudioCtrl::HandleCtlInfo ===> RVN_PFW_CC_INFO_SESSTIME");
        if (lpCtlInfo && dwCtlParam == 5)
            ReplaceTelSessions(dwInfoSize, lpCtlInfo, false);
        return RVN_AUD_OK;
    case RVN_PFW_CC_INFO_GETMUTE:
        OX_TRACE(0, "CAudioCtrl::HandleCtlInfo ===> RVN_PFW_CC_INFO_GETMUTE");
        if (dwCtlParam)
            *reinterpret_cast<uint32_t*>(dwCtlParam) = static_cast<uint32_t>(m_bMute.load());
        return RVN_AUD_OK;
    case RVN_PFW_CC_INFO_SHOWAS:
        return RVN_AUD_OK;
    default:
        return RVN_AUD_UNKNOWN;
    }
}

void CAudioCtrl::ReplaceTelSessions(uint32_t dwInfoSize, const uint8_t* pInfo, bool bFromPSE)
{
    const int count = static_cast<int>(dwInfoSize / 8);
    const char* pchWhere = bFromPSE ? "OnDataIndication" : "HandleCtlInfo";
    if (bFromPSE)
        OX_TRACE(0, "CAudioCtrl::OnDataIndication ===> RVN_PSE_SEND_CC_SESSION_INFO_DATA, m_nTelSessionInfoCount = %d",
                 count);
    else
        OX_TRACE(0, "CAudioCtrl::HandleCtlInfo ===> RVN_PFW_CC_INFO_SESSTIME, m_nTelSessionInfoCount = %d", count);
    m_bTelSessionInfo = 0;
    m_pTelSessionInfo.reset();
    m_nTelSessionInfoCount = 0;
    std::unique_ptr<SessionInfo[]> list(new (std::nothrow) SessionInfo[count > 0 ? count : 1]);
    if (!list) {
        OX_TRACE(0, "CAudioCtrl::%s ===> m_pTelSessionInfo, errno = %d", pchWhere, errno);
        return;
    }
    if (m_pIndexMng)
        m_pIndexMng->SetTelSessionFileInfoMaxCount(count);
    for (int i = 0; i < count; ++i) {
        std::memcpy(&list[i].dwStartTime, pInfo + 8 * i, 4);
        std::memcpy(&list[i].dwEndTime, pInfo + 8 * i + 4, 4);
        if (bFromPSE)
            OX_TRACE(0, "Tel session (from PSE) StartTime %d , EndTime %d", static_cast<int>(list[i].dwStartTime),
                     static_cast<int>(list[i].dwEndTime));
    }
    m_pTelSessionInfo = std::move(list);
    m_nTelSessionInfoCount = count;
    m_bTelSessionInfo = 1;
}

void CAudioCtrl::CheckDeviceInfo()
{
    OX_TRACE(0, "CAudioCtrl::CheckDeviceInfo enter");
    for (int oss = 0; oss <= 1; ++oss) {
        TRV_DEVICE_INFO* list = nullptr;
        const int n = ::GetDeviceList(&list, 1, oss);
        ::ClearDeviceList(list, n > 0 ? static_cast<unsigned long>(n) : 0);
    }
    int id = GetDefaultWaveID(1);
    if (id == -1)
        id = GetWaveID(1, 0, 0);
    if (id == -1)
        id = GetWaveID(1, 0, 1);
    m_nPlayDeviceID = id;
    m_bDeviceReady = id >= 0 ? 1 : 0;
    if (!m_bDeviceReady && !g_bNoDeviceSaid.exchange(true))
        std::fprintf(stderr, "no sound device: the sound is not played\n");
    OX_TRACE(0, "CAudioCtrl::CheckDeviceInfo leave");
}

void CAudioCtrl::ClearChannelInfo()
{
    CTrvAudioLock lock(m_channelLock);
    std::memset(m_channelInfo, 0, sizeof(m_channelInfo));
}

void CAudioCtrl::ClearChannelInfoByUserID(uint32_t dwUserID)
{
    CTrvAudioLock lock(m_channelLock);
    const uint32_t n = m_dwMaxNumOfPlaybackChannels;
    for (uint32_t i = 0; i < n && i < kAudioMaxChannels; ++i) {
        if (m_channelInfo[i].dwUserID == dwUserID) {
            m_channelInfo[i] = AudioChannelInfo{};
            return;
        }
    }
}

bool CAudioCtrl::FindChannelIDByUserID(uint32_t dwUserID)
{
    CTrvAudioLock lock(m_channelLock);
    const uint32_t n = m_dwMaxNumOfPlaybackChannels;
    for (uint32_t i = 0; i < n && i < kAudioMaxChannels; ++i)
        if (m_channelInfo[i].dwUserID == dwUserID)
            return true;
    return false;
}

uint8_t CAudioCtrl::GetValidChannelID(uint32_t dwUserID)
{
    const uint32_t now = Tick();
    CTrvAudioLock lock(m_channelLock);
    const uint32_t n = std::min<uint32_t>(m_dwMaxNumOfPlaybackChannels, kAudioMaxChannels);
    for (uint32_t i = 0; i < n; ++i) {
        if (m_channelInfo[i].dwUserID == dwUserID) {
            m_channelInfo[i].dwLastActiveTick = now;
            return static_cast<uint8_t>(i);
        }
    }
    if (n == 0)
        return static_cast<uint8_t>(kAudioMaxChannels);
    uint32_t taken = n;
    for (uint32_t i = 0; i < n && taken == n; ++i)
        if (m_channelInfo[i].dwUserID == 0)
            taken = i;
    if (taken == n) {
        taken = 0;
        for (uint32_t i = 1; i < n; ++i)
            if (m_channelInfo[i].dwLastActiveTick < m_channelInfo[taken].dwLastActiveTick)
                taken = i;
    }
    m_channelInfo[taken] = AudioChannelInfo{dwUserID, 0, 0, now, 0};
    return static_cast<uint8_t>(taken);
}

AudioChannelInfo CAudioCtrl::GetChannelInfo(uint32_t i)
{
    CTrvAudioLock lock(m_channelLock);
    return i < kAudioMaxChannels ? m_channelInfo[i] : AudioChannelInfo{};
}

void CAudioCtrl::ClearAudioQueue(int i)
{
    if (CTrvAudioQueue* queue = GetAudioQueue(i))
        queue->RemoveAll();
}

void CAudioCtrl::ClearAudioQueue()
{
    for (auto& queue : m_pAudioQueue)
        if (queue)
            queue->RemoveAll();
}

uint32_t CAudioCtrl::GetAudioQueueLen(int i)
{
    CTrvAudioQueue* queue = GetAudioQueue(i);
    return queue ? queue->GetCount() : 0;
}

CTrvAudioQueue* CAudioCtrl::GetAudioQueue(int i)
{
    if (i < 0 || static_cast<uint32_t>(i) >= m_dwMaxNumOfPlaybackChannels || static_cast<uint32_t>(i) >= kAudioMaxChannels)
        return nullptr;
    return m_pAudioQueue[i].get();
}

void CAudioCtrl::SwapX(void* p, uint32_t n)
{
    if (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        ReverseBytes(p, n);
}

void CAudioCtrl::Swap(void* p, uint32_t n)
{
    if (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
        ReverseBytes(p, n);
}

std::string CAudioCtrl::LibraryDir(const char* pchTag)
{
    if (!m_strLibraryDir.empty())
        return m_strLibraryDir;
    Dl_info info{};
    if (!dladdr(&s_nModuleAnchor, &info) || !info.dli_fname)
        return ".";
    OX_TRACE(0, "CAudioCtrl::%s ===> DlInfo.dli_fname = %s", pchTag, info.dli_fname);
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    // A module named without a directory was found in the working directory.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

int CAudioCtrl::LoadNeighbour(const char* pchFile, const char* pchEntry, const char* pchTag, void*& hLib, void*& pfn)
{
    if (hLib)
        return 1;
    const std::string path = LibraryDir(pchTag) + "/" + pchFile;
    OX_TRACE(0, "CAudioCtrl::%s ===> cmPath = [%s]", pchTag, path.c_str());
    hLib = dlopen(path.c_str(), RTLD_LAZY);
    if (!hLib) {
        const char* err = dlerror();
        OX_TRACE(0, "CAudioCtrl::%s ===> dlopen fail, %s", pchTag, err ? err : "");
        return 0;
    }
    dlerror();
    pfn = dlsym(hLib, pchEntry);
    if (!pfn) {
        const char* err = dlerror();
        OX_TRACE(0, "CAudioCtrl::%s,  dlsym failed (%s) , dlerror = %s ", pchTag, pchEntry, err ? err : "");
        return 0;
    }
    return 1;
}

void CAudioCtrl::CloseNeighbour(void*& hLib)
{
    if (hLib)
        dlclose(hLib);
    hLib = nullptr;
}

int CAudioCtrl::LoadTpSession()
{
    void* pfn = nullptr;
    const int ok = LoadNeighbour("libfeeder.so", "RVNGetAVSyncController", "LoadTpSession", m_hTpSession, pfn);
    if (pfn)
        g_pfnGetAVSyncController = reinterpret_cast<RVNGetAVSyncControllerFn>(pfn);
    return ok;
}

void CAudioCtrl::UnloadTpSession()
{
    g_pfnGetAVSyncController = nullptr;
    g_pfnCreateStreamDataPacket = nullptr;
    CloseNeighbour(m_hTpSession);
}

int CAudioCtrl::LoadRVNSession()
{
    void* pfn = nullptr;
    const int ok = LoadNeighbour("librvnsess.so", "SetMmEncryInfo", "LoadRVNSession", m_hRVNSession, pfn);
    if (pfn)
        g_pfnSetMmEncryInfo = reinterpret_cast<SetMmEncryInfoFn>(pfn);
    return ok;
}

void CAudioCtrl::UnloadRVNSession()
{
    g_pfnSetMmEncryInfo = nullptr;
    CloseNeighbour(m_hRVNSession);
}

bool CAudioCtrl::SetSessionEncryptKey(const Encrypt_Key* pKey)
{
    if (!pKey)
        return false;
    LoadRVNSession();
    bool ok = false;
    if (g_pfnSetMmEncryInfo) {
        // The random number as text of its length, bounded by the record.
        const uint32_t len = std::min<uint32_t>(pKey->dwRandomNumLen, ENCRYPT_RANDOM_NUM_LEN);
        ok = g_pfnSetMmEncryInfo(pKey->dwConfID, pKey->dwSiteID, pKey->dwMeetingKey,
                                 reinterpret_cast<const char*>(pKey->pRandomNum), len) == 0;
    }
    UnloadRVNSession();
    return ok;
}

int CAudioCtrl::GetAVSyncController()
{
    if (g_pfnGetAVSyncController)
        g_pfnGetAVSyncController(&m_pAVSyncCtrl);
    if (m_pAVSyncCtrl) {
        uint32_t level = 0;
        m_pAVSyncCtrl->SetOption(0, AV_SYNC_OPTION_TRACE_LEVEL, &level, nullptr);
    } else {
        OX_TRACE(0, "CAudioCtrl::GetAVSyncController ===>  m_pAVSyncCtrl = NULL");
    }
    return 1;
}

int CAudioCtrl::RemoveAVSyncController()
{
    if (m_pAVSyncCtrl) {
        uint32_t level = 0;
        m_pAVSyncCtrl->SetOption(0, AV_SYNC_OPTION_TRACE_LEVEL, &level, nullptr);
        m_pAVSyncCtrl = nullptr;
    }
    return 1;
}

void CAudioCtrl::SetSyncPoint(uint32_t dwPSETime, uint32_t dwLocalTick)
{
    m_dwPSESyncTimeStamp = dwPSETime;
    m_dwLocalSyncTimeStamp = dwLocalTick;
}

void CAudioCtrl::EmptyDataTable()
{
    CTrvAudioLock lock(m_dataTableLock);
    m_dataTable.RemoveAll();
    ++m_dwDataTableGeneration;
}
