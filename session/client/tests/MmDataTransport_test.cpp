// The data transport against a recording transport, owner and router on the
// host thread (its bind timer runs on the test clock); the bind PDUs and
// responses are compared with bytes that Python's struct module builds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/client/MmDataTransport.h"
#include "session/client/tests/MmDataLinkTestSide.h"
#include "session/client/tests/MmSessionTestHost.h"
#include "session/pdu/MmSessionControlPDU.h"
#include "session/transport/CmConnectionManager.h"

using namespace _NEWCS_;
using mmdatalink::CFakeTransport;

namespace {

::testing::Environment* const s_pHostEnvironment = ::testing::AddGlobalTestEnvironment(new CMmTestHostEnvironment);

// The loop variable is unsigned because a plain char may be signed, and a byte such as 0xd5 would
// then give a negative index. Here 0xd5 splits into 13 and 5 and yields "d5".
std::string Hex(const std::string& aBytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : aBytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
    }
    return out;
}

// Digits are taken in pairs, so "27aa" gives two bytes. An empty string gives no bytes, and an odd
// last digit is left out by the i + 1 bound.
std::string Unhex(const std::string& aHex)
{
    std::string out;
    for (size_t i = 0; i + 1 < aHex.size(); i += 2)
        out += static_cast<char>(std::strtoul(aHex.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

// The hex of a Python bytes expression (struct imported).
std::string PyHex(const std::string& aExpr)
{
    // The expression sits inside a double-quoted shell argument, so callers write their Python
    // strings with single quotes; a double quote in aExpr would end the argument early.
    const std::string cmd = CmTestPython() + " -c \"import struct; print((" + aExpr + ").hex())\"";
    // A failed start yields an empty string, and so does an expression that Python rejects, since
    // only its standard output is read. The size assertions on built values catch that before two
    // empty strings can compare equal.
    FILE* f = popen(cmd.c_str(), "r");
    if (!f)
        return std::string();
    char buf[4096] = {};
    std::string out;
    while (fgets(buf, sizeof(buf), f))
        out += buf;
    pclose(f);
    // print ends its output with a newline, which would spoil every comparison with Hex.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string Flat(CCmMessageBlock& aMb)
{
    return aMb.FlattenChained();
}

// Records what is offered to the multiple data transport and what is handed to it directly. The
// offer's return value decides whether the data transport goes on routing the PDU.
class CRecordingMulti : public IMmMultipleDataTpt
{
public:
    DWORD OnRecvAppDataNew(CCmMessageBlock* msg_block) override
    {
        BYTE type = 0;
        // An offered PDU still carries its type byte, which is how 72 or 213 gets into the log.
        // The two other callbacks receive the body alone.
        CMmSessionPDUBase::PeekType(*msg_block, type);
        m_Log.push_back("multi-offer " + std::to_string(type));
        return m_bTake ? MM_DATA_TAKEN : 0;
    }
    void OnRecvQosRept(CCmMessageBlock* msg_block) override
    {
        m_Log.push_back("multi-qosrept " + Hex(Flat(*msg_block)));
    }
    void OnRecvQosControlPdu(CCmMessageBlock* msg_block) override
    {
        m_Log.push_back("multi-qosctl " + Hex(Flat(*msg_block)));
    }

    // While false, offers are logged but declined, so the PDU travels on to its usual receiver.
    bool m_bTake = false;
    std::vector<std::string> m_Log;
};

// Stands where the proxy will: decodes the bind responses and hands them over.
class CRecordingOwner : public IMmDataTptOwner
{
public:
    void OnConnect(CmResult aResult, CMmDataTransport*) override { m_Log.push_back("connect " + std::to_string(aResult)); }
    void OnDisconnect(CmResult aReason, CMmDataTransport*) override
    {
        m_Log.push_back("disconnect " + std::to_string(aReason));
    }
    void OnMCSBindDataChannel(CCmMessageBlock& msg, CMmDataTransport* pTpt) override { Bind(22, msg, pTpt); }
    void OnMcsBindRespNew(CCmMessageBlock& msg, CMmDataTransport* pTpt) override { Bind(215, msg, pTpt); }
    IMmMultipleDataTpt* GetMultipleDataTransport() override { return m_pMulti; }

    // The type comes as an argument because the message no longer starts with it. The outcome is
    // logged before it is applied, so a response that fails to decode still leaves a line. A
    // refusal that decodes is passed on too: whether it changes anything is for ApplyBindResult to
    // decide.
    void Bind(BYTE cType, CCmMessageBlock& msg, CMmDataTransport* pTpt)
    {
        StMmBindResult result;
        const CmResult rv = MmDecodeBindResponse(cType, msg, result);
        m_Log.push_back("bind " + std::to_string(cType) + " " + std::to_string(rv) + " " +
                        std::to_string(result.cmReturnCode) + " " + std::to_string(result.dwConfId));
        if (rv == CM_OK)
            pTpt->ApplyBindResult(result);
    }

    // Null unless a test sets it, which stands for an owner without multiple data transport.
    IMmMultipleDataTpt* m_pMulti = nullptr;
    std::vector<std::string> m_Log;
};

// Writes each callback as a short name followed by the PDU body in hex, so a test can compare the
// whole routing order as one list of strings.
class CRecordingRouter : public IMmDataLinkRouter
{
public:
    void OnMCSRVN2DataReceive(CCmMessageBlock* pmb, IMmDataTptOwner*) override { Log("rvn2", pmb); }
    void OnMCSVoipDataCombinedReceive(CCmMessageBlock* pmb, IMmDataTptOwner*, CMmDataTransport*) override
    {
        Log("voip", pmb);
    }
    void OnMcsSvcCmdRecv(CCmMessageBlock* pmb, IMmDataTptOwner*) override { Log("svccmd", pmb); }
    void OnMcsSvcEngineDataRecv(CCmMessageBlock* pmb, IMmDataTptOwner*) override { Log("svcdata", pmb); }
    void OnMcsRoomlinkDataRecv(CCmMessageBlock* pmb, IMmDataTptOwner*) override { Log("roomlink", pmb); }
    void OnMcsMediaStreamingDataRecv(CCmMessageBlock* pmb, IMmDataTptOwner*) override { Log("streaming", pmb); }
    void OnMcsDownLinkReport(CCmMessageBlock* pmb, BYTE cFlowType, IMmDataTptOwner*) override
    {
        Log("downlink " + std::to_string(cFlowType), pmb);
    }
    void OnSendData(IMmDataTptOwner*, BYTE cFlowType) override
    {
        // Logged before the hook runs, so a hook that disconnects the transport still leaves the
        // send line behind.
        m_Log.push_back("send " + std::to_string(cFlowType));
        if (m_OnSend)
            m_OnSend();
    }
    void OnDataConnInfoToMcs(const MmStConnInfo& info, BYTE cFlowType, IMmDataTptOwner*) override
    {
        m_Log.push_back("conninfo " + std::to_string(info.m_local_port) + " " +
                        std::to_string(info.m_local_ipnetorder) + " " + std::to_string(cFlowType));
    }

    void Log(const std::string& aWhat, CCmMessageBlock* pmb) { m_Log.push_back(aWhat + " " + Hex(Flat(*pmb))); }

    // Lets a test act from inside the send notice, while the data transport is still in its own
    // OnSend.
    std::function<void()> m_OnSend;
    std::vector<std::string> m_Log;
};

// A data transport wired to the recorders, its connection up on a fake
// transport of the given type word.
struct CBench
{
    // The null connection manager is enough because the bench never calls Connect; it reports the
    // finished connection itself. The type word and the owner must be set before that report,
    // since the transport kind is taken from the one and the connect result goes to the other.
    CBench(MM_SESSION_TYPE cSess, DWORD dwApp, DWORD dwTptType)
    {
        tpt.m_dwType = dwTptType;
        MmHost([&] {
            pData.reset(new CMmDataTransport(nullptr, &router, cSess, dwApp, 0));
            pData->SetDataTpProxy(&owner);
            pData->OnConnectIndication(CM_OK, &tpt, nullptr);
        });
    }
    // The data transport holds pointers to the other members, so it goes first, and on the host
    // thread.
    ~CBench()
    {
        MmHost([&] { pData.reset(); });
    }
    void Receive(const std::string& aHex)
    {
        const std::string bytes = Unhex(aHex);
        MmHost([&] {
            // DONT_DELETE leaves the buffer with the local string, which outlives the block
            // because MmHost returns only after the lambda has run.
            CCmMessageBlock mb(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                               static_cast<DWORD>(bytes.size()));
            pData->OnReceive(mb, &tpt);
        });
    }
    // The block and its bytes are gone when this returns, yet the tests see the same request sent
    // again later, so the data transport has to keep its own copy.
    void SendBind(const std::string& aHex)
    {
        const std::string bytes = Unhex(aHex);
        MmHost([&] {
            CCmMessageBlock mb(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                               static_cast<DWORD>(bytes.size()));
            pData->SendBindRequest(mb);
        });
    }

    CFakeTransport tpt;
    CRecordingOwner owner;
    CRecordingRouter router;
    std::unique_ptr<CMmDataTransport> pData;
};

// Counting bytes make a key cut at the wrong offset or length show up in the option strings.
const char* const kKey24 = "000102030405060708090a0b0c0d0e0f1011121314151617";
const char* const kIV16 = "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";

// A 215 response with the given return code, feature bits and reserved string 1.
std::string Resp215(int aRet, DWORD aConf, DWORD aBits, const std::string& aStr1)
{
    // The layout is the type byte, a signed return code, then user, session, conference, feature
    // bits and a zero word, 25 bytes in all. Two strings follow, each behind a 16-bit length, the
    // second one empty. With the 44-byte key value the response is 25 + 2 + 44 + 2 = 73 bytes.
    return PyHex("struct.pack('>BiIIIII', 215, " + std::to_string(aRet) + ", 2001, 1001, " + std::to_string(aConf) +
                 ", " + std::to_string(aBits) + ", 0) + struct.pack('>H', len(bytes.fromhex('" + aStr1 +
                 "'))) + bytes.fromhex('" + aStr1 + "') + struct.pack('>H', 0)");
}

// The key and the IV each follow their own 16-bit length: 2 + 24 + 2 + 16 = 44 bytes, or 88 hex
// digits.
std::string NewKeyValue()
{
    return PyHex("struct.pack('>H', 24) + bytes.fromhex('" + std::string(kKey24) + "') + struct.pack('>H', 16) + "
                 "bytes.fromhex('" + std::string(kIV16) + "')");
}

// Only REBUILD_TAG is looked at in aBits; the two check features are always requested. The feature
// word is therefore 6, or 7 with the tag. Bit 1 means the rebuild tag here but the CRC grant in a
// 215 response, so the two words must not be mixed up.
std::string EncodeBindEx(DWORD aBits)
{
    StMmRevedInfo info;
    CMmBindRequestEx req(CMmSID(2001), 0x0A0B0C0D, CMmSID(1001), 1, 0x03080200, info);
    req.SetCrcCheckFeature();
    req.SetNewKeyCheckFeature();
    if (aBits & CMmBindRequestEx::REBUILD_TAG)
        req.SetTagByRebuildTpt();
    // The block has one byte more than needed, and the 33-byte result shows that only written
    // bytes are flattened.
    CCmMessageBlock mb(req.GetLength() + 1);
    req.Encode(mb);
    return Hex(mb.FlattenChained());
}

} // namespace

TEST(MmDataTransportTest, BindRequestsMatchTheReferenceEncoder)
{
    CMmBindDataChannelRequest req21(CMmSID(2001), 0x0A0B0C0D, CMmSID(1001));
    CCmMessageBlock mb(req21.GetLength());
    ASSERT_EQ(req21.Encode(mb), CM_OK);
    EXPECT_EQ(Hex(mb.FlattenChained()), PyHex("struct.pack('>BIII', 21, 2001, 1001, 0x0A0B0C0D)"));
    // One type byte and three 32-bit words: 1 + 3 * 4 = 13.
    EXPECT_EQ(mb.GetChainedLength(), 13u);

    const std::string first = EncodeBindEx(0);
    EXPECT_EQ(first, PyHex("struct.pack('>BIIIIIIIHH', 210, 2001, 1001, 0x0A0B0C0D, 1, 0x03080200, 6, 0, 0, 0)"));
    // 66 digits are 33 bytes: the type, seven 32-bit words and two empty 16-bit string lengths.
    EXPECT_EQ(first.size(), 66u);
    EXPECT_EQ(EncodeBindEx(CMmBindRequestEx::REBUILD_TAG),
              PyHex("struct.pack('>BIIIIIIIHH', 210, 2001, 1001, 0x0A0B0C0D, 1, 0x03080200, 7, 0, 0, 0)"));
}

TEST(MmDataTransportTest, BindResponsesDecodeAndRefuseTruncation)
{
    // A row gives the response type, the whole PDU in hex and the expected decode result. The
    // remaining fields are compared only when decoding succeeds.
    struct Case
    {
        BYTE type;
        std::string hex;
        CmResult rv;
        CmResult ret;
        BOOL crc;
        BOOL newkey;
        size_t keylen;
    };
    const std::string r22 = PyHex("struct.pack('>BiIII', 22, 0, 2001, 1001, 77)");
    ASSERT_EQ(r22.size(), 34u);
    const std::string key = NewKeyValue();
    ASSERT_EQ(key.size(), 88u);
    const std::string r215 = Resp215(0, 77, 5, key);
    // The row with -3 shows that a refusal still decodes and keeps its sign. The cut 22 response
    // lacks one byte. The cut 215 response loses three: the empty second string's length and the
    // last key byte, so the first string claims more than is left. Type 210 is a request and is
    // refused as a response.
    const std::vector<Case> cases = {
        {22, r22, CM_OK, 0, FALSE, FALSE, 0},
        {22, PyHex("struct.pack('>BiIII', 22, -3, 2001, 1001, 77)"), CM_OK, -3, FALSE, FALSE, 0},
        {22, r22.substr(0, 32), CM_ERROR_FAILURE, 0, FALSE, FALSE, 0},
        {215, r215, CM_OK, 0, TRUE, TRUE, 44},
        {215, Resp215(0, 77, 1, ""), CM_OK, 0, TRUE, FALSE, 0},
        {215, r215.substr(0, r215.size() - 6), CM_ERROR_FAILURE, 0, FALSE, FALSE, 0},
        {210, r22, CM_ERROR_FAILURE, 0, FALSE, FALSE, 0},
    };
    for (const Case& c : cases) {
        // The decoder gets the type separately, so the first byte is cut off as it would be on
        // arrival.
        const std::string bytes = Unhex(c.hex).substr(1);
        CCmMessageBlock mb(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(bytes.size()));
        StMmBindResult result;
        EXPECT_EQ(MmDecodeBindResponse(c.type, mb, result), c.rv) << c.hex;
        if (c.rv != CM_OK)
            continue;
        EXPECT_EQ(result.cmReturnCode, c.ret);
        EXPECT_EQ(result.dwConfId, 77u);
        EXPECT_EQ(result.userId.GetBuffer(), 2001u);
        EXPECT_EQ(result.bCrcCheck, c.crc);
        EXPECT_EQ(result.bNewKeyCheck, c.newkey);
        EXPECT_EQ(result.strNewKey.size(), c.keylen);
    }
}

TEST(MmDataTransportTest, UdpBindIsResentTenTimesAndGrantedKeysReachTheLinkInOrder)
{
    // Must precede the bench so that the bind timer runs on the test clock from the start.
    CCmTestClock::Scope clock;
    CBench b(8, 1, CCmConnectionManager::CTYPE_UDP);
    MmHost([&] {
        EXPECT_EQ(b.pData->GetStatus(), CMmDataTransport::STATUS_CONNECTED);
        EXPECT_EQ(b.pData->GetDataTptType(), CMmDataTransport::TPT_UDP);
        EXPECT_TRUE(b.pData->UdpConnType());
    });
    EXPECT_EQ(b.owner.m_Log, std::vector<std::string>{"connect 0"});
    // Option 132 is set as soon as the connection is up; the lists in the later tests start with
    // it for the same reason.
    EXPECT_EQ(b.tpt.m_Options, std::vector<std::string>{"132=0"});

    const std::string bind = EncodeBindEx(0);
    b.SendBind(bind);
    ASSERT_EQ(b.tpt.m_Sent.size(), 1u);
    EXPECT_EQ(b.tpt.m_Sent[0], bind);
    // Twelve intervals of 200 ms are run although only ten resends are expected: 1 + 10 = 11
    // sends, and the last two intervals show that the timer has stopped. The empty MmHost calls
    // give the host thread time to run the timer and what it queues.
    for (int i = 0; i < 12; ++i) {
        CCmTestClock::AdvanceMs(200);
        MmHost([] {});
        MmHost([] {});
    }
    EXPECT_EQ(b.tpt.m_Sent.size(), 11u);
    for (const std::string& s : b.tpt.m_Sent)
        EXPECT_EQ(s, bind);

    // A second bind while one is waiting sends nothing.
    b.SendBind(bind);
    EXPECT_EQ(b.tpt.m_Sent.size(), 11u);

    // The answer comes after the resends have run out and is still accepted. Feature word 5 grants
    // both the CRC check (1) and the new key (4).
    b.Receive(Resp215(0, 0x0A0B0C0D, 5, NewKeyValue()));
    // The order matters as well as the values: the check is switched on first, then the key is
    // set, then the IV.
    const std::vector<std::string> kOptions = {"132=0", "143=1", std::string("144=") + kKey24,
                                               std::string("145=") + kIV16};
    EXPECT_EQ(b.tpt.m_Options, kOptions);
    MmHost([&] {
        EXPECT_TRUE(b.pData->HasBinded());
        // The odd start value proves that the call really writes its result.
        DWORD force = 9;
        EXPECT_TRUE(b.pData->GetForceConnType(force));
        EXPECT_EQ(force, FORCE_CONNTYPE_UDP);
        b.pData->OnSend(&b.tpt);
    });
    // Bound: nothing kept to re-send; the flow type and local port go up.
    EXPECT_EQ(b.tpt.m_Sent.size(), 11u);
    const std::vector<std::string> kRouter = {"send 8", "conninfo 5555 0 8"};
    EXPECT_EQ(b.router.m_Log, kRouter);
    // Once bound, a further bind request is dropped just like one made during the wait.
    b.SendBind(bind);
    EXPECT_EQ(b.tpt.m_Sent.size(), 11u);
}

TEST(MmDataTransportTest, TcpBindIsResentOnlyOnSendAndTransportKinds)
{
    CCmTestClock::Scope clock;
    {
        CBench b(4, 2, CCmConnectionManager::CTYPE_TCP);
        const std::string bind = EncodeBindEx(0);
        b.SendBind(bind);
        // Five times the UDP resend interval passes, and over TCP the timer adds nothing.
        CCmTestClock::AdvanceMs(1000);
        MmHost([] {});
        EXPECT_EQ(b.tpt.m_Sent.size(), 1u);
        // While the response is outstanding, a send notice from the transport does repeat the
        // bind, and the router is still told.
        MmHost([&] { b.pData->OnSend(&b.tpt); });
        EXPECT_EQ(b.tpt.m_Sent.size(), 2u);
        EXPECT_EQ(b.router.m_Log, (std::vector<std::string>{"send 1", "conninfo 5555 0 1"}));
        // A router that lets the connection go while it is told to send
        // hears nothing more of it.
        b.router.m_Log.clear();
        // Disconnecting from inside the notice must stop the rest of OnSend, so the conninfo line
        // that followed before is now absent.
        b.router.m_OnSend = [&] { b.pData->Disconnect(CM_OK); };
        MmHost([&] { b.pData->OnSend(&b.tpt); });
        EXPECT_EQ(b.router.m_Log, std::vector<std::string>{"send 1"});
    }
    struct Kind
    {
        DWORD word;
        DWORD kind;
        BYTE upward;
    };
    // Two type words, 0x04 and 0x40, share one kind. In each row the number reported upward is the
    // kind less one, so the two scales must not be interchanged.
    for (const Kind& k : {Kind{0x30, 3, 2}, Kind{0x04, 4, 3}, Kind{0x40, 4, 3}, Kind{0x01, 2, 1}, Kind{0x02, 1, 0}}) {
        CBench b(4, 2, k.word);
        MmHost([&] {
            EXPECT_EQ(b.pData->GetDataTptType(), k.kind) << k.word;
            BYTE upward = 99;
            EXPECT_EQ(b.pData->GetTransptType(upward), CM_OK);
            EXPECT_EQ(upward, k.upward) << k.word;
        });
    }
}

TEST(MmDataTransportTest, BindStatusGuardsAndDisconnect)
{
    {
        // A connect reported as done whose transport cannot be opened, or is
        // missing, fails to the proxy and leaves nothing to bind on.
        CFakeTransport refusing;
        // The fake will refuse to open, although the connect itself is reported as CM_OK.
        refusing.m_OpenResult = CM_ERROR_FAILURE;
        struct Case
        {
            const char* name;
            CFakeTransport* pTpt;
        } const kCases[] = {{"open refused", &refusing}, {"no transport", nullptr}};
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            CRecordingOwner owner;
            CRecordingRouter router;
            MmHost([&] {
                // Built inside the lambda so that construction, use and destruction all happen on
                // the host thread, while the owner and router outside outlive it.
                CMmDataTransport data(nullptr, &router, 8, 1, 0);
                data.SetDataTpProxy(&owner);
                data.OnConnectIndication(CM_OK, c.pTpt, nullptr);
                // The owner hears one failure and no success, so it never tries to bind on a
                // transport that did not open.
                EXPECT_EQ(owner.m_Log, std::vector<std::string>{"connect " + std::to_string(CM_ERROR_FAILURE)});
                EXPECT_EQ(data.GetStatus(), CMmDataTransport::STATUS_IDLE);
                EXPECT_FALSE(data.IsConnected());
                const std::string bind = Unhex(EncodeBindEx(0));
                CCmMessageBlock mb(static_cast<DWORD>(bind.size()), bind.data(), CCmMessageBlock::DONT_DELETE,
                                   static_cast<DWORD>(bind.size()));
                data.SendBindRequest(mb);
            });
            EXPECT_TRUE(refusing.m_Sent.empty());
        }
    }
    CBench b(8, 1, CCmConnectionManager::CTYPE_TCP);
    const std::string bind = EncodeBindEx(0);
    // Status 0 after a failed connect, 4 once bound: nothing is sent.
    MmHost([&] { b.pData->OnConnectIndication(CM_ERROR_NETWORK_CONNECT_ERROR, nullptr, nullptr); });
    b.SendBind(bind);
    EXPECT_TRUE(b.tpt.m_Sent.empty());
    MmHost([&] {
        EXPECT_EQ(b.pData->GetStatus(), CMmDataTransport::STATUS_IDLE);
        BYTE upward = 99;
        EXPECT_EQ(b.pData->GetTransptType(upward), CM_ERROR_FAILURE);
        // On failure this getter leaves the caller's value alone, unlike GetForceConnType, which
        // sets it to 0 at the end of this test.
        EXPECT_EQ(upward, 99);
        b.pData->OnConnectIndication(CM_OK, &b.tpt, nullptr);
    });
    b.SendBind(bind);
    b.Receive(PyHex("struct.pack('>BiIII', 22, 0, 2001, 1001, 77)"));
    b.SendBind(bind);
    // Of the three attempts only the one made while connected and unbound got through.
    EXPECT_EQ(b.tpt.m_Sent.size(), 1u);
    // A refused bind and one naming another conference leave the state alone.
    b.Receive(PyHex("struct.pack('>BiIII', 22, 0, 2001, 1001, 78)"));
    MmHost([&] {
        EXPECT_TRUE(b.pData->HasBinded());
        // The response for 78 was decoded and logged, but applying it changed neither the bound
        // state nor the conference id.
        EXPECT_EQ(b.pData->GetConfId(), 77u);
    });
    EXPECT_EQ(b.owner.m_Log.back(), "bind 22 0 0 78");

    MmHost([&] { b.pData->OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR, &b.tpt); });
    EXPECT_EQ(b.owner.m_Log.back(), "disconnect " + std::to_string(CM_ERROR_NETWORK_SOCKET_ERROR));
    MmHost([&] {
        // After a loss the object is back in the state it had after the failed connect.
        EXPECT_EQ(b.pData->GetStatus(), CMmDataTransport::STATUS_IDLE);
        EXPECT_FALSE(b.pData->IsConnected());
        DWORD force = 9;
        EXPECT_FALSE(b.pData->GetForceConnType(force));
        EXPECT_EQ(force, 0u);
    });
}

TEST(MmDataTransportTest, LinkFeaturesByGrantSessionTypeAndKeySetting)
{
    // Each row is a grant with its key value and environment setting, and the complete list of
    // options the link must then have received.
    struct Case
    {
        const char* name;
        MM_SESSION_TYPE sess;
        DWORD bits;
        std::string keyValue;
        const char* tail; // the setting, or null
        std::vector<std::string> options;
    };
    // Without a granted key value, the key is the conference id as four big-endian bytes followed
    // by a 20-byte tail, which gives the same 24 bytes as a granted key. For 0x0A0B0C0D it starts
    // with 0a0b0c0d.
    const std::string conf = "0a0b0c0d";
    const std::string zeros(40, '0');
    const std::string tail = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff00010203";
    // Session type 16 and a grant without bit 1 get no link options, even with a key value
    // present. The 86 digits are 43 bytes, one short of the IV's end. The 23 and 17 row still adds
    // up to 44 bytes, so it shows that the inner lengths are checked and not just the total. A bad
    // value is not replaced by the default key.
    const std::vector<Case> cases = {
        {"crc only: default key", 8, 1, "", nullptr, {"132=0", "143=1", "144=" + conf + zeros}},
        {"crc only: configured tail", 8, 1, "", tail.c_str(), {"132=0", "143=1", "144=" + conf + tail}},
        {"malformed tail: no key", 8, 1, "", "abc", {"132=0", "143=1"}},
        {"playback: nothing", 16, 5, NewKeyValue(), nullptr, {"132=0"}},
        {"no crc: nothing", 4, 4, NewKeyValue(), nullptr, {"132=0"}},
        {"43-byte value: no key", 8, 5, NewKeyValue().substr(0, 86), nullptr, {"132=0", "143=1"}},
        {"short key inside: no key", 8, 5, PyHex("struct.pack('>H', 23) + bytes(23) + struct.pack('>H', 17) + bytes(17)"),
         nullptr, {"132=0", "143=1"}},
    };
    for (const Case& c : cases) {
        // The environment belongs to the whole process, so a row without a tail must clear what an
        // earlier row set, and this must be done before the response is received.
        if (c.tail)
            setenv(MM_SESSION_LINK_KEY_TAIL_ENV, c.tail, 1);
        else
            unsetenv(MM_SESSION_LINK_KEY_TAIL_ENV);
        CBench b(c.sess, 1, CCmConnectionManager::CTYPE_TCP);
        b.SendBind(EncodeBindEx(0));
        b.Receive(Resp215(0, 0x0A0B0C0D, c.bits, c.keyValue));
        EXPECT_EQ(b.tpt.m_Options, c.options) << c.name;
        // The key outcome has no bearing on the bind itself: each row ends bound.
        MmHost([&] { EXPECT_TRUE(b.pData->HasBinded()) << c.name; });
    }
    unsetenv(MM_SESSION_LINK_KEY_TAIL_ENV);
}

TEST(MmDataTransportTest, ReceivedPdusGoWhereTheirTypeSays)
{
    CBench b(8, 4, CCmConnectionManager::CTYPE_TCP);
    CRecordingMulti multi;
    b.owner.m_pMulti = &multi;
    // The first byte of each entry is the type and the rest its body. Types 0x42 (66) and 0x0b
    // (11) reach neither recorder, so they are missing from both lists below.
    for (const char* hex : {"2701", "4202", "4803", "4c04", "5005", "c906", "d107", "d308", "d409", "d50a", "0b"})
        b.Receive(hex);
    const std::vector<std::string> kRouter = {"rvn2 01",  "voip 03",      "svccmd 04", "svcdata 05",
                                              "roomlink 06", "streaming 07", "downlink 200 09"};
    EXPECT_EQ(b.router.m_Log, kRouter);
    // Only 72, 80, 201, 209 and 213 are offered first. Type 211 goes straight to the QoS report
    // callback, and 213 goes to the QoS control callback only after its offer was declined.
    const std::vector<std::string> kMulti = {"multi-offer 72", "multi-offer 80", "multi-offer 201", "multi-offer 209",
                                             "multi-qosrept 08", "multi-offer 213", "multi-qosctl 0a"};
    EXPECT_EQ(multi.m_Log, kMulti);

    // Taken by the multiple data transport: nothing else hears of it.
    multi.m_bTake = true;
    b.router.m_Log.clear();
    b.Receive("4803");
    b.Receive("d50a");
    EXPECT_TRUE(b.router.m_Log.empty());
    // The offer is the last entry, so a taken 213 is not followed by the QoS control callback.
    EXPECT_EQ(multi.m_Log.back(), "multi-offer 213");

    // Empty, short or unknown: traced, dropped.
    TrvTraceDoubleClient trace;
    trace.Clear();
    b.Receive("");
    b.Receive("16");
    b.Receive("d7");
    ASSERT_TRUE(trace.IsLoaded());
    EXPECT_TRUE(trace.Contains("unknow type = 0"));
    // One connect line and two bind lines: the empty PDU never gets to the owner, while 0x16 (22)
    // and 0xd7 (215) without a body do and fail in the decoder.
    ASSERT_EQ(b.owner.m_Log.size(), 3u);
    // rfind with position 0 is a prefix test; the return code and conference after it are left
    // open because the decode failed.
    EXPECT_EQ(b.owner.m_Log[1].rfind("bind 22 10001 ", 0), 0u) << b.owner.m_Log[1];
    EXPECT_EQ(b.owner.m_Log[2].rfind("bind 215 10001 ", 0), 0u) << b.owner.m_Log[2];
    b.Receive("ee");
    EXPECT_TRUE(trace.Contains("unknow type = 238"));
}

// The playback road over a real connection to the fake MCS: TCP and SSL
// offered after two seconds, SSL finds a plain listener and fails, TCP binds
// with the 13-byte request 21 and the response 22, and the data PDU 39
// reaches the router.
TEST(MmDataTransportTest, PlaybackBindsOverTcpWithTheFakeMcs)
{
    CMmFakeMcs mcs;
    ASSERT_TRUE(mcs.Start());
    // Binds from inside the connect callback, as the request reaching the server requires: the
    // transport must already count as connected when it tells its owner, or SendBindRequest would
    // drop the block.
    struct CBindingOwner : CRecordingOwner
    {
        void OnConnect(CmResult aResult, CMmDataTransport* pTpt) override
        {
            CRecordingOwner::OnConnect(aResult, pTpt);
            if (aResult != CM_OK)
                return;
            CMmBindDataChannelRequest req(CMmSID(2001), 0x0A0B0C0D, CMmSID(1001));
            CCmMessageBlock mb(req.GetLength());
            req.Encode(mb);
            pTpt->SendBindRequest(mb);
        }
    } owner;
    CRecordingRouter router;
    std::unique_ptr<CMmDataTransport> pData;
    const CCmInetAddr addr("127.0.0.1", mcs.Port());
    MmHost([&] {
        pData.reset(new CMmDataTransport(CCmConnectionManager::Instance(), &router, 16, 2, 0));
        pData->SetDataTpProxy(&owner);
        ASSERT_EQ(pData->Connect(addr, addr, addr, 0, FORCE_CONNTYPE_NONE, FALSE, CCmString(), 0, GLW_DATA_HEADER()),
                  CM_OK);
        // Connect only starts the attempt; the result comes later through OnConnect.
        EXPECT_EQ(pData->GetStatus(), CMmDataTransport::STATUS_CONNECTING);
    });
    // There is no test clock here, so the two seconds pass in real time and the wait must be
    // longer than that.
    const std::string line = mcs.WaitLine("pdu tcp 21 ", 10000);
    EXPECT_EQ(line, "pdu tcp 21 " + PyHex("struct.pack('>BIII', 21, 2001, 1001, 0x0A0B0C0D)"));
    // The server can have the request before the host thread has finished sending it, so the
    // response is held until the status shows that the transport is waiting for one.
    ASSERT_TRUE(CmTestWaitUntil([&] {
        bool ok = false;
        MmHost([&] { ok = pData->GetStatus() == CMmDataTransport::STATUS_BIND_SENT; });
        return ok;
    }));
    mcs.Command("send " + PyHex("struct.pack('>BiIII', 22, 0, 2001, 1001, 0x0A0B0C0D)"));
    ASSERT_TRUE(CmTestWaitUntil([&] {
        bool ok = false;
        MmHost([&] { ok = pData->HasBinded() != 0; });
        return ok;
    }));
    mcs.Command("send 27aabbcc");
    ASSERT_TRUE(CmTestWaitUntil([&] {
        bool ok = false;
        // The router's log is written on the host thread, so it is read there too.
        MmHost([&] { ok = !router.m_Log.empty(); });
        return ok;
    }));
    MmHost([&] {
        EXPECT_EQ(router.m_Log.front(), "rvn2 aabbcc");
        BYTE upward = 99;
        EXPECT_EQ(pData->GetTransptType(upward), CM_OK);
        EXPECT_EQ(upward, 1); // TCP
        // The owner and router are locals that the transport points to, so it is destroyed here,
        // on its own thread, before they go out of scope.
        pData.reset();
    });
    EXPECT_EQ(owner.m_Log.front(), "connect 0");
    MmFlushNetwork();
}
