// Opening local files: the pending queue paced by its timer, documents made
// for files, document-format files read, and office files converted through
// the office helpers with the application's side of the import.
#include "docshare/viewer/DvDocOpen.h"

#include "base/OXTrace.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/object/PDArchive.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvFileVerify.h"
#include "docshare/viewer/DvJpgImport.h"
#include "docshare/viewer/OfficeChecks.h"
#include "docshare/viewer/OfficeLoader.h"
#include "docshare/viewer/OfficeProcess.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

namespace {

// A file waits this long at status 1 before it may be opened, and this
// long more at status 2.
constexpr uint32_t kWaitFirst = 1200;
constexpr uint32_t kWaitSecond = 200;
// The office suite is given this long to quit after an import, asked
// every kSuitePoll.
constexpr int kSuiteWaitSeconds = 10;
constexpr useconds_t kSuitePoll = 500000;

constexpr DWORD kStatusOpening = 1;
constexpr DWORD kStatusMayOpen = 2;
constexpr DWORD kStatusLoaded = 4;
// The opening gives the application a document's page layout, a document
// shown and a document closed with its views told (PD_CMD_UPDATE_PAGE_LAYOUT,
// PD_CMD_SWITCH_DOCUMENT, PD_CMD_CLOSE_DOCUMENT, lParam a document id). Its
// pages reach the page list as page notices of the documents, which the page
// view hands to the application (PD_CMD_ADD_PAGE_ENTRY).
// A path name keeps at most this many bytes.
constexpr size_t kMaxPath = 259;

constexpr char kShareTitle[] = "Share Presentation or Document";
constexpr char kMsgVersion[] =
    "Unable to open this DKX file, The file version is not supported, Please select another file and try again";
constexpr char kMsgDamaged[] =
    "Unable to share this document, because either the file is damaged or the file format is not recongnized.";
constexpr char kMsgUnsupported[] = "The selected file is not supported. Please select only\n"
                                   "Torva DKX, StarOffice/OpenOffice Presentation or Drawing files";
constexpr char kMsgRunning[] = "StarOffice/OpenOffice Running!\n"
                               "Please first quit StarOffice/OpenOffice before using this feature.";


std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension of a name, after its last "."; empty without one.
std::string Extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::wstring Wide(const std::string& utf8)
{
    std::wstring out;
    if (wchar_t* p = Utf8ToWchar(utf8.c_str())) {
        out = p;
        PDFreeMem(p);
    }
    return out;
}

void NotifyCheckFailed()
{
    CPDMemArchive ar;
    DvNotifyUi(DV_UI_OFFICE_CHECK_FAILED, ar);
}

std::string EditionTitle(int nMeetingType)
{
    std::string title;
    CDvApp::GetMeetingTitle(nMeetingType, title);
    return title;
}

} // namespace

bool DvIsOfficeExtension(const std::string& ext)
{
    static const char* const kOffice[] = {"SXI", "SXD", "ODP", "ODG", "PPT", "PPTX"};
    const std::string up = Upper(ext);
    return std::any_of(std::begin(kOffice), std::end(kOffice), [&](const char* e) { return up == e; });
}

void CDvApp::CleanChildProcess(int pid)
{
    PDTraceInfo("CDvApp::CleanChildProcess, pid = " + std::to_string(pid));
    OfficeCleanChildProcess(pid_t(pid));
}

void CDvApp::CleanOfficeChildren()
{
    for (int* pPid : {&m_nOfficePid, &m_nUNOPid}) {
        if (*pPid != 0)
            CleanChildProcess(*pPid);
        *pPid = 0;
    }
}

CDvDocOpener& CDvDocOpener::Of(CDvApp& app) { return DvHelperOf<CDvDocOpener>(app, app.m_pDocOpening); }

CDvDocOpener::CDvDocOpener(CDvApp& app) : m_app(app), m_strHelperDir(OfficeHelperDir()) {}

CDvDocOpener::~CDvDocOpener()
{
    StopTimer(DV_TIMER_OPEN);
    StopTimer(DV_TIMER_KILL);
    StopTimer(DV_TIMER_CONFIG);
    // The loader goes with its folder; the children of the helpers still
    // recorded (an import that runs or failed) are cleaned, so that the
    // helpers end.
    SetOfficeLoader(nullptr);
    m_app.CleanOfficeChildren();
}

CPDDocument* CDvDocOpener::DocByID(DWORD dwDocID) const
{
    return dynamic_cast<CPDDocument*>(m_app.GetDocByDocID(dwDocID));
}

