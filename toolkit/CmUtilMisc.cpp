// Free helpers the toolkit exports (text search, transport addresses, IPv4
// names and numbers, ticks) and the rules of its XML and URL functions.
#include "toolkit/CmUtilMisc.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/CmTestClock.h"
#include "toolkit/CmTickPolicy.h"
#include "toolkit/CmTrace.h"

namespace {

// Longest address text transport_address_parse accepts.
constexpr size_t kMaxTransportAddress = 64;
// Tags are formatted into a 256-byte buffer as "</tag>".
constexpr size_t kMaxTagLen = 252;
constexpr size_t kDottedLen = INET_ADDRSTRLEN;

bool IsXmlBlank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// Trace a null part of a text as nothing.
const char* OrEmpty(const char* s)
{
    return s ? s : "";
}

// The lookup behind every element reader: a text of at most max_len
// characters into dest.
const char* FindElement(const char* src, const char* tag, long max_len, char* dest, const char* def)
{
    // With 252 characters, "</tag>" takes 255 and the terminator fills the 256-byte buffer. A
    // longer tag would be cut by snprintf and could match the wrong element, so it counts as
    // missing.
    if (std::strlen(tag) > kMaxTagLen)
        return def;
    char open[256];
    char close[256];
    std::snprintf(open, sizeof(open), "<%s>", tag);
    std::snprintf(close, sizeof(close), "</%s>", tag);

    // The match is exact and case-sensitive, so an opening tag that carries attributes is not
    // found.
    const char* start = std::strstr(src, open);
    if (!start)
        return def;
    start += std::strlen(open);
    while (IsXmlBlank(*start))
        ++start;
    if (*start == '\0')
        return def;
    // The search starts after the leading blanks, so an element of blanks only gives start == end
    // and an empty text, which still counts as found. The first closing tag ends the text, even
    // when an element of the same name is nested inside.
    const char* end = std::strstr(start, close);
    if (!end)
        return def;
    // The bound end > start keeps the trimming from running back into the opening tag.
    while (end > start && IsXmlBlank(end[-1]))
        --end;
    // The length is taken after trimming, so blanks do not count against max_len: "<a> hi </a>"
    // has length 2. A negative max_len refuses even the empty text. Up to here dest is untouched,
    // which lets callers keep a default in it.
    const long len = static_cast<long>(end - start);
    if (len > max_len)
        return def;
    std::memcpy(dest, start, static_cast<size_t>(len));
    dest[len] = '\0';
    return dest;
}

}  // namespace

// Parses in 64 bits and then clamps to the 32-bit range. strtoll itself saturates on longer input,
// so "99999999999999999999" also ends as INT32_MAX.
bool CmReadSigned32(const char* text, int32_t* out)
{
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    if (v > INT32_MAX)
        *out = INT32_MAX;
    else if (v < INT32_MIN)
        *out = INT32_MIN;
    else
        *out = static_cast<int32_t>(v);
    return true;
}

// Takes the blanks and the sign off by hand so that the magnitude can be checked against 32 bits
// before it is negated: "-1" gives 4294967295, while "-4294967296" saturates to UINT32_MAX.
bool CmReadUnsigned32(const char* text, uint32_t* out)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // strtoull would skip further blanks and accept a second sign; requiring a digit here rejects
    // texts such as "- 5" and "+-5".
    if (*p < '0' || *p > '9')
        return false;
    // strtoull does not clear errno on success, so an old ERANGE would otherwise be taken for an
    // overflow.
    errno = 0;
    const unsigned long long mag = std::strtoull(p, nullptr, 10);
    if (errno == ERANGE || mag > UINT32_MAX)
        *out = UINT32_MAX;
    else
        *out = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(mag)) : static_cast<uint32_t>(mag);
    return true;
}

