// The remote view against a node controller that records what it is asked:
// the playback connection, the live conference sequence up to enrolment, the
// user list, shared-data requests and clean-up.
#include <gtest/gtest.h>

#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/object/PDArchive.h"
#include "docshare/model/PDAnimContext.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/object/PDView.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/model/DvSessionCtrlContext.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvUser.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/common/tests/PDTraceTestSupport.h"
#include "testing/CmAllocationCounter.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Drives the remote view from both sides: confirmations and PDU bytes go in as if they came from
// the transport, and what the view asks of its controller, sends to its command target or leaves
// in its queues is compared with what is expected. RecordingController turns calls into short
// strings in one log and answers with values a test can set beforehand; CommandLog keeps the
// commands. Wire turns a PDU object into bytes that go through DataIndication, so writing and
// reading are exercised together. Session rights, the presenter flag and the cipher are reached
// through static members, not through the view.
class RecordingController : public C_IArmNodeController {
public:
    int32_t Destroy() override { return Note("Destroy"); }
    int32_t Disconnect(IArmNodeControllerSink*, int32_t bForce) override
    {
        return Note("Disconnect " + std::to_string(bForce));
    }
    // The comma operator keeps the log entry but answers 7 instead of Note's 0, so that a 7 coming
    // back from the view's TimeTick shows that the controller was reached.
    int32_t Config(int32_t type, void*) override { return Note("Config " + std::to_string(type)), 7; }
    int32_t ConferenceJoinRequest(const char* name, ArmHandle conf, IArmConferenceSink*, uint32_t option) override
    {
        Note("Join " + std::string(name ? name : "") + " " + std::to_string(conf) + " " + std::to_string(option));
        return m_nJoinResult;
    }
    int32_t ConferenceLeaveRequest(const char* name, ArmHandle conf, IArmConferenceSink*) override
    {
        return Note("Leave " + std::string(name ? name : "") + " " + std::to_string(conf));
    }
    int32_t ApeAttach(IArmApeSink*, const char* name, ArmHandle conf, ArmHandle* pApe) override
    {
        Note("Attach " + std::string(name ? name : "") + " " + std::to_string(conf));
        *pApe = 77;
        return m_nAttachResult;
    }
    int32_t ApeEnroll(ArmHandle ape, uint32_t protocol, ArmHandle session, const uint8_t*, uint32_t nResources,
                      const ARMSessionResource* pResources, const uint8_t* pInfo, uint32_t nInfo,
                      uint32_t option) override
    {
        ++m_nEnrolls;
        Note("Enroll " + std::to_string(ape) + " " + std::to_string(protocol) + " " + std::to_string(session) + " " +
             std::to_string(nResources) + " " + std::to_string(option));
        // Resource and user record are copied, because the pointers are the caller's and tests
        // look at them after the call. At least one resource must be passed, as the first is read
        // without asking nResources.
        m_resource = *pResources;
        m_userBytes.assign(pInfo, pInfo + nInfo);
        return 0;
    }
    int32_t ApeDetach(ArmHandle ape) override { return Note("Detach " + std::to_string(ape)); }
    int32_t ApeRequestSharedData(ArmHandle ape, uint32_t id, IArmSharedDataSink*) override
    {
        Note("Request " + std::to_string(ape) + " " + std::to_string(id));
        if (m_requestAnswers.empty())
            return m_nRequestResult;
        const int32_t nAnswer = m_requestAnswers.front();
        m_requestAnswers.erase(m_requestAnswers.begin());
        return nAnswer;
    }
    int32_t ApeRequestSharedDataFirst(ArmHandle, uint32_t id) override
    {
        // Answers 9, a value the view is not expected to hand on:
        // SharedDataRequestsReachTheController wants 0 from the view for the same call.
        Note("RequestFirst " + std::to_string(id));
        return 9;
    }
    int32_t ApeCancelRequestSharedData(ArmHandle, uint32_t id) override
    {
        return Note("Cancel " + std::to_string(id));
    }
    int32_t ApeCancelAllRequestSharedDatas(ArmHandle, uint32_t group) override
    {
        return Note("CancelAll " + std::to_string(group));
    }
    int32_t ApeDeleteSharedData(ArmHandle, uint32_t id) override { return Note("Delete " + std::to_string(id)); }
    int32_t ApeDeleteAllSharedData(ArmHandle, uint32_t group) override
    {
        return Note("DeleteAll " + std::to_string(group));
    }

    int32_t Note(const std::string& s)
    {
        m_calls.push_back(s);
        return 0;
    }

    std::vector<std::string> m_calls;
    int32_t m_nJoinResult = 0;
    int32_t m_nAttachResult = 0;
    int32_t m_nRequestResult = 0;
    // Answers of the next requests in turn, before m_nRequestResult.
    std::vector<int32_t> m_requestAnswers;
    int m_nEnrolls = 0;
    ARMSessionResource m_resource = {};
    std::vector<uint8_t> m_userBytes;
};

// Command target that logs each command with its raw parameter. For a query the parameter is a
// pointer to the sender's variable, so the logged value must not be followed later.
class CommandLog : public CPDObject {
public:
    uint8_t OnCommand(int nCmd, LPARAM lParam) override
    {
        // The query is answered through its parameter, which points to a 32-bit flag; the return
        // value says nothing about session control.
        if (nCmd == PD_CMD_QUERY_SESSION_CTRL)
            *reinterpret_cast<uint32_t*>(lParam) = m_bSessionCtrl;
        m_cmds.push_back({nCmd, lParam});
        // Called while the command is still running, for state the view resets once the command
        // returns.
        if (m_onCommand)
            m_onCommand(nCmd);
        return true;
    }
    std::vector<std::pair<int, LPARAM>> m_cmds;
    std::function<void(int)> m_onCommand;
    uint32_t m_bSessionCtrl = 1;
};

// What the page, document and recording parts of the link would do is not
// asked here.
class RemoteView : public CDvRemoteViewImpl {
public:
    explicit RemoteView(CDvApp& app) : CDvRemoteViewImpl(app) {}
    bool RequestDocDataFirst(DWORD, uint16_t) override { return true; }
    int RVN2OnNewDocument(CPDDocument*, uint8_t) override { return 0; }
    int RVN2OnNewPage(CPDDocument*, uint32_t, uint8_t) override { return 0; }
    void OnNewDocument(DWORD) override {}
};

// Makes a desktop user; the caller hands it to the view with AddUser, which takes over the
// pointer.
std::unique_ptr<CDvUser> User(uint32_t id, uint32_t type)
{
    auto p = std::make_unique<CDvWinUser>();
    p->SetUserID(id);
    p->SetUserType(type);
    return p;
}

// The views are locals of the tests and so go before app, arm and target, which they refer to.
struct Fixture : ::testing::Test {
    CDvApp app{0};
    RecordingController arm;
    CommandLog target;
};

// RVN_InitArm answers 0 and takes nothing while the view does not replay. While it replays the
// answer is 1 even for a null controller, so the return value does not say that the view is
// connected.
TEST_F(Fixture, PlaybackConnectionOnlyWhileReplaying)
{
    RemoteView view(app);
    EXPECT_EQ(PD_VIEW_REMOTE, view.GetViewType());
    EXPECT_EQ(DV_NO_SERVER_ID, view.GetServerID());
    EXPECT_EQ(0, view.RVN_InitArm(&arm));
    EXPECT_EQ(nullptr, view.GetArmEngine());
    EXPECT_FALSE(view.IsConnected());
    EXPECT_EQ(0u, view.GetPresenterID());

    view.m_bReplay = 1;
    EXPECT_EQ(1, view.RVN_InitArm(nullptr));
    EXPECT_FALSE(view.IsConnected());
    EXPECT_EQ(0, view.TimeTick());

    EXPECT_EQ(1, view.RVN_InitArm(&arm));
    EXPECT_TRUE(view.IsConnected());
    EXPECT_EQ(&arm, view.GetArmEngine());
    // The id was 0 before a controller was taken; taking one sets it to this value until a PDU
    // names the presenter.
    EXPECT_EQ(UINT32_MAX, view.GetPresenterID());
    // 7 is what Config answers, so the tick went through the controller; without one it gave 0
    // above.
    EXPECT_EQ(7, view.TimeTick());

    // The player layer's controller is left, disconnected and destroyed, but
    // not deleted: it is the player layer's.
    arm.m_calls.clear();
    view.Cleanup();
    EXPECT_EQ(nullptr, view.GetArmEngine());
    EXPECT_FALSE(view.IsConnected());
    // The order is part of the check: requests are cancelled and the conference left while the
    // controller can still take calls, with Destroy at the end. Leave shows two spaces because no
    // conference name was set.
    EXPECT_EQ((std::vector<std::string>{"CancelAll 0", "Leave  0", "Disconnect 1", "Destroy"}), arm.m_calls);
    EXPECT_EQ(0, view.SetRosterState(3)) << "no controller to enrol with";
}

