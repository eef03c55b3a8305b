// Opening local files: the queue paced on a fake clock with document files
// made by the model's test script, refusals and their messages, the office
// checks, and office files converted by the shipped helpers over
// LibreOffice into JPEG pages under a private Xvfb.
#include <gtest/gtest.h>
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/common/tests/PDTraceTestSupport.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/tests/PDRemoteViewDouble.h"
#include "docshare/viewer/tests/OfficeTestHome.h"

#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDDrawOp.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDShape.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvDocOpen.h"
#include "docshare/viewer/DvFileVerify.h"
#include "docshare/viewer/DvWbView.h"
#include "docshare/viewer/OfficeChecks.h"
#include "docshare/viewer/OfficeImport.h"
#include "docshare/viewer/OfficeProcess.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kShippedHelpers = OFFICE_HELPER_DIR;

struct Notice {
    int code;
    std::vector<uint8_t> bytes;
};
std::vector<Notice> g_notices;
uint32_t g_now = 0;

uint32_t FakeTick() { return g_now; }

void Note(int code, int length, uint8_t* data)
{
    g_notices.push_back({code, std::vector<uint8_t>(data, data + (data ? length : 0))});
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The statuses told for a document (2050), in order.
std::vector<uint32_t> Statuses(DWORD dwDocID)
{
    std::vector<uint32_t> out;
    for (const Notice& n : g_notices)
        if (n.code == 2050 && n.bytes.size() == 8 && U32(n.bytes, 0) == dwDocID)
            out.push_back(U32(n.bytes, 4));
    return out;
}

// The messages shown (1537): title and text.
std::vector<std::pair<std::string, std::string>> Messages()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const Notice& n : g_notices) {
        if (n.code != 1537)
            continue;
        const uint32_t t = U32(n.bytes, 0);
        const uint32_t m = U32(n.bytes, 4 + t);
        out.emplace_back(std::string(n.bytes.begin() + 4, n.bytes.begin() + 4 + t),
                         std::string(n.bytes.begin() + 8 + t, n.bytes.begin() + 8 + t + m));
    }
    return out;
}

int Count(int code)
{
    int n = 0;
    for (const Notice& x : g_notices)
        n += x.code == code ? 1 : 0;
    return n;
}

// A view beside the module's page view that counts the documents closed
// under it.
class CloseCountView : public CPDView {
public:
    int OnDocNotify(WPARAM wParam, LPARAM) override
    {
        if (wParam == PD_NOTIFY_CLOSE_DOCUMENT)
            ++closes;
        return 0;
    }
    int closes = 0;
};

class DocOpen : public OfficeTestHome {
protected:
    void SetUp() override
    {
        OfficeTestHome::SetUp();
        g_notices.clear();
        DvSetUiNotify(Note);
        DvSetApp(&m_app);
        m_opener = &CDvDocOpener::Of(m_app);
        m_opener->SetHelperDir(kShippedHelpers);
    }
    void TearDown() override
    {
        m_app.ClearAllDocuments();
        delete m_app.m_pDocOpening;
        m_app.m_pDocOpening = nullptr;
        DvSetApp(nullptr);
        DvSetUiNotify(nullptr);
        XAsSetTickSource(nullptr);
        if (m_bLogNameSaved && m_bHadLogName)
            setenv("LOGNAME", m_strOldLogName.c_str(), 1);
        else if (m_bLogNameSaved)
            unsetenv("LOGNAME");
        OfficeTestHome::TearDown();
    }

    // LOGNAME for the test; put back after it.
    void SetLogName(const char* name)
    {
        if (!m_bLogNameSaved) {
            const char* old = std::getenv("LOGNAME");
            m_bHadLogName = old != nullptr;
            m_strOldLogName = old ? old : "";
            m_bLogNameSaved = true;
        }
        setenv("LOGNAME", name, 1);
    }
    // The user's running suite: this user named by LOGNAME and a copy of
    // sleep named "soffice.bin" running for the seconds given; its pid.
    pid_t StartSuite(const char* seconds)
    {
        struct passwd* pw = getpwuid(geteuid());
        EXPECT_NE(nullptr, pw);
        if (!pw)
            return -1;
        SetLogName(pw->pw_name);
        const std::string dummy = m_dir + "soffice.bin";
        EXPECT_EQ(0, std::system(("cp /bin/sleep '" + dummy + "'").c_str()));
        pid_t suite = OfficeStartChild({dummy, seconds}, "");
        for (int i = 0; suite > 0 && i < 500 && !IsStarOfficeRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return suite;
    }

    // Queues a file; its document, with the counting view attached.
    CPDDocument* Queue(const std::string& path)
    {
        const int before = m_app.GetDocumentCount();
        EXPECT_EQ(1, m_opener->FileOpen(path.c_str()));
        if (m_app.GetDocumentCount() != before + 1)
            return nullptr;
        CPDDocument* pDoc = m_app.GetDocAt(before);
        pDoc->AddView(&m_view);
        return pDoc;
    }
    // A one-page document file made by the model's test script.
    std::string DkxFile(const std::string& name)
    {
        const std::string path = m_dir + name;
        EXPECT_EQ(0, std::system(("python3 '" + std::string(DOCSHARE_MODEL_TEST_DIR) + "/document_hi_file.py' '" +
                                  path + "'")
                                     .c_str()));
        return path;
    }
    void At(uint32_t t)
    {
        g_now = t;
        m_app.OnTimerTick(DV_TIMER_OPEN);
    }
    bool InList(CPDDocument* pDoc) const { return m_app.GetDocumentPosition(pDoc) > 0; }
    // The process id a program writes into a file of the home folder, once
    // it is there (within five seconds); 0 when it does not come.
    pid_t ReadPid(const char* name) const
    {
        long n = 0;
        for (int i = 0; i < 500 && !(std::ifstream(m_dir + name) >> n); ++i)
            usleep(10000);
        return pid_t(n);
    }
    // Whether the process exists and has not ended (a zombie has).
    static bool Runs(pid_t p)
    {
        std::ifstream in("/proc/" + std::to_string(p) + "/stat");
        std::string line;
        if (!std::getline(in, line))
            return false;
        const size_t close = line.rfind(')');
        return close == std::string::npos || line.compare(close + 1, 3, " Z ") != 0;
    }
    // Whether the process ends (or is left a zombie) within three seconds.
    static bool Gone(pid_t p)
    {
        for (int i = 0; i < 300; ++i) {
            if (!Runs(p))
                return true;
            usleep(10000);
        }
        return false;
    }
    // Whether the command line of some process holds the text.
    static bool AnyProcessHolds(const std::string& text)
    {
        bool found = false;
        DIR* proc = opendir("/proc");
        while (proc && !found) {
            const dirent* e = readdir(proc);
            if (!e)
                break;
            std::string cmdline;
            std::getline(std::ifstream(std::string("/proc/") + e->d_name + "/cmdline"), cmdline, '\n');
            std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
            found = cmdline.find(text) != std::string::npos;
        }
        if (proc)
            closedir(proc);
        return found;
    }
    // A folder of office helpers that end at once (their checks pass: they
    // leave no result files).
    std::string ExitingHelpers()
    {
        const std::string helpers = m_dir + "helpers/";
        EXPECT_EQ(0, mkdir(helpers.c_str(), 0700));
        for (const char* name : {"runexport", "runsoffice"}) {
            std::ofstream(helpers + name) << "#!/bin/sh\nexit 0\n";
            EXPECT_EQ(0, chmod((helpers + name).c_str(), 0700));
        }
        return helpers;
    }

    CloseCountView m_view;
    // The module's application: its page view hands page notices to the
    // page list, its command table takes the opening's commands.
    CDvApp m_app{0};
    CDvDocOpener* m_opener = nullptr;

private:
    bool m_bLogNameSaved = false;
    bool m_bHadLogName = false;
    std::string m_strOldLogName;
};

TEST_F(DocOpen, DocumentsForChosenFiles)
{
    struct Case {
        const char* path;
        const wchar_t* title;
        const wchar_t* type;
    } const kCases[] = {
        {"a/b/Deck.ppt", L"Deck", L"SXI"},
        {"notes.dkx", L"notes", L"DKX"},
        {"README", L"README", L"DKX"},
        {"/x/show.tar.OdG", L"show.tar", L"SXI"},
        {"/slides.ppt/notes", L"notes", L"DKX"},
        {"/x/deck.pptx", L"deck", L"SXI"},
        {"/x/deck.docx", L"deck", L"DKX"},
        {"/x/trailing.", L"trailing", L"DKX"},
    };
    // New documents take the application's fit mode.
    m_app.GetAppContext().m_lFitToWindow = 2;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        CPDDocument* pDoc = Queue(c.path);
        ASSERT_NE(nullptr, pDoc);
        EXPECT_EQ(2, pDoc->m_ZoomContext.m_lFitToWindow);
        EXPECT_STREQ(c.title, pDoc->GetTabTitle());
        EXPECT_STREQ(c.type, pDoc->GetOriginalDocType());
        EXPECT_STREQ(c.type, pDoc->m_strDocTypeX.c_str());
        EXPECT_EQ(std::wstring(c.path, c.path + std::strlen(c.path)), pDoc->GetPathName());
        EXPECT_NE(pDoc, m_app.GetActiveDoc());
    }
    // Only the first file is being opened.
    EXPECT_EQ(m_app.GetDocAt(0)->GetDocID(), m_app.m_dwLoadingDocID);
    EXPECT_EQ(1u, m_app.GetDocAt(0)->GetDocLoadingStatus());
    EXPECT_EQ(0u, m_app.GetDocAt(1)->GetDocLoadingStatus());
    EXPECT_EQ(std::vector<uint32_t>{1}, Statuses(m_app.GetDocAt(0)->GetDocID()));
    EXPECT_TRUE(m_opener->HasTimer(DV_TIMER_OPEN));
    // A document read as a document file is one, whatever it was made as.
    CPDDocument* pOffice = m_app.GetDocAt(0);
    ASSERT_STREQ(L"SXI", pOffice->m_strDocTypeX.c_str());
    EXPECT_EQ(1, m_opener->OpenDocument(DkxFile("deck.dkx").c_str(), nullptr, nullptr, 0, 0, pOffice->GetDocID()));
    EXPECT_STREQ(L"DKX", pOffice->m_strDocTypeX.c_str());
}