namespace {

// First IPv4 address of `name` in dotted form into `out` (kDottedLen bytes).
bool ResolveFirstIPv4(const char* name, char* out)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res)
        return false;
    bool ok = false;
    for (const addrinfo* ai = res; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || !ai->ai_addr)
            continue;
        // Copied into a local sockaddr_in instead of casting the generic sockaddr pointer.
        sockaddr_in sin;
        std::memcpy(&sin, ai->ai_addr, sizeof(sin));
        char text[kDottedLen];
        if (inet_ntop(AF_INET, &sin.sin_addr, text, sizeof(text))) {
            std::memcpy(out, text, std::strlen(text) + 1);
            ok = true;
        }
        // Stops at the first IPv4 entry whether or not it could be formatted; leaving by break
        // still reaches freeaddrinfo.
        break;
    }
    freeaddrinfo(res);
    return ok;
}

// Copies `len` bytes of `src` into a buffer of `max_len` bytes, cut so the
// terminator fits.
void CopyCut(char* dest, int max_len, const char* src, size_t len)
{
    if (max_len <= 0)
        return;
    const size_t n = len < static_cast<size_t>(max_len - 1) ? len : static_cast<size_t>(max_len - 1);
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

}  // namespace

bool CmResolveLocalHost(char* out)
{
    // The buffer is zeroed and gethostname is given one byte less than its size, so the name stays
    // terminated even if a long one is cut.
    char host[257] = {};
    if (gethostname(host, sizeof(host) - 1) != 0)
        return false;
    return ResolveFirstIPv4(host, out);
}

const char* CmXmlElementText(const char* src, const char* tag, long limit, char* dest, const char* def,
                             CmXmlTextRule rule)
{
    if (!src || !tag || !dest)
        return def;
    // The two rule families differ only in whether the limit counts the terminator: for a limit of
    // 8, the kBelowLimit rules take at most 7 characters and the others at most 8.
    const bool bBelowLimit = rule == CmXmlTextRule::kBelowLimit || rule == CmXmlTextRule::kBelowLimitDefaultFirst;
    // Characters the buffer holds before its terminator.
    const long room = bBelowLimit ? limit - 1 : limit;
    // Filling comes before the lookup, so a found text overwrites the default. When nothing is
    // found the result is still def itself, not dest, though dest then holds the cut copy.
    if (def && (rule == CmXmlTextRule::kAtMostLimitDefaultFirst || rule == CmXmlTextRule::kBelowLimitDefaultFirst)) {
        if (room < 0)
            return def;
        const size_t n = std::strlen(def);
        const size_t take = n < static_cast<size_t>(room) ? n : static_cast<size_t>(room);
        // memmove, because a caller may pass the same buffer as def and dest.
        std::memmove(dest, def, take);
        dest[take] = '\0';
    }
    return FindElement(src, tag, room, dest, def);
}

// Letters and digits pass unchanged, a blank becomes "+", and each other byte becomes "%" and two
// lowercase hex digits: "a b&" gives "a+b%26". Both stopping rules run through the one loop, and
// what is written is terminated after it.
char* CmUrlEncode(const char* src, char* dest, int max_len, CmUrlRoom room)
{
    if (!src || !dest)
        return dest;
    if (max_len < 0 && room == CmUrlRoom::kThisByte) {
        // A text already past its limit takes no byte.
        dest[0] = '\0';
        return dest;
    }
    // Under kEscapeAlways a limit of 0 or less leaves dest unwritten. Returning here also keeps
    // limit - 1 in the loop from wrapping around as an unsigned value.
    if (max_len < 0 || (max_len == 0 && room == CmUrlRoom::kEscapeAlways))
        return dest;
    static const char kHex[] = "0123456789abcdef";
    const size_t limit = static_cast<size_t>(max_len);
    size_t pos = 0;
    // Read as unsigned char so that bytes from 0x80 up index kHex correctly; 0xE9 becomes "%e9".
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(src); *p; ++p) {
        const unsigned char c = *p;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (room == CmUrlRoom::kThisByte) {
            // Only a full text stops the encoding; an escape begun below
            // the limit is written whole.
            if (pos >= limit)
                break;
        } else if (pos + 3 > limit - 1) {
            break;
        }
        if (plain) {
            dest[pos++] = static_cast<char>(c);
        } else if (c == ' ') {
            dest[pos++] = '+';
        } else {
            // Under kThisByte with max_len 5, an escape begun at pos 4 ends at pos 7 and the
            // terminator takes the eighth byte, hence max_len + 3. Under kEscapeAlways with
            // max_len 8, pos 4 is the last place anything may start, and the terminator lands in
            // the last byte.
            dest[pos++] = '%';
            dest[pos++] = kHex[c >> 4];
            dest[pos++] = kHex[c & 0x0F];
        }
    }
    dest[pos] = '\0';
    return dest;
}

