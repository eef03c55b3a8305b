// The controls, the UI manager and the container: routing of UI commands,
// engine status, init data and module notices, checked with a recording
// engine, recording modules and a recording user interface; the container
// with module libraries that lack an entry point or an instance.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/framework/mainframe.h"
#include "player/framework/pfw_play_ctl.h"
#include "player/framework/pfw_pse_ctl.h"
#include "player/framework/pfw_ui_ctl.h"
#include "player/framework/rvn_cnt.h"
#include "player/framework/rvn_pfw_command.h"
#include "player/framework/rvn_ui_mgr.h"
#include "player/framework/rvn_unix_res.h"

namespace {

// Every fake appends here through Record, so one list holds the order of calls across the engine,
// the modules and the user interface, and a test can compare it as a whole. Record does not check
// for null: a test points this at its own vector before a fake can be called, and sets it back to
// null at the end.
std::vector<std::string>* g_events = nullptr;

void Record(const std::string& s)
{
    g_events->push_back(s);
}

// Puts a space before each number, so Str("ui", {104, 3, 40, 0}) gives "ui 104 3 40 0". An empty
// name gives just the numbers, ready to append to a text.
std::string Str(const char* name, std::initializer_list<uint64_t> values)
{
    std::string s = name;
    for (uint64_t v : values)
        s += " " + std::to_string(v);
    return s;
}

// One object implements both engine interfaces, so the fixture passes it twice to SetPSEInterface.
// The methods that only return a constant leave no line in the event list; a call to one of them
// goes unnoticed by the tests.
class FakeEngine : public IRVNPlayPSECtl, public IRVNCCPSECtl {
public:
    void SetCCPSESink(uint32_t n, tagCCPSESinks* s) override
    {
        // With n 0 the line ends after the method name. That is how a test tells a call that names
        // no session from no call at all.
        std::string ids;
        for (uint32_t i = 0; i < n; ++i)
            ids += " " + std::to_string(s[i].dwSessionID);
        Record("engine SetCCPSESink" + ids);
    }
    void ClearCCPSESink(uint32_t n, tagCCPSESinks* s) override
    {
        std::string ids;
        for (uint32_t i = 0; i < n; ++i)
            ids += " " + std::to_string(s[i].dwSessionID);
        Record("engine ClearCCPSESink" + ids);
    }
    uint32_t RequestInitData(const tagRVNPSESessionInfo& info, RVNBOOL bLocal) override
    {
        Record(std::string("engine RequestInitData ") + (info.pszAddr ? info.pszAddr : "(null)") + " " +
               std::to_string(bLocal));
        // Keeps the address, not a copy, so a test can check that the engine got the host's own
        // record. It is good only as long as that record lives.
        m_pInitInfo = &info;
        return m_initResult;
    }
    uint32_t CancelInitData(uint32_t r) override
    {
        Record(Str("engine CancelInitData", {r}));
        return 0;
    }
    uint32_t SendEditCmd(uint32_t id, uint32_t p, const char* t) override
    {
        Record(Str("engine SendEditCmd", {id, p}) + " " + (t ? t : "(null)"));
        return 0;
    }
    RVNBOOL HandlePlayCmd(uint32_t c, uint32_t t) override
    {
        Record(Str("engine HandlePlayCmd", {c, t}));
        return 1;
    }
    uint32_t GetCurrentPlayTime() override
    {
        Record("engine GetCurrentPlayTime");
        return 5;
    }
    void SetProxyAddr(const char* a, uint16_t p, uint32_t k) override
    {
        Record(std::string("engine SetProxyAddr ") + a + Str("", {p, k}));
    }
    void SetProxyUserPass(const char* u, const char* p) override
    {
        Record(std::string("engine SetProxyUserPass ") + (u ? u : "(null)") + " " + (p ? p : "(null)"));
    }
    void SetBrowserType(uint32_t t) override { Record(Str("engine SetBrowserType", {t})); }
    int32_t OnDataRequest(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*) override
    {
        return -1;
    }
    uint32_t OnPlayReady(uint32_t) override { return 0; }
    uint32_t GetCurPlayTime() override { return 0; }
    uint32_t NeedWait4MoreData(uint32_t) override { return 0; }
    uint32_t AllocNewRequestId(uint32_t) override { return 0; }
    void SetTeleParam(uint32_t, TelephoneFileInfo*) override {}
    void NotifyDataError(uint32_t, uint32_t, uint32_t) override {}

