// Module services: globals and channel identifiers, files, the OS layer, the
// silent debug log, the trace object, and the compression engine loading
// "oxgzip.so" by its bare name as the module does.
#include "base/tests/OXTestSupport.h"
#include "docshare/common/pdcommon/PDCompress.h"
#include "docshare/common/pdcommon/PDFile.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDLog.h"
#include "docshare/common/pdcommon/PDOS.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "testing/TestScopedEnv.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string ReadAll(const std::string& path)
{
    const std::vector<uint8_t> bytes = OXTestReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

PDUTF16String WidePath(const std::string& path)
{
    return PDUTF16String(path.c_str(), 65001);
}

TEST(PDGlobal, ChannelIdentifiersAndCounters)
{
    EXPECT_EQ(PDGlobal::FormChannelID(131073, 5), 8716289u);
    EXPECT_EQ(PDGlobal::GetObjIndex(8716289), 5u);
    EXPECT_EQ(PDGlobal::FormChannelID(0xFFFFFFFF, 0), 0xFFC0FFFFu);

    const int n = PDGlobal::InstanceNumber();
    EXPECT_EQ(PDGlobal::IncreaseInstanceNumber(), n + 1);
    EXPECT_EQ(PDGlobal::DecreaseInstanceNumber(), n);
    PDGlobal::IsRemotePrinting(1);
    EXPECT_TRUE(PDGlobal::IsRemotePrinting());
    PDGlobal::IsRemotePrinting(0);
    EXPECT_TRUE(g_vRetainedObject.empty());
}

TEST(PDFile, QueriesAndWholeFileReads)
{
    const std::string path = OXTestHome() + "/file.bin";
    const std::string empty = OXTestHome() + "/empty.bin";
    ASSERT_TRUE(OXTestWriteFile(path, "abcdef", 6));
    ASSERT_TRUE(OXTestWriteFile(empty, "", 0));

    EXPECT_FALSE(PDFile::Exists(PDUTF16String()));
    EXPECT_TRUE(PDFile::Exists(WidePath(path)));
    EXPECT_EQ(PDFile::Size(WidePath(OXTestHome() + "/missing")), 0u);
    EXPECT_EQ(PDFile::Size(WidePath(path)), 6u);

    DWORD dwSize = 0;
    unsigned char* p = PDFile::Read(WidePath(path), &dwSize);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p), dwSize), "abcdef");
    delete[] p;
    EXPECT_EQ(PDFile::Read(WidePath(path), nullptr), nullptr);
    EXPECT_EQ(PDFile::Read(WidePath(empty), &dwSize), nullptr);
    EXPECT_EQ(PDFile::Read(WidePath(OXTestHome()), &dwSize), nullptr);

    // A file past what a 32-bit size holds (sparse: no disk is used) has no
    // size and no contents here: cut to 32 bits it would pass for 6 bytes.
    const std::string huge = OXTestHome() + "/huge.bin";
    ASSERT_TRUE(OXTestWriteFile(huge, "", 0));
    ASSERT_EQ(truncate(huge.c_str(), 0x100000006LL), 0);
    EXPECT_EQ(PDFile::Size(WidePath(huge)), 0u);
    dwSize = 9;
    EXPECT_EQ(PDFile::Read(WidePath(huge), &dwSize), nullptr);
    EXPECT_EQ(dwSize, 9u);
    EXPECT_TRUE(PDFile::Exists(WidePath(huge)));
    ASSERT_EQ(unlink(huge.c_str()), 0);
}