// Slide names as the application takes them: strings of their own.
CDvArrayBase<void*, 16> SlideNames(std::initializer_list<const char*> texts)
{
    CDvArrayBase<void*, 16> names;
    for (const char* text : texts) {
        char* copy = nullptr;
        if (text != nullptr) {
            copy = static_cast<char*>(PDAllocMem(DWORD(std::strlen(text) + 1)));
            std::strcpy(copy, text);
        }
        names.Add(copy);
    }
    return names;
}

// Two document files: each waits 1.2 s at status 1 and 0.2 s at status 2,
// is read, and the second gets its turn when the first has loaded.
// Slide names waiting for the next document become its pages' titles and
// go; the newer PowerPoint kinds by extension.
TEST_F(DocOpen, SlideNamesAndPowerPointKinds)
{
    // The application takes the strings over: it frees them when they go
    // (a leak or a double free otherwise).
    EXPECT_EQ(0, m_app.AddSlidesName(CDvArrayBase<void*, 16>()));
    EXPECT_EQ(1, m_app.AddSlidesName(SlideNames({"Gone"})));
    EXPECT_EQ(1, m_app.ClearAllSlidesName());
    EXPECT_EQ(0, m_app.m_aSlideNames.GetCount());
    EXPECT_EQ(1, m_app.AddSlidesName(SlideNames({"Replaced"})));
    EXPECT_EQ(3, m_app.AddSlidesName(SlideNames({"Agenda", nullptr, "Budget \xc3\xa9t\xc3\xa9"})));
    CPDDocument* pDoc = Queue("/x/deck.odp");
    ASSERT_NE(nullptr, pDoc);
    EXPECT_EQ(1, pDoc->m_bSlideName);
    EXPECT_STREQ(L"Agenda", pDoc->GetPageTitle(0));
    EXPECT_EQ(nullptr, pDoc->GetPageTitle(1)); // a null name gives no title
    EXPECT_STREQ(L"Budget \u00e9t\u00e9", pDoc->GetPageTitle(2));
    EXPECT_EQ(0, m_app.m_aSlideNames.GetCount());
    CPDDocument* pNext = Queue("/x/other.odp");
    ASSERT_NE(nullptr, pNext);
    EXPECT_EQ(0, pNext->m_bSlideName);
    // Opening a file lets waiting names go.
    m_app.AddSlidesName(SlideNames({"Left over"}));
    m_opener->OpenDocument("/x/missing.txt", nullptr, nullptr, 1, 0, 0);
    EXPECT_EQ(0, m_app.m_aSlideNames.GetCount());
    // Names still waiting go with the application.
    CDvApp gone{0};
    EXPECT_EQ(2, gone.AddSlidesName(SlideNames({"a", "b"})));

    struct Case {
        const wchar_t* ext;
        int result;
    } const kCases[] = {{L"pptm", 1}, {L".PPTX", 1}, {L".ppsx", 1}, {L"PPSM", 1}, {L".potx", 1},
                        {L".PPT", 0}, {L"pptxx", 0}, {L".", 0},    {L"", 0},     {nullptr, 0}};
    // The application's test, which the documents it loads ask, is the same.
    for (const Case& c : kCases) {
        EXPECT_EQ(c.result, IsPowerPoint2007File(c.ext)) << (c.ext ? "" : "null");
        EXPECT_EQ(c.result != 0, m_app.IsPowerPoint2007File(c.ext)) << (c.ext ? "" : "null");
    }
}

TEST_F(DocOpen, QueueOpensFilesOneAfterAnother)
{
    const size_t nTraced = PDTestModuleTrace().size();
    XAsSetTickSource(FakeTick);
    // The opening's start is the construction's time until a file loads.
    g_now = 9876;
    {
        CDvApp made{0};
        EXPECT_EQ(9, made.m_tvOpenStart.tv_sec);
        EXPECT_EQ(876000, made.m_tvOpenStart.tv_usec);
    }
    DvSetApp(&m_app);
    g_now = 10000;
    CPDDocument* first = Queue(DkxFile("first.dkx"));
    EXPECT_EQ(10, m_app.m_tvOpenStart.tv_sec);
    EXPECT_EQ(0, m_app.m_tvOpenStart.tv_usec);
    CPDDocument* second = Queue(DkxFile("second.dkx"));
    ASSERT_TRUE(first && second);
    const DWORD id1 = first->GetDocID(), id2 = second->GetDocID();
    ASSERT_NE(id1, id2);

    At(11199);
    EXPECT_EQ(1u, first->GetDocLoadingStatus());
    At(11200);
    EXPECT_EQ(2u, first->GetDocLoadingStatus());
    At(11399);
    EXPECT_EQ(0u, first->GetPageCount()) << "not opened before 0.2 s at status 2";
    At(11400);
    EXPECT_EQ(1u, first->GetPageCount());
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), Statuses(id1));
    EXPECT_EQ(id2, m_app.m_dwLoadingDocID);
    EXPECT_EQ(1u, second->GetDocLoadingStatus());

    At(12599);
    EXPECT_EQ(1u, second->GetDocLoadingStatus());
    At(12600);
    At(12800);
    EXPECT_EQ(1u, second->GetPageCount());
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), Statuses(id2));
    EXPECT_EQ(0u, m_app.m_dwLoadingDocID);
    EXPECT_EQ(0, m_app.m_bLoading);
    EXPECT_TRUE(m_opener->HasTimer(DV_TIMER_OPEN));
    At(13000);
    EXPECT_FALSE(m_opener->HasTimer(DV_TIMER_OPEN)) << "an empty queue stops its timer";
    EXPECT_TRUE(Messages().empty());
    // Each loaded document is traced with the files still waiting.
    const std::string trace = PDTestModuleTrace();
    for (const std::string& line :
         {"CDvApp::OnDocumentLoaded, dwDocID=" + std::to_string(id1) + ", pendingSize=1",
          "CDvApp::OnDocumentLoaded, dwDocID=" + std::to_string(id2) + ", pendingSize=0",
          "CDvApp::SetDocumentStatus, dwDocID=" + std::to_string(id2) + ", dwStatus=2",
          "CDvApp::FileOpen, m_aDocs.GetCount=2, pDocument=" + DvHexAddress(second)})
        EXPECT_NE(trace.find(OXTestHex(line.data(), line.size()), nTraced), std::string::npos) << line;
}

// Closing a loaded document whose neighbour is the file at the queue's
// front starts that file's wait again: it is opened 1.4 s after the close.
TEST_F(DocOpen, ClosingBesideTheNextFileRestartsItsWait)
{
    XAsSetTickSource(FakeTick);
    g_now = 10000;
    CPDDocument* first = Queue(DkxFile("first.dkx"));
    CPDDocument* second = Queue(DkxFile("second.dkx"));
    ASSERT_TRUE(first && second);
    const DWORD id2 = second->GetDocID();
    At(11200);
    At(11400);
    ASSERT_EQ(4u, first->GetDocLoadingStatus());
    ASSERT_EQ(id2, m_app.m_dwLoadingDocID);
    ASSERT_EQ(1u, CDvDocOpener::Of(m_app).GetPendingCount());
    g_now = 12000;
    ASSERT_EQ(1, m_app.ClearCurrentDocument(first->GetDocID(), 0));
    EXPECT_EQ(id2, m_app.m_dwLoadingDocID);
    EXPECT_EQ(1u, second->GetDocLoadingStatus());
    At(13199);
    EXPECT_EQ(1u, second->GetDocLoadingStatus()) << "1.2 s from the close, not from its turn";
    At(13200);
    EXPECT_EQ(2u, second->GetDocLoadingStatus());
    At(13400);
    EXPECT_EQ(4u, second->GetDocLoadingStatus());
    EXPECT_EQ(1u, second->GetPageCount());
}

