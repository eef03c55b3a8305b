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

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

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
}

TEST(PDOS, DynamicLoader)
{
    EXPECT_EQ(PDOS::LoadLibrary("no-such-module.so"), nullptr);
    EXPECT_EQ(PDOS::LoadLibrary(static_cast<const char*>(nullptr)), nullptr);
    void* h = PDOS::LoadLibrary(L"oxgzip.so");
    ASSERT_NE(h, nullptr);
    EXPECT_NE(PDOS::ProcAddress(h, L"Decompress"), nullptr);
    EXPECT_EQ(PDOS::ProcAddress(h, "NoSuchEntry"), nullptr);
    EXPECT_EQ(PDOS::FreeLibrary(h), 0);
    EXPECT_EQ(PDOS::CreateStdDC(), 0u);
    EXPECT_FALSE(PDLog::IsEnabled());
    PDLog::DebugInfo(L"DetachIndication reason=%x", 3);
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

    // The magic alone is not a stream: the module refuses it.
    unsigned char magicOnly[] = {0x1F, 0x8B};
    EXPECT_EQ(engine.Decompress(magicOnly, out, sizeof(magicOnly), &dwOut), -1);
    EXPECT_TRUE(engine.IsLoaded());
    EXPECT_TRUE(PDCompress::CanCompress());
}

}  // namespace
