// The reader's own runtime: bounded timer walks, the text circular trace
// file read back byte by byte, and the pausable clock on an injected tick.
#include "t120/ArmRuntimeClock.h"
#include "t120/ArmRuntimePoll.h"
#include "t120/ArmRuntimeSocket.h"
#include "t120/ArmRuntimeSync.h"
#include "t120/ArmRuntimeTimer.h"
#include "t120/ArmRuntimeTrace.h"

#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the runtime against real files, sockets and signals, while the clock and timer tests run
// on a tick held in this variable, which tests step by hand and CountingObject advances to imitate
// slow callbacks. Trace tests read the file back after each write; socket tests note the log's
// write offset before a call and look for new text from there on. The poll tests run a loop that
// ends itself after a set number of passes. Tick source, pause ticks, pattern filter and
// configuration are shared by the whole process, so a test that changes them has to put them back.
uint32_t g_now = 0;

uint32_t FakeTick()
{
    return g_now;
}

// ---------------------------------------------------------------- clock

struct ClockCase {
    const char* name;
    // All in ticks. A pause of 0 skips both calls and a resume of 0 leaves the clock paused;
    // expect is the elapsed time from start to now.
    uint32_t start, pause, resume, now, expect;
};

// Only the part of a pause that overlaps the measured span is deducted: start 2500 with a pause
// from 2000 to 3000 loses 500 of its 2500 ticks. Across the wrap the span is 0x2000 and the pause
// 0xA00, both by unsigned subtraction. In the last row the pause of 500 is not deducted at all.
const ClockCase kClockCases[] = {
    {"pause inside", 1000, 2000, 3000, 5000, 3000},
    {"start inside pause", 2500, 2000, 3000, 5000, 2000},
    {"no pause", 1000, 0, 0, 5000, 4000},
    {"start after now", 6000, 0, 0, 5000, 0},
    {"pause before start", 4000, 2000, 3000, 5000, 1000},
    {"still paused", 1000, 2000, 0, 5000, 1000},
    {"across the wrap", 0xFFFFF000u, 0xFFFFF800u, 0x200u, 0x1000u, 0x2000u - 0xA00u},
    {"pause a day away is forgotten", 1000, 1000u + 86400000u, 1000u + 86400500u, 1000u + 86401000u,
     86401000u},
};

TEST(ArmClock, ElapsedLessPause)
{
    rvnarm::SetClockTickSource(FakeTick);
    for (const ClockCase& c : kClockCases) {
        SCOPED_TRACE(c.name);
        // The pause lives in globals, so each case clears what the one before it left.
        rvnarm::g_dwPauseTick = 0;
        rvnarm::g_dwResumeTick = 0;
        if (c.pause) {
            g_now = c.pause;
            rvnarm::PauseTimeTick();
            if (c.resume) {
                g_now = c.resume;
                rvnarm::ResumeTimeTick();
            }
        }
        g_now = c.now;
        EXPECT_EQ(c.expect, rvnarm::CalcTimeElapse(c.start));
    }
    // Drops the injected tick, so that later users of the clock do not run on g_now.
    rvnarm::SetClockTickSource(nullptr);
}

// A pause resumed at the very same tick has no length, and both globals must go back to 0, the
// state that means no pause.
TEST(ArmClock, ResumeNotLaterClearsPause)
{
    rvnarm::SetClockTickSource(FakeTick);
    g_now = 2000;
    rvnarm::PauseTimeTick();
    rvnarm::ResumeTimeTick();
    EXPECT_EQ(0u, rvnarm::g_dwPauseTick);
    EXPECT_EQ(0u, rvnarm::g_dwResumeTick);
    rvnarm::SetClockTickSource(nullptr);
}

// ---------------------------------------------------------------- timers

class CountingObject : public COXTimerObject {
public:
    int OnTick() override
    {
        ++m_nTicks;
        g_now += m_dwCost;  // the callback "takes" this long
        return 1;
    }
    // Keeps the count of firings still to come, as the manager passes it, so a test can check both
    // how often and in what order a time-out fired.
    int OnTimeOut(OXDWORD dwId, OXDWORD dwLeft) override
    {
        m_vecLeft.push_back(dwLeft);
        m_dwLastId = dwId;
        return 1;
    }
    int m_nTicks = 0;
    // Milliseconds that each OnTick adds to g_now; 0 makes the callback take no time.
    uint32_t m_dwCost = 0;
    OXDWORD m_dwLastId = 0;
    std::vector<OXDWORD> m_vecLeft;
};

