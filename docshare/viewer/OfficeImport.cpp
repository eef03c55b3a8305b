// The office conversion's loader: its starters, its polling timer and the
// import loop over the exporter's status file. Pages appear one tick after
// the exporter lists them, every page listed is taken in the same tick, and
// the status file is read afresh each time.
#include "docshare/viewer/OfficeImport.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/model/PDCommands.h"
#include "docshare/object/PDTempFile.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvClientConfig.h"
#include "docshare/viewer/DvDocOpen.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/OfficeChecks.h"
#include "docshare/viewer/OfficeProcess.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr unsigned long kPollPeriod = 1500;
constexpr char kShareTitle[] = "Share Presentation or Document";
constexpr char kMsgSuite[] = "Please Close StarOffice/OpenOffice First & Check Configuration!";


std::string BaseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::vector<std::string>& argv)
{
    std::string s;
    for (const std::string& a : argv)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Removes the folder with what the exporter left in it (its profile and
// PDF folders included); only ever this conversion's own folder.
void RemoveFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    pid_t pid = OfficeStartChild({"/bin/rm", "-rf", "--", folder}, "");
    while (OfficeChildRunning(pid))
        usleep(10000);
}

} // namespace

int CRunOffice::Run(int nPortID)
{
    std::vector<std::string> argv = {m_strTempPath + "runsoffice", "localhost", std::to_string(nPortID), "0"};
    m_nPid = OfficeStartChild(argv, "");
    PDTraceInfo("CRunOffice::Run, cmd=" + Joined(argv).substr(0, 491));
    return m_nPid > 0 ? 0 : -1;
}

CRunJavaUNO::CRunJavaUNO(CDvApp* pDvApp, const char* tempPath, const char* jvm, const char* office,
                         const char* source, const char* fileType)
    : m_strTempPath(tempPath != nullptr ? tempPath : ""), m_strJVMLocation(jvm != nullptr ? jvm : ""),
      m_strStarOfficeLocation(office != nullptr ? office : ""), m_strSourceFilename(source != nullptr ? source : ""),
      m_strFileType(fileType != nullptr ? fileType : "JPG"), m_pDvApp(pDvApp)
{
}

int CRunJavaUNO::Run(int nPortID)
{
    const int nQuality = m_pDvApp != nullptr ? OfficeExportQuality(m_pDvApp->GetImageQuality()) : 100;
    std::vector<std::string> argv = {m_strTempPath + "runexport", "localhost", std::to_string(nPortID),
                                     m_strSourceFilename, std::to_string(nQuality), "0", m_strDestFilePath};
    m_nPid = OfficeStartChild(argv, "");
    PDTraceInfo("CRunJavaUNO::Run, cmd=" + Joined(argv).substr(0, 490));
    // A helper that could not be started leaves the status file away; the
    // conversion goes on polling for it until its document closes.
    return 1;
}

COfficeLoader::COfficeLoader(CDvApp* pDvApp, CPDDocument* pDoc, const char* source) : m_pDvApp(pDvApp)
{
    SetDocument(pDoc);
    PrepareParameter(source);
}

COfficeLoader::COfficeLoader() : m_pDvApp(DvGetApp()) { ReadClientConfig(); }

COfficeLoader::~COfficeLoader()
{
    PDTraceInfo("COfficeLoader::~COfficeLoader()");
    // The helpers end by themselves (the exporter, with the listener it
    // used, at its end or on a stop; the kill timer and the opening's end
    // clean what a failure leaves): those that have ended are only reaped.
    for (pid_t pid : {GetExporterPid(), GetListenerPid()})
        OfficeChildRunning(pid);
    m_pRunOffice.reset();
    m_pRunJavaUNO.reset();
    m_pParseDestConfFile.reset();
    if (m_pSOLoaderTimer)
        m_pSOLoaderTimer->StopTimer(DV_TIMER_OFFICE);
    m_pSOLoaderTimer.reset();
    RemoveFolder(m_strFolder);
}

void COfficeLoader::PrepareParameter(const char* source)
{
    m_strSourceFilename = source != nullptr ? source : "";
    m_strTempPath = HelperDir();
    CreatePath(m_strTempPath.c_str());
    // The status file, the images and the stop flag go into a private
    // folder, never into a directory others can write or plant files in.
    std::string base = PDPrivateTempDir();
    if (!base.empty()) {
        std::string tmpl = base + "import-XXXXXX";
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr) { // mode 0700
            m_strFolder = std::string(name.data()) + "/";
            m_pParseDestConfFile.reset(
                new CParseDestConfFile(m_strSourceFilename.c_str(), m_strFolder.c_str()));
            m_strStopFlag = m_strFolder + BaseName(m_strSourceFilename) + ".flg";
        }
    }
    ReadClientConfig();
}