// In playing mode transactions are queued and never sent; releasing the
// view frees them and the blocks still queued.
TEST_F(Fixture, PlayingModeKeepsTransactionsUntilRelease)
{
    RemoteView view(app);
    view.SetRvnPlayingMode(1);
    view.RVN_InitArm(&arm);
    const uint8_t abBytes[] = {1, 2, 3};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(1, view.SendPdu(abBytes, 3, 2, 0, 1));
        EXPECT_EQ(i, view.GetTransactionQueueLength(2));
    }
    // Three messages of 3 bytes each. The empty message below adds an entry but no bytes, so the
    // length goes to 4 and the byte count stays 9.
    EXPECT_EQ(9u, view.GetTransactionQueueByteLength(2));
    // An empty message is queued as one; bytes announced without a buffer
    // are refused.
    EXPECT_EQ(1, view.SendPdu(abBytes, 0, 2, 0, 1));
    EXPECT_EQ(4, view.GetTransactionQueueLength(2));
    EXPECT_EQ(0, view.SendPdu(nullptr, 3, 2, 0, 1));
    EXPECT_EQ(4, view.GetTransactionQueueLength(2));
    EXPECT_EQ(9u, view.GetTransactionQueueByteLength(2));
    ASSERT_NE(nullptr, view.GetTransactions(2));
    EXPECT_EQ(4u, view.GetTransactions(2)->size());
    // Bytes for channel 0 go to the session's channel as it is now; a PDU
    // object for channel 0 to the one the pump finds.
    view.GetArmContext().SetChannelId(42);
    CPDPagePDU pdu;
    const struct {
        const char* pszForm;
        std::function<int()> send;
        uint32_t dwChannel;
    } kForms[] = {
        {"bytes to channel 0", [&] { return view.SendPdu(abBytes, 3, 1, 0, 1); }, 42},
        {"a PDU to channel 0", [&] { return view.SendPdu(&pdu, 1, 0); }, 0},
        {"a PDU to the session", [&] { return view.SendPdu(&pdu, 1); }, 42},
        {"a PDU to a user", [&] { return view.SendPdu(&pdu, 1, 7); }, 7},
    };
    // Every form adds to queue 1, so back() is the transaction just sent. The session's channel is
    // 42: raw bytes for channel 0 and a PDU sent without a channel are given 42 at once, while a
    // PDU object sent to 0 keeps the 0 in the queue.
    for (const auto& f : kForms) {
        SCOPED_TRACE(f.pszForm);
        EXPECT_EQ(1, f.send());
        ASSERT_FALSE(view.GetTransactions(1)->empty());
        EXPECT_EQ(f.dwChannel, view.GetTransactions(1)->back()->m_dwChannel);
    }
    // An index outside the queues, 4 above them and -1 below, gives null rather than a queue.
    EXPECT_EQ(nullptr, view.GetTransactions(4));
    EXPECT_EQ(nullptr, view.GetJavaTransactions(-1));
    // A block without an entity id is never asked for: it stays queued.
    EXPECT_EQ(1, view.RequestDataBlock(new CPDDataBlock));
    view.Crack(0);
    EXPECT_EQ(1u, view.GetRequestBlockCount());
    view.ReleaseDvRemoteViewData();
    EXPECT_EQ(0, view.GetTransactionQueueLength(2));
    EXPECT_EQ(0u, view.GetRequestBlockCount());
}

// The block queues own what they are given. The result is 1 whether the
// queue took the block or had no room for it, so a block it cannot hold is
// freed there: left with the caller, nobody would free it.
class CountedBlock : public CPDDataBlock {
public:
    // The counter is held by reference, so it must still exist when the block is freed. Where it
    // is declared after the view, the view's queues have to be released before the test ends.
    explicit CountedBlock(int& nFreed) : m_nFreed(nFreed) {}
    ~CountedBlock() override { ++m_nFreed; }

private:
    int& m_nFreed;
};

TEST_F(Fixture, ABlockAFullQueueCannotTakeIsFreed)
{
    RemoteView view(app);
    view.SetRvnPlayingMode(1);
    view.RVN_InitArm(&arm);
    const struct {
        const char* pszQueue;
        int (RemoteView::*queue)(CPDDataBlock*);
    } aCases[] = {
        {"request", &RemoteView::RequestDataBlock},
        {"request first", &RemoteView::RequestDataBlockFirst},
        {"send", &RemoteView::SendDataBlock},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszQueue);
        int nFreed = 0;
        // Made before the failing run, inside which allocations fail from the first one on.
        auto* pBlock = new CountedBlock(nFreed);
        int nResult = 0;
        const CmFailingRun run =
            CmCallWithAllocationsFailingAfter(0, [&] { nResult = (view.*c.queue)(pBlock); });
        // bFailed proves that the queue did try to allocate, so the case tests what it says;
        // bThrown shows that the failure stayed inside the view.
        EXPECT_TRUE(run.bFailed);
        EXPECT_FALSE(run.bThrown);
        EXPECT_EQ(1, nResult);
        EXPECT_EQ(1, nFreed) << "the block the queue had no room for";
    }
    view.ReleaseDvRemoteViewData();
}

// In playing mode a request answered 0 removes the entry asked for, the
// first qualifying one the scan meets; one answered otherwise stays. Here
// two blocks of one id: the first is refused, the second taken, then the
// first refused again.
TEST_F(Fixture, PlayingModeRemovesTheEntryAskedFor)
{
    RemoteView view(app);
    view.SetRvnPlayingMode(1);
    view.RVN_InitArm(&arm);
    // Both blocks have id 5, so the log cannot tell them apart; the separate counters show which
    // of them was freed.
    int nFreedFirst = 0;
    int nFreedSecond = 0;
    auto* pFirst = new CountedBlock(nFreedFirst);
    auto* pSecond = new CountedBlock(nFreedSecond);
    pFirst->SetID(5);
    pSecond->SetID(5);
    EXPECT_EQ(1, view.RequestDataBlock(pFirst));
    EXPECT_EQ(1, view.RequestDataBlock(pSecond));
    arm.m_requestAnswers = {7, 0, 7};
    arm.m_calls.clear();
    view.Crack(0);
    // A pump that stopped after removing one entry would make 2 calls; the third is the first
    // block asked for again.
    EXPECT_EQ(3u, arm.m_calls.size());
    EXPECT_EQ(1u, view.GetRequestBlockCount());
    EXPECT_EQ(0, nFreedFirst);
    EXPECT_EQ(1, nFreedSecond);
    // Frees the first block while its counter still exists: the counters are declared after the
    // view and would go before it.
    view.ReleaseDvRemoteViewData();
    EXPECT_EQ(1, nFreedFirst);
}

// The blocks that hold no data go to the request queue, which takes them;
// the caller's list is left as given, the others stay the caller's.
TEST_F(Fixture, BlocksAskedForLeaveTheListAsGiven)
{
    RemoteView view(app);
    int nFreed = 0;
    auto* pEmpty = new CountedBlock(nFreed);
    pEmpty->SetID(8);
    // Lives on the stack with data in it. If the view queued it, releasing the queue would delete
    // an object that was not made with new.
    CPDDataBlock full(4);
    full.SetID(9);
    CPDArrayBase<CPDDataBlock*, 16> aBlocks;
    ASSERT_TRUE(aBlocks.Add(pEmpty));
    ASSERT_TRUE(aBlocks.Add(&full));
    EXPECT_EQ(0, view.RequestDataBlocksFromRemote(aBlocks));
    ASSERT_EQ(2, aBlocks.GetCount());
    EXPECT_EQ(pEmpty, aBlocks[0]);
    EXPECT_EQ(&full, aBlocks[1]);
    EXPECT_EQ(1u, view.GetRequestBlockCount());
    // Needed before the test ends, since nFreed goes before the view does.
    view.ReleaseDvRemoteViewData();
    EXPECT_EQ(1, nFreed) << "the queue's";
}