// A time-out with a count of 2 reports 1 and then 0 firings left, and is gone after that.
TEST(ArmTimerMgr, CountedTimeOutFiresThenDies)
{
    g_now = 10000;
    CountingObject obj;  // outlives the manager's items
    rvnarm::COXTimerMgr mgr;
    mgr.SetTickSource(FakeTick);
    ASSERT_TRUE(mgr.SetTimeOut(&obj, 7, 100, 2));
    EXPECT_FALSE(mgr.SetTimeOut(nullptr, 7, 100, 2));
    // No time has passed since the time-out was set, so this walk must not fire it.
    mgr.Tick();
    EXPECT_TRUE(obj.m_vecLeft.empty());
    // Four intervals are offered for two firings; the other two show that the item does not fire
    // again.
    for (int i = 0; i < 4; ++i) {
        g_now += 100;
        mgr.Tick();
    }
    EXPECT_EQ((std::vector<OXDWORD>{1, 0}), obj.m_vecLeft);
    EXPECT_EQ(7u, obj.m_dwLastId);
}

// A count of 0 sets no limit: time-out 2 fires at 10 and again at 20. Killing with an id removes
// that one time-out, killing with the object alone removes the rest.
TEST(ArmTimerMgr, KillStopsTimersAndPending)
{
    g_now = 0;
    CountingObject a, b;
    rvnarm::COXTimerMgr mgr;
    mgr.SetTickSource(FakeTick);
    mgr.SetTimer(&a, 10);
    mgr.SetTimeOut(&b, 1, 10, 0);
    mgr.SetTimeOut(&b, 2, 10, 0);
    mgr.Tick();
    g_now += 10;
    // At tick 10 everything is due: one OnTick for a, and one firing for each of the two time-outs
    // of b.
    mgr.Tick();
    EXPECT_EQ(1, a.m_nTicks);
    EXPECT_EQ(2u, b.m_vecLeft.size());
    mgr.KillTimer(&a);
    mgr.KillTimeOut(&b, 1);
    mgr.SetTimer(&a, 10);  // pending: deleted by the next kill
    mgr.KillTimer(&a);
    g_now += 10;
    // At tick 20 only time-out 2 of b is left, which takes the firings from two to three and makes
    // 2 the last id seen.
    mgr.Tick();
    EXPECT_EQ(1, a.m_nTicks);
    EXPECT_EQ(3u, b.m_vecLeft.size());
    EXPECT_EQ(2u, b.m_dwLastId);
    mgr.KillTimeOut(&b);
    g_now += 10;
    mgr.Tick();
    EXPECT_EQ(3u, b.m_vecLeft.size());
}

// Ten due timers that take 700 ms each do not fit into one walk. The manager must remember where
// it stopped: items 0 to 2 are due again by the second tick, and a walk that began at the front
// each time would never reach the others.
TEST(ArmTimerMgr, SlowListIsServedInTurns)
{
    g_now = 0;
    constexpr int kItems = 10;
    CountingObject objs[kItems];
    rvnarm::COXTimerMgr mgr;
    mgr.SetTickSource(FakeTick);
    for (CountingObject& o : objs) {
        o.m_dwCost = 700;
        mgr.SetTimer(&o, 1);
    }
    g_now += 1;  // every timer is due from the first tick on
    std::vector<int> vecServed;
    for (int round = 0; round < 4; ++round) {
        mgr.Tick();
        int nTotal = 0;
        for (CountingObject& o : objs)
            nTotal += o.m_nTicks;
        // These are running totals, so 3, 6, 9, 12 stands for three callbacks in each tick.
        vecServed.push_back(nTotal);
    }
    // 700 ms each: items start at 0, 700 and 1400 ms into the walk; at 2100
    // the budget is spent, and the next tick starts with the fourth item.
    EXPECT_EQ((std::vector<int>{3, 6, 9, 12}), vecServed);
    const int kExpected[kItems] = {2, 2, 1, 1, 1, 1, 1, 1, 1, 1};  // round 4: items 9, 0, 1
    for (int i = 0; i < kItems; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kExpected[i], objs[i].m_nTicks);
    }
}

// ---------------------------------------------------------------- trace file

std::string ReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes = OXTestReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Builds the first line of a trace file: the write offset, left-aligned and padded to 31
// characters, then a newline. That is 32 bytes for any offset of up to 31 digits, which is why the
// first trace line begins at 32.
std::string Header(long lOffset)
{
    char ach[40];
    std::snprintf(ach, sizeof(ach), "%-31ld\n", lOffset);
    return ach;
}

