// The trace's configuration: home directory and file name, the INI readers,
// the program name, and the millisecond sleep of the library.
#include "toolkit/CmConfig.h"

#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "toolkit/CmString.h"
#include "toolkit/CmTrace.h"
#include "toolkit/CmUtilMisc.h"

namespace {

// The name of the environment variable that holds the home directory.
char g_cur_env[512] = "TORVA_VDQ_HOME";

// Guards g_cur_env and the configuration file's name, which any thread may set.
std::mutex& ConfigLock()
{
    static std::mutex* const s_pLock = new std::mutex;
    return *s_pLock;
}

// Lives until the process ends, so readers called from static destructors work.
CCmString& ConfigFileName()
{
    static CCmString* const s_pName = new CCmString("torva.cfg");
    return *s_pName;
}

// Longest configuration line read at once; a longer one is read in pieces.
constexpr int kMaxLine = 2048;
// Value buffer of the typed readers.
constexpr DWORD kValueLen = 256;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void CopyCut(char* dst, const char* src, DWORD len)
{
    const size_t n = strnlen(src, len - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

std::string HomeFromUser()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    return std::string();
}

std::string ConfigFilePath()
{
    std::string path = get_torva_home_dir();
    if (path.empty() || path.back() != '/')
        path += '/';
    path += "conf/";
    std::lock_guard<std::mutex> guard(ConfigLock());
    path += ConfigFileName();
    return path;
}

// 32-bit "%lu": magnitudes beyond 32 bits saturate, a minus sign negates modulo 2^32.
DWORD ParseUint32(const char* s)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    const bool neg = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    if (*s < '0' || *s > '9')
        return 0;
    uint64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + static_cast<uint64_t>(*s - '0');
        if (v > UINT32_MAX)
            return UINT32_MAX;
    }
    return neg ? static_cast<DWORD>(0u - static_cast<DWORD>(v)) : static_cast<DWORD>(v);
}

// 32-bit "%d": out-of-range values saturate, as strtol did where long was 32 bits.
int ParseInt(const char* s)
{
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (end == s)
        return 0;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// The configuration file for reading, when it is a regular file. Anything
// else at its name (a FIFO, a device, a folder) counts as no file: a FIFO
// would block the reader until some writer came, a device could hand out
// bytes for ever.
FILE* OpenProfile(const char* file_name)
{
    if (!file_name)
        return nullptr;
    const int fd = ::open(file_name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "r");
    if (!f)
        ::close(fd);
    return f;
}

}  // namespace

char* get_torva_home_dir(void)
{
    thread_local std::string s_home;
    std::string var;
    {
        std::lock_guard<std::mutex> guard(ConfigLock());
        var = g_cur_env;
    }
    const char* value = var.empty() ? nullptr : std::getenv(var.c_str());
    if (value && *value) {
        s_home = value;
    } else {
        s_home = HomeFromUser();
        if (s_home.empty())
            s_home = ".";
        if (s_home.back() != '/')
            s_home += '/';
        s_home += ".torva/";
    }
    return &s_home[0];
}

void set_torva_home_env(const char* home_env)
{
    // A null name is ignored; a long one is cut, always terminated, since the
    // home directory is read through it.
    if (!home_env)
        return;
    std::lock_guard<std::mutex> guard(ConfigLock());
    CopyCut(g_cur_env, home_env, sizeof(g_cur_env));
}

void init_config(const char* cur_env)
{
    if (!cur_env || std::strlen(cur_env) > 510)
        return;
    std::lock_guard<std::mutex> guard(ConfigLock());
    std::strcpy(g_cur_env, cur_env);
}

void set_torva_config_file_name(const CCmString& file)
{
    std::lock_guard<std::mutex> guard(ConfigLock());
    ConfigFileName() = file;
}

void get_config_file_name(char* file_name)
{
    if (!file_name)
        return;
    const std::string path = ConfigFilePath();
    if (path.size() >= CM_CONFIG_FILE_NAME_LEN) {
        file_name[0] = '\0';
        return;
    }
    std::memcpy(file_name, path.c_str(), path.size() + 1);
}

unsigned char is_comment_line(const char* cur_str)
{
    if (!cur_str)
        return 0;
    while (IsBlank(*cur_str))
        ++cur_str;
    return *cur_str == '#';
}

char* trim_string(char* str)
{
    CM_ASSERTE_RETURN(str, nullptr);
    size_t n = std::strlen(str);
    while (n > 0 && IsBlank(str[n - 1]))
        str[--n] = '\0';
    while (IsBlank(*str))
        ++str;
    return str;
}

