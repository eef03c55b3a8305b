// The write file handler: files by handle under one directory.
#include "player/provider/WriteFileHandler.h"

#include <atomic>

#include "player/provider/FileFactory.h"
#include "player/provider/FileThreadManager.h"
#include "toolkit/CmTrace.h"

namespace {

// Handles are numbers, unique in the process, so a handle of another
// handler or of a closed file never names an open one; 0 is never given.
DWORD NextHandle()
{
    // The increment is atomic, so two threads opening files at once get different numbers. When
    // the counter wraps from 0xFFFFFFFF to 0, the loop discards that 0 and takes 1.
    static std::atomic<DWORD> s_dwLast{0};
    DWORD dw;
    do {
        dw = ++s_dwLast;
    } while (dw == 0);
    return dw;
}

}  // namespace

CWriteFileHandler::CWriteFileHandler(DWORD dwRecordID, int bAsync)
    : m_dwRecordID(dwRecordID), m_bAsync(bAsync), m_pSink(nullptr), m_bDestroyed(false)
{
}

CWriteFileHandler::~CWriteFileHandler()
{
    // Drops the list's references without calling Close on the files; Destroy is the path that
    // closes them first.
    m_vecFiles.clear();
}

CmResult CWriteFileHandler::Initialize(IFileOpSink* pSink)
{
    // Held as a plain pointer and not owned: the sink has to stay alive until Destroy clears it.
    m_pSink = pSink;
    m_Status = tagFileOpStatus();
    m_Status.eLinkType = CCacheFileManager::Link_Local;
    m_Status.eOpType = CCacheFileManager::Op_Open;
    CCacheFileManager* pCache = CCacheFileManager::Instance();
    // With no cache manager the directory is empty, and OpenWritingFile then opens the bare name.
    // Because this assignment replaces the directory, SetHomeDir has to come after Initialize.
    m_strHomeDir = pCache ? pCache->GetRecordDir(m_dwRecordID) : CCmString();
    if (m_bAsync)
        m_ThreadUser.Acquire();
    return CM_OK;
}

void CWriteFileHandler::SetHomeDir(const CCmString& strDir)
{
    m_strHomeDir = strDir;
    // OpenWritingFile joins directory and name by plain appending, so "/tmp/a" must become
    // "/tmp/a/" for "x.dat" to land inside it. An empty directory stays empty, since a lone
    // separator would mean the root.
    if (!m_strHomeDir.empty() && m_strHomeDir.back() != CCacheFileManager::s_cUniPathSeparator)
        m_strHomeDir.push_back(CCacheFileManager::s_cUniPathSeparator);
}

CmResult CWriteFileHandler::OpenWritingFile(const CCmString& strName, DWORD& dwHandle)
{
    // Cleared first, so every failing return leaves the caller with 0, which is no valid handle.
    dwHandle = 0;
    if (!CCacheFileManager::IsSafeFileName(strName)) {
        CM_ERROR_TRACE_THIS("CWriteFileHandler::OpenWritingFile->refused file name=" << strName);
        return FILEOP_ERROR_BAD_PATH;
    }
    CCmString strPath = m_strHomeDir;
    strPath.append(strName);

    CFileFactory* pFactory = CFileFactory::Instance();
    CCmComAutoPtr<IFileOperation> pFile;
    if (pFactory)
        pFile = pFactory->CreateHandlerFile(m_bAsync, 1, this);
    if (!pFile.Get()) {
        CM_ERROR_TRACE_THIS("CWriteFileHandler::OpenWritingFile->Low memory to create a file");
        return FILEOP_ERROR_NO_OBJECT;
    }
    const CmResult rv = pFile->Open(strPath, 1);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CWriteFileHandler::OpenWritingFile->Open file error=" << rv);
        return rv;
    }
    // A number is taken only after Open succeeds; on the failing paths the local smart pointer
    // lets go of the file and the list is untouched.
    dwHandle = NextHandle();
    m_vecFiles.emplace_back(dwHandle, pFile);
    return CM_OK;
}

// Linear search that lends out the pointer without adding a reference. It may be used only while
// the entry stays in m_vecFiles, so callers finish with it before RemoveHandle.
CmResult CWriteFileHandler::Handle2Pointer(DWORD dwHandle, IFileOperation*& pFile)
{
    pFile = nullptr;
    for (auto& item : m_vecFiles) {
        if (item.first == dwHandle) {
            pFile = item.second.Get();
            return CM_OK;
        }
    }
    return CM_ERROR_NOT_FOUND;
}

