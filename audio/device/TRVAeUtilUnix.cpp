// Device naming, trimming, home directory and link resolution of the
// platform audio layer.
#include "audio/device/TRVAeUtilUnix.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "audio/device/TrvAeDeviceID.h"
#include "audio/device/TrvAeSoundBackend.h"
#include "toolkit/CmTrace.h"

namespace {

// Only the space and the tab count as blanks. A line end stays, so text read from a file keeps it
// after trimming.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// "<base>" for card 0 while that file exists, else "<base><card>".
std::string OSSFileName(const char* pchBase, int nCard)
{
    std::string name(pchBase);
    // Only the plain name is checked for existence. The numbered name is returned unchecked, so
    // opening it may still fail.
    if (nCard == 0 && TrvAeBackend().access(pchBase, F_OK) == 0)
        return name;
    return name + std::to_string(nCard);
}

}  // namespace

void CTRVAeUtilUnix::TrimRight(std::string& s)
{
    size_t n = s.size();
    // Testing n first keeps s[n - 1] inside the string, and a string of blanks alone ends up
    // empty.
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    s.erase(n);
}

void CTRVAeUtilUnix::TrimLeft(std::string& s)
{
    size_t n = 0;
    while (n < s.size() && IsBlank(s[n]))
        ++n;
    s.erase(0, n);
}

void CTRVAeUtilUnix::GetHomeDirectory(std::string& strPath)
{
    const char* pchHome = std::getenv("HOME");
    // A null pointer must not reach std::string, so an unset HOME is turned into an empty string,
    // to which the next step adds the slash.
    strPath = pchHome ? pchHome : "";
    if (strPath.empty() || strPath.back() != '/')
        strPath += '/';
}

BOOL CTRVAeUtilUnix::GetDeviceFileName(int nWaveID, std::string& strFileName)
{
    if (nWaveID == TRVAE_WAVEID_NONE)
        return FALSE;
    const int nCard = TrvAeWaveIDCard(nWaveID);
    switch (TrvAeWaveIDKind(nWaveID)) {
    case TRVAE_WAVEID_ALSA_DEFAULT_NOCARD:
    case TRVAE_WAVEID_ALSA_DEFAULT:
        strFileName = "default";
        break;
    case TRVAE_WAVEID_ALSA_PLUGHW:
        // Card 1, device 0 gives "plughw:1,0". The mixer name below is only "hw:1", since ALSA
        // mixers belong to a card and not to one of its devices.
        strFileName = "plughw:" + std::to_string(nCard) + "," + std::to_string(TrvAeWaveIDDevice(nWaveID));
        break;
    case TRVAE_WAVEID_OSS:
        strFileName = OSSFileName("/dev/dsp", nCard);
        break;
    default:
        return FALSE;
    }
    CM_INFO_TRACE("CTRVAeUtilUnix::GetDeviceFileName ===> nWaveID = " << TrvAeHexText(nWaveID).c_str()
                                                                      << ", strFileName = " << strFileName.c_str());
    return TRUE;
}

BOOL CTRVAeUtilUnix::GetMixerFileName(int nWaveID, std::string& strFileName)
{
    const int nCard = TrvAeWaveIDCard(nWaveID);
    switch (TrvAeWaveIDKind(nWaveID)) {
    case TRVAE_WAVEID_ALSA_DEFAULT_NOCARD:
    case TRVAE_WAVEID_ALSA_DEFAULT:
        strFileName = "default";
        break;
    case TRVAE_WAVEID_ALSA_PLUGHW:
        strFileName = "hw:" + std::to_string(nCard);
        break;
    case TRVAE_WAVEID_OSS:
        strFileName = OSSFileName("/dev/mixer", nCard);
        break;
    default:
        return FALSE;
    }
    CM_INFO_TRACE("CTRVAeUtilUnix::GetMixerFileName ===> nWaveID = " << TrvAeHexText(nWaveID).c_str()
                                                                     << ", strFileName = " << strFileName.c_str());
    return TRUE;
}

BOOL CTRVAeUtilUnix::ReadLink(const char* pchLinkName, std::string& strRealName, const char** ppchFailedCall)
{
    if (!pchLinkName)
        return FALSE;
    // The failed step for the caller, errno restored after the trace line.
    const auto failed = [ppchFailedCall](const char* pchCall, int nErrno) {
        if (ppchFailedCall)
            *ppchFailedCall = pchCall;
        errno = nErrno;
        return FALSE;
    };
    std::string strPrefix;
    std::string strName(pchLinkName);
    std::vector<char> buf(PATH_MAX + 1);
    // Each turn examines one path of the chain, and nLinks is the number of links already
    // followed.
    for (int nLinks = 0;; ++nLinks) {
        const std::string strPath = strPrefix + strName;
        struct stat st;
        // lstat looks at the link itself and not at its target. A dangling link therefore passes
        // here and fails on the next turn, when its target is examined, and is reported as "stat".
        if (lstat(strPath.c_str(), &st) != 0) {
            const int nErrno = errno;
            CM_INFO_TRACE("CTRVAeUtilUnix::ReadLink ===> stat, strLinkName = " << strPath.c_str() << ", errno = "
                                                                              << nErrno);
            return failed("stat", nErrno);
        }
        if (!S_ISLNK(st.st_mode)) {
            // realpath also resolves links among the directories of the path, which the loop does
            // not look at.
            if (!realpath(strPath.c_str(), buf.data()))
                return failed("readlink", errno);
            strRealName = buf.data();
            CM_INFO_TRACE("CTRVAeUtilUnix::ReadLink ===> strRealName = " << strRealName.c_str());
            return TRUE;
        }
        // The bound comes after the test for the end, so a chain of exactly 40 links still
        // resolves and a 41st link fails. This is also what ends a circle of links.
        if (nLinks >= kMaxLinks) {
            CM_INFO_TRACE("CTRVAeUtilUnix::ReadLink ===> too many links, strLinkName = " << strPath.c_str());
            return failed("readlink", ELOOP);
        }
        const ssize_t n = readlink(strPath.c_str(), buf.data(), PATH_MAX);
        if (n < 0) {
            const int nErrno = errno;
            CM_INFO_TRACE("CTRVAeUtilUnix::ReadLink ===> readlink, strLinkName = " << strPath.c_str() << ",errno = "
                                                                                  << nErrno);
            return failed("readlink", nErrno);
        }
        // readlink writes no terminating zero, so the length has to come from its result.
        strName.assign(buf.data(), static_cast<size_t>(n));
        if (!strName.empty() && strName[0] == '/') {
            strPrefix.clear();
        } else {
            // A relative target counts from the directory of the link that holds it: "../b" read
            // from "/x/y/a" becomes "/x/y/../b". A link name without a slash leaves the prefix
            // empty, which means the current directory.
            const size_t slash = strPath.rfind('/');
            strPrefix = (slash == std::string::npos) ? std::string() : strPath.substr(0, slash + 1);
        }
    }
}