// Starting a conversion traces the exporter's and the listener's start with
// the port, records their ids with the application, and a loader that goes
// traces its end. The exporter gets the application's image quality (1 is
// 50), 100 without an application.
TEST_F(DocOpen, OfficeLoaderStartsItsHelpers)
{
    const std::string helpers = m_dir + "helpers/";
    ASSERT_EQ(0, mkdir(helpers.c_str(), 0700));
    for (const char* name : {"runexport", "runsoffice"}) {
        std::ofstream(helpers + name) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n";
        ASSERT_EQ(0, chmod((helpers + name).c_str(), 0700));
    }
    ASSERT_EQ(0, mkdir((m_dir + ".torva").c_str(), 0700));
    std::ofstream(m_dir + ".torva/client.cfg") << "[StarOffice]\nStarOfficeApplication=/opt/office/program\n"
                                                 "StarOfficeJavaClasses=/opt/office\nJVMLocation=/opt/jre/bin\n";
    m_opener->SetHelperDir(helpers);
    m_app.SetImageQuality(1);
    const size_t nTraced = PDTestModuleTrace().size();
    std::string folder;
    {
        COfficeLoader loader(&m_app, nullptr, "/docs/a deck; x.odp");
        folder = loader.GetFolder();
        EXPECT_STREQ("/opt/office/program", loader.GetStarOfficeLocation());
        EXPECT_STREQ("/opt/office", loader.GetClassesLocation());
        EXPECT_STREQ("/opt/jre/bin", loader.GetJVMLocation());
        EXPECT_STREQ("", loader.GetJVMSearchPath());
        EXPECT_STREQ("", loader.GetStarOfficeSearchPath());
        ASSERT_TRUE(loader.CheckClientConfig());
        EXPECT_EQ(1, loader.RunJavaUNO(7321));
        EXPECT_EQ(0, loader.RunOffice(7321));
        EXPECT_EQ(m_app.m_nUNOPid, int(loader.GetExporterPid()));
        EXPECT_EQ(m_app.m_nOfficePid, int(loader.GetListenerPid()));
        EXPECT_GT(m_app.m_nOfficePid, 0);
        EXPECT_GT(m_app.m_nUNOPid, 0);
        for (pid_t pid : {loader.GetExporterPid(), loader.GetListenerPid()})
            for (int i = 0; i < 500 && OfficeChildRunning(pid); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(Exists(folder)) << "the folder goes with the loader";
    EXPECT_EQ("localhost\n7321\n0\n", Read(helpers + "runsoffice.args"));
    EXPECT_EQ("localhost\n7321\n/docs/a deck; x.odp\n50\n0\n" + folder + "\n", Read(helpers + "runexport.args"));
    const std::string trace = PDTestModuleTrace();
    // Without a customer file both path checks still run on the empty
    // locations.
    for (const std::string line : {"CheckOffice, , -2", "CheckJVM, , , -2", "COfficeLoader::RunJavaUNO, nPortID=7321",
                                   "COfficeLoader::RunOffice, nPortID=7321", "COfficeLoader::~COfficeLoader()"})
        EXPECT_NE(trace.find(OXTestHex(line.data(), line.size()), nTraced), std::string::npos) << line;

    // The suite's check traces its command and result.
    EXPECT_EQ(0, OfficeCheckSuite(helpers, 7321));
    const std::string check = "CheckOffice, strCmd = " + helpers + "runsoffice localhost 7321 1, nRet = 0";
    EXPECT_NE(PDTestModuleTrace().find(OXTestHex(check.data(), check.size()), nTraced), std::string::npos) << check;

    CRunJavaUNO alone(nullptr, helpers.c_str(), "/jre", "/office", "/docs/b.odp", nullptr);
    alone.SetDestFilePath(m_dir + "imp");
    ASSERT_EQ(1, alone.Run(7003));
    for (int i = 0; i < 500 && OfficeChildRunning(alone.GetPid()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ("localhost\n7003\n/docs/b.odp\n100\n0\n" + m_dir + "imp\n", Read(helpers + "runexport.args"));
    CRunOffice missing((m_dir + "none/").c_str(), "");
    EXPECT_EQ(0, missing.Run(7003)); // started; the exec fails inside the child
    for (int i = 0; i < 1000 && OfficeChildRunning(missing.GetPid()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The loader's loop over status files written here and ticked by hand: the
// pages become pages of a document made on the first, the images are
// deleted, and the conversion ends on its last page or on a failure (the
// clean-up armed, the loading ended).
TEST_F(DocOpen, OfficeLoaderTicksStatusFiles)
{
    SetLogName("no-such-user-here");
    struct Case {
        const char* name;
        std::string status; // {F} stands for the folder
        bool bound;         // the conversion's document given
        std::vector<std::string> pages;
        bool ended, failed;
        bool message, closed;
        bool cleared = false; // all documents cleared before the tick
        bool restarted = false; // polled by a second start instead of a tick
    } const kCases[] = {
        {"not ready", "1|deck|1|3|", false, {}, false, false, false, false},
        {"conversion failed", "0|deck.odp|100|0|", false, {}, true, true, false, false},
        {"conversion failed, its document closed", "0|deck.odp|100|0|", true, {}, true, true, false, true},
        {"office not usable", "2|deck.odp|100|0|", true, {}, true, true, true, false},
        {"three pages at once", "1|deck.odp|100|3|TITLE1|{F}a.jpg|TITLE2|{F}b.jpg|TITLE3|{F}c.jpg|", false,
         {"a.jpg", "b.jpg", "c.jpg"}, true, false, false, false},
        {"into the given document", "1|deck.odp|100|3|TITLE1|{F}a.jpg|TITLE2|{F}b.jpg|TITLE3|{F}c.jpg|", true,
         {"a.jpg", "b.jpg", "c.jpg"}, true, false, false, false},
        {"two of three", "1|deck.odp|100|3|TITLE1|{F}a.jpg|TITLE2|{F}b.jpg|", false, {"a.jpg", "b.jpg"}, false,
         false, false, false},
        {"a page outside the folder", "1|deck.odp|100|2|TITLE1|/etc/hostname|", false, {}, false, false, false,
         false},
        // "TITLE1" begins "TITLE10" too: page 1 is not page 10's image.
        {"page 10 listed before page 1", "1|deck.odp|100|1|TITLE10|{F}b.jpg|TITLE1|{F}a.jpg|", false, {"a.jpg"},
         true, false, false, false},
        // Cleared without a word to the conversion: it stops, the freed
        // document is never reached.
        {"its document cleared", "1|deck.odp|100|3|TITLE1|{F}a.jpg|", true, {}, true, true, false, true, true},
        // A start while the timer runs polls once first.
        {"started again", "1|deck.odp|100|2|TITLE1|{F}a.jpg|TITLE2|{F}b.jpg|", false, {"a.jpg", "b.jpg"}, true,
         false, false, false, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_notices.clear();
        const size_t nTraced = PDTestModuleTrace().size();
        CPDDocument* pGiven = c.bound ? m_app.CreateDocument(0, 0) : nullptr;
        if (pGiven) {
            m_app.m_dwLoadingDocID = pGiven->GetDocID();
            m_app.m_bLoading = 1;
        }
        const int nDocs = m_app.GetDocumentCount();
        std::string folder;
        {
            COfficeLoader loader(&m_app, pGiven, "/docs/deck.odp");
            folder = loader.GetFolder();
            ASSERT_FALSE(folder.empty());
            struct stat st{};
            ASSERT_EQ(0, stat(folder.c_str(), &st));
            EXPECT_EQ(0700u, st.st_mode & 0777u);
            loader.BeginImportPage();
            EXPECT_TRUE(loader.HasTimer());
            std::string text = c.status;
            for (size_t at; (at = text.find("{F}")) != std::string::npos;)
                text.replace(at, 3, folder);
            for (const char* img : {"a.jpg", "b.jpg", "c.jpg"})
                std::ofstream(folder + img, std::ios::binary) << "\xFF\xD8 jpeg";
            std::ofstream(folder + "deck.odp.dat", std::ios::binary) << text;
            if (c.cleared)
                m_app.ClearAllDocuments();
            if (c.restarted)
                loader.BeginImportPage();
            else
                loader.OnTimerTick(DV_TIMER_OFFICE);
            EXPECT_EQ(c.ended ? 1u : 0u, PDTestCountLine(PDTestModuleTrace(), "COfficeLoader::EndImportPage, bFail=" +
                                                                       std::to_string(c.failed ? 1 : 0), nTraced));
            EXPECT_EQ(!c.ended || c.restarted, loader.HasTimer()) << "the loader's timer goes at the end";
            EXPECT_EQ(c.failed, m_opener->HasTimer(DV_TIMER_KILL));
            EXPECT_EQ(int(c.pages.size()), loader.GetCurrentPageNo());
            CPDDocument* pDoc = loader.GetDocument();
            if (c.pages.empty() && !c.bound) {
                EXPECT_EQ(nullptr, pDoc);
                EXPECT_EQ(nDocs, m_app.GetDocumentCount());
            } else if (!c.closed) {
                ASSERT_NE(nullptr, pDoc);
                EXPECT_TRUE(c.bound ? pDoc == pGiven : m_app.GetDocumentCount() == nDocs + 1);
                EXPECT_EQ(c.pages.size(), size_t(pDoc->GetPageCount()));
                if (!c.bound) {
                    EXPECT_STREQ(L"SXI", pDoc->GetOriginalDocType());
                    EXPECT_EQ(pDoc, m_app.GetActiveDoc()) << "switched to";
                }
            }
            for (const std::string& img : c.pages)
                EXPECT_FALSE(Exists(folder + img)); // imported images are deleted
            EXPECT_TRUE(Exists("/etc/hostname"));
            if (c.ended) {
                EXPECT_FALSE(Exists(folder + "deck.odp.dat"));
            }
            EXPECT_EQ(c.message ? 1u : 0u, Messages().size());
            if (pGiven) {
                EXPECT_EQ(!c.closed, InList(pGiven));
                if (c.ended) {
                    EXPECT_EQ(0, m_app.m_bLoading);
                }
            }
            loader.OnTimerTick(DV_TIMER_OFFICE); // nothing twice
            EXPECT_EQ(int(c.pages.size()), loader.GetCurrentPageNo());
        }
        m_opener->OnTimerTick(DV_TIMER_KILL);
        m_app.ClearAllDocuments();
    }
}

// A stop writes "STOP" into the stop-flag file of the conversion's folder
// and ends it as failed. Every end runs whole: a second one traces again and
// arms the clean-up again, and the status file is still read after an end.
// The folder goes with the loader. A loader that
// has no folder (none could be made) has nothing to poll for.
TEST_F(DocOpen, OfficeLoaderStopWritesTheFlagAndEnds)
{
    SetLogName("no-such-user-here");
    std::string folder;
    const size_t nTraced = PDTestModuleTrace().size();
    {
        COfficeLoader loader(&m_app, nullptr, "/docs/deck.odp");
        folder = loader.GetFolder();
        loader.BeginImportPage();
        loader.Stop();
        EXPECT_EQ(folder + "deck.odp.flg", loader.GetStopFlagPath());
        EXPECT_EQ("STOP", Read(loader.GetStopFlagPath()));
        EXPECT_FALSE(loader.HasTimer());
        EXPECT_TRUE(m_opener->HasTimer(DV_TIMER_KILL));
        m_opener->OnTimerTick(DV_TIMER_KILL);
        ASSERT_FALSE(m_opener->HasTimer(DV_TIMER_KILL));
        loader.EndImportPage(1);
        EXPECT_TRUE(m_opener->HasTimer(DV_TIMER_KILL)) << "armed again";
        m_opener->OnTimerTick(DV_TIMER_KILL);
        // A page listed after the end is still taken.
        std::ofstream(folder + "a.jpg", std::ios::binary) << "\xFF\xD8 jpeg";
        std::ofstream(folder + "deck.odp.dat") << "1|deck.odp|100|1|TITLE1|" << folder << "a.jpg|";
        loader.OnTimerTick(DV_TIMER_OFFICE);
        EXPECT_EQ(1, loader.GetCurrentPageNo());
    }
    EXPECT_FALSE(Exists(folder));
    EXPECT_EQ(2u, PDTestCountLine(PDTestModuleTrace(), "COfficeLoader::EndImportPage, bFail=1", nTraced));

    // The private folder's parent planted as a link: no folder is made.
    ASSERT_EQ(0, std::system(("cd '" + m_dir + "' && rm -rf .torva && mkdir elsewhere && ln -s elsewhere .torva")
                                 .c_str()));
    COfficeLoader bare(&m_app, nullptr, "/docs/deck.odp");
    ASSERT_TRUE(bare.GetFolder().empty());
    bare.BeginImportPage();
    EXPECT_FALSE(bare.HasTimer()) << "it would poll for ever";
}

// The loader stops no helper itself. A conversion that ends well leaves
// nothing running: its exporter ends the office listener it used (as the
// shipped one does), before the last page is listed here. A failed one leaves the listener to the clean-up
// timer, which ends the children of the ids recorded for it. The listener's
// own suite process is watched by its id: suites of other tests running as
// this user may make the end wait, never this test fail.
TEST_F(DocOpen, OfficeLoaderEndAndItsListener)
{
    struct passwd* pw = getpwuid(geteuid());
    ASSERT_NE(nullptr, pw);
    SetLogName(pw->pw_name);
    const std::string helpers = m_dir + "helpers/";
    ASSERT_EQ(0, mkdir(helpers.c_str(), 0700));
    ASSERT_EQ(0, std::system(("cp /bin/sleep '" + helpers + "soffice.bin'").c_str()));
    std::ofstream(helpers + "runsoffice") << "#!/bin/sh\n\"$(dirname \"$0\")/soffice.bin\" 60 &\n"
                                          << "echo $! > \"$0.pid\"\nwait\n";
    std::ofstream(helpers + "runconfig") << "#!/bin/sh\necho 3 > \"$HOME/.TRVRC\"\n";
    for (const char* name : {"runexport", "runsoffice", "runconfig"})
        std::ofstream(helpers + name, std::ios::app);
    ASSERT_EQ(0, mkdir((m_dir + ".torva").c_str(), 0700));
    std::ofstream(m_dir + ".torva/client.cfg") << "[StarOffice]\nStarOfficeApplication=/opt/office/program\n"
                                                 "StarOfficeJavaClasses=/opt/office\nJVMLocation=/opt/jre/bin\n";
    m_opener->SetHelperDir(helpers);
    struct Case {
        const char* name;
        const char* status;
        bool failed;
    } const kCases[] = {
        {"one page", "1|x|100|1|TITLE1|%sp1.jpg|", false},
        {"failed", "0|x|100|0|", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::ofstream(helpers + "runexport")
            << "#!/bin/sh\nprintf '\\377\\330 jpeg' > \"$6/p1.jpg\"\n"
            << (c.failed ? ""
                         : "until [ -f \"$6/go\" ]; do sleep 0.02; done\n"
                           "kill \"$(cat \"$(dirname \"$0\")/runsoffice.pid\")\"\n")
            << "printf '" << c.status << "' \"$6\" > \"$6/deck.odp.dat\"\n";
        for (const char* name : {"runexport", "runsoffice", "runconfig"})
            ASSERT_EQ(0, chmod((helpers + name).c_str(), 0700));
        COfficeLoader loader(&m_app, nullptr, "/docs/deck.odp");
        ASSERT_TRUE(loader.CheckClientConfig());
        EXPECT_EQ(3, loader.RunConfig(nullptr)) << "the configuration helper's result";
        std::remove((helpers + "runsoffice.pid").c_str());
        loader.RunJavaUNO(7321);
        loader.RunOffice(7321);
        pid_t suite = 0;
        for (int i = 0; i < 500 && !(std::ifstream(helpers + "runsoffice.pid") >> suite); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(suite, 0);
        for (int i = 0; i < 500 && !IsStarOfficeRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(IsStarOfficeRunning());
        std::ofstream(loader.GetFolder() + "go");
        for (int i = 0; i < 500 && !Exists(loader.GetFolder() + "deck.odp.dat"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto start = std::chrono::steady_clock::now();
        loader.OnTimerTick(DV_TIMER_OFFICE);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_FALSE(loader.HasTimer()) << "ended";
        EXPECT_EQ(c.failed ? 0 : 1, loader.GetCurrentPageNo());
        EXPECT_LT(seconds, 13.0);
        if (!c.failed) {
            EXPECT_TRUE(Gone(suite));
            for (pid_t pid : {loader.GetListenerPid(), loader.GetExporterPid()}) {
                for (int i = 0; i < 300 && OfficeChildRunning(pid); ++i)
                    usleep(10000);
                EXPECT_FALSE(OfficeChildRunning(pid)) << "no helper is left";
            }
            continue;
        }
        EXPECT_TRUE(OfficeChildRunning(loader.GetListenerPid())) << "left for the clean-up";
        EXPECT_EQ(int(loader.GetListenerPid()), m_app.m_nOfficePid);
        ASSERT_TRUE(m_opener->HasTimer(DV_TIMER_KILL));
        m_opener->OnTimerTick(DV_TIMER_KILL);
        EXPECT_EQ(0, m_app.m_nOfficePid);
        EXPECT_TRUE(Gone(suite));
    }
}

// What the session view saw when it heard that an import begins: whether
// the exporter and the office listener had been started, and whether the
// pages were polled for already.
struct ImportAnnounced {
    int count = 0;
    bool helpersStarted = false;
    bool polling = false;
};
ImportAnnounced g_announced;
size_t g_nTraceBeforeImport = 0;

class AnnouncedRemote : public PDIdleRemoteView, public IDvRemoteViewLink {
public:
    explicit AnnouncedRemote(CDvApp& app) : m_app(app) {}
    int OnDocNotify(WPARAM code, LPARAM) override
    {
        if (code != PD_NOTIFY_NEW_DOCUMENT)
            return 0;
        const std::string trace = PDTestModuleTrace();
        bool started = true;
        for (const std::string line : {"COfficeLoader::RunJavaUNO, nPortID=", "COfficeLoader::RunOffice, nPortID="})
            started = started && trace.find(OXTestHex(line.data(), line.size()), g_nTraceBeforeImport) != std::string::npos;
        ++g_announced.count;
        g_announced.helpersStarted = started;
        const COfficeLoader* pLoader = CDvDocOpener::Of(m_app).GetOfficeLoader();
        g_announced.polling = pLoader != nullptr && pLoader->HasTimer();
        return 0;
    }
    CDvRemoteView& View() override { return *this; }
    int RVN_InitArm(IArmNodeController*) override { return 1; }
    int DataIndication(int16_t, const uint8_t*, uint32_t, uint32_t) override { return 0; }
    void SetRvnPlayingMode(uint8_t) override {}
    bool IsRecording() const override { return false; }
    int RvnDoCommand(DWORD, DWORD, DWORD) override { return 0; }
    int RvnConfigure(DWORD, DWORD, int32_t, int32_t, DWORD, wchar_t*) override { return 0; }
    void Crack(int) override {}
    void Cleanup() override {}
    int32_t SharedDataReceived(uint32_t, uint32_t, uint32_t, int16_t) override { return 0; }

private:
    CDvApp& m_app;
};

// An office file opened for the session: its exporter and office listener
// start, then the session hears that the import begins, then the pages
// are polled for.
TEST_F(DocOpen, ImportIsAnnouncedOnceItsHelpersStart)
{
    SetLogName("no-such-user-here");
    ASSERT_EQ(0, mkdir((m_dir + ".torva").c_str(), 0700));
    std::ofstream(m_dir + ".torva/client.cfg")
        << "[StarOffice]\nStarOfficeApplication=/o\nStarOfficeJavaClasses=/c\nJVMLocation=/j\n";
    const std::string helpers = ExitingHelpers();
    g_announced = {};
    {
        const CDvApp::RemoteViewMaker pfnBefore =
            CDvApp::SetRemoteViewMaker([](CDvApp& owner) -> IDvRemoteViewLink* { return new AnnouncedRemote(owner); });
        CDvApp app(0);
        CDvApp::SetRemoteViewMaker(pfnBefore);
        CDvDocOpener& opener = CDvDocOpener::Of(app);
        opener.SetHelperDir(helpers);
        ASSERT_EQ(1, opener.FileOpen((m_dir + "deck.odp").c_str()));
        ASSERT_EQ(1, app.GetDocumentCount());
        g_nTraceBeforeImport = PDTestModuleTrace().size();
        EXPECT_EQ(1, opener.OpenDocument((m_dir + "deck.odp").c_str(), nullptr, nullptr, 1, 0,
                                         app.GetDocAt(0)->GetDocID()));
        EXPECT_EQ(1, g_announced.count);
        EXPECT_TRUE(g_announced.helpersStarted);
        EXPECT_FALSE(g_announced.polling);
        ASSERT_NE(nullptr, opener.GetOfficeLoader());
        EXPECT_TRUE(opener.GetOfficeLoader()->HasTimer());
    }
    DvSetApp(&m_app);
}

// All documents cleared under the queue (as the player layer may): the
// files whose documents are gone are dropped, a file chosen afterwards is
// opened. A file whose document alone went gets its turn as it stands when
// the one before it has loaded, and leaves at the next tick.
TEST_F(DocOpen, DocumentsClearedUnderTheQueue)
{
    XAsSetTickSource(FakeTick);
    g_now = 1000;
    ASSERT_NE(nullptr, Queue(DkxFile("one.dkx")));
    ASSERT_NE(nullptr, Queue(DkxFile("two.dkx")));
    m_app.ClearAllDocuments();
    CPDDocument* third = Queue(DkxFile("three.dkx"));
    ASSERT_NE(nullptr, third);
    At(1200);
    EXPECT_EQ(third->GetDocID(), m_app.m_dwLoadingDocID);
    EXPECT_EQ(1u, CDvDocOpener::Of(m_app).GetPendingCount());
    At(2400);
    At(2600);
    EXPECT_EQ(4u, third->GetDocLoadingStatus());
    EXPECT_EQ(1u, third->GetPageCount());

    g_now = 5000;
    CPDDocument* first = Queue(DkxFile("first.dkx"));
    CPDDocument* gone = Queue(DkxFile("gone.dkx"));
    CPDDocument* last = Queue(DkxFile("last.dkx"));
    ASSERT_TRUE(first && gone && last);
    const DWORD goneID = gone->GetDocID();
    m_app.m_aDocs.erase(m_app.m_aDocs.begin() + (m_app.GetDocumentPosition(gone) - 1));
    delete gone;
    At(6200);
    At(6400);
    ASSERT_EQ(4u, first->GetDocLoadingStatus());
    EXPECT_EQ(goneID, m_app.m_dwLoadingDocID);
    EXPECT_EQ(std::vector<uint32_t>{1}, Statuses(goneID));
    EXPECT_EQ(2u, CDvDocOpener::Of(m_app).GetPendingCount());
    At(6600);
    EXPECT_EQ(last->GetDocID(), m_app.m_dwLoadingDocID);
    EXPECT_EQ(1u, CDvDocOpener::Of(m_app).GetPendingCount());
    At(7800);
    At(8000);
    EXPECT_EQ(4u, last->GetDocLoadingStatus());
    EXPECT_EQ(1u, last->GetPageCount());
}

// Files refused when their turn comes: the message, then the user's answer
// removes the document and the next file gets its turn.
TEST_F(DocOpen, RefusedFilesWaitForTheAnswer)
{
    const std::string good = DkxFile("good.dkx");
    auto patched = [&](const std::string& name, size_t at, uint8_t value) {
        const std::string path = m_dir + name;
        std::string bytes = Read(good);
        bytes[at] = char(value);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    std::ofstream(m_dir + "plain.txt") << "text";
    // The type is read from the file's own name: a folder named like a
    // document file or an office file says nothing of the files in it.
    for (const char* folder : {"old.dkx", "old.ppt"}) {
        mkdir((m_dir + folder).c_str(), 0700);
        std::ofstream(m_dir + folder + "/plain.txt") << "text";
    }
    static const char kUnsupported[] = "The selected file is not supported. Please select only\nTorva DKX, "
                                       "StarOffice/OpenOffice Presentation or Drawing files";
    struct Case {
        const char* name;
        std::string path;
        const char* title;
        const char* message;
    } const kCases[] = {
        {"version 16", patched("v16.dkx", 4, 16), "Meeting",
         "Unable to open this DKX file, The file version is not supported, Please select another file and try again"},
        {"another signature", patched("sig.dkx", 0, 'X'), "Meeting",
         "Unable to share this document, because either the file is damaged or the file format is not recongnized."},
        {"missing", m_dir + "none.dkx", "Meeting",
         "Unable to share this document, because either the file is damaged or the file format is not recongnized."},
        {"not supported", m_dir + "plain.txt", "Share Presentation or Document", kUnsupported},
        {"in a document file's folder", m_dir + "old.dkx/plain.txt", "Share Presentation or Document",
         kUnsupported},
        {"in an office file's folder", m_dir + "old.ppt/plain.txt", "Share Presentation or Document",
         kUnsupported},
    };
    XAsSetTickSource(FakeTick);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_notices.clear();
        g_now += 10000;
        CPDDocument* bad = Queue(c.path);
        CPDDocument* next = Queue(good);
        ASSERT_TRUE(bad && next);
        const DWORD badID = bad->GetDocID();
        At(g_now + 1200);
        At(g_now + 200);
        ASSERT_EQ(1u, Messages().size());
        EXPECT_EQ(c.title, Messages()[0].first);
        EXPECT_EQ(c.message, Messages()[0].second);
        EXPECT_TRUE(m_opener->IsWaiting());
        At(g_now + 5000);
        EXPECT_EQ(0u, next->GetDocLoadingStatus()) << "nothing opens while the answer is awaited";

        m_app.SetActiveDoc(bad);
        // Its advance countdown ends with the switch away from it.
        ASSERT_NE(nullptr, m_app.GetAdvancePageDlg());
        m_app.GetAdvancePageDlg()->SetStartAdvance(true);
        m_app.SetAdvanceDoc(bad);
        m_opener->OnMessageBoxClosed();
        EXPECT_FALSE(m_app.GetAdvancePageDlg()->GetStartAdvance());
        EXPECT_EQ(nullptr, m_app.GetAdvanceDoc());
        EXPECT_FALSE(m_opener->IsWaiting());
        EXPECT_FALSE(InList(bad)) << "the refused document leaves (and is freed)";
        EXPECT_EQ(next, m_app.GetActiveDoc()) << "the one after it shows in its place";
        EXPECT_EQ(1, Count(258));
        EXPECT_EQ(next->GetDocID(), m_app.m_dwLoadingDocID);
        EXPECT_EQ((std::vector<uint32_t>{1, 2, 4}), Statuses(badID));
        At(g_now + 1200);
        At(g_now + 200);
        EXPECT_EQ(4u, next->GetDocLoadingStatus());
        ASSERT_EQ(1, m_app.ClearCurrentDocument(next->GetDocID(), 0));
    }
    m_opener->OnMessageBoxClosed(); // no waiting document: nothing happens
    EXPECT_EQ(0, m_app.GetDocumentCount());
}

// A file that passes the header check but cannot be read is closed, and
// the file behind it still gets its turn.
TEST_F(DocOpen, UnreadableDocumentFileIsClosed)
{
    // Its fields say an 11-byte header in a 20-byte file; the header
    // record itself is longer.
    const std::string cut = m_dir + "cut.dkx";
    const uint8_t kShort[20] = {'K', 'D', 'O', 'C', 14, 11, 0, 20, 0, 0, 0};
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(kShort), sizeof kShort);
    ASSERT_EQ(0, VerifyDKXFile(cut.c_str()));
    DkxFile("whole.dkx");
    XAsSetTickSource(FakeTick);
    g_now = 5000;
    CPDDocument* pCut = Queue(cut);
    CPDDocument* next = Queue(m_dir + "whole.dkx");
    ASSERT_TRUE(pCut && next);
    const DWORD cutID = pCut->GetDocID();
    At(6200);
    At(6400);
    EXPECT_FALSE(InList(pCut));
    EXPECT_FALSE(m_opener->IsWaiting());
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 4}), Statuses(cutID));
    EXPECT_EQ(2, m_view.closes) << "views told before and after the removal";
    EXPECT_EQ(next->GetDocID(), m_app.m_dwLoadingDocID);
    At(7600);
    At(7800);
    EXPECT_EQ(4u, next->GetDocLoadingStatus());
}

// The module's own page view alone between the documents and the
// application: a document file's page reaches the page list (first page
// shown, loaded), the file behind it gets its turn, and an unreadable
// file's document is closed through the application's commands.
TEST_F(DocOpen, PagesReachThePageListThroughThePageView)
{
    ASSERT_NE(nullptr, dynamic_cast<CDvWbView*>(m_app.GetWbView()));
    const std::string cut = m_dir + "cut.dkx";
    const uint8_t kShort[20] = {'K', 'D', 'O', 'C', 14, 11, 0, 20, 0, 0, 0};
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(kShort), sizeof kShort);
    XAsSetTickSource(FakeTick);
    g_now = 20000;
    ASSERT_EQ(1, m_opener->FileOpen(DkxFile("whole.dkx").c_str()));
    ASSERT_EQ(1, m_opener->FileOpen(cut.c_str()));
    ASSERT_EQ(1, m_opener->FileOpen(DkxFile("last.dkx").c_str()));
    ASSERT_EQ(3, m_app.GetDocumentCount());
    const DWORD ids[3] = {m_app.GetDocAt(0)->GetDocID(), m_app.GetDocAt(1)->GetDocID(),
                          m_app.GetDocAt(2)->GetDocID()};
    for (uint32_t t = 20200; t <= 26000; t += 200)
        At(t);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), Statuses(ids[0]));
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 4}), Statuses(ids[1]));
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), Statuses(ids[2]));
    ASSERT_EQ(2, m_app.GetDocumentCount());
    EXPECT_EQ(ids[0], m_app.GetDocAt(0)->GetDocID());
    EXPECT_EQ(ids[2], m_app.GetDocAt(1)->GetDocID());
    EXPECT_EQ(1u, m_app.GetDocAt(1)->GetPageCount());
    // The closed document's tab and file leave once.
    EXPECT_EQ(1, Count(258));
    EXPECT_EQ(0, m_app.m_bLoading);
    EXPECT_FALSE(m_opener->HasTimer(DV_TIMER_OPEN));
}

// Office files refused before a conversion: the suite already running for
// this user, or no usable configuration (notice 1540).
TEST_F(DocOpen, OfficeChecksRefuse)
{
    pid_t suite = StartSuite("30");
    ASSERT_GT(suite, 0);

    CPDDocument* pDoc = Queue(m_dir + "deck.odp");
    ASSERT_NE(nullptr, pDoc);
    EXPECT_EQ(0, m_opener->OpenDocument((m_dir + "deck.odp").c_str(), nullptr, nullptr, 1, 0, pDoc->GetDocID()));
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ("StarOffice/OpenOffice Running!\nPlease first quit StarOffice/OpenOffice before using this feature.",
              Messages()[0].second);
    OfficeStopChild(suite);

    // No suite of this user (a name of nobody), and no client configuration.
    SetLogName("no-such-user-here");
    EXPECT_EQ(0, m_opener->OpenDocument((m_dir + "deck.odp").c_str(), nullptr, nullptr, 1, 0, pDoc->GetDocID()));
    EXPECT_EQ(1, Count(1540));
    EXPECT_FALSE(m_opener->IsOfficeImporting());
    EXPECT_EQ(nullptr, m_opener->GetOfficeLoader());
    EXPECT_EQ(0, m_opener->OpenDocument((m_dir + "deck.odp").c_str(), nullptr, nullptr, 1, 0, 0)) << "no document";
}

// The end of a conversion waits while the user's suite still runs (a copy
// of sleep named "soffice.bin" here, ending after a second), at most about
// ten seconds, then counts the document loaded. LibreOffice of other tests
// running as this user can only make the wait reach its limit.
TEST_F(DocOpen, EndOfConversionWaitsForTheSuite)
{
    // The document of a conversion, outside the queue.
    CPDDocument* pDoc = m_app.CreateDocument(0, 0);
    ASSERT_NE(nullptr, pDoc);
    m_app.m_dwLoadingDocID = pDoc->GetDocID();
    m_app.m_bLoading = 1;
    // Ids of helpers no longer ours are forgotten.
    m_app.m_nOfficePid = 1234567;
    m_app.m_nUNOPid = 7654321;
    pid_t suite = StartSuite("1");
    ASSERT_GT(suite, 0);
    const auto start = std::chrono::steady_clock::now();
    m_opener->ResetOfficeLoader(1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.4);
    EXPECT_LE(seconds, 13.0);
    EXPECT_EQ(4u, pDoc->GetDocLoadingStatus());
    EXPECT_EQ(0, m_app.m_bLoading);
    EXPECT_EQ(0, m_app.m_nOfficePid);
    EXPECT_EQ(0, m_app.m_nUNOPid);
    OfficeStopChild(suite);
    // Without bReset only the trace.
    g_notices.clear();
    m_opener->ResetOfficeLoader(0);
    EXPECT_TRUE(g_notices.empty());
}

// The descendants of a process end, its grandchild too (its parent, ended
// first, would no longer name it); the process itself gets no signal.
TEST_F(DocOpen, ChildProcessesOfAProgramAreCleaned)
{
    // Directly, then through the kill timer for the suite's and for the
    // exporter's id.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        for (const char* name : {"child", "grandchild", "done", "signalled"})
            std::remove((m_dir + name).c_str());
        const std::string script = m_dir + "tree.sh";
        std::ofstream(script) << "trap 'echo x > " << m_dir << "signalled' TERM\n"
                              << "sh -c 'sleep 30 & echo $! > " << m_dir << "grandchild; wait' &\n"
                              << "sleep 30 &\n"
                              << "echo $! > " << m_dir << "child\n"
                              << "wait\n"
                              << "echo x > " << m_dir << "done\n";
        const pid_t pid = OfficeStartChild({"/bin/sh", script}, "");
        ASSERT_GT(pid, 0);
        const pid_t child = ReadPid("child"), grandchild = ReadPid("grandchild");
        ASSERT_GT(child, 0);
        ASSERT_GT(grandchild, 0);
        switch (way) {
        case 0:
            m_app.CleanChildProcess(pid);
            break;
        case 1: // a failed import given up
        case 2:
            (way == 1 ? m_app.m_nOfficePid : m_app.m_nUNOPid) = int(pid);
            m_app.OnTimerTick(DV_TIMER_KILL);
            EXPECT_EQ(0, m_app.m_nOfficePid);
            EXPECT_EQ(0, m_app.m_nUNOPid);
            break;
        }
        EXPECT_TRUE(Gone(child));
        EXPECT_TRUE(Gone(grandchild));
        for (int i = 0; i < 300 && OfficeChildRunning(pid); ++i)
            usleep(10000);
        EXPECT_FALSE(OfficeChildRunning(pid));
        EXPECT_TRUE(Exists(m_dir + "done"));
        EXPECT_FALSE(Exists(m_dir + "signalled"));
        OfficeStopChild(pid);
    }
}