CPDDocument* CDvDocOpener::LiveDoc(CPDDocument* pDoc, DWORD dwDocID) const
{
    return pDoc != nullptr && DocByID(dwDocID) == pDoc ? pDoc : nullptr;
}

void CDvDocOpener::SetOfficeLoader(COfficeLoader* pLoader)
{
    delete m_app.m_pOfficeLoader;
    m_app.m_pOfficeLoader = pLoader;
}

void CDvDocOpener::StopTimer(unsigned long dwID)
{
    switch (dwID) {
    case DV_TIMER_OPEN:
        m_app.EndOpenTimer();
        break;
    case DV_TIMER_KILL:
        m_app.EndKillTimer();
        break;
    case DV_TIMER_CONFIG:
        m_app.EndConfigTimer();
        break;
    default:
        break;
    }
}

bool CDvDocOpener::HasTimer(unsigned long dwID) const
{
    switch (dwID) {
    case DV_TIMER_OPEN:
        return m_app.m_pOpenTimer != nullptr;
    case DV_TIMER_KILL:
        return m_app.m_pKillTimer != nullptr;
    case DV_TIMER_CONFIG:
        return m_app.m_pConfigTimer != nullptr;
    default:
        return false;
    }
}

uint8_t g_bResult = 0;

void CDvApp::CheckConfigProcess()
{
    if (g_bResult) {
        // Only a child of ours that nobody reaped is signalled.
        OfficeTerminateChild(pid_t(m_nConfigPid));
        m_nConfigPid = 0;
        EndConfigTimer();
        return;
    }
    // The helper runs while a program it started is "runconfig". Those are
    // found by their parents: a process that merely names the number in its
    // command line is not one of them.
    if (m_nConfigPid > 0 && OfficeDescendantRunning(pid_t(m_nConfigPid), "runconfig"))
        return;
    // An ended helper of ours is reaped.
    OfficeChildRunning(pid_t(m_nConfigPid));
    m_nConfigPid = 0;
    EndConfigTimer();
    g_bResult = 1;
}

CPDDocument* CDvDocOpener::NewDocument(const char* lpFileFullName, uint8_t bSend, const char* lpszFileName,
                                       const char* lpszExtName, uint8_t bSyncRemote, unsigned long nPreDownload,
                                       uint8_t bActiveDoc)
{
    CPDDocument* pDoc = m_app.CreateDocument(0, bActiveDoc);
    PDTraceInfo("CDvApp::NewDocument, id=" + std::to_string(pDoc ? pDoc->GetDocID() : 0) +
                ", lpFileFullName=" + (lpFileFullName ? lpFileFullName : "") + ", bSend=" + std::to_string(bSend) +
                ", lpszFileName=" + (lpszFileName ? lpszFileName : "") + ", lpszExtName=" + (lpszExtName ? lpszExtName : "") +
                ", bSyncRemote=" + std::to_string(bSyncRemote) + ", nPreDownload=" + std::to_string(nPreDownload) +
                ", bActiveDoc=" + std::to_string(bActiveDoc));
    if (!pDoc)
        return nullptr;
    const std::string path = lpFileFullName ? lpFileFullName : m_app.m_strFilePath;
    pDoc->SetPathName(Wide(DvCutUtf8(path, kMaxPath)).c_str());
    CDvRemoteView* pRemote = m_app.GetRemoteView();
    pDoc->SetExcludeView(bSyncRemote ? nullptr : pRemote);
    // An agenda file's document has the agenda's id; any other the
    // document's own number and the local node's.
    pDoc->SetDocID(m_app.m_bAgendaOpening ? PD_AGENDA_DOC_ID
                                          : pDoc->FormDocID(pRemote ? pRemote->GetLocalNodeID() : 0));
    pDoc->m_dwCourseMaterial |= uint32_t(nPreDownload);
    pDoc->m_ZoomContext.m_lFitToWindow = m_app.GetAppContext().m_lFitToWindow;

    std::string title, ext = "DKX";
    if (!lpszFileName) {
        title = m_app.m_strFileName;
        const size_t dot = m_app.m_strFileName.rfind('.');
        if (dot != std::string::npos)
            ext = m_app.m_strFileName.substr(dot + 1);
    } else {
        const std::string name = lpszFileName;
        const size_t dot = name.rfind('.');
        title = dot == std::string::npos ? name : name.substr(0, dot);
        if (dot != std::string::npos)
            ext = name.substr(dot + 1);
    }
    pDoc->SetTabTitle(Wide(title).c_str());
    const wchar_t* lpszType = DvIsOfficeExtension(ext) ? L"SXI" : L"DKX";
    pDoc->SetOriginalDocType(lpszType);
    pDoc->m_strDocTypeX = lpszType;
    m_app.OnCommand(PD_CMD_TAB_ADDED, reinterpret_cast<LPARAM>(pDoc));
    // Waiting slide names become the titles of the new document's pages.
    const CDvArrayBase<void*, 16>& names = m_app.m_aSlideNames;
    if (names.GetCount() > 0) {
        for (int i = 0; i < names.GetCount(); ++i) {
            if (const char* name = static_cast<const char*>(names[i]))
                pDoc->AddPageTitle(i, Wide(name).c_str());
        }
        m_app.ClearAllSlidesName();
        pDoc->m_bSlideName = 1;
    }
    return pDoc;
}

