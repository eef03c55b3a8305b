// The factory functions linked in: the engine count and its trace lines, and
// the threads an engine gives the record channel and the analogue gain
// module in a library that has no network layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/aqe/AnalogAGCDecide.h"
#include "audio/aqe/TrvAeAQE.h"
#include "audio/device/TrvAeAudioCapture.h"
#include "audio/engine/TrvAeTrace.h"
#include "audio/object/TrvAudioEngineImpl.h"
#include "audio/object/tests/TrvAeObjectTestPeers.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"

namespace {

class TrvAudioEngineFactory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_trace.IsLoaded());
        m_trace.Clear();
        m_nSavedCount = g_AEInstNum.load();
    }
    void TearDown() override
    {
        g_AEInstNum.store(m_nSavedCount);
        SetAudioEngineTraceLevel(0);
    }

    TrvTraceDoubleClient m_trace;
    int32_t m_nSavedCount = 0;
};

}  // namespace

TEST_F(TrvAudioEngineFactory, DeletingNullCountsNothingDown)
{
    g_AEInstNum.store(2);
    EXPECT_EQ(DeleteAudioEngineInst(nullptr), 0);
    EXPECT_EQ(g_AEInstNum.load(), 2);
    EXPECT_TRUE(m_trace.Contains("destroy an AudioEngine, g_AEInstNum:2, g_bNeedCallCleanup:0"));
}

TEST_F(TrvAudioEngineFactory, CountsEnginesAndRefusesUnknownModes)
{
    ITrvAudioEngine* pEngine = reinterpret_cast<ITrvAudioEngine*>(0x1);
    EXPECT_EQ(CreateAudioEngineInstEx(&pEngine, 2), TRVAE_ERROR_MISSING);
    EXPECT_EQ(pEngine, nullptr);
    EXPECT_EQ(CreateAudioEngineInst(nullptr), TRVAE_ERROR_MISSING);
    ASSERT_EQ(CreateAudioEngineInstEx(&pEngine, TRVAE_DEVICE_MODE_NONE), 0);
    EXPECT_EQ(g_AEInstNum.load(), m_nSavedCount + 1);
    EXPECT_TRUE(m_trace.Contains("create an AudioEngine"));
    EXPECT_EQ(DeleteAudioEngineInst(pEngine), 0);
    EXPECT_EQ(g_AEInstNum.load(), m_nSavedCount);
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The processing controls' lines end with the engine's address like its
// other lines; without a quality engine the debug switch names the missing
// engine as a null pointer, at the error level.
TEST_F(TrvAudioEngineFactory, ControlLinesEndWithTheEngine)
{
    ITrvAudioEngine* pEngine = nullptr;
    ASSERT_EQ(CreateAudioEngineInstEx(&pEngine, TRVAE_DEVICE_MODE_NONE), 0);
    char self[40];
    snprintf(self, sizeof(self), " this=0x%lx",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(static_cast<CTrvAudioEngineImpl*>(pEngine))));
    bool enabled = true;
    int level = 7;
    const struct
    {
        int rv;
        int expected;
        const char* entry;
        std::string line;
    } kCases[] = {
        {pEngine->SetVADStatus(10, true, 2), 0, "INFO", "CTrvAudioEngineImpl::SetVADStatus, channel:10, enable = 1,level = 2"},
        {pEngine->GetVADStatus(10, enabled, level), 0, "INFO", "CTrvAudioEngineImpl::GetVADStatus,channel = 10, enabled=0"},
        {pEngine->SetWriteDebugInfo(1), TRVAE_ERROR_MISSING, "ERROR", "CTrvAudioEngineImpl::SetWriteDebugInfo, m_pAQE:0x0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.expected, c.rv);
        int found = 0;
        for (const TrvTraceRecord& r : m_trace.Records()) {
            const std::string text(r.text);
            if (text.find(c.line) == std::string::npos)
                continue;
            ++found;
            EXPECT_TRUE(EndsWith(text, c.line + self)) << text;
            EXPECT_STREQ(c.entry, r.entry);
        }
        EXPECT_EQ(1, found);
    }
    EXPECT_EQ(DeleteAudioEngineInst(pEngine), 0);
}

// The factory's line is the same for both entry points; the version line ends
// after the version; the destructor names its nine members, in this order,
// before and after the work.
TEST_F(TrvAudioEngineFactory, FactoryAndLifetimeLines)
{
    ITrvAudioEngine* pEngine = nullptr;
    ASSERT_EQ(CreateAudioEngineInstEx(&pEngine, TRVAE_DEVICE_MODE_NONE), 0);
    EXPECT_EQ(DeleteAudioEngineInst(pEngine), 0);
    int factoryLines = 0;
    int versionLines = 0;
    int memberLines = 0;
    const char* const kMembers[] = {"m_pAQE:",           ", m_pCaptureEng:",        ",m_pPlaybackEng :",
                                    ", m_pDeviceEnum:",  ", m_pMicVolumeCtrl:",     ", m_pSpeakerVolumeCtrl:",
                                    ", m_pVoiceMixer:",  ", m_pQosSink:",           ", m_pAESink:"};
    for (const TrvTraceRecord& r : m_trace.Records()) {
        const std::string text(r.text);
        if (text.find("create an AudioEngine") != std::string::npos) {
            EXPECT_TRUE(EndsWith(text, "create an AudioEngine")) << text;
            ++factoryLines;
        }
        if (text.find("CTrvAudioEngineImpl, version = ") != std::string::npos) {
            // The engine's lines end with the object's address.
            EXPECT_TRUE(EndsWith(text.substr(0, text.rfind(" this=")), "version = 1.1.0")) << text;
            ++versionLines;
        }
        if (text.find("~CTrvAudioEngineImpl begin!") != std::string::npos ||
            text.find("~CTrvAudioEngineImpl end! ") != std::string::npos) {
            ++memberLines;
            size_t at = 0;
            for (const char* member : kMembers) {
                size_t found = text.find(member, at);
                ASSERT_NE(std::string::npos, found) << member << " in " << text;
                at = found + strlen(member);
            }
        }
    }
    EXPECT_EQ(1, factoryLines);
    EXPECT_EQ(1, versionLines);
    EXPECT_EQ(2, memberLines);
    EXPECT_TRUE(m_trace.Contains("CreateAudioEngineInstEx, device mode 1"));

    m_trace.Clear();
    EXPECT_EQ(CreateAudioEngineInst(nullptr), TRVAE_ERROR_MISSING);
    ASSERT_FALSE(m_trace.Records().empty());
    EXPECT_TRUE(EndsWith(m_trace.Records()[0].text, "create an AudioEngine"));
    EXPECT_FALSE(m_trace.Contains("device mode"));
}

TEST_F(TrvAudioEngineFactory, TraceLevelGatesTheOptionalLines)
{
    SetAudioEngineTraceLevel(-1);
    EXPECT_EQ(m_trace.Count(), 0);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "a gated line");
    EXPECT_EQ(m_trace.Count(), 0);
    SetAudioEngineTraceLevel(5);
    EXPECT_TRUE(m_trace.Contains("SetAudioEngineTraceLevel = 5"));
}

