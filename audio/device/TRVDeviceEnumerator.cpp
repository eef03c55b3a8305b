// The device enumerator: listing and searching ALSA devices, default
// devices, wave ids, card names, device probes, change receivers and volume
// controls, and the library's two enumerator entry points.
#include "audio/device/TRVDeviceEnumerator.h"

#include <linux/soundcard.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "audio/device/TRVAeUtilUnix.h"
#include "audio/device/TrvAeSoundBackend.h"
#include "audio/device/TrvAeVolumeControl.h"
#include "toolkit/CmTrace.h"

namespace {

CTRVDeviceEnumerator* g_pDeviceEnumerator = nullptr;

// Guards g_pDeviceEnumerator: the engines of two threads may ask for the
// enumerator for the first time together.
std::mutex& EnumeratorLock()
{
    static std::mutex* const s_pLock = new std::mutex;
    return *s_pLock;
}

snd_pcm_stream_t Stream(TrvAEDeviceType type)
{
    return type == TRVAE_DEVICE_RENDER ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
}

int OSSFlags(TrvAEDeviceType type)
{
    return (type == TRVAE_DEVICE_RENDER ? O_WRONLY : O_RDONLY) | O_NONBLOCK;
}

// The ALSA device node that tells whether a card has device 0 of a direction.
std::string DeviceNode(TrvAEDeviceType type, int nCard, int nDevice)
{
    return "/dev/snd/pcmC" + std::to_string(nCard) + "D" + std::to_string(nDevice) +
           (type == TRVAE_DEVICE_RENDER ? "p" : "c");
}

std::string PlugHwName(int nCard, int nDevice)
{
    return "plughw:" + std::to_string(nCard) + "," + std::to_string(nDevice);
}

int PlugHwWaveID(int nCard, int nDevice)
{
    return TRVAE_WAVEID_ALSA_PLUGHW | (nCard << 4) | nDevice;
}

// Card name through the control interface; empty when it does not open.
std::string CardName(const char* pchCtlName)
{
    char name[256] = "";
    if (TrvAeBackend().ctl_card_name(pchCtlName, name, sizeof(name)) < 0)
        return std::string();
    return name;
}

// Card and device of an open PCM; a card that the information leaves
// negative is read from the number after the first ":" of the PCM's name.
void PcmCardAndDevice(snd_pcm_t* pPcm, int& nCard, int& nDevice)
{
    char name[256] = "";
    if (TrvAeBackend().pcm_card(pPcm, &nCard, &nDevice, name, sizeof(name)) < 0)
        return;
    const char* pchColon = std::strchr(name, ':');
    if (nCard < 0 && pchColon) {
        char* pEnd = nullptr;
        const long n = std::strtol(pchColon + 1, &pEnd, 10);
        if (pEnd != pchColon + 1 && n >= 0 && n <= 0x7FFFFFFF)
            nCard = static_cast<int>(n);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

CTRVDeviceEnumerator::CTRVDeviceEnumerator()
{
    CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::CTRVDeviceEnumerator");
}

CTRVDeviceEnumerator::~CTRVDeviceEnumerator()
{
    CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::~CTRVDeviceEnumerator");
    std::lock_guard<std::mutex> guard(EnumeratorLock());
    if (g_pDeviceEnumerator == this)
        g_pDeviceEnumerator = nullptr;
}

void CTRVDeviceEnumerator::CreateInstance(CTRVDeviceEnumerator*& pEnumerator)
{
    std::lock_guard<std::mutex> guard(EnumeratorLock());
    if (!g_pDeviceEnumerator)
        g_pDeviceEnumerator = new (std::nothrow) CTRVDeviceEnumerator();
    pEnumerator = g_pDeviceEnumerator;
}

void CreateDeviceEnumerator(ITRVDeviceEnumerator*& enumerator)
{
    CTRVDeviceEnumerator* p = nullptr;
    CTRVDeviceEnumerator::CreateInstance(p);
    enumerator = p;
}

void DestroyDeviceEnumerator(ITRVDeviceEnumerator*)
{
}

// ---------------------------------------------------------------------------
// Lists and defaults

int CTRVDeviceEnumerator::Relist(TrvAEDeviceType type)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_aMutex);
    std::vector<TrvAEdeviceID>& list = (type == TRVAE_DEVICE_RENDER) ? m_PlaybackDeviceList : m_CaptureDeviceList;
    list.clear();
    GetDeviceList(type, list);
    return static_cast<int>(list.size());
}

int CTRVDeviceEnumerator::GetNumOfSpeakers()
{
    return Relist(TRVAE_DEVICE_RENDER);
}

int CTRVDeviceEnumerator::GetNumOfMicrophones()
{
    return Relist(TRVAE_DEVICE_CAPTURE);
}

int CTRVDeviceEnumerator::GetByIndex(TrvAEDeviceType type, int nIndex, TRVAEDEVICEID& deviceID)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_aMutex);
    const std::vector<TrvAEdeviceID>& list = (type == TRVAE_DEVICE_RENDER) ? m_PlaybackDeviceList : m_CaptureDeviceList;
    if (nIndex < 0 || nIndex >= static_cast<int>(list.size()))
        return -1;
    deviceID = list[static_cast<size_t>(nIndex)];
    return 0;
}

