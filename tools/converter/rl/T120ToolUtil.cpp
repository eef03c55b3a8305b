// rvntool's T.120 runtime utilities beyond the toolkit's: the instance number
// and its configuration file, the start command, XML lookups, URL encoding,
// address splitting and the local address, text helpers and the timer ring.
#include "tools/converter/rl/T120ToolUtil.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include "t120/T120Timer.h"
#include "toolkit/CmBase64.h"
#include "toolkit/CmConfig.h"
#include "toolkit/CmString.h"
#include "toolkit/CmUtilMisc.h"
#include "tools/converter/rl/T120Trace.h"

namespace rvntool {

namespace {

// Copies n characters of src, which need not be terminated, and always terminates the result. At
// most room - 1 characters fit: "https" into a room of 4 becomes "htt". Nothing is written when
// there is no destination or no room.
void CopyCut(char* dst, int room, const char* src, size_t n)
{
    if (!dst || room <= 0)
        return;
    const size_t take = std::min(n, static_cast<size_t>(room - 1));
    std::memcpy(dst, src, take);
    dst[take] = '\0';
}

// A byte that is not a hex digit counts as 0 in an escaped text.
int HexDigitOrZero(char c)
{
    const int value = CmHexDigitValue(c);
    return value < 0 ? 0 : value;
}

}  // namespace

namespace {

// Size of the two name buffers below and also the room get_config_file_name assumes its caller has
// provided.
constexpr size_t kNameRoom = 512;
constexpr uint32_t kValueRoom = 256;

// Guards both name buffers. Readers copy them out under the lock rather than keep pointers into
// them.
std::mutex g_home_mutex;
// The name of the environment variable that holds the home directory, not the directory itself.
char g_cur_env[kNameRoom] = "TORVA_MS_HOME";
// Empty: the user's private home stands in for the shared "/tmp/", where
// anybody could plant a configuration or a link in place of a trace file.
char g_def_torva_home_dir[kNameRoom] = "";

// Takes the directory from the user database first, then from HOME, then the current directory,
// and ends with a slash: "/home/user" gives "/home/user/.torva/". The path is only put together
// here; the directory is not created.
std::string PrivateHome()
{
    std::string home;
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    // The entry's strings live in buf, so the directory is copied into home before this function
    // returns.
    if (getpwuid_r(getuid(), &pw, buf, sizeof(buf), &found) == 0 && found && found->pw_dir && *found->pw_dir)
        home = found->pw_dir;
    else if (const char* env = std::getenv("HOME"))
        home = env;
    if (home.empty())
        home = ".";
    if (home.back() != '/')
        home += '/';
    return home + ".torva/";
}

void CopyName(char* dst, const char* src)
{
    std::snprintf(dst, kNameRoom, "%s", src);
}

}  // namespace

// Looks in the environment variable first, then the default directory that was set, then the
// private home, afresh on each call. The pointer belongs to a per-thread string: another thread
// cannot change it, but the next call on the same thread may invalidate it, so copy it to keep it.
const char* get_torva_home_dir()
{
    thread_local std::string s_home;
    std::string var;
    std::string def;
    {
        // The lock covers just the two copies; the environment and user lookups run outside it.
        std::lock_guard<std::mutex> guard(g_home_mutex);
        var = g_cur_env;
        def = g_def_torva_home_dir;
    }
    const char* value = var.empty() ? nullptr : std::getenv(var.c_str());
    if (value && *value)
        s_home = value;
    else
        s_home = def.empty() ? PrivateHome() : def;
    return s_home.c_str();
}

// A null or empty name keeps the current variable. A name beyond 511 characters is cut.
void set_torva_home_env(const char* name)
{
    if (!name || !*name)
        return;
    std::lock_guard<std::mutex> guard(g_home_mutex);
    CopyName(g_cur_env, name);
}

// Unlike set_torva_home_env, this refuses a name that would not fit instead of cutting it, and it
// accepts an empty one, which turns the environment lookup off.
void init_config(const char* name)
{
    if (!name || std::strlen(name) >= kNameRoom)
        return;
    std::lock_guard<std::mutex> guard(g_home_mutex);
    CopyName(g_cur_env, name);
}

// An empty string is accepted and brings the private home back as the default.
void set_def_torva_home_dir(const char* dir)
{
    if (!dir)
        return;
    std::lock_guard<std::mutex> guard(g_home_mutex);
    CopyName(g_def_torva_home_dir, dir);
}

// The number follows the last dash of the process name: "server-3" gives 3. A name without a dash,
// or with no digits after it, gives 0, which selects the plain configuration file.
int get_instance_num()
{
    const char* dash = std::strrchr(::get_process_name(), '-');
    return dash ? std::atoi(dash + 1) : 0;
}

// buf must have room for kNameRoom characters, as no size is passed. With home "/opt/torva" and
// instance 2 the result is "/opt/torva/conf/torva-2.cfg"; a slash is added only where home lacks
// one.
void get_config_file_name(char* buf)
{
    if (!buf)
        return;
    const char* home = get_torva_home_dir();
    const size_t n = std::strlen(home);
    const char* sep = n > 0 && home[n - 1] == '/' ? "" : "/";
    const int instance = get_instance_num();
    char name[32] = "torva.cfg";
    if (instance != 0)
        std::snprintf(name, sizeof(name), "torva-%d.cfg", instance);
    const int written = std::snprintf(buf, kNameRoom, "%s%sconf/%s", home, sep, name);
    // A path that does not fit becomes empty, because a cut one could name a different file.
    if (written < 0 || static_cast<size_t>(written) >= kNameRoom)
        buf[0] = '\0';
}

// Reads the configuration file by name on each call and strips one closing semicolon. The result
// goes by the length before stripping, so a lone ";" counts as present and leaves value empty.
bool get_string_param(const char* section, const char* key, char* value, uint32_t size)
{
    if (!value || size == 0)
        return false;
    char file[kNameRoom];
    get_config_file_name(file);
    get_string_from_profile(section, key, "", value, size, file);
    const size_t n = std::strlen(value);
    if (n > 0 && value[n - 1] == ';')
        value[n - 1] = '\0';
    return n > 0;
}

// A missing entry and a text that is not a number both give 0, so callers cannot tell these from a
// configured 0.
int get_int_param(const char* section, const char* key)
{
    char value[kValueRoom];
    if (!get_string_param(section, key, value, sizeof(value)))
        return 0;
    return std::atoi(value);
}

uint16_t get_uint16_param(const char* section, const char* key)
{
    // Keeps the low 16 bits of the number, so configured values are expected to lie between 0 and
    // 65535.
    return static_cast<uint16_t>(get_int_param(section, key));
}

uint32_t get_uint32_param(const char* section, const char* key)
{
    char value[kValueRoom];
    if (!get_string_param(section, key, value, sizeof(value)))
        return 0;
    // strtoul covers the upper half of the 32-bit range, which atoi in get_int_param is not made
    // for.
    return static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
}

bool get_bool_param(const char* section, const char* key, bool def)
{
    char value[kValueRoom];
    if (!get_string_param(section, key, value, sizeof(value)))
        return def;
    // The default applies to a missing entry alone. A present text other than "true", in whatever
    // case, means false, and that includes "1" and "yes".
    return strcasecmp(value, "TRUE") == 0;
}

const char* get_process_start_cmd()
{
    static char s_full_start_cmd_buf[1025];
    static std::once_flag s_once;
    T120_TOOL_TRACE(kT120LevelInfo, "full_start_cmd_buf=" << s_full_start_cmd_buf);
    // A command longer than the buffer is cut at 1024 characters.
    std::call_once(s_once, [] {
        if (std::snprintf(s_full_start_cmd_buf, sizeof(s_full_start_cmd_buf), "%s/bin/%s", get_torva_home_dir(),
                          ::get_process_name()) < 0)
            s_full_start_cmd_buf[0] = '\0';
    });
    return s_full_start_cmd_buf;
}

// Unsigned subtraction carries over a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32
// ticks. An end before the start, or 2^31 ticks or more ahead, looks negative as a signed value
// and gives 0.
uint32_t calculate_tick_delta(uint32_t start, uint32_t end)
{
    const uint32_t interval = end - start;
    return static_cast<int32_t>(interval) > 0 ? interval : 0;
}

// Needs two characters left in the text, otherwise it gives 0. "2F" is 2 * 16 + 15 = 47, the
// slash.
uint8_t hex2dec(const char* text, int remaining)
{
    if (!text || remaining <= 1)
        return 0;
    return static_cast<uint8_t>(HexDigitOrZero(text[0]) * 16 + HexDigitOrZero(text[1]));
}

// Undoes the URL escapes into a temporary string, then decodes that as Base64 into data. The
// result is what the decoder returns, or 0 for missing or empty arguments.
int xbase64_n_url_decode(const char* src, int src_len, uint8_t* data, int data_len)
{
    if (!src || !data || src_len <= 0 || data_len <= 0)
        return 0;
    std::string text;
    int used = 0;
    while (used < src_len) {
        // Four characters of the unescaped text make one group; a "%" and
        // two hexadecimal digits stand for one character.
        for (int i = 0; i < 4 && used < src_len; ++i) {
            if (src[used] == '%') {
                text += static_cast<char>(hex2dec(src + used + 1, src_len - used - 1));
                // An escape cut off at the end may carry used past src_len; both loops test for
                // less-than and so still stop.
                used += 3;
            } else {
                text += src[used++];
            }
        }
    }
    // Only whole groups of four are decoded: of 10 unescaped characters, the last 2 are dropped.
    return static_cast<int>(xbase64_decode(text.data(), text.size() / 4 * 4, data, static_cast<size_t>(data_len)));
}

int transport_address_parse_v6(const char* transport_address, char* protocol_type, int protocol_len, char* host,
                               int host_len, uint16_t* port)
{
    if (!transport_address || !host)
        return -1;
    const char* rest = transport_address;
    if (const char* scheme = std::strstr(transport_address, "://")) {
        if (protocol_type)
            CopyCut(protocol_type, protocol_len, transport_address, static_cast<size_t>(scheme - transport_address));
        rest = scheme + 3;
    } else if (protocol_type && protocol_len > 0) {
        protocol_type[0] = '\0';
    }
    const char* port_text = nullptr;
    if (const char* open = std::strchr(rest, '[')) {
        const char* close = std::strchr(open + 1, ']');
        if (!close)
            return -1;
        CopyCut(host, host_len, open + 1, static_cast<size_t>(close - open - 1));
        // The search starts at the closing bracket, so that the colons inside an IPv6 address are
        // not taken for the port separator.
        if (const char* colon = std::strchr(close, ':'))
            port_text = colon + 1;
    } else if (const char* colon = std::strchr(rest, ':')) {
        CopyCut(host, host_len, rest, static_cast<size_t>(colon - rest));
        port_text = colon + 1;
    } else {
        CopyCut(host, host_len, rest, std::strlen(rest));
    }
    if (port)
        *port = port_text ? static_cast<uint16_t>(std::atoi(port_text)) : 0;
    return 0;
}

bool transport_address_parse_hostname(const char* transport_address, char* host_name, int len)
{
    T120_TOOL_ASSERT(transport_address);
    T120_TOOL_ASSERT(host_name);
    CmTransportAddressParts parts;
    if (!transport_address || !host_name || !CmSplitTransportAddress(transport_address, &parts))
        return false;
    // The host comes as a pointer and a length rather than as a text of its own, hence the bounded
    // copy. A name longer than the buffer is cut and still counts as success.
    CopyCut(host_name, len, parts.pHost, parts.nHostLen);
    return true;
}

// Differs from xml_get_string just in the text rule it passes on. The typed readers below take one
// of the two as a function pointer, so each family follows its own rule.
const char* get_string_from_XML(const char* src, const char* tag, int buf_len, char* buf, const char* def)
{
    T120_TOOL_ASSERT(src);
    T120_TOOL_ASSERT(tag);
    T120_TOOL_ASSERT(buf);
    return CmXmlElementText(src, tag, buf_len, buf, def, CmXmlTextRule::kBelowLimitDefaultFirst);
}

const char* xml_get_string(const char* src, const char* tag, int len, char* dest, const char* def)
{
    T120_TOOL_ASSERT(src);
    T120_TOOL_ASSERT(tag);
    T120_TOOL_ASSERT(dest);
    return CmXmlElementText(src, tag, len, dest, def, CmXmlTextRule::kBelowLimit);
}

namespace {

// Which lookup a typed reader goes through.
typedef const char* (*XmlLookup)(const char* src, const char* tag, int len, char* dest, const char* def);

// The element's text, or the default printed as text, into buf.
const char* LookUpOrDefaultText(XmlLookup lookup, const char* src, const char* tag, char* buf, int len,
                                const char* def_text)
{
    T120_TOOL_ASSERT(src);
    T120_TOOL_ASSERT(tag);
    // Null tells the typed readers to return their default without parsing.
    if (!src || !tag)
        return nullptr;
    return lookup(src, tag, len, buf, def_text);
}

// The number of an element read with "%d" (signed) or "%u", the default
// printed the same way standing in for a missing text; def when no number
// is read.
template <class T>
T ReadNumberOr(XmlLookup lookup, const char* src, const char* tag, T def)
{
    // True for uint32_t alone. The 16-bit types, signed or not, take the signed path, since their
    // values all fit in 32 signed bits; the result is then narrowed to T.
    constexpr bool kUnsigned = std::is_same<T, uint32_t>::value;
    // Room enough for the longest case, "-2147483648", which is 11 characters and the terminator.
    char def_text[16];
    if (kUnsigned)
        std::snprintf(def_text, sizeof(def_text), "%u", static_cast<unsigned>(def));
    else
        std::snprintf(def_text, sizeof(def_text), "%d", static_cast<int>(def));
    char buf[64];
    const char* text = LookUpOrDefaultText(lookup, src, tag, buf, sizeof(buf), def_text);
    if (!text)
        return def;
    uint32_t u = 0;
    int32_t v = 0;
    if (kUnsigned)
        return CmReadUnsigned32(text, &u) ? static_cast<T>(u) : def;
    return CmReadSigned32(text, &v) ? static_cast<T>(v) : def;
}

}  // namespace

uint32_t get_uint32_from_XML(const char* src, const char* tag, uint32_t def)
{
    return ReadNumberOr(get_string_from_XML, src, tag, def);
}

int32_t get_int32_from_XML(const char* src, const char* tag, int32_t def)
{
    return ReadNumberOr(get_string_from_XML, src, tag, def);
}

// Parsed as a float and then widened, so the result carries float precision even though the type
// is double.
double get_double_from_XML(const char* src, const char* tag, double def)
{
    char def_text[64];
    std::snprintf(def_text, sizeof(def_text), "%f", def);
    char buf[256];
    const char* text = LookUpOrDefaultText(get_string_from_XML, src, tag, buf, sizeof(buf), def_text);
    if (!text)
        return def;
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    // strtof leaves end at the start of the text when it finds no number, which is how an
    // unreadable element falls back to the default.
    return end == text ? def : static_cast<double>(v);
}

uint32_t xml_get_uint32(const char* src, const char* tag, uint32_t def)
{
    return ReadNumberOr(xml_get_string, src, tag, def);
}

int32_t xml_get_int32(const char* src, const char* tag, int32_t def)
{
    return ReadNumberOr(xml_get_string, src, tag, def);
}

uint16_t xml_get_uint16(const char* src, const char* tag, uint16_t def)
{
    return ReadNumberOr(xml_get_string, src, tag, def);
}

int16_t xml_get_int16(const char* src, const char* tag, int16_t def)
{
    return ReadNumberOr(xml_get_string, src, tag, def);
}

char* url_string_encode(const char* src, char* dest, int size)
{
    T120_TOOL_ASSERT(src);
    T120_TOOL_ASSERT(dest);
    if (!src || !dest)
        return nullptr;
    return CmUrlEncode(src, dest, size, CmUrlRoom::kEscapeAlways);
}

char* T120_Local_Address::get()
{
    if (m_local_ip[0] != '\0' && std::strcmp(m_local_ip, "0.0.0.0") != 0)
        return m_local_ip;
    std::snprintf(m_local_ip, sizeof(m_local_ip), "0.0.0.0");
    char resolved[16];
    // A missing resolver counts as a failed one, and resolved is read only after success.
    const bool host = m_resolve && m_resolve(resolved);
    T120_TOOL_ASSERT(host);
    if (host)
        std::snprintf(m_local_ip, sizeof(m_local_ip), "%s", resolved);
    return m_local_ip;
}

char* get_local_ip()
{
    // One object shared by all callers and created on the first call, so the returned pointer
    // stays valid between calls.
    static T120_Local_Address s_local_ip(CmResolveLocalHost);
    return s_local_ip.get();
}

void InstallT120Timers()
{
    T120_Timer_Manager::set_max_size(4096);
    T120_Timer_Manager::set_cleanup_final(true);
}

// Appends to words without clearing it. Each character of delim separates by itself, and empty
// pieces are dropped: "a,,b;" split at ",;" adds "a" and "b".
void get_vector_from_string(const char* text, const char* delim, std::vector<std::string>& words)
{
    if (!text || !delim)
        return;
    const std::string s(text);
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t end = s.find_first_of(delim, pos);
        // Without a further separator the last word runs to the end of the text, and pos then
        // moves past the size and ends the loop.
        const size_t stop = end == std::string::npos ? s.size() : end;
        if (stop > pos)
            words.push_back(s.substr(pos, stop - pos));
        pos = stop + 1;
    }
}

}  // namespace rvntool