TEST(PDOS, DynamicLoader)
{
    EXPECT_EQ(PDOS::LoadLibrary("no-such-module.so"), nullptr);
    EXPECT_EQ(PDOS::LoadLibrary(static_cast<const char*>(nullptr)), nullptr);
    // No name is no library (the loader would hand back the program itself);
    // no handle looks a name up in the whole process; closing no handle fails
    // where the loader would crash.
    EXPECT_EQ(PDOS::LoadLibrary(static_cast<const wchar_t*>(nullptr)), nullptr);
    EXPECT_EQ(PDOS::LoadLibrary(L""), nullptr);
    EXPECT_NE(PDOS::ProcAddress(nullptr, "malloc"), nullptr);
    EXPECT_NE(PDOS::ProcAddress(nullptr, L"malloc"), nullptr);
    EXPECT_EQ(PDOS::FreeLibrary(nullptr), -1);
    void* h = PDOS::LoadLibrary(L"oxgzip.so");
    ASSERT_NE(h, nullptr);
    EXPECT_NE(PDOS::ProcAddress(h, L"Decompress"), nullptr);
    EXPECT_EQ(PDOS::ProcAddress(h, "NoSuchEntry"), nullptr);
    EXPECT_EQ(PDOS::FreeLibrary(h), 0);
    EXPECT_EQ(PDOS::CreateStdDC(), 0u);
    EXPECT_FALSE(PDLog::IsEnabled());
    PDLog::DebugInfo(L"DetachIndication reason=%x", 3);
}

