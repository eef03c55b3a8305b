// The tool's trace files: names, level routing, switches, the instance's own
// configuration file, size rotation and the change of day. The runs that
// need a process of their own start this program again through a link
// named like a second tool instance.
#include "tools/converter/rl/T120Trace.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/converter/rl/tests/RlTestHome.h"

namespace {

using rltest::FilesStartingWith;
using rltest::ReadText;
using rltest::WriteText;

// Inside the program's home, which goes with it; below its folder a further
// path of folders up to deeper characters when that is longer.
std::string ChildHome(const std::string& torva2_cfg, const std::string& prefix = "child_", size_t deeper = 0)
{
    std::string home = rltest::Home() + "/" + prefix + "XXXXXX";
    EXPECT_NE(nullptr, mkdtemp(&home[0]));
    while (home.size() < deeper) {
        home += "/" + std::string(std::min<size_t>(200, deeper - home.size() - 1), 'd');
        EXPECT_EQ(0, mkdir(home.c_str(), 0700)) << home;
    }
    mkdir((home + "/logs").c_str(), 0700);
    mkdir((home + "/conf").c_str(), 0700);
    // The instance reads torva-2.cfg: the plain file would switch it all off.
    WriteText(home + "/conf/torva.cfg", "[Trace]\nEnable=FALSE\n");
    WriteText(home + "/conf/torva-2.cfg", torva2_cfg);
    return home;
}

int RunInstance2(const std::string& home, const std::string& mode)
{
    return rltest::RunChild("rvntool-2",
                            "TORVA_MS_HOME=" + home + " RL_CHILD_HOME=" + home + " RL_CHILD_MODE=" + mode,
                            "T120TraceChild.DISABLED_Run");
}

// The header's offset points at the marker; a file written once ends there,
// a reused one may still hold older text behind it.
void ExpectHeaderAtMarker(const std::string& text, bool ends_there = true)
{
    ASSERT_GE(text.size(), 32u);
    EXPECT_EQ('\n', text[31]);
    const std::string marker = rvntool::kTraceMarker;
    const size_t offset = static_cast<size_t>(std::strtol(text.substr(0, 31).c_str(), nullptr, 10));
    EXPECT_EQ(marker, text.substr(offset, marker.size()));
    if (ends_there) {
        EXPECT_EQ(offset + marker.size(), text.size());
    }
}

std::string Body(const std::string& text)
{
    const long offset = std::strtol(text.substr(0, 31).c_str(), nullptr, 10);
    return text.substr(32, static_cast<size_t>(offset) - 32);
}

struct Found {
    std::string info, warning, error;
    size_t others;
};

Found ReadLevels(const std::string& home, const std::string& date)
{
    const std::string logs = home + "/logs";
    Found f;
    auto one = [&](const char* kind) {
        const auto names = FilesStartingWith(logs, std::string("rvntool-2_") + kind + "_" + date + "_0.");
        EXPECT_EQ(1u, names.size()) << kind;
        return names.empty() ? std::string() : ReadText(logs + "/" + names[0]);
    };
    f.info = one("info");
    f.warning = one("warning");
    f.error = one("error");
    f.others = FilesStartingWith(logs, "rvntool-2_web").size() + FilesStartingWith(logs, "rvntool-2_analysis").size() +
               FilesStartingWith(logs, "rvntool-2_resip").size();
    return f;
}

TEST(T120Trace, LevelsReachTheirFilesAndTheInstanceReadsItsOwnConfig)
{
    const std::string home = ChildHome("[Trace]\nFlushPerLines=1\nrvntool-2.Func=TRUE\n");
    ASSERT_EQ(0, RunInstance2(home, "levels"));
    const Found f = ReadLevels(home, rltest::Today());
    EXPECT_EQ(0u, f.others);

    struct Case {
        const char* text;
        bool info, warning, error;
    } const kCases[] = {
        {"Error:err-line", true, true, true},   {"Warning:warn-line", true, true, false},
        {"Info:info-line", true, false, false}, {"Func:func-line", true, false, false},
        {"pdu-line", false, false, false},      {"Weblog:weblog-line", false, false, false},
        {"Info:web_trace_string:weblog-line", true, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.info, f.info.find(c.text) != std::string::npos);
        EXPECT_EQ(c.warning, f.warning.find(c.text) != std::string::npos);
        EXPECT_EQ(c.error, f.error.find(c.text) != std::string::npos);
    }
    ExpectHeaderAtMarker(f.info);
    // "[MM/DD/YYYY hh:mm:ss.mmm pid=N tid=N] Error:err-line"
    const std::string first = Body(f.error);
    EXPECT_EQ('[', first[0]);
    EXPECT_NE(std::string::npos, first.find(" pid="));
    EXPECT_NE(std::string::npos, first.find("] Error:err-line\n"));
    struct stat st;
    const std::string info_name = home + "/logs/" + FilesStartingWith(home + "/logs", "rvntool-2_info")[0];
    ASSERT_EQ(0, stat(info_name.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
}

TEST(T120Trace, EnableFalseStopsEveryLine)
{
    const std::string home = ChildHome("[Trace]\nFlushPerLines=1\nEnable=false\n");
    ASSERT_EQ(0, RunInstance2(home, "levels"));
    const Found f = ReadLevels(home, rltest::Today());
    EXPECT_EQ(std::string::npos, f.info.find("err-line"));
    EXPECT_EQ(32u, f.info.size()) << "only the header stays";
    EXPECT_EQ(32u, f.error.size());
}

TEST(T120Trace, FullFilesRotateThroughTenNumbers)
{
    const std::string home = ChildHome("[Trace]\nFlushPerLines=1\nrvntool-2=2048\n");
    ASSERT_EQ(0, RunInstance2(home, "rotate"));
    const std::string logs = home + "/logs";
    const auto names = FilesStartingWith(logs, "rvntool-2_info_" + rltest::Today() + "_");
    ASSERT_EQ(10u, names.size());
    int restarted = 0;
    for (const std::string& name : names) {
        const std::string text = ReadText(logs + "/" + name);
        SCOPED_TRACE(name);
        // A file opened again restarts at byte 32 and keeps its older text
        // until a line comes; only the file opened last can be left so.
        if (std::strtol(text.substr(0, 31).c_str(), nullptr, 10) == 32 && text.size() > 32 &&
            text.compare(32, std::strlen(rvntool::kTraceMarker), rvntool::kTraceMarker) != 0)
            ++restarted;
        else
            ExpectHeaderAtMarker(text, false);
        // Cut where the limit was passed: the offset went at most one line
        // beyond it before one more line and the marker were written.
        size_t longest = 0;
        for (size_t at = 32, end; at < text.size(); at = end + 1) {
            end = std::min(text.find('\n', at), text.size());
            longest = std::max(longest, end + 1 - at);
        }
        EXPECT_LE(text.size(), 2048u + 2 * longest + std::strlen(rvntool::kTraceMarker));
    }
    EXPECT_LE(restarted, 1);
    // Number 0 was reused once the numbers wrapped: its first line is no
    // longer the first line written.
    const std::string first_file = Body(ReadText(logs + "/" + names[0]));
    EXPECT_EQ(std::string::npos, first_file.find("line 000 ")) << first_file.substr(0, 200);
    EXPECT_NE(std::string::npos, ReadText(logs + "/" + names[1]).find("line "));
}

TEST(T120Trace, TheFirstLineOfANewDayStillGoesToTheOldFile)
{
    const std::string home = ChildHome("[Trace]\nFlushPerLines=1\n");
    ASSERT_EQ(0, RunInstance2(home, "midnight"));
    const std::string logs = home + "/logs";
    const auto old_day = FilesStartingWith(logs, "rvntool-2_info_06152030_0.");
    const auto new_day = FilesStartingWith(logs, "rvntool-2_info_06162030_0.");
    ASSERT_EQ(1u, old_day.size());
    ASSERT_EQ(1u, new_day.size());
    const std::string old_text = Body(ReadText(logs + "/" + old_day[0]));
    const std::string new_text = Body(ReadText(logs + "/" + new_day[0]));
    EXPECT_NE(std::string::npos, old_text.find("before-midnight"));
    EXPECT_NE(std::string::npos, old_text.find("first-after"));
    EXPECT_EQ(std::string::npos, new_text.find("first-after"));
    EXPECT_NE(std::string::npos, new_text.find("second-after"));
    EXPECT_NE(std::string::npos, new_text.find("[06/16/2030 00:00:01."));
}

// A file closed at the change of day and not opened again, its level since
// switched off, leaves its handle empty: the kinds' checks after the reload
// and a line once the level is back on touch no closed file (the analysis
// file is opened only under a path naming "trvcb").
TEST(T120Trace, FileClosedAndNotReopenedLeavesNoHandle)
{
    const std::string home = ChildHome("[Trace]\nFlushPerLines=1\n", "trvcb_");
    ASSERT_EQ(0, RunInstance2(home, "analysis-off"));
    const std::string logs = home + "/logs";
    const auto old_day = FilesStartingWith(logs, "rvntool-2_analysis_06152030_");
    ASSERT_EQ(1u, old_day.size());
    const std::string text = ReadText(logs + "/" + old_day[0]);
    EXPECT_NE(std::string::npos, text.find("analysis-on"));
    EXPECT_EQ(std::string::npos, text.find("analysis-after"));
    EXPECT_TRUE(FilesStartingWith(logs, "rvntool-2_analysis_06162030_").empty());
}

// A trace file's path that does not fit its 511 characters names no file:
// cut, it would lose the sequence number and process id that keep the
// files of every kind, turn and process apart. A home of 490 characters
// leaves the configuration file room and the trace files none.
TEST(T120Trace, PathsPastTheirRoomWriteNoFile)
{
    const std::string home = ChildHome("[Trace]\nFlushPerLines=1\n", "long_", 490);
    ASSERT_EQ(490u, home.size());
    ASSERT_EQ(0, RunInstance2(home, "levels"));
    // Other libraries' logs of the child are not the trace's.
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (entry.is_regular_file() && entry.path().filename().string().rfind("rvntool", 0) == 0)
            written.push_back(entry.path().string().substr(home.size()));
    }
    EXPECT_EQ(std::vector<std::string>{}, written);
}

TEST(T120Trace, LevelsOutsideTheTableAreRefused)
{
    EXPECT_TRUE(rvntool::T120_Trace_Helper::is_trace_enable(0));
    EXPECT_FALSE(rvntool::T120_Trace_Helper::is_trace_enable(33));
    EXPECT_FALSE(rvntool::T120_Trace_Helper::is_trace_enable(22));
}

TEST(T120TraceFile, BufferedLinesHeaderAndMarker)
{
    rvntool::T120_Trace::instance();
    const std::string path = rltest::Home() + "/buffered.log";
    void* h = rvntool::T120_Open_Trace_Dev(path.c_str(), 0, false);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(h, rvntool::T120_Open_Trace_Dev(path.c_str(), 5000, false)) << "same name, same handle";
    EXPECT_EQ(std::string("32") + std::string(29, ' ') + "\n", ReadText(path));
    for (int i = 0; i < 99; ++i)
        rvntool::T120_Write_Trace_Dev(h, "Log", "Info", "buffered");
    EXPECT_EQ(32u, ReadText(path).size()) << "99 lines wait in the buffer";
    rvntool::T120_Write_Trace_Dev(h, "Log", "Info", "buffered");
    const std::string text = ReadText(path);
    ExpectHeaderAtMarker(text);
    EXPECT_EQ(100u, static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) - 3);

    // A filtered description is not written.
    const char* const patterns[] = {"^Sec"};
    ASSERT_EQ(0, rvntool::regex_load_pattern(patterns, 1));
    rvntool::T120_Refresh_Settings(0, 1);
    rvntool::T120_Write_Trace_Dev(h, "Log", "Secret", "hidden");
    rvntool::T120_Write_Trace_Dev(h, "Log", "Info", "shown");
    ASSERT_EQ(0, rvntool::regex_load_pattern(nullptr, 0));
    const std::string after = ReadText(path);
    EXPECT_EQ(std::string::npos, after.find("hidden"));
    EXPECT_NE(std::string::npos, after.find("Info:shown"));
    const char* const bad[] = {"ok", "("};
    EXPECT_EQ(-1, rvntool::regex_load_pattern(bad, 2));
    EXPECT_EQ(-1, rvntool::regex_match("ok"));

    rvntool::T120_Close_Trace_Dev(h);
    rvntool::T120_Close_Trace_Dev(h);
    rvntool::T120_Refresh_Settings(0, 1);
}

// Lines collect in a buffer of 8 KiB each: the count per flush is capped at
// 10000 (a larger one would ask for gigabytes, or wrap the buffer's size),
// and one below 1 gives the default 100.
TEST(T120TraceFile, FlushCountIsCapped)
{
    const std::string path = rltest::Home() + "/flush_cap.log";
    rvntool::Trace_File file(path.c_str(), 0, false);
    const struct {
        int32_t lines;
        int32_t kept;
    } kCases[] = {{500, 500}, {10000, 10000}, {10001, 10000}, {0x7FFFFFFF, 10000}, {0, 100}, {-3, 100}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(1, file.refresh_settings(0, c.lines));
        EXPECT_EQ(c.kept, file.m_nFlushFreq);
    }
    file.write("Log", "Info", "still writes");
    file.flush_buffer();
    EXPECT_NE(std::string::npos, ReadText(path).find("Info:still writes"));
}

TEST(T120TraceFile, SharedFileWrapsAtItsLimit)
{
    const std::string path = rltest::Home() + "/shared.log";
    void* h = rvntool::T120_Open_Trace_Dev(path.c_str(), 400, true);
    auto line = [](int i) { return "Info:shared line " + std::to_string(i) + "\n"; };
    // A line is about 65 bytes, its length with the thread's id: the line
    // that finds the offset at or beyond 400 starts again behind the header.
    int wrapped = -1;
    for (int i = 0; i < 20 && wrapped < 0; ++i) {
        rvntool::T120_Write_Trace_Dev(h, "Log", "Info", ("shared line " + std::to_string(i)).c_str());
        const std::string body = Body(ReadText(path));
        if (i > 0 && body.find(line(i)) != std::string::npos && body.find(line(i)) < body.find('\n'))
            wrapped = i;
    }
    ASSERT_GE(wrapped, 4) << "the body wraps once past 400 bytes, not before";
    rvntool::T120_Write_Trace_Dev(h, "Log", "Info", ("shared line " + std::to_string(wrapped + 1)).c_str());
    const std::string text = ReadText(path);
    ExpectHeaderAtMarker(text, false);
    // The lines after the limit start again behind the header.
    EXPECT_EQ(0u, Body(text).find("[")) << Body(text);
    EXPECT_NE(std::string::npos, Body(text).find(line(wrapped)));
    EXPECT_NE(std::string::npos, Body(text).find(line(wrapped + 1)));
    EXPECT_EQ(std::string::npos, Body(text).find("shared line 0"));
    rvntool::T120_Close_Trace_Dev(h);
}

TEST(T120TraceFormator, HexOnceAndTextCut)
{
    char buf[128];
    rvntool::T120_Trace::Text_Formator f(buf, sizeof(buf));
    f << rvntool::T120_Trace::hex << 255 << 255 << static_cast<char>(65) << static_cast<const char*>(nullptr);
    EXPECT_STREQ("ff25565", static_cast<char*>(f));
    f.reset();
    f << std::string(200, 'x').c_str();
    EXPECT_EQ(64u, std::string(static_cast<char*>(f)).size());
}

void FixedClock(timeval* now);
time_t g_fixed = 0;
void FixedClock(timeval* now)
{
    now->tv_sec = g_fixed;
    now->tv_usec = 0;
}

time_t LocalTime(int year, int mon, int day, int h, int m, int s)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return mktime(&t);
}

