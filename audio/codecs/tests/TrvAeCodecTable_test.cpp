// The codec table and the codec functions: rows, enumeration past the end,
// which record makes which adapter, the sample conversions, and the codec
// trace as the recording trace library beside the tests receives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/codecs/TrvAECodecTrace.h"
#include "audio/codecs/TrvAeCodec.h"
#include "audio/codecs/TrvAeCodecG711.h"
#include "audio/codecs/TrvAeCodecG722.h"
#include "audio/codecs/TrvAeCodecOpus.h"
#include "audio/codecs/TrvAeCodeciLBC.h"
#include "audio/codecs/TrvAeCodeciSAC.h"
#include "audio/codecs/tests/CodecTestTools.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "testing/CmAllocationCounter.h"
#include "testing/TestAtScopeEnd.h"
#include "testing/TestChild.h"
#include "testing/TestTempFolder.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Run as the child of the fall-back notice test (started through a link in
// a folder without the trace library): makes the codec trace and ends.
// With RVN_CODEC_TRACE_PROBE_FAIL=n the allocation after the next n ones
// fails while the trace is made: 0 when it was made without an exception and
// one failed, 3 when none failed, 2 when it threw.
const bool kCodecTraceProbe = [] {
    if (std::getenv("RVN_CODEC_TRACE_PROBE")) {
        if (const char* fail = std::getenv("RVN_CODEC_TRACE_PROBE_FAIL")) {
            bool failed = false;
            CmFailAllocationsAfter(std::atoll(fail));
            try {
                CTrvAECodecTrace::instance();
                failed = CmAllocationFailed();
            } catch (...) {
                _exit(2);
            }
            CmFailAllocationsAfter(-1);
            AECODEC_ERROR_TRACE("a line after the trace was made " << 1);
            _exit(failed ? 0 : 3);
        }
        CTrvAECodecTrace::instance();
        _exit(0);
    }
    return false;
}();

// Runs this program as the probe through bin/<name>, a link in folder, with
// the toolkit's home at home; its exit status, -1 when it did not end in 20 s.
int RunCodecTraceProbe(const std::string& folder, const std::string& home, const std::string& extra = "")
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
        return -1;
    const std::string bin = folder + "/bin";
    mkdir(bin.c_str(), 0700);
    const std::string link = bin + "/codec_trace_probe";
    unlink(link.c_str());
    if (symlink(self, link.c_str()) != 0)
        return -1;
    std::vector<std::string> env = {"RVN_CODEC_TRACE_PROBE=1", "TORVA_VDQ_HOME=" + home};
    if (!extra.empty())
        env.push_back(extra);
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TORVA_VDQ_HOME=", 15) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(link.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, link.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            TestStopChild(pid);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Row
{
    int32_t pltype;
    const char* name;
    int32_t plfreq, pacsize, channels, rate;
};

const Row kRows[] = {
    {0, "TRVAE_G711_ULAW", 8000, 160, 1, 64000},
    {8, "TRVAE_G711_ALAW", 8000, 160, 1, 64000},
    {102, "TRVAE_iLBC", 8000, 240, 1, 133000},
    {101, "TRVAE_OPUS", 48000, 960, 1, 25000},
    {103, "WebRTC_ISAC_WB", 16000, 480, 1, 32000},
    {104, "WebRTC_ISAC_SWB", 32000, 960, 1, 56000},
    {13, "WebRTC_CNG_RFC3389", 8000, 240, 1, 32000},
    {98, "WebRTC_CNG_16K", 16000, 480, 1, 32000},
    {99, "WebRTC_CNG_32K", 32000, 960, 1, 56000},
    {127, "WebRTC_Redundancy", 8000, 0, 1, 0},
    {9, "TRVAE_G722", 16000, 320, 1, 64000},
};

tagTrvAECodecInst RowRecord(uint32_t index)
{
    tagTrvAECodecInst inst;
    EXPECT_EQ(0, EnumerateTrvAECodec(inst, index));
    return inst;
}