TEST(ArmTraceFile, NewFileThenOneLine)
{
    const std::string path = OXTestHome() + "/logs/arm_new.log";
    // A file left by an earlier run would be continued instead of created.
    unlink(path.c_str());
    rvnarm::CTraceFile file(path.c_str(), 0, 1);
    ASSERT_TRUE(file.IsOpen());
    // A new file holds nothing but the header, whose offset is the header's own length; the marker
    // comes with the first write.
    EXPECT_EQ("32                             \n", ReadAll(path));
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);

    file.Write("Mod", "Info", "hello");
    const std::string text = ReadAll(path);
    // The search starts at 32 because the header has a newline of its own at index 31.
    const size_t lineEnd = text.find('\n', 32);
    ASSERT_NE(std::string::npos, lineEnd);
    const std::string line = text.substr(32, lineEnd + 1 - 32);
    EXPECT_EQ('[', line[0]);
    EXPECT_NE(std::string::npos, line.find(" pid=" + std::to_string(getpid()) + " tid="));
    // The expected tail is 17 characters long, newline included.
    EXPECT_EQ("] Mod:Info:hello\n", line.substr(line.size() - 17));
    // The offset points behind the line, at the first byte of the marker, which is where the next
    // write begins.
    EXPECT_EQ(Header(32 + static_cast<long>(line.size())), text.substr(0, 32));
    EXPECT_EQ(rvnarm::kArmTraceMarker, text.substr(lineEnd + 1));

    // The next line overwrites the marker; a line without module stands alone.
    file.Write(nullptr, nullptr, "bare");
    const std::string text2 = ReadAll(path);
    EXPECT_NE(std::string::npos, text2.find("] bare\n" + std::string(rvnarm::kArmTraceMarker)));
    // A marker that had not been overwritten would still stand directly before the second line's
    // bracket.
    EXPECT_EQ(std::string::npos, text2.find("Current Trace Point *************************\n\n["));
}

// A file whose first line reads as no offset past the header is written
// from the header on, not over its first line.
TEST(ArmTraceFile, DamagedHeaderRestartsAfterIt)
{
    // One text that is no number and two offsets inside the header; 31 is the largest of those, as
    // 32 is the first valid one.
    for (const char* first : {"x", "0", "31"}) {
        SCOPED_TRACE(first);
        const std::string path = OXTestHome() + "/logs/arm_damaged.log";
        unlink(path.c_str());
        {
            FILE* f = std::fopen(path.c_str(), "w");
            ASSERT_NE(nullptr, f);
            // Padded like a real header, so the old text starts at 32 and must be overwritten from
            // its first byte.
            std::fprintf(f, "%-31s\nold text that is not kept\n", first);
            std::fclose(f);
        }
        rvnarm::CTraceFile file(path.c_str(), 0, 1);
        ASSERT_TRUE(file.IsOpen());
        file.Write("Mod", "Info", "hello");
        const std::string text = ReadAll(path);
        const size_t lineEnd = text.find('\n', 32);
        ASSERT_NE(std::string::npos, lineEnd);
        const std::string line = text.substr(32, lineEnd + 1 - 32);
        EXPECT_EQ('[', line[0]) << text;
        EXPECT_EQ("] Mod:Info:hello\n", line.substr(line.size() - 17));
        EXPECT_EQ(Header(32 + static_cast<long>(line.size())), text.substr(0, 32));
        unlink(path.c_str());
    }
}

TEST(ArmTraceFile, WrapsAtMaximumSize)
{
    const std::string path = OXTestHome() + "/logs/arm_wrap.log";
    unlink(path.c_str());
    rvnarm::CTraceFile file(path.c_str(), 300, 0);
    // Lines until one wraps: how many fit depends on the widths of the
    // process and thread ids in them.
    std::vector<long> offsets;
    size_t wrapAt = 0;
    // Twenty lines are ample: with more than 40 bytes each, seven of them carry the offset from 32
    // past 300.
    for (int i = 0; i < 20 && wrapAt == 0; ++i) {
        char achText[16];
        std::snprintf(achText, sizeof(achText), "line%02d", i);
        file.Write("M", "L", achText);
        offsets.push_back(std::stol(ReadAll(path).substr(0, 31)));
        if (i > 0 && offsets[i] < offsets[i - 1])
            wrapAt = size_t(i);
    }
    // Each line is the same length; the line that finds the offset at 300 or
    // beyond cuts the file there and lands at 32.
    const long lLine = offsets[0] - 32;
    ASSERT_GT(lLine, 40);
    // The checks below look two entries back from the wrap.
    ASSERT_GE(wrapAt, 2u);
    EXPECT_GE(offsets[wrapAt - 1], 300);
    // With lines of 60 bytes the offsets run 92, 152, 212, 272, 332. The fifth line still starts
    // below 300 and may run over it; the sixth finds 332, restarts and leaves 92.
    EXPECT_LT(offsets[wrapAt - 2], 300);
    EXPECT_EQ(32 + lLine, offsets[wrapAt]);
    const std::string text = ReadAll(path);
    // Cutting at the old offset removes the marker that stood there, while older lines beyond the
    // new one stay in the file.
    EXPECT_EQ(static_cast<size_t>(offsets[wrapAt - 1]), text.size()) << "cut at the old offset";
    char achLast[16];
    // The loop index is also the number in the text, so the line that wrapped carries wrapAt.
    std::snprintf(achLast, sizeof(achLast), "line%02zu", wrapAt);
    EXPECT_NE(std::string::npos, text.find("M:L:" + std::string(achLast) + "\n" + rvnarm::kArmTraceMarker));
}

