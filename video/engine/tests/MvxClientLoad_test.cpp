// libmvxclient.so as a host loads it: opened with dlopen, the encode-controller
// factory found with dlsym under its mangled name, and its three answers,
// with every allocation of the call failing in turn for the third.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "testing/CmAllocationCounter.h"
#include "video/engine/MvxEncodeController.h"
#include "video/platform/MvxTrace.h"

namespace {

// mvx::MvxCreateEncodeController(IMvxEncodeController**, MvxEncodeControllerType)
constexpr char kFactoryName[] = "_ZN3mvx25MvxCreateEncodeControllerEPP20IMvxEncodeController23MvxEncodeControllerType";
// dlsym yields a bare address, so the compiler cannot check this signature against the library. It
// has to be kept equal to the real one by hand, the return type above all, since the mangled name
// does not contain it.
typedef int32_t (*PfnCreateEncodeController)(IMvxEncodeController**, MvxEncodeControllerType);
typedef int32_t (*PfnSetExternalTraceSink)(IMvxTraceSink*);

// Keeps the library's trace lines in a buffer of its own: it allocates
// nothing, so it also records while allocations fail.
class CFixedTraceSink : public IMvxTraceSink
{
public:
    int32_t Trace(uint32_t, const char* text, int32_t length) override
    {
        // Two bytes are reserved for the newline and the terminator. This check also keeps the
        // subtraction below from wrapping around.
        if (m_len + 2 > sizeof m_text)
            return 0;
        // A negative length counts as 0 and a long line is cut. At m_len 16380 two bytes of text
        // still fit, the newline goes to index 16382 and the terminator to 16383, the last one.
        const size_t n = std::min(static_cast<size_t>(length > 0 ? length : 0), sizeof m_text - 2 - m_len);
        std::memcpy(m_text + m_len, text, n);
        m_len += n;
        m_text[m_len++] = '\n';
        m_text[m_len] = '\0';
        return 0;
    }
    bool Contains(const char* part) const { return std::strstr(m_text, part) != nullptr; }
    void Clear()
    {
        m_len = 0;
        m_text[0] = '\0';
    }

private:
    // Zeroed from the start, so Contains can search it before the first line arrives.
    char m_text[16384] = {};
    size_t m_len = 0;
};

// A marker that is neither null nor a real controller. It is only compared, never dereferenced,
// and shows whether the factory wrote its out pointer.
IMvxEncodeController* const kUntouched = reinterpret_cast<IMvxEncodeController*>(0x5a5a);

class MvxClientLoadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const std::string path = std::string(REAL_MODULE_DIR) + "libmvxclient.so";
        // RTLD_NOW makes an unresolved function fail here and not at its first call, and
        // RTLD_LOCAL keeps the library's symbols out of the lookups of libraries loaded later.
        s_pLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!s_pLibrary)
            return;
        s_pfnCreate = reinterpret_cast<PfnCreateEncodeController>(dlsym(s_pLibrary, kFactoryName));
        s_pfnSetSink = reinterpret_cast<PfnSetExternalTraceSink>(dlsym(s_pLibrary, "MvxSetExternalTraceSink"));
    }

    void SetUp() override
    {
        // Failures of the one-time loading surface here: a fatal assertion in SetUp keeps the test
        // body from running with null function pointers.
        ASSERT_NE(nullptr, s_pLibrary) << dlerror();
        ASSERT_NE(nullptr, s_pfnCreate) << kFactoryName << " is not exported";
        ASSERT_NE(nullptr, s_pfnSetSink);
        ASSERT_EQ(MVX_S_OK, s_pfnSetSink(&m_trace));
    }
    // Also runs when SetUp failed, hence the check. The sink must be taken out because m_trace
    // dies with the fixture while the library stays loaded.
    void TearDown() override
    {
        if (s_pfnSetSink)
            s_pfnSetSink(nullptr);
    }

    // The library stays loaded for the process, as a host keeps it.
    static void* s_pLibrary;
    static PfnCreateEncodeController s_pfnCreate;
    static PfnSetExternalTraceSink s_pfnSetSink;
    CFixedTraceSink m_trace;
};

