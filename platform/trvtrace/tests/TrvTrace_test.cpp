// Tests of the trace library stand-in (lines appended to the file the
// environment names) and of the recording double the other tests read.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "testing/CmAllocationCounter.h"

namespace {

// "YYYY-MM-DD hh:mm:ss.mmm " in front of every line of the stand-in.
bool HasStamp(const std::string& line)
{
    // A '0' here stands for any digit and every other character must match itself. The pattern is
    // 24 characters long, which is why the tests read a line's own content from substr(24) on.
    const std::string pattern = "0000-00-00 00:00:00.000 ";
    if (line.size() < pattern.size())
        return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (pattern[i] == '0' ? !digit : line[i] != pattern[i])
            return false;
    }
    return true;
}

// Signatures of the entry points as looked up by name. dlsym gives no type, so these must be kept
// equal to the declarations in TrvTraceEntries.h; calls through EntryFn also lose the compiler's
// printf argument check.
typedef int (*EntryFn)(const char*, const char*, ...);
typedef int (*RawFn)(int, const char*, int, const char*);

// Owns one dlopen reference for its lifetime. A failed load leaves handle null, which the holder
// has to test. Code that closes the handle itself must set it to null, or the destructor closes it
// a second time.
struct Library
{
    explicit Library(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
    // Null when the library did not load or has no such name. Fn must be the function's real type,
    // since the cast checks nothing.
    template <class Fn>
    Fn Get(const char* name) const
    {
        return handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
    }
    void* handle;
};

// Gives each test its own temporary directory and library handle. m_file is only a name at first:
// it comes into being when the library writes a line to it, so a test can also check that nothing
// was created.
class TrvTraceFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "trvtrace.XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer; tmpl holds the real directory name only after this call.
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        m_dir = tmpl;
        m_file = m_dir + "/trace.log";
        // The library was opened when the fixture was constructed, where a fatal assertion is not
        // possible, so the result is checked here.
        ASSERT_NE(m_lib.handle, nullptr) << dlerror();
    }
    void TearDown() override
    {
        // The environment belongs to the whole process; a name left set would send lines of later
        // tests to a removed directory.
        unsetenv("TRVTRACE_FILE");
        std::filesystem::remove_all(m_dir);
    }

    // Opens the file by name at each call, so after a rename or removal it shows the new file. A
    // file that does not exist gives an empty list.
    std::vector<std::string> Lines() const
    {
        std::ifstream in(m_file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    Library m_lib{TRVTRACE_LIBRARY};
    std::string m_dir;
    std::string m_file;
};

TEST_F(TrvTraceFile, AppendsOneStampedLinePerCall)
{
    // The sink calls getenv for every line, so setting the name after the library is loaded is
    // enough.
    ASSERT_EQ(setenv("TRVTRACE_FILE", m_file.c_str(), 1), 0);
    struct Case
    {
        const char* entry;
        const char* level;
    } const kCases[] = {{"TRVERROR2", "ERROR"}, {"TRVWARN2", "WARN"}, {"TRVINFO2", "INFO"}, {"TRVDEBUG2", "DEBUG"}};
    for (const Case& c : kCases) {
        EntryFn fn = m_lib.Get<EntryFn>(c.entry);
        ASSERT_NE(fn, nullptr) << c.entry;
        EXPECT_EQ(fn("UNIX", "%s n=%d", c.entry, 5), 0);
    }
    RawFn raw = m_lib.Get<RawFn>("TRVTRACERAW");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw(2, "", 0, "raw text"), 0);
    EXPECT_EQ(raw(2, "RvnAudio", 0, "module text"), 0);
    // Null module and text become empty strings in TRVTRACERAW, so a line is still written.
    EXPECT_EQ(raw(2, nullptr, 0, nullptr), 0);

    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 7u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kCases[i].entry);
        EXPECT_TRUE(HasStamp(lines[i])) << lines[i];
        EXPECT_EQ(lines[i].substr(24), std::string(kCases[i].level) + " UNIX " + kCases[i].entry + " n=5");
    }
    EXPECT_EQ(lines[4].substr(24), "RAW - raw text");
    // A raw line's module leads its text.
    EXPECT_EQ(lines[5].substr(24), "RAW - RvnAudio: module text");
    // The space after the dash is written before the empty text, so it stays at the end of the
    // line.
    EXPECT_EQ(lines[6].substr(24), "RAW - ");

    struct stat st;
    ASSERT_EQ(stat(m_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Memory running out while a line is made loses that line, and the C entry
// points answer -1 rather than throw; the next line is written.
TEST_F(TrvTraceFile, ALineWithoutMemoryIsLostWithoutThrowing)
{
    ASSERT_EQ(setenv("TRVTRACE_FILE", m_file.c_str(), 1), 0);
    EntryFn info = m_lib.Get<EntryFn>("TRVINFO2");
    RawFn raw = m_lib.Get<RawFn>("TRVTRACERAW");
    // Both functions are looked up beforehand so that only the trace calls themselves run while
    // allocations fail.
    ASSERT_NE(info, nullptr);
    ASSERT_NE(raw, nullptr);
    int rvInfo = 0;
    int rvRaw = 0;
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] {
        rvInfo = info("UNIX", "%s", "lost");
        rvRaw = raw(2, "RvnAudio", 0, "lost too");
    });
    // bFailed shows that an allocation really was refused, so the -1 results come from the
    // exception caught in SinkCaught. The sink builds the whole line before it opens the file, so
    // no partial line is left behind.
    EXPECT_FALSE(run.bThrown);
    EXPECT_TRUE(run.bFailed);
    EXPECT_EQ(rvInfo, -1);
    EXPECT_EQ(rvRaw, -1);
    EXPECT_EQ(info("UNIX", "%s", "kept"), 0);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(24), "INFO UNIX kept");
}