bool CmSplitTransportAddress(const char* transport_address, CmTransportAddressParts* parts)
{
    if (!transport_address || !parts)
        return false;
    if (std::strlen(transport_address) > kMaxTransportAddress)
        return false;
    const char* sep = std::strstr(transport_address, "://");
    if (!sep)
        return false;
    const char* host = sep + 3;
    const char* colon = std::strchr(host, ':');
    if (!colon)
        return false;
    parts->pProtocol = transport_address;
    parts->nProtocolLen = static_cast<size_t>(sep - transport_address);
    parts->pHost = host;
    parts->nHostLen = static_cast<size_t>(colon - host);
    parts->pPort = colon + 1;
    return true;
}

extern "C" {

const char* CM_strcaserstr(const char* big, const char* little)
{
    if (!big || !little || !*big || !*little)
        return nullptr;
    const size_t n = std::strlen(little);
    const size_t m = std::strlen(big);
    if (n > m)
        return nullptr;
    // Starts at the last place where little still fits and steps down to 0. The test comes before
    // the decrement, so the unsigned index ends the loop without wrapping. Searching "abcABC" for
    // "bc" tries offset 4 first and returns it.
    for (size_t i = m - n + 1; i-- > 0;) {
        if (strncasecmp(big + i, little, n) == 0)
            return big + i;
    }
    return nullptr;
}

unsigned char transport_address_parse(const char* transport_address, char* protocol_type, int max_protocol_len,
                                      char* host_ip, int max_host_ip_len, unsigned short* port)
{
    CM_ASSERTE_RETURN(transport_address, 0);
    CM_ASSERTE_RETURN(protocol_type, 0);
    CM_ASSERTE_RETURN(host_ip, 0);
    CM_ASSERTE_RETURN(port, 0);

    // Each output is written as soon as it is known: a later failure
    // leaves what was written.
    if (std::strlen(transport_address) > kMaxTransportAddress)
        return 0;
    const char* sep = std::strstr(transport_address, "://");
    if (!sep)
        return 0;
    // Copied before the full split, so the protocol is delivered even when the ":" before the port
    // is missing.
    CopyCut(protocol_type, max_protocol_len, transport_address, static_cast<size_t>(sep - transport_address));

    CmTransportAddressParts parts;
    if (!CmSplitTransportAddress(transport_address, &parts))
        return 0;

    // The split has limited the whole text to 64 characters, so the host fits; the zeroed buffer
    // supplies its terminator.
    char host[kMaxTransportAddress + 1] = {};
    std::memcpy(host, parts.pHost, parts.nHostLen);
    char address[kMaxTransportAddress + 1] = {};
    if (is_ip_address(host)) {
        std::memcpy(address, host, parts.nHostLen + 1);
    } else {
        // resolve_2_ip returns no status; the zeroed address staying empty is the sign that it
        // failed.
        resolve_2_ip(host, address);
        if (address[0] == '\0')
            return 0;
    }
    CopyCut(host_ip, max_host_ip_len, address, std::strlen(address));

    int32_t number = 0;
    if (!CmReadSigned32(parts.pPort, &number)) {
        CM_ASSERTE(FALSE);
        return 0;
    }
    *port = static_cast<unsigned short>(static_cast<uint32_t>(number) & 0xFFFFu);
    return 1;
}

char* get_local_ip_address()
{
    // The result stays valid until the same thread calls again; callers that keep it longer must
    // copy it.
    thread_local char t_buf[64];
    char resolved[kDottedLen];
    const char* text = CmResolveLocalHost(resolved) ? resolved : "127.0.0.1";
    std::memcpy(t_buf, text, std::strlen(text) + 1);
    return t_buf;
}

void resolve_to_ip(const char* lpszHostName, char* lpszIPAddress)
{
    if (!lpszHostName || !lpszIPAddress)
        return;
    ResolveFirstIPv4(lpszHostName, lpszIPAddress);
}

void resolve_2_ip(const char* host_name, char* ip_address)
{
    if (!host_name || !ip_address) {
        CM_ASSERTE(host_name != NULL);
        CM_ASSERTE(ip_address != NULL);
        CM_ERROR_TRACE("resolve_2_ip: No host_name: " << OrEmpty(host_name) << "; or ip_address: "
                                                      << OrEmpty(ip_address) << "; given");
        return;
    }
    if (!ResolveFirstIPv4(host_name, ip_address))
        CM_ERROR_TRACE("resolve_2_ip: can't resolve host_name: " << host_name);
}

unsigned char is_ip_address(const char* lpsz)
{
    if (!lpsz) {
        CM_ERROR_TRACE("is_ip_address: ip string is null");
        return 0;
    }
    for (const char* p = lpsz; *p; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == ' ' || c == '\t'))
            return 0;
    }
    return 1;
}

