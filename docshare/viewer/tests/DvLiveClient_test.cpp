// The live client's actions and queries over an application with shared
// documents: file names queued, closing with the way back to the active
// document, the message box answer, office settings, key material and the
// crypto module through the shipped "librivirova_jni.so", and the query
// answers byte for byte.
#include <gtest/gtest.h>
#include "docshare/viewer/tests/OfficeTestHome.h"
#include "docshare/common/tests/PDTraceTestSupport.h"

#include "docshare/object/PDArchive.h"
#include "docshare/common/tests/PDTraceTestSupport.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/model/PDCommands.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvDocOpen.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvLiveClient.h"
#include "docshare/viewer/tests/DvActionPayload.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::pair<int, std::vector<uint8_t>>> g_ui;

void OnUi(int code, int length, uint8_t* data)
{
    g_ui.emplace_back(code, std::vector<uint8_t>(data, data + (data ? length : 0)));
}

using dv_test::Payload;

std::vector<uint8_t> Answer(CPDMemArchive& ar)
{
    return std::vector<uint8_t>(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize());
}

class LiveClient : public OfficeTestHome {
protected:
    void SetUp() override
    {
        OfficeTestHome::SetUp();
        g_ui.clear();
        DvSetUiNotify(OnUi);
        for (int i = 0; i < 3; ++i) {
            CPDDocument* pDoc = m_app.CreateDocument(0, 0);
            ASSERT_NE(nullptr, pDoc);
            pDoc->SetDocID(0x20000 + uint32_t(i));
            pDoc->SetDocLoadingStatus(4);
        }
        m_app.SetActiveDoc(m_app.GetDocAt(0));
    }
    void TearDown() override
    {
        DvSetUiNotify(nullptr);
        OfficeTestHome::TearDown();
    }
    void Act(int nAction, const std::vector<uint8_t>& payload)
    {
        m_client.OnUserAction(nAction, int(payload.size()), payload.empty() ? nullptr : payload.data());
    }

    CDvApp m_app{0};
    CDvLiveClient m_client{m_app};
};

TEST_F(LiveClient, FileNamesAreQueuedWhole)
{
    Act(KPQZ_ACTION_FILE_OPEN, Payload().Text("/x/deck.odp").bytes);
    ASSERT_EQ(4, m_app.GetDocumentCount());
    EXPECT_STREQ(L"deck", m_app.GetDocAt(3)->GetTabTitle());
    EXPECT_EQ(1u, CDvDocOpener::Of(m_app).GetPendingCount());
    // A 300-byte name keeps its first 255 bytes.
    const std::string longName = "/" + std::string(295, 'n') + ".dkx";
    Act(KPQZ_ACTION_FILE_OPEN, Payload().Text(longName).bytes);
    ASSERT_EQ(5, m_app.GetDocumentCount());
    EXPECT_EQ(L"/" + std::wstring(254, L'n'), m_app.GetDocAt(4)->GetPathName());
    // A name past the payload's end asks for nothing.
    Act(KPQZ_ACTION_FILE_OPEN, Payload().I32(40).bytes);
    EXPECT_EQ(5, m_app.GetDocumentCount());
}