int CTRVDeviceEnumerator::GetSpeakerByIndex(int nIndex, TRVAEDEVICEID& deviceID)
{
    return GetByIndex(TRVAE_DEVICE_RENDER, nIndex, deviceID);
}

int CTRVDeviceEnumerator::GetMicrophoneByIndex(int nIndex, TRVAEDEVICEID& deviceID)
{
    return GetByIndex(TRVAE_DEVICE_CAPTURE, nIndex, deviceID);
}

int CTRVDeviceEnumerator::GetSysDefault(TrvAEDeviceType type, TRVAEDEVICEID& deviceID)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_aMutex);
    const std::vector<TrvAEdeviceID>& list = (type == TRVAE_DEVICE_RENDER) ? m_PlaybackDeviceList : m_CaptureDeviceList;
    if (!list.empty())
        deviceID = list.front();
    return 0;
}

int CTRVDeviceEnumerator::GetSysDefaultSpeaker(TRVAEDEVICEID& deviceID, int)
{
    return GetSysDefault(TRVAE_DEVICE_RENDER, deviceID);
}

int CTRVDeviceEnumerator::GetSysDefaultMicrophone(TRVAEDEVICEID& deviceID, int)
{
    return GetSysDefault(TRVAE_DEVICE_CAPTURE, deviceID);
}

int CTRVDeviceEnumerator::GetWaveIDByDeviceID(const TRVAEDEVICEID& deviceID)
{
    return TrvAeParseWaveID(deviceID.sCoreID);
}

void CTRVDeviceEnumerator::GetOSCapability(LPTRVAEOSCAP pOSCap)
{
    CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::GetOSCapability, pOSCap = " << static_cast<const void*>(pOSCap));
    if (pOSCap) {
        pOSCap->nOSType = 1;
        pOSCap->dwOSVersion = 1;
    }
}

// ---------------------------------------------------------------------------
// Receivers

int CTRVDeviceEnumerator::RegisterNotification(ITRVDeviceEnumeratorSink* pSink)
{
    CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::RegsiterNotification, pSink = "
                       << static_cast<const void*>(pSink) << ", m_Observers.size() = " << m_Observers.size());
    if (!pSink)
        return -1;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_aSinkLock);
    if (std::find(m_Observers.begin(), m_Observers.end(), pSink) != m_Observers.end()) {
        CM_WARNING_TRACE_THIS("CTRVDeviceEnumerator::RegsiterNotification, pSink = " << static_cast<const void*>(pSink)
                                                                                     << " has registered");
        return 0;
    }
    m_Observers.push_back(pSink);
    return 0;
}

int CTRVDeviceEnumerator::UnregisterNotification(ITRVDeviceEnumeratorSink* pSink)
{
    CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::UnregisterNotification, pSink = "
                       << static_cast<const void*>(pSink) << ", m_Observers.size() = " << m_Observers.size());
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_aSinkLock);
    auto it = std::find(m_Observers.begin(), m_Observers.end(), pSink);
    if (it != m_Observers.end())
        m_Observers.erase(it);
    return 0;
}

