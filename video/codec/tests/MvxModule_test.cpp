// Loader tests: module groups share one opened file and unload with the last
// user (seen in /proc/self/maps), a missing folder fails cleanly, the pixel
// type mapping and the dump helper.
#include "video/codec/MvxModule.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "testing/TestTempFolder.h"
#include "video/codec/tests/CodecTestUtil.h"

namespace {

// Lines of /proc/self/maps that map the given file.
int MappingsOf(const std::string& path)
{
    // A shared object is normally mapped as several regions, one line each, so the result is
    // compared with zero or with an earlier count and not with 1.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int n = 0;
    // The path ends its line, so the tail is compared. The length test comes first: for a line
    // shorter than the path the unsigned subtraction would wrap and compare would throw.
    while (std::getline(maps, line))
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0)
            ++n;
    return n;
}

TEST(MvxModuleTest, DecodeGroupIsSharedAndUnloadedWithLastUser)
{
    CModuleDirScope dir(FakeModuleDir());
    const std::string dec = FakeModuleDir() + H264DecoderDLL;
    const std::string vp = FakeModuleDir() + GormVPDLL;
    // A decoder left loaded by an earlier test in this process would make the zero checks at the
    // end fail for the wrong reason, so the test stops here.
    ASSERT_EQ(0, MappingsOf(dec));

    ASSERT_EQ(0, InitDecodeModule());
    // Borrowed from the group: it is kept to show that the second Init hands out the same object,
    // is not deleted here, and dangles after the last Uninit.
    IMvxModule* first = g_pDecodeModule;
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ(H264DecoderDLL, first->QueryModuleName());
    EXPECT_NE(nullptr, first->QueryMethod(szDecoderCreate));
    EXPECT_EQ(nullptr, first->QueryMethod("NoSuchEntry"));
    const int decMaps = MappingsOf(dec);
    EXPECT_GT(decMaps, 0);
    EXPECT_GT(MappingsOf(vp), 0);

    ASSERT_EQ(0, InitDecodeModule());
    EXPECT_EQ(first, g_pDecodeModule);
    EXPECT_EQ(2, g_moduleRefCount);
    EXPECT_EQ(decMaps, MappingsOf(dec)); // not mapped a second time

    // The count goes from 2 to 1, so the file stays mapped. The next call takes it from 1 to 0 and
    // clears both slots of the group, decoder and VP.
    EXPECT_EQ(0, UninitDecodeModule());
    EXPECT_EQ(decMaps, MappingsOf(dec));
    EXPECT_NE(nullptr, g_pDecodeModule);

    EXPECT_EQ(0, UninitDecodeModule());
    EXPECT_EQ(0, g_moduleRefCount);
    EXPECT_EQ(nullptr, g_pDecodeModule);
    EXPECT_EQ(nullptr, g_pVPModule);
    EXPECT_EQ(0, MappingsOf(dec));
    EXPECT_EQ(0, MappingsOf(vp));
}

TEST(MvxModuleTest, MissingModuleCountsAReferenceButFindsNothing)
{
    const CTestTempFolder folder("mvxcodec_empty");
    RecordingTraceSink trace;
    {
        CModuleDirScope dir(folder.Path() + "/");
        // Init answers 0 and fills the slot although the folder holds no module. A caller learns
        // of the absence when QueryMethod gives null, so the entry has to be checked, and the
        // counted use still has to be paired with an Uninit.
        ASSERT_EQ(0, InitDecodeModule());
        EXPECT_EQ(1, g_moduleRefCount);
        ASSERT_NE(nullptr, g_pDecodeModule);
        EXPECT_EQ(nullptr, g_pDecodeModule->QueryMethod(szDecoderCreate));
        EXPECT_EQ(0, UninitDecodeModule());
    }
    EXPECT_FALSE(trace.Contains("cannot open"));
    EXPECT_TRUE(trace.Contains("handle is 0"));
}

