// The client configuration file. A value of the stored length is written
// over the stored one where it stands, so the file stays the same file (its
// mode, owner and links). Any other change is made on the rebuilt text,
// which replaces the file as a whole: a value of another length written in
// place would leave the rest of its line behind.
#include "docshare/viewer/DvClientConfig.h"

#include "base/OXTrace.h"
#include "imaging/DvModulePath.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// One line as the reader sees it.
struct IniLine {
    enum Kind { Other, Comment, Header, Entry } kind = Other;
    std::string name;  // section or key, trimmed
    std::string value; // entry value, trimmed and unquoted
};

IniLine ClassifyLine(const std::string& line)
{
    IniLine l;
    std::string t = Trimmed(line);
    if (!t.empty() && t[0] == '#') {
        l.kind = IniLine::Comment;
        return l;
    }
    size_t open = line.find('[');
    if (open != std::string::npos) {
        size_t close = line.find(']', open + 1);
        if (close != std::string::npos) {
            l.kind = IniLine::Header;
            l.name = Trimmed(line.substr(open + 1, close - open - 1));
            return l;
        }
    }
    size_t eq = line.find('=');
    if (eq != std::string::npos) {
        l.kind = IniLine::Entry;
        l.name = Trimmed(line.substr(0, eq));
        std::string v = Trimmed(line.substr(eq + 1));
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
            v = Trimmed(v.substr(1, v.size() - 2));
        l.value = v;
    }
    return l;
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

void CopyOut(const std::string& s, char* buffer, long size)
{
    if (buffer == nullptr || size <= 0)
        return;
    size_t n = std::min(s.size(), size_t(size - 1));
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
}


// The text as the reader takes it: pieces of at most PD_INI_LINE_MAX bytes,
// each ending after a line feed or where the reader's line is full.
std::vector<std::string> ReaderPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        const size_t end = std::min(nl == std::string::npos ? text.size() : nl + 1, pos + size_t(PD_INI_LINE_MAX));
        pieces.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return pieces;
}

// Rebuilds the text with the entry set. The text is walked in the reader's
// pieces, each seen up to its first NUL byte as the reader sees it, so that
// what is written is what the reader finds.
std::string SetEntry(std::string text, const char* section, const char* key, const std::string& value,
                     bool& found)
{
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    std::vector<std::string> pieces = ReaderPieces(text);
    found = false;
    bool inSection = false;
    size_t sectionEnd = 0; // index after the section's last non-blank piece
    bool sectionSeen = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string seen = pieces[i].c_str();
        IniLine l = ClassifyLine(seen);
        if (l.kind == IniLine::Header) {
            if (inSection)
                break;
            if (!sectionSeen && SameName(l.name, section)) {
                inSection = sectionSeen = true;
                sectionEnd = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!Trimmed(seen).empty())
            sectionEnd = i + 1;
        if (l.kind == IniLine::Entry && SameName(l.name, key)) {
            const std::string& s = pieces[i];
            const size_t body = s.size() - (s.back() == '\n' ? 1 : 0);
            const bool cr = body > 0 && s[body - 1] == '\r';
            // The rest of a line read in pieces stays a line of its own.
            pieces[i] = s.substr(0, s.find('=') + 1) + value + (cr ? "\r" : "") + "\n";
            found = true;
            break;
        }
    }
    std::string entry = std::string(key) + "=" + value + "\n";
    if (!found && sectionSeen)
        pieces.insert(pieces.begin() + long(sectionEnd), entry);
    std::string out;
    for (const std::string& p : pieces)
        out += p;
    if (!found && !sectionSeen)
        out += "[" + std::string(section) + "]\n" + entry;
    return out;
}

// Writes the value at the offset the writer's lookup gives, when the
// rebuilt text differs from the stored one only there: a value of the
// stored length in a line that ends with it and one line feed. False when
// that is not so or the write fails (the caller then replaces the file).
bool WriteInPlace(FILE* file, const char* section, const char* key, const std::string& value,
                  const std::string& text, const std::string& out)
{
    int32_t offset = 0;
    if (PDWriteIni(file, section, key, value.c_str(), int(value.size()), &offset) != 1 || offset == 0)
        return false;
    const size_t at = size_t(offset), n = value.size();
    if (out.size() != text.size() || at + n > text.size() || text.compare(0, at, out, 0, at) != 0 ||
        text.compare(at + n, std::string::npos, out, at + n, std::string::npos) != 0)
        return false;
    return std::fseek(file, long(offset), SEEK_SET) == 0 && std::fwrite(value.data(), 1, n, file) == n &&
           std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

int SetValue(const char* section, const char* key, const std::string& value, const char* path, bool addMissing)
{
    if (section == nullptr || key == nullptr || path == nullptr)
        return 0;
    if (value.find_first_of("\r\n") != std::string::npos)
        return 0;
    // A file this user may not write is left alone, as when it is opened
    // for reading and writing.
    FILE* file = std::fopen(path, "r+e");
    if (file == nullptr)
        return 0;
    std::string text;
    bool found = false;
    std::string out;
    int result = 0;
    if (PDReadFileText(path, text)) {
        out = SetEntry(text, section, key, value, found);
        if (found && WriteInPlace(file, section, key, value, text, out))
            result = 1;
        else if (found || addMissing)
            result = PDReplaceFileText(path, out) ? 1 : 0;
    }
    std::fclose(file);
    return result;
}

} // namespace

