// The global functions of the proxy settings, which the client session
// calls beside the connection manager's detection connectors.
#include <gtest/gtest.h>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "toolkit/CmString.h"

namespace {

class CmConnectionManagerFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(NetworkThread(), nullptr);
        ASSERT_NE(UserThread(), nullptr);
        ASSERT_TRUE(m_Trace.IsLoaded());
    }

    TrvTraceDoubleClient m_Trace;
};

TEST_F(CmConnectionManagerFactoryTest, TheProxySettingsReachTheProxyManager)
{
    m_Trace.Clear();
    ICmDetectionConnector* pDetection = nullptr;
    EXPECT_EQ(CCmConnectionManager::Instance()->CreateDetectionConnectionClient(pDetection), CM_OK);
    ASSERT_NE(pDetection, nullptr);
    OnThread(UserThread(), [&] { pDetection->ReleaseReference(); });
    FlushNetwork();

    EXPECT_EQ(InitProxy(TRUE), CM_OK);
    EXPECT_EQ(InitProxy(FALSE), CM_OK);
    EXPECT_TRUE(m_Trace.Contains("Global::InitProxy() Reload = 1"));
    EXPECT_TRUE(m_Trace.Contains("CCmHttpProxyManager::InitGetterArray bReload = 1"));
    EXPECT_FALSE(IsAuthDialogPopup());
    EXPECT_TRUE(m_Trace.Contains("Global::IsAuthDialogPopup()"));
    SetGLWHostFlag(CCmString("gw.example"), TRUE);
    EXPECT_TRUE(m_Trace.Contains("Global::SetGLWHostFlag() host = gw.example, flag = 1"));
    EXPECT_TRUE(CCmHttpProxyManager::IsGLWHost(CCmString("gw.example")));
    SetGLWHostFlag(CCmString("gw.example"), FALSE);
}

}  // namespace