TEST_F(TrvTraceFile, NoVariableNoOutput)
{
    // An unset name and an empty one both make the sink return 0 before it formats or opens
    // anything: tracing turned off is not an error.
    unsetenv("TRVTRACE_FILE");
    EXPECT_EQ(m_lib.Get<EntryFn>("TRVWARN2")("UNIX", "%s", "dropped"), 0);
    ASSERT_EQ(setenv("TRVTRACE_FILE", "", 1), 0);
    EXPECT_EQ(m_lib.Get<EntryFn>("TRVWARN2")("UNIX", "%s", "dropped"), 0);
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

TEST_F(TrvTraceFile, RefusesASymbolicLinkAndFollowsANewName)
{
    const std::string target = m_dir + "/target";
    // The target exists, so an open that followed the link would succeed and the line would show
    // in its size.
    std::ofstream(target) << "";
    ASSERT_EQ(symlink(target.c_str(), m_file.c_str()), 0);
    ASSERT_EQ(setenv("TRVTRACE_FILE", m_file.c_str(), 1), 0);
    EXPECT_EQ(m_lib.Get<EntryFn>("TRVERROR2")("UNIX", "%s", "x"), -1);
    EXPECT_EQ(std::filesystem::file_size(target), 0u);

    const std::string second = m_dir + "/second.log";
    ASSERT_EQ(setenv("TRVTRACE_FILE", second.c_str(), 1), 0);
    EXPECT_EQ(m_lib.Get<EntryFn>("TRVERROR2")("UNIX", "%s", "x"), 0);
    EXPECT_GT(std::filesystem::file_size(second), 0u);
}

// The file stays open from line to line while its name names it; a renamed
// or removed file is left at the next line for the name's new file.
TEST_F(TrvTraceFile, KeepsTheFileOpenWhileItsNameNamesIt)
{
    ASSERT_EQ(setenv("TRVTRACE_FILE", m_file.c_str(), 1), 0);
    EntryFn info = m_lib.Get<EntryFn>("TRVINFO2");
    // Creates the file, which the watch below needs, and gets the library's one expected open done
    // before counting starts.
    ASSERT_EQ(info("UNIX", "%s", "first"), 0);
    // Non-blocking, so that the read loop below ends with an error once the queue is empty instead
    // of waiting for more events.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes are watched too: the kernel folds an event into an identical one
    // still unread, so that back-to-back opens would count once.
    ASSERT_GE(inotify_add_watch(watch, m_file.c_str(), IN_OPEN | IN_CLOSE_WRITE), 0);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(info("UNIX", "n=%d", i), 0);
    int opens = 0;
    alignas(struct inotify_event) char buf[4096];
    for (ssize_t n; (n = read(watch, buf, sizeof(buf))) > 0;) {
        // Events vary in length: each is a header followed by len bytes of name, so the step has
        // to add both.
        for (char* p = buf; p < buf + n; p += sizeof(struct inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            opens += (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) != 0;
    }
    close(watch);
    EXPECT_EQ(opens, 0);
    // One line before the watch and 50 under it. Lines() opens the file too, so it is called only
    // after the events have been read.
    ASSERT_EQ(Lines().size(), 51u);
    EXPECT_EQ(Lines().back().substr(24), "INFO UNIX n=49");

    const std::string old = m_dir + "/old.log";
    // The renamed file keeps its inode, so the held descriptor still passes StillOurs; it is the
    // lstat of the old name that fails and makes the library close it and create a new file.
    ASSERT_EQ(rename(m_file.c_str(), old.c_str()), 0);
    ASSERT_EQ(info("UNIX", "%s", "after the rename"), 0);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].substr(24), "INFO UNIX after the rename");
    ASSERT_EQ(std::remove(m_file.c_str()), 0);
    ASSERT_EQ(info("UNIX", "%s", "after the removal"), 0);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].substr(24), "INFO UNIX after the removal");
    std::ifstream in(old);
    // The old file still has its 51 lines, so neither later line went to it.
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'), 51);
}

