// Static helpers of the platform audio layer: device and mixer names of a
// wave id, trimming, the user's home directory and symbolic link resolution.
#pragma once

#include <string>

#include "toolkit/CmDef.h"

class CTRVAeUtilUnix
{
public:
    // Removes trailing (leading) blanks and tabs.
    static void TrimRight(std::string& s);
    static void TrimLeft(std::string& s);
    // The home directory with a trailing "/": HOME, or "/" when HOME is
    // unset or empty.
    static void GetHomeDirectory(std::string& strPath);
    // The name of the mixer ("default", "hw:N", "/dev/mixer[N]") or the PCM
    // device ("default", "plughw:N,M", "/dev/dsp[N]") of a wave id; FALSE and
    // the string untouched when the id names no device.
    static BOOL GetMixerFileName(int nWaveID, std::string& strFileName);
    static BOOL GetDeviceFileName(int nWaveID, std::string& strFileName);
    // Follows a chain of symbolic links (at most kMaxLinks of them) to the
    // real path of its end. On failure *ppchFailedCall, when given, names
    // the step that failed, with errno as that step left it: "stat" when a
    // path of the chain cannot be examined, "readlink" when a link cannot be
    // read, the chain is longer than the bound or its end does not resolve.
    static BOOL ReadLink(const char* pchLinkName, std::string& strRealName, const char** ppchFailedCall = nullptr);

    static const int kMaxLinks = 40;
};
