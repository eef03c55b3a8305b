// Items of the office loader's configuration files: a section begins at its
// header's text, and its entries are looked up line by line up to the next
// section, so that a key of another section, or a longer key ending in the
// same text, is never taken.
#include "docshare/viewer/ClientCfgFile.h"

#include "docshare/viewer/DvClientConfig.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsHeader(const std::string& line) { return !line.empty() && line[0] == '['; }

// Start offsets of the lines, and the end of the text as the last entry.
std::vector<size_t> LineStarts(const std::string& text)
{
    std::vector<size_t> starts;
    size_t pos = 0;
    while (pos < text.size()) {
        starts.push_back(pos);
        size_t nl = text.find('\n', pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    starts.push_back(text.size());
    return starts;
}

std::string LineAt(const std::string& text, const std::vector<size_t>& starts, size_t i)
{
    std::string line = text.substr(starts[i], starts[i + 1] - starts[i]);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

struct Found {
    bool header = false;
    size_t afterHeader = 0; // offset just after the header line
    bool entry = false;
    size_t entryStart = 0, entryEnd = 0; // the entry's line, with its line feed
    std::string value;
};

// Where a section begins. Read: at the first "[section]" anywhere. Written:
// at the first one that ends its line (a carriage return before the line
// feed allowed: an entry written under a second header would not be read
// back while the first header's entry stands).
size_t HeaderAt(const std::string& text, const std::string& header, bool bWriting, size_t& afterHeader)
{
    for (size_t at = text.find(header); at != std::string::npos; at = text.find(header, at + 1)) {
        const size_t end = at + header.size();
        if (!bWriting) {
            const size_t nl = text.find('\n', end);
            afterHeader = nl == std::string::npos ? text.size() : nl + 1;
            return at;
        }
        const size_t nl = text.compare(end, 2, "\r\n") == 0 ? end + 1 : end;
        if (nl < text.size() && text[nl] == '\n') {
            afterHeader = nl + 1;
            return at;
        }
    }
    return std::string::npos;
}

Found Find(const std::string& text, const std::string& section, const std::string& key, bool bWriting)
{
    Found f;
    const std::string header = "[" + section + "]";
    const std::string prefix = key + "=";
    size_t from = 0;
    if (HeaderAt(text, header, bWriting, from) == std::string::npos)
        return f;
    f.header = true;
    f.afterHeader = from;
    std::vector<size_t> starts = LineStarts(text.substr(from));
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        const std::string line = LineAt(text.substr(from), starts, i);
        // Another section ends this one; the same header again does not.
        if (IsHeader(line) && line.find(header) == std::string::npos)
            break;
        if (line.compare(0, prefix.size(), prefix) == 0) {
            f.entry = true;
            f.entryStart = from + starts[i];
            f.entryEnd = from + starts[i + 1];
            f.value = line.substr(prefix.size());
            break;
        }
    }
    return f;
}

constexpr int kSectionAdded = -1;
constexpr int kNotWritten = 0;

// The whole text of a file opened for reading and writing (made, mode 0600,
// when missing). False when it cannot be opened or read: such a file is left
// as it stands rather than taken as empty and replaced.
bool ReadWritableText(const std::string& path, std::string& text)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd == -1)
        return false;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(fd);
    return n == 0;
}

} // namespace

int CClientCfgFile::ReadItem(const char* section, const char* key, char** value)
{
    if (value == nullptr)
        return -1;
    *value = nullptr;
    std::string text;
    if (section == nullptr || key == nullptr || !PDReadFileText(m_strConfigFilename, text) || text.empty())
        return -1;
    Found f = Find(text, section, key, false);
    if (!f.entry)
        return -1;
    char* copy = new char[f.value.size() + 1]();
    std::memcpy(copy, f.value.data(), f.value.size());
    *value = copy;
    return 0;
}

int CClientCfgFile::WriteItem(const char* section, const char* key, const char* value, int)
{
    if (section == nullptr || key == nullptr || value == nullptr || std::strpbrk(value, "\r\n") != nullptr ||
        std::strpbrk(key, "\r\n") != nullptr || std::strpbrk(section, "\r\n") != nullptr)
        return kNotWritten;
    std::string text;
    if (!ReadWritableText(m_strConfigFilename, text))
        return kNotWritten;
    const std::string line = std::string(key) + "=" + value + "\n";
    Found f = Find(text, section, key, true);
    if (f.entry) {
        text.replace(f.entryStart, f.entryEnd - f.entryStart, line);
    } else if (f.header) {
        text.insert(f.afterHeader, line);
    } else {
        if (!text.empty() && text.back() != '\n')
            text += "\n";
        text += "[" + std::string(section) + "]\n";
        return PDReplaceFileText(m_strConfigFilename, text) ? kSectionAdded : kNotWritten;
    }
    return PDReplaceFileText(m_strConfigFilename, text) ? 0 : kNotWritten;
}

int CClientCfgFile::WriteItem(const char* section, const char* key, const char* value)
{
    // A section just added is found on the second round.
    int rc = WriteItem(section, key, value, 0);
    for (int round = 0; rc == kSectionAdded && round < 2; ++round)
        rc = WriteItem(section, key, value, 0);
    return rc;
}

unsigned char* CClientCfgFile::TrimString(unsigned char* text)
{
    while (text != nullptr && (*text == '\n' || *text == '\r'))
        ++text;
    return text;
}