// Creates from the record; returns the result and the object (destroyed by the caller).
int32_t Create(const tagTrvAECodecInst& inst, ITrvAeCodec** codec)
{
    *codec = nullptr;
    return CreateTrvAECodecInstance(codec, inst);
}

}  // namespace

TEST(TrvAeCodecTable, RowsAndEnumeration)
{
    uint32_t num = 0;
    EXPECT_EQ(0, TrvAEGetSupportedCodecNum(num));
    EXPECT_EQ(11u, num);
    for (uint32_t i = 0; i < 11; i++) {
        SCOPED_TRACE(kRows[i].name);
        const tagTrvAECodecInst inst = RowRecord(i);
        EXPECT_EQ(kRows[i].pltype, static_cast<int32_t>(inst.pltype));
        EXPECT_STREQ(kRows[i].name, inst.codecName);
        EXPECT_EQ(kRows[i].plfreq, inst.plfreq);
        EXPECT_EQ(kRows[i].pacsize, inst.pacsize);
        EXPECT_EQ(kRows[i].channels, inst.channels);
        EXPECT_EQ(kRows[i].rate, inst.rate);
        EXPECT_EQ(static_cast<int32_t>(i), inst.codecIndex);
    }

    // Past the table: an emptied record that keeps the caller's index.
    for (uint32_t index : {11u, 0xFFFFFFFFu}) {
        tagTrvAECodecInst inst = RowRecord(10);
        inst.codecIndex = 77;
        EXPECT_EQ(-1, EnumerateTrvAECodec(inst, index));
        EXPECT_EQ(TRVAE_AUDIO_PAYLOAD_TYPE_NONE, inst.pltype);
        EXPECT_STREQ("", inst.codecName);
        EXPECT_EQ(0, inst.plfreq + inst.pacsize + inst.channels + inst.rate);
        EXPECT_EQ(77, inst.codecIndex);
    }
}