// RegexMatch gives 0 for a match and -1 for none or for null. A line whose level matches is left
// out of the file.
TEST(ArmTraceFile, FilteredLevelKeepsOffset)
{
    const std::string path = OXTestHome() + "/logs/arm_filter.log";
    unlink(path.c_str());
    const char* apsz[] = {"^Debug$", "Verb.*"};
    ASSERT_EQ(0, rvnarm::RegexLoadPattern(apsz, 2));
    EXPECT_EQ(0, rvnarm::RegexMatch("Verbose"));
    EXPECT_EQ(-1, rvnarm::RegexMatch("Info"));
    EXPECT_EQ(-1, rvnarm::RegexMatch(nullptr));
    rvnarm::CTraceFile file(path.c_str(), 0, 0);
    file.Write("M", "Debug", "hidden");
    const std::string text = ReadAll(path);
    // The filtered write still puts the marker at 32, but the offset does not move.
    EXPECT_EQ(Header(32) + rvnarm::kArmTraceMarker, text);

    // One pattern that does not compile rejects the whole set, including the valid one before it.
    const char* apszBad[] = {"ok", "(unclosed"};
    EXPECT_EQ(-1, rvnarm::RegexLoadPattern(apszBad, 2));
    EXPECT_EQ(-1, rvnarm::RegexMatch("ok"));  // the filter is empty again
    // Loading no patterns empties the filter, which the other trace tests share.
    EXPECT_EQ(0, rvnarm::RegexLoadPattern(nullptr, 0));
}

// Opening a path twice gives the same handle, so both users write through one offset. A symbolic
// link is refused, so that the file it points to is not overwritten.
TEST(ArmTraceFile, ManagerSharesPathsAndRefusesLinks)
{
    const std::string path = OXTestHome() + "/logs/arm_mgr.log";
    void* h1 = rvnarm::OXOpenTraceDevice(path.c_str(), 0, 1);
    void* h2 = rvnarm::OXOpenTraceDevice(path.c_str(), 0, 1);
    EXPECT_EQ(h1, h2);
    // A null handle is accepted and the line is dropped.
    rvnarm::OXWriteTraceDevice(nullptr, "M", "L", "nothing");
    rvnarm::OXWriteTraceDevice(h1, "M", "L", "via device");
    EXPECT_NE(std::string::npos, ReadAll(path).find("M:L:via device\n"));

    const std::string target = OXTestHome() + "/logs/arm_target.log";
    const std::string link = OXTestHome() + "/logs/arm_link.log";
    OXTestWriteFile(target, "keep", 4);
    unlink(link.c_str());
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    rvnarm::CTraceFile linked(link.c_str(), 0, 0);
    EXPECT_FALSE(linked.IsOpen());
    // Writing to a file that did not open has no effect; the target must keep its four bytes.
    linked.Write("M", "L", "dropped");
    EXPECT_EQ("keep", ReadAll(target));
}

TEST(ArmTraceFile, FilterFileLoadsLinesAsPatterns)
{
    const std::string filter = OXTestHome() + "/conf/torvaexp.filter";
    // The empty second line matters: taken as a pattern it would match any level and so hide every
    // line.
    const char kText[] = "^Noise$\n\nChat.*\n";
    // The size leaves out the terminating null, which would otherwise end up in the file.
    ASSERT_TRUE(OXTestWriteFile(filter, kText, sizeof(kText) - 1));
    rvnarm::CTraceFileMgr::InitRegFilter();
    EXPECT_EQ(0, rvnarm::RegexMatch("Noise"));
    EXPECT_EQ(0, rvnarm::RegexMatch("Chatter"));
    EXPECT_EQ(-1, rvnarm::RegexMatch("Info"));  // the blank line matches nothing
    char achHome[1024];
    rvnarm::GetFilterHomeDir(achHome, sizeof(achHome));
    EXPECT_EQ(OXTestHome() + "/", achHome);
    unlink(filter.c_str());
    rvnarm::RegexLoadPattern(nullptr, 0);
}

// An assertion is written without module and level, a traced string with both. Level 2 is Warning;
// a number without a table entry writes nothing.
TEST(ArmTraceFile, LogObjectTakesAssertionsAndLevels)
{
    rvnarm::OXAssert("pTimerObject", "armtimer", 42);
    rvnarm::g_logObj.TraceString(2, "careful");
    rvnarm::g_logObj.TraceString(9, "no such level");
    const std::string text = ReadAll(OXTestHome() + "/logs/oxlog.log");
    EXPECT_NE(std::string::npos, text.find("] Assertion (pTimerObject) failed at file armtimer line 42\n"));
    EXPECT_NE(std::string::npos, text.find("] Log:Warning:careful\n"));
    EXPECT_EQ(std::string::npos, text.find("no such level"));
}