// ---------------------------------------------------------------------------
// Volume controls

int CTRVDeviceEnumerator::CreateVolumeControl(const TRVAEDEVICEID& deviceId, ITRVVolumeControl*& pControl, BOOL)
{
    GetWaveIDByDeviceID(deviceId);
    pControl = new CTrvAeVolumeControl(deviceId, this);
    return 0;
}

void CTRVDeviceEnumerator::DestroyVolumeControl(CTrvAeVolumeControl*)
{
}

// ---------------------------------------------------------------------------
// Listing and search

void CTRVDeviceEnumerator::GetDeviceList(TrvAEDeviceType type, std::vector<TrvAEdeviceID>& deviceList)
{
    GetDeviceList(type, deviceList, nullptr);
}

void CTRVDeviceEnumerator::GetDeviceList(TrvAEDeviceType type, std::vector<TrvAEdeviceID>& deviceList,
                                         ITRVDeviceReport* pReport)
{
    CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::GetDeviceList ===> type = " << static_cast<int>(type));
    const TrvAeSoundBackend& be = TrvAeBackend();
    const snd_pcm_stream_t stream = Stream(type);
    int nDefaultCard = -1;
    int nDefaultDevice = -1;

    auto append = [&](const std::string& strName, int nWaveID, const std::string& strInterface) {
        TrvAEdeviceID id;
        id.flow = static_cast<DWORD>(type);
        id.sFriendlyName = strName;
        id.sCoreID = TrvAeHexText(nWaveID);
        id.sInterfaceID = strInterface;
        deviceList.push_back(id);
        CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::GetDeviceList ===> sFriendlyName = "
                           << id.sFriendlyName.c_str() << ", nWaveID = " << id.sCoreID.c_str());
        CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::GetDeviceList ===> sInterfaceID = " << id.sInterfaceID.c_str());
    };

    snd_pcm_t* pPcm = nullptr;
    if (be.pcm_open(&pPcm, "default", stream, SND_PCM_NONBLOCK) < 0 || !pPcm) {
        const int nErrno = errno;
        CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::GetDeviceList ===> strDeviceFileName = " << "default"
                                                                                           << ", errno = " << nErrno);
        if (pReport)
            pReport->OnOpenFailed("default", nErrno);
    } else {
        PcmCardAndDevice(pPcm, nDefaultCard, nDefaultDevice);
        be.pcm_close(pPcm);
        std::string strName = CardName("default");
        if (strName.empty())
            strName = "default";
        int nWaveID = TRVAE_WAVEID_ALSA_DEFAULT_NOCARD;
        if (nDefaultCard >= 0) {
            if (nDefaultCard > 15 || nDefaultDevice > 15) {
                CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::GetDeviceList ===> nCardID = "
                                   << nDefaultCard << ", nDeviceID = " << nDefaultDevice);
                if (pReport)
                    pReport->OnCardAbove15(nDefaultCard, nDefaultDevice);
                // The 4-bit fields cannot hold it: the id of the default PCM alone.
                nWaveID = TRVAE_WAVEID_ALSA_DEFAULT;
            } else {
                nWaveID = TRVAE_WAVEID_ALSA_DEFAULT | (nDefaultCard << 4) | nDefaultDevice;
            }
        }
        append(strName, nWaveID, "default");
    }

    for (int i = 0; i < 16; ++i) {
        const int j = 0;
        if (i == nDefaultCard && j == nDefaultDevice)
            continue;
        if (be.access(DeviceNode(type, i, j).c_str(), F_OK) != 0)
            continue;
        const std::string strDevice = PlugHwName(i, j);
        pPcm = nullptr;
        if (be.pcm_open(&pPcm, strDevice.c_str(), stream, SND_PCM_NONBLOCK) < 0 || !pPcm) {
            const int nErrno = errno;
            CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::GetDeviceList ===> strDeviceFileName = "
                               << strDevice.c_str() << ", errno = " << nErrno);
            if (pReport)
                pReport->OnOpenFailed(strDevice, nErrno);
            continue;
        }
        be.pcm_close(pPcm);
        std::string strName = CardName(("hw:" + std::to_string(i)).c_str());
        if (strName.empty())
            strName = "unknow";
        append(strName, PlugHwWaveID(i, j), strDevice);
    }
}

