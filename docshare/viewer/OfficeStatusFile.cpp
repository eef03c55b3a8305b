// Reading the exporter's status file afresh on every query. Image paths are
// only ever taken from inside the import's own folder, since the module
// deletes each image once it is imported.
#include "docshare/viewer/OfficeStatusFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Whole text of a field as a base-10 number; false when it is none.
bool ParseInt(const std::string& s, long& v)
{
    if (s.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return errno == 0 && end != s.c_str() && v >= INT_MIN && v <= INT_MAX;
}

} // namespace

void CParseDestConfFile::SetConfigFilename(const char* source, const char* destDir)
{
    std::string dir = destDir != nullptr ? destDir : "";
    if (!dir.empty() && dir.back() != '/')
        dir += "/";
    m_strFolder = dir;
    std::string name = source != nullptr ? source : "";
    size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    m_strConfigFilename = dir + name + ".dat";
}

bool CParseDestConfFile::Load(std::string& text) const
{
    int fd = open(m_strConfigFilename.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd == -1)
        return false;
    struct stat st{};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 9 && st.st_size <= PD_STATUS_FILE_MAX;
    if (ok) {
        text.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = read(fd, &text[done], text.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        text.resize(done);
        ok = done > 9;
    }
    close(fd);
    return ok;
}

int CParseDestConfFile::IsNormal()
{
    m_bNormal = -1;
    std::string text;
    if (!Load(text))
        return m_bNormal;
    size_t bar = text.find('|');
    if (bar == std::string::npos)
        return m_bNormal;
    // The state converts like strtol: text that is no number reads as 0.
    long v = std::strtol(text.substr(0, bar).c_str(), nullptr, 10);
    m_bNormal = v < INT_MIN || v > INT_MAX ? -1 : int(v);
    return m_bNormal;
}

int CParseDestConfFile::GetFilePageCount()
{
    m_nPageCount = -1;
    std::string text;
    if (!Load(text))
        return m_nPageCount;
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        pos = text.find('|', pos);
        if (pos == std::string::npos)
            return m_nPageCount;
        ++pos;
    }
    size_t end = text.find('|', pos);
    long v = 0;
    if (end != std::string::npos && ParseInt(text.substr(pos, end - pos), v) && v >= 0)
        m_nPageCount = int(v);
    return m_nPageCount;
}

bool CParseDestConfFile::IsInFolder(const std::string& path) const
{
    if (m_strFolder.empty() || path.size() <= m_strFolder.size() || path.compare(0, m_strFolder.size(), m_strFolder) != 0)
        return false;
    std::string name = path.substr(m_strFolder.size());
    return name.find('/') == std::string::npos && name != "." && name != ".." &&
           name.find('\0') == std::string::npos;
}

const char* CParseDestConfFile::GetCurrentFilename(int n)
{
    if (n < 0 || m_nPageCount < 1 || n >= m_nPageCount)
        return nullptr;
    std::string text;
    if (!Load(text))
        return nullptr;
    // "TITLE<n>|" as a whole field: "TITLE1|" is not the start of "TITLE10|".
    const std::string tag = "TITLE" + std::to_string(n + 1) + "|";
    size_t at = 0;
    for (;;) {
        at = text.find(tag, at);
        if (at == std::string::npos)
            return nullptr;
        if (at > 0 && text[at - 1] == '|')
            break;
        ++at;
    }
    size_t start = at + tag.size();
    size_t end = text.find('|', start);
    if (end == std::string::npos || end == start)
        return nullptr;
    std::string path = text.substr(start, end - start);
    if (!IsInFolder(path))
        return nullptr;
    m_strCurrentFilename = path;
    return m_strCurrentFilename.c_str();
}

void CParseDestConfFile::DeleteConfFile() { unlink(m_strConfigFilename.c_str()); }