TEST_F(LiveClient, ClosingGoesBackToTheActiveDocument)
{
    // Another document than the active one: closed, then the tab of the
    // active one selected again.
    Act(KPQZ_ACTION_DOCUMENT_CLOSE, Payload().I32(0x20001).bytes);
    ASSERT_EQ(2, m_app.GetDocumentCount());
    EXPECT_EQ(0x20000u, m_app.GetActiveDoc()->GetDocID());
    std::vector<uint8_t> selected;
    for (auto& n : g_ui)
        if (n.first == DV_UI_SELECT_TAB)
            selected = n.second;
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x00, 0x02, 0x00}), selected);

    // The active one: closed without a way back; its neighbour shows.
    g_ui.clear();
    Act(KPQZ_ACTION_DOCUMENT_CLOSE, Payload().I32(0x20000).bytes);
    ASSERT_EQ(1, m_app.GetDocumentCount());
    EXPECT_EQ(0x20002u, m_app.GetActiveDoc()->GetDocID());

    // The message box answer without a waiting document changes nothing.
    Act(KPQZ_ACTION_MESSAGE_BOX_CLOSED, {});
    EXPECT_EQ(1, m_app.GetDocumentCount());

    // The close goes through the frame: an active view may take it.
    struct CloseTaker : CPDView {
        uint8_t HandleCommand(int nCmd, LPARAM lParam) override
        {
            if (nCmd != PD_CMD_CLOSE_DOCUMENT)
                return false;
            taken.push_back(DWORD(lParam));
            return true;
        }
        std::vector<DWORD> taken;
    } taker;
    CPDView* pActiveView = m_app.GetActiveView();
    m_app.SetActiveView(&taker);
    Act(KPQZ_ACTION_DOCUMENT_CLOSE, Payload().I32(0x20002).bytes);
    m_app.SetActiveView(pActiveView);
    EXPECT_EQ(std::vector<DWORD>{0x20002u}, taker.taken);
    EXPECT_EQ(1, m_app.GetDocumentCount()) << "the view took it";
}

TEST_F(LiveClient, OfficeSettingsAreCheckedThenWritten)
{
    ASSERT_EQ(0, mkdir((m_dir + "jre").c_str(), 0700));
    struct Case {
        const char* name;
        std::string java;
        int quality;
        const char* message; // null: written
    } const kCases[] = {
        {"java folder without java", m_dir + "jre", 4, "Java location error, please check it."},
        {"all empty", "", 1, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_ui.clear();
        Act(KPQZ_ACTION_OFFICE_SETTINGS, Payload().Text("").Text("").Text(c.java).I32(c.quality).bytes);
        const bool bMessage = !g_ui.empty() && g_ui.back().first == 1537;
        EXPECT_EQ(c.message != nullptr, bMessage);
        if (c.message) {
            const std::string text(g_ui.back().second.end() - long(std::strlen(c.message)), g_ui.back().second.end());
            EXPECT_EQ(c.message, text);
            EXPECT_EQ(2, m_client.GetImageQuality()) << "nothing changes";
            EXPECT_FALSE(Exists(m_dir + ".torva/client.cfg"));
        } else {
            EXPECT_EQ(c.quality, m_client.GetImageQuality());
            EXPECT_EQ(c.quality, m_app.GetImageQuality()) << "the application holds it";
        }
    }
    // The answer reads back what was written, with the quality.
    CPDMemArchive ar;
    ar << int32_t(0) << int32_t(0);
    ar.Seek(PDSEEK_BEGIN, 0);
    m_app.QueryInformation(DV_QUERY_OFFICE, ar);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}), Answer(ar));
    // With the flag the configuration helper runs first, on a loader made
    // for it, from the opening's helper folder; its code is shown.
    const std::string helpers = m_dir + "helpers/";
    ASSERT_EQ(0, mkdir(helpers.c_str(), 0700));
    std::ofstream(helpers + "runconfig") << "#!/bin/sh\necho 3 > \"$HOME/.TRVRC\"\n";
    ASSERT_EQ(0, chmod((helpers + "runconfig").c_str(), 0700));
    DvSetApp(&m_app);
    CDvDocOpener::Of(m_app).SetHelperDir(helpers);
    const size_t nTraced = PDTestModuleTrace().size();
    g_ui.clear();
    CPDMemArchive query;
    query << int32_t(1) << int32_t(0);
    query.Seek(PDSEEK_BEGIN, 0);
    m_app.QueryInformation(DV_QUERY_OFFICE, query);
    DvSetApp(nullptr);
    EXPECT_EQ(1u, g_ui.size()) << "the helper's code 3 shown";
    const std::string run = "runconfig begin strRunConfig=" + helpers + "runconfig ";
    const std::string gone = "COfficeLoader::~COfficeLoader()";
    EXPECT_NE(PDTestModuleTrace().find(OXTestHex(run.data(), run.size()), nTraced), std::string::npos);
    EXPECT_NE(PDTestModuleTrace().find(OXTestHex(gone.data(), gone.size()), nTraced), std::string::npos);
    // The application takes the request from the archive's position.
    CPDMemArchive request;
    const std::vector<uint8_t> body = Payload().Text("").Text("").Text("").I32(3).bytes;
    request << int32_t(99);
    request.Write(body.data(), DWORD(body.size()));
    request.Seek(PDSEEK_BEGIN, 4);
    m_app.SaveOfficeParam(request);
    EXPECT_EQ(3, m_client.GetImageQuality());
    // The settings alone, over the archive from its start.
    CPDMemArchive settings;
    settings << int32_t(7);
    m_app.ReadConfig(settings);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}), Answer(settings));
}