int CTRVDeviceEnumerator::GetWaveID(TrvAEDeviceType type, BOOL bExcludeBusy, int nMode)
{
    return GetWaveID(type, bExcludeBusy, nMode, nullptr);
}

int CTRVDeviceEnumerator::GetWaveID(TrvAEDeviceType type, BOOL bExcludeBusy, int nMode,
                                    ITRVDeviceReport* pReport)
{
    CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::GetWaveID ===> type = " << static_cast<int>(type) << ", bExcludeBusy = "
                                                                      << bExcludeBusy << ", nMode = " << nMode);
    const TrvAeSoundBackend& be = TrvAeBackend();
    const snd_pcm_stream_t stream = Stream(type);
    int nFallback = TRVAE_WAVEID_NONE;

    snd_pcm_t* pPcm = nullptr;
    if (be.pcm_open(&pPcm, "default", stream, SND_PCM_NONBLOCK) >= 0 && pPcm) {
        int nCard = -1;
        int nDevice = -1;
        PcmCardAndDevice(pPcm, nCard, nDevice);
        be.pcm_close(pPcm);
        if (nCard < 0)
            return TRVAE_WAVEID_ALSA_DEFAULT_NOCARD;
        if (nCard > 15 || nDevice > 15) {
            CM_INFO_TRACE_THIS("GetWaveID::GetWaveID ===> nCardID = " << nCard << ", nDeviceID = " << nDevice);
            if (pReport)
                pReport->OnCardAbove15(nCard, nDevice);
            return TRVAE_WAVEID_ALSA_DEFAULT;
        }
        return TRVAE_WAVEID_ALSA_DEFAULT | (nCard << 4) | nDevice;
    }
    const int nDefaultErrno = errno;
    if (!bExcludeBusy && nDefaultErrno == EBUSY && nFallback == TRVAE_WAVEID_NONE)
        nFallback = TRVAE_WAVEID_ALSA_DEFAULT;
    CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::GetWaveID ===> strDeviceFileName = " << "default" << ", errno = "
                                                                                   << nDefaultErrno);
    if (pReport)
        pReport->OnOpenFailed("default", nDefaultErrno);

    for (int i = 0; i < 16; ++i) {
        const int j = 0;
        if (be.access(DeviceNode(type, i, j).c_str(), F_OK) != 0)
            continue;
        const std::string strDevice = PlugHwName(i, j);
        pPcm = nullptr;
        if (be.pcm_open(&pPcm, strDevice.c_str(), stream, SND_PCM_NONBLOCK) >= 0 && pPcm) {
            be.pcm_close(pPcm);
            return PlugHwWaveID(i, j);
        }
        const int nErrno = errno;
        if (!bExcludeBusy && nErrno == EBUSY && nFallback == TRVAE_WAVEID_NONE)
            nFallback = PlugHwWaveID(i, j);
        CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::GetWaveID ===> strDeviceFileName = " << strDevice.c_str()
                                                                                       << ", errno = " << nErrno);
        if (pReport)
            pReport->OnOpenFailed(strDevice, nErrno);
    }
    return nFallback;
}

// ---------------------------------------------------------------------------
// Card names and probes

void CTRVDeviceEnumerator::GetDeviceName(TrvAEDeviceType type, int nWaveID, std::string& strDeviceName)
{
    std::string strDeviceFile;
    if (!CTRVAeUtilUnix::GetDeviceFileName(nWaveID, strDeviceFile))
        return;
    std::string strMixerFile;
    const bool bHasMixer = CTRVAeUtilUnix::GetMixerFileName(nWaveID, strMixerFile);

    if (TrvAeIsOSSWaveID(nWaveID)) {
        std::string strName;
        const int nStep = GetOssMixerName(type, nWaveID, strName);
        if (nStep == kOssNamed)
            strDeviceName = strName;
        else if (nStep != kOssDeviceOpen)
            CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::GetDeviceName ===> SOUND_MIXER_INFO, strMixerFileName = "
                               << strMixerFile.c_str() << ", errno = " << errno);
        return;
    }

    std::string strName;
    if (bHasMixer)
        strName = CardName(strMixerFile.c_str());
    if (strName.empty()) {
        const int nKind = TrvAeWaveIDKind(nWaveID);
        strName = (nKind == TRVAE_WAVEID_ALSA_DEFAULT_NOCARD || nKind == TRVAE_WAVEID_ALSA_DEFAULT) ? "default"
                                                                                                 : "unknow";
    }
    strDeviceName = strName;
}

