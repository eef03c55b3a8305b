// The per-user audio device file ".torva/TrvAudio.cfg": the remembered
// capture and render devices and the AGC, EC and NS switches, and the checks
// that combine a remembered device with the enumerator's probes and search.
// Writers append and readers take the first line of a name, so a new
// setting is stored by emptying the file first (ClearConfig).
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio/device/TRVAeUtilUnix.h"
#include "audio/device/TRVDeviceEnumerator.h"
#include "toolkit/CmTrace.h"

namespace {

// Keeps settings as "name = value" lines and answers from them which sound device to use.
// ReadConfig and AppendConfig do the file access for the typed getters and savers, while
// ParseConfigLine and SplitDeviceSetting cut the text into its parts. ClearConfig has to come
// before the first save, because it alone creates the directory and the file; it also drops the
// other stored settings, so those to be kept are saved again after it. CheckDevice tests the
// remembered device, and GetDefaultWaveID and both forms of DeviceIsOK turn to GetWaveID's search
// when that device will not do.
const char kConfigDir[] = ".torva";
const char kConfigFile[] = "TrvAudio.cfg";
// One fgets of the readers: 2047 characters and the terminator.
const int kLineBuffer = 2048;

// Reader and saver share this word, so changing it makes devices that are already stored
// impossible to find. Any type other than render counts as capture.
const char* DeviceKey(TrvAEDeviceType type)
{
    return type == TRVAE_DEVICE_RENDER ? "Playback" : "Record";
}

// True when both ids are OSS or neither is: 0x310 and 0x200 match, 0x310 and 0x400 do not.
// TRVAE_WAVEID_NONE masks to 0xF00 and so counts as not OSS.
bool SameFamily(int nWaveA, int nWaveB)
{
    return TrvAeIsOSSWaveID(nWaveA) == TrvAeIsOSSWaveID(nWaveB);
}

// Splits the text at its first sep: the left part trimmed on its right, the
// right part on its left; false when there is no sep.
bool SplitTrimmed(const std::string& strText, char sep, std::string& strLeft, std::string& strRight)
{
    // Later separators stay in the right part, so a device name may itself contain '=' or ','.
    // Without a separator both outputs keep their old contents.
    const size_t at = strText.find(sep);
    if (at == std::string::npos)
        return false;
    strLeft = strText.substr(0, at);
    CTRVAeUtilUnix::TrimRight(strLeft);
    strRight = strText.substr(at + 1);
    CTRVAeUtilUnix::TrimLeft(strRight);
    return true;
}

std::string ConfigDirectory()
{
    std::string strHome;
    CTRVAeUtilUnix::GetHomeDirectory(strHome);
    // No separator is put between the two, so the home path has to arrive with its trailing slash:
    // "/home/u/" gives "/home/u/.torva".
    return strHome + kConfigDir;
}

}  // namespace

std::string CTRVDeviceEnumerator::ConfigFilePath()
{
    return ConfigDirectory() + "/" + kConfigFile;
}

bool CTRVDeviceEnumerator::ParseConfigLine(const char* pchLine, std::string& strName, std::string& strValue)
{
    if (!pchLine)
        return false;
    std::string strLine(pchLine);
    if (!strLine.empty() && strLine.back() == '\n')
        strLine.pop_back();
    // The whole line is trimmed here because SplitTrimmed trims only next to the separator.
    // "Record = 310, USB" gives the name "Record" and the value "310, USB"; blank lines, '#' lines
    // and lines without '=' give false.
    CTRVAeUtilUnix::TrimLeft(strLine);
    CTRVAeUtilUnix::TrimRight(strLine);
    if (strLine.empty() || strLine[0] == '#')
        return false;
    return SplitTrimmed(strLine, '=', strName, strValue);
}

void CTRVDeviceEnumerator::ClearConfig()
{
    ClearConfig(nullptr);
}

void CTRVDeviceEnumerator::ClearConfig(ITRVDeviceReport* pReport)
{
    const auto failed = [pReport](const char* pchCall, int nErrno) {
        if (pReport)
            pReport->OnCallFailed(pchCall, nErrno);
    };
    const std::string strDir = ConfigDirectory();
    struct stat st;
    if (stat(strDir.c_str(), &st) != 0) {
        // errno is copied at once, since the trace and the report that follow may change it.
        const int nErrno = errno;
        if (nErrno != ENOENT) {
            CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::ClearConfig ===> stat, errno = " << nErrno);
            failed("stat", nErrno);
            return;
        }
        // Reached only when the directory does not exist. mkdir makes a single level, so the home
        // directory itself must already be there.
        if (mkdir(strDir.c_str(), 0775) != 0) {
            const int nMkdirErrno = errno;
            CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::ClearConfig ===> mkdir, errno = " << nMkdirErrno);
            failed("mkdir", nMkdirErrno);
            return;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::ClearConfig ===> stat, Stat.st_mode = "
                           << TrvAeHexText(static_cast<int>(st.st_mode)).c_str());
        if (pReport)
            pReport->OnNotADirectory(static_cast<unsigned int>(st.st_mode));
        return;
    }
    // Mode "w+" creates a missing file and cuts an existing one to zero length, so opening and
    // closing it is all the clearing needed.
    FILE* pFile = std::fopen((strDir + "/" + kConfigFile).c_str(), "w+");
    if (!pFile) {
        const int nErrno = errno;
        CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::ClearConfig ===> fopen, errno = " << nErrno);
        failed("fopen", nErrno);
        return;
    }
    std::fclose(pFile);
}