    uint32_t m_initResult = 0;
    const tagRVNPSESessionInfo* m_pInitInfo = nullptr;
};

// The type doubles as the session id a module is registered under and is part of its event lines,
// which makes the routing readable. Two modules of the same type give identical lines; only their
// number and place in the list tell them apart.
class FakeModule : public IRVNPlayCCCtl {
public:
    explicit FakeModule(uint32_t type) : m_type(type) {}
    RVNBOOL HandlePlayCmd(uint32_t c, uint32_t t) override
    {
        Record(Str("module", {m_type}) + Str(" HandlePlayCmd", {c, t}));
        return 1;
    }
    RVNBOOL HandleCtlInfo(uint32_t id, uintptr_t p, uint32_t size, uint8_t*) override
    {
        // For this id the parameter is the address of the caller's 32-bit word. It is written
        // through, and recorded as 0 because a stack address would differ from run to run.
        if (id == RVN_PFW_CC_INFO_GETVOLUME)
            *reinterpret_cast<uint32_t*>(p) = 77;
        Record(Str("module", {m_type}) + Str(" HandleCtlInfo", {id, id == RVN_PFW_CC_INFO_GETVOLUME ? 0 : p, size}));
        return 1;
    }
    uint32_t m_type;
};

// Records the four numbers of a command and leaves the content and the handled flag alone. Tests
// may therefore pass content that is not a real record, as long as nothing before this object
// reads it.
class FakeUI : public IRVNCommand {
public:
    RVNBOOL Init(uint32_t r) override
    {
        Record(Str("ui Init", {r}));
        return 1;
    }
    uint32_t OnHandleCommand(uint32_t t, uintptr_t id, uintptr_t p, uint32_t size, uint8_t*, RVNBOOL&) override
    {
        Record(Str("ui", {t, id, p, size}));
        return 0;
    }
};

class ControlsTest : public testing::Test {
protected:
    // Links the controls both ways: commands enter at m_ui, go to m_play and on through m_pse to
    // the engine, while engine status enters at m_pse and comes out at m_fakeUI. The event list is
    // set first, so a call made during the linking would already have a place to go.
    void SetUp() override
    {
        g_events = &m_events;
        m_pse.SetPlayCtl(&m_play);
        m_pse.SetPSEInterface(&m_engine, &m_engine);
        m_play.SetPseCtl(&m_pse);
        m_play.SetUICtl(&m_ui);
        m_ui.SetUIMgr(&m_fakeUI);
    }
    void TearDown() override
    {
        // The engine is detached while the event list is still set. The controls are destroyed
        // after TearDown, when a recorded call would write through a null g_events.
        m_pse.SetPSEInterface(nullptr, nullptr);
        g_events = nullptr;
    }
    uint32_t Ui(uint32_t type, uintptr_t id, uintptr_t param, uint32_t size, void* content, RVNBOOL* handled = nullptr)
    {
        // The flag starts at 1, so a 0 seen by a test was written by the control. A 1 may be just
        // the starting value.
        RVNBOOL h = 1;
        uint32_t r = m_ui.OnHandleCommand(type, id, param, size, static_cast<uint8_t*>(content), h);
        if (handled)
            *handled = h;
        return r;
    }
    // Registers pointers to the elements of the caller's vector, so that vector must not grow or
    // go away while commands are still sent. The sink array itself ends with this call. The
    // engine's SetCCPSESink line is cleared, and a test starts with an empty list.
    void Register(std::vector<FakeModule>& modules)
    {
        std::vector<tagCCSinks> sinks;
        for (FakeModule& m : modules)
            sinks.push_back({m.m_type, nullptr, &m});
        Ui(RVN_UI_PLAY_CMDTYPE_SETSINK, 0, sinks.size(), uint32_t(sinks.size() * sizeof(tagCCSinks)), sinks.data());
        m_events.clear();
    }