void* MvxClientLoadTest::s_pLibrary = nullptr;
PfnCreateEncodeController MvxClientLoadTest::s_pfnCreate = nullptr;
PfnSetExternalTraceSink MvxClientLoadTest::s_pfnSetSink = nullptr;

TEST_F(MvxClientLoadTest, EveryTypeYieldsAControllerWithOneReference)
{
    struct Case
    {
        const char* name;
        MvxEncodeControllerType type;
    } const kCases[] = {
        {"V10", EncodeController_V10},
        {"V20", EncodeController_V20},
        {"adaptor based", EncodeController_Adaptor_Based},
        {"a value no type has", static_cast<MvxEncodeControllerType>(1)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        IMvxEncodeController* pController = kUntouched;
        ASSERT_EQ(MVX_S_OK, s_pfnCreate(&pController, c.type));
        ASSERT_NE(nullptr, pController);
        ASSERT_NE(kUntouched, pController);
        // A working controller: it takes a setting through its face.
        EXPECT_EQ(MVX_S_OK, pController->SetMeetingVideoQuality(Meeting_Video_Quality_HD));
        // The returned counts 2, 1 and 0 prove that the factory handed over exactly one reference.
        EXPECT_EQ(2u, pController->AddRef());
        EXPECT_EQ(1u, pController->Release());
        EXPECT_EQ(0u, pController->Release()) << "the caller held the only reference";
    }
    // Holds for the unknown type too: it gets a controller without any assertion being traced.
    EXPECT_FALSE(m_trace.Contains(" Assert failed: "));
}

TEST_F(MvxClientLoadTest, NullOutPointerIsAnInvalidArgumentWithItsAssertion)
{
    EXPECT_EQ(MVX_E_INVALIDARG, s_pfnCreate(nullptr, EncodeController_Adaptor_Based));
    EXPECT_TRUE(m_trace.Contains(" Assert failed: (ppEncodeController)"));
}

TEST_F(MvxClientLoadTest, EachAllocationFailingGivesOutOfMemoryAndANullPointer)
{
    CmFailingSweep sweep;
    // Each round makes a later allocation fail, until a round gets through with no failure and
    // sets bComplete.
    for (int64_t k = 0; !sweep.bComplete; ++k) {
        SCOPED_TRACE(k);
        // Ends the test if the sweep would otherwise go on forever.
        ASSERT_LT(k, 1000) << "the factory never got through";
        // Set anew each round, so a null pointer afterwards was written by this round's call.
        IMvxEncodeController* pController = kUntouched;
        int32_t result = 0;
        // Without this, the assertion text of an earlier round would satisfy the check for this
        // one.
        m_trace.Clear();
        // The lambda holds nothing but the factory call, so the test's own allocations stay
        // outside the failing run.
        sweep.Run(true, k, [&] { result = s_pfnCreate(&pController, EncodeController_Adaptor_Based); });
        ASSERT_FALSE(sweep.bThrown) << "an exception left the library";
        if (sweep.bComplete) {
            ASSERT_EQ(MVX_S_OK, result);
            ASSERT_NE(nullptr, pController);
            EXPECT_EQ(MVX_S_OK, pController->SetMeetingVideoQuality(Meeting_Video_Quality_HD));
            EXPECT_EQ(0u, pController->Release());
        } else {
            EXPECT_EQ(MVX_E_OUTOFMEMORY, result);
            EXPECT_EQ(nullptr, pController) << "no half-made controller is handed out";
            EXPECT_TRUE(m_trace.Contains(" Assert failed: ((*ppEncodeController))"));
        }
    }
    // The controller and each part it owns were allocated, and each failed once.
    EXPECT_GE(sweep.nFailures, 5);
}

} // namespace