// What the second instance does, run only through RunInstance2.
TEST(T120TraceChild, DISABLED_Run)
{
    const std::string mode = std::getenv("RL_CHILD_MODE") ? std::getenv("RL_CHILD_MODE") : "";
    if (mode == "levels") {
        T120_TOOL_TRACE(0, "err-line");
        T120_TOOL_TRACE(10, "warn-line");
        T120_TOOL_TRACE(20, "info-line");
        T120_TOOL_TRACE(22, "pdu-line");
        T120_TOOL_TRACE(23, "func-line");
        rvntool::T120_Trace::instance()->web_trace_string("weblog-line");
    } else if (mode == "rotate") {
        char line[64];
        for (int i = 0; i < 400; ++i) {
            std::snprintf(line, sizeof(line), "line %03d %s", i, std::string(40, 'r').c_str());
            T120_TOOL_TRACE(20, line);
        }
    } else if (mode == "midnight") {
        g_fixed = LocalTime(2030, 6, 15, 23, 59, 59);
        rvntool::T120_Trace::set_clock(FixedClock);
        T120_TOOL_TRACE(20, "before-midnight");
        g_fixed = LocalTime(2030, 6, 16, 0, 0, 1);
        T120_TOOL_TRACE(20, "first-after");
        T120_TOOL_TRACE(20, "second-after");
    } else if (mode == "analysis-off") {
        const std::string cfg = std::string(std::getenv("RL_CHILD_HOME")) + "/conf/torva-2.cfg";
        g_fixed = LocalTime(2030, 6, 15, 12, 0, 0);
        rvntool::T120_Trace::set_clock(FixedClock);
        T120_TOOL_TRACE(31, "analysis-on");
        WriteText(cfg, "[Trace]\nFlushPerLines=1\nrvntool-2.Analysis=FALSE\n");
        rvntool::refresh_trace_config();
        g_fixed = LocalTime(2030, 6, 16, 12, 0, 0);
        T120_TOOL_TRACE(20, "next-day");
        WriteText(cfg, "[Trace]\nFlushPerLines=1\nrvntool-2.Analysis=TRUE\n");
        rvntool::refresh_trace_config();
        T120_TOOL_TRACE(31, "analysis-after");
    }
}

}  // namespace
