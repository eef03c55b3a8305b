// Web-log event lines: one access-log line per event, handed to the trace's
// web channel.
#include "tools/converter/rl/WebLog.h"

#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/CmUtilMisc.h"
#include "tools/converter/rl/T120ToolUtil.h"
#include "tools/converter/rl/T120Trace.h"

namespace rvntool {

namespace {

// Turns runtime events into access-log lines: codes become words, the event's values become a GET
// request, and the request is wrapped and sent out. The public event functions call WebLog
// directly or through a helper shared by events of one shape. WebLog joins the header, the quoted
// request, the tail and the optional extra text in a stack buffer and passes the result to the
// trace instance. The header, the tail and the texts for unknown codes live in static buffers, so
// such a pointer has to be used before a later call rewrites its buffer.
struct Code_Text {
    uint32_t code;
    const char* text;
};

constexpr Code_Text kMiscEvents[] = {
    {0, "MTG_ZONE_STARTEDmeetingZoneStarted"}, {1, "cbDisconnectedFromZone"},
    {2, "appServerDisconnectedFromCB"},        {3, "meetingCreationFailed"},
    {4, "sessionCreationFailed"},              {5, "qvdServerFailOver"},
    {6, "appServerRecoveredToCB"},             {7, "functionServerDisconnectedFromZone"},
    {8, "functionServerRecoveredToCB"},
};

// The codes have gaps (1 is followed by 4, and 21 by 50), so a row's position is not its code and
// a lookup has to compare codes.
constexpr Code_Text kAppProtocols[] = {
    {0, "agent"},     {1, "chat"},   {4, "asds"},  {5, "teleagent"}, {6, "docview"}, {8, "poll"},     {10, "fileshare"},
    {11, "video"},    {12, "voip"},  {16, "notes"}, {18, "ssr"},     {20, "mmaudio"}, {21, "mmvideo"}, {50, "rvn2"},
};

// The blanks after several words belong to them.
constexpr Code_Text kSessionReasons[] = {
    {74, "noReason"},          {75, "peerRequested"},       {76, "timeout    "},        {77, "ioError   "},
    {78, "protocolIncorrect\t"}, {79, "phyDisconnect\t"},   {80, "phySendError    "},   {81, "phyReceiveError   "},
    {82, "phyIOControlError  "}, {83, "clientDisconnectTimeout"},
};

// Scans the rows in order and gives the first match, or null when no row has the code. N follows
// from the array passed in, so a new row needs no count changed.
template <size_t N> const char* Lookup(const Code_Text (&table)[N], uint32_t code)
{
    for (const Code_Text& row : table) {
        if (row.code == code)
            return row.text;
    }
    return nullptr;
}

// The word of a code, or the unknown-code text written into the lookup's
// own buffer (which the next unknown code overwrites).
template <size_t N>
const char* LookupOr(const Code_Text (&table)[N], uint32_t code, char (&unknown)[64], const char* unknown_format)
{
    if (const char* text = Lookup(table, code))
        return text;
    // The format must take exactly one int. Protocol 9 has no row and becomes
    // unkown_app_protocol_9. As the buffer comes in as an array reference, sizeof is its 64 bytes
    // and not the size of a pointer.
    std::snprintf(unknown, sizeof(unknown), unknown_format, static_cast<int>(code));
    return unknown;
}

// Indexed by tm_mon, which runs from 0 to 11. Fixed words keep the date the same under every
// locale, which strftime's month names would not.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr size_t kRequestRoom = 8192;

// Builds the line around the request and hands it to the web channel.
void WebLog(const char* extra, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The attribute on the declaration above has the compiler check each call's values against its
// format; it counts parameters from one, so the format is the second and the values start at the
// third.
void WebLog(const char* extra, const char* format, ...)
{
    char request[kRequestRoom];
    va_list args;
    va_start(args, format);
    // A request longer than 8191 characters is cut there and still ends in a null, so the closing
    // quote and the tail follow even a cut request.
    std::vsnprintf(request, sizeof(request), format, args);
    va_end(args);
    char buf[kTraceLineRoom];
    T120_Trace::Text_Formator line(buf, sizeof(buf));
    // The header ends in a blank and the tail both begins and ends with one, so the quoted parts
    // need no separators of their own here.
    line << get_weblog_header() << "\"" << request << "\"" << get_weblog_tail();
    // Null leaves the field out, while an empty string still writes a pair of quotes.
    if (extra)
        line << "\"" << extra << "\"";
    T120_Trace::instance()->web_trace_string(line);
}

// A dotted address that stays valid beside others in one line.
std::string Dotted(uint32_t address)
{
    return id_2_ip(address);
}

}  // namespace

// Unlike the two lookups below, an unknown event gives a constant text without its number, so the
// result never points into a shared buffer.
const char* getConfMiscDesc(uint32_t event)
{
    const char* text = Lookup(kMiscEvents, event);
    return text ? text : "unkown_misc_event";
}

const char* getAppProtocolDesc(uint8_t type)
{
    // Separate from the buffer in getSessionReason, so one request can carry an unknown protocol
    // and an unknown reason together.
    static char s_unknown[64];
    return LookupOr(kAppProtocols, type, s_unknown, "unkown_app_protocol_%d");
}

const char* getSessionReason(uint16_t reason)
{
    static char s_unknown[64];
    return LookupOr(kSessionReasons, reason, s_unknown, "unkown_reason_%d");
}

const char* get_weblog_header()
{
    static char s_header[256];
    static char s_date[64];
    // Initialized on the first call and kept for the life of the process; only the date part of
    // the header changes afterwards.
    static const std::string s_remote_host = rvntool::get_local_ip();
    const time_t now = time(nullptr);
    // Local standard time's distance from UTC: the UTC broken-down time
    // read back as local standard time.
    struct tm utc;
    gmtime_r(&now, &utc);
    // Zero tells mktime to read the fields as standard time, so that it does not add a
    // daylight-saving hour of its own.
    utc.tm_isdst = 0;
    // In a zone 5:30 ahead of UTC, the UTC clock read as local time lies 19800 seconds before now,
    // so the difference is +19800; zones behind UTC give a negative one.
    const long offset = static_cast<long>(difftime(now, mktime(&utc)));
    const long abs_offset = std::labs(offset);
    // Packs hours and minutes into one decimal number: 19800 seconds give 5 * 100 + 30 = 530,
    // printed as 0530. The sign is chosen with the format below, because a negative number would
    // use up one of the four places for its minus.
    const long hhmm = abs_offset / 3600 * 100 + abs_offset % 3600 / 60;
    struct tm local;
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the addition and the table index.
    std::snprintf(s_date, sizeof(s_date), offset >= 0 ? "%02d/%s/%04d:%02d:%02d:%02d +%04ld"
                                                      : "%02d/%s/%04d:%02d:%02d:%02d -%04ld",
                  local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, hhmm);
    std::snprintf(s_header, sizeof(s_header), "%s %s %s [%s] ", s_remote_host.c_str(), "-", "-", s_date);
    return s_header;
}

const char* get_weblog_tail()
{
    static char s_tail[64];
    // The text begins with a blank once it is built, so a zero first byte means it has not been
    // built yet and later calls skip the formatting.
    if (!s_tail[0])
        std::snprintf(s_tail, sizeof(s_tail), " %d %s \"%s\" \"%s\" %d ", 0, "-", "-", "-", 0);
    return s_tail;
}

using UL = unsigned long;

void WEBLOG_parpare_conf(uint32_t n, uint32_t confID, uint32_t userID, const char* confName, const char* extra)
{
    // The casts make each value match %lu, since a variadic call does not widen a uint32_t to
    // unsigned long. A null name becomes an empty value, because %s needs a string.
    WebLog(extra, "GET /%lu//conference/prepare?confID=%lu&userID=%lu&confName=%s HTTP/1.1", UL(n), UL(confID),
           UL(userID), confName ? confName : "");
}

void WEBLOG_open_conf(uint32_t n, uint32_t confID, uint32_t cbIP, const char* confName, const char* extra)
{
    // The temporary string from Dotted lives until the whole call ends, so its c_str() is valid
    // while WebLog formats.
    WebLog(extra, "GET /%lu/conference/open?confID=%lu&cbIP=%s&confName=%s HTTP/1.1", UL(n), UL(confID),
           Dotted(cbIP).c_str(), confName ? confName : "");
}

void WEBLOG_open_sesson(uint32_t n, uint32_t confID, uint8_t protocolType, const char* extra)
{
    WebLog(extra, "GET /%lu/session/open?confID=%lu&protocolType=%s HTTP/1.1", UL(n), UL(confID),
           getAppProtocolDesc(protocolType));
}

void WEBLOG_user_joins_sesson(uint32_t n, uint32_t confID, uint8_t protocolType, uint32_t cbUserID, const char* extra)
{
    WebLog(extra, "GET /%lu/session/userjoin?confID=%lu&protocolType=%s&cbUserID=%lu HTTP/1.1", UL(n), UL(confID),
           getAppProtocolDesc(protocolType), UL(cbUserID));
}

// to_string takes the uint8_t as a number, so event 65 gives the path word 65 and not the letter
// A. From here on the requests have two blanks before HTTP/1.1, which a parser of these lines has
// to accept.
void WEBLOG_event_in_session(uint32_t n, uint32_t confID, uint8_t protocolType, uint8_t event, const char* extra)
{
    // No table of session events exists: the path carries the code's number.
    const std::string event_text = std::to_string(event);
    WebLog(extra, "GET /%lu/session/event/%s?confID=%lu&protocolType=%s  HTTP/1.1", UL(n), event_text.c_str(),
           UL(confID), getAppProtocolDesc(protocolType));
}

void WEBLOG_user_leaves_session(uint32_t n, uint32_t confID, uint8_t protocolType, uint32_t cbUserID,
                                uint32_t userID, uint16_t reason, const char* extra)
{
    // The reason's word goes in with its trailing blanks or tab, so code 76 puts four blanks
    // between timeout and the two before HTTP/1.1.
    WebLog(extra, "GET /%lu/session/userleave?confID=%lu&protocolType=%s&cbUserID=%lu&userID=%lu&reason=%s  HTTP/1.1",
           UL(n), UL(confID), getAppProtocolDesc(protocolType), UL(cbUserID), UL(userID), getSessionReason(reason));
}

void WEBLOG_session_closed(uint32_t n, uint32_t confID, uint8_t protocolType, const char* extra)
{
    WebLog(extra, "GET /%lu/session/close?confID=%lu&protocolType=%s  HTTP/1.1", UL(n), UL(confID),
           getAppProtocolDesc(protocolType));
}

void WEBLOG_conf_closed(uint32_t n, uint32_t confID, const char* extra)
{
    WebLog(extra, "GET /%lu/conference/close?confID=%lu  HTTP/1.1", UL(n), UL(confID));
}

// The word is the last part of the path and there is no query: n = 7 with event 1 gives GET
// /7/conference/event/cbDisconnectedFromZone.
void WEBLOG_conf_misc_event(uint32_t n, Conf_Misc_Event event, const char* extra)
{
    WebLog(extra, "GET /%lu/conference/event/%s  HTTP/1.1", UL(n), getConfMiscDesc(event));
}

namespace {

// The events that differ only in the word of their path share one line each.
void CbConfEvent(const char* path, uint32_t n, uint32_t confID, const char* cbIP, const char* extra)
{
    // The path is given whole, because callers differ in its prefix as well as its last word.
    WebLog(extra, "GET /%lu/%s?confID=%lu&cbIP=%s  HTTP/1.1", UL(n), path, UL(confID), cbIP ? cbIP : "");
}

void RaHostEvent(const char* action, uint32_t n, uint32_t connID, uint32_t raServerIP, const char* raHostName,
                 uint32_t raHostIP, const char* extra)
{
    // Two addresses stand in one request, so each needs its own string; both live until WebLog
    // returns.
    WebLog(extra, "GET /%lu/ra/%s?connID=%lu&raServerIP=%s&raHostName=%s&raHostIP=%s  HTTP/1.1", UL(n), action,
           UL(connID), Dotted(raServerIP).c_str(), raHostName ? raHostName : "", Dotted(raHostIP).c_str());
}

void RaSessionEvent(const char* action, uint32_t n, uint32_t connID, uint32_t raHostAppID, uint32_t raServerIP,
                    const char* raHostName, uint32_t raHostIP, const char* extra)
{
    WebLog(extra, "GET /%lu/ra/%s?connID=%lu&raHostAppID=%lu&raServerIP=%s&raHostName=%s&raHostIP=%s  HTTP/1.1",
           UL(n), action, UL(connID), UL(raHostAppID), Dotted(raServerIP).c_str(), raHostName ? raHostName : "",
           Dotted(raHostIP).c_str());
}

void RecordingEvent(const char* action, uint32_t n, uint32_t confID, uint32_t cbServerIP, const char* extra)
{
    WebLog(extra, "GET /%lu/rvn/%s?confID=%lu&cbServerIP=%s  HTTP/1.1", UL(n), action, UL(confID),
           Dotted(cbServerIP).c_str());
}

}  // namespace

void WEBLOG_subcb_join_conf(uint32_t n, uint32_t confID, uint32_t cbIP, const char* extra)
{
    // Numeric addresses take this overload and the plain conference path; the text overload below
    // writes under topcb. A literal 0 as address matches both equally well and does not compile.
    CbConfEvent("conference/join", n, confID, Dotted(cbIP).c_str(), extra);
}

void WEBLOG_subcb_leave_conf(uint32_t n, uint32_t confID, uint32_t cbIP, const char* extra)
{
    CbConfEvent("conference/leave", n, confID, Dotted(cbIP).c_str(), extra);
}

void WEBLOG_subcb_join_conf(uint32_t n, uint32_t confID, const char* cbIP, const char* extra)
{
    // The address is passed on as text, and null ends up as an empty value in CbConfEvent.
    CbConfEvent("topcb/conference/join", n, confID, cbIP, extra);
}

void WEBLOG_subcb_leave_conf(uint32_t n, uint32_t confID, const char* cbIP, const char* extra)
{
    CbConfEvent("topcb/conference/leave", n, confID, cbIP, extra);
}

void WEBLOG_ra_host_connect(uint32_t n, uint32_t connID, uint32_t raServerIP, const char* raHostName,
                            uint32_t raHostIP, const char* extra)
{
    // The action becomes the word after ra/, as in GET /3/ra/hostConnect for n = 3; a changed word
    // changes the logged path.
    RaHostEvent("hostConnect", n, connID, raServerIP, raHostName, raHostIP, extra);
}

void WEBLOG_ra_host_disconnect(uint32_t n, uint32_t connID, uint32_t raServerIP, const char* raHostName,
                               uint32_t raHostIP, const char* extra)
{
    RaHostEvent("hostDisconnect", n, connID, raServerIP, raHostName, raHostIP, extra);
}

void WEBLOG_ra_session_open(uint32_t n, uint32_t connID, uint32_t raHostAppID, uint32_t raServerIP,
                            const char* raHostName, uint32_t raHostIP, const char* extra)
{
    RaSessionEvent("sessionOpen", n, connID, raHostAppID, raServerIP, raHostName, raHostIP, extra);
}

void WEBLOG_ra_session_close(uint32_t n, uint32_t connID, uint32_t raHostAppID, uint32_t raServerIP,
                             const char* raHostName, uint32_t raHostIP, const char* extra)
{
    RaSessionEvent("sessionClose", n, connID, raHostAppID, raServerIP, raHostName, raHostIP, extra);
}

void WEBLOG_rvn_cb_recording_start(uint32_t n, uint32_t confID, uint32_t cbServerIP, const char* extra)
{
    // Start, stop and fail differ only in this word after rvn/, so a change to their fields
    // belongs in RecordingEvent.
    RecordingEvent("recordingStart", n, confID, cbServerIP, extra);
}

void WEBLOG_rvn_cb_recording_stop(uint32_t n, uint32_t confID, uint32_t cbServerIP, const char* extra)
{
    RecordingEvent("recordingStop", n, confID, cbServerIP, extra);
}

void WEBLOG_rvn_cb_recording_fail(uint32_t n, uint32_t confID, uint32_t cbServerIP, const char* extra)
{
    RecordingEvent("recordingFail", n, confID, cbServerIP, extra);
}

}  // namespace rvntool
