// The evaluator's adjust report file (off by default, private, never through
// a planted link) and its probe coordination among the monitors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "session/qos/BandwidthEvaluator.h"
#include "session/qos/QoSAdjustReport.h"
#include "session/qos/tests/QoSTestKit.h"
#include "toolkit/CmTestClock.h"

namespace {

// Restores an environment variable when the test ends.
class ScopedReportEnv
{
public:
    ScopedReportEnv(const char* pszName, const char* pszValue) : m_strName(pszName)
    {
        const char* pszOld = std::getenv(pszName);
        m_bHadOld = pszOld != nullptr;
        if (pszOld)
            m_strOld = pszOld;
        if (pszValue)
            setenv(pszName, pszValue, 1);
        else
            unsetenv(pszName);
    }
    ~ScopedReportEnv()
    {
        if (m_bHadOld)
            setenv(m_strName.c_str(), m_strOld.c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }

private:
    std::string m_strName;
    std::string m_strOld;
    bool m_bHadOld = false;
};

std::string ReadReport(const std::string& strPath)
{
    std::ifstream in(strPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class AdjustReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qosreport.XXXXXX").string();
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        m_Home = tmpl;
        m_pHomeEnv.reset(new ScopedReportEnv("TORVA_VDQ_HOME", (m_Home.string() + "/").c_str()));
    }

    void TearDown() override
    {
        m_Eva = nullptr;
        m_pHomeEnv.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_Home, ec);
    }

    CmResult SetId(const char* pszId)
    {
        CCmString strId(pszId);
        return m_Eva->SetOption(QoS_EVA_ID, &strId);
    }

    CCmTestClock::Scope m_Clock{2000000000};
    std::filesystem::path m_Home;
    std::unique_ptr<ScopedReportEnv> m_pHomeEnv;
    CCmComAutoPtr<CRecordingEvaluatorSink> m_Sink{new CRecordingEvaluatorSink};
    CCmComAutoPtr<CBandwidthEvaluator> m_Eva;
};

TEST_F(AdjustReportTest, OffUnlessTheSettingTurnsItOn)
{
    ScopedReportEnv report("RVN_QOS_ADJUST_REPORT", nullptr);
    m_Eva = new CBandwidthEvaluator(m_Sink.Get(), 100000);
    EXPECT_EQ(SetId("userid=5, conntype=udp"), CM_OK);
    EXPECT_TRUE(m_Eva->GetReportFileName().empty());
    // The toolkit's trace may make the logs folder; no report goes there.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_Home / "logs", ec))
        EXPECT_NE(entry.path().extension(), ".txt") << entry.path();
}

TEST_F(AdjustReportTest, PrivateFileWithHeaderAndOneLinePerCycle)
{
    ScopedReportEnv report("RVN_QOS_ADJUST_REPORT", "1");
    CFakeMonitor mon;
    m_Eva = new CBandwidthEvaluator(m_Sink.Get(), 100000);
    ASSERT_EQ(m_Eva->Register(&mon), CM_OK);
    ASSERT_EQ(SetId("userid=5, conntype=udp/../x"), CM_OK);
    const std::string strName = m_Eva->GetReportFileName().c_str();
    ASSERT_FALSE(strName.empty());
    const std::filesystem::path file(strName);
    EXPECT_EQ(file.parent_path(), m_Home / "logs");
    EXPECT_NE(file.filename().string().find("_userid_5__conntype_udp____x.txt"), std::string::npos)
        << file.filename();

    CCmTestClock::AdvanceMs(150);
    m_Eva->OnNetworkAdjustment(ADJUST_UP, 12, 0.0f, 0.025f, 80, 90000, &mon);
    CCmTestClock::AdvanceMs(100);
    m_Eva->OnNetworkAdjustment(ADJUST_UP, 12, 0.0f, 0.0f, 80, 90000, &mon);

    struct stat st;
    ASSERT_EQ(stat(strName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::istringstream lines(ReadReport(strName));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "EL(ms)\tBW(Bps)\tCL(Bps)\tRR(Bps)\tIR(Bps)\tOR(Bps)\tJT(ms)\tLR(%)\tRTT(ms)\t");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.back(), '0');
    EXPECT_EQ(line.substr(0, 6), "  150\t");
    EXPECT_NE(line.find("\t90000\t    0\t    0\t   12\t2.500\t   80"), std::string::npos) << line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.substr(0, 6), "  250\t");
    EXPECT_FALSE(std::getline(lines, line));
}

