// The import loop over the exporter's status file. Pages appear one tick
// after the exporter lists them, every page listed is taken in the same
// tick, and the status file is read afresh each time.
#include "docshare/viewer/OfficeImport.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDTempFile.h"
#include "docshare/viewer/DvClientConfig.h"
#include "docshare/viewer/OfficeLoader.h"
#include "docshare/viewer/OfficeProcess.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

void Trace(const std::string& s) { g_traceObjZivArirad.TraceString(PD_TRACE_INFO, s.c_str()); }

std::string BaseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the folder with what the exporter left in it (its profile and
// PDF folders included); only ever this import's own folder.
void RemoveFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    pid_t pid = OfficeStartChild({"/bin/rm", "-rf", "--", folder}, "");
    while (OfficeChildRunning(pid))
        usleep(10000);
}

} // namespace

COfficeImport::COfficeImport(const char* source, IOfficeImportSink* sink)
    : m_pSink(sink), m_strSourceFilename(source != nullptr ? source : "")
{
    COfficeLoaderConfig config;
    config.ReadClientConfig();
    m_strJVMLocation = config.GetJVMLocation();
    m_strStarOfficeLocation = config.GetStarOfficeLocation();
    m_strStarOfficeClassesLocation = config.GetClassesLocation();
    std::string base = PDPrivateTempDir();
    if (base.empty())
        return;
    std::string tmpl = base + "import-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) // mode 0700
        return;
    m_strDestFilePath = std::string(name.data()) + "/";
    m_pParseDestConfFile.reset(new CParseDestConfFile(m_strSourceFilename.c_str(), m_strDestFilePath.c_str()));
    m_strStopFlag = m_strDestFilePath + BaseName(m_strSourceFilename) + ".flg";
}

COfficeImport::~COfficeImport()
{
    Trace("COfficeLoader::~COfficeLoader()");
    if (m_pRunJavaUNO)
        OfficeStopChild(m_pRunJavaUNO->GetPid());
    if (m_pRunOffice)
        OfficeStopChild(m_pRunOffice->GetPid());
    RemoveFolder(m_strDestFilePath);
}

pid_t COfficeImport::GetExporterPid() const { return m_pRunJavaUNO ? m_pRunJavaUNO->GetPid() : 0; }

bool COfficeImport::Start(const std::string& helperDir, int nPortID, int nQuality)
{
    if (m_strDestFilePath.empty() || m_bEnded) {
        End(true, -1);
        return false;
    }
    m_strTempPath = helperDir;
    m_pParseDestConfFile->DeleteConfFile();
    m_nCurrentPageNO = 0;
    m_nPageCount = 0;
    m_pRunJavaUNO.reset(new CRunJavaUNO(nQuality, m_strTempPath.c_str(), m_strJVMLocation.c_str(),
                                        m_strStarOfficeLocation.c_str(), m_strSourceFilename.c_str(), nullptr,
                                        m_strDestFilePath.c_str()));
    Trace("COfficeLoader::RunJavaUNO, nPortID=" + std::to_string(nPortID));
    m_pRunJavaUNO->Run(nPortID);
    m_pRunOffice.reset(new CRunOffice(m_strTempPath.c_str(), m_strStarOfficeLocation.c_str()));
    Trace("COfficeLoader::RunOffice, nPortID=" + std::to_string(nPortID));
    m_pRunOffice->Run(nPortID);
    return true;
}

void COfficeImport::OnTimerTick()
{
    if (m_bEnded || !m_pParseDestConfFile)
        return;
    const int state = m_pParseDestConfFile->IsNormal();
    if (state < 0)
        return;
    if (state == 0 || state == 2) {
        End(true, state);
        return;
    }
    m_nPageCount = m_pParseDestConfFile->GetFilePageCount();
    if (m_nPageCount <= 0)
        return;
    while (!m_bEnded) {
        const char* page = m_pParseDestConfFile->GetCurrentFilename(m_nCurrentPageNO);
        if (page == nullptr)
            return;
        const std::string path = page;
        if (!m_pSink->OfficeImportEnsureDocument())
            return;
        m_pSink->OfficeImportAddPage(path.c_str(), m_nCurrentPageNO);
        unlink(path.c_str());
        if (m_nCurrentPageNO + 1 == m_nPageCount)
            End(false, state);
        if (m_nCurrentPageNO == 0)
            m_pSink->OfficeImportFirstPage();
        ++m_nCurrentPageNO;
    }
}

void COfficeImport::Stop()
{
    if (m_bEnded)
        return;
    if (!m_strDestFilePath.empty())
        PDReplaceFileText(m_strStopFlag, "STOP");
    End(true, -1);
}

void COfficeImport::End(bool bFail, int nState)
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    Trace("COfficeLoader::EndImportPage, bFail=" + std::to_string(bFail ? 1 : 0));
    if (m_pParseDestConfFile)
        m_pParseDestConfFile->DeleteConfFile();
    // The listener only serves this import.
    if (m_pRunOffice)
        OfficeStopChild(m_pRunOffice->GetPid());
    m_pSink->OfficeImportEnded(bFail, nState);
}