// The configuration helper's watch: the helper runs while a program it
// started is "runconfig", not while it runs itself, and a process that
// merely names its id beside the word does not count. Once it has ended, a
// helper watched gets one SIGTERM when it is a child of ours (its group is
// not signalled, nothing waits for it or kills it), and nothing else does.
TEST_F(DocOpen, ConfigHelperWatch)
{
    ASSERT_FALSE(CDvDocOpener::IsConfigDone());
    const std::string runconfig = m_dir + "runconfig";
    std::ofstream(runconfig) << "#!/bin/sh\n: > \"$HOME/started\"\nwhile [ ! -f \"$HOME/done\" ]; do sleep 0.02; done\n";
    ASSERT_EQ(0, chmod(runconfig.c_str(), 0700));
    // The helper runs "runconfig", then goes on itself; its last child
    // stays when it is signalled.
    const pid_t helper = OfficeStartChild(
        {"/bin/sh", "-c", "'" + runconfig + "'; sleep 30 & echo $! > '" + m_dir + "sleeper'; wait; :"}, "");
    ASSERT_GT(helper, 0);
    // Not the helper's: its command line holds the helper's id and the word.
    ASSERT_EQ(0, std::system(("sh -c 'while :; do sleep 0.05; done; : runconfig " + std::to_string(helper) +
                              "' >/dev/null 2>&1 & echo $! > '" + m_dir + "foreign'")
                                 .c_str()));
    const pid_t foreign = ReadPid("foreign");
    ASSERT_GT(foreign, 0);
    for (int i = 0; i < 500 && !Exists(m_dir + "started"); ++i)
        usleep(10000);
    // The application's timer, its ticks handed to the opening.
    m_app.StartConfigTimer(helper);
    EXPECT_EQ(m_app.m_nConfigPid, helper);
    m_app.OnTimerTick(DV_TIMER_CONFIG);
    EXPECT_FALSE(CDvDocOpener::IsConfigDone()) << "runconfig runs";
    EXPECT_TRUE(m_opener->HasTimer(DV_TIMER_CONFIG));
    std::ofstream(m_dir + "done");
    for (int i = 0; i < 300 && !CDvDocOpener::IsConfigDone(); ++i) {
        m_opener->OnTimerTick(DV_TIMER_CONFIG);
        usleep(10000);
    }
    EXPECT_TRUE(CDvDocOpener::IsConfigDone());
    EXPECT_EQ(0, m_app.m_nConfigPid);
    EXPECT_FALSE(m_opener->HasTimer(DV_TIMER_CONFIG));
    EXPECT_TRUE(OfficeChildRunning(helper)) << "ended though the helper itself runs on";

    struct Case {
        const char* name;
        pid_t pid;
        bool ends;
    } const kCases[] = {
        {"another process", foreign, false},
        {"the helper", helper, true},
        {"a helper that takes no notice",
         OfficeStartChild({"/bin/sh", "-c", "trap '' TERM; sleep 30; :"}, ""), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.pid, 0);
        m_app.StartConfigTimer(c.pid);
        const auto start = std::chrono::steady_clock::now();
        m_app.OnTimerTick(DV_TIMER_CONFIG);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
        EXPECT_EQ(0, m_app.m_nConfigPid);
        EXPECT_FALSE(m_opener->HasTimer(DV_TIMER_CONFIG));
        usleep(300000);
        EXPECT_EQ(!c.ends, Runs(c.pid));
    }
    const pid_t sleeper = ReadPid("sleeper");
    EXPECT_GT(sleeper, 0);
    EXPECT_TRUE(Runs(sleeper)) << "the helper's child is not signalled";
    for (pid_t p : {sleeper, foreign, pid_t(-kCases[2].pid)})
        kill(p, SIGKILL);
    for (int i = 0; i < 300 && OfficeChildRunning(kCases[2].pid); ++i)
        usleep(10000);
}