// Each group's line on its slots: the decode group and the others show their
// slots before filling them, the VP8 group its slot once filled, with one
// blank after the class name where the others have two.
TEST(MvxModuleTest, GroupInitLines)
{
    CModuleDirScope dir(FakeModuleDir());
    struct Case
    {
        const char* name;
        int (*init)();
        int (*uninit)();
        IMvxModule** slot;
        const char* expected;  // the slot's value follows when it ends in "is "
    } const kCases[] = {
        {"decode", InitDecodeModule, UninitDecodeModule, &g_pDecodeModule,
         "MVX Info: CMvxModule  Init decode Module g_pDecodeModule is0, g_pVPModule is 0x0"},
        {"encode", InitEncodeModule, UninitEncodeModule, &g_pEncModule,
         "MVX Info: CMvxModule  Init encode Module g_pEncModule is 0"},
        {"extractor", InitExtractorModule, UninitExtractorModule, &g_pExtractorModule,
         "MVX Info: CMvxModule  Init extractor Module g_pExtractorModule is 0"},
        {"vp8 encode", InitVp8EncodeModule, UninitVp8EncoderModule, &g_pVp8EncModule,
         "MVX Info: CMvxModule Init vp8 encode Module g_pVp8EncModule is "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingTraceSink trace;
        // A group already in use would merely gain a reference, so each case must start from an
        // empty slot.
        ASSERT_EQ(nullptr, *c.slot);
        ASSERT_EQ(0, c.init());
        ASSERT_NE(nullptr, *c.slot);
        std::string expected = c.expected;
        // The VP8 text ends in "is ", so the slot's pointer is appended in decimal. The others end
        // in "0" and are compared as they stand.
        if (expected.compare(expected.size() - 3, 3, "is ") == 0)
            expected += std::to_string(reinterpret_cast<intptr_t>(*c.slot));
        std::vector<std::string> lines;
        // The blanks keep the groups apart: " Init encode Module" is not found in the line for vp8
        // encode. Comparing the whole list also requires that the line appears exactly once.
        for (const RecordingTraceSink::Line& line : trace.Matching(std::string(" Init ") + c.name + " Module"))
            lines.push_back(line.text);
        EXPECT_EQ(lines, std::vector<std::string>{expected});
        EXPECT_EQ(0, c.uninit());
        EXPECT_EQ(nullptr, *c.slot);
    }
}

// A name with a directory, an empty name and a null one (taken as empty)
// are refused with the line that says so; such a module, like any, answers
// null for a null symbol.
TEST(MvxModuleTest, NameWithDirectoryIsRefused)
{
    CModuleDirScope dir(FakeModuleDir());
    // The cast gives all three elements the type const char*; a bare nullptr would stop the loop's
    // list type from being deduced.
    for (const char* name : {"../fakemods/gormdec.so", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(name ? name : "null");
        RecordingTraceSink trace;
        IMvxModule* m = IMvxModule::Create(name);
        // A refused name still yields an object, which the caller owns and has to delete.
        ASSERT_NE(nullptr, m);
        EXPECT_TRUE(trace.Contains("CMvxModule::LoadModule refused module name"));
        EXPECT_STREQ(name ? name : "", m->QueryModuleName());
        EXPECT_EQ(nullptr, m->QueryMethod(szDecoderCreate));
        EXPECT_EQ(nullptr, m->QueryMethod(nullptr));
        delete m;
    }
    // The counterpart: a plain file name loads, so here the null answer for a null symbol comes
    // from the query itself and not from a failed load.
    IMvxModule* loaded = IMvxModule::Create("gormdec.so");
    ASSERT_NE(nullptr, loaded);
    EXPECT_NE(nullptr, loaded->QueryMethod(szDecoderCreate));
    EXPECT_EQ(nullptr, loaded->QueryMethod(nullptr));
    delete loaded;
}

TEST(MvxModuleTest, ColourSpaceMapping)
{
    struct Case
    {
        MvxVideoType type;
        // Flipped types carry the plain code with the top bit set, 1 becoming 0x80000001. That
        // value is beyond int, so the cast yields a negative number; -1 stays the answer for types
        // without a code.
        int code;
    } const kForward[] = {
        {MvxRGB24, 1},
        {MvxI420, 23},
        {MvxYUY2, 20},
        {MvxBGR24, 5},
        {MvxRGB24Flip, static_cast<int>(0x80000001u)},
        {MvxBGR24Flip, static_cast<int>(0x80000005u)},
        {MvxRGBA32, 2},
        {MvxBGRA32, 6},
        {MvxARGB32, 2},
        {MvxABGR32, 6},
        {MvxRGBA32Flip, static_cast<int>(0x80000002u)},
        {MvxBGRA32Flip, static_cast<int>(0x80000006u)},
        {MvxARGB32Flip, static_cast<int>(0x80000002u)},
        {MvxABGR32Flip, static_cast<int>(0x80000006u)},
        {MvxUnknown, -1},
        {MvxYV12, -1},
        {MvxRTPStream, -1},
        {MvxAVCStream, -1},
    };
    for (const Case& c : kForward) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(c.code, GetColorSpace(c.type));
    }
    // The two directions are not inverse. MvxARGB32 maps forward to 2, which maps back to
    // MvxRGBA32, while 8 gives MvxARGB32; MvxYV12 has no forward code, yet 24 gives it.
    const Case kReverse[] = {
        {MvxRGB24, 1},       {MvxRGBA32, 2},  {MvxBGR24, 5},  {MvxBGRA32, 6},
        {MvxABGR32, 7},      {MvxARGB32, 8},  {MvxYUY2, 20},  {MvxI420, 23},
        {MvxYV12, 24},       {MvxRGB24Flip, static_cast<int>(0x80000001u)},
        {MvxRGBA32Flip, static_cast<int>(0x80000002u)},       {MvxBGR24Flip, static_cast<int>(0x80000005u)},
        {MvxBGRA32Flip, static_cast<int>(0x80000006u)},       {MvxABGR32Flip, static_cast<int>(0x80000007u)},
        {MvxARGB32Flip, static_cast<int>(0x80000008u)},       {MvxUnknown, 30},
        {MvxUnknown, 0},
    };
    for (const Case& c : kReverse) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.type, GetVideoType(c.code));
    }
}