    // Members are destroyed in reverse order, so the three controls go before the fakes they point
    // to, and the event list goes last.
    std::vector<std::string> m_events;
    FakeEngine m_engine;
    FakeUI m_fakeUI;
    CRVNPfwPseCtl m_pse{nullptr};
    CRVNPfwPlayCtl m_play{nullptr};
    CRVNPfwUICtl m_ui{nullptr, &m_play};
};

}  // namespace

TEST_F(ControlsTest, InitCommandNeedsAWholeRecord)
{
    // The leading 44 stays the same in the refused and the accepted calls below; what changes the
    // outcome is the size and the content pointer passed with the command.
    tagRVNPSESessionInfo info = {44, const_cast<char*>("/rec/x.qmv"), 0, 0, 0, nullptr, 0, nullptr, 0, 0, 0, nullptr};
    RVNBOOL handled = 1;
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_INITDATA, 1, 1, 43, &info, &handled), 1u);
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(m_events.empty());
    // A content shorter than the record as it lies in memory (the 44 bytes
    // of a 32-bit build among them), alone in a buffer of its stated size so
    // that a read past it leaves the allocation; a server's record, whose
    // every field is copied.
    for (uint32_t size : {RVN_PSE_SESSION_INFO_SIZE, uint32_t(sizeof(info) - 1)}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> content(size);
        std::memcpy(content.data(), &info, size);
        handled = 1;
        EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_INITDATA, 1, 0, size, content.data(), &handled), 1u);
        EXPECT_EQ(handled, 0);
        EXPECT_TRUE(m_events.empty());
        EXPECT_EQ(m_play.GetSourceInfo(), nullptr);
    }
    // A full size does not make up for a null content. The single line expected after the next
    // call also shows that this one never reached the engine.
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_INITDATA, 1, 1, sizeof(info), nullptr, &handled), 1u);
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_INITDATA, 1, 1, sizeof(info), &info, &handled), 0u);
    ASSERT_EQ(m_events, std::vector<std::string>{"engine RequestInitData /rec/x.qmv 1"});
    ASSERT_NE(m_play.GetSourceInfo(), nullptr);
    // The engine is asked with the host's own record and flag.
    m_events.clear();
    // A flag of 2 must arrive as 2 and not be folded into 1.
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_INITDATA, 1, 2, sizeof(info), &info, &handled), 0u);
    EXPECT_EQ(m_events, std::vector<std::string>{"engine RequestInitData /rec/x.qmv 2"});
    EXPECT_EQ(m_engine.m_pInitInfo, &info);
    ASSERT_NE(m_play.GetSourceInfo(), nullptr);
    // The engine's own code does not come back to the caller: its 7 turns into the plain failure
    // result 1.
    m_engine.m_initResult = 7;
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_INITDATA, 1, 1, sizeof(info), &info, &handled), 1u);
}

TEST_F(ControlsTest, RegisterAndUnregisterModules)
{
    std::vector<FakeModule> modules = {FakeModule(5), FakeModule(6), FakeModule(4), FakeModule(6)};
    std::vector<tagCCSinks> sinks;
    for (FakeModule& m : modules)
        sinks.push_back({m.m_type, nullptr, &m});
    const uint32_t size = uint32_t(sizeof(tagCCSinks));
    // A null content and a size one byte short are both refused before anything is registered. The
    // list compared at the end holds only one SetCCPSESink line, the one for the whole array.
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_SETSINK, 0, 4, 4 * size, nullptr), 1u);
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_SETSINK, 0, 4, 4 * size - 1, sinks.data()), 1u);
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_SETSINK, 0, 4, 4 * size, sinks.data()), 0u);
    EXPECT_EQ(m_play.GetSinkCount(), 4u);

    // Types 6 and 9: the first 6 only; 9 was never registered.
    tagCCSinks clear[2] = {{6, nullptr, nullptr}, {9, nullptr, nullptr}};
    // The engine is told of 6 alone, since 9 matched nothing. The modules left are 5, 4, 6: the
    // earlier 6 went and the order of the others held, as the last ClearCCPSESink line shows.
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_CLEARSINK, 0, 2, 2 * size, clear), 0u);
    EXPECT_EQ(m_play.GetSinkCount(), 3u);
    // None of them registered: the engine is still told, of none.
    tagCCSinks unknown[1] = {{9, nullptr, nullptr}};
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_CLEARSINK, 0, 1, size, unknown), 0u);
    EXPECT_EQ(m_play.GetSinkCount(), 3u);
    // Count 0 clears every module left.
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_CLEARSINK, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(m_play.GetSinkCount(), 0u);
    std::vector<std::string> want = {"engine SetCCPSESink 5 6 4 6", "engine ClearCCPSESink 6", "engine ClearCCPSESink",
                                     "engine ClearCCPSESink 5 4 6"};
    EXPECT_EQ(m_events, want);
}