void COfficeLoader::CreatePath(const char* path)
{
    if (path != nullptr && *path != '\0' && access(path, F_OK) != 0)
        mkdir(path, 0755);
}

void COfficeLoader::ClearPath(const char* dir)
{
    if (dir == nullptr)
        return;
    DIR* d = opendir(dir);
    if (d == nullptr)
        return;
    std::string folder = dir;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (EndsWith(name, ".dat") || EndsWith(name, ".jpg") || EndsWith(name, ".JPG"))
            unlink((folder + name).c_str());
    }
    closedir(d);
}

bool COfficeLoader::CheckClientConfig()
{
    if (!COfficeLoaderConfig::CheckClientConfig())
        return false;
    m_pRunOffice.reset(new CRunOffice(m_strTempPath.c_str(), m_strStarOfficeLocation.c_str()));
    m_pRunJavaUNO.reset(new CRunJavaUNO(m_pDvApp, m_strTempPath.c_str(), m_strJVMLocation.c_str(),
                                        m_strStarOfficeLocation.c_str(), m_strSourceFilename.c_str(), nullptr));
    m_pRunJavaUNO->SetDestFilePath(m_strFolder);
    return true;
}

int COfficeLoader::RunJavaUNO(int nPortID)
{
    PDTraceInfo("COfficeLoader::RunJavaUNO, nPortID=" + std::to_string(nPortID));
    if (!m_pRunJavaUNO || m_strFolder.empty()) {
        // Without its folder nothing can come: the conversion ends as
        // stopped, and the loading with it.
        EndImportPage(1);
        if (m_pDvApp != nullptr)
            m_pDvApp->ResetOfficeLoader(1);
        return 0;
    }
    ClearPath(m_strFolder.c_str());
    // Deleted before the exporter starts: one it writes at once is kept.
    m_pParseDestConfFile->DeleteConfFile();
    const int nRet = m_pRunJavaUNO->Run(nPortID);
    if (m_pDvApp != nullptr)
        m_pDvApp->m_nUNOPid = int(m_pRunJavaUNO->GetPid() > 0 ? m_pRunJavaUNO->GetPid() : 0);
    if (nRet == 0)
        EndImportPage(1);
    return nRet;
}

int COfficeLoader::RunOffice(int nPortID)
{
    PDTraceInfo("COfficeLoader::RunOffice, nPortID=" + std::to_string(nPortID));
    if (!m_pRunOffice)
        return -1;
    const int nRet = m_pRunOffice->Run(nPortID);
    if (m_pDvApp != nullptr)
        m_pDvApp->m_nOfficePid = int(m_pRunOffice->GetPid() > 0 ? m_pRunOffice->GetPid() : 0);
    return nRet;
}

void COfficeLoader::BeginImportPage()
{
    m_nCurrentPageNO = 0;
    m_nPageCount = 0;
    // Without its folder nothing can come (the conversion has ended): a
    // timer would poll for ever.
    if (!m_pParseDestConfFile)
        return;
    if (m_pSOLoaderTimer) {
        AddNewPageFromJpgFile();
        if (m_pSOLoaderTimer)
            m_pSOLoaderTimer->StopTimer(DV_TIMER_OFFICE);
        m_pSOLoaderTimer.reset();
    }
    m_pSOLoaderTimer.reset(new (std::nothrow) CXPDTimer(g_pDvDisplay));
    if (m_pSOLoaderTimer)
        m_pSOLoaderTimer->SetTimer(DV_TIMER_OFFICE, kPollPeriod, this);
}

void COfficeLoader::OnTimerTick(DWORD) { AddNewPageFromJpgFile(); }

void COfficeLoader::SetDocument(CPDDocument* pDoc)
{
    m_pDoc = pDoc;
    m_dwDocID = pDoc != nullptr ? pDoc->GetDocID() : 0;
}

CPDDocument* COfficeLoader::GetDocument() const
{
    if (m_pDoc == nullptr || m_pDvApp == nullptr)
        return nullptr;
    // Looked up among the application's documents: one cleared under the
    // conversion is never reached.
    return m_pDvApp->GetDocByDocID(DWORD(m_dwDocID)) == m_pDoc ? m_pDoc : nullptr;
}