// Office files through the shipped helpers and LibreOffice, the pages made
// on a private Xvfb. LOGNAME names nobody, so LibreOffice run by other
// tests at the same time does not count as the user's running suite.
class DocOpenOffice : public DocOpen {
protected:
    static void SetUpTestSuite()
    {
        PDSetPngBlit(&PDBlitArgb);
        ASSERT_EQ(0, InitImageEngine(nullptr));
        s_server.reset(new mvxtest::XvfbServer());
        if (!s_server->Start(24, 1280, 1024, 96))
            s_server.reset();
    }
    static void TearDownTestSuite()
    {
        s_server.reset();
        DestroyImageEngine();
    }
    void SetUp() override
    {
        DocOpen::SetUp();
        ASSERT_TRUE(s_server) << "Xvfb did not start";
        m_dpy = XOpenDisplay(s_server->Display().c_str());
        ASSERT_NE(nullptr, m_dpy);
        g_pDvDisplay = m_dpy;
        SetLogName("no-such-user-here");
        ASSERT_EQ(0, mkdir((m_dir + ".torva").c_str(), 0700));
        std::ofstream(m_dir + ".torva/client.cfg")
            << "[StarOffice]\nStarOfficeApplication=/usr/lib/libreoffice/program\n"
               "StarOfficeJavaClasses=/usr/lib/libreoffice\nJVMLocation=/usr/bin\n";
    }
    void TearDown() override
    {
        delete m_app.m_pDocOpening; // stops an import while the display is there
        m_app.m_pDocOpening = nullptr;
        g_pDvDisplay = nullptr;
        if (m_dpy)
            XCloseDisplay(m_dpy);
        DocOpen::TearDown();
    }
    // An n-slide deck made .odp by LibreOffice.
    std::string Deck(const std::string& name, int n)
    {
        const std::string flat = m_dir + name + ".fodp";
        EXPECT_EQ(0, std::system(("python3 '" + std::string(OFFICE_TEST_DIR) + "/office_deck.py' '" + flat + "' " +
                                  std::to_string(n))
                                     .c_str()));
        EXPECT_EQ(0, std::system(("cd '" + m_dir + "' && soffice --headless --norestore '-env:UserInstallation=file://" +
                                  m_dir + "profile' --convert-to odp '" + name + ".fodp' >/dev/null 2>&1")
                                     .c_str()));
        return m_dir + name + ".odp";
    }
    // Runs the module's timers on the real clock until done() holds.
    template <typename F>
    bool PumpUntil(F done, int seconds = 400)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            CXPDTimer::TimerTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }

    // The bytes of the bitmap the page's picture shape draws.
    static std::vector<uint8_t> PagePicture(CPDWbPage& page)
    {
        for (int t = 0; t < page.GetObjectTableCount(); ++t) {
            CPDObjectTable* pTable = page.GetObjectTableAt(t);
            for (int i = 0; pTable && i < pTable->GetItemCount(); ++i) {
                auto* pShape = dynamic_cast<CPDShapeGeneral*>(pTable->GetItemAt(i)->pObject);
                if (!pShape || pShape->GetDrawingObjectTableCount() != 1)
                    continue;
                CPDObjectTable* pDraw = pShape->GetDrawingObjectTableAt(0);
                auto* pBlt = pDraw && pDraw->GetItemCount() == 1
                                 ? dynamic_cast<CPDBitmapBlt*>(pDraw->GetItemAt(0)->pObject)
                                 : nullptr;
                auto* pBitmap =
                    pBlt ? dynamic_cast<CPDBitmap*>(page.GetObjectByID(pBlt->GetPDBitmapBltStru().Bitmap)) : nullptr;
                if (pBitmap && pBitmap->GetBitsBuffer())
                    return std::vector<uint8_t>(pBitmap->GetBitsBuffer(),
                                                pBitmap->GetBitsBuffer() + pBitmap->GetBitsBufferSize());
            }
        }
        return {};
    }

    static std::unique_ptr<mvxtest::XvfbServer> s_server;
    Display* m_dpy = nullptr;
};
std::unique_ptr<mvxtest::XvfbServer> DocOpenOffice::s_server;