// A descriptor of the trace file closed behind the library's back and given
// to another file is not written: the line goes to the file the name names.
TEST_F(TrvTraceFile, ADescriptorClosedAndGivenToAnotherFileIsNotWritten)
{
    ASSERT_EQ(setenv("TRVTRACE_FILE", m_file.c_str(), 1), 0);
    EntryFn info = m_lib.Get<EntryFn>("TRVINFO2");
    ASSERT_EQ(info("UNIX", "%s", "first"), 0);
    int held = -1;
    // Finds the library's descriptor from outside by the file its /proc link points to. The
    // error_code overload keeps an unreadable entry from throwing.
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec) == m_file)
            held = std::stoi(e.path().filename().string());
    }
    ASSERT_GE(held, 0);
    const std::string other = m_dir + "/other.log";
    const int fd = open(other.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(dup2(fd, held), held);  // closes the library's descriptor
    close(fd);
    // fstat now shows the other file's inode, so the library forgets the number without closing it
    // and opens the trace file again, appending after the first line.
    ASSERT_EQ(info("UNIX", "%s", "second"), 0);
    EXPECT_EQ(std::filesystem::file_size(other), 0u);
    EXPECT_NE(fcntl(held, F_GETFD), -1) << "the other file's descriptor was closed";
    close(held);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(24), "INFO UNIX second");
}

// Global because an atexit handler takes no arguments and its lambda can capture nothing; it is
// set once the library is loaded again.
EntryFn g_infoAtExit = nullptr;

