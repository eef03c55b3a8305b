// The connection manager's factory over the whole type-word table, on the
// network thread, on a task thread and on a thread the toolkit does not
// know.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmConnectorThreadProxy.h"
#include "session/transport/CmConnectorWrapper.h"
#include "session/transport/CmDetectionConnector.h"
#include "session/transport/CsConnConnector.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "toolkit/CmString.h"

namespace {

enum class Kind
{
    None,
    Wrapper,
    ThreadProxy,
    Detection,
    Reliable,
    Package,
    Sender,
    Length
};

Kind KindOf(ICmConnector* aConnector)
{
    if (!aConnector)
        return Kind::None;
    if (dynamic_cast<CCmConnectorWrapper*>(aConnector))
        return Kind::Wrapper;
    if (dynamic_cast<CCmConnectorThreadProxy*>(aConnector))
        return Kind::ThreadProxy;
    if (dynamic_cast<CCmDetectionConnector*>(aConnector))
        return Kind::Detection;
    if (dynamic_cast<CRlbConnTCPConnector*>(aConnector))
        return Kind::Reliable;
    if (dynamic_cast<CPkgConnConnector*>(aConnector))
        return Kind::Package;
    if (dynamic_cast<CPkgSenderConnector*>(aConnector))
        return Kind::Sender;
    if (dynamic_cast<CLenPkgConnConnector*>(aConnector))
        return Kind::Length;
    return Kind::None;
}

class CmConnectionManagerFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(NetworkThread(), nullptr);
        ASSERT_NE(UserThread(), nullptr);
        ASSERT_TRUE(m_Trace.IsLoaded());
    }

    // Asks for aType on aThread; the result and the kind made.
    static CmResult Create(ACmThread* aThread, DWORD aType, Kind& aKind)
    {
        CmResult rv = -1;
        OnThread(aThread, [&] {
            ICmConnector* pConnector = nullptr;
            rv = CCmConnectionManager::Instance()->CreateConnectionClient(aType, pConnector);
            aKind = KindOf(pConnector);
            EXPECT_EQ(rv == CM_OK, pConnector != nullptr);
            if (pConnector)
                pConnector->ReleaseReference();
        });
        FlushNetwork();
        return rv;
    }

    TrvTraceDoubleClient m_Trace;
};

TEST_F(CmConnectionManagerFactoryTest, TheTypeWordTableOnTheNetworkThread)
{
    struct Case
    {
        DWORD type;
        CmResult result;
        Kind kind;
        const char* trace;  // a line the request leaves, or null
    } const kCases[] = {
        {0x0001, CM_OK, Kind::Wrapper, nullptr},
        {0x0002, CM_OK, Kind::Wrapper, nullptr},
        {0x0101, CM_OK, Kind::Wrapper, nullptr},
        {0x8100, CM_OK, Kind::Wrapper, nullptr},
        {0x10001, CM_OK, Kind::Wrapper, "CCmConnectionManager::CreateConnectionClient, CTYPE_INVOKE_NETWORK_THREAD."},
        {0x20001, CM_OK, Kind::ThreadProxy, "create CCmConnectorThreadProxy. aType=131073"},
        {0x30001, CM_OK, Kind::ThreadProxy,
         "Assert failed: CM_BIT_DISABLED(aType, CTYPE_INVOKE_NETWORK_THREAD)"},
        // TLS, directly, through the host's proxy or both, and TCP through it.
        {0x0004, CM_OK, Kind::Wrapper, nullptr},
        {0x0008, CM_OK, Kind::Wrapper, nullptr},
        {0x000C, CM_OK, Kind::Wrapper, nullptr},
        {0x0020, CM_OK, Kind::Wrapper, nullptr},
        {0x0104, CM_OK, Kind::Wrapper, nullptr},
        {0x0108, CM_OK, Kind::Wrapper, nullptr},
        {0x8000, CM_OK, Kind::Wrapper, nullptr},
        // TCP raced against TCP through the host's proxy.
        {0x8001, CM_OK, Kind::Detection, "CCmDetectionConnector::AddConnection type = 32768"},
        // The package connections over a base connector of the low 16 bits.
        {0x70000001, CM_OK, Kind::Reliable, "CTYPE_PDU_RELIABLE, BaseType = 1"},
        {0x74000001, CM_OK, Kind::Reliable, "CTYPE_PDU_RELIABLE, BaseType = 1"},
        {0x74000008, CM_OK, Kind::Reliable, "CTYPE_PDU_RELIABLE, BaseType = 8"},
        {0x30000001, CM_OK, Kind::Package, "CTYPE_PDU_PACKAGE, bNeedKeepAlive = 1, BaseType = TCP"},
        {0x10000002, CM_OK, Kind::Package, "CTYPE_PDU_PACKAGE, bNeedKeepAlive = 0, BaseType = UDP"},
        {0x00100001, CM_OK, Kind::Sender, "CTYPE_SEND_NO_PARTIAL_DATA, BaseType = 1"},
        {0x08000001, CM_OK, Kind::Length, "CTYPE_PDU_LENGTH, BaseType = TCP"},
        {0x00100002, CM_OK, Kind::Sender, "Assert failed: typeBaseConnection != CCmConnectionManager::CTYPE_UDP"},
        // The base type of a package kind is made first, and may be wrong.
        {0x10000000, CM_ERROR_INVALID_ARG, Kind::None, "CreateConnectionClient_i, wrong type=0"},
        {0x00200001, CM_ERROR_FAILURE, Kind::None, nullptr},
        {0x00040001, CM_ERROR_INVALID_ARG, Kind::None, "CreateConnectionClient_i, wrong type=262145"},
        {0x0010, CM_ERROR_INVALID_ARG, Kind::None, "CreateConnectionClient_i, wrong type=16"},
        {0x0000, CM_ERROR_INVALID_ARG, Kind::None, "CreateConnectionClient_i, wrong type=0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        m_Trace.Clear();
        Kind kind = Kind::None;
        EXPECT_EQ(Create(NetworkThread(), c.type, kind), c.result);
        EXPECT_EQ(kind, c.kind);
        if (c.trace) {
            EXPECT_TRUE(m_Trace.Contains(c.trace)) << c.trace;
        }
    }
}

TEST_F(CmConnectionManagerFactoryTest, OffTheNetworkThreadEveryTypeGetsAThreadProxy)
{
    // The type is looked at on the network thread when the proxy connects.
    for (const DWORD dwType : {0x0001u, 0x0004u, 0x00200001u}) {
        SCOPED_TRACE(dwType);
        Kind kind = Kind::None;
        EXPECT_EQ(Create(UserThread(), dwType, kind), CM_OK);
        EXPECT_EQ(kind, Kind::ThreadProxy);
    }
    m_Trace.Clear();
    Kind kind = Kind::None;
    EXPECT_EQ(Create(UserThread(), 0x10001, kind), CM_OK);
    EXPECT_EQ(kind, Kind::ThreadProxy);
    EXPECT_TRUE(m_Trace.Contains("Assert failed: CM_BIT_DISABLED(aType, CTYPE_INVOKE_NETWORK_THREAD)"));

    // A thread the toolkit does not run could never be told the result.
    CmResult rv = -1;
    ICmConnector* pConnector = nullptr;
    std::thread([&] { rv = CCmConnectionManager::Instance()->CreateConnectionClient(0x0001, pConnector); }).join();
    EXPECT_EQ(rv, CM_ERROR_FAILURE);
    EXPECT_EQ(pConnector, nullptr);
}

}  // namespace