// A three-slide deck, a cut copy of it and a document file queued: the
// deck's pages arrive as JPEG pictures and it loads, and its exporter has
// ended the office listener (the suite with it); the cut package ends in
// failure, its document closed without a page; then the document file gets
// its turn.
TEST_F(DocOpenOffice, DeckCutPackageThenDocumentFile)
{
    const std::string odp = Deck("deck", 3);
    // The reference: poppler's drawing of LibreOffice's own PDF.
    ASSERT_EQ(0, std::system(("cd '" + m_dir + "' && soffice --headless --norestore '-env:UserInstallation=file://" +
                              m_dir + "profile' --convert-to pdf deck.fodp >/dev/null 2>&1 && pdftoppm -png -r 96 "
                              "deck.pdf ref")
                                 .c_str()));
    const std::string cut = m_dir + "cut.odp";
    const std::string bytes = Read(odp);
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    CPDDocument* deck = Queue(odp);
    CPDDocument* broken = Queue(cut);
    CPDDocument* after = Queue(DkxFile("after.dkx"));
    ASSERT_TRUE(deck && broken && after);
    const DWORD deckID = deck->GetDocID(), brokenID = broken->GetDocID();
    std::string deckFolder;
    pid_t listener = 0;
    bool bListenerLeft = true;
    ASSERT_TRUE(PumpUntil([&] {
        if (deckFolder.empty() && m_opener->GetOfficeLoader() && m_app.m_dwLoadingDocID == deckID) {
            deckFolder = m_opener->GetOfficeLoader()->GetFolder();
            listener = m_opener->GetOfficeLoader()->GetListenerPid();
        }
        if (listener > 0 && deck->GetDocLoadingStatus() == 4) {
            // Before the next conversion starts a listener of its own.
            for (int i = 0; i < 1000 && OfficeChildRunning(listener); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            bListenerLeft = OfficeChildRunning(listener) || AnyProcessHolds(m_dir + ".torva/office-listener");
            listener = 0;
        }
        return after->GetDocLoadingStatus() == 4;
    }));
    EXPECT_FALSE(deckFolder.empty());
    EXPECT_FALSE(bListenerLeft) << "the export ends its listener";
    EXPECT_FALSE(Exists(deckFolder)) << "the finished loader goes with its folder at the next conversion";
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), Statuses(deckID));
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 4}), Statuses(brokenID));
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), Statuses(after->GetDocID()));
    EXPECT_FALSE(InList(broken));
    EXPECT_FALSE(m_opener->IsOfficeImporting());
    EXPECT_TRUE(m_opener->HasTimer(DV_TIMER_KILL)) << "armed by the failed conversion";
    const COfficeLoader* pLoader = m_opener->GetOfficeLoader();
    ASSERT_NE(nullptr, pLoader);
    const std::string folder = pLoader->GetFolder();
    m_app.OnTimerTick(DV_TIMER_KILL);
    EXPECT_FALSE(m_opener->HasTimer(DV_TIMER_KILL));
    EXPECT_EQ(pLoader, m_opener->GetOfficeLoader()) << "the clean-up leaves the loader";
    EXPECT_TRUE(Exists(folder));
    delete m_app.m_pDocOpening;
    m_app.m_pDocOpening = nullptr;
    EXPECT_FALSE(Exists(folder)) << "the loader goes with the opening";
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(0, Count(1540));

    ASSERT_EQ(3u, deck->GetPageCount());
    EXPECT_STREQ(L"SXI", deck->GetOriginalDocType());
    EXPECT_STREQ(L"SXI", deck->m_strDocTypeX.c_str());
    EXPECT_EQ(2, m_app.m_AppContext.m_nAppType);
    // Each page takes its picture's frame: a 28 x 21 cm slide drawn at 96
    // dpi is 1058 x 794 pixels, in twips on this 1280 x 1024 pixel, 339 x
    // 271 mm screen 15885 x 11912.
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        CPDWbPage* pPage = deck->LoadPage(n, 0);
        ASSERT_NE(nullptr, pPage);
        const tagPDURect16 frame = pPage->GetPageFrame();
        EXPECT_NEAR(15885, frame.right - frame.left, 20);
        EXPECT_NEAR(11912, frame.bottom - frame.top, 20);
        // The page's picture is the exporter's JPEG, close to the reference.
        const std::vector<uint8_t> jpeg = PagePicture(*pPage);
        ASSERT_GT(jpeg.size(), 2u);
        EXPECT_EQ(0xFF, jpeg[0]);
        EXPECT_EQ(0xD8, jpeg[1]);
        const std::string file = m_dir + "page" + std::to_string(n + 1) + ".jpg";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), long(jpeg.size()));
        EXPECT_GE(Psnr(file, m_dir + "ref-" + std::to_string(n + 1) + ".png"), 30.0);
        if (n > 0) {
            EXPECT_LT(Psnr(file, m_dir + "ref-1.png"), 30.0) << "slides differ";
        }
    }
}