// Whole-PDU encryption of the conference transport goes through the node
// controller of the remote view that registered with the cipher, as Config
// -211 / -212 with {its application entity, 4}; a view that goes takes
// itself out of the cipher.
class ConfigRecorder : public C_IArmNodeController {
public:
    int32_t Config(int32_t type, void* data) override
    {
        // Reads two 32-bit values, so this controller suits Config calls that hand over at least
        // that much, as the cipher's do.
        const uint32_t* p = static_cast<const uint32_t*>(data);
        seen.push_back({type, p[0], p[1]});
        return 0;
    }
    std::vector<std::vector<int64_t>> seen;
};

TEST_F(Fixture, CipherSwitchesEncryptionThroughTheViewsController)
{
    // Outlives the view in the block below, so that the rows can be compared after the view has
    // gone.
    ConfigRecorder ctl;
    {
        RemoteView view(app);
        EXPECT_EQ(&view, CPDCrypto::s_pRemoteView);
        EXPECT_EQ(&view.GetArmContext(), CPDCrypto::s_pArmContext);
        // With the view registered but no controller taken yet, this call leaves no row; the list
        // at the end has just the two later calls.
        CPDCrypto::EncryptEntirePDU(true);
        EXPECT_EQ(nullptr, CPDCrypto::GetArmEngine());
        view.m_bReplay = 1;
        view.RVN_InitArm(&ctl);
        view.GetArmContext().SetApeHandle(31);
        EXPECT_EQ(&ctl, CPDCrypto::GetArmEngine());
        CPDCrypto::EncryptEntirePDU(true);
        CPDCrypto::EncryptEntirePDU(false);
        // Whether the module enciphers is the context's PKI flag.
        EXPECT_FALSE(CPDCrypto::IsEnabled());
        // The flag works in both directions: SetEnabled writes the view's context, and IsEnabled
        // follows changes made there directly.
        CPDCrypto::SetEnabled(true);
        EXPECT_EQ(1, view.GetArmContext().m_bPKIEnabled);
        view.GetArmContext().m_bPKIEnabled = 0;
        EXPECT_FALSE(CPDCrypto::IsEnabled());
        view.GetArmContext().m_bPKIEnabled = 1;
        EXPECT_TRUE(CPDCrypto::IsEnabled());
    }
    EXPECT_FALSE(CPDCrypto::IsEnabled()) << "the view's flag went with it";
    EXPECT_EQ(nullptr, CPDCrypto::s_pRemoteView);
    EXPECT_EQ(nullptr, CPDCrypto::GetArmEngine());
    // No view is registered any more, so this call must not reach ctl.
    CPDCrypto::EncryptEntirePDU(true);
    // Switching on maps to -211 and switching off to -212, both with the handle 31 and then 4.
    const std::vector<std::vector<int64_t>> want = {{-211, 31, 4}, {-212, 31, 4}};
    EXPECT_EQ(ctl.seen, want);
}

// Builds seven slots, in order: 5, 9, 11, 3, 12, an empty one and 11 again. Counted from 0 the
// empty one is slot 5, and FindUser returns such positions.
TEST_F(Fixture, UsersCountFindAndSyncList)
{
    RemoteView view(app);
    // Makes user 5 the local one, who is then left out of the count: it stays 0 after that user is
    // added and reaches 2 with 9 and 11.
    view.SetUserId(5);
    EXPECT_EQ(0, view.GetUserCount());
    ASSERT_TRUE(view.AddUser(User(5, 8)));
    EXPECT_EQ(0, view.GetUserCount());
    ASSERT_TRUE(view.AddUser(User(9, 2)));
    ASSERT_TRUE(view.AddUser(User(11, 8)));
    EXPECT_EQ(2, view.GetUserCount());
    ASSERT_TRUE(view.AddUser(User(3, 1)));
    ASSERT_TRUE(view.AddUser(User(12, 16)));
    ASSERT_TRUE(view.AddUser(nullptr));
    ASSERT_TRUE(view.AddUser(User(11, 2)));

    // An empty slot is passed over with an assertion each time.
    const std::string kEmptySlot = "Assertion (pUser) failed at file DvRemoteViewImpl.cpp line ";
    auto emptySlots = [&kEmptySlot] { return PDTestCountLine(PDTestAssertionLog(), kEmptySlot); };
    const size_t nBefore = emptySlots();
    // The search runs from the last slot to the first: 11 is met in slot 6, before the empty slot
    // 5 is reached. Looking for 404 goes through the whole list and meets the empty slot once.
    EXPECT_EQ(6, view.FindUser(11)); // the later of two
    EXPECT_EQ(nBefore, emptySlots()) << "found before the empty slot";
    EXPECT_EQ(-1, view.FindUser(404));
    EXPECT_EQ(nBefore + 1, emptySlots());
    EXPECT_EQ(nullptr, view.GetUserInfo(404));
    ASSERT_NE(nullptr, view.GetUserInfo(9));
    EXPECT_EQ(2u, view.GetUserInfo(9)->GetUserType());

    // Not the local user, a server, an attendee of type 16 or an empty slot;
    // last user first.
    const size_t nBeforeBackup = emptySlots();
    view.BackupCurrentUserIDList();
    // Both entries of user 11 are kept, slot 6 before slot 2; left out are 12 of type 16, 3 of
    // type 1 and 5, the local user.
    EXPECT_EQ((std::vector<uint32_t>{11, 11, 9}), view.GetSyncEndUsers());
    EXPECT_EQ(nBeforeBackup + 1, emptySlots());
}

// Copies the bytes because the archive is opened on a writable buffer. A failed read is noted with
// EXPECT, as ASSERT can only be used in functions that return void.
CDvUser ReadUser(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> copy(bytes);
    CPDMemArchive ar(copy.data(), static_cast<DWORD>(copy.size()), 0);
    CDvUser user;
    EXPECT_TRUE(user.SerializeFromArchive(ar));
    return user;
}

