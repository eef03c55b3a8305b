// The launcher's parameter file and the launch-text file as rvnplay reads
// them (see LauncherFile.h).
#include "programs/rvnplay/LauncherFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "launcher/OxConfText.h"

namespace {

// The launch texts a name of the file gives (1-based item numbers).
struct Field {
    const char* pchName;
    int nItem;
};

const Field kOnlineFields[] = {
    {"serveraddress", 2}, {"serverport", 3}, {"encryptiontype", 4}, {"ticket", 5},
    {"randomnumber", 7},  {"siteid", 9},     {"recordid", 10},      {"playoptions", 13},
};
// Both kinds: what the launcher writes itself, and the links.
const Field kCommonFields[] = {
    {"proxyhttpip", 14},     {"proxyhttpport", 15}, {"proxyhttpsip", 16},  {"proxyhttpsport", 17},
    {"browserexecname", 18}, {"homepageurl", 19},   {"playbackurl1", 20}, {"playbackurl2", 21},
    {"clientversion", 22},
};

class CParameterFile {
public:
    explicit CParameterFile(const char* pchFile)
    {
        // A planted link is not followed, a FIFO does not stall the player.
        m_fd = open(pchFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0) {
            m_nErrno = errno;
            return;
        }
        if (fstat(m_fd, &m_Stat) != 0 || !S_ISREG(m_Stat.st_mode)) {
            m_nErrno = EINVAL;
            return;
        }
        m_pFile = fdopen(m_fd, "r");
        if (m_pFile)
            m_fd = -1;
        else
            m_nErrno = errno;
    }
    ~CParameterFile()
    {
        if (m_pFile)
            std::fclose(m_pFile);
        if (m_fd >= 0)
            close(m_fd);
    }
    CParameterFile(const CParameterFile&) = delete;
    CParameterFile& operator=(const CParameterFile&) = delete;

    bool IsOpen() const { return m_pFile != nullptr; }
    int Errno() const { return m_nErrno; }
    const struct stat& Stat() const { return m_Stat; }

    // The value of the first line of aName; false when none.
    bool Get(const char* pchName, std::string& aValue)
    {
        char achValue[kOxLineSize];
        std::rewind(m_pFile);
        if (!OxGetParameterStream(m_pFile, pchName, achValue))
            return false;
        aValue = achValue;
        return true;
    }

private:
    int m_fd = -1;
    FILE* m_pFile = nullptr;
    int m_nErrno = 0;
    struct stat m_Stat = {};
};

void Set(std::vector<std::string>& aItems, std::vector<bool>& aPresent, int nItem, const std::string& aValue)
{
    aItems[nItem - 1] = aValue;
    aPresent[nItem - 1] = true;
}

// The file where the launcher writes this process's parameters.
bool IsThisLaunchsFile(const char* pchFile, const char* pchFolder, const struct stat& aOpened)
{
    std::string strFolder(pchFolder);
    while (strFolder.size() > 1 && strFolder.back() == '/')
        strFolder.pop_back();
    const std::string strOwn = strFolder + (strFolder == "/" ? "" : "/") + "torvaparameters.txt" +
                               std::to_string(static_cast<long>(getpid()));
    if (strOwn != pchFile || aOpened.st_uid != geteuid())
        return false;
    // The name still names the file read.
    struct stat st;
    return lstat(pchFile, &st) == 0 && st.st_dev == aOpened.st_dev && st.st_ino == aOpened.st_ino;
}

}  // namespace

bool ReadLauncherFile(const char* pchFile, const char* pchFolder, std::vector<std::string>& aItems,
                      std::vector<bool>& aPresent, std::string& aProblem)
{
    aItems.assign(kLaunchItems, std::string());
    aPresent.assign(kLaunchItems, false);
    std::string strRecording;
    std::string strServer;
    {
        CParameterFile file(pchFile);
        if (!file.IsOpen()) {
            aProblem = std::string("cannot read the parameter file ") + pchFile + ": " +
                       (file.Errno() == EINVAL ? "not a regular file" : std::strerror(file.Errno()));
            return false;
        }
        std::string strValue;
        Set(aItems, aPresent, 1, file.Get("runmode", strValue) ? strValue : "1");
        const bool bRecording = file.Get("recordingfile", strRecording) && !strRecording.empty();
        if (bRecording) {
            Set(aItems, aPresent, 11, "1");
        } else if (file.Get("serveraddress", strServer) && !strServer.empty()) {
            Set(aItems, aPresent, 11, "0");
            Set(aItems, aPresent, 4, "2");
            for (const Field& field : kOnlineFields) {
                if (file.Get(field.pchName, strValue))
                    Set(aItems, aPresent, field.nItem, strValue);
            }
            // Lengths of the texts as given.
            Set(aItems, aPresent, 6, std::to_string(aItems[4].size()));
            Set(aItems, aPresent, 8, std::to_string(aItems[6].size()));
            Set(aItems, aPresent, 12, std::to_string(aItems[12].size()));
        }
        for (const Field& field : kCommonFields) {
            if (file.Get(field.pchName, strValue))
                Set(aItems, aPresent, field.nItem, strValue);
        }
        // Read: the launch's file goes, whatever follows.
        if (IsThisLaunchsFile(pchFile, pchFolder, file.Stat()) && unlink(pchFile) != 0)
            std::fprintf(stderr, "rvnplay: cannot remove %s: %s\n", pchFile, std::strerror(errno));
        if (!bRecording && strServer.empty()) {
            aProblem = std::string("the parameter file ") + pchFile +
                       " names neither a recording file (recordingfile) nor a server (serveraddress)";
            return false;
        }
    }
    if (!strRecording.empty()) {
        // A relative path is the launcher's, from the folder it ran in.
        char achPath[PATH_MAX];
        Set(aItems, aPresent, 2, realpath(strRecording.c_str(), achPath) ? std::string(achPath) : strRecording);
    }
    if (chdir(pchFolder) != 0) {
        aProblem = std::string("cannot enter the folder ") + pchFolder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ReadParamsFile(const char* pchFile, std::vector<std::string>& aItems, std::vector<bool>& aPresent)
{
    aItems.clear();
    aPresent.assign(kLaunchItems, false);
    std::ifstream in(pchFile);
    if (!in)
        return false;
    std::string line;
    while (static_cast<int>(aItems.size()) < kLaunchItems && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        aPresent[aItems.size()] = !line.empty();
        aItems.push_back(line);
    }
    aItems.resize(kLaunchItems);
    return true;
}