unsigned char read_init_file(FILE* f, const char* app_name, const char* key_name, char* ret_str, DWORD len)
{
    if (!f || !app_name || !key_name)
        return 0;
    char line[kMaxLine];
    bool inSection = false;
    while (std::fgets(line, sizeof(line), f)) {
        if (is_comment_line(line))
            continue;
        char* open = std::strchr(line, '[');
        char* close = std::strchr(line, ']');
        if (open && close) {
            if (inSection)
                return 0;
            // A "]" before the "[" leaves an empty name.
            if (close > open) {
                *close = '\0';
                inSection = strcasecmp(trim_string(open + 1), app_name) == 0;
            }
            continue;
        }
        if (!inSection)
            continue;
        char* eq = std::strchr(line, '=');
        if (!eq)
            continue;
        *eq = '\0';
        if (strcasecmp(trim_string(line), key_name) != 0)
            continue;
        char* value = trim_string(eq + 1);
        const size_t vlen = std::strlen(value);
        if (vlen >= 2 && (value[0] == '\'' || value[0] == '"') && value[vlen - 1] == value[0]) {
            value[vlen - 1] = '\0';
            value = trim_string(value + 1);
        }
        if (ret_str && len > 0)
            CopyCut(ret_str, value, len);
        return 1;
    }
    return 0;
}

DWORD get_string_from_profile(const char* app_name, const char* key_name, const char* default_str, char* ret_str,
                              DWORD len, const char* file_name)
{
    if (!ret_str || len == 0)
        return 0;
    FILE* f = OpenProfile(file_name);
    if (f) {
        const unsigned char found = read_init_file(f, app_name, key_name, ret_str, len);
        std::fclose(f);
        if (found)
            return static_cast<DWORD>(std::strlen(ret_str));
    }
    CopyCut(ret_str, default_str ? default_str : "", len);
    return static_cast<DWORD>(std::strlen(ret_str));
}

unsigned char get_string_param(const char* group, const char* item_key, char* item_value, DWORD len)
{
    // No room even for the empty text: nothing is written.
    if (!item_value || len == 0)
        return 0;
    const std::string path = ConfigFilePath();
    item_value[0] = '\0';
    const DWORD n = get_string_from_profile(group, item_key, "", item_value, len, path.c_str());
    if (n > 0 && item_value[n - 1] == ';')
        item_value[n - 1] = '\0';
    return n > 0;
}

unsigned char get_bool_param(const char* group, const char* item_key, unsigned char default_value)
{
    char value[kValueLen];
    if (!get_string_param(group, item_key, value, sizeof(value)))
        return default_value;
    return strcasecmp(value, "TRUE") == 0;
}

int get_int_param(const char* group, const char* item_key)
{
    char value[kValueLen];
    return get_string_param(group, item_key, value, sizeof(value)) ? ParseInt(value) : 0;
}

DWORD get_uint32_param(const char* group, const char* item_key)
{
    char value[kValueLen];
    return get_string_param(group, item_key, value, sizeof(value)) ? ParseUint32(value) : 0;
}

unsigned short get_uint16_param(const char* group, const char* item_key)
{
    return static_cast<unsigned short>(get_int_param(group, item_key));
}

const char* get_exec_name(void)
{
    static char s_cmd_name_buf[1025];
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        char path[64];
        std::snprintf(path, sizeof(path), "/proc/%d/cmdline", static_cast<int>(getpid()));
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        size_t got = 0;
        while (got < 256) {
            const ssize_t n = ::read(fd, s_cmd_name_buf + got, 256 - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        ::close(fd);
    });
    return s_cmd_name_buf;
}

const char* get_process_name(void)
{
    const char* path = get_exec_name();
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void ms_sleep(DWORD ms)
{
    struct timespec req;
    req.tv_sec = static_cast<time_t>(ms / 1000);
    req.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    struct timespec rem;
    while (nanosleep(&req, &rem) != 0) {
        if (errno != EINTR) {
            // The same request would fail again: one assertion, no loop.
            CM_ASSERTE(FALSE);
            return;
        }
        req = rem;
    }
}

void refresh_trace_config(void)
{
    CCmT120Trace::instance()->read_config();
}

int CmProfileInt(const char* app_name, const char* key_name, int default_value, const char* file_name,
                 CmProfileNumberRule rule)
{
    FILE* f = OpenProfile(file_name);
    if (!f)
        return default_value;
    char value[kValueLen];
    const unsigned char found = read_init_file(f, app_name, key_name, value, sizeof(value));
    std::fclose(f);
    if (!found)
        return default_value;
    int32_t number = 0;
    if (CmReadSigned32(value, &number))
        return number;
    return rule == CmProfileNumberRule::kZeroWhenNoNumber ? 0 : default_value;
}