// A named object has its file as soon as it is built, named by its sharing,
// and takes its size limit and switches from the configuration.
TEST(ArmTraceObj, OpensItsFileAsBuiltAndTakesItsSettings)
{
    const std::string logs = OXTestHome() + "/logs/";
    const std::string pid = std::to_string(getpid());
    const std::string process = ::CTraceObj2::GetProcessName();
    struct Case {
        const char* name;
        const char* file;
        int shared;
        // The expected path: a shared object uses the file name as it is, a private one adds the
        // process id, and one without a name takes the process name instead.
        std::string path;
    } const kCases[] = {
        {"shared", "arm_obj.log", 1, logs + "arm_obj.log"},
        {"private", "arm_obj.log", 0, logs + "arm_obj.log." + pid},
        {"unnamed", nullptr, 0, logs + process + "." + pid},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        unlink(c.path.c_str());
        // Each table ends with an entry whose name is null.
        TRACE_MAP_ENTRY levels[] = {{0, "Info", 1}, {0, nullptr, 0}};
        rvnarm::CTraceObj2 obj("Obj", levels, c.file, c.shared);
        EXPECT_NE(nullptr, obj.GetHandle());
        EXPECT_EQ(Header(32), ReadAll(c.path)) << "no line traced yet";
        unlink(c.path.c_str());
    }

    const std::string path = logs + "arm_set.log";
    unlink(path.c_str());
    // One key switches a level by object and level name, the other gives the size limit under the
    // file's own name. Both must be in place before the object is built, as the constructor reads
    // them.
    OXTestWriteConfig("[Trace]\nObj.Detail = no\narm_set.log = 2048\n");
    TRACE_MAP_ENTRY levels[] = {{0, "Info", 1}, {1, "Detail", 1}, {0, nullptr, 0}};
    rvnarm::CTraceObj2 obj("Obj", levels, "arm_set.log", 1);
    // The constructor writes the switch into the caller's own table.
    EXPECT_EQ(0, levels[1].m_bEnable);
    obj.TraceString(1, "switched off");
    // Index 2 is the terminating entry and does not count as a level.
    obj.TraceString(2, "no such level");
    obj.TraceString(0, "on");
    std::string text = ReadAll(path);
    EXPECT_NE(std::string::npos, text.find("] Obj:Info:on\n"));
    EXPECT_EQ(std::string::npos, text.find("switched off"));
    EXPECT_EQ(std::string::npos, text.find("no such level"));
    // The ring restarts once the offset has passed the configured size.
    long lMax = 0;
    bool bWrapped = false;
    for (int i = 0; i < 100 && !bWrapped; ++i) {
        obj.TraceString(0, "filling the ring up to its configured size");
        const long lOffset = std::stol(ReadAll(path).substr(0, 31));
        // Compared with the highest offset so far before that is updated; a smaller offset means
        // the ring has restarted.
        bWrapped = lOffset < lMax;
        lMax = std::max(lMax, lOffset);
    }
    EXPECT_TRUE(bWrapped);
    EXPECT_GE(lMax, 2048);
    // The limit is checked before a line is written, so the offset can pass 2048 by at most one
    // line, here under 200 bytes.
    EXPECT_LT(lMax, 2048 + 200);

    OXTestWriteConfig("[Trace]\nEnable = no\n");
    const std::string off = logs + "arm_off.log";
    unlink(off.c_str());
    rvnarm::CTraceObj2 disabled("Obj", levels, "arm_off.log", 1);
    EXPECT_FALSE(disabled.IsEnabled());
    disabled.TraceString(0, "nothing");
    // A disabled object still creates its file, but unlike a filtered line it does not even write
    // the marker.
    EXPECT_EQ(Header(32), ReadAll(off));
    OXTestWriteConfig("");
    unlink(path.c_str());
    unlink(off.c_str());
}

// Checks the file format against a second reader, the Python script, which must find the same
// offset and the same two lines.
TEST(ArmTraceFile, PythonReaderAgrees)
{
    const std::string path = OXTestHome() + "/logs/arm_py.log";
    unlink(path.c_str());
    {
        rvnarm::CTraceFile file(path.c_str(), 0, 1);
        file.Write("Mod", "Error", "first");
        file.Write(nullptr, nullptr, "second");
    }
    std::string out;
    ASSERT_EQ(0, OXTestRun("python3 " + OXTestScript("armtrace_reader.py") + " " + path, &out)) << out;
    const long lSize = static_cast<long>(ReadAll(path).size());
    // After the last write the marker ends the file, so the offset is the file size less the
    // marker's length.
    const long lOffset = lSize - static_cast<long>(std::strlen(rvnarm::kArmTraceMarker));
    EXPECT_EQ("offset " + std::to_string(lOffset) + "\nMod:Error:first\nsecond\n", out);
}