// A line traced at the program's exit after the library's own objects are
// gone (by an object of the program made before the library was loaded)
// still reaches the file.
TEST_F(TrvTraceFile, ALineTracedAtExitAfterTheLibrarysObjectsReachesTheFile)
{
    ASSERT_EQ(setenv("TRVTRACE_FILE", m_file.c_str(), 1), 0);
    // The block runs in a child process, so its exit and its closed handle do not touch this one.
    // Handlers and destructors run in reverse order of registration, which puts the handler after
    // the library's closer. Codes 3, 4 and 5 tell which step failed.
    EXPECT_EXIT(
        {
            ASSERT_EQ(m_lib.Get<EntryFn>("TRVINFO2")("UNIX", "%s", "before"), 0);
            dlclose(m_lib.handle);
            m_lib.handle = nullptr;
            if (dlopen(TRVTRACE_LIBRARY, RTLD_NOW | RTLD_NOLOAD))
                _exit(3);  // still loaded: its objects would outlive the handler
            // Registered before the library is loaded again, so run after its
            // objects are destroyed.
            std::atexit([] { _exit(g_infoAtExit("UNIX", "%s", "at exit") == 0 ? 0 : 4); });
            void* again = dlopen(TRVTRACE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
            if (!again)
                _exit(5);
            g_infoAtExit = reinterpret_cast<EntryFn>(dlsym(again, "TRVINFO2"));
            g_infoAtExit("UNIX", "%s", "loaded again");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = Lines();
    // The closer leaves fd at -1, so the exit line opens the file once more and appends to
    // "before" and "loaded again".
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].substr(24), "INFO UNIX at exit");
}

TEST_F(TrvTraceFile, LinesFromManyThreadsStayWhole)
{
    ASSERT_EQ(setenv("TRVTRACE_FILE", m_file.c_str(), 1), 0);
    EntryFn info = m_lib.Get<EntryFn>("TRVINFO2");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([info, t] {
            for (int i = 0; i < 200; ++i)
                info("UNIX", "thread=%d i=%d %s", t, i, std::string(100, 'x').c_str());
        });
    }
    for (std::thread& th : threads)
        th.join();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 800u);
    // One counter for each thread and line: thread 2 with i=5 counts at 2 * 200 + 5 = 405. All 800
    // being exactly 1 rules out both lost and repeated lines.
    std::vector<int> seen(4 * 200, 0);
    for (const std::string& line : lines) {
        ASSERT_TRUE(HasStamp(line)) << line;
        int t = -1;
        int i = -1;
        char tail[128] = "";
        // The width 127 leaves room for the terminator in tail.
        ASSERT_EQ(std::sscanf(line.c_str() + 24, "INFO UNIX thread=%d i=%d %127s", &t, &i, tail), 3) << line;
        ASSERT_TRUE(t >= 0 && t < 4 && i >= 0 && i < 200) << line;
        EXPECT_EQ(std::string(tail), std::string(100, 'x'));
        ++seen[static_cast<size_t>(t * 200 + i)];
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 800);
}

TEST(TrvTraceDouble, RecordsEveryEntryFromEveryThread)
{
    TrvTraceDoubleClient client;
    ASSERT_TRUE(client.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
    // The same path gives the copy that is already loaded, so calls made through lib land in the
    // records that client reads.
    Library lib(TrvTraceDoubleClient::LibraryPath());
    // The records are shared by the whole process; lines traced earlier would shift the indexes
    // checked below.
    client.Clear();

    lib.Get<EntryFn>("TRVDEBUG2")("Engine", "%s=%d", "n", 1);
    lib.Get<RawFn>("TRVTRACERAW")(2, "RvnAudio", 7, "raw");
    std::vector<TrvTraceRecord> got = client.Records();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_STREQ(got[0].entry, "DEBUG");
    EXPECT_STREQ(got[0].module, "Engine");
    EXPECT_STREQ(got[0].format, "%s=%d");
    EXPECT_STREQ(got[0].text, "n=1");
    EXPECT_EQ(got[0].level, 0);
    EXPECT_EQ(got[0].flags, 0);
    EXPECT_STREQ(got[1].entry, "RAW");
    EXPECT_STREQ(got[1].module, "RvnAudio");
    EXPECT_STREQ(got[1].format, "");
    EXPECT_STREQ(got[1].text, "raw");
    EXPECT_EQ(got[1].level, 2);
    EXPECT_EQ(got[1].flags, 7);
    EXPECT_EQ(client.Records("DEBUG", "Engine").size(), 1u);
    EXPECT_TRUE(client.Contains("raw"));

    TrvTraceRecord r;
    // Two records have indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_FALSE(client.Get(2, &r));
    EXPECT_FALSE(client.Get(-1, &r));

    client.Clear();
    EntryFn warn = lib.Get<EntryFn>("TRVWARN2");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The 3000 characters fit the 4096-byte line buffer but not the record's text, so only the
        // copy into the record cuts them.
        threads.emplace_back([warn] {
            for (int i = 0; i < 100; ++i)
                warn("UNIX", "%s", std::string(3000, 'w').c_str());
        });
    }
    for (std::thread& th : threads)
        th.join();
    got = client.Records();
    // 4 * 100 calls stay well under the double's limit of 20000, so no record has been dropped.
    ASSERT_EQ(got.size(), 400u);
    // The 2048-byte field keeps 2047 characters and the terminator.
    EXPECT_EQ(std::string(got[0].text), std::string(sizeof(got[0].text) - 1, 'w'));
    client.Clear();
}

}  // namespace