uint32_t ip_2_id(const char* ip_address)
{
    // Empty text is no address, and nothing to resolve either.
    if (ip_address && *ip_address == '\0')
        return 0;
    // Zeroed so that an unresolved or null name leaves it empty, which the check below turns into
    // 0. A numeric text is cut to 127 characters.
    char buf[128] = {};
    if (is_ip_address(ip_address)) {
        const size_t len = std::strlen(ip_address);
        std::memcpy(buf, ip_address, len < sizeof(buf) - 1 ? len : sizeof(buf) - 1);
    } else {
        resolve_2_ip(ip_address, buf);
    }
    if (buf[0] == '\0')
        return 0;

    // Up to four numbers joined by dots, each after optional blanks; the
    // parts that are missing count as 0. Numbers are not range-checked: the
    // sum wraps modulo 2^32 like the arithmetic it comes from.
    uint32_t part[4] = {0, 0, 0, 0};
    const char* p = buf;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != '.')
                break;
            ++p;
        }
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p < '0' || *p > '9')
            break;
        uint32_t v = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            v = v * 10u + static_cast<uint32_t>(*p - '0');
        part[i] = v;
    }
    return ((part[0] * 256u + part[1]) * 256u + part[2]) * 256u + part[3];
}

char* id_2_ip(uint32_t ip_address)
{
    thread_local char t_buf[64];
    std::snprintf(t_buf, sizeof(t_buf), "%u.%u.%u.%u", (ip_address >> 24) & 0xFFu, (ip_address >> 16) & 0xFFu,
                  (ip_address >> 8) & 0xFFu, ip_address & 0xFFu);
    return t_buf;
}

uint32_t get_tick_count()
{
    // An installed test clock replaces the wall clock, so code that takes its ticks here follows
    // the test's time.
    if (CCmTestClock::Current())
        return static_cast<uint32_t>(static_cast<uint64_t>(timer_policy::now() / 1000));
    timeval tv;
    gettimeofday(&tv, nullptr);
    const uint64_t ms = static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u;
    // Keeps the low 32 bits, so the tick wraps about every 49.7 days; compare two ticks through
    // calculate_tick_interval and not with "<".
    return static_cast<uint32_t>(ms);
}

uint32_t calculate_tick_interval(uint32_t start, uint32_t end)
{
    // Unsigned subtraction carries over the wrap: start 4294967290 and end 10 give 16.
    return end - start;
}

}  // extern "C"