int CTRVDeviceEnumerator::GetOssMixerName(TrvAEDeviceType type, int nWaveID, std::string& strName)
{
    std::string strDeviceFile;
    if (!CTRVAeUtilUnix::GetDeviceFileName(nWaveID, strDeviceFile)) {
        errno = ENOENT;
        return kOssDeviceOpen;
    }
    const TrvAeSoundBackend& be = TrvAeBackend();
    const int fd = be.open(strDeviceFile.c_str(), OSSFlags(type));
    if (fd == -1)
        return kOssDeviceOpen;
    mixer_info info;
    std::memset(&info, 0, sizeof(info));
    int nStep = kOssNamed;
    int nErrno = 0;
    if (be.ioctl(fd, SOUND_MIXER_INFO, &info) == -1) {
        std::string strMixerFile;
        int mixer = -1;
        if (CTRVAeUtilUnix::GetMixerFileName(nWaveID, strMixerFile))
            mixer = be.open(strMixerFile.c_str(), O_RDWR | O_NONBLOCK);
        else
            errno = ENOENT;
        if (mixer == -1) {
            nStep = kOssMixerOpen;
        } else if (be.ioctl(mixer, SOUND_MIXER_INFO, &info) == -1) {
            nStep = kOssMixerInfo;
        }
        nErrno = errno;
        if (mixer != -1)
            be.close(mixer);
    }
    be.close(fd);
    if (nStep != kOssNamed) {
        errno = nErrno;
        return nStep;
    }
    strName.assign(info.name, strnlen(info.name, sizeof(info.name)));
    return kOssNamed;
}

BOOL CTRVDeviceEnumerator::CheckDeviceByWaveID(TrvAEDeviceType type, int nWaveID, std::string& strDeviceName)
{
    return CheckDeviceByWaveID(type, nWaveID, strDeviceName, nullptr);
}

BOOL CTRVDeviceEnumerator::CheckDeviceByWaveID(TrvAEDeviceType type, int nWaveID, std::string& strDeviceName,
                                               ITRVDeviceReport* pReport)
{
    std::string strRealName;
    GetDeviceName(type, nWaveID, strRealName);
    if (strRealName.empty())
        return FALSE;
    if (strRealName != strDeviceName) {
        CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::CheckDeviceByWaveID ===> strRealDeviceName = "
                           << strRealName.c_str() << ", strDeviceName = " << strDeviceName.c_str());
        if (pReport)
            pReport->OnOtherName(strRealName, strDeviceName);
        return FALSE;
    }
    std::string strDeviceFile;
    if (!CTRVAeUtilUnix::GetDeviceFileName(nWaveID, strDeviceFile))
        return FALSE;
    const TrvAeSoundBackend& be = TrvAeBackend();
    if (TrvAeIsOSSWaveID(nWaveID)) {
        const int fd = be.open(strDeviceFile.c_str(), OSSFlags(type));
        if (fd == -1) {
            const int nErrno = errno;
            CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::CheckDeviceByWaveID ===> open, errno = " << nErrno);
            if (pReport)
                pReport->OnCallFailed("open", nErrno);
            return FALSE;
        }
        be.close(fd);
        return TRUE;
    }
    snd_pcm_t* pPcm = nullptr;
    if (be.pcm_open(&pPcm, strDeviceFile.c_str(), Stream(type), SND_PCM_NONBLOCK) < 0 || !pPcm) {
        const int nErrno = errno;
        CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::CheckDeviceByWaveID ===> snd_pcm_open, strDeviceFileName = "
                           << strDeviceFile.c_str() << ", errno = " << nErrno);
        if (pReport)
            pReport->OnCallFailed("snd_pcm_open", nErrno);
        return FALSE;
    }
    be.pcm_close(pPcm);
    return TRUE;
}
