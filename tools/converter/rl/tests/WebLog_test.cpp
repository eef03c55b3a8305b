// Web-log lines: the access-log shape, the request templates, the code
// words and the time-zone offset of the date for several zones.
#include "tools/converter/rl/WebLog.h"

#include <regex.h>
#include <stdlib.h>
#include <time.h>

#include <functional>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "toolkit/CmUtilMisc.h"
#include "tools/converter/rl/T120ToolUtil.h"
#include "tools/converter/rl/tests/RlTestHome.h"

namespace {

// The last web line of the info file (web lines reach it at level 20).
std::string LastWebLine()
{
    const std::string text = rltest::InfoLog();
    const std::string tag = "Info:web_trace_string:";
    // The info log gathers lines from earlier cases and tests too, so the search runs backwards to
    // find the newest web line.
    const size_t at = text.rfind(tag);
    // An empty result matches no access-log shape, so a caller that passes it to Match gets no
    // groups and stops at its assertion.
    if (at == std::string::npos)
        return "";
    const size_t start = at + tag.size();
    // If the line has no newline yet, find gives npos and the count becomes huge; substr then cuts
    // it to the rest of the text.
    return text.substr(start, text.find('\n', start) - start);
}

// NCSA combined log line: host, two dashes, date, request, status, bytes,
// referrer, agent, time taken, and an optional quoted extra. Groups: 1 host,
// 5 hour, 8 zone offset, 9 request, 11 extra.
constexpr char kAccessLog[] =
    "^([^ ]+) - - \\[([0-9]{2})/([A-Z][a-z]{2})/([0-9]{4}):([0-9]{2}):([0-9]{2}):([0-9]{2}) ([+-][0-9]{4})\\] "
    "\"(GET [^\"]*)\" 0 - \"-\" \"-\" 0 (\"([^\"]*)\")?$";

// The groups of an access-log line, empty when it is none; an unmatched
// group is reported as "<none>".
std::vector<std::string> Match(const std::string& line)
{
    regex_t re;
    EXPECT_EQ(0, regcomp(&re, kAccessLog, REG_EXTENDED));
    // Twelve slots: the whole match at index 0 and the pattern's eleven groups, so m[9] and m[11]
    // can be indexed directly once the result is known not to be empty.
    regmatch_t m[12];
    std::vector<std::string> groups;
    if (regexec(&re, line.c_str(), 12, m, 0) == 0) {
        // An optional group that took no part has rm_so -1. Giving it its own word keeps a missing
        // extra apart from an empty quoted one, which yields "".
        for (const regmatch_t& g : m)
            groups.push_back(g.rm_so < 0 ? "<none>" : line.substr(g.rm_so, g.rm_eo - g.rm_so));
    }
    regfree(&re);
    return groups;
}

// Switches the process's time zone for one scope and puts the earlier state back in the
// destructor, so a failed ASSERT that returns early restores it too. TZ is process-wide, so guards
// must nest and no other thread should use local time meanwhile.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* tz)
    {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        // The value is copied before setenv, which may invalidate the pointer from getenv. A null
        // pointer must not reach the string.
        if (had_)
            old_ = old;
        setenv("TZ", tz, 1);
        // localtime_r need not reread TZ by itself, so the C library is told of the change here
        // and again after restoring.
        tzset();
    }
    ~ZoneGuard()
    {
        // An unset TZ and an empty one mean different zones, so a variable that was absent is
        // removed rather than set to "".
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// POSIX TZ values count hours west of Greenwich, the reverse of the log's sign: "EST5" gives -0500
// and "IST-5:30" gives +0530.
TEST(WebLog, DateCarriesTheZoneOffset)
{
    struct Case {
        const char* tz;
        const char* offset;
    } const kCases[] = {
        {"UTC0", "+0000"}, {"EST5", "-0500"}, {"IST-5:30", "+0530"}, {"CET-1CEST,M3.5.0,M10.5.0/3", "+0100"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tz);
        // Must come before the header is built and last until localtime_r below, so that both use
        // the same zone.
        ZoneGuard zone(c.tz);
        const std::string header = rvntool::get_weblog_header();
        const std::string line = header + "\"GET / HTTP/1.1\"" + rvntool::get_weblog_tail();
        const std::vector<std::string> m = Match(line);
        ASSERT_FALSE(m.empty()) << line;
        EXPECT_EQ(c.offset, m[8]);
        EXPECT_EQ(rvntool::get_local_ip(), m[1]);
        // The hour is the zone's local hour.
        const time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        const int hour = std::stoi(m[5]);
        // The clock is read after the header was made, so the hour may have turned in between: a
        // header at 23:59:59 has hour 23, and (23 + 1) % 24 equals the later 0.
        EXPECT_TRUE(hour == local.tm_hour || (hour + 1) % 24 == local.tm_hour);
    }
}

// Addresses are passed as numbers with the first octet in the highest byte: 0x0A000001 must appear
// as 10.0.0.1. Requests are compared exactly, including the runs of spaces before "HTTP/1.1".
TEST(WebLog, LinesOfTheEvents)
{
    struct Case {
        const char* name;
        std::function<void()> log;
        const char* request;
        const char* extra;  // null: the line has none
    } const kCases[] = {
        {"conf closed", [] { rvntool::WEBLOG_conf_closed(7, 42); }, "GET /7/conference/close?confID=42  HTTP/1.1",
         nullptr},
        {"extra", [] { rvntool::WEBLOG_conf_closed(7, 42, "ab"); }, "GET /7/conference/close?confID=42  HTTP/1.1",
         "ab"},
        {"prepare", [] { rvntool::WEBLOG_parpare_conf(1, 2, 3, "room"); },
         "GET /1//conference/prepare?confID=2&userID=3&confName=room HTTP/1.1", nullptr},
        {"ra host",
         [] { rvntool::WEBLOG_ra_host_connect(5, 6, 0x0A000001u, "box", 0xC0A80102u); },
         "GET /5/ra/hostConnect?connID=6&raServerIP=10.0.0.1&raHostName=box&raHostIP=192.168.1.2  HTTP/1.1",
         nullptr},
        {"user leaves",
         [] { rvntool::WEBLOG_user_leaves_session(1, 2, 12, 3, 4, 76); },
         "GET /1/session/userleave?confID=2&protocolType=voip&cbUserID=3&userID=4&reason=timeout      HTTP/1.1",
         nullptr},
        {"unknown protocol", [] { rvntool::WEBLOG_open_sesson(1, 2, 3); },
         "GET /1/session/open?confID=2&protocolType=unkown_app_protocol_3 HTTP/1.1", nullptr},
        {"misc event", [] { rvntool::WEBLOG_conf_misc_event(9, rvntool::QVD_SERVER_FAIL_OVER); },
         "GET /9/conference/event/qvdServerFailOver  HTTP/1.1", nullptr},
        {"event in session", [] { rvntool::WEBLOG_event_in_session(1, 2, 11, 7); },
         "GET /1/session/event/7?confID=2&protocolType=video  HTTP/1.1", nullptr},
        {"top cb join", [] { rvntool::WEBLOG_subcb_join_conf(1, 2, "cb.host"); },
         "GET /1/topcb/conference/join?confID=2&cbIP=cb.host  HTTP/1.1", nullptr},
        {"cb leave", [] { rvntool::WEBLOG_subcb_leave_conf(1, 2, 0x0A000002u); },
         "GET /1/conference/leave?confID=2&cbIP=10.0.0.2  HTTP/1.1", nullptr},
        {"ra session close",
         [] { rvntool::WEBLOG_ra_session_close(1, 2, 3, 0x01020304u, "h", 0x05060708u, "x y"); },
         "GET /1/ra/sessionClose?connID=2&raHostAppID=3&raServerIP=1.2.3.4&raHostName=h&raHostIP=5.6.7.8  HTTP/1.1",
         "x y"},
        {"recording", [] { rvntool::WEBLOG_rvn_cb_recording_fail(1, 2, 0x7F000001u); },
         "GET /1/rvn/recordingFail?confID=2&cbServerIP=127.0.0.1  HTTP/1.1", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The call must come before the log is read. If it wrote nothing, the previous case's line
        // would be read again; the first two cases share one request, so only their extra tells
        // them apart.
        c.log();
        const std::string line = LastWebLine();
        const std::vector<std::string> m = Match(line);
        ASSERT_FALSE(m.empty()) << line;
        EXPECT_EQ(c.request, m[9]);
        EXPECT_EQ(c.extra ? c.extra : "<none>", m[11]);
    }
}

// The words are compared byte for byte, trailing tab included. Unknown protocols and reasons carry
// their number in the text, while an unknown event gets a fixed word.
TEST(WebLog, CodeWords)
{
    EXPECT_STREQ("unkown_misc_event", rvntool::getConfMiscDesc(9));
    EXPECT_STREQ("MTG_ZONE_STARTEDmeetingZoneStarted", rvntool::getConfMiscDesc(0));
    EXPECT_STREQ("unkown_app_protocol_3", rvntool::getAppProtocolDesc(3));
    EXPECT_STREQ("rvn2", rvntool::getAppProtocolDesc(50));
    EXPECT_STREQ("unkown_reason_0", rvntool::getSessionReason(0));
    EXPECT_STREQ("protocolIncorrect\t", rvntool::getSessionReason(78));
}

// The 9000-character name alone passes the limit, so the closing quote, the tail and the extra "x"
// are lost. Such a line no longer fits the access-log pattern, hence only its length is checked:
// 8128 - 17 = 8111.
TEST(WebLog, LongRequestsAreCut)
{
    const std::string name(9000, 'n');
    rvntool::WEBLOG_parpare_conf(1, 2, 3, name.c_str(), "x");
    const std::string line = LastWebLine();
    // The line builder keeps 8128 characters, "web_trace_string:" included.
    EXPECT_EQ(8128u - std::string("web_trace_string:").size(), line.size());
}

}  // namespace