// A sink array is read in place, record by record: a content shorter than
// its count of records (as one laid out with 32-bit pointers would be) is
// refused before a record is read, and nothing is kept or told the engine.
TEST_F(ControlsTest, ASinkArrayShorterThanItsRecordsIsRefused)
{
    std::vector<FakeModule> modules = {FakeModule(5), FakeModule(6)};
    Register(modules);
    const tagCCSinks records[2] = {{5, nullptr, &modules[0]}, {6, nullptr, &modules[1]}};
    // A refused register returns 1, but a refused unregister returns 0, the same as a successful
    // one. For the unregister rows the proof of refusal is therefore the sink count, still 2, and
    // the empty event list.
    struct Case {
        const char* name;
        uint32_t command;
        uint32_t size;
        uint32_t result;
    } const kCases[] = {
        {"register, 12 bytes a record", RVN_UI_PLAY_CMDTYPE_SETSINK, 2 * 12, 1},
        {"register, one byte short", RVN_UI_PLAY_CMDTYPE_SETSINK, 2 * sizeof(tagCCSinks) - 1, 1},
        {"unregister, 12 bytes a record", RVN_UI_PLAY_CMDTYPE_CLEARSINK, 2 * 12, 0},
        {"unregister, one byte short", RVN_UI_PLAY_CMDTYPE_CLEARSINK, 2 * sizeof(tagCCSinks) - 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The content alone in a buffer of its stated size, so that a read
        // past it is one past the allocation.
        std::vector<uint8_t> content(c.size);
        // Copies only the stated size, which cuts the second record short. The first may be cut as
        // well, depending on the pointer size.
        std::memcpy(content.data(), records, c.size);
        EXPECT_EQ(Ui(c.command, 0, 2, c.size, content.data()), c.result);
        EXPECT_EQ(m_play.GetSinkCount(), 2u);
        EXPECT_TRUE(m_events.empty());
        m_events.clear();
    }
}

TEST_F(ControlsTest, PlayCommandsReachModulesThenEngine)
{
    std::vector<FakeModule> modules = {FakeModule(20), FakeModule(6), FakeModule(5)};
    Register(modules);
    RVNBOOL handled = 0;
    // Skip is command 5: the modules get it in the order they were registered, then the engine
    // gets it as 2005. Mute, command 7, goes to the modules and stops there.
    Ui(RVN_UI_PLAY_CMDTYPE_PLAYCTL, RVN_PLAY_CMDID_SKIP, 4000, 0, nullptr, &handled);
    EXPECT_EQ(handled, 1);
    Ui(RVN_UI_PLAY_CMDTYPE_PLAYCTL, RVN_PLAY_CMDID_MUTE, 1, 0, nullptr);
    std::vector<std::string> want = {"module 20 HandlePlayCmd 5 4000", "module 6 HandlePlayCmd 5 4000",
                                     "module 5 HandlePlayCmd 5 4000", "engine HandlePlayCmd 2005 4000",
                                     "module 20 HandlePlayCmd 7 1",    "module 6 HandlePlayCmd 7 1",
                                     "module 5 HandlePlayCmd 7 1"};
    EXPECT_EQ(m_events, want);
    m_events.clear();

    // 15 asks the time and changes nothing; 9 fills the caller's word.
    Ui(RVN_UI_PLAY_CMDTYPE_PLAYCTL, RVN_PLAY_CMDID_GETTIME, 0, 0, nullptr);
    // Starts at 0 so that the 77 can only come from a module. Just the first registered module,
    // 20, is asked; setting the volume goes to all three.
    uint32_t volume = 0;
    Ui(RVN_UI_PLAY_CMDTYPE_PLAYCTL, RVN_PLAY_CMDID_GETVOLUME, reinterpret_cast<uintptr_t>(&volume), 0, nullptr);
    EXPECT_EQ(volume, 77u);
    Ui(RVN_UI_PLAY_CMDTYPE_PLAYCTL, RVN_PLAY_CMDID_SETVOLUME, 30, 0, nullptr);
    // Goes to module 6 alone, though 20 was registered before it. The command after it, EXITFSCN,
    // leaves no line at all.
    Ui(RVN_UI_PLAY_CMDTYPE_PLAYCTL, RVN_PLAY_CMDID_SHOWAS, 2, 0, nullptr);
    Ui(RVN_UI_PLAY_CMDTYPE_PLAYCTL, RVN_PLAY_CMDID_EXITFSCN, 1, 0, nullptr);
    want = {"engine GetCurrentPlayTime",     "module 20 HandleCtlInfo 2 0 0", "module 20 HandleCtlInfo 1 30 0",
            "module 6 HandleCtlInfo 1 30 0", "module 5 HandleCtlInfo 1 30 0", "module 6 HandleCtlInfo 7 2 0"};
    EXPECT_EQ(m_events, want);
}

TEST_F(ControlsTest, EngineStatusAndInitDataReachTheUserInterface)
{
    std::vector<FakeModule> modules = {FakeModule(5), FakeModule(6), FakeModule(6)};
    Register(modules);
    // The progress of 40 goes to the user interface first and then to a module of type 6. Two are
    // registered but one line is expected, so only one of them is told.
    m_pse.SetDataStatus(RVN_PFW_PSE_DATA_STATE_BUFFING, 40);
    // A failed connection cancels the init data request before the user interface hears of it. The
    // unknown state 3999 in the next call is passed on as state 0 and cancels nothing.
    m_pse.SetConnectState(RVN_PFW_PSE_CONN_STATE_FAIL);
    m_pse.SetConnectState(3999);
    m_pse.SetPlayTime(1234);
    uint8_t blob[3] = {1, 2, 3};
    // All four SetInitData calls return 1, yet only three "ui 102" lines are expected. A result of
    // 1 does not prove that the data reached the user interface.
    EXPECT_EQ(m_pse.SetInitData(100, RVN_PFW_PSE_INIT_DATA_TYPE_TOC, 3, blob), 1);
    EXPECT_EQ(m_pse.SetInitData(100, RVN_PFW_PSE_INIT_DATA_TYPE_OPTION, 3, blob), 1);
    EXPECT_EQ(m_pse.SetInitData(102, RVN_PFW_PSE_INIT_DATA_TYPE_OPTION, 3, blob), 1);
    EXPECT_EQ(m_pse.SetInitData(100, RVN_PFW_PSE_INIT_DATA_TYPE_RECORD_VERSION, 3, blob), 1);
    std::vector<std::string> want = {
        "ui 104 3 40 0", "module 6 HandleCtlInfo 5 40 0", "engine CancelInitData 0", "ui 103 3 0 0",
        "ui 103 0 0 0",  "ui 105 0 1234 0",              "ui 102 2 0 3",            "ui 102 6 0 3",
        "ui 102 8 0 3",
    };
    EXPECT_EQ(m_events, want);
}

TEST_F(ControlsTest, NoticeArrayStopsAtAForeignRecord)
{
    uint8_t view[8] = {};
    // The leading 100 marks a record as one to take. The 99 in the second ends the walk, so the
    // third, although well formed, has no effect; the result is still 1 because the first was
    // taken.
    tagCCNotifyInfo notices[3] = {
        {100, 24, RVN_CC_PFW_SHOW_MEETINFO, 1, 0, nullptr},
        {99, 24, RVN_CC_PFW_INFO_CCTIME, 5, 0, nullptr},
        {100, 24, RVN_CC_PFW_INFO_CCTIME, 5, 0, nullptr},
    };
    EXPECT_EQ(m_play.NotifyInfo(3, notices), 1);
    EXPECT_EQ(m_events, std::vector<std::string>{"ui 108 0 1 0"});
    m_events.clear();
    tagCCNotifyInfo rest[3] = {
        {100, 24, RVN_CC_PFW_INFO_SIZE_CHANGE, 0, 0, nullptr},
        {100, 24, RVN_CC_PFW_INFO_PD_VIEW, 3, 8, view},
        {100, 23, RVN_CC_PFW_TELSESSION_INFO, 1, 0, nullptr},
    };
    std::vector<FakeModule> svs = {FakeModule(51)};
    Register(svs);
    EXPECT_EQ(m_play.NotifyInfo(3, rest), 1);
    EXPECT_EQ(m_events, std::vector<std::string>{"module 51 HandleCtlInfo 20 3 8"});
    EXPECT_EQ(m_play.NotifyInfo(1, rest), 0);
    // A null array is refused whatever the count says.
    EXPECT_EQ(m_play.NotifyInfo(2, nullptr), 0);
}

// A module's problem text goes where the engine's go: the problem command
// of the user interface; one without bytes is not taken.
TEST_F(ControlsTest, ModuleProblemTextsReachTheProblemDialog)
{
    // There is no terminating zero; the size of 4 is the only bound on the text.
    uint8_t text[] = {'l', 'o', 's', 't'};
    tagCCNotifyInfo notices[2] = {
        {100, 24, RVN_CC_PFW_INFO_PROBLEM, 0, 4, text},
        {100, 24, RVN_CC_PFW_INFO_PROBLEM, 0, 0, text},
    };
    EXPECT_EQ(m_play.NotifyInfo(1, notices), 1);
    EXPECT_EQ(m_play.NotifyInfo(1, notices + 1), 0);
    m_pse.SetInitData(100, RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM, 4, text);
    // The outer parentheses are needed: without them the preprocessor would split the macro's
    // arguments at the comma inside the braces. The two equal lines show that the module's path
    // and the engine's path end in the same command.
    EXPECT_EQ(m_events, (std::vector<std::string>{"ui 102 9 0 4", "ui 102 9 0 4"}));
}

TEST_F(ControlsTest, EditSessionTimesAndProxyCommands)
{
    std::vector<FakeModule> modules = {FakeModule(5), FakeModule(4)};
    Register(modules);
    RVNBOOL handled = 1;
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_EDIT, RVN_PLAY_EDITID_SAVE, 0, 0, nullptr, &handled), 1u);
    EXPECT_EQ(handled, 0);
    char path[] = {'/', 't', '/', 'a'};  // not terminated: the size bounds it
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_EDIT, RVN_PLAY_EDITID_SAVE, 0, 4, path), 0u);
    // An unknown edit id returns 0, like a successful save, but sends the engine nothing.
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_EDIT, 9, 0, 0, nullptr), 0u);
    uint8_t times[8] = {};
    // Both calls return 1, though no module 6 is registered. Only the event list tells them apart:
    // it has one line, for module 5.
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_SESSTIME, 0, 6, 8, times), 1u);
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_SESSTIME, 0, 5, 8, times), 1u);
    // The two strings travel as pointers in the id and parameter arguments, with no content and a
    // size of 0. Both are literals, so they outlive the call.
    Ui(RVN_UI_PLAY_WNDTYPE_PROXY, reinterpret_cast<uintptr_t>("user"), reinterpret_cast<uintptr_t>("secret"), 0,
       nullptr);
    EXPECT_EQ(Ui(RVN_UI_PLAY_CMDTYPE_CAPTURE, 0, 0, 0, nullptr), 0u);
    std::vector<std::string> want = {"engine SendEditCmd 2101 0 /t/a", "module 5 HandleCtlInfo 3 5 8",
                                     "engine SetProxyUserPass user secret"};
    EXPECT_EQ(m_events, want);
}