TEST_F(TrvAudioEngineFactory, EngineGivesItsPartsTheirThreads)
{
    ITrvAudioEngine* pEngine = nullptr;
    ASSERT_EQ(CreateAudioEngineInstEx(&pEngine, TRVAE_DEVICE_MODE_NONE), 0);
    ASSERT_EQ(pEngine->Init(), 0);
    ASSERT_EQ(pEngine->CreateRecordChannel(0x1234), 10);
    CTrvAudioEngineImpl* pImpl = static_cast<CTrvAudioEngineImpl*>(pEngine);
    CTrvAeRecordChannel* pRecord = CTrvAudioEngineImplTestPeer::RecordChannel(*pImpl);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_TRUE(CTrvAeRecordChannelTestPeer::HasEncodeThread(*pRecord));
    EXPECT_EQ(CTrvAeRecordChannelTestPeer::GetSSRC(*pRecord), 0x1234u);
    CTRVAE_AQE* pAQE = CTrvAudioEngineImplTestPeer::QualityEngine(*pImpl);
    ASSERT_NE(pAQE, nullptr);
    auto* pAagc = dynamic_cast<CAnalogAGCDecide*>(pAQE->Get_Module(AAGC, PRE_PROC_AFTER_AEC));
    ASSERT_NE(pAagc, nullptr);
    EXPECT_TRUE(pAagc->HasThread());
    // The device objects' status faces are the quality engine's: another is refused.
    CTrvAeAudioPlayback otherPlayback(false);
    CTrvAeAudioCapture otherCapture(false);
    EXPECT_EQ(pAQE->SetSinkPlaybackStatus(&otherPlayback), AQE_ERROR_ATTACHED);
    EXPECT_EQ(pAQE->SetSinkCaptureStatus(&otherCapture), AQE_ERROR_ATTACHED);
    EXPECT_EQ(pEngine->Terminate(), 0);
    EXPECT_EQ(DeleteAudioEngineInst(pEngine), 0);
}