int CDvDocOpener::FileOpen(const char* lpstrFilename)
{
    const std::string path = lpstrFilename ? lpstrFilename : "";
    PDTraceInfo("CDvApp::FileOpen, lpstrFilename=" + path);
    const std::string base = BaseName(path);
    const uint8_t bOffice = DvIsOfficeExtension(Extension(base)) ? 1 : 0;
    CPDDocument* pDoc = NewDocument(path.c_str(), bOffice, base.c_str(), nullptr, 0, 0, 0);
    PDTraceInfo("CDvApp::FileOpen, m_aDocs.GetCount=" + std::to_string(m_app.GetDocumentCount()) +
                ", pDocument=" + DvHexAddress(pDoc));
    if (pDoc) {
        PDTraceInfo("CDvApp::FileOpen, filename=" + path + ", docid=" + std::to_string(pDoc->GetDocID()));
        std::unique_ptr<CDvApp::tagPendingDocItem> item(new (std::nothrow) CDvApp::tagPendingDocItem);
        if (item) {
            item->strFilename = path;
            item->pDocument = pDoc;
            item->dwDocID = pDoc->GetDocID();
            m_app.m_dqPendingDocs.push_back(std::move(item));
        }
        if (m_app.m_dqPendingDocs.size() == 1 && !m_app.m_bLoading) {
            m_app.m_dwLoadingDocID = pDoc->GetDocID();
            m_app.m_bLoading = 1;
            m_app.SetDocumentStatus(pDoc->GetDocID(), kStatusOpening);
            m_app.m_tvOpenStart = CDvApp::TimeNow();
        }
    }
    if (!m_app.m_pOpenTimer)
        m_app.StartOpenTimer();
    return 1;
}

void CDvDocOpener::OpenNextPendingDocument()
{
    auto& queue = m_app.m_dqPendingDocs;
    if (queue.empty())
        return;
    if (!queue.front()) {
        queue.pop_front();
        return;
    }
    const DWORD dwID = queue.front()->dwDocID;
    PDTraceInfo("CDvApp::OpenNextPendingDocument, m_dwLoadingDocID=" + std::to_string(m_app.m_dwLoadingDocID) +
                ", docID=" + std::to_string(dwID) + ", docCount=" + std::to_string(m_app.GetDocumentCount()) +
                ", strFilename=" + queue.front()->strFilename);
    if (dwID != m_app.m_dwLoadingDocID)
        return;
    const std::unique_ptr<CDvApp::tagPendingDocItem> item = std::move(queue.front());
    queue.pop_front();
    if (!OpenDocument(item->strFilename.c_str(), nullptr, nullptr, 1, 0, dwID)) {
        m_app.m_bWaiting = 1;
        m_app.m_pWaitingDoc = item->pDocument;
        m_app.m_dwWaitingDocID = dwID;
        PDTraceInfo("CDvApp::OpenDocument, docId=" + std::to_string(dwID) + ", open " + item->strFilename +
                    " failed!!!!!");
    }
}

