// The cache owner: home directory, handler factories, NFS link bookkeeping
// and deletion of cached files.
#include "player/provider/CacheFileManager.h"

#include <unistd.h>

#include <new>

#include "player/provider/PlayFileHandler.h"
#include "player/provider/WriteFileHandler.h"
#include "toolkit/CmConfig.h"
#include "toolkit/CmTrace.h"

namespace {

// The cache's folder under the toolkit's home directory.
constexpr char kSpoolFolder[] = "spool/";

}  // namespace

// Owns the cache's path, makes file handlers, tracks the two NFS links and removes cached files.
// The instance is made on first use, and its constructor sets the home path that GetRecordDir
// builds on. Link tracking has two independent parts: atomic counters tell whether an operation is
// running, and a map under a mutex holds which links are down for a key. BeforeOperation and
// AfterOperation must be called as a pair around one operation. The delete functions check each
// path before they touch the disk.
CCacheFileManager* CCacheFileManager::Instance()
{
    static CCacheFileManager* s_pInstance = nullptr;
    if (!s_pInstance) {
        s_pInstance = new (std::nothrow) CCacheFileManager();
        // The negated literal is always false, so the assertion fails exactly when the pointer is
        // null and shows the text.
        CM_ASSERTE(s_pInstance || !"Low memory to create a CCacheFileManager instance");
    }
    return s_pInstance;
}

// SetTempHomeDir ends the home with a slash before the folder is appended: "/a" becomes "/a/" and
// then "/a/spool/". A later call to SetTempHomeDir replaces the whole path and does not add the
// folder again.
CCacheFileManager::CCacheFileManager()
{
    CCmString strHome(get_torva_home_dir());
    SetTempHomeDir(strHome);
    m_strTempHome.append(kSpoolFolder);
}

CPlayFileHandler* CCacheFileManager::CreatePlayFileHandler(DWORD dwRecordID, int bDownload, int bAsync)
{
    CM_INFO_TRACE_THIS("CCacheFileManager::CreatePlayFileHandler->dwRecordID=" << dwRecordID << " bAsync=" << bAsync);
    CPlayFileHandler* pHandler = new (std::nothrow) CPlayFileHandler(dwRecordID, bDownload, bAsync);
    if (!pHandler) {
        CM_ERROR_TRACE_THIS("Low memory to create a CPlayFileHandler object");
        return nullptr;
    }
    // This reference belongs to the caller, who has to give it back.
    pHandler->AddReference();
    return pHandler;
}

CWriteFileHandler* CCacheFileManager::CreateWriteFileHandler(DWORD dwRecordID, int bAsync)
{
    CM_INFO_TRACE_THIS("CCacheFileManager::CreateWriteFileHandler->dwRecordID=" << dwRecordID << " bAsync=" << bAsync);
    CWriteFileHandler* pHandler = new (std::nothrow) CWriteFileHandler(dwRecordID, bAsync);
    if (!pHandler) {
        CM_ERROR_TRACE_THIS("Low memory to create a CWriteFileHandler object");
        return nullptr;
    }
    pHandler->AddReference();
    return pHandler;
}

CCmString CCacheFileManager::GetRecordDir(DWORD dwRecordID) const
{
    CCmString strDir;
    // The cast selects the decimal overload of the stream. With the home "/a/spool/", record 42
    // gives "/a/spool/42/"; the directory itself is not created.
    CStringStreamT<CCmString>(strDir) << m_strTempHome << static_cast<unsigned long>(dwRecordID) << s_cUniPathSeparator;
    return strDir;
}

void CCacheFileManager::SetTempHomeDir(const CCmString& strHome)
{
    m_strTempHome = strHome;
    // An empty home stays empty, as a lone slash would turn it into the root directory.
    if (!m_strTempHome.empty() && m_strTempHome.back() != s_cUniPathSeparator)
        m_strTempHome.push_back(s_cUniPathSeparator);
}

CCacheFileManager::LinkRecord* CCacheFileManager::Link(LinkType aLinkType)
{
    switch (aLinkType) {
    case Link_Primary:
        return &m_Primary;
    case Link_Backup:
        return &m_Backup;
    default:
        return nullptr;
    }
}

const CCacheFileManager::LinkRecord* CCacheFileManager::Link(LinkType aLinkType) const
{
    return const_cast<CCacheFileManager*>(this)->Link(aLinkType);
}