TEST_F(AdjustReportTest, PlantedLinkIsNotFollowed)
{
    ScopedReportEnv report("RVN_QOS_ADJUST_REPORT", "true");
    m_Eva = new CBandwidthEvaluator(m_Sink.Get(), 100000);
    const CCmString strName = QoSAdjustReportFileName(m_Eva.Get(), "victim");
    const std::filesystem::path target = m_Home / "target.txt";
    { std::ofstream(target) << "keep\n"; }
    ASSERT_EQ(symlink(target.c_str(), strName.c_str()), 0);

    EXPECT_EQ(SetId("victim"), CM_OK);
    EXPECT_EQ(ReadReport(target.string()), "keep\n");
    EXPECT_TRUE(std::filesystem::is_symlink(strName.c_str()));
}

TEST(QoSAdjustReportTest, LinesAreWrittenWhole)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("qosreport-line-" + std::to_string(getpid()) + ".txt");
    {
        CQoSAdjustReport report(file.c_str());
        ASSERT_TRUE(report.IsOpen());
        EXPECT_EQ(report.flush(true), CM_ERROR_FAILURE);  // nothing assembled
        report << static_cast<long long>(-5) << "\t" << 7u << "\t" << 0.5f << "\t" << static_cast<unsigned short>(65535);
        EXPECT_EQ(report.flush(true), CM_OK);
    }
    EXPECT_EQ(ReadReport(file.string()), "-5\t    7\t0.500\t65535\n");
    std::filesystem::remove(file);

    CQoSAdjustReport broken("/nonexistent-dir/report.txt");
    EXPECT_FALSE(broken.IsOpen());
    broken << 1;
    EXPECT_EQ(broken.flush(true), CM_ERROR_FAILURE);
}

class ProbeCoordinationTest : public ::testing::Test
{
protected:
    CCmTestClock::Scope m_Clock{3000000000};
    CCmComAutoPtr<CRecordingEvaluatorSink> m_Sink{new CRecordingEvaluatorSink};
    CCmComAutoPtr<CBandwidthEvaluator> m_Eva{new CBandwidthEvaluator(m_Sink.Get(), 100000)};
};

TEST_F(ProbeCoordinationTest, TheBusiestUnpausedMonitorProbes)
{
    CFakeMonitor pausedVideo;
    pausedVideo.m_dwDataType = 4;
    pausedVideo.m_bPaused = TRUE;
    CFakeMonitor video;
    video.m_dwDataType = 4;
    CFakeMonitor pausedShare;
    pausedShare.m_dwDataType = 8;
    pausedShare.m_bPaused = TRUE;
    CFakeMonitor audio;
    audio.m_dwDataType = 1;

    ASSERT_EQ(m_Eva->Register(&audio), CM_OK);
    EXPECT_EQ(m_Eva->GetNetworkProbeInstance(), nullptr);
    ASSERT_EQ(m_Eva->Register(&pausedVideo), CM_OK);
    EXPECT_EQ(m_Eva->GetNetworkProbeInstance(), &pausedVideo);
    ASSERT_EQ(m_Eva->Register(&pausedShare), CM_OK);
    EXPECT_EQ(m_Eva->GetNetworkProbeInstance(), &pausedShare);
    ASSERT_EQ(m_Eva->Register(&video), CM_OK);
    EXPECT_EQ(m_Eva->GetNetworkProbeInstance(), &video);
    ASSERT_EQ(m_Eva->Unregister(&video), CM_OK);
    EXPECT_EQ(m_Eva->GetNetworkProbeInstance(), &pausedShare);
}