namespace {

// Takes the place of the main window, so the test can see what the manager sends towards it. It
// ignores the manager pointer given to LoadFrame and sends no requests of its own.
class FakeFrame : public IRVNMainFrame {
public:
    RVNBOOL LoadFrame(CRVNUIMgr*) override
    {
        Record("frame LoadFrame");
        return 1;
    }
    uint32_t OnHandleCommand(uint32_t t, uintptr_t id, uintptr_t p, uint32_t size, uint8_t*, RVNBOOL&) override
    {
        Record(Str("frame", {t, id, p, size}));
        return 0;
    }
};

// What the library's manager hands on for command 200: the host's record,
// measured as it lies in memory.
const std::string kInitDataSent = "ui 200 1 1 " + std::to_string(sizeof(tagRVNPSESessionInfo));

}  // namespace

TEST(UIMgr, TurnsFrameRequestsIntoFrameworkCommands)
{
    std::vector<std::string> events;
    g_events = &events;
    // Declared before the manager so that it outlives it; the manager keeps a pointer to it after
    // SetUICtl.
    FakeUI control;
    CRVNUIMgr mgr(new FakeFrame());
    // With no control set yet the request fails with 1 and leaves no line.
    EXPECT_EQ(mgr.OnUICommand(201, 1, 0, nullptr), 1u);
    mgr.SetUICtl(&control);
    EXPECT_EQ(mgr.Init(1), 1);
    EXPECT_EQ(mgr.OnUICommand(RVN_UI_PLAY_CMDTYPE_INITDATA, 1, 1, nullptr), 1u);
    char text[] = "x";
    // OnUICommand takes no separate size, so for this command the manager states the record's size
    // itself. The text is just two bytes long, which works because FakeUI does not read the
    // content.
    mgr.OnUICommand(RVN_UI_PLAY_CMDTYPE_INITDATA, 1, 1, reinterpret_cast<uint8_t*>(text));
    // For an edit the third argument becomes the size, and the parameter depends on the id: id 3
    // with 5 gives "204 3 1 5", id 1 with 5 gives "204 1 0 5".
    mgr.OnUICommand(RVN_UI_PLAY_CMDTYPE_EDIT, 3, 5, reinterpret_cast<uint8_t*>(text));
    mgr.OnUICommand(RVN_UI_PLAY_CMDTYPE_EDIT, 1, 5, reinterpret_cast<uint8_t*>(text));
    mgr.OnUICommand(RVN_UI_PLAY_CMDTYPE_CLEARSINK, 0, 0, nullptr);
    EXPECT_EQ(mgr.OnUICommand(999, 0, 0, nullptr), 1u);
    RVNBOOL handled = 0;
    // The other direction: a command for the user interface goes to the frame with its numbers
    // unchanged.
    mgr.OnHandleCommand(RVN_PLAY_UI_CMDTYPE_ERROR_ID, 257, 0, 0, nullptr, handled);
    std::vector<std::string> want = {"frame LoadFrame", kInitDataSent, "ui 204 3 1 5", "ui 204 1 0 5",
                                     "ui 203 0 0 0",    "frame 109 257 0 0"};
    EXPECT_EQ(events, want);
    g_events = nullptr;
}