// The office helpers' failures are shown under the sharing title; codes
// without a text show nothing.
TEST_F(LiveClient, OfficeHelperFailuresAreShown)
{
    struct Case {
        void (CDvApp::*pfShow)(int);
        int code;
        const char* text; // null: nothing shown
    } const kCases[] = {
        {&CDvApp::HandleRunConfigError, 2,
         "StarOffice/OpenOffice not detected.\nThis feature requires StarOffice/OpenOffice installed on your "
         "system\nto work. Please install the required software and try again."},
        {&CDvApp::HandleRunConfigError, 4, nullptr},
        {&CDvApp::HandleLaunchOfficeError, 1, "No StarOffice/OpenOffice application entry in file client.cfg."},
        {&CDvApp::HandleLaunchOfficeError, 3, nullptr},
        {&CDvApp::HandleLaunchJVMError, 2, "The JVM application is not executable."},
        {&CDvApp::HandleLaunchJVMError, 12, "ODK Java class file jurt.jar doesn't exist."},
        {&CDvApp::HandleLaunchJVMError, 3, nullptr},
    };
    const std::string title = "Share Presentation or Document";
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.text ? c.text : ""));
        g_ui.clear();
        (m_app.*c.pfShow)(c.code);
        if (!c.text) {
            EXPECT_TRUE(g_ui.empty());
            continue;
        }
        ASSERT_EQ(1u, g_ui.size());
        EXPECT_EQ(1537, g_ui[0].first);
        const std::string bytes(g_ui[0].second.begin(), g_ui[0].second.end());
        EXPECT_EQ(0u, bytes.find(std::string("\x1e\0\0\0", 4) + title));
        EXPECT_NE(std::string::npos, bytes.find(c.text));
    }
}

