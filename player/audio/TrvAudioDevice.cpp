#include "player/audio/TrvAudioDevice.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "audio/device/TRVAeUtilUnix.h"
#include "audio/device/TRVDeviceEnumerator.h"
#include "audio/device/TrvAeDeviceID.h"
#include "audio/device/TrvAeSoundBackend.h"
#include "player/audio/TrvAudioUtil.h"

namespace {

constexpr int kMaxOssDevices = 16;

// The process's enumerator; none when it cannot be allocated, and every
// caller then answers as for no device.
CTRVDeviceEnumerator* Enumerator()
{
    CTRVDeviceEnumerator* p = nullptr;
    CTRVDeviceEnumerator::CreateInstance(p);
    return p;
}

TrvAEDeviceType Direction(int bPlayback)
{
    return bPlayback ? TRVAE_DEVICE_RENDER : TRVAE_DEVICE_CAPTURE;
}

// A new[] copy, or none when it cannot be allocated.
char* NewString(const std::string& s)
{
    char* p = new (std::nothrow) char[s.size() + 1];
    if (p)
        std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// The failed steps the enumerator tells of, in the trace lines of the
// module's function that asked it.
class CDeviceTrace final : public ITRVDeviceReport
{
public:
    explicit CDeviceTrace(const char* pchFunction) : m_pchFunction(pchFunction) {}
    void OnOpenFailed(const std::string& strDevice, int nErrno) override
    {
        OX_TRACE(0, "%s ===> achDeviceFileName = [%s], errno = %d", m_pchFunction, strDevice.c_str(), nErrno);
    }
    void OnCardAbove15(int nCard, int nDevice) override
    {
        OX_TRACE(0, "%s ===> nCardID = [%d], nDeviceID = [%d]", m_pchFunction, nCard, nDevice);
    }
    void OnCallFailed(const char* pchCall, int nErrno) override
    {
        OX_TRACE(0, "%s ===> %s, errno = %d", m_pchFunction, pchCall, nErrno);
    }
    void OnNotADirectory(unsigned int nMode) override
    {
        OX_TRACE(0, "%s ===> stat, Stat.st_mode = 0x%08x", m_pchFunction, nMode);
    }
    void OnOtherName(const std::string& strRealName, const std::string& strDeviceName) override
    {
        OX_TRACE(0, "%s ===> achDeviceName = %s, pchDeviceName = %s", m_pchFunction, strRealName.c_str(),
                 strDeviceName.c_str());
    }

private:
    const char* m_pchFunction;
};

int OssWaveID(int nIndex)
{
    return TRVAE_WAVEID_OSS | (nIndex << 4);
}

void OssDevices(int bPlayback, std::vector<TrvAEdeviceID>& list)
{
    if (!Enumerator())
        return;
    const TrvAeSoundBackend& be = TrvAeBackend();
    for (int i = 0; i < kMaxOssDevices; ++i) {
        std::string strDevice;
        if (!CTRVAeUtilUnix::GetDeviceFileName(OssWaveID(i), strDevice) || be.access(strDevice.c_str(), F_OK) != 0)
            continue;
        std::string strName;
        const int nStep = CTRVDeviceEnumerator::GetOssMixerName(Direction(bPlayback), OssWaveID(i), strName);
        if (nStep != CTRVDeviceEnumerator::kOssNamed) {
            const int nErrno = errno;
            std::string strMixer;
            CTRVAeUtilUnix::GetMixerFileName(OssWaveID(i), strMixer);
            if (nStep == CTRVDeviceEnumerator::kOssDeviceOpen)
                OX_TRACE(0, "GetDeviceList ===> achDeviceFileName = [%s], errno = %d", strDevice.c_str(), nErrno);
            else if (nStep == CTRVDeviceEnumerator::kOssMixerOpen)
                OX_TRACE(0, "GetDeviceList ===> achMixerFileName = [%s], errno = %d", strMixer.c_str(), nErrno);
            else
                OX_TRACE(0, "GetDeviceList ===> SOUND_MIXER_INFO, achMixerFileName = [%s], errno = %d",
                         strMixer.c_str(), nErrno);
            continue;
        }
        TrvAEdeviceID id;
        id.sFriendlyName = strName;
        id.sCoreID = TrvAeHexText(OssWaveID(i));
        id.sInterfaceID = strDevice;
        list.push_back(id);
    }
}

int OssWaveIDSearch(int bPlayback, int bExcludeBusy)
{
    const TrvAeSoundBackend& be = TrvAeBackend();
    int nFallback = -1;
    for (int i = 0; i < kMaxOssDevices; ++i) {
        std::string strDevice;
        if (!CTRVAeUtilUnix::GetDeviceFileName(OssWaveID(i), strDevice))
            continue;
        const int fd = be.open(strDevice.c_str(), (bPlayback ? O_WRONLY : O_RDONLY) | O_NONBLOCK);
        if (fd != -1) {
            be.close(fd);
            return OssWaveID(i);
        }
        const int nErrno = errno;
        OX_TRACE(0, "GetWaveID ===> achDeviceFileName = [%s], errno = %d", strDevice.c_str(), nErrno);
        if (!bExcludeBusy && nErrno == EBUSY && nFallback == -1)
            nFallback = OssWaveID(i);
    }
    return nFallback;
}

}  // namespace

int GetDeviceList(TRV_DEVICE_INFO** list, int bPlayback, int oss)
{
    if (!list)
        return 0;
    *list = nullptr;
    OX_TRACE(0, "GetDeviceList ===> bPlayback = [%d]", bPlayback);
    std::vector<TrvAEdeviceID> found;
    if (oss)
        OssDevices(bPlayback, found);
    else if (CTRVDeviceEnumerator* pEnumerator = Enumerator()) {
        CDeviceTrace report("GetDeviceList");
        pEnumerator->GetDeviceList(Direction(bPlayback), found, &report);
    }
    if (found.empty())
        return 0;
    TRV_DEVICE_INFO* p = new (std::nothrow) TRV_DEVICE_INFO[found.size()];
    if (!p)
        return 0;
    int n = 0;
    for (const TrvAEdeviceID& id : found) {
        p[n].nWaveID = TrvAeParseWaveID(id.sCoreID);
        p[n].pchDeviceName = NewString(id.sFriendlyName);
        OX_TRACE(0, "GetDeviceList ===> pchDeviceName = [%s],  nWaveID = 0x%03x",
                 p[n].pchDeviceName ? p[n].pchDeviceName : "", static_cast<unsigned>(p[n].nWaveID));
        ++n;
    }
    *list = p;
    return n;
}

void ClearDeviceList(TRV_DEVICE_INFO* list, unsigned long count)
{
    if (!list || count == 0)
        return;
    for (unsigned long i = 0; i < count; ++i)
        delete[] list[i].pchDeviceName;
    delete[] list;
}

int GetDeviceListIDByWaveID(TRV_DEVICE_INFO* list, unsigned long count, int nWaveID)
{
    if (!list)
        return 0;
    for (unsigned long i = 0; i < count; ++i) {
        if (list[i].nWaveID == nWaveID)
            return static_cast<int>(i);
    }
    return 0;
}

int GetWaveID(int bPlayback, int bExcludeBusy, int oss)
{
    if (oss)
        return OssWaveIDSearch(bPlayback, bExcludeBusy);
    CTRVDeviceEnumerator* pEnumerator = Enumerator();
    CDeviceTrace report("GetWaveID");
    return pEnumerator ? pEnumerator->GetWaveID(Direction(bPlayback), bExcludeBusy ? TRUE : FALSE, 0, &report) : -1;
}

int GetDefaultWaveID(int bPlayback)
{
    int nWaveID = -1;
    if (CheckDevice(bPlayback, &nWaveID))
        return nWaveID;
    nWaveID = GetWaveID(bPlayback, 1, 0);
    if (nWaveID == -1)
        nWaveID = GetWaveID(bPlayback, 1, 1);
    return nWaveID;
}

void GetDeviceName(int bPlayback, int nWaveID, char** ppchDeviceName)
{
    if (!ppchDeviceName)
        return;
    *ppchDeviceName = nullptr;
    CTRVDeviceEnumerator* pEnumerator = Enumerator();
    if (!pEnumerator)
        return;
    std::string strName;
    pEnumerator->GetDeviceName(Direction(bPlayback), nWaveID, strName);
    if (!strName.empty())
        *ppchDeviceName = NewString(strName);
}

void GetDeviceFileName(int nWaveID, char** ppchDeviceFileName)
{
    if (!ppchDeviceFileName)
        return;
    *ppchDeviceFileName = nullptr;
    std::string strName;
    if (CTRVAeUtilUnix::GetDeviceFileName(nWaveID, strName))
        *ppchDeviceFileName = NewString(strName);
}

void GetMixerFileName(int nWaveID, char** ppchMixerFileName)
{
    if (!ppchMixerFileName)
        return;
    *ppchMixerFileName = nullptr;
    std::string strName;
    if (CTRVAeUtilUnix::GetMixerFileName(nWaveID, strName))
        *ppchMixerFileName = NewString(strName);
}

int CheckDeviceByWaveID(int bPlayback, int nWaveID, const char* pchDeviceName)
{
    CTRVDeviceEnumerator* pEnumerator = Enumerator();
    if (!pchDeviceName || !pEnumerator)
        return 0;
    std::string strName(pchDeviceName);
    CDeviceTrace report("CheckDeviceByWaveID");
    std::string strRealName;
    pEnumerator->GetDeviceName(Direction(bPlayback), nWaveID, strRealName);
    if (!strRealName.empty())
        return pEnumerator->CheckDeviceByWaveID(Direction(bPlayback), nWaveID, strName, &report) ? 1 : 0;
    // An OSS device whose mixer gives an empty name is listed and saved
    // with that name: it is the same device when it still opens.
    if (!strName.empty()) {
        report.OnOtherName(strRealName, strName);
        return 0;
    }
    std::string strDevice;
    if (!TrvAeIsOSSWaveID(nWaveID) || !CTRVAeUtilUnix::GetDeviceFileName(nWaveID, strDevice))
        return 0;
    const TrvAeSoundBackend& be = TrvAeBackend();
    const int fd = be.open(strDevice.c_str(), (bPlayback ? O_WRONLY : O_RDONLY) | O_NONBLOCK);
    if (fd == -1) {
        report.OnCallFailed("open", errno);
        return 0;
    }
    be.close(fd);
    return 1;
}

int CheckDevice(int bPlayback, int* pnWaveID)
{
    int nWaveID = -1;
    char* pchName = nullptr;
    GetConfigDeviceInfo(bPlayback, &nWaveID, &pchName);
    if (pnWaveID)
        *pnWaveID = nWaveID;
    const int bOK = CheckDeviceByWaveID(bPlayback, nWaveID, pchName);
    delete[] pchName;
    return bOK;
}

int DeviceIsOK()
{
    int nPlay = -1;
    int nRecord = -1;
    // Both devices are checked and both searched for, each tracing what
    // fails in it.
    const int bPlay = CheckDevice(1, &nPlay);
    const int bRecord = CheckDevice(0, &nRecord);
    if (bPlay && bRecord && TrvAeIsOSSWaveID(nPlay) == TrvAeIsOSSWaveID(nRecord))
        return 0;
    for (int oss = 0; oss <= 1; ++oss) {
        const int nFreePlay = GetWaveID(1, 1, oss);
        const int nFreeRecord = GetWaveID(0, 1, oss);
        if (nFreePlay != -1 && nFreeRecord != -1)
            return 1;
    }
    return -1;
}

int ReadLink(const char* path, char* pchRealName, int size)
{
    if (!path || !pchRealName || size <= 0)
        return 0;
    std::string strReal;
    const char* pchFailedCall = "stat";
    if (!CTRVAeUtilUnix::ReadLink(path, strReal, &pchFailedCall)) {
        OX_TRACE(0, "ReadLink ===> %s, errno = %d", pchFailedCall, errno);
        return 0;
    }
    if (strReal.size() + 1 > static_cast<size_t>(size))
        return 0;
    std::memcpy(pchRealName, strReal.c_str(), strReal.size() + 1);
    OX_TRACE(0, "ReadLink ===> pchRealName = %s", pchRealName);
    return 1;
}

void ClearConfig()
{
    CDeviceTrace report("ClearConfig");
    if (CTRVDeviceEnumerator* pEnumerator = Enumerator())
        pEnumerator->ClearConfig(&report);
}

void ReadConfig(const char* name, char** ppchValue)
{
    if (!ppchValue)
        return;
    *ppchValue = nullptr;
    if (!name)
        return;
    // The line rules are the enumerator's; a present line with an empty value
    // answers with an empty string.
    const std::string strPath = CTRVDeviceEnumerator::ConfigFilePath();
    if (strPath.empty() || access(strPath.c_str(), R_OK) != 0) {
        OX_TRACE(0, "ReadConfig ===> access, errno = %d", errno);
        return;
    }
    FILE* pFile = std::fopen(strPath.c_str(), "rt");
    if (!pFile) {
        OX_TRACE(0, "ReadConfig ===> fopen, errno = %d", errno);
        return;
    }
    char line[2048];
    std::string strN;
    std::string strV;
    bool bFound = false;
    while (!bFound && std::fgets(line, sizeof(line), pFile))
        bFound = CTRVDeviceEnumerator::ParseConfigLine(line, strN, strV) && strN == name;
    std::fclose(pFile);
    if (!bFound)
        return;
    OX_TRACE(0, "ReadConfig ===> achName = %s, achValue = %s", name, strV.c_str());
    *ppchValue = NewString(strV);
    if (!*ppchValue)
        OX_TRACE(0, "ReadConfig ===> *ppchValue, errno = %d", errno);
}

void GetConfigDeviceInfo(int bPlayback, int* pnWaveID, char** ppchDeviceName)
{
    int nWaveID = -1;
    std::string strName;
    char* pchValue = nullptr;
    if (Enumerator())
        ReadConfig(bPlayback ? "Playback" : "Record", &pchValue);
    std::string strWaveID;
    const bool bSplit = pchValue && CTRVDeviceEnumerator::SplitDeviceSetting(pchValue, strWaveID, strName);
    if (bSplit) {
        OX_TRACE(0, "GetConfigDeviceInfo ===> achWaveID = %s, achDeviceName = %s", strWaveID.c_str(),
                 strName.c_str());
        nWaveID = TrvAeParseWaveID(strWaveID);
    }
    delete[] pchValue;
    if (pnWaveID)
        *pnWaveID = nWaveID;
    if (ppchDeviceName)
        *ppchDeviceName = bSplit ? NewString(strName) : nullptr;
}

void SaveConfigDeviceInfo(int bPlayback, int nWaveID, const char* pchDeviceName)
{
    CTRVDeviceEnumerator* pEnumerator = Enumerator();
    if (!pchDeviceName || !pEnumerator)
        return;
    std::string strName(pchDeviceName);
    CDeviceTrace report("SaveConfigDeviceInfo");
    pEnumerator->SaveConfigDeviceInfo(Direction(bPlayback), nWaveID, strName, &report);
}

void GetConfigOption(int* agc, int* ec, int* ns)
{
    BOOL bAgc = TRUE;
    BOOL bEc = TRUE;
    BOOL bNs = TRUE;
    if (CTRVDeviceEnumerator* pEnumerator = Enumerator())
        pEnumerator->GetConfigOption(bAgc, bEc, bNs);
    if (agc)
        *agc = bAgc ? 1 : 0;
    if (ec)
        *ec = bEc ? 1 : 0;
    if (ns)
        *ns = bNs ? 1 : 0;
}

void SaveConfigOption(int agc, int ec, int ns)
{
    CDeviceTrace report("SaveConfigOption");
    if (CTRVDeviceEnumerator* pEnumerator = Enumerator())
        pEnumerator->SaveConfigOption(agc, ec, ns, &report);
}