// The library's own main window object opens what command 106 names, and
// only when it names something.
TEST(MainFrame, OpensTheRecordingItIsGiven)
{
    std::vector<std::string> events;
    g_events = &events;
    FakeUI control;
    CRVNUIMgr mgr;
    mgr.SetUICtl(&control);
    ASSERT_EQ(mgr.Init(1), 1);
    RVNBOOL handled = 0;
    // A null address names no recording, so the frame must not ask for one, even though the record
    // itself is whole.
    tagRVNPSESessionInfo none = {44, nullptr, 0, 0, 0, nullptr, 0, nullptr, 0, 0, 0, nullptr};
    mgr.OnHandleCommand(RVN_PLAY_UI_CMDTYPE_SET_NAME, 0, 0, sizeof(none), reinterpret_cast<uint8_t*>(&none), handled);
    EXPECT_TRUE(events.empty());
    tagRVNPSESessionInfo file = none;
    file.pszAddr = const_cast<char*>("/rec/y.qmv");
    // The command goes in through the manager to its frame, and the frame's request comes back out
    // through the manager to the control as command 200.
    mgr.OnHandleCommand(RVN_PLAY_UI_CMDTYPE_SET_NAME, 0, 1, sizeof(file), reinterpret_cast<uint8_t*>(&file), handled);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(events, std::vector<std::string>{kInitDataSent});
    // Codes 258 and 4 have a text among the string resources; 101 has none, and the fallback puts
    // the number into the message.
    EXPECT_STREQ(CRVNMainFrame::ErrorText(258).c_str(), LoadString(1313));
    EXPECT_STREQ(CRVNMainFrame::ErrorText(4).c_str(), LoadString(1350));
    EXPECT_STREQ(CRVNMainFrame::ErrorText(101).c_str(), "Unknow Error ID = 101");
    g_events = nullptr;
}

