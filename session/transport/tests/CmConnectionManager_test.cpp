// The connection manager starts the toolkit's network thread once, and again
// after the toolkit was cleaned up.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmNetworkThreadHook.h"
#include "toolkit/CmReactorInterface.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"
#include "toolkit/tests/CmTestEvent.h"
#include "toolkit/tests/CmTraceTestPeer.h"

namespace {

class CmConnectionManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { CCmThreadManager::CleanupOnlyOne(); }
    void TearDown() override { CCmThreadManager::CleanupOnlyOne(); }
};

TEST_F(CmConnectionManagerTest, TheToolkitsStartSpawnsOneNetworkThread)
{
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    ASSERT_NE(pManager, nullptr);
    ACmThread* pNetwork = pManager->GetThread(CCmThreadManager::TT_NETWORK);
    ASSERT_NE(pNetwork, nullptr);
    EXPECT_NE(pNetwork->GetReactor(), nullptr);

    CCmConnectionManager* pConnections = CCmConnectionManager::Instance();
    ASSERT_NE(pConnections, nullptr);
    EXPECT_EQ(CCmConnectionManager::Instance(), pConnections);
    EXPECT_EQ(pManager->GetThread(CCmThreadManager::TT_NETWORK), pNetwork);

    // The reactor loop answers on the network thread.
    pthread_t ranOn{};
    EXPECT_EQ(pNetwork->GetEventQueue()->SendEvent(new CFnEvent([&ranOn] {
                  ranOn = pthread_self();
                  return CM_OK;
              })),
              CM_OK);
    EXPECT_TRUE(pthread_equal(ranOn, pNetwork->GetThreadId()));
}

TEST_F(CmConnectionManagerTest, ANewUseAfterCleanUpSpawnsAFreshNetworkThread)
{
    ASSERT_NE(CCmConnectionManager::Instance(), nullptr);
    CCmThreadManager::CleanupOnlyOne();
    EXPECT_FALSE(CCmThreadManager::HaveInstance());

    ASSERT_NE(CCmConnectionManager::Instance(), nullptr);
    ACmThread* pNetwork = CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_NETWORK);
    ASSERT_NE(pNetwork, nullptr);
    EXPECT_EQ(pNetwork->GetEventQueue()->SendEvent(new CFnEvent([] { return 4; })), 4);
}

// A thread manager that started its network thread itself (no starter
// installed) leaves the connection manager nothing to spawn: the second
// network thread is refused, and so is the manager.
TEST_F(CmConnectionManagerTest, ASpawnThatFailsIsReportedAndGivesNoManager)
{
    // The clean-up closed the trace.
    CCmT120TraceTestPeer::Reopen();
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    const CmNetworkThreadStartFn saved = CmGetNetworkThreadStarter();
    CmSetNetworkThreadStarter(nullptr);
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    CmSetNetworkThreadStarter(saved);
    ASSERT_NE(pManager, nullptr);
    ACmThread* pNetwork = pManager->GetThread(CCmThreadManager::TT_NETWORK);
    ASSERT_NE(pNetwork, nullptr);

    trace.Clear();
    EXPECT_EQ(CCmConnectionManager::Instance(), nullptr);
    EXPECT_TRUE(trace.Contains("CCmConnectionManager::Instance, SpawnNetworkThread_i() failed! rv=" +
                               std::to_string(CM_ERROR_FOUND)));
    EXPECT_EQ(pManager->GetThread(CCmThreadManager::TT_NETWORK), pNetwork);
}

}  // namespace