TEST_F(ProbeCoordinationTest, StartRunsOnlyWhenItMayHelp)
{
    CFakeMonitor prober;
    prober.m_dwDataType = 4;
    CFakeMonitor other;
    other.m_nSendRate = 3000;
    other.m_nSendPackets = 7;
    ASSERT_EQ(m_Eva->Register(&prober), CM_OK);
    ASSERT_EQ(m_Eva->Register(&other), CM_OK);

    // The input stream asks for much less than the bandwidth.
    DWORD dwInput = 50000;
    ASSERT_EQ(m_Eva->SetOption(QoS_INPUT_RATE_OPT, &dwInput), CM_OK);
    EXPECT_EQ(m_Eva->StartNetworkProbe(), CM_ERROR_QOS_CACHE_FULL);

    dwInput = 100000;
    ASSERT_EQ(m_Eva->SetOption(QoS_INPUT_RATE_OPT, &dwInput), CM_OK);
    ASSERT_EQ(m_Eva->StartNetworkProbe(), 0);
    ASSERT_EQ(prober.m_ProbeStarts.size(), 1u);
    EXPECT_EQ(prober.m_ProbeStarts[0], 20000);
    EXPECT_EQ(other.m_nProbeModeDepth, 1);
    EXPECT_EQ(prober.m_nProbeModeDepth, 0);
    int nOthers = 0;
    ASSERT_EQ(m_Eva->GetOption(QoS_OTHERS_SEND_RATE_OPT, &nOthers), CM_OK);
    EXPECT_EQ(nOthers, 3000);
    EXPECT_EQ(m_Eva->ApplyForNetworkProbe(nullptr), CM_ERROR_QOS_PROBE_NOT_NOW);

    EXPECT_EQ(m_Eva->OnRecvProbeResult(-2, 120000, 0.05f), 0);
    EXPECT_EQ(other.m_nProbeModeDepth, 0);
    EXPECT_EQ(m_Eva->GetBandwidth(), 120000u);
    EXPECT_EQ(m_Eva->GetProbeInterval(), 8000u);
    EXPECT_EQ(m_Sink->m_Decisions.back().m_dwBandwidth, 120000u);
    // The next probe waits for its interval.
    EXPECT_EQ(m_Eva->StartNetworkProbe(), CM_ERROR_FAILURE);
}

// No probe scheduled yet: the first one starts whatever the millisecond
// tick reads, also in the upper half of its range, where a tick counted
// from boot stands from the 25th day of uptime to the 50th.
TEST_F(ProbeCoordinationTest, TheFirstProbeStartsWhereverTheTickStands)
{
    struct Case
    {
        const char* name;
        int64_t llTickMs;
    } const kCases[] = {
        {"lower half", 3000000},
        {"upper half", 0x90000000},
        {"just before the wrap", 0xFFFFFFF0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmTestClock::Set(c.llTickMs * 1000);
        CFakeMonitor prober;
        prober.m_dwDataType = 4;
        CCmComAutoPtr<CBandwidthEvaluator> eva(new CBandwidthEvaluator(m_Sink.Get(), 100000));
        ASSERT_EQ(eva->Register(&prober), CM_OK);
        DWORD dwInput = 100000;
        ASSERT_EQ(eva->SetOption(QoS_INPUT_RATE_OPT, &dwInput), CM_OK);
        EXPECT_EQ(eva->StartNetworkProbe(), 0);
        EXPECT_EQ(prober.m_ProbeStarts.size(), 1u);
        EXPECT_EQ(eva->Unregister(&prober), CM_OK);
    }
}

TEST_F(ProbeCoordinationTest, ResultsScheduleTheNextProbe)
{
    const DWORD dwNow = QoSNowMs();
    EXPECT_EQ(m_Eva->OnRecvProbeResult(600000, 0, 0.0f), 0);
    EXPECT_EQ(m_Eva->GetMaxBandwidth(), 500000u);
    EXPECT_EQ(m_Eva->GetNextProbeStartTime(), dwNow + 4000);

    for (DWORD dwInterval : {8000u, 16000u, 32000u, 32000u}) {
        EXPECT_EQ(m_Eva->OnRecvProbeResult(0, 100000, 0.3f), 0);
        EXPECT_EQ(m_Eva->GetProbeInterval(), dwInterval);
        EXPECT_EQ(m_Eva->GetBandwidth(), 100000u);
    }
    EXPECT_EQ(m_Eva->OnRecvProbeResult(-1, -1, -1.0f), 0);
    EXPECT_EQ(m_Eva->GetProbeInterval(), 4000u);
    EXPECT_EQ(m_Eva->GetBandwidth(), 100000u);
}

}  // namespace
