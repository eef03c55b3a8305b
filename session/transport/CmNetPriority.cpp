// The per-host priority list and its default-priority file.
#include "session/transport/CmNetPriority.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "toolkit/CmConfig.h"
#include "toolkit/CmTrace.h"

namespace {

// Of the file's text from its first non-blank byte, this much is read; a
// priority is a short number there.
constexpr size_t kFileReadMax = 4096;

// The list is used on the network thread; the lock keeps tests and tools
// that read it from elsewhere orderly.
std::mutex& ListLock()
{
    static std::mutex* const s_pLock = new std::mutex;
    return *s_pLock;
}

// Lives until the process ends, so callers in static destructors find it.
std::unordered_map<std::string, int>& List()
{
    static auto* const s_pList = new std::unordered_map<std::string, int>;
    return *s_pList;
}

// The name as an entry keeps it; a lookup compares the whole given name, so
// a longer one never finds the entry it made.
std::string StoredName(const char* aHostName)
{
    return std::string(aHostName).substr(0, CM_NET_PRIORITY_HOST_MAX);
}

int Clamp(long long aValue)
{
    if (aValue > CM_NET_PRIORITY_MAX)
        return CM_NET_PRIORITY_MAX;
    if (aValue < -CM_NET_PRIORITY_MAX)
        return -CM_NET_PRIORITY_MAX;
    return static_cast<int>(aValue);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Moves the host's priority by aStep; the names are the trace's words.
int StepPriority(const char* aHostName, int aStep, const char* aVerb)
{
    if (!aHostName) {
        CM_WARNING_TRACE(aVerb << " priority for NULL host name");
        return -1;
    }
    int nPriority = 0;
    {
        std::lock_guard<std::mutex> guard(ListLock());
        auto it = List().find(aHostName);
        if (it == List().end()) {
            CM_WARNING_TRACE(aVerb << " priority for hostname " << aHostName << ", no entry in priority list");
            return -1;
        }
        nPriority = it->second;
    }
    return set_net_priority(aHostName, nPriority + aStep);
}

}  // namespace

int parse_net_priority(const char* aText, size_t aLen)
{
    if (!aText)
        return 0;
    size_t i = 0;
    while (i < aLen && IsBlank(aText[i]))
        ++i;
    bool bNegative = false;
    if (i < aLen && (aText[i] == '-' || aText[i] == '+')) {
        bNegative = aText[i] == '-';
        ++i;
    }
    if (i >= aLen || aText[i] < '0' || aText[i] > '9')
        return 0;
    // Beyond the clamp every magnitude answers the same.
    long long nValue = 0;
    for (; i < aLen && aText[i] >= '0' && aText[i] <= '9'; ++i) {
        if (nValue <= CM_NET_PRIORITY_MAX)
            nValue = nValue * 10 + (aText[i] - '0');
    }
    return Clamp(bNegative ? -nValue : nValue);
}

int get_from_config()
{
    std::string strPath = get_torva_home_dir();
    if (strPath.empty() || strPath.back() != '/')
        strPath += '/';
    strPath += CM_NET_PRIORITY_FILE;

    // Never through a link, never blocked by a pipe planted in its place.
    const int fd = open(strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        CM_WARNING_TRACE("open file failed, errno: " << EINVAL << " file=" << strPath.c_str()
                         << ", not a regular file");
        return 0;
    }
    if (fd < 0) {
        CM_WARNING_TRACE("open file failed, errno: " << errno << " file=" << strPath.c_str());
        return 0;
    }

    // Blanks before the number are skipped however many there are; only the
    // text from the first other byte on has to fit the buffer.
    char szText[kFileReadMax];
    size_t nRead = 0;
    while (nRead < sizeof(szText)) {
        const ssize_t n = read(fd, szText + nRead, sizeof(szText) - nRead);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nRead += static_cast<size_t>(n);
        size_t nBlanks = 0;
        while (nBlanks < nRead && IsBlank(szText[nBlanks]))
            ++nBlanks;
        std::memmove(szText, szText + nBlanks, nRead - nBlanks);
        nRead -= nBlanks;
    }
    close(fd);

    const int nPriority = parse_net_priority(szText, nRead);
    CM_INFO_TRACE("get configured priority: " << nPriority);
    return nPriority;
}

int get_net_priority(const char* hostname)
{
    if (!hostname) {
        CM_WARNING_TRACE("get priority for NULL host name");
        return -1;
    }
    {
        std::lock_guard<std::mutex> guard(ListLock());
        auto it = List().find(hostname);
        if (it != List().end())
            return it->second;
    }
    const int nPriority = get_from_config();
    set_net_priority(hostname, nPriority);
    return nPriority;
}

int set_net_priority(const char* hostname, int pri)
{
    if (!hostname) {
        CM_WARNING_TRACE("set priority for NULL host name");
        return -1;
    }
    const int nPriority = Clamp(pri);
    const std::string strKey = StoredName(hostname);
    std::lock_guard<std::mutex> guard(ListLock());
    try {
        List()[strKey] = nPriority;
    } catch (const std::bad_alloc&) {
        CM_WARNING_TRACE("malloc net_pri_t failed");
        return -1;
    }
    CM_INFO_TRACE("set priority to " << nPriority << " for host " << strKey.c_str());
    return 0;
}

int increase_net_priority(const char* hostname)
{
    return StepPriority(hostname, 1, "increase");
}

int decrease_net_priority(const char* hostname)
{
    return StepPriority(hostname, -1, "decrease");
}