TEST(TrvAeCodecTable, WhichRecordMakesWhichAdapter)
{
    // No iSAC library is found in this test: the iSAC rows make adapters that
    // refuse to be initialised (their own test covers them with the stand-in
    // library).
    unsetenv("RVN_ISAC_LIBRARY");
    enum Made { kNone, kG711, kG722, kOpus, kILBC, kISAC };
    struct Case {
        const char* name;
        uint32_t row;
        int32_t pltype;      // -2: keep the row's
        int32_t codecIndex;  // -2: keep the row's
        const char* codecName;  // null: keep the row's
        int32_t pacsize;     // -2: keep the row's
        int32_t result;
        Made made;
    } const kCases[] = {
        {"u-law", 0, -2, -2, nullptr, -2, 0, kG711},
        {"A-law", 1, -2, -2, nullptr, -2, 0, kG711},
        {"G.722", 10, -2, -2, nullptr, -2, 0, kG722},
        {"Opus", 3, -2, -2, nullptr, -2, 0, kOpus},
        {"comfort noise 8k", 6, -2, -2, nullptr, -2, 0, kNone},
        {"comfort noise 16k", 7, -2, -2, nullptr, -2, 0, kNone},
        {"comfort noise 32k", 8, -2, -2, nullptr, -2, 0, kNone},
        {"redundancy", 9, -2, -2, nullptr, -2, 0, kNone},
        {"index -1", 0, -2, -1, nullptr, -2, AUDIOCODEC_ERROR_FAIL, kNone},
        {"index 11", 0, -2, 11, nullptr, -2, AUDIOCODEC_ERROR_FAIL, kNone},
        {"lower-case Opus name", 3, -2, -2, "trvae_opus", -2, 0, kNone},
        {"Opus type, G.722 row and name", 10, 101, 10, "TRVAE_G722", -2, 0, kOpus},
        {"Opus type with the Opus name but the G.722 index", 3, 101, 10, nullptr, -2, 0, kNone},
        {"unknown payload type", 0, 55, -2, nullptr, -2, 0, kNone},
        {"iLBC 240", 2, -2, -2, nullptr, 240, 0, kILBC},
        {"iLBC 160", 2, -2, -2, nullptr, 160, 0, kILBC},
        {"iLBC 200", 2, -2, -2, nullptr, 200, 0, kNone},
        {"iSAC wideband without the library", 4, -2, -2, nullptr, -2, 0, kISAC},
        {"iSAC super-wideband without the library", 5, -2, -2, nullptr, -2, 0, kISAC},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tagTrvAECodecInst inst = RowRecord(c.row);
        if (c.pltype != -2)
            inst.pltype = static_cast<TRVAE_AUDIO_PAYLOAD_TYPE>(c.pltype);
        if (c.codecIndex != -2)
            inst.codecIndex = c.codecIndex;
        if (c.codecName)
            std::strcpy(inst.codecName, c.codecName);
        if (c.pacsize != -2)
            inst.pacsize = c.pacsize;
        ITrvAeCodec* codec = nullptr;
        EXPECT_EQ(c.result, Create(inst, &codec));
        switch (c.made) {
        case kNone:
            EXPECT_EQ(nullptr, codec);
            break;
        case kG711:
            EXPECT_NE(nullptr, dynamic_cast<CTrvAeCodecG711*>(codec));
            break;
        case kG722:
            EXPECT_NE(nullptr, dynamic_cast<CTrvAeCodecG722*>(codec));
            break;
        case kOpus:
            EXPECT_NE(nullptr, dynamic_cast<CTrvAeCodecOpus*>(codec));
            break;
        case kILBC:
            EXPECT_NE(nullptr, dynamic_cast<CTrvAeCodeciLBC*>(codec));
            break;
        case kISAC:
            ASSERT_NE(nullptr, dynamic_cast<CTrvAeCodeciSAC*>(codec));
            EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec->InitializeEncode(codectest::EncodePara(16000, 30)));
            EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, codec->InitializeDecode(codectest::DecodePara(16000)));
            break;
        }
        EXPECT_EQ(0, DestroyTrvAECodecInstance(codec));
    }
}

TEST(TrvAeCodecTable, FactoryPairsRefuseNull)
{
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, CreateG711Codec(nullptr, TRVAE_G711_TYPE_U_LAW));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, CreateG722Codec(nullptr, G722_MODE_20MS));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, CreateOpusCodec(nullptr));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, CreateiLBCodec(nullptr));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, DestroyiLBCCodec(nullptr));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, CreateISACCodec(nullptr, ISAC_BANDWIDTHMODE_WB));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, DestroyG711Codec(nullptr));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, DestroyG722Codec(nullptr));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, DestroyOpusCodec(nullptr));
    EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, DestroyISACCodec(nullptr));
    EXPECT_EQ(0, DestroyTrvAECodecInstance(nullptr));

    ITrvAeCodec* codec = nullptr;
    ASSERT_EQ(0, CreateG722Codec(&codec, G722_MODE_30MS));
    EXPECT_EQ(0, DestroyG722Codec(codec));
    ASSERT_EQ(0, CreateOpusCodec(&codec));
    EXPECT_EQ(0, DestroyOpusCodec(codec));
}