TEST(ArmSemaphore, UnnamedCounts)
{
    rvnarm::COXProcessSemaphore sem;
    EXPECT_FALSE(sem.WaitSemaphore(0, nullptr, 0));  // not created
    ASSERT_TRUE(sem.Create(1, 5, "ignored"));
    EXPECT_TRUE(sem.WaitSemaphore(0, nullptr, 0));
    // Gives back what the first wait took, so that the second finds the count above zero; a
    // time-out of 0 would otherwise fail at once.
    sem.ReleaseSemaphore();
    EXPECT_TRUE(sem.WaitSemaphore(0, nullptr, 0));
}

// ---------------------------------------------------------------- sockets

// The "Log" object's file and its write offset, which moves with each line.
std::string LogText()
{
    return ReadAll(OXTestHome() + "/logs/oxlog.log");
}

// Reads the number from the header; std::stol stops at the padding. Taken before a call, it marks
// where that call's line will start, and if it has not moved, nothing was logged.
long LogOffset()
{
    return std::stol(LogText().substr(0, 31));
}

// Two connected stream sockets, closed at the end of the scope. A test that closes an end itself
// must set it to -1, or the destructor would close that number a second time, when it may already
// belong to another descriptor.
struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd); }
    ~SocketPair()
    {
        for (int f : fd) {
            if (f >= 0)
                close(f);
        }
    }
    // A copy would close the same two descriptors again.
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
};

// Each failure worth telling is a line of the "Log" object naming its
// error; "nothing now" gives 0 and a closed pipe -1, both without a line.
TEST(ArmSocket, FailuresAreToldByName)
{
    char buf[8] = {};
    // Reset: the peer went with bytes it had not read.
    SocketPair reset;
    ASSERT_EQ(1, send(reset.fd[0], "x", 1, 0));
    close(reset.fd[1]);
    reset.fd[1] = -1;
    // A valid descriptor that is not a socket, for the ENOTSOCK case.
    const int nFile = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(nFile, 0);
    SocketPair idle;
    ASSERT_EQ(0, fcntl(idle.fd[0], F_SETFL, O_NONBLOCK));
    SocketPair full;
    ASSERT_EQ(0, fcntl(full.fd[0], F_SETFL, O_NONBLOCK));
    const std::vector<char> chunk(4096, 'f');
    // Sends until the non-blocking socket takes no more; nobody reads the other end, so it stays
    // full.
    while (send(full.fd[0], chunk.data(), chunk.size(), 0) > 0) {
    }
    const int nLoose = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(nLoose, 0);
    // This error is expected by its number, not by name as the others are.
    const std::string strNotConnected = "] Socket send() returns error : " + std::to_string(ENOTCONN) + "\n";
    SocketPair closed;
    close(closed.fd[1]);
    closed.fd[1] = -1;
    // The sends on a loose or closed socket pass MSG_NOSIGNAL, since a broken pipe would otherwise
    // raise SIGPIPE and end the test process.
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
        const char* line;  // null: none
    } const kCases[] = {
        {"receive without a descriptor", [&] { return rvnarm::SockRecv(-1, buf, 4, 0); }, -1,
         "] Socket recv() returns error EBADF\n"},
        {"send without a descriptor", [&] { return rvnarm::SockSend(-1, buf, 4, 0); }, -1,
         "] Socket send() returns error EBADF\n"},
        {"receive from a peer gone with bytes unread", [&] { return rvnarm::SockRecv(reset.fd[0], buf, 4, 0); }, -1,
         "] Socket recv() returns error ECONNRESET\n"},
        {"send into a file", [&] { return rvnarm::SockSend(nFile, buf, 4, 0); }, -1,
         "] Socket send() returns error ENOTSOCK\n"},
        {"send on a socket not connected", [&] { return rvnarm::SockSend(nLoose, buf, 4, MSG_NOSIGNAL); }, -1,
         strNotConnected.c_str()},
        {"nothing to receive now", [&] { return rvnarm::SockRecv(idle.fd[0], buf, 4, 0); }, 0, nullptr},
        {"no room to send now", [&] { return rvnarm::SockSend(full.fd[0], buf, 4, 0); }, 0, nullptr},
        {"send to a peer gone", [&] { return rvnarm::SockSend(closed.fd[0], buf, 4, MSG_NOSIGNAL); }, -1, nullptr},
        {"a negative size", [&] { return rvnarm::SockRecv(idle.fd[0], buf, -1, 0); }, -1, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const long lBefore = LogOffset();
        EXPECT_EQ(c.result, c.call());
        if (c.line) {
            // Searching from the old offset keeps an equal line from an earlier case from
            // counting.
            EXPECT_NE(std::string::npos, LogText().find(c.line, static_cast<size_t>(lBefore)));
        } else {
            EXPECT_EQ(lBefore, LogOffset());
        }
    }
    close(nFile);
    close(nLoose);

    // Starts at 7 so that the 0 expected next can only come from the call, which returns 0 and
    // clears the value even for a bad descriptor.
    uint32_t dwValue = 7;
    EXPECT_EQ(0, rvnarm::SockIOCtl(-1, FIONREAD, &dwValue));
    EXPECT_EQ(0u, dwValue);
    SocketPair pending;
    ASSERT_EQ(3, send(pending.fd[1], "abc", 3, 0));
    EXPECT_EQ(0, rvnarm::SockIOCtl(pending.fd[0], FIONREAD, &dwValue));
    EXPECT_EQ(3u, dwValue);
}