// Key material reaches the cipher: a 33-byte key is refused and the
// earlier 16-byte key stays in force; another 16-byte key replaces it.
// The end-to-end flag loads and unloads the crypto module.
TEST_F(LiveClient, KeyMaterialAndCryptoModule)
{
    const size_t nTraced = PDTestModuleTrace().size();
    Act(KPQZ_ACTION_SET_E2E_FLAG, {2});
    ASSERT_NE(nullptr, g_CryptoEngine.hModule) << "librivirova_jni.so beside the program";
    EXPECT_TRUE(CPDCrypto::IsEnabled());
    // The handle is traced as a number, the flag byte as it came.
    const std::string loaded = "KPQZ_ACTION_SET_E2E_FLAG, hModule=" +
                               std::to_string(uintptr_t(g_CryptoEngine.hModule)) + ", bE2EFlag=2";

    auto cipher = [](std::vector<uint8_t> plain) {
        unsigned char* out = nullptr;
        DWORD n = 0;
        if (!CPDCrypto::EncryptData(plain.data(), DWORD(plain.size()), out, n))
            return std::vector<uint8_t>();
        std::vector<uint8_t> bytes(out, out + n);
        CPDCrypto::FreeData(out);
        return bytes;
    };
    const std::vector<uint8_t> plain(48, 0x5A);
    const std::vector<uint8_t> key1(16, 0x11), key2(16, 0x22), tooLong(33, 0x33), iv(16, 0x44);
    Act(KPQZ_ACTION_SET_IVEC, iv);
    Act(KPQZ_ACTION_SET_NEW_CRYPTO_FLAG, Payload().I32(1).bytes);
    EXPECT_TRUE(m_client.IsNewCrypto());
    Act(KPQZ_ACTION_SET_SESSION_KEY, key1);
    const std::vector<uint8_t> first = cipher(plain);
    // AES-128-CBC of three whole blocks, as openssl enciphers them.
    std::ofstream(m_dir + "plain", std::ios::binary).write(reinterpret_cast<const char*>(plain.data()), 48);
    ASSERT_EQ(0, std::system(("openssl enc -aes-128-cbc -nopad -K " + std::string(32, '1') + " -iv " +
                              std::string(32, '4') + " -in '" + m_dir + "plain' -out '" + m_dir + "cipher'")
                                 .c_str()));
    const std::string expected = Read(m_dir + "cipher");
    EXPECT_EQ(std::vector<uint8_t>(expected.begin(), expected.end()), first);
    Act(KPQZ_ACTION_SET_SESSION_KEY, tooLong);
    EXPECT_EQ(key1, m_client.GetSessionKeys().GetSessionKey());
    EXPECT_EQ(first, cipher(plain)) << "the 16-byte key stays in force";
    Act(KPQZ_ACTION_SET_SESSION_KEY, key2);
    EXPECT_EQ(key2, m_client.GetSessionKeys().GetSessionKey());
    EXPECT_NE(first, cipher(plain));

    Act(KPQZ_ACTION_SET_E2E_FLAG, {0});
    EXPECT_EQ(nullptr, g_CryptoEngine.hModule);
    EXPECT_FALSE(CPDCrypto::IsEnabled());
    const std::string trace = PDTestModuleTrace();
    for (const std::string& line : {loaded, std::string("KPQZ_ACTION_SET_E2E_FLAG, hModule=0, bE2EFlag=0")})
        EXPECT_EQ(1u, PDTestCountLine(trace, line, nTraced)) << line;
    Act(KPQZ_ACTION_SET_MEETING_SESSION, Payload().I32(7).bytes);
    EXPECT_EQ(7, m_client.GetMeetingSession());
    EXPECT_EQ(7, DvGetMeetingSession()) << "the recorder's";
    Act(KPQZ_ACTION_SET_MEETING_SESSION, Payload().I32(0).bytes);
}

// The application's own entry: one live client of its own, which keeps the
// key material from one action to the next.
TEST_F(LiveClient, TheApplicationsEntryKeepsItsClient)
{
    std::vector<uint8_t> key(16, 0x11), iv(16, 0x44);
    m_app.OnUserAction(KPQZ_ACTION_SET_SESSION_KEY, int(key.size()), key.data());
    m_app.OnUserAction(KPQZ_ACTION_SET_IVEC, int(iv.size()), iv.data());
    m_app.OnUserAction(0x7FFFFFFF, 0, nullptr);
    CDvLiveClient& own = CDvLiveClient::Of(m_app);
    EXPECT_EQ(&own, &CDvLiveClient::Of(m_app));
    EXPECT_EQ(key, own.GetSessionKeys().GetSessionKey());
    EXPECT_EQ(iv, own.GetSessionKeys().GetIVec());
    // The material is the application's: a new key takes a new buffer.
    ASSERT_EQ(16, m_app.m_nSessionKeyLen);
    EXPECT_EQ(key, std::vector<uint8_t>(m_app.m_pSessionKey, m_app.m_pSessionKey + 16));
    EXPECT_EQ(16, m_app.m_nIVecLen);
    const uint8_t* pFirst = m_app.m_pSessionKey;
    std::vector<uint8_t> key2(24, 0x22);
    m_app.OnUserAction(KPQZ_ACTION_SET_SESSION_KEY, int(key2.size()), key2.data());
    EXPECT_EQ(24, m_app.m_nSessionKeyLen);
    EXPECT_EQ(key2, m_client.GetSessionKeys().GetSessionKey()) << "every client of the application sees it";
    (void)pFirst;
    std::vector<uint8_t> session = Payload().I32(9).bytes;
    m_app.OnUserAction(KPQZ_ACTION_SET_MEETING_SESSION, int(session.size()), session.data());
    EXPECT_EQ(9, DvGetMeetingSession());
    session = Payload().I32(0).bytes;
    m_app.OnUserAction(KPQZ_ACTION_SET_MEETING_SESSION, int(session.size()), session.data());
}