// Out of memory, every factory answers a failure with no adapter, at each
// allocation it makes, and no exception leaves it.
TEST(TrvAeCodecTable, FactoriesWithoutMemoryAnswerAFailure)
{
    // Error lines only: the recording trace library's storage would fail
    // with the rest.
    CTrvAECodecTrace* trace = CTrvAECodecTrace::instance();
    const int level = trace->GetTraceLevel();
    trace->SetTraceLevel(TRVAE_CODEC_TRACE_ERROR);
    TestAtScopeEnd restore([&] {
        trace->SetTraceLevel(level);
        unsetenv("RVN_ISAC_LIBRARY");
    });
    struct Case {
        const char* name;
        const char* isacLibrary;  // null: none named
        int32_t (*create)(ITrvAeCodec**);
        int32_t (*destroy)(ITrvAeCodec*);
    } const kCases[] = {
        {"G.711", nullptr, [](ITrvAeCodec** pp) { return CreateG711Codec(pp, TRVAE_G711_TYPE_A_LAW); },
         DestroyG711Codec},
        {"G.722", nullptr, [](ITrvAeCodec** pp) { return CreateG722Codec(pp, G722_MODE_20MS); }, DestroyG722Codec},
        {"Opus", nullptr, CreateOpusCodec, DestroyOpusCodec},
        {"iLBC", nullptr, CreateiLBCodec, DestroyiLBCCodec},
        {"iSAC with its library", FAKE_ISAC_LIBRARY,
         [](ITrvAeCodec** pp) { return CreateISACCodec(pp, ISAC_BANDWIDTHMODE_WB); }, DestroyISACCodec},
        {"iSAC without a library", nullptr,
         [](ITrvAeCodec** pp) { return CreateISACCodec(pp, ISAC_BANDWIDTHMODE_SWB); }, DestroyISACCodec},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.isacLibrary)
            setenv("RVN_ISAC_LIBRARY", c.isacLibrary, 1);
        else
            unsetenv("RVN_ISAC_LIBRARY");
        CmFailingSweep sweep;
        int refused = 0;
        for (int64_t k = 0; k < 200 && !sweep.bComplete; ++k) {
            SCOPED_TRACE(k);
            // Overwritten by every answer.
            ITrvAeCodec* codec = reinterpret_cast<ITrvAeCodec*>(&sweep);
            int32_t result = 0;
            sweep.Run(true, k, [&] { result = c.create(&codec); });
            EXPECT_FALSE(sweep.bThrown);
            if (sweep.bThrown)
                continue;
            if (result == AUDIOCODEC_ERROR_OK) {
                // Only the library's own instance may go missing (the
                // adapter then refuses to start, as without the library).
                ASSERT_NE(nullptr, codec);
                EXPECT_EQ(AUDIOCODEC_ERROR_OK, c.destroy(codec));
            } else {
                EXPECT_FALSE(sweep.bComplete);
                EXPECT_EQ(AUDIOCODEC_ERROR_FAIL, result);
                EXPECT_EQ(nullptr, codec);
                ++refused;
            }
        }
        EXPECT_TRUE(sweep.bComplete);
        EXPECT_GT(refused, 0);
    }
}

TEST(TrvAeCodecTable, SampleConversions)
{
    const float in[] = {40000.0f, -40000.0f, -1.9f, 1.9f, 32767.0f, -32768.0f, 0.5f, NAN};
    short out[8] = {};
    ASSERT_TRUE(ChangeFloat2Short(in, out, 8));
    const short want[] = {32767, -32768, -1, 1, 32767, -32768, 0, 0};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(want[i], out[i]) << i;
    EXPECT_FALSE(ChangeFloat2Short(in, out, 0));
    EXPECT_FALSE(ChangeFloat2Short(nullptr, out, 1));
    EXPECT_FALSE(ChangeFloat2Short(in, nullptr, 1));

    const short samples[] = {-32768, 0, 32767};
    float back[3] = {};
    ASSERT_TRUE(ChangeShort2Float(samples, back, 3));
    EXPECT_EQ(-32768.0f, back[0]);
    EXPECT_EQ(32767.0f, back[2]);
    EXPECT_TRUE(ChangeShort2Float(samples, back, 0));
    EXPECT_FALSE(ChangeShort2Float(samples, back, -1));
    EXPECT_FALSE(ChangeShort2Float(nullptr, back, 1));
    EXPECT_FALSE(ChangeShort2Float(samples, nullptr, 1));
}