// Writes strValue only when the name is found. A missing file, an unreadable one and an absent
// name all leave the caller's string as it was, so callers pass an empty string and test for that.
void CTRVDeviceEnumerator::ReadConfig(const std::string& strName, std::string& strValue)
{
    const std::string strPath = ConfigFilePath();
    if (access(strPath.c_str(), R_OK) != 0) {
        CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::ReadConfig ===> access, errno = " << errno);
        return;
    }
    FILE* pFile = std::fopen(strPath.c_str(), "rt");
    if (!pFile) {
        CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::ReadConfig ===> fopen, errno = " << errno);
        return;
    }
    char line[kLineBuffer];
    std::string strN;
    std::string strV;
    while (!std::feof(pFile) && std::fgets(line, sizeof(line), pFile)) {
        if (!ParseConfigLine(line, strN, strV) || strN != strName)
            continue;
        strValue = strV;
        CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::ReadConfig ===> strN = " << strN.c_str() << ", strV = "
                                                                           << strV.c_str());
        break;
    }
    std::fclose(pFile);
}

void CTRVDeviceEnumerator::AppendConfig(const char* pchOperation, const std::string& strLines,
                                        ITRVDeviceReport* pReport)
{
    // The writers never create the file: ClearConfig does.
    const std::string strPath = ConfigFilePath();
    const char* pchFailed = nullptr;
    FILE* pFile = nullptr;
    if (access(strPath.c_str(), W_OK) != 0)
        pchFailed = "access";
    else if (!(pFile = std::fopen(strPath.c_str(), "at")))
        pchFailed = "fopen";
    if (pchFailed) {
        // fopen is not tried once access has failed, so errno still belongs to the call that
        // pchFailed names.
        const int nErrno = errno;
        CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::" << pchOperation << " ===> " << pchFailed
                                                    << ", errno = " << nErrno);
        if (pReport)
            pReport->OnCallFailed(pchFailed, nErrno);
        return;
    }
    std::fputs(strLines.c_str(), pFile);
    std::fclose(pFile);
}

void CTRVDeviceEnumerator::GetConfigOption(BOOL& bAGCEnable, BOOL& bECEnable, BOOL& bNSEnable)
{
    // Each switch starts on and only a value beginning with '0' turns it off, so a missing file, a
    // missing line or "1" leaves it on.
    bAGCEnable = TRUE;
    bECEnable = TRUE;
    bNSEnable = TRUE;
    struct
    {
        const char* pchName;
        // Bound to the caller's variable, so the loop below writes straight into the outputs.
        BOOL& bEnable;
    } const options[] = {{"AGC", bAGCEnable}, {"EC", bECEnable}, {"NS", bNSEnable}};
    for (const auto& option : options) {
        // Made anew in each round: ReadConfig does not touch it for a missing name, and the
        // previous option's value would otherwise be taken for this one.
        std::string strValue;
        ReadConfig(option.pchName, strValue);
        if (!strValue.empty() && strValue[0] == '0')
            option.bEnable = FALSE;
    }
}

void CTRVDeviceEnumerator::SaveConfigOption(BOOL bAGCEnable, BOOL bECEnable, BOOL bNSEnable)
{
    SaveConfigOption(bAGCEnable, bECEnable, bNSEnable, nullptr);
}

void CTRVDeviceEnumerator::SaveConfigOption(BOOL bAGCEnable, BOOL bECEnable, BOOL bNSEnable,
                                            ITRVDeviceReport* pReport)
{
    AppendConfig("SaveConfigOption",
                 "AGC = " + std::to_string(bAGCEnable) + "\nEC = " + std::to_string(bECEnable) +
                     "\nNS = " + std::to_string(bNSEnable) + "\n",
                 pReport);
}

bool CTRVDeviceEnumerator::SplitDeviceSetting(const std::string& strValue, std::string& strWaveID,
                                              std::string& strDeviceName)
{
    return SplitTrimmed(strValue, ',', strWaveID, strDeviceName);
}