TEST(Container, BindsOnlyWholeModules)
{
    CRVNContainer empty;
    // Looking up a name and removing must both work on a container that has never held a module.
    EXPECT_EQ(empty.GetProcessAddress("RVNNewInstance"), nullptr);
    empty.RemoveObject();
    EXPECT_FALSE(empty.InsertObject(0, 0, nullptr));
    EXPECT_FALSE(empty.InsertObject(0, 0, "no-such-module.so"));

    struct Case {
        const char* name;
        const char* path;
        bool ok;
    } const kCases[] = {
        {"whole module", PFW_STUB_MODULE, true},
        {"no RVNDeleteInstance", PFW_STUB_MODULE_NODELETE, false},
        {"null instance", PFW_STUB_MODULE_NULL, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block ends the container's life before the dlopen check below. In the
            // failing rows the same check shows that a refused module does not stay loaded.
            CRVNContainer box;
            EXPECT_EQ(box.InsertObject(0, 0, c.path), c.ok);
            EXPECT_EQ(box.GetComponentHandle() != nullptr, c.ok);
            EXPECT_EQ(box.IsLoaded(), c.ok);
            if (c.ok) {
                auto live = reinterpret_cast<int (*)()>(box.GetProcessAddress("StubModuleLive"));
                ASSERT_NE(live, nullptr);
                EXPECT_EQ(live(), 1);
                EXPECT_EQ(box.GetProcessAddress(nullptr), nullptr);
            }
        }
        // Unloaded once the container is done with it.
        EXPECT_EQ(dlopen(c.path, RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
}

// A second insert into one container lets the module held so far go first:
// its instance is deleted and its library unloaded with the container.
TEST(Container, ASecondInsertReplacesTheHeldModule)
{
    // The stub module gets this address through the first insert argument and counts its deleted
    // instances here. It stands outside the inner block because the last deletion happens in the
    // container's destructor.
    int deleted = 0;
    {
        CRVNContainer box;
        ASSERT_TRUE(box.InsertObject(reinterpret_cast<uintptr_t>(&deleted), 0, PFW_STUB_MODULE));
        ASSERT_TRUE(box.InsertObject(reinterpret_cast<uintptr_t>(&deleted), 0, PFW_STUB_MODULE));
        EXPECT_EQ(deleted, 1);
        EXPECT_NE(box.GetComponentHandle(), nullptr);
        auto live = reinterpret_cast<int (*)()>(box.GetProcessAddress("StubModuleLive"));
        ASSERT_NE(live, nullptr);
        // Both inserts name the same library, so the count would be 2 if the first instance were
        // still alive.
        EXPECT_EQ(live(), 1);
    }
    EXPECT_EQ(deleted, 2);
    // The dynamic loader counts the handles opened on a library. Both inserts must have theirs
    // closed; one left open would keep the library loaded and make this non-null.
    EXPECT_EQ(dlopen(PFW_STUB_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);
}