// A stop asked for before the shipped exporter begins: it ends without a
// page, and the loader takes none.
TEST_F(DocOpenOffice, StopBeforeTheExportLeavesNoPage)
{
    const std::string odp = Deck("deck", 2);
    COfficeLoader loader(&m_app, nullptr, odp.c_str());
    ASSERT_TRUE(loader.CheckClientConfig());
    std::ofstream(loader.GetStopFlagPath()) << "STOP";
    ASSERT_EQ(1, loader.RunJavaUNO(7000));
    const pid_t exporter = loader.GetExporterPid();
    for (int i = 0; i < 3000 && OfficeChildRunning(exporter); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(OfficeChildRunning(exporter));
    loader.OnTimerTick(DV_TIMER_OFFICE);
    EXPECT_FALSE(Exists(loader.GetFolder() + "page1.jpg"));
    EXPECT_EQ(nullptr, loader.GetDocument());
    EXPECT_EQ(0, loader.GetCurrentPageNo());
}

// Closing the document while its pages arrive writes "STOP" for the
// exporter, ends the import and lets the next file have its turn; so it does
// when the import had already ended as failed. The exporter draws ten pages
// in three groups; the import is polled every 20 ms here, so the first group
// is taken before the last is listed.
TEST_F(DocOpenOffice, ClosingMidImportStopsTheExporter)
{
    for (bool bEndedFirst : {false, true}) {
        SCOPED_TRACE(bEndedFirst ? "ended as failed first" : "running");
        const std::string odp = Deck(bEndedFirst ? "ended" : "long", 10);
        CPDDocument* pDoc = Queue(odp);
        CPDDocument* after = Queue(DkxFile(bEndedFirst ? "after2.dkx" : "after.dkx"));
        ASSERT_TRUE(pDoc && after);
        const DWORD id = pDoc->GetDocID();
        ASSERT_TRUE(PumpUntil([&] {
            if (m_opener->IsOfficeImporting())
                m_opener->GetOfficeLoader()->OnTimerTick(DV_TIMER_OFFICE);
            return pDoc->GetPageCount() > 0;
        }));
        EXPECT_EQ(3u, pDoc->GetDocLoadingStatus());
        COfficeLoader* import = m_opener->GetOfficeLoader();
        ASSERT_NE(nullptr, import);
        ASSERT_TRUE(import->HasTimer()) << "running";
        EXPECT_LT(pDoc->GetPageCount(), 10u);
        const std::string flag = import->GetStopFlagPath();
        if (bEndedFirst) {
            import->EndImportPage(1);
            ASSERT_TRUE(m_opener->IsOfficeImporting());
        }
        ASSERT_EQ(1, m_app.ClearCurrentDocument(id, 1));
        EXPECT_EQ("STOP", Read(flag));
        EXPECT_FALSE(import->HasTimer()) << "ended";
        EXPECT_FALSE(m_opener->IsOfficeImporting());
        EXPECT_EQ(after->GetDocID(), m_app.m_dwLoadingDocID);
        EXPECT_EQ(1u, after->GetDocLoadingStatus());
        ASSERT_TRUE(PumpUntil([&] { return after->GetDocLoadingStatus() == 4; }));
        m_opener->OnTimerTick(DV_TIMER_KILL);
    }
}

} // namespace