TEST_F(LiveClient, QueryAnswers)
{
    CPDDocument* pFirst = m_app.GetDocAt(0);
    pFirst->SetPathName(L"/home/u/deck.dkx");
    CPDDocument* pSecond = m_app.GetDocAt(1);
    ASSERT_NE(nullptr, pSecond->NewPage());
    pSecond->SaveImportingPage();
    pSecond->SetModifiedFlag(1);
    struct Case {
        const char* name;
        int code;
        std::vector<uint8_t> request; // written, then read from the start
        std::vector<uint8_t> answer;  // the archive's bytes after the query
    } const kCases[] = {
        {"save state, modified and never saved", DV_QUERY_SAVE_STATE, {0x01, 0, 2, 0}, {3, 0, 0, 0}},
        {"save state of a document without pages", DV_QUERY_SAVE_STATE, {0x00, 0, 2, 0}, {0, 0, 0, 0}},
        {"save state of nobody", DV_QUERY_SAVE_STATE, {0x09, 0, 2, 0}, {0x09, 0, 2, 0}},
        {"page count", DV_QUERY_PAGE_COUNT, {0x01, 0, 2, 0}, {1, 0, 0, 0}},
        {"page count of nobody", DV_QUERY_PAGE_COUNT, {0x09, 0, 2, 0}, {0, 0, 0, 0}},
        {"save state without a request", DV_QUERY_SAVE_STATE, {}, {}},
        {"path", DV_QUERY_PATH, {}, {16, 0, 0, 0, '/', 'h', 'o', 'm', 'e', '/', 'u', '/', 'd', 'e', 'c', 'k', '.', 'd',
                                     'k', 'x'}},
        {"undo", DV_QUERY_CAN_UNDO, {}, {0, 0, 0, 0}},
        {"redo", DV_QUERY_CAN_REDO, {}, {0, 0, 0, 0}},
        {"document list", DV_QUERY_DOC_LIST, {}, {3, 0, 0, 0, 0, 0, 2, 0, 1, 0, 2, 0, 2, 0, 2, 0}},
        {"unknown", 0x29999, {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDMemArchive ar;
        if (!c.request.empty())
            ar.Write(c.request.data(), DWORD(c.request.size()));
        ar.Seek(PDSEEK_BEGIN, 0);
        m_app.QueryInformation(c.code, ar);
        EXPECT_EQ(c.answer, Answer(ar));
    }
    // A document without its header counts all ones: its save state bits
    // and a page count of -1.
    CPDDocument* pBare = m_app.GetDocAt(2);
    pBare->SetPDDocumentHeader(nullptr);
    ASSERT_EQ(0xFFFFFFFFu, pBare->GetPageCount());
    const uint8_t nState = uint8_t((pBare->IsModified() ? 1 : 0) |
                                   (!pBare->GetPathName() || !*pBare->GetPathName() ? 2 : 0));
    EXPECT_NE(0, nState);
    const struct {
        int nCode;
        std::vector<uint8_t> answer;
    } kBare[] = {{DV_QUERY_SAVE_STATE, {nState, 0, 0, 0}}, {DV_QUERY_PAGE_COUNT, {0xff, 0xff, 0xff, 0xff}}};
    for (const auto& c : kBare) {
        SCOPED_TRACE(c.nCode);
        CPDMemArchive ar;
        ar << uint32_t(0x20002);
        ar.Seek(PDSEEK_BEGIN, 0);
        m_app.QueryInformation(c.nCode, ar);
        EXPECT_EQ(c.answer, Answer(ar));
    }
    // Without an active document: the path is a single 0.
    m_app.SetActiveDoc(nullptr);
    CPDMemArchive ar;
    m_app.QueryInformation(DV_QUERY_PATH, ar);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), Answer(ar));
}