// Plays the confirmations in the order of a live session: connect, join, attach, enrol and at the
// end detach. Each step up to enrolment must lead to the next request; a case whose join is not
// answered at once ends after that request.
TEST_F(Fixture, LiveSequenceUpToEnrolment)
{
    struct Case {
        const char* name;
        int32_t nJoinResult;
        bool bAttendeeType;
        // Type of the first resource in the enrolment confirmation. Its id 42 is taken over if it
        // is a channel; with a token first the channel stays 0.
        int16_t nFirstResourceType;
        bool bAttached;
        uint32_t dwUserType;
        uint32_t dwChannel;
    } const kCases[] = {
        {"join answered at once", ARM_ALREADY_JOINED, false, ARM_RESOURCE_CHANNEL, true, 8, 42},
        {"attendee type, token first", ARM_ALREADY_JOINED, true, ARM_RESOURCE_TOKEN, true, 16, 0},
        {"join pending", 0, false, ARM_RESOURCE_CHANNEL, false, 0, 0},
        {"join refused", 3, false, ARM_RESOURCE_CHANNEL, false, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingController ctl;
        ctl.m_nJoinResult = c.nJoinResult;
        RemoteView view(app);
        view.SetCmdTarget(&target);
        target.m_cmds.clear();
        // Replaying is what allows the recording controller to be handed over. Doing so also
        // connects the view, and the status is put back to 0 so that the enrolment confirmation
        // can be seen to connect it.
        view.m_bReplay = 1;
        view.RVN_InitArm(&ctl);
        view.SetConnectionStatus(0);
        view.SetAttendeeType(c.bAttendeeType);
        view.GetArmContext().SetConferenceName(L"r\u00e4um");
        view.GetArmContext().SetConferenceHandle(4);
        view.GetArmContext().SetNodeId(3);

        view.ConnectConfirm(ARM_SUCCESSFUL, 0);
        ASSERT_FALSE(ctl.m_calls.empty());
        // The wide name arrives as UTF-8, where U+00E4 is the two bytes C3 A4. The 4 is the
        // conference handle, and the last number equals the node id 3.
        EXPECT_EQ("Join r\xc3\xa4um 4 3", ctl.m_calls[0]);
        if (!c.bAttached) {
            EXPECT_EQ(1u, ctl.m_calls.size());
            EXPECT_EQ(0u, view.GetArmContext().GetApeHandle());
            continue;
        }
        ASSERT_EQ(2u, ctl.m_calls.size());
        EXPECT_EQ("Attach r\xc3\xa4um 4", ctl.m_calls[1]);
        EXPECT_EQ(77u, view.GetArmContext().GetApeHandle());

        // Confirms with handle 78, while ApeAttach gave 77: the handle already held must not be
        // replaced.
        view.ApeAttachConfirm(78, ARM_SUCCESSFUL, 5);
        EXPECT_TRUE(view.IsAttached());
        EXPECT_EQ(5u, view.GetUserId());
        EXPECT_EQ(77u, view.GetArmContext().GetApeHandle()); // the first handle stays
        ASSERT_EQ(3u, ctl.m_calls.size());
        EXPECT_EQ("Enroll 77 6 0 1 0", ctl.m_calls[2]);
        EXPECT_EQ(ARM_RESOURCE_CHANNEL, ctl.m_resource.type);
        EXPECT_STREQ("c_session_id", ctl.m_resource.name);
        EXPECT_EQ(1, ctl.m_resource.bGlobal);
        ASSERT_EQ(DV_USER_RECORD_SIZE, ctl.m_userBytes.size());
        const CDvUser user = ReadUser(ctl.m_userBytes);
        EXPECT_EQ(c.dwUserType, user.GetUserType());
        EXPECT_EQ(5u, user.GetUserID());
        EXPECT_EQ(3u, user.GetNodeID());
        EXPECT_FALSE(view.IsConnected());
        // A roster change enrols again, as attendee (type 8) whatever the
        // first enrolment's type.
        EXPECT_EQ(1, view.SetRosterState(5));
        ASSERT_EQ(4u, ctl.m_calls.size());
        EXPECT_EQ("Enroll 77 6 0 1 0", ctl.m_calls[3]);
        EXPECT_EQ(8u, ReadUser(ctl.m_userBytes).GetUserType());

        ARMSessionResource resource = {c.nFirstResourceType, "c_session_id", 1, 42, 0};
        view.ApeEnrollConfirm(77, ARM_SUCCESSFUL, 1, &resource);
        EXPECT_TRUE(view.IsConnected());
        EXPECT_EQ(c.dwChannel, view.GetArmContext().GetChannelId());
        EXPECT_EQ(c.dwChannel, view.GetArmContext().GetSessionId());
        ASSERT_EQ(1u, target.m_cmds.size());
        EXPECT_EQ(PD_CMD_SESSION_ATTACH, target.m_cmds[0].first);
        EXPECT_EQ(5, target.m_cmds[0].second);

        // Sets the handle back to 0, the value it had before attaching. The target has then heard
        // of one attach and one detach in this case.
        view.ApeDetachIndication(77, 2);
        EXPECT_FALSE(view.IsConnected());
        EXPECT_EQ(0u, view.GetArmContext().GetApeHandle());
        ASSERT_EQ(2u, target.m_cmds.size());
        EXPECT_EQ(PD_CMD_SESSION_DETACH, target.m_cmds[1].first);
    }
}

// Hands each confirmation a result of 1 in place of ARM_SUCCESSFUL. The log staying empty shows
// that no follow-up request was made.
TEST_F(Fixture, RefusalsStopTheSequence)
{
    RemoteView view(app);
    view.m_bReplay = 1;
    view.RVN_InitArm(&arm);
    view.ConnectConfirm(1, 0);
    EXPECT_TRUE(arm.m_calls.empty());
    view.ConferenceJoinConfirm(0, nullptr, 1, 0);
    EXPECT_TRUE(arm.m_calls.empty());
    view.ApeAttachConfirm(77, 1, 5);
    EXPECT_FALSE(view.IsAttached());
    EXPECT_TRUE(arm.m_calls.empty());
    // RVN_InitArm has left the view connected, so without this the check below would not say
    // anything about the refused enrolment.
    view.SetConnectionStatus(0);
    view.ApeEnrollConfirm(77, 1, 0, nullptr);
    EXPECT_FALSE(view.IsConnected());
    // The failures are reported to nothing: the trace does not name them.
    const std::string trace = PDTestModuleTrace();
    EXPECT_EQ(trace.find(OXTestHex("conference failure", 18)), std::string::npos);
}

// Confirmations that come without a controller, or an enrolment that names
// resources it does not hand over: no call, no read, the view unconnected
// where it cannot join, connected with its channel unchanged where enrolled.
TEST_F(Fixture, ConfirmationsWithoutAControllerOrResources)
{
    RemoteView view(app);
    view.m_bReplay = 1;
    view.RVN_InitArm(nullptr);
    view.ConnectConfirm(ARM_SUCCESSFUL, 0);
    EXPECT_FALSE(view.IsAttached());
    view.ConferenceJoinConfirm(0, nullptr, ARM_SUCCESSFUL, 0);
    EXPECT_FALSE(view.IsAttached());
    EXPECT_EQ(0u, view.GetArmContext().GetApeHandle());
    const uint32_t dwChannel = view.GetArmContext().GetChannelId();
    // Names 3 resources with a null array. The enrolment still counts, so the view is connected.
    view.ApeEnrollConfirm(77, ARM_SUCCESSFUL, 3, nullptr);
    EXPECT_TRUE(view.IsConnected());
    EXPECT_EQ(dwChannel, view.GetArmContext().GetChannelId());
}

// An attachment takes the user id and the first application-entity handle
// whether or not a controller is there to enrol with.
TEST_F(Fixture, AttachTakesTheIdsWithOrWithoutAController)
{
    for (const bool bController : {false, true}) {
        SCOPED_TRACE(bController ? "a controller" : "no controller");
        RecordingController ctl;
        RemoteView view(app);
        view.m_bReplay = 1;
        view.RVN_InitArm(bController ? &ctl : nullptr);
        view.ApeAttachConfirm(78, ARM_SUCCESSFUL, 5);
        EXPECT_TRUE(view.IsAttached());
        EXPECT_EQ(5u, view.GetUserId());
        EXPECT_EQ(78u, view.GetArmContext().GetApeHandle());
        // A second confirmation replaces the user id, 5 by 6, but not the handle, and it enrols
        // again: two confirmations make two enrolments.
        view.ApeAttachConfirm(79, ARM_SUCCESSFUL, 6);
        EXPECT_EQ(6u, view.GetUserId());
        EXPECT_EQ(78u, view.GetArmContext().GetApeHandle()) << "the first handle stays";
        EXPECT_EQ(bController ? 2 : 0, ctl.m_nEnrolls);
    }
}

// The clean-up deletes the live controller this view made, unless the view
// plays a recording; a controller handed over for playback is never
// deleted here, even once playing has ended.
class CountedController : public C_IArmNodeController {
public:
    // Counts deletions in a static, since the maker's lambda captures nothing and the test holds
    // no pointer to what the view had made.
    ~CountedController() override { ++s_nDeleted; }
    static int s_nDeleted;
};
int CountedController::s_nDeleted = 0;

TEST_F(Fixture, CleanupDeletesOnlyItsOwnControllerOutsidePlayback)
{
    // The maker is set for the class and not for one view, so it is put back to null at the end of
    // the test.
    CDvRemoteViewImpl::SetLiveControllerMaker([]() -> C_IArmNodeController* { return new CountedController; });
    const struct {
        const char* pszCase;
        bool bPlayingAtCleanup;
        bool bHandedOver;
        int nDeletedAtCleanup;
    } kCases[] = {
        {"live", false, false, 1},
        {"playing", true, false, 0},
        {"handed over, playing", true, true, 0},
        {"handed over, playing ended", false, true, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszCase);
        CountedController::s_nDeleted = 0;
        // Lives outside the inner block, so it is still there when the view's end is counted. Its
        // own destruction adds 1 only after that check, and the counter is reset at the start of
        // the next round.
        CountedController player;
        {
            RemoteView view(app);
            ASSERT_EQ(0, view.Initialize(L"server", 5, 6, 9, L"conf", L"client"));
            if (c.bHandedOver) {
                view.SetRvnPlayingMode(1);
                ASSERT_EQ(1, view.RVN_InitArm(&player));
            }
            view.SetRvnPlayingMode(c.bPlayingAtCleanup ? 1 : 0);
            view.Cleanup();
            EXPECT_EQ(nullptr, view.GetArmEngine());
            EXPECT_EQ(c.nDeletedAtCleanup, CountedController::s_nDeleted);
            // Playing ends before the view goes. In the last three cases the clean-up kept the
            // view's own controller, and the count rises from 0 to 1 with the view; in the first
            // it is 1 already and must not rise to 2.
            view.SetRvnPlayingMode(0);
        }
        EXPECT_EQ(1, CountedController::s_nDeleted) << "the view's own goes with the view";
    }
    CDvRemoteViewImpl::SetLiveControllerMaker(nullptr);
}

// Kind 1 is counted as read and 2 as written: 100 + 5 = 105 and 30. Kind 3 is neither counted nor
// passed on, so four indications make three commands.
TEST_F(Fixture, TransportCountsAndCommands)
{
    RemoteView view(app);
    view.SetCmdTarget(&target);
    view.TransportStatusIndication(1, 100);
    view.TransportStatusIndication(2, 30);
    view.TransportStatusIndication(1, 5);
    view.TransportStatusIndication(3, 1000);
    EXPECT_EQ(105u, view.GetBytesRead());
    EXPECT_EQ(30u, view.GetBytesWritten());
    ASSERT_EQ(3u, target.m_cmds.size());
    EXPECT_EQ(PD_CMD_BYTES_READ, target.m_cmds[0].first);
    EXPECT_EQ(PD_CMD_BYTES_WRITTEN, target.m_cmds[1].first);
    EXPECT_EQ(PD_CMD_BYTES_READ, target.m_cmds[2].first);
}

TEST_F(Fixture, SharedDataRequestsReachTheController)
{
    RemoteView view(app);
    // No controller: nothing asked, answers of the unconnected link.
    EXPECT_EQ(1, view.RequestSharedData(4));
    EXPECT_EQ(1, view.RequestSharedDataFirst(4));
    EXPECT_EQ(1, view.CancelAllRequestSharedDatas(2));
    EXPECT_EQ(1, view.ClearAllCommSharedData(2));
    // Connected with no controller, nothing is sent through none.
    view.SetConnectionStatus(1);
    const uint8_t abBytes[] = {1, 2, 3};
    EXPECT_EQ(-1, view.SendData(2, abBytes, 3, 5));
    view.ClearCommStackQueuedData(2);
    view.SetConnectionStatus(0);

    view.m_bReplay = 1;
    view.RVN_InitArm(&arm);
    view.GetArmContext().SetApeHandle(12);
    // The controller's 5 comes back from RequestSharedData unchanged, while RequestSharedDataFirst
    // gives 0 although the controller answered 9.
    arm.m_nRequestResult = 5;
    EXPECT_EQ(5, view.RequestSharedData(4));
    EXPECT_EQ(0, view.RequestSharedDataFirst(4));
    view.CancelRequestSharedData(6);
    view.CancelAllRequestSharedData(0x20000);
    view.ClearCommSharedData(7);
    view.ClearAllCommSharedData(0x20000);
    EXPECT_EQ((std::vector<std::string>{"Request 12 4", "RequestFirst 4", "Cancel 6", "CancelAll 131072",
                                        "Delete 7", "DeleteAll 131072"}),
              arm.m_calls);

    // Unconnected, only the cancelling of single requests still goes out.
    arm.m_calls.clear();
    view.SetConnectionStatus(0);
    view.CancelRequestSharedData(6);
    view.CancelAllRequestSharedData(1);
    view.ClearCommSharedData(7);
    view.ClearAllCommSharedData(1);
    EXPECT_EQ((std::vector<std::string>{"Cancel 6"}), arm.m_calls);
}

TEST(DvArmContext, StringsAreCopiedAndFreed)
{
    CDvArmContext ctx;
    wchar_t name[] = L"meeting";
    ctx.SetConferenceName(name);
    // Changing the source afterwards shows that the context holds a copy and not the caller's
    // pointer.
    name[0] = L'M';
    EXPECT_STREQ(L"meeting", ctx.GetConferenceName());
    ctx.SetUserName(L"");
    ASSERT_NE(nullptr, ctx.GetUserName());
    EXPECT_STREQ(L"", ctx.GetUserName());
    ctx.SetUserName(nullptr);
    EXPECT_EQ(nullptr, ctx.GetUserName());
    EXPECT_EQ(nullptr, ctx.GetNodeName());

    wchar_t* p = CDvArmContext::DuplicateString(L"abc");
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ(L"abc", p);
    PDFreeMem(p);
    EXPECT_EQ(nullptr, CDvArmContext::DuplicateString(L""));
    EXPECT_EQ(nullptr, CDvArmContext::DuplicateString(nullptr));

    EXPECT_TRUE(CDvRemoteViewImpl::IsFilterZpAndInfo(0x10000));
    EXPECT_TRUE(CDvRemoteViewImpl::IsFilterZpAndInfo(0xFFE0000));
    EXPECT_FALSE(CDvRemoteViewImpl::IsFilterZpAndInfo(0x20000));
}

// Serializes the PDU and copies the bytes out, since the archive goes when this function returns.
std::vector<uint8_t> Wire(CPDNetworkPDU& pdu)
{
    CPDMemArchive ar;
    EXPECT_TRUE(pdu.SerializeToArchive(ar, nullptr, 3));
    return std::vector<uint8_t>(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize());
}

TEST_F(Fixture, ReceiveFramingAndIgnoredTypes)
{
    RemoteView view(app);
    const uint8_t one = 0;
    // A null buffer or a length of 0 is refused with -1. What follows shows the difference to a
    // PDU that is cut short: that one is answered 0.
    EXPECT_EQ(-1, view.DataIndication(0, nullptr, 10, DV_SENDER_RECORDING));
    EXPECT_EQ(-1, view.DataIndication(0, &one, 0, DV_SENDER_RECORDING));
    // A header alone, of types nothing handles: read, ignored, the view's
    // output unlocked again.
    for (uint8_t nType : {8, 10, 13, 14, 17, 18, 19, 23, 32, 33, 39, 80, 82, 200, 241, 242}) {
        SCOPED_TRACE(nType);
        // The type is the fourth of the 16 bytes; the rest is the same for all types.
        const uint8_t header[] = {7, 16, 0, nType, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(0, view.DataIndication(0, header, sizeof(header), DV_SENDER_RECORDING));
        // The lock taken while receiving has to be given back on the early ways out too, so the
        // count is checked after ignored and cut PDUs.
        EXPECT_EQ(0u, view.GetOutputLockCount());
    }
    // Cut inside the header, and a reorder PDU cut inside its body.
    const uint8_t cut[] = {7, 16, 0, 6, 16};
    EXPECT_EQ(0, view.DataIndication(0, cut, sizeof(cut), DV_SENDER_RECORDING));
    CPDReorderDocPDU reorder;
    std::vector<uint8_t> bytes = Wire(reorder);
    bytes.resize(bytes.size() - 1);
    EXPECT_EQ(0, view.DataIndication(0, bytes.data(), static_cast<uint32_t>(bytes.size()), DV_SENDER_RECORDING));
    EXPECT_EQ(0u, view.GetOutputLockCount());
}

// The rows build on each other, with users 5, 9 and 11 in the list. The presenter stays 5 for two
// rows, then becomes 9, 11 and 40.
TEST_F(Fixture, PresenterChangeFromTheServer)
{
    RemoteView view(app);
    view.m_bReplay = 1;
    view.RVN_InitArm(&arm);
    ASSERT_TRUE(view.AddUser(User(5, 2)));
    auto pJava = User(9, 8);
    pJava->SetOsType(DvOsJava);
    ASSERT_TRUE(view.AddUser(std::move(pJava)));
    ASSERT_TRUE(view.AddUser(User(11, 8)));

    struct Case {
        const char* name;
        uint32_t dwUserID;
        uint32_t dwParam;
        uint32_t dwPresenter;
        // Expected roster flag, 0 in the row where a Java client presents. Someone not in the list
        // counts like a desktop client and gives 1.
        int bRosterFlag;
    } const kCases[] = {
        {"a user id other than 0 is no change", 3, 9, 5, 1},
        {"parameter 0 is no change", 0, 0, 5, 1},
        {"to a Java client", 0, 9, 9, 0},
        {"to a desktop client", 0, 11, 11, 1},
        {"to someone not in the list", 0, 40, 40, 1},
    };
    // The recording's presenter before any change.
    CPDRequestUpdateSessionDataPdu first(0);
    first.SetParam(5);
    std::vector<uint8_t> w = Wire(first);
    view.DataIndication(0, w.data(), static_cast<uint32_t>(w.size()), DV_SENDER_RECORDING);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDRequestUpdateSessionDataPdu pdu(c.dwUserID);
        pdu.SetParam(c.dwParam);
        w = Wire(pdu);
        EXPECT_EQ(0, view.DataIndication(0, w.data(), static_cast<uint32_t>(w.size()), DV_SENDER_RECORDING));
        EXPECT_EQ(c.dwPresenter, view.GetPresenterID());
        EXPECT_EQ(c.bRosterFlag, view.GetRosterFlag());
        // The type moves with the role: 2 for the presenter, 8 for the others. When 11 follows 9,
        // user 9 goes back to 8; with 40, who is not in the list, all three are 8.
        for (uint32_t id : {5u, 9u, 11u})
            EXPECT_EQ(id == c.dwPresenter ? 2u : 8u, view.GetUserInfo(id)->GetUserType()) << id;
    }
}

// Rights are applied whichever node sent them, unless session control is
// off.
TEST_F(Fixture, PrivilegeFromAnySenderUnlessSessionControlIsOff)
{
    const uint32_t dwClientBefore = CDvSessionCtrlContext::CanDo(0, 0xFFFFFFFF) ? 0xFFFFFFFF : 0;
    CPDDocument doc(&app);
    doc.EnableDoc(1);
    RemoteView view(app);
    view.SetCmdTarget(&target);
    view.AddDoc(&doc);
    view.SetMasterDoc(&doc);
    ASSERT_EQ(&doc, view.GetWbDoc());
    view.m_bReplay = 1;
    view.RVN_InitArm(&arm);
    CDvSessionCtrlContext::SetPresenter(0);

    struct Case {
        const char* name;
        uint32_t dwSender;
        uint32_t bSessionCtrl;
        uint32_t dwRights;
        // Whether the rights sent are expected to take effect; if not, the PDU is sent with all
        // bits set, so that a wrong application would show.
        bool bApplied;
    } const kCases[] = {
        {"the recording", DV_SENDER_RECORDING, 1, 0x5, true},
        {"the presenter", 77, 1, 0x30, true},
        {"another participant", 12, 1, 0x9, true},
        {"session control off", DV_SENDER_RECORDING, 0, 0x0, false},
    };
    // The presenter as the server named it.
    CPDRequestUpdateSessionDataPdu presenter(0);
    presenter.SetParam(77);
    std::vector<uint8_t> w = Wire(presenter);
    view.DataIndication(0, w.data(), static_cast<uint32_t>(w.size()), DV_SENDER_RECORDING);

    // Starts from right 0x2 alone. No row expects that bit, so finding it later would mean that
    // rights were added to the old ones and not put in their place.
    CDvSessionCtrlContext::SetCanDo(0, 0xFFFFFFFF, 0);
    CDvSessionCtrlContext::SetCanDo(0, 0x2, 1);
    uint32_t dwExpected = 0x2;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        target.m_bSessionCtrl = c.bSessionCtrl;
        CPDPriviledgePDU pdu;
        pdu.SetPriviledge(c.bApplied ? c.dwRights : 0xFFFFFFFF);
        w = Wire(pdu);
        EXPECT_EQ(0, view.DataIndication(0, w.data(), static_cast<uint32_t>(w.size()), c.dwSender));
        if (c.bApplied)
            dwExpected = c.dwRights;
        for (int bit = 0; bit < 32; ++bit)
            EXPECT_EQ((dwExpected >> bit) & 1, CDvSessionCtrlContext::CanDo(0, 1u << bit) ? 1u : 0u) << bit;
    }
    {
        // A privilege PDU cut inside its body takes no right away.
        SCOPED_TRACE("cut short");
        target.m_bSessionCtrl = 1;
        CPDPriviledgePDU pdu;
        // Rights of 0, if applied, would clear the 0x9 still in force, so a wrongly accepted PDU
        // could not go unnoticed.
        pdu.SetPriviledge(0);
        w = Wire(pdu);
        w.resize(w.size() - 1);
        EXPECT_EQ(0, view.DataIndication(0, w.data(), static_cast<uint32_t>(w.size()), DV_SENDER_RECORDING));
        EXPECT_EQ(dwExpected, CDvSessionCtrlContext::GetClientFlags());
    }
    // doc lives on the stack of this test, so the view gives it up before either of them goes.
    view.RemoveDoc(&doc);
    CDvSessionCtrlContext::SetCanDo(0, 0xFFFFFFFF, 0);
    CDvSessionCtrlContext::SetCanDo(0, dwClientBefore, 1);
}