// Marks the link as busy by making both counters equal. They start as 0 and 1, which is idle; this
// call makes them 1 and 1, and AfterOperation then makes them 1 and 2, idle again. The key is
// stored first, so a reader that sees the counters match finds the new key. One record holds one
// operation at a time.
void CCacheFileManager::BeforeOperation(LinkType aLinkType, uintptr_t dwKey)
{
    if (LinkRecord* pLink = Link(aLinkType)) {
        pLink->dwKey = dwKey;
        pLink->dwStarted = pLink->dwFinished.load();
    }
}

void CCacheFileManager::AfterOperation(LinkType aLinkType)
{
    if (LinkRecord* pLink = Link(aLinkType)) {
        // Only the difference between the counters matters, so wrapping past the largest DWORD
        // does no harm.
        ++pLink->dwFinished;
        pLink->bStalled = 0;
    }
}

bool CCacheFileManager::GetLinkOperation(LinkType aLinkType, uintptr_t& dwKey) const
{
    const LinkRecord* pLink = Link(aLinkType);
    // On false, dwKey is left unchanged.
    if (!pLink || pLink->dwStarted.load() != pLink->dwFinished.load())
        return false;
    dwKey = pLink->dwKey;
    return true;
}

// A link counts as usable unless it was marked down, so the local link and unknown keys give 1.
// The lookup uses find so that asking does not add an entry.
int CCacheFileManager::GetLinkStatusFromMap(uintptr_t dwKey, LinkType aLinkType)
{
    if (aLinkType != Link_Primary && aLinkType != Link_Backup)
        return 1;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    auto it = m_mapLinkStatus.find(dwKey);
    if (it == m_mapLinkStatus.end())
        return 1;
    const int bDown = aLinkType == Link_Primary ? it->second.first : it->second.second;
    return bDown ? 0 : 1;
}

void CCacheFileManager::SetLinkStatus(uintptr_t dwKey, LinkType aLinkType, int bDown)
{
    if (aLinkType != Link_Primary && aLinkType != Link_Backup)
        return;
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_Mutex);
    // A new key starts with both flags at 0. Marking just the backup link down gives {0, 1}, and
    // the primary stays usable.
    std::pair<int, int>& flags = m_mapLinkStatus[dwKey];
    (aLinkType == Link_Primary ? flags.first : flags.second) = bDown;
}

// Stricter than IsSafePath: ".." is refused anywhere, so "a..b" fails here but passes there as
// part of a path.
bool CCacheFileManager::IsSafeFileName(const CCmString& strName)
{
    return !strName.empty() && strName.find(s_cUniPathSeparator) == CCmString::npos &&
           strName.find(s_cWinPathSeparator) == CCmString::npos && strName.find('\0') == CCmString::npos &&
           strName.find("..") == CCmString::npos;
}

bool CCacheFileManager::IsSafePath(const CCmString& strPath)
{
    // A NUL byte would end the string early in the system call, which would then act on another
    // path than the one checked.
    if (strPath.empty() || strPath.find(s_cWinPathSeparator) != CCmString::npos ||
        strPath.find('\0') != CCmString::npos)
        return false;
    size_t start = 0;
    for (;;) {
        const size_t slash = strPath.find(s_cUniPathSeparator, start);
        const size_t end = slash == CCmString::npos ? strPath.size() : slash;
        // Compares whole components only. For "/a/../b" the parts are "", "a" and then "..", which
        // is refused; "/a/b..c" passes.
        if (strPath.compare(start, end - start, "..") == 0)
            return false;
        if (slash == CCmString::npos)
            return true;
        start = slash + 1;
    }
}

// A refused or failed path does not stop the rest, and the vector keeps its entries.
void CCacheFileManager::DeleteAllTemp(std::vector<CCmString>& vecPaths)
{
    for (const CCmString& strPath : vecPaths)
        DeleteTempFile(strPath);
}

void CCacheFileManager::DeleteTempFile(const CCmString& strPath)
{
    if (!IsSafePath(strPath)) {
        CM_ERROR_TRACE("CCacheFileManager::DeleteTempFile->refused path=" << strPath);
        return;
    }
    unlink(strPath.c_str());
}

void CCacheFileManager::DeleteTempDir(const CCmString& strPath)
{
    if (!IsSafePath(strPath)) {
        CM_ERROR_TRACE("CCacheFileManager::DeleteTempDir->refused path=" << strPath);
        return;
    }
    // rmdir removes only an empty directory, so the files in it must be deleted first.
    rmdir(strPath.c_str());
}