// The module path is the home's ".torva/" folder with ".so" behind the name,
// a home with or without its "/"; one that would not fit a path is none.
TEST(PDOS, MakePathInTheHomesModuleFolder)
{
    struct Case {
        const char* name;
        std::string home;
        std::wstring module;
        std::wstring path;
    } const kCases[] = {
        {"home without a slash", "/srv/u1", L"oxgzip", L"/srv/u1/.torva/oxgzip.so"},
        {"home with a slash", "/srv/u1/", L"oxjpeg", L"/srv/u1/.torva/oxjpeg.so"},
        {"a name in UTF-8", "/srv/u1", L"m\u00F6d", L"/srv/u1/.torva/m\u00F6d.so"},
        {"too long for a path", "/srv/u1", std::wstring(250, L'n'), L""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestScopedEnv home("HOME", c.home.c_str());
        EXPECT_EQ(std::wstring(PDOS::MakePath(nullptr, c.module.c_str())), c.path);
    }
}

// An 8-bit message goes as it stands to the end of the home's "oxpd.log",
// made for its owner alone; a link planted in its place is not followed.
TEST(PDLog, EightBitMessagesAppendToTheHomeLog)
{
    const std::string dir = OXTestHome() + "/pdlog";
    ::mkdir(dir.c_str(), 0700);
    TestScopedEnv home("HOME", dir.c_str());
    const std::string log = dir + "/oxpd.log";
    ::unlink(log.c_str());
    PDLog::PDLogInfo("first %s%n line\n");
    PDLog::PDLogInfo("second\n");
    EXPECT_EQ(ReadAll(log), "first %s%n line\nsecond\n");
    struct stat st;
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string victim = dir + "/victim";
    ASSERT_TRUE(OXTestWriteFile(victim, "keep", 4));
    ::unlink(log.c_str());
    ASSERT_EQ(::symlink(victim.c_str(), log.c_str()), 0);
    PDLog::PDLogInfo("through the link\n");
    EXPECT_EQ(ReadAll(victim), "keep");
    ::unlink(log.c_str());
}

// The log's place: HOME as it is or with its "/", "/" without one, and no
// place for a HOME that would have to be cut.
TEST(PDLog, TheLogLiesInTheHomeAsLongAsItNeedsNoCut)
{
    const std::string longest = "/" + std::string(198, 'h');
    struct Case {
        const char* name;
        bool set;
        std::string home;
        bool ok;
        std::string path;
    } const kCases[] = {
        {"unset", false, "", true, "/oxpd.log"},
        {"empty", true, "", true, "/oxpd.log"},
        {"with its slash", true, "/home/u/", true, "/home/u/oxpd.log"},
        {"without", true, "/home/u", true, "/home/u/oxpd.log"},
        {"199 characters", true, longest, true, longest + "/oxpd.log"},
        {"200 characters", true, longest + "h", false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestScopedEnv home("HOME", c.home.c_str());
        if (!c.set)
            unsetenv("HOME");
        char path[256] = "stale";
        EXPECT_EQ(c.ok, PDLogFilePath(path, sizeof(path)));
        EXPECT_EQ(c.path, path);
    }
    TestScopedEnv home("HOME", "/home/u");
    char small[16];
    EXPECT_FALSE(PDLogFilePath(small, sizeof(small)));
    EXPECT_STREQ("", small);
}

// A pipe planted in the log's place is never written to: without a reader
// the call returns at once instead of waiting for one, and a reader that
// waits on it gets nothing.
TEST(PDLog, APipeInTheLogsPlaceIsLeftAlone)
{
    const std::string dir = OXTestHome() + "/pdlogpipe";
    ::mkdir(dir.c_str(), 0700);
    TestScopedEnv home("HOME", dir.c_str());
    const std::string log = dir + "/oxpd.log";
    ::unlink(log.c_str());
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    std::atomic<bool> bReturned{false};
    std::thread writer([&] {
        PDLog::PDLogInfo("nobody reads\n");
        bReturned = true;
    });
    for (int i = 0; i < 500 && !bReturned; ++i)
        ::usleep(10000);
    EXPECT_TRUE(bReturned) << "waited for a reader";
    // A reader ends any wait; whatever was written then is read below.
    const int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    ASSERT_GE(reader, 0);
    PDLog::PDLogInfo("a reader waits\n");
    char buffer[32];
    // No writer and nothing written: the end of the stream at once.
    EXPECT_EQ(::read(reader, buffer, sizeof(buffer)), 0);
    ::close(reader);
    ::unlink(log.c_str());
}

TEST(PDTrace, ModuleTraceObjectHasItsFile)
{
    EXPECT_NE(g_traceObjZivArirad.GetHandle(), nullptr);
    struct stat st;
    EXPECT_EQ(stat((OXTestHome() + "/logs/oxclient.log").c_str(), &st), 0);
    EXPECT_STREQ(g_traceMapEntryZivArirad[2].m_lpszMaskDescription, "Error");
    EXPECT_EQ(g_traceMapEntryZivArirad[3].m_lpszMaskDescription, nullptr);
}

TEST(CCompressEngine, RoundTripThroughTheModule)
{
    CCompressEngine engine;
    std::vector<unsigned char> data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>("pattern"[i % 7]);
    std::vector<unsigned char> packed(data.size());
    DWORD dwPacked = static_cast<DWORD>(packed.size());
    ASSERT_EQ(engine.Compress(data.data(), packed.data(), static_cast<DWORD>(data.size()), &dwPacked), 0);
    EXPECT_TRUE(engine.IsLoaded());
    ASSERT_LT(dwPacked, data.size());

    std::vector<unsigned char> back(data.size());
    DWORD dwBack = static_cast<DWORD>(back.size());
    ASSERT_EQ(engine.Decompress(packed.data(), back.data(), dwPacked, &dwBack), 0);
    EXPECT_EQ(dwBack, data.size());
    EXPECT_EQ(back, data);

    // Another name releases the library; a name that does not load fails.
    engine.SetEngFileName(L"no-such-module.so");
    EXPECT_FALSE(engine.IsLoaded());
    EXPECT_EQ(engine.Initialize(), 0);
    engine.SetEngFileName(L"no-such-module.so");
    EXPECT_TRUE(engine.GetEngFileName() == L"no-such-module.so");
}

TEST(CCompressEngine, DecompressWantsTheGzipMagicFirst)
{
    CCompressEngine engine;
    unsigned char notGzip[] = {0x1F, 0x8C, 0x08, 0x00};
    unsigned char out[16];
    DWORD dwOut = sizeof(out);
    EXPECT_EQ(engine.Decompress(notGzip, out, sizeof(notGzip), &dwOut), -1);
    EXPECT_FALSE(engine.IsLoaded());
    EXPECT_EQ(engine.Decompress(notGzip, out, 1, &dwOut), -1);
    EXPECT_EQ(engine.Decompress(nullptr, out, 4, &dwOut), -1);
    EXPECT_EQ(PDCompress::Decompress(nullptr, out, 4, &dwOut), -1);
    EXPECT_EQ(PDCompress::Decompress(notGzip, out, 1, &dwOut), -1);

    // The magic alone is not a stream: the module refuses it.
    unsigned char magicOnly[] = {0x1F, 0x8B};
    EXPECT_EQ(engine.Decompress(magicOnly, out, sizeof(magicOnly), &dwOut), -1);
    EXPECT_TRUE(engine.IsLoaded());
    EXPECT_TRUE(PDCompress::CanCompress());
}

}  // namespace