CPDDocument* SharedDoc(CDvApp& app, DWORD dwDocID)
{
    auto* pDoc = new CPDDocument(&app);
    pDoc->SetDocID(dwDocID);
    EXPECT_EQ(1, app.AddDocument(pDoc));
    return pDoc;
}

void Receive(RemoteView& view, CPDNetworkPDU& pdu, uint32_t dwSender = DV_SENDER_RECORDING)
{
    const std::vector<uint8_t> w = Wire(pdu);
    EXPECT_EQ(0, view.DataIndication(0, w.data(), static_cast<uint32_t>(w.size()), dwSender));
    EXPECT_EQ(0u, view.GetOutputLockCount());
}

// Two documents are shared, so a PDU can be seen to change the one whose id it names and leave the
// other alone.
TEST_F(Fixture, DocumentPdusFindTheirDocument)
{
    RemoteView view(app);
    CPDDocument* pDoc = SharedDoc(app, 0x20000);
    CPDDocument* pOther = SharedDoc(app, 0x30000);

    // A received begin-import PDU keeps document id 0 (its reader takes
    // nothing of the body), so it never marks a shared document.
    CPDBeginImportFilePdu begin;
    begin.SetDocID(0x20000);
    Receive(view, begin);
    EXPECT_EQ(0, pDoc->m_bImporting + pOther->m_bImporting);

    CPDDocumentSettingsPDU settings;
    settings.SetDocumentID(0x30000);
    settings.SetEnableAnimation(0);
    Receive(view, settings);
    EXPECT_EQ(1, pDoc->m_bEnableAnimation);
    EXPECT_EQ(0, pOther->m_bEnableAnimation);

    // Slide states: all hidden, all active, then single slides; slide ids
    // past the count are left out.
    struct Case {
        const char* name;
        // Bits of the property: 0x01 hides and 0x02 activates the listed slides, 0x04 hides and
        // 0x08 activates the whole document. 0x05 has both 0x04 and 0x01, and the whole-document
        // bit wins.
        uint8_t nProperty;
        std::vector<uint16_t> aSlides;
        // One entry per slide, 1 for active and 0 for hidden. Of {1, 3, 9} with 4 slides, 9 is
        // left out and the result is 1, 0, 1, 0. The next row names slide 2 alone, yet 1 and 3 are
        // active again: a list does not build on the hidden slides before it.
        std::vector<uint32_t> aExpected;
    } const kCases[] = {
        {"hide all", 0x04, {}, {0, 0, 0, 0}},
        {"activate all", 0x08, {}, {1, 1, 1, 1}},
        {"hide 1 and 3", 0x01, {1, 3, 9}, {1, 0, 1, 0}},
        {"activate 2 of hidden others", 0x02, {2}, {1, 1, 1, 1}},
        {"hide-all wins over single slides", 0x05, {1}, {0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDSlideStatusPdu pdu;
        pdu.SetDocID(0x20000);
        pdu.SetSlideCount(4);
        pdu.SetRecordProperty(c.nProperty);
        pdu.SetRecordCount(static_cast<uint16_t>(c.aSlides.size()));
        ASSERT_TRUE(pdu.SetSlideStatus(c.aSlides.data(), static_cast<uint16_t>(c.aSlides.size())));
        Receive(view, pdu);
        EXPECT_EQ(c.aExpected, pDoc->m_aSlideStatus);
        EXPECT_TRUE(pOther->m_aSlideStatus.empty());
    }
    // Single slides whose records find no memory change nothing: each
    // allocation of the receipt fails in turn, and the slides are either
    // set as sent or left as they were, never set from records not read.
    {
        CPDSlideStatusPdu pdu;
        pdu.SetDocID(0x20000);
        pdu.SetSlideCount(4);
        pdu.SetRecordProperty(0x01);
        pdu.SetRecordCount(2);
        const uint16_t aSlides[2] = {1, 2};
        ASSERT_TRUE(pdu.SetSlideStatus(aSlides, 2));
        const std::vector<uint8_t> w = Wire(pdu);
        const std::vector<uint32_t> aBefore = {1, 1, 1, 1};
        const std::vector<uint32_t> aSent = {1, 0, 0, 1};
        // k is the number of allocations let through before one fails. The loop ends at the first
        // k past the last allocation, where nothing fails and the slides must be set as sent; 1000
        // is just an upper bound.
        for (int64_t k = 0; k < 1000; ++k) {
            pDoc->m_aSlideStatus = aBefore;
            const CmFailingRun run = CmCallWithOneAllocationFailingAfter(
                k, [&] { view.DataIndication(0, w.data(), static_cast<uint32_t>(w.size()), DV_SENDER_RECORDING); });
            EXPECT_TRUE(pDoc->m_aSlideStatus == aBefore || pDoc->m_aSlideStatus == aSent) << k;
            if (!run.bFailed) {
                EXPECT_EQ(aSent, pDoc->m_aSlideStatus);
                break;
            }
        }
    }

    // An animation event is applied to a page the document has; a page id
    // at the page count is dropped.
    pDoc->SetPageCount(2);
    // With 2 pages the ids 0 and 1 are valid, so 2 is dropped and 1 taken.
    for (const uint32_t nPage : {2u, 1u}) {
        SCOPED_TRACE(nPage);
        CPDAnimContext context;
        context.SetPageNo(static_cast<int32_t>(nPage));
        CPDAnimEventPDU anim;
        anim.SetAction(PD_ANIM_EVENT_REPLAY);
        anim.SetDocumentID(0x20000);
        anim.SetPageID(nPage);
        anim.SetAnimContext(&context);
        Receive(view, anim);
        EXPECT_EQ(nPage < 2, pDoc->IsNotPlayedPage(static_cast<int>(nPage)));
        EXPECT_EQ(nPage < 2, pDoc->GetAnimContext(static_cast<int>(nPage)) != nullptr);
    }
}

// What a received PDU asks of the session is only what the document lacks:
// the pages an import announced that have no place yet, the object tables
// not known yet.
TEST_F(Fixture, ImportEndAndObjectTablesAskOnlyForWhatIsMissing)
{
    CPDDocument* pDoc = SharedDoc(app, 0x20000);
    {
        RemoteView view(app);
        view.GetArmContext().SetUserId(31);
        // Page 1 gets a place below, so of the 3 announced pages 0 and 2 are to be asked for.
        pDoc->GetPDDocumentHeader()->SetPageCount(3);
        auto* pPlace = new tagPDPageOffsetItem;
        pPlace->nPageNo = 1;
        ASSERT_TRUE(pDoc->AddPageOffsetItem(pPlace));
        pDoc->m_bImporting = 1;
        CPDEndImportFilePdu end;
        end.SetDocID(0x20000);
        Receive(view, end);
        EXPECT_EQ(0, pDoc->m_bImporting);
        ASSERT_NE(nullptr, view.GetTransactions(2));
        std::vector<uint16_t> aPages;
        for (const auto& pTrans : *view.GetTransactions(2)) {
            // Each queued transaction is read back as a page PDU. Its parameter is the user id 31
            // set above, and it is addressed to DV_NO_SERVER_ID, the server id of a view that was
            // given none.
            CPDMemArchive ar(pTrans->m_aData.data(), DWORD(pTrans->m_aData.size()), 0);
            CPDPagePDU page;
            ASSERT_EQ(PD_PDU_OK, page.ReadFromArchive(ar));
            EXPECT_EQ(PD_PAGEPDU_ACTION_REQUESTDATA, page.GetAction());
            EXPECT_EQ(0x20000u, page.GetDocumentID());
            EXPECT_EQ(31u, page.GetParam());
            EXPECT_EQ(DV_NO_SERVER_ID, pTrans->m_dwChannel);
            aPages.push_back(uint16_t(page.GetPageID()));
        }
        EXPECT_EQ((std::vector<uint16_t>{0, 2}), aPages) << "the page with a place is not asked for";
        // Page numbers are 16 bits: a header counting more pages than that
        // asks for each page once, not for the first ones again.
        view.FlushTransactionQueue(2);
        pDoc->GetPDDocumentHeader()->SetPageCount(0x10000 + 40);
        Receive(view, end);
        // 0x10000 + 40 is 65576 pages, but 16 bits give 65536 page numbers, and page 1 has its
        // place: 65535 requests. Wrapping around would start again at page 0 and make the queue
        // longer.
        EXPECT_EQ(0x10000 - 1, view.GetTransactionQueueLength(2));
        pDoc->GetPDDocumentHeader()->SetPageCount(3);
    }
    {
        // A block already waiting shows whether the queue was pumped.
        RemoteView view(app);
        view.m_bReplay = 1;
        view.SetRvnPlayingMode(1);
        view.RVN_InitArm(&arm);
        view.GetArmContext().SetApeHandle(12);
        auto* pKnown = new tagPDSharingObjectTableDataBlockItem;
        pKnown->nObjectTableID = 5;
        pKnown->dwEntityID = 0x77;
        ASSERT_TRUE(pDoc->AddSharingObjectTableDataBlockItem(pKnown));
        // 0x55 is 85 in the log, and the new table's entity 0x78 is 120. In the first row the
        // waiting block must not be asked for, in the second it goes out ahead of the new one.
        auto* pWaiting = new CPDDataBlock;
        pWaiting->SetID(0x55);
        view.RequestDataBlock(pWaiting);
        struct Case {
            const char* name;
            std::vector<uint8_t> aEntries;
            std::vector<std::string> aCalls;
        } const kCases[] = {
            {"all known: nothing asked, queue left", {0x05, 0x00, 0x77, 0x00, 0x00, 0x00}, {}},
            {"one new: asked, queue pumped",
             {0x05, 0x00, 0x77, 0x00, 0x00, 0x00, 0x06, 0x00, 0x78, 0x00, 0x00, 0x00},
             {"Request 12 85", "Request 12 120"}},
        };
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            arm.m_calls.clear();
            CPDObjectTablePDU tables;
            tables.SetDocumentID(0x20000);
            // An entry takes 6 bytes, so 6 bytes announce 1 table and 12 announce 2. The entries
            // are appended by hand behind the serialized PDU.
            tables.SetObjectTableNum(uint16_t(c.aEntries.size() / 6));
            std::vector<uint8_t> w = Wire(tables);
            w.insert(w.end(), c.aEntries.begin(), c.aEntries.end());
            EXPECT_EQ(0, view.DataIndication(0, w.data(), static_cast<uint32_t>(w.size()), DV_SENDER_RECORDING));
            EXPECT_EQ(c.aCalls, arm.m_calls);
        }
        EXPECT_TRUE(pDoc->IsSharingObjectTableDataBlockExist(6, 0x78));
    }
}

// An attendee's request for the viewport: a presenter whose view is the one
// asked about says it is in sync, any difference gets the viewport sent to
// the requester; a node that does not present only lets the request go.
TEST_F(Fixture, NeedSyncAnsweredBySyncEndOrTheViewport)
{
    // The presenter flag is static, so its value is kept here and put back at the end.
    const bool bPresenterBefore = CDvSessionCtrlContext::IsPresenter();
    CPDDocument doc(&app);
    doc.SetDocID(0x20000);
    doc.m_nCurPagePos = 0;
    RemoteView view(app);
    view.SetCmdTarget(&target);
    view.AddDoc(&doc);
    view.SetMasterDoc(&doc);
    // Playing: the sync end stays queued where the test sees it.
    view.m_bReplay = 1;
    view.SetRvnPlayingMode(1);
    view.RVN_InitArm(&arm);
    uint32_t dwAddressee = 0;
    // The addressee is read while the command runs; afterwards the viewing parameter is expected
    // to be 0 again.
    target.m_onCommand = [&](int nCmd) {
        if (nCmd == PD_CMD_SYNC_VIEWPORT)
            dwAddressee = view.GetViewingParam();
    };
    auto i32 = [](int32_t n) {
        std::vector<uint8_t> a(4);
        std::memcpy(a.data(), &n, 4);
        return a;
    };
    auto f32 = [](float f) {
        std::vector<uint8_t> a(4);
        std::memcpy(a.data(), &f, 4);
        return a;
    };
    auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> a;
        for (const auto& p : parts)
            a.insert(a.end(), p.begin(), p.end());
        return a;
    };
    enum Answer { kNothing, kSyncEnd, kViewport };
    struct Case {
        const char* name;
        bool bPresenter;
        // nFit is the document's own mode, nParam the mode the request describes; if they differ
        // the viewport is sent.
        int32_t nFit;
        uint32_t nPageID, nParam;
        Answer answer;
        // What follows the PDU depends on nParam: nothing for 1, the origin for 2, the origin and
        // a 32-bit zoom for 0. That makes 0, 8 or 12 bytes.
        std::vector<uint8_t> aBody;
    } const kCases[] = {
        {"not presenting", false, 2, 0, 2, kNothing, cat({i32(10), i32(20)})},
        {"another page", true, 2, 1, 2, kViewport, cat({i32(10), i32(20)})},
        {"fit page alike", true, 1, 0, 1, kSyncEnd, {}},
        {"fit page, other mode", true, 0, 0, 1, kViewport, {}},
        {"fit width, origin alike", true, 2, 0, 2, kSyncEnd, cat({i32(10), i32(20)})},
        {"fit width, other origin", true, 2, 0, 2, kViewport, cat({i32(10), i32(21)})},
        {"free zoom alike", true, 0, 0, 0, kSyncEnd, cat({i32(10), i32(20), f32(1.5f)})},
        {"free zoom, other zoom", true, 0, 0, 0, kViewport, cat({i32(10), i32(20), f32(2.0f)})},
        {"free zoom, no number", true, 0, 0, 0, kViewport, cat({i32(10), i32(20), f32(std::nanf(""))})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CDvSessionCtrlContext::SetPresenter(c.bPresenter ? 1 : 0);
        // Apart from the fit mode, the document gets the same viewport for each row: origin 10,20
        // and zoom 1.5. Since 1.5 is exact as float and as double, the zoom sent compares equal; a
        // NaN equals nothing, so it counts as a difference.
        doc.m_ZoomContext.m_lFitToWindow = c.nFit;
        doc.m_ZoomContext.m_nOrgX = 10;
        doc.m_ZoomContext.m_nOrgY = 20;
        doc.m_ZoomContext.m_zoomFactor = 1.5;
        target.m_cmds.clear();
        dwAddressee = 0;
        view.FlushTransactionQueue(2);
        CPDViewingPDU pdu;
        pdu.SetAction(PD_VIEWPDU_ACTION_NEEDSYNC);
        pdu.SetDocumentID(0x20000);
        pdu.SetPageID(c.nPageID);
        pdu.SetParam(c.nParam);
        std::vector<uint8_t> w = Wire(pdu);
        w.insert(w.end(), c.aBody.begin(), c.aBody.end());
        EXPECT_EQ(0, view.DataIndication(0, w.data(), static_cast<uint32_t>(w.size()), 44));
        EXPECT_EQ(0u, view.GetOutputLockCount());
        const bool bViewport = !target.m_cmds.empty() && target.m_cmds.back().first == PD_CMD_SYNC_VIEWPORT;
        EXPECT_EQ(c.answer == kViewport, bViewport);
        if (bViewport) {
            EXPECT_EQ(1, target.m_cmds.back().second);
            EXPECT_EQ(44u, dwAddressee) << "the viewport goes to the requester";
            EXPECT_EQ(0u, view.GetViewingParam());
        }
        EXPECT_EQ(c.answer == kSyncEnd ? 1 : 0, view.GetTransactionQueueLength(2)) << "sync end";
        if (c.answer == kSyncEnd && view.GetTransactionQueueLength(2) == 1) {
            EXPECT_EQ(44u, view.GetTransactions(2)->front()->m_dwChannel) << "to the requester";
        }
    }
    {
        // A PDU holding the X of an origin alone: X is read, Y stays 0.
        SCOPED_TRACE("X alone");
        CDvSessionCtrlContext::SetPresenter(1);
        doc.m_ZoomContext.m_lFitToWindow = 2;
        // X is still 10 from the last row. With the document's Y at 0, an unread Y of 0 makes the
        // origins equal, so a sync end is due.
        doc.m_ZoomContext.m_nOrgY = 0;
        view.FlushTransactionQueue(2);
        target.m_cmds.clear();
        CPDViewingPDU pdu;
        pdu.SetAction(PD_VIEWPDU_ACTION_NEEDSYNC);
        pdu.SetDocumentID(0x20000);
        pdu.SetParam(2);
        std::vector<uint8_t> w = Wire(pdu);
        const std::vector<uint8_t> x = i32(10);
        w.insert(w.end(), x.begin(), x.end());
        EXPECT_EQ(0, view.DataIndication(0, w.data(), static_cast<uint32_t>(w.size()), 44));
        EXPECT_TRUE(target.m_cmds.empty());
        EXPECT_EQ(1, view.GetTransactionQueueLength(2));
    }
    view.FlushTransactionQueue(2);
    view.RemoveDoc(&doc);
    CDvSessionCtrlContext::SetPresenter(bPresenterBefore ? 1 : 0);
}

class NoticeView : public CPDView {
public:
    int OnDocNotify(WPARAM w, LPARAM l) override
    {
        m_notices.push_back({static_cast<int>(w), l});
        return 0;
    }
    std::vector<std::pair<int, LPARAM>> m_notices;
};

TEST_F(Fixture, ClearingPointersAndAnnotations)
{
    RemoteView view(app);
    CPDDocument* pDoc = SharedDoc(app, 0x20000);
    NoticeView other;
    pDoc->AddView(&other);
    pDoc->AddView(&view);

    // An unknown document: nothing, no notice.
    pDoc->PushPageRotationToUndoStack(0, 90);
    view.HandleDeleteAllPointer(0x30000);
    view.HandleDeleteAllAnnotation(2, 0x30000);
    EXPECT_TRUE(other.m_notices.empty());
    EXPECT_TRUE(pDoc->CanUndo());

    view.HandleDeleteAllPointer(0x20000);
    EXPECT_EQ((std::vector<std::pair<int, LPARAM>>{{10042, 0}}), other.m_notices);
    EXPECT_FALSE(pDoc->CanUndo());

    // A page without annotations still repaints and empties the stacks.
    pDoc->PushPageRotationToUndoStack(0, 90);
    // The page id goes beyond 16 bits, and the notice must carry it whole.
    view.HandleDeleteAllAnnotation(0x10002, 0x20000);
    ASSERT_EQ(2u, other.m_notices.size());
    EXPECT_EQ((std::pair<int, LPARAM>{10008, 0x10002}), other.m_notices[1]);
    EXPECT_FALSE(pDoc->CanUndo());
    EXPECT_FALSE(pDoc->CanRedo());
    // The document is the application's and outlives both views, so they are taken out of its list
    // before they go.
    pDoc->RemoveView(&other);
    pDoc->RemoveView(&view);
}

TEST_F(Fixture, RotationBehindAPdu)
{
    RemoteView view(app);
    CPDDocument doc(&app);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool bResult;
    } const kCases[] = {
        {"nothing behind the PDU", {}, false},
        {"one byte", {90}, false},
        {"65535 is no degree", {0xFF, 0xFF}, false},
        {"a page the document does not have", {90, 0}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Three bytes take the place of a PDU already read; the archive is moved past them, and
        // what is left is the degree.
        std::vector<uint8_t> bytes = {1, 2, 3};
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        ar.Seek(PDSEEK_BEGIN, 3);
        // A page the document does not have gives true, as the degree was read whole, but there is
        // nothing to undo.
        EXPECT_EQ(c.bResult, view.SyncRotationDegree(ar, &doc, 0));
        EXPECT_FALSE(doc.CanUndo());
    }
    CPDMemArchive ar;
    EXPECT_FALSE(view.SyncRotationDegree(ar, nullptr, 0));

    // A page shown at 90: the degree behind the PDU is taken only when it
    // differs and is read whole; the one it replaces can be undone.
    struct PageCase {
        const char* name;
        std::vector<uint8_t> bytes;
        bool bResult;
        uint16_t nDegree;
        bool bUndo;
    } const kPageCases[] = {
        {"the degree it has", {90, 0}, true, 90, false},
        {"half a degree", {180}, false, 90, false},
        {"a new degree", {180, 0}, true, 180, true},
    };
    for (const PageCase& c : kPageCases) {
        SCOPED_TRACE(c.name);
        CPDDocument shown(&app);
        shown.SetPageCount(1);
        auto* pPage = new CPDWbPage(&shown);
        auto* pHeader = new CPDWbPageHeader;
        pHeader->SetDocumentRotationDegree(90);
        pPage->SetPDPageHeader(pHeader, 1);
        pPage->SetPageNo(0);
        shown.SetCurrentPage(pPage, 0);
        ASSERT_EQ(90, shown.GetPageRotationDegreeByPageID(0));
        std::vector<uint8_t> bytes = c.bytes;
        // The archive begins with the degree itself, low byte first: {180, 0} is 180. With one
        // byte the read falls short, and the page keeps its 90.
        CPDMemArchive arPage(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        EXPECT_EQ(c.bResult, view.SyncRotationDegree(arPage, &shown, 0));
        EXPECT_EQ(c.nDegree, shown.GetPageRotationDegreeByPageID(0));
        ASSERT_EQ(c.bUndo, shown.CanUndo());
        if (c.bUndo) {
            shown.Undo();
            EXPECT_EQ(90, shown.GetPageRotationDegreeByPageID(0)) << "the degree before it was pushed";
        }
    }
}

} // namespace