void CTRVDeviceEnumerator::GetConfigDeviceInfo(TrvAEDeviceType type, int& nWaveID, std::string& strDeviceName)
{
    // Both outputs are reset first, so a missing line or one without a comma reports no device and
    // an empty name. A stored "310, USB Audio" gives 0x310 (plughw, card 1, device 0) and "USB
    // Audio".
    nWaveID = TRVAE_WAVEID_NONE;
    strDeviceName.clear();
    std::string strValue;
    ReadConfig(DeviceKey(type), strValue);
    std::string strWaveID;
    if (!SplitDeviceSetting(strValue, strWaveID, strDeviceName))
        return;
    CM_INFO_TRACE_THIS("CTRVDeviceEnumerator::GetConfigDeviceInfo ===> strWaveID = "
                       << strWaveID.c_str() << ", strDeviceName = " << strDeviceName.c_str());
    nWaveID = TrvAeParseWaveID(strWaveID);
}

void CTRVDeviceEnumerator::SaveConfigDeviceInfo(TrvAEDeviceType type, int nWaveID, std::string& strDeviceName)
{
    SaveConfigDeviceInfo(type, nWaveID, strDeviceName, nullptr);
}

void CTRVDeviceEnumerator::SaveConfigDeviceInfo(TrvAEDeviceType type, int nWaveID, std::string& strDeviceName,
                                                ITRVDeviceReport* pReport)
{
    // The form other meeting programs write and read: at least three
    // hexadecimal digits, a comma and a space; the text is cut to 511
    // characters and always ends its line.
    char line[512];
    // Capture device 0x310 named USB Audio becomes "Record = 310, USB Audio". TRVAE_WAVEID_NONE is
    // written as ffffffff, which TrvAeParseWaveID reads back as -1.
    std::snprintf(line, sizeof(line), "%s = %03x, %s", DeviceKey(type), static_cast<unsigned>(nWaveID),
                  strDeviceName.c_str());
    AppendConfig("SaveConfigDeviceInfo", std::string(line) + "\n", pReport);
}

BOOL CTRVDeviceEnumerator::CheckDevice(TrvAEDeviceType type, int& nWaveID)
{
    nWaveID = TRVAE_WAVEID_NONE;
    std::string strName;
    GetConfigDeviceInfo(type, nWaveID, strName);
    // An empty name means that no usable device is remembered, and nothing is probed. nWaveID may
    // hold the remembered id even when the answer is FALSE, so callers must go by the result.
    return !strName.empty() && CheckDeviceByWaveID(type, nWaveID, strName);
}

int CTRVDeviceEnumerator::GetDefaultWaveID(TrvAEDeviceType type, BOOL bExcludeBusy)
{
    int nWaveID = TRVAE_WAVEID_NONE;
    std::string strName;
    GetConfigDeviceInfo(type, nWaveID, strName);
    // A remembered device that fails its check is dropped, which opens the way to the search
    // below. bExcludeBusy reaches only that search, not this check.
    if (!strName.empty() && !CheckDeviceByWaveID(type, nWaveID, strName))
        nWaveID = TRVAE_WAVEID_NONE;
    if (nWaveID == TRVAE_WAVEID_NONE)
        nWaveID = GetWaveID(type, bExcludeBusy, 0);
    if (nWaveID == TRVAE_WAVEID_NONE)
        nWaveID = GetWaveID(type, bExcludeBusy, 1);
    return nWaveID;
}

int CTRVDeviceEnumerator::DeviceIsOK()
{
    int nOut = TRVAE_WAVEID_NONE;
    int nIn = TRVAE_WAVEID_NONE;
    const BOOL bOut = CheckDevice(TRVAE_DEVICE_RENDER, nOut);
    const BOOL bIn = CheckDevice(TRVAE_DEVICE_CAPTURE, nIn);
    // Both remembered devices must work and belong to one family: render 0x310 with capture 0x400
    // goes on to the search even if each passes its own check.
    if (bOut && bIn && SameFamily(nOut, nIn))
        return 0;
    // Render and capture must both be found in the same mode; one from mode 0 and the other from
    // mode 1 do not make a pair. The result 1 tells the caller that devices exist but the
    // remembered pair was not accepted.
    for (int nMode = 0; nMode <= 1; ++nMode) {
        nOut = GetWaveID(TRVAE_DEVICE_RENDER, TRUE, nMode);
        nIn = GetWaveID(TRVAE_DEVICE_CAPTURE, TRUE, nMode);
        if (nOut >= 0 && nIn >= 0)
            return 1;
    }
    return -1;
}

int CTRVDeviceEnumerator::DeviceIsOK(TrvAEDeviceType type, BOOL bExcludeBusy)
{
    int nWaveID = TRVAE_WAVEID_NONE;
    if (CheckDevice(type, nWaveID))
        return 0;
    // Mode 1 is searched only when mode 0 finds nothing. The id found is not handed back;
    // GetDefaultWaveID is the method that returns one.
    if (GetWaveID(type, bExcludeBusy, 0) >= 0 || GetWaveID(type, bExcludeBusy, 1) >= 0)
        return 1;
    return -1;
}