int CDvDocOpener::OpenDocument(const char* lpFilename, CPDDocument** ppDoc, const char* /*lpszReserved*/,
                               uint8_t bSyncRemote, unsigned long nPreDownload, DWORD dwKeyID)
{
    PDTraceInfo(std::string("CDvApp::OpenDocument, lpFilename=") + (lpFilename ? lpFilename : "") +
                ", dwKeyID=" + std::to_string(dwKeyID) + ", bSyncRemote=" + std::to_string(bSyncRemote));
    if (!lpFilename)
        return 0;
    const std::string path = lpFilename;
    const std::string base = BaseName(path);
    const size_t dotPos = base.rfind('.');
    m_app.m_strFileName = dotPos == std::string::npos ? base : base.substr(0, dotPos);
    m_app.ClearAllSlidesName();
    m_app.m_strFilePath = path;
    // The kind is told by the file's own extension: a folder named like a
    // document ("x.ppt/", "y.dkx/") says nothing of the files in it.
    const std::string ext = Extension(base);
    if (Upper(ext) == "DKX")
        return OpenDkx(path, ppDoc, bSyncRemote, nPreDownload, dwKeyID);
    if (!DvIsOfficeExtension(ext)) {
        MessageBox(kShareTitle, kMsgUnsupported, 0);
        return 0;
    }
    return OpenOffice(path, bSyncRemote, dwKeyID);
}

int CDvDocOpener::OpenDkx(const std::string& path, CPDDocument** ppDoc, uint8_t bSyncRemote,
                          unsigned long nPreDownload, DWORD dwKeyID)
{
    const int nVerify = VerifyDKXFile(path.c_str());
    if (nVerify != 0) {
        MessageBox(EditionTitle(m_app.m_nMeetingType).c_str(), nVerify == 2 ? kMsgVersion : kMsgDamaged, 0);
        return 0;
    }
    CPDDocument* pDoc = dwKeyID ? DocByID(dwKeyID)
                                : NewDocument(m_app.m_strFilePath.c_str(), 0, nullptr, nullptr, bSyncRemote,
                                              nPreDownload, 0);
    if (!pDoc) {
        OXAssert("pDoc", __FILE__, __LINE__);
        if (ppDoc)
            *ppDoc = nullptr;
        return 1;
    }
    m_app.m_dwLoadingDocID = pDoc->GetDocID();
    if (bSyncRemote)
        pDoc->SetExcludeView(nullptr);
    if (m_app.m_bAgendaOpening) {
        // The agenda's document, owned as the presenter shares it.
        CPDDocManager& manager = pDoc->GetDocManager();
        manager.SetAgendaDoc(1);
        manager.SetShareOwner(m_app.m_bPresenter ? 1 : 0);
    }
    // Read as a document file, it is one, whatever its document was made
    // as when it was queued.
    pDoc->m_strDocTypeX = L"DKX";
    pDoc->BeginImportFile();
    const bool bRead = pDoc->OpenFile(Wide(path).c_str());
    pDoc->EndImportFile();
    if (!bRead) {
        // Closed once counted as loaded: a document still loading could not
        // be closed, and the files behind it would wait for ever.
        EndFailedLoading(pDoc->GetDocID(), true);
        pDoc = nullptr;
    } else if (pDoc->GetDocManager().IsAgendaDoc(1)) {
        m_app.SetCurrentDocumentByDocID(pDoc->GetDocID());
        m_app.SwitchDocument(pDoc->GetDocID(), 1, 0);
    }
    if (ppDoc)
        *ppDoc = pDoc;
    return 1;
}