void COfficeLoader::AddNewPageFromJpgFile()
{
    if (!m_pParseDestConfFile || m_pDvApp == nullptr)
        return;
    CDvDocOpener& opener = CDvDocOpener::Of(*m_pDvApp);
    const int state = m_pParseDestConfFile->IsNormal();
    if (state < 0)
        return;
    if (state == 0 || state == 2) {
        EndImportPage(1);
        // The loading ends here (else the files behind it waited for ever
        // and its document, still loading, could not be closed).
        opener.EndFailedImport();
        if (state == 2)
            MessageBox(kShareTitle, kMsgSuite, 0);
        else if (CPDDocument* pDoc = GetDocument())
            m_pDvApp->OnCommand(PD_CMD_CLOSE_DOCUMENT, LPARAM(pDoc->GetDocID()));
        return;
    }
    m_nPageCount = m_pParseDestConfFile->GetFilePageCount();
    if (m_nPageCount <= 0)
        return;
    for (;;) {
        const char* page = m_pParseDestConfFile->GetCurrentFilename(m_nCurrentPageNO);
        if (page == nullptr)
            return;
        const std::string path = page;
        if (m_pDoc != nullptr && GetDocument() == nullptr) {
            // Its document is gone: the conversion stops.
            Stop();
            m_pDvApp->ResetOfficeLoader(1);
            return;
        }
        if (m_pDoc == nullptr) {
            CPDDocument* pDoc = opener.NewDocument(nullptr, 1, nullptr, nullptr, 1, 0, 0);
            // A document that cannot be made now is asked for again on the
            // next tick (in this one it would be asked for without end).
            if (pDoc == nullptr)
                return;
            pDoc->SetOriginalDocType(L"SXI");
            m_pDvApp->SetCurrentDocumentByDocID(pDoc->GetDocID());
            m_pDvApp->SetDocPathName(pDoc);
            m_pDvApp->SwitchDocument(pDoc->GetDocID(), 1, 0);
            SetDocument(pDoc);
        }
        m_pDoc->BeginImportFile();
        m_pDvApp->AddNewPageFromJpgFile(path.c_str(), m_pDoc);
        m_pDoc->EndImportFile();
        unlink(path.c_str());
        const DWORD dwDocID = m_pDoc->GetDocID();
        if (m_nCurrentPageNO + 1 == m_nPageCount)
            EndImportPage(0);
        if (m_nCurrentPageNO == 0)
            m_pDvApp->OnCommand(PD_CMD_UPDATE_PAGE_LAYOUT, LPARAM(dwDocID));
        ++m_nCurrentPageNO;
    }
}

void COfficeLoader::EndImportPage(int bFail)
{
    PDTraceInfo("COfficeLoader::EndImportPage, bFail=" + std::to_string(bFail));
    if (m_pSOLoaderTimer)
        m_pSOLoaderTimer->StopTimer(DV_TIMER_OFFICE);
    m_pSOLoaderTimer.reset();
    if (m_pDvApp != nullptr && bFail) {
        m_pDvApp->ResetOfficeLoader(0);
        m_pDvApp->StartKillTimer();
    } else if (m_pDvApp != nullptr) {
        m_pDvApp->ResetOfficeLoader(1);
    }
    if (m_pParseDestConfFile)
        m_pParseDestConfFile->DeleteConfFile();
}

void COfficeLoader::Stop()
{
    WriteStopFlag();
    EndImportPage(1);
}

void COfficeLoader::WriteStopFlag()
{
    if (!m_strFolder.empty())
        PDReplaceFileText(m_strStopFlag, "STOP");
}

// The module's directory, where the helpers are (the opening's own when an
// application is there: tests set it).
std::string COfficeLoader::HelperDir() const
{
    return m_pDvApp != nullptr ? CDvDocOpener::Of(*m_pDvApp).GetHelperDir() : OfficeHelperDir();
}

int COfficeLoader::RunConfig(char* args) { return OfficeRunConfig(HelperDir(), args); }

pid_t COfficeLoader::GetExporterPid() const { return m_pRunJavaUNO ? m_pRunJavaUNO->GetPid() : 0; }
pid_t COfficeLoader::GetListenerPid() const { return m_pRunOffice ? m_pRunOffice->GetPid() : 0; }