TEST(MvxModuleTest, LogFileWritesDataAndLengthPairs)
{
    const CTestTempFolder folder("mvxcodec_log");
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    // LogFile creates its files by relative name, so the test works inside the temporary folder.
    // The old directory is restored at the end, because the working directory belongs to the whole
    // process and so to later tests.
    ASSERT_EQ(0, chdir(folder.Path().c_str()));

    // Both start null and are opened by the first call; the second call appends through the same
    // handles, and the caller closes them.
    FILE* fp = nullptr;
    FILE* fpLen = nullptr;
    const unsigned char kBlockA[] = {1, 2, 3};
    const unsigned char kBlockB[] = {9, 8};
    EXPECT_EQ(0, LogFile(fp, fpLen, 7, sizeof(kBlockA), 6, kBlockA));
    EXPECT_EQ(0, LogFile(fp, fpLen, 7, sizeof(kBlockB), 6, kBlockB));
    // Neither refused call adds bytes, as the sizes below show: 3 + 2 = 5 in the data file and two
    // 4-byte lengths, 8, in the other.
    EXPECT_EQ(-1, LogFile(fp, fpLen, 7, sizeof(kBlockB), 9, kBlockB));
    EXPECT_EQ(MVX_E_INVALIDARG, LogFile(fp, fpLen, 7, 0, 6, kBlockB));
    // Closing comes before the size checks because stdio may still hold the bytes in its buffers.
    fclose(fp);
    fclose(fpLen);

    EXPECT_EQ(5, MvxGetfileSize("src_rtp_after_adapt7.dat"));
    EXPECT_EQ(8, MvxGetfileSize("src_rtp_after_adapt7.len"));
    EXPECT_EQ(0, MvxGetfileSize("no_such_file"));
    std::ifstream len("src_rtp_after_adapt7.len", std::ios::binary);
    unsigned char b[8] = {};
    len.read(reinterpret_cast<char*>(b), 8);
    // The lengths are stored lowest byte first: 3 is read from the bytes 3, 0, 0, 0.
    EXPECT_EQ(3, b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
    EXPECT_EQ(2, b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24);

    unlink("src_rtp_after_adapt7.dat");
    unlink("src_rtp_after_adapt7.len");
    ASSERT_EQ(0, chdir(cwd));
}

}  // namespace