// Changed in the signal handler and read by the test, hence volatile sig_atomic_t.
volatile sig_atomic_t g_alarms = 0;

// Interrupts a waiting call every few milliseconds, 50 times at the most.
void OnAlarm(int)
{
    if (++g_alarms >= 50) {
        itimerval off = {};
        setitimer(ITIMER_REAL, &off, nullptr);
    }
}

// A call interrupted four times gives up with 0 and says so at the info
// level; without that bound it would wait out the socket's time-out.
TEST(ArmSocket, FourInterruptionsEndTheCall)
{
    SocketPair recvPair;
    SocketPair sendPair;
    // Non-blocking only while the buffer is being filled; blocking mode is restored afterwards,
    // because the send under test has to wait to be interrupted.
    ASSERT_EQ(0, fcntl(sendPair.fd[0], F_SETFL, O_NONBLOCK));
    const std::vector<char> chunk(4096, 'f');
    while (send(sendPair.fd[0], chunk.data(), chunk.size(), 0) > 0) {
    }
    ASSERT_EQ(0, fcntl(sendPair.fd[0], F_SETFL, 0));
    const timeval bound = {2, 0};
    for (int fd : {recvPair.fd[0], sendPair.fd[0]}) {
        ASSERT_EQ(0, setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound));
        ASSERT_EQ(0, setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound));
    }
    char buf[8] = {};
    struct Case {
        const char* name;
        std::function<int()> call;
        const char* line;
    } const kCases[] = {
        {"receive", [&] { return rvnarm::SockRecv(recvPair.fd[0], buf, 4, 0); },
         "] Log:Info:Interrupted too many times in SockRecv()\n"},
        {"send", [&] { return rvnarm::SockSend(sendPair.fd[0], buf, 4, 0); },
         "] Log:Info:Interrupted too many times in SockSend()\n"},
    };
    struct sigaction action = {};
    action.sa_handler = OnAlarm;  // no SA_RESTART: the wait ends with EINTR
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(0, sigaction(SIGALRM, &action, &previous));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const long lBefore = LogOffset();
        g_alarms = 0;
        // The first alarm comes after 5 ms and the next ones every 5 ms, so four interruptions
        // take about 20 ms, far less than the two-second time-out.
        const itimerval every = {{0, 5000}, {0, 5000}};
        setitimer(ITIMER_REAL, &every, nullptr);
        EXPECT_EQ(0, c.call());
        const itimerval off = {};
        // Stops the alarms before the log is read, so they cannot interrupt that as well.
        setitimer(ITIMER_REAL, &off, nullptr);
        EXPECT_GE(g_alarms, 4);
        // A count of 50 would mean that the call outlasted all the alarms and ended in some other
        // way.
        EXPECT_LT(g_alarms, 50);
        EXPECT_NE(std::string::npos, LogText().find(c.line, static_cast<size_t>(lBefore)));
    }
    sigaction(SIGALRM, &previous, nullptr);
}

// ---------------------------------------------------------------- poll loop

// Records the events it is called with; wants what it is given.
struct RecordingObject : COXPollableObject {
    RecordingObject(int fd, OXDWORD dwOptions) : COXPollableObject(fd), m_dwOptions(dwOptions) {}
    OXDWORD GetPollOption() override { return m_dwOptions; }
    void OnPollEvent(OXDWORD dwEvents) override { events.push_back(dwEvents); }
    OXDWORD m_dwOptions;
    std::vector<OXDWORD> events;
};

// Ends after a number of passes; before each, a hook may queue changes.
struct CountedLoop : rvnarm::COXPollApp {
    int passes = 0;
    int idles = 0;
    int limit = 1;
    std::function<void(int)> beforePass;
    void OnPollIdle() override { ++idles; }
    // The limit is tested first, so exactly that many passes run and the hook is not called for
    // the check that ends the loop. The hook gets the pass number counted from 0.
    bool CheckExit(int& nExitCode) override
    {
        if (passes == limit) {
            nExitCode = 7;
            return true;
        }
        if (beforePass)
            beforePass(passes);
        ++passes;
        return false;
    }
};