bool PDReadFileText(const std::string& path, std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool PDReplaceFileText(const std::string& path, const std::string& text)
{
    std::string tmp = path + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC); // mode 0600
    if (fd == -1)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    bool ok = done == text.size() && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(name.data(), path.c_str()) != 0) {
        unlink(name.data());
        return false;
    }
    return true;
}

char* PDTrimString(char* text)
{
    if (text == nullptr) {
        OXAssert("lpszString", __FILE__, __LINE__);
        return nullptr;
    }
    size_t n = std::strlen(text);
    while (n > 0 && IsBlank(text[n - 1]))
        text[--n] = '\0';
    while (IsBlank(*text))
        ++text;
    return text;
}

bool PDIsCommentLine(const char* line)
{
    if (line == nullptr)
        return false;
    while (IsBlank(*line))
        ++line;
    return *line == '#';
}

namespace {

// The wanted entry from the file's position on: inside the section, before
// the next section header.
bool FindIni(FILE* file, const char* section, const char* key, IniLine& found)
{
    if (file == nullptr || section == nullptr || key == nullptr)
        return false;
    char line[PD_INI_LINE_MAX + 1];
    bool inSection = false;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        IniLine l = ClassifyLine(line);
        if (l.kind == IniLine::Header) {
            if (inSection)
                return false;
            inSection = SameName(l.name, section);
        } else if (inSection && l.kind == IniLine::Entry && SameName(l.name, key)) {
            found = l;
            return true;
        }
    }
    return false;
}

} // namespace

int PDReadIni(FILE* file, const char* section, const char* key, char* buffer, long size)
{
    IniLine l;
    if (!FindIni(file, section, key, l))
        return 0;
    CopyOut(l.value, buffer, size);
    return 1;
}

int PDWriteIni(FILE* file, const char* section, const char* key, const char* /*value*/, int /*size*/,
               int32_t* offset)
{
    IniLine l;
    if (!FindIni(file, section, key, l))
        return 0;
    // Where the value starts in a line that ends with it and one line feed.
    const long end = std::ftell(file);
    const long start = end - long(l.value.size()) - 1;
    if (end < 0 || start < 0 || start > INT32_MAX)
        return 0;
    if (offset != nullptr)
        *offset = int32_t(start);
    return 1;
}

int PDGetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer, long size,
                              const char* path)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    FILE* f = path != nullptr ? std::fopen(path, "r") : nullptr;
    bool found = f != nullptr && PDReadIni(f, section, key, buffer, size) == 1;
    if (f != nullptr)
        std::fclose(f);
    if (!found)
        CopyOut(def != nullptr ? def : "", buffer, size);
    return int(std::strlen(buffer));
}

int PDGetPrivateProfileInt(const char* section, const char* key, int def, const char* path)
{
    char value[256];
    FILE* f = path != nullptr ? std::fopen(path, "r") : nullptr;
    bool found = f != nullptr && PDReadIni(f, section, key, value, sizeof value) == 1;
    if (f != nullptr)
        std::fclose(f);
    if (!found)
        return def;
    int n = 0;
    return std::sscanf(value, "%d", &n) == 1 ? n : 0;
}

int PDSetPrivateProfileString(const char* section, const char* key, const char*, const char* value, int,
                              const char* path)
{
    if (value == nullptr)
        return 0;
    return SetValue(section, key, value, path, true);
}

int PDSetPrivateProfileInt(const char* section, const char* key, int value, const char* path)
{
    return SetValue(section, key, std::to_string(value), path, false);
}

void PDGetClientConfigFileName(char* path)
{
    char home[kDvPathSize] = {};
    XAsGetHomeDirectory(home);
    std::string p = home;
    if (p.empty()) { // no usable home: no file
        path[0] = '\0';
        return;
    }
    if (p.empty() || p.back() != '/')
        p += "/";
    p += ".torva/client.cfg";
    std::memcpy(path, p.c_str(), p.size() + 1);
}

int PDInitConfig()
{
    char path[kDvPathSize + 19];
    PDGetClientConfigFileName(path);
    if (path[0] == '\0')
        return 1;
    if (FILE* f = std::fopen(path, "r")) {
        std::fclose(f);
        return 0;
    }
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd != -1) {
        static const char kDefault[] =
            "[Conf]\nDefaultSharingMode=1\n\n[ApplicationSharing]\n\n[Presentation]\n\n";
        ssize_t n = write(fd, kDefault, sizeof kDefault - 1);
        (void)n;
        close(fd);
    }
    return 1;
}

int PDReadConfigString(const char* section, const char* key, char* value, long size)
{
    if (value == nullptr || size <= 0)
        return 0;
    char path[kDvPathSize + 19];
    PDGetClientConfigFileName(path);
    int n = PDGetPrivateProfileString(section, key, "", value, size, path);
    if (n > 0 && value[n - 1] == ';')
        value[--n] = '\0';
    return n > 0 ? 1 : 0;
}

int PDReadConfigInt(const char* section, const char* key)
{
    char value[256];
    if (PDReadConfigString(section, key, value, sizeof value) == 0)
        return 0;
    int n = 0;
    return std::sscanf(value, "%d", &n) == 1 ? n : 0;
}

int PDWriteConfigString(const char* section, const char* key, const char* value, int size)
{
    char path[kDvPathSize + 19];
    PDGetClientConfigFileName(path);
    return PDSetPrivateProfileString(section, key, "", value, size, path);
}

int PDWriteConfigInt(const char* section, const char* key, int value)
{
    char path[kDvPathSize + 19];
    PDGetClientConfigFileName(path);
    PDSetPrivateProfileInt(section, key, value, path);
    return 1;
}