int CDvDocOpener::OpenOffice(const std::string& path, uint8_t bSyncRemote, DWORD dwKeyID)
{
    if (IsStarOfficeRunning()) {
        MessageBox(kShareTitle, kMsgRunning, 0);
        return 0;
    }
    // Only a queued file's document is converted; a running import is left
    // alone by any other call.
    CPDDocument* pDoc = dwKeyID ? DocByID(dwKeyID) : nullptr;
    if (!pDoc || m_app.m_bOfficeImporting)
        return 0;
    StopTimer(DV_TIMER_KILL);
    SetOfficeLoader(nullptr);
    const int nPort = GetSocketPortID();
    PDTraceInfo("StarOffice Loader PortID = " + std::to_string(nPort));
    m_app.m_dwLoadingDocID = dwKeyID;
    pDoc->SetOriginalDocType(L"SXI");
    pDoc->m_strDocTypeX = L"SXI";
    SetOfficeLoader(new (std::nothrow) COfficeLoader(&m_app, pDoc, path.c_str()));
    COfficeLoader* pLoader = m_app.m_pOfficeLoader;
    if (!pLoader) {
        EndFailedImport();
        return 1;
    }
    // A stale stop flag would stop the exporter at once.
    if (!pLoader->GetStopFlagPath().empty())
        unlink(pLoader->GetStopFlagPath().c_str());
    if (!pLoader->CheckClientConfig()) {
        SetOfficeLoader(nullptr);
        NotifyCheckFailed();
        PDTraceInfo("HandleCheckConfigError");
        return 0;
    }
    PDTraceInfo("CheckClientConfig, ok");
    if (const int nOffice = OfficeCheckSuite(m_strHelperDir, nPort)) {
        SetOfficeLoader(nullptr);
        NotifyCheckFailed();
        PDTraceInfo("HandleCheckOfficeError = " + std::to_string(nOffice));
        return 0;
    }
    PDTraceInfo("CheckOffice, ok");
    if (const int nJvm = OfficeCheckExporter(m_strHelperDir, nPort)) {
        SetOfficeLoader(nullptr);
        NotifyCheckFailed();
        PDTraceInfo("HandleCheckJVMError = " + std::to_string(nJvm));
        return 0;
    }
    PDTraceInfo("CheckJVM, ok");

    m_app.m_AppContext.SetAppType(2);
    m_app.SetFit(1);
    m_app.m_bOfficeImporting = 1;
    // The exporter and the office listener start before the session hears
    // that the conversion begins; its pages are polled for after. A loader
    // that has no folder is announced all the same and then ends.
    const bool bFolder = !pLoader->GetFolder().empty();
    if (bFolder) {
        pLoader->RunJavaUNO(nPort);
        pLoader->RunOffice(nPort);
    }
    if (bSyncRemote) {
        pDoc->SetExcludeView(nullptr);
        if (CDvRemoteView* pRemote = m_app.GetRemoteView())
            pRemote->OnDocNotify(PD_NOTIFY_NEW_DOCUMENT, static_cast<LPARAM>(dwKeyID));
    }
    if (!bFolder)
        pLoader->RunJavaUNO(nPort);
    pLoader->BeginImportPage();
    return 1;
}

void CDvDocOpener::OnTimerTick(DWORD dwID)
{
    if (dwID == DV_TIMER_CONFIG) {
        m_app.CheckConfigProcess();
        return;
    }
    if (dwID == DV_TIMER_KILL) {
        // The failed import's helpers are given up; the loader itself stays
        // until the next conversion or the opening's end.
        StopTimer(DV_TIMER_KILL);
        m_app.CleanOfficeChildren();
        return;
    }
    if (dwID != DV_TIMER_OPEN || m_app.m_bWaiting)
        return;
    if (m_app.m_dqPendingDocs.empty()) {
        StopTimer(DV_TIMER_OPEN);
        return;
    }
    CPDDocument* pDoc = DocByID(m_app.m_dwLoadingDocID);
    if (!pDoc) {
        // Its document is gone (all documents cleared): the files whose
        // documents are gone leave, and the next one gets its turn.
        if (!m_app.m_bOfficeImporting) {
            auto& queue = m_app.m_dqPendingDocs;
            while (!queue.empty() && (!queue.front() || !LiveDoc(queue.front()->pDocument, queue.front()->dwDocID)))
                queue.pop_front();
            LoadFront();
        }
        return;
    }
    const DWORD dwStatus = pDoc->GetDocLoadingStatus();
    if (dwStatus == kStatusOpening && CDvApp::MillisecondsSince(m_app.m_tvOpenStart) < kWaitFirst)
        return;
    if (dwStatus == kStatusOpening) {
        m_app.m_tvStatusTime = CDvApp::TimeNow();
        m_app.SetDocumentStatus(m_app.m_dwLoadingDocID, kStatusMayOpen);
    }
    if (CDvApp::MillisecondsSince(m_app.m_tvStatusTime) < kWaitSecond || m_app.m_bOfficeImporting)
        return;
    OpenNextPendingDocument();
}

void CDvDocOpener::OnDocumentLoaded(DWORD) { LoadFront(); }

void CDvDocOpener::LoadFront()
{
    const auto& queue = m_app.m_dqPendingDocs;
    if (queue.empty() || !queue.front())
        return;
    const DWORD dwID = queue.front()->dwDocID;
    m_app.m_dwLoadingDocID = dwID;
    m_app.m_bLoading = 1;
    m_app.SetDocumentStatus(dwID, kStatusOpening);
    m_app.m_tvOpenStart = CDvApp::TimeNow();
}