TEST(ArmPollApp, EveryPassIdlesPollsWithoutWaitingAndSleeps)
{
    SocketPair pair;
    ASSERT_EQ(1, send(pair.fd[1], "r", 1, 0));  // readable on every pass: nothing reads it
    RecordingObject readable(pair.fd[0], POLLIN);
    RecordingObject writeOnly(pair.fd[0], POLLOUT);
    CountedLoop loop;
    // Building a loop registers it as the process's poll application.
    EXPECT_EQ(&loop, rvnarm::OXGetPollApp());
    // Each pass sleeps 20 ms, so five passes take at least the 100 ms checked at the end.
    loop.Initialize(20);
    loop.limit = 5;
    loop.Attach(&readable);
    loop.Attach(&writeOnly);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(7, loop.Run());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(5, loop.idles);
    // One readable event per pass: the unread byte keeps the socket readable.
    EXPECT_EQ(std::vector<OXDWORD>(5, POLLIN), readable.events);
    EXPECT_TRUE(writeOnly.events.empty()) << "an object that wants no readable event is left out";
    // Events came on every pass, and each pass still slept its time-out.
    EXPECT_GE(elapsed, std::chrono::milliseconds(100));
}

// Attach and Detach only queue a change; the loop applies the queue in call order before it polls.
// The order decides the outcome: attach then detach leaves the object out, detach then attach
// keeps it in.
TEST(ArmPollApp, QueuedChangesApplyInCallOrderAtTheNextPass)
{
    SocketPair pair;
    ASSERT_EQ(1, send(pair.fd[1], "r", 1, 0));
    struct Case {
        const char* name;
        bool attachedBefore;
        std::vector<bool> changes;  // true: Attach, false: Detach, queued in one pass
        size_t polled;              // passes that call the object in the next two
    } const kCases[] = {
        {"attached then detached: never polled (its caller may free it)", false, {true, false}, 0},
        {"detached then attached again: stays", true, {false, true}, 2},
        {"detached: gone from the next pass", true, {false}, 0},
        {"attached: polled from the next pass", false, {true}, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingObject object(pair.fd[0], POLLIN);
        CountedLoop loop;
        loop.Initialize(0);
        if (c.attachedBefore)
            loop.Attach(&object);
        // The first pass polls it when it was attached before; the changes
        // queued before the second take effect in it.
        loop.limit = 3;
        loop.beforePass = [&](int pass) {
            if (pass != 1)
                return;
            // Forgets the event of pass 0, so that only the pass that applies the changes and the
            // one after it are counted: 2 if the object is in the list, 0 if not.
            object.events.clear();
            for (bool attach : c.changes) {
                if (attach)
                    loop.Attach(&object);
                else
                    loop.Detach(&object);
            }
        };
        loop.Run();
        EXPECT_EQ(c.polled, object.events.size());
        EXPECT_EQ(c.polled ? 1 : 0, loop.GetWorkListCount());
    }
}

TEST(ArmPollApp, ArraysGrowInStepsOf1024AndTheInstanceIsKnown)
{
    SocketPair pair;
    ASSERT_EQ(1, send(pair.fd[1], "r", 1, 0));
    // Declared outside the loop's scope because the loop holds plain pointers to these objects and
    // must go first.
    std::vector<std::unique_ptr<RecordingObject>> objects;
    {
        CountedLoop loop;
        loop.Initialize(0);
        for (int i = 0; i < 1500; ++i) {
            objects.push_back(std::make_unique<RecordingObject>(pair.fd[0], POLLIN));
            loop.Attach(objects.back().get());
        }
        // Attaching alone allocates nothing; the arrays grow when the running loop applies the
        // queue.
        EXPECT_EQ(0, loop.GetPollHandleCapacity());
        loop.Run();
        // 1500 objects need two steps of 1024.
        EXPECT_EQ(2048, loop.GetPollHandleCapacity());
        // The default limit is one pass, so the first and the last object are each called once,
        // which shows that growing lost neither end.
        EXPECT_EQ(1u, objects.front()->events.size());
        EXPECT_EQ(1u, objects.back()->events.size());
    }
    // The destructor takes the registration back.
    EXPECT_EQ(nullptr, rvnarm::OXGetPollApp());
    // A second instance while one exists is told in the "Log" object's file.
    const long lBefore = LogOffset();
    {
        CountedLoop first;
        CountedLoop second;
        // The newer instance replaces the older one; the failed assertion is logged and does not
        // stop the process.
        EXPECT_EQ(&second, rvnarm::OXGetPollApp());
    }
    EXPECT_NE(std::string::npos, LogText().find("] Assertion (!s_pApp) failed at file ", static_cast<size_t>(lBefore)));
}

}  // namespace