CmResult CWriteFileHandler::RemoveHandle(DWORD dwHandle)
{
    for (auto it = m_vecFiles.begin(); it != m_vecFiles.end(); ++it) {
        if (it->first == dwHandle) {
            m_vecFiles.erase(it);
            return CM_OK;
        }
    }
    return CM_ERROR_NOT_FOUND;
}

CmResult CWriteFileHandler::WriteData(DWORD dwHandle, const unsigned char* lpData, DWORD dwLength, DWORD dwOffset)
{
    // Null data is refused even when dwLength is 0.
    CM_ASSERTE_RETURN(lpData, FILEOP_ERROR_INVALID_ARG);
    IFileOperation* pFile = nullptr;
    if (Handle2Pointer(dwHandle, pFile) != CM_OK) {
        CM_ERROR_TRACE_THIS("CWriteFileHandler::WriteData->Bad file handle" << dwHandle);
        return FILEOP_ERROR_NOT_ALLOWED;
    }
    // The length is passed explicitly, so zero bytes inside the data do not cut the string short.
    const CmResult rv = pFile->WriteData(CCmString(reinterpret_cast<const char*>(lpData), dwLength), dwOffset);
    if (rv != CM_OK)
        CM_ERROR_TRACE_THIS("CWriteFileHandler::WriteData->Write Data error=" << rv);
    return rv;
}

CmResult CWriteFileHandler::CloseFile(DWORD dwHandle)
{
    IFileOperation* pFile = nullptr;
    if (Handle2Pointer(dwHandle, pFile) != CM_OK) {
        CM_ERROR_TRACE_THIS("CWriteFileHandler::CloseFile->Bad file handle=" << dwHandle);
        return FILEOP_ERROR_NOT_ALLOWED;
    }
    const CmResult rv = pFile->Close();
    // A failed Close keeps the entry, so the handle remains valid and CloseFile can be called
    // again; otherwise Destroy makes another attempt.
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CWriteFileHandler::CloseFile->Close file error=" << rv);
        return rv;
    }
    RemoveHandle(dwHandle);
    return CM_OK;
}

void CWriteFileHandler::FlushData(DWORD dwHandle)
{
    IFileOperation* pFile = nullptr;
    if (Handle2Pointer(dwHandle, pFile) != CM_OK) {
        CM_ERROR_TRACE_THIS("CWriteFileHandler::FlushData->Bad file handle=" << dwHandle);
        return;
    }
    pFile->FlushData();
}

CmResult CWriteFileHandler::Destroy()
{
    // ReleaseReference below must run once only; a repeated call, made while someone else still
    // holds a reference, ends here.
    if (m_bDestroyed)
        return CM_OK;
    m_bDestroyed = true;
    // Cleared before the files are closed, so a status reported during Close is recorded but no
    // longer reaches the sink.
    m_pSink = nullptr;
    for (auto& item : m_vecFiles)
        item.second->Close();
    m_vecFiles.clear();
    m_dwRecordID = 0;
    m_strHomeDir.clear();
    m_ThreadUser.Release();
    // Kept last because it may delete this object; no member may be touched after it.
    ReleaseReference();
    return CM_OK;
}

void CWriteFileHandler::OnFileOpStatus(CCacheFileManager::LinkType aLinkType, CCacheFileManager::OpType aOpType,
                                       int32_t lResult)
{
    // One status is shared by all files of the handler, so each report overwrites the previous
    // one. It is stored before forwarding, which lets the sink call GetFileStatus from its
    // callback and see the new result.
    m_Status.eLinkType = aLinkType;
    m_Status.eOpType = aOpType;
    m_Status.lResult = lResult;
    if (m_pSink)
        m_pSink->OnFileOpStatus(aLinkType, aOpType, lResult);
}

void CWriteFileHandler::OnDataReady(unsigned char* pData, DWORD, const tagDataInfo&)
{
    CM_ASSERTE(!"CWriteFileHandler::OnDataReady->No implementation");
    // The buffer is this receiver's now; a writer has no use for it.
    delete[] pData;
}

int32_t CWriteFileHandler::GetFileStatus(CCacheFileManager::LinkType)
{
    // The link type is ignored: the answer is the latest reported result, whichever file it came
    // from.
    return m_Status.lResult;
}
