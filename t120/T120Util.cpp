// XML lookups, URL encoding, the local address, profile reading and writing,
// file names and Base64 of the conference reader's library.
#include "t120/T120Util.h"

#include "toolkit/CmBase64.h"

#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr size_t kProfileLineSize = 2048;

// One line of an INI file as the profile functions see it.
struct ProfileLine
{
    size_t begin;
    size_t end;  // one past the line feed, or the end of the data
};

// Splits the bytes into lines of at most kProfileLineSize - 1 bytes, as a
// line-buffered reader of that size would.
std::vector<ProfileLine> SplitLines(const std::string& data)
{
    std::vector<ProfileLine> lines;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = pos;
        while (end < data.size() && end - pos < kProfileLineSize - 1) {
            if (data[end++] == '\n')
                break;
        }
        lines.push_back({pos, end});
        pos = end;
    }
    return lines;
}

bool ReadWholeFile(const char* file_name, std::string* data)
{
    int fd = ::open(file_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof(chunk))) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        data->append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Gives the file the bytes at once: they go to a new file beside it, which
// takes the file's name only when written whole, so that a write that fails
// or a process killed midway leaves the old content as it stood. The new
// content keeps the old file's owner (as far as we may) and permission bits;
// a file made here gets 0644 under the umask. A link is followed, so that
// its target takes the content and the link stays.
bool ReplaceWholeFile(const char* file_name, const std::string& data)
{
    std::string target = file_name;
    struct stat st;
    if (lstat(file_name, &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = realpath(file_name, nullptr);
        if (!resolved)
            return false;
        target = resolved;
        std::free(resolved);
    }
    const bool replacing = stat(target.c_str(), &st) == 0;
    std::string temp;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = target + ".new." + std::to_string(getpid()) + "." + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = true;
    if (replacing) {
        // Another user's file becomes ours where we may not give it back.
        if (fchown(fd, st.st_uid, st.st_gid) != 0)
            (void)!fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        ok = fchmod(fd, st.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, data) && fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

// The trimmed section name of a header line, or false when the line is not
// one (it must hold both brackets).
bool SectionName(std::string line, std::string* name)
{
    const size_t open = line.find('[');
    const size_t close = line.find(']');
    if (open == std::string::npos || close == std::string::npos)
        return false;
    if (close > open) {
        std::string inner = line.substr(open + 1, close - open - 1);
        *name = trim_string(&inner[0]);
    } else {
        name->clear();
    }
    return true;
}

// The number at the start of an element's text as the typed readers take
// it: the default, printed with "%u" (unsigned 32-bit) or "%d", stands for a
// text not taken; def when no number begins the text.
template <class T>
T ReadElementNumber(const char* src, const char* tag, T def)
{
    constexpr bool kUnsigned32 = std::is_same<T, uint32_t>::value;
    char def_text[16];
    if (kUnsigned32)
        std::snprintf(def_text, sizeof(def_text), "%u", static_cast<unsigned>(def));
    else
        std::snprintf(def_text, sizeof(def_text), "%d", static_cast<int>(def));
    // 64 characters and the terminator.
    char buf[65];
    const char* text = xml_get_string(src, tag, 64, buf, def_text);
    if (kUnsigned32) {
        uint32_t u = 0;
        return CmReadUnsigned32(text, &u) ? static_cast<T>(u) : def;
    }
    int32_t v = 0;
    return CmReadSigned32(text, &v) ? static_cast<T>(v) : def;
}

}  // namespace

const char* xml_get_string(const char* src, const char* tag, int16_t max_len, char* dest, const char* def)
{
    return CmXmlElementText(src, tag, max_len, dest, def, CmXmlTextRule::kAtMostLimitDefaultFirst);
}

uint32_t xml_get_uint32(const char* src, const char* tag, uint32_t def)
{
    return ReadElementNumber(src, tag, def);
}

int32_t xml_get_int32(const char* src, const char* tag, int32_t def)
{
    return ReadElementNumber(src, tag, def);
}

uint16_t xml_get_uint16(const char* src, const char* tag, uint16_t def)
{
    return ReadElementNumber(src, tag, def);
}

int16_t xml_get_int16(const char* src, const char* tag, int16_t def)
{
    return ReadElementNumber(src, tag, def);
}

char* url_string_encode(const char* src, char* dest, int32_t max_len)
{
    if (!src || !dest)
        return dest;
    return CmUrlEncode(src, dest, max_len, CmUrlRoom::kEscapeAlways);
}

char* get_local_ip()
{
    static char* const s_address = [] {
        static char buf[64] = "0.0.0.0";
        char resolved[16];
        if (CmResolveLocalHost(resolved))
            std::snprintf(buf, sizeof(buf), "%s", resolved);
        return buf;
    }();
    return s_address;
}

int32_t get_int_from_profile(const char* app_name, const char* key_name, int32_t default_value,
                             const char* file_name)
{
    return CmProfileInt(app_name, key_name, default_value, file_name, CmProfileNumberRule::kDefaultWhenNoNumber);
}

const char* reg_get_string(const char*, int32_t, const char* def)
{
    return def;
}

int32_t reg_get_int(const char*, int32_t def)
{
    return def;
}

void get_module_path() {}

bool is_file_exist(const char* f)
{
    if (!f)
        return false;
    struct stat st;
    return stat(f, &st) == 0 || errno != ENOENT;
}

bool write_init_file(const char* file_name, const char* app_name, const char* key_name, const char* key_value)
{
    if (!file_name || !app_name || !key_name)
        return false;
    const std::string new_line = std::string(key_name) + "=" + (key_value ? key_value : "") + "\n";
    if (!is_file_exist(file_name))
        return ReplaceWholeFile(file_name, std::string("[") + app_name + "]\n" + new_line);

    std::string data;
    if (!ReadWholeFile(file_name, &data))
        return false;
    bool in_section = false;
    bool section_seen = false;
    for (const ProfileLine& line : SplitLines(data)) {
        std::string text = data.substr(line.begin, line.end - line.begin);
        if (is_comment_line(text.c_str()))
            continue;
        std::string name;
        if (SectionName(text, &name)) {
            if (in_section)
                return ReplaceWholeFile(file_name, data.substr(0, line.begin) + new_line + data.substr(line.begin));
            if (strcasecmp(name.c_str(), app_name) == 0)
                in_section = section_seen = true;
            continue;
        }
        if (!in_section)
            continue;
        const size_t equal = text.find('=');
        if (equal == std::string::npos)
            continue;
        std::string left = text.substr(0, equal);
        if (strcasecmp(trim_string(&left[0]), key_name) != 0)
            continue;
        return ReplaceWholeFile(file_name, data.substr(0, line.begin) + new_line + data.substr(line.end));
    }
    if (!section_seen)
        data += std::string("\n[") + app_name + "]";
    data += "\n" + new_line;
    return ReplaceWholeFile(file_name, data);
}

bool set_string_to_profile(const char* app_name, const char* key_name, const char* key_value, const char* file_name)
{
    return write_init_file(file_name, app_name, key_name, key_value);
}

const char* get_file_name(const char* path)
{
    if (!path)
        return "";
    const char* sep = std::strrchr(path, '\\');
    if (!sep)
        sep = std::strrchr(path, '/');
    return sep ? sep + 1 : path;
}

int32_t x64_calc_encode_buf_size(const unsigned char* data, int32_t data_len)
{
    return data_len < 0 ? 0 : static_cast<int32_t>(xbase64_calc_encode_buf_size(data, static_cast<size_t>(data_len)));
}

int32_t x64_calc_decode_buf_size(int32_t data_len)
{
    return data_len < 0 ? 0 : data_len / 4 * 3;
}

int32_t x64_encode(const unsigned char* data, int32_t data_len, char* buf, int32_t buf_len)
{
    if (data_len < 0 || buf_len < 0)
        return 0;
    return static_cast<int32_t>(
        xbase64_encode(data, static_cast<size_t>(data_len), buf, static_cast<size_t>(buf_len)));
}

void x64_init_decode_table()
{
    xbase64_init_decode_table();
}

int32_t x64_decode(const char* buf, int32_t buf_len, unsigned char* data, int32_t len)
{
    if (buf_len < 4 || len < 0)
        return 0;
    return static_cast<int32_t>(
        xbase64_decode(buf, static_cast<size_t>(buf_len / 4 * 4), data, static_cast<size_t>(len)));
}