void CDvDocOpener::OnDocumentClosed(DWORD dwDocID, CPDDoc* pNeighbour)
{
    if (m_app.m_bOfficeImporting && m_app.m_pOfficeLoader && m_app.m_dwLoadingDocID == dwDocID) {
        // The import ends as failed, then "STOP" tells the exporter.
        m_app.m_pOfficeLoader->EndImportPage(1);
        m_app.m_pOfficeLoader->WriteStopFlag();
        ResetOfficeLoader(1);
    }
    if (m_app.m_dwWaitingDocID == dwDocID) {
        m_app.m_pWaitingDoc = nullptr;
        m_app.m_dwWaitingDocID = 0;
    }
    // A file next in the queue beside the closed document starts its wait
    // again.
    const auto& queue = m_app.m_dqPendingDocs;
    if (pNeighbour && !queue.empty() && queue.front() && queue.front()->dwDocID == pNeighbour->GetDocID()) {
        if (CPDDocument* pNext = DocByID(pNeighbour->GetDocID()))
            pNext->SetDocLoadingStatus(kStatusOpening);
        m_app.m_dwLoadingDocID = pNeighbour->GetDocID();
        m_app.m_tvOpenStart = CDvApp::TimeNow();
    }
}

void CDvDocOpener::ResetOfficeLoader(int bReset)
{
    PDTraceInfo("CDvApp::ResetOfficeLoader, bReset = " + std::to_string(bReset));
    if (!bReset)
        return;
    m_app.m_nOfficePid = m_app.m_nUNOPid = 0;
    const uint32_t tStart = XAsGetTick();
    for (;;) {
        if (!IsStarOfficeRunning() || (XAsGetTick() - tStart) / 1000 > uint32_t(kSuiteWaitSeconds))
            break;
        usleep(kSuitePoll);
    }
    m_app.m_bOfficeImporting = 0;
    m_app.m_bLoading = 0;
    m_app.OnDocumentLoaded(m_app.m_dwLoadingDocID);
}

void CDvDocOpener::EndFailedLoading(DWORD dwDocID, bool bClose)
{
    m_app.m_bLoading = 0;
    m_app.OnDocumentLoaded(dwDocID);
    if (bClose)
        m_app.OnCommand(PD_CMD_CLOSE_DOCUMENT, LPARAM(dwDocID));
}

void CDvDocOpener::EndFailedImport()
{
    m_app.m_bOfficeImporting = 0;
    EndFailedLoading(m_app.m_dwLoadingDocID, false);
}

// The application's end of a conversion is the opening's.
void CDvApp::ResetOfficeLoader(int bReset) { CDvDocOpener::Of(*this).ResetOfficeLoader(bReset); }

void CDvDocOpener::OnMessageBoxClosed()
{
    CPDDocument* pDoc = m_app.m_bWaiting ? LiveDoc(m_app.m_pWaitingDoc, m_app.m_dwWaitingDocID) : nullptr;
    PDTraceInfo("KPQZ_ACTION_MESSAGE_BOX_CLOSED, m_bWaiting=" + std::to_string(m_app.m_bWaiting ? 1 : 0) +
                ", m_pWaitingDoc=" + DvHexAddress(pDoc));
    m_app.m_pWaitingDoc = nullptr;
    m_app.m_dwWaitingDocID = 0;
    m_app.m_bWaiting = 0;
    if (!pDoc)
        return;
    const DWORD dwID = pDoc->GetDocID();
    m_app.HandleAppCommand(PD_CMD_TAB_REMOVED, LPARAM(dwID));
    m_app.OnDocumentLoaded(dwID);
    const bool bActive = m_app.GetActiveDoc() == pDoc;
    const int nPos = m_app.GetDocumentPosition(pDoc);
    if (nPos <= 0)
        return;
    m_app.m_aDocs.erase(m_app.m_aDocs.begin() + (nPos - 1));
    const int nCount = m_app.GetDocumentCount();
    CPDDoc* pNeighbour = nPos - 1 < nCount ? m_app.GetDocAt(nPos - 1)
                         : nPos >= 2       ? m_app.GetDocAt(nPos - 2)
                                           : m_app.m_pInfoDoc;
    // The switch leaves the closed document (ending its advance countdown);
    // nothing keeps pointing at it once it is freed.
    if (bActive && pNeighbour) {
        m_app.SwitchDocument(pNeighbour->GetDocID(), 1, 0);
        m_app.SetCurrentDocumentByDocID(pNeighbour->GetDocID());
    }
    if (m_app.GetActiveDoc() == pDoc)
        m_app.SetActiveDoc(nullptr);
    if (m_app.GetAdvanceDoc() == pDoc)
        m_app.SetAdvanceDoc(nullptr);
    // The document leaves with its tab (it was kept for ever).
    delete pDoc;
}