// The toolkit's and the video engine's number routines meet in this unit,
// as in any batch of sources that sees both trace headers: each is named
// without ambiguity and writes the same text with its own result code.
TEST(TrvAeCodecTrace, BothNumberRoutinesStandInOneUnit)
{
    char toolkit[32] = {};
    char video[32] = {};
    EXPECT_EQ(CM_OK, xtoa_trv<long long>(-9007199254740993LL, toolkit, sizeof toolkit));
    EXPECT_EQ(MVX_S_OK, mvxtrace::xtoa_trv<long long>(-9007199254740993LL, video, sizeof video));
    EXPECT_STREQ("-9007199254740993", toolkit);
    EXPECT_STREQ("-9007199254740993", video);
    EXPECT_EQ(CM_ERROR_FAILURE, xtoa_trv<long long>(1, toolkit, 2));
    EXPECT_EQ(MVX_E_INVALIDARG, mvxtrace::xtoa_trv<long long>(1, video, 2));
}

// Without the trace library beside it, the codec trace says so once in
// trace.txt of the home folder, a file of its owner only; a link planted at
// that name is not followed.
TEST(TrvAeCodecTrace, MissingTraceLibraryIsNoticedInTheHome)
{
    CTestTempFolder folder("codec-trace-");
    const std::string home = folder.Path() + "/home";
    ASSERT_EQ(0, mkdir(home.c_str(), 0700));
    ASSERT_EQ(0, RunCodecTraceProbe(folder.Path(), home));
    const std::string notice = home + "/trace.txt";
    struct stat st;
    ASSERT_EQ(0, lstat(notice.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    std::ifstream in(notice);
    std::stringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    const std::string expected = "CTrvVitualPlayerTrace::CTrvVitualPlayerTrace ===> dlopen " + folder.Path() +
                                 "/bin/libtrvtrace.so fail, ";
    EXPECT_EQ(0u, text.rfind(expected, 0)) << text;
    EXPECT_GT(text.size(), expected.size()) << "the loader's reason follows";
    EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
    EXPECT_EQ('\n', text.back());

    const std::string target = folder.Path() + "/target";
    ASSERT_EQ(0, unlink(notice.c_str()));
    ASSERT_EQ(0, symlink(target.c_str(), notice.c_str()));
    ASSERT_EQ(0, RunCodecTraceProbe(folder.Path(), home));
    EXPECT_NE(0, access(target.c_str(), F_OK));
    ASSERT_EQ(0, lstat(notice.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// The trace is made at a process's first codec line, inside the exported
// codec functions: running out of memory there leaves a trace without its
// library and throws nothing. Each allocation of the making fails in turn, in
// a process of its own.
TEST(TrvAeCodecTrace, MadeWithoutMemoryThrowsNothing)
{
    CTestTempFolder folder("codec-trace-");
    const std::string home = folder.Path() + "/home";
    ASSERT_EQ(0, mkdir(home.c_str(), 0700));
    int n = 0;
    for (; n < 200; ++n) {
        const int status = RunCodecTraceProbe(folder.Path(), home, "RVN_CODEC_TRACE_PROBE_FAIL=" + std::to_string(n));
        if (status == 3)
            break;
        ASSERT_EQ(0, status) << "allocation " << n;
    }
    EXPECT_GT(n, 0) << "making the trace allocates";
    EXPECT_LT(n, 200);
}

TEST(TrvAeCodecTrace, LevelsEntriesAndLineForm)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CTrvAECodecTrace* t = CTrvAECodecTrace::instance();
    EXPECT_TRUE(t->SetTraceLevel(-5));
    EXPECT_EQ(2, t->GetTraceLevel());

    trace.Clear();
    AECODEC_TRACE(TRVAE_CODEC_TRACE_ERROR, "an error " << 7);
    AECODEC_TRACE(TRVAE_CODEC_TRACE_WARNING, "a warning");
    AECODEC_TRACE(TRVAE_CODEC_TRACE_INFO, "an info " << true << " " << (const void*)0x1f);
    AECODEC_TRACE(TRVAE_CODEC_TRACE_DEBUG, "a debug line");
    AECODEC_TRACE(TRVAE_CODEC_TRACE_STATE, "a state line");
    const auto records = trace.Records();
    ASSERT_EQ(3u, records.size());
    const char* const kEntries[] = {"ERROR", "WARN", "INFO"};
    const char* const kTexts[] = {"AE_CODEC Error: an error 7", "AE_CODEC Warning: a warning",
                                  "AE_CODEC Info: an info 1 0x1f"};
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(kEntries[i], records[i].entry);
        EXPECT_STREQ("[TrvAECodec]", records[i].module);
        EXPECT_STREQ("%s", records[i].format);
        EXPECT_STREQ(kTexts[i], records[i].text);
    }

    // No text: no entry is called, whatever the level.
    trace.Clear();
    for (uint32_t level : {0u, 1u, 2u})
        t->trace_string(level, nullptr);
    EXPECT_EQ(0, trace.Count());

    // Levels 3 and 4 go to the info entry once the level lets them through.
    trace.Clear();
    EXPECT_TRUE(t->SetTraceLevel(4));
    AECODEC_TRACE(TRVAE_CODEC_TRACE_DEBUG, "a debug line");
    AECODEC_TRACE(TRVAE_CODEC_TRACE_STATE, "a state line");
    EXPECT_EQ(2u, trace.Records("INFO").size());
    EXPECT_TRUE(trace.Contains("AE_CODEC debug: a debug line"));
    EXPECT_TRUE(trace.Contains("AE_CODEC State: a state line"));
    EXPECT_TRUE(t->SetTraceLevel(2));

    // A line beyond the buffer is cut and stays terminated.
    trace.Clear();
    const std::string longText(3000, 'x');
    AECODEC_ERROR_TRACE(longText.c_str());
    ASSERT_EQ(1, trace.Count());
    EXPECT_EQ(static_cast<size_t>(TRVAE_MAX_TRACE_LEN - 64), std::strlen(trace.Records()[0].text));

    // An adapter's line: tag, class, text and its address; the constructor
    // names the adapter and nothing else.
    struct Adapter {
        const char* name;
        int32_t (*create)(ITrvAeCodec**);
        const char* line;
    } const kAdapters[] = {
        {"G.711", [](ITrvAeCodec** p) { return CreateG711Codec(p, TRVAE_G711_TYPE_A_LAW); },
         "AE_CODEC Info: [G711]:CTrvAeCodecG711::CTrvAeCodecG711, create g711 codec!"},
        {"G.722 20 ms", [](ITrvAeCodec** p) { return CreateG722Codec(p, G722_MODE_20MS); },
         "AE_CODEC Info: [G722]:CTrvAeCodecG722::CTrvAeCodecG722, create g722 codec!"},
        {"G.722 30 ms", [](ITrvAeCodec** p) { return CreateG722Codec(p, G722_MODE_30MS); },
         "AE_CODEC Info: [G722]:CTrvAeCodecG722::CTrvAeCodecG722, create g722 codec!"},
    };
    for (const Adapter& a : kAdapters) {
        SCOPED_TRACE(a.name);
        trace.Clear();
        ITrvAeCodec* codec = nullptr;
        ASSERT_EQ(0, a.create(&codec));
        const std::string self = std::string(",this=0x") + [&] {
            char buf[32];
            snprintf(buf, sizeof(buf), "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(codec)));
            return std::string(buf);
        }();
        EXPECT_TRUE(trace.Contains(a.line + self));
        EXPECT_EQ(0, DestroyTrvAECodecInstance(codec));
        EXPECT_TRUE(trace.Contains("AE_CODEC Info: DestroyTrvAECodecInstance, end, pAudioCodec:0x0"));
    }
}