// Whether the active page may be turned (query 0x20105), as a table of
// documents, and the actions that turn, add or move what is shown.
TEST_F(LiveClient, RotationStatusAndPageActions)
{
    CPDDocument* pDoc = m_app.GetDocAt(1);
    ASSERT_NE(nullptr, pDoc->NewPage());
    pDoc->SaveImportingPage();
    pDoc->SetCurrentPage(pDoc->LoadPage(0, 0), 0);
    ASSERT_NE(nullptr, pDoc->GetCurrentPage());
    auto status = [&]() {
        CPDMemArchive ar;
        m_app.QueryInformation(DV_QUERY_ROTATION, ar);
        return Answer(ar);
    };
    const std::vector<uint8_t> yes = {1, 0, 0, 0}, no = {0, 0, 0, 0};
    m_app.SetActiveDoc(nullptr);
    EXPECT_EQ(no, status()) << "no active document";
    m_app.SetActiveDoc(m_app.GetDocAt(0));
    EXPECT_EQ(no, status()) << "no current page";
    m_app.SetActiveDoc(pDoc);
    pDoc->OnSetAppType(1);
    EXPECT_EQ(no, status()) << "a presentation";
    pDoc->OnSetAppType(0);
    EXPECT_EQ(yes, status());
    pDoc->SetOriginalDocType(L"PPS");
    EXPECT_EQ(no, status()) << "an original show";
    pDoc->SetOriginalDocType(L"DKX");
    EXPECT_EQ(yes, status());

    // A rotation (the action's third value) turns the page, which can be
    // undone.
    ASSERT_FALSE(pDoc->CanUndo());
    Act(KPQZ_ACTION_ROTATE, Payload().I32(0).I32(0).I32(1).bytes);
    EXPECT_TRUE(pDoc->CanUndo());
    // A new blank page and a whiteboard.
    const DWORD nPages = pDoc->GetPageCount();
    Act(KPQZ_ACTION_NEW_PAGE, {});
    EXPECT_EQ(nPages + 1, pDoc->GetPageCount());
    const int nDocs = m_app.GetDocumentCount();
    Act(KPQZ_ACTION_SHARE_WHITEBOARD, {});
    ASSERT_EQ(nDocs + 1, m_app.GetDocumentCount());
    EXPECT_STREQ(L"Whiteboard", m_app.GetDocAt(nDocs)->GetTabTitle());
}

// The highlighter's transparency (0 asks for it), the annotation font (the
// size's absolute value) and the end of the current tool.
TEST_F(LiveClient, HighlighterFontAndToolActions)
{
    Act(KPQZ_ACTION_HIGHLIGHTER, Payload().I32(5).bytes);
    EXPECT_EQ(0, m_app.m_bTransparentHighlighter);
    Act(KPQZ_ACTION_HIGHLIGHTER, Payload().I32(0).bytes);
    EXPECT_EQ(1, m_app.m_bTransparentHighlighter);
    Payload font;
    font.Text("Sans");
    font.bytes.insert(font.bytes.end(), {0xF4, 0xFF, 0xBC, 0x02, 0x01});  // size -12, weight 700, style 1
    Act(KPQZ_ACTION_ANNOTATION_FONT, font.bytes);
    EXPECT_EQ(12, m_app.m_nAnnoFontSize);
    EXPECT_EQ(700, m_app.m_nAnnoFontWeight);
    EXPECT_EQ(1, m_app.m_nAnnoFontStyle);
    // A cut font payload changes nothing.
    Act(KPQZ_ACTION_ANNOTATION_FONT, Payload().Text("Sans").bytes);
    EXPECT_EQ(12, m_app.m_nAnnoFontSize);
    // The tool's end on a document without pages does no harm.
    Act(0x10704, {});
    EXPECT_EQ(3, m_app.GetDocumentCount());
}

} // namespace
