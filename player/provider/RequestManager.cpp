/*
 * Answers the play engine's requests for one recording out of its data files. Requests enter
 * through AppendReq, are parsed into owned queue records and are worked off by HandleRequest, tick
 * by tick; finished file reads come back through OnDataReady, which takes over the buffer and
 * routes it to the init data or to the stream reads. Two flags steer the ticks: until
 * m_bStreamReady is set a tick handles init data alone, and after that cancels and stream entries
 * are handled once m_bFileOpened is set too. The init request and the file list or container may
 * arrive in either order, and the later one starts the init reads. Online, WriteFileHead and
 * WriteFileData fill cache files that DeleteAllFile removes again. Failures reach the sink as
 * status codes, while texts for the user wait in a queue until taken.
 */
#include "player/provider/RequestManager.h"

#include <unistd.h>

#include <algorithm>
#include <new>

#include "common/RvnSessionType.h"
#include "player/provider/PlayFileHandler.h"
#include "player/provider/WriteFileHandler.h"
#include "player/provider/rvn_pse_provider.h"
#include "toolkit/CmLittleEndian.h"
#include "toolkit/CmTrace.h"

CRequest::CRequest(DWORD aPduLen, const BYTE* aPdu)
{
    // The type takes byte 0 and the number bytes 1 and 2, so three bytes are the least that can be
    // read.
    if (aPduLen > 2 && aPdu) {
        m_bReqType = ReadByte(aPdu);
        m_wReqNum = ReadWord(aPdu + 1);
    } else {
        CM_ERROR_TRACE_THIS("CRequest:Bad Request,Pdulen=" << aPduLen);
    }
}

// Reads the entry at fixed places: session at 0, file id at 1, offset at 5, length at 9, which
// makes 13 bytes. Nothing is checked here, so the caller must have made sure that 13 bytes are
// there. m_dwCurOffset and m_dwLeftLen start as copies of the offset and length; they are read
// from members, which works because the header declares them after m_dwOffset and m_dwLength. Keep
// that declaration order, as it decides the order of initialisation.
CStreamReq::CStreamReq(BYTE aType, WORD aReqNum, const BYTE* aEntry)
    : CRequest(aType, aReqNum),
      m_bSession(ReadByte(aEntry)),
      m_dwFileID(ReadDword(aEntry + 1)),
      m_dwOffset(ReadDword(aEntry + 5)),
      m_dwLength(ReadDword(aEntry + 9)),
      m_dwCurOffset(m_dwOffset),
      m_dwLeftLen(m_dwLength)
{
}

CStreamReq::~CStreamReq()
{
    // m_pBuffer is the owned allocation; m_pCur marks where the held bytes start and must not be
    // freed.
    delete[] m_pBuffer;
}

// Parses type, number and count, then for each entry a request number (2 bytes), a session count
// (1 byte) and that many session types. Parsing stops at the first entry that does not fit, and
// the entries before it stay usable. Example: the 12 bytes 06 09 00 01 00 00 00 05 00 02 0A 0B are
// cancel request 9 with one entry, which cancels request 5 for sessions 0x0A and 0x0B.
CCancelReq::CCancelReq(DWORD aPduLen, const BYTE* aPdu) : CRequest(aPduLen, aPdu)
{
    if (aPduLen < RVN2_REQ_HEAD_LEN || !aPdu) {
        // The count itself is missing: nothing to cancel.
        if (aPduLen > 2)
            CM_ERROR_TRACE_THIS("CCancelReq: param error");
        return;
    }
    const DWORD count = ReadDword(aPdu + 3);
    // Set before the array exists, so a rejected request can have a count above 0 with a null
    // m_pReqParam. Whoever walks the entries must test the pointer as well, as HandleCancelQueue
    // does.
    m_dwReqCount = count;
    if (count == 0)
        return;
    // Every entry needs its number, its count and at least one session type;
    // checked before allocating so that a forged count costs nothing.
    if (RVN2_REQ_HEAD_LEN + 3 * static_cast<uint64_t>(count) >= aPduLen) {
        CM_ERROR_TRACE_THIS("CCancelReq: param error");
        return;
    }
    // The members' default initialisers give each entry a null m_pSessions and a session count of
    // 0. An entry that parsing does not reach is therefore harmless to walk and to free.
    m_pReqParam = new (std::nothrow) tagCancelParam[count];
    if (!m_pReqParam) {
        CM_ERROR_TRACE_THIS("CCancelReq: memory allcoat failed");
        return;
    }
    DWORD p = RVN2_REQ_HEAD_LEN;
    for (DWORD i = 0; i < count && p + 3 < aPduLen; ++i) {
        tagCancelParam& e = m_pReqParam[i];
        e.m_wReqNum = ReadWord(aPdu + p);
        const BYTE n = ReadByte(aPdu + p + 2);
        // Ends the parse when the entry's session types would run past the PDU; nothing has been
        // stored for its sessions yet.
        if (static_cast<uint64_t>(p) + 3 + n > aPduLen)
            break;
        // An entry with no session types still gets a one-byte array, so a null m_pSessions means
        // that the entry was not parsed.
        BYTE* sessions = new (std::nothrow) BYTE[n ? n : 1];
        if (!sessions) {
            CM_ERROR_TRACE_THIS("CCancelReq: memory error");
            break;
        }
        // Count and pointer are set together after the allocation has succeeded, so the count
        // never promises bytes that are not there.
        e.m_bSessionCount = n;
        e.m_pSessions = sessions;
        std::copy(aPdu + p + 3, aPdu + p + 3 + n, sessions);
        p += n + 3u;
    }
    // After a complete parse p stands exactly at the end. Trailing bytes or an early stop leave it
    // elsewhere, which is traced while the parsed entries are kept.
    if (p != aPduLen)
        CM_ERROR_TRACE_THIS("CCancelReq: Bad ReqPdu");
}

CCancelReq::~CCancelReq()
{
    // Copes with both partial results: a null array is skipped, and delete[] on the null
    // m_pSessions of an unparsed entry does nothing.
    RVN2FreeEntries(m_pReqParam, m_dwReqCount, &tagCancelParam::m_pSessions);
}

CInitInfo::~CInitInfo()
{
    delete[] m_pBuffer;
}

// Gets the file handler for the recording and registers the manager with it. A missing handler
// does not stop construction: it is reported as a status, and the later methods test m_Filehandle
// themselves. The sink can thus be called before the constructor has returned to its caller.
CRequestManager::CRequestManager(int nMode, DWORD dwRecordID, IReqManagerSink* pSink, int bDownload,
                                 IDataRequestSink* pDataRequestSink)
    : m_nMode(nMode),
      m_bDownload(bDownload),
      m_dwRecordID(dwRecordID),
      m_pSink(pSink),
      m_pDataRequestSink(pDataRequestSink)
{
    CCacheFileManager* pCache = CCacheFileManager::Instance();
    // The directory is set before CreatePlayFileHandler is called. If getcwd fails, for example on
    // a path longer than the buffer, the directory already set in the cache manager stays in
    // force.
    if (m_nMode == Mode_Online && m_bDownload && pCache) {
        // Online recordings are cached under the working directory.
        char szDir[1024];
        if (getcwd(szDir, sizeof(szDir)))
            pCache->SetTempHomeDir(CCmString(szDir));
    }
    if (pCache)
        m_Filehandle = pCache->CreatePlayFileHandler(m_dwRecordID, m_bDownload, 1);
    if (!m_Filehandle) {
        CM_ERROR_TRACE_THIS("CRequestManager():new FileHandle failed");
        ReportStatus(REQMGR_STATUS_NO_FILE_HANDLER);
        return;
    }
    m_Filehandle->Initialize(this);
}

// DeleteAllFile must run before m_CacheFiles is cleared, since it takes the names to delete from
// there. It destroys the handler itself for an online download and nulls the pointer; in the other
// modes the handler is still set and is destroyed here.
CRequestManager::~CRequestManager()
{
    m_CancelQueue.RemoveAll();
    for (auto& queue : m_StreamQueue)
        queue.RemoveAll();
    DeleteAllFile();
    if (m_Filehandle) {
        m_Filehandle->Destroy();
        m_Filehandle = nullptr;
    }
    m_FileDesc.clear();
    m_CacheFiles.clear();
}

void CRequestManager::ReportStatus(DWORD dwStatus)
{
    if (m_pSink)
        m_pSink->OnStatus(dwStatus);
}

std::string CRequestManager::DataName(WORD wDataType)
{
    return RVNSessionDataName(wDataType);
}

std::string CRequestManager::ContainerName() const
{
    // The container by its name alone: the user opened it and knows where.
    const size_t slash = m_strContainer.rfind('/');
    return m_strContainer.empty() ? std::string()
                                  : "in " + m_strContainer.substr(slash == std::string::npos ? 0 : slash + 1);
}

std::string CRequestManager::FileText(WORD wDataType, DWORD dwFileID, bool bIndex) const
{
    const std::string where = ContainerName();
    // The documents' data file is their cache, told from their own index
    // (file 6); "the shared documents" would also take "are".
    const std::string what =
        wDataType == APPSVR_PROTOCOLTYPE_RVN2_CACHE ? "shared documents' cache" : DataName(wDataType);
    return std::string(bIndex ? "The index of the " : "The ") + what + " (file " +
           std::to_string(dwFileID) + (where.empty() ? "" : " " + where) + ")";
}

// The set remembers file id, file type and cause, so a repeated problem is traced again but
// neither queued nor reported. The text is queued before the status goes out, so that a sink may
// call TakeProblem from inside OnStatus.
void CRequestManager::NoteProblem(DWORD dwFileID, BYTE bFileType, ProblemCause eCause, const std::string& text)
{
    CM_ERROR_TRACE_THIS("CRequestManager::NoteProblem, " << text.c_str());
    if (!m_ProblemFiles.insert(std::make_tuple(dwFileID, bFileType, int(eCause))).second)
        return;
    m_Problems.push_back(text);
    ReportStatus(RVN_PROVIDER_STATUS_PROBLEM);
}

// Picks one of three texts: the file is not in the recording, the offset lies at or past its end,
// or it holds fewer bytes than asked. Example for a file of 1000 bytes: offset 1000 is already
// past the end, as the last byte is 999. Asking for 500 bytes at 800 with 200 found gives "only
// 200 of the 500 bytes its index points to at byte 800 are there". All three share one cause, so
// the first one noted for a file is the one the user gets.
void CRequestManager::NoteMissingData(WORD wDataType, DWORD dwFileID, DWORD dwOffset, DWORD dwAsked, DWORD dwGot)
{
    const std::string name = DataName(wDataType);
    const std::string file = FileText(wDataType, dwFileID, false);
    auto note = [&](const std::string& text) { NoteProblem(dwFileID, kFileRaw, kProblemMissing, file + text); };
    const tagFileDescriber* pFile = nullptr;
    for (const tagFileDescriber& d : m_FileDesc)
        if (d.m_dwFileID == dwFileID && d.m_bFileType == kFileRaw)
            pFile = &d;
    if (!pFile) {
        note(" is not in the recording: what its index points to cannot be played.");
        return;
    }
    const DWORD dwFileSize = pFile->m_dwDataSize;
    if (dwOffset >= dwFileSize) {
        note(" has an index entry that points past its end, to byte " + std::to_string(dwOffset) + " of its " +
             std::to_string(dwFileSize) + " bytes. That part of the " + name + " cannot be played; the rest plays.");
        return;
    }
    note(" is cut short: " + (dwGot ? "only " + std::to_string(dwGot) + " of the " : std::string("none of the ")) +
         std::to_string(dwAsked) + " bytes its index points to at byte " + std::to_string(dwOffset) +
         (dwGot == 1 ? " is" : " are") + " there. What is there plays; the rest of the " + name +
         " cannot be played.");
}

std::deque<std::string> CRequestManager::TakeAllProblems()
{
    std::deque<std::string> all;
    // The swap empties the queue but leaves m_ProblemFiles as it is, so a problem already taken is
    // not announced a second time.
    all.swap(m_Problems);
    return all;
}

// Dropping the sink silences ReportStatus and makes SendResponse fail; the flag turns
// HandleRequest into a no-op. Nothing is freed here, so this can be called from inside a sink
// callback while the manager is still on the call stack.
void CRequestManager::Detach()
{
    m_pSink = nullptr;
    m_bDetached = true;
}

bool CRequestManager::TakeProblem(std::string& text)
{
    if (m_Problems.empty())
        return false;
    text = m_Problems.front();
    m_Problems.pop_front();
    return true;
}

// Commands 2 and 3 supply the files, and each starts the init reads if the init request is already
// there; otherwise AppendInitReq starts them later. An unknown command is accepted and ignored.
int CRequestManager::SetCommand(DWORD dwCommand, void* pData)
{
    BusyGuard busy(*this);
    CM_INFO_TRACE_THIS("CRequestManger::SetCommand(),RecordId=" << m_dwRecordID << ",dwCommand=" << dwCommand
                                                                << ",pData=" << pData);
    switch (dwCommand) {
    case Cmd_OpenRawFile:
        return OpenRawFile();
    case Cmd_SetFileList: {
        const auto* pList = static_cast<const std::vector<RvnFileInfo1>*>(pData);
        CM_ASSERTE_RETURN(pList, CM_ERROR_FAILURE);
        // The list is copied, so the caller may free its own once the call returns. A new list
        // replaces the previous one and its raw-data describers.
        m_FileList.reset(new (std::nothrow) std::vector<RvnFileInfo1>(*pList));
        CM_ASSERTE_RETURN(m_FileList, CM_ERROR_FAILURE);
        m_FileDesc.clear();
        // File types are bits, so a describer that carries the raw bit along with others is taken
        // too.
        for (const RvnFileInfo1& file : *m_FileList)
            if (file.m_Describer.m_bFileType & kFileRaw)
                m_FileDesc.push_back(file.m_Describer);
        if (!m_pStaticReq) {
            CM_INFO_TRACE_THIS("CRequestManager::SetCommand():m_pStaticReq=NULL,not ReadOnlineStatic");
            return CM_OK;
        }
        return ReadOnlineStatic();
    }
    case Cmd_OpenContainer: {
        const char* pszPath = static_cast<const char*>(pData);
        CM_ASSERTE_RETURN(pszPath, CM_ERROR_FAILURE);
        if (!m_Filehandle) {
            ReportStatus(REQMGR_STATUS_NO_FILE_HANDLER);
            return CM_ERROR_FAILURE;
        }
        // Stored before the container is opened, so that problem texts noted from then on can name
        // it.
        m_strContainer = pszPath;
        const CmResult rv = m_Filehandle->OpenDownloadedFile(CCmString(pszPath), m_FileDesc);
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CRequestManager::SetCommand() :OpenDwonloadFile failed,FileName=" << pszPath);
            ReportStatus(static_cast<DWORD>(rv));
            return CM_ERROR_FAILURE;
        }
        m_bFileOpened = 1;
        if (!m_pStaticReq) {
            CM_INFO_TRACE_THIS("CRequestManager::SetCommand():m_pStaticReq=NULL,not ReadLocalStatic");
            return CM_OK;
        }
        return ReadLocalStatic();
    }
    default:
        return CM_OK;
    }
}

int CRequestManager::AppendReq(DWORD dwPduLen, const BYTE* pReqPdu)
{
    BusyGuard busy(*this);
    // The limit is 7 - 4 = 3 bytes: type and request number. It also covers the read of byte 1 for
    // the init status below.
    if (dwPduLen < kMinReqLen - sizeof(DWORD) || !pReqPdu) {
        CM_ASSERTE((dwPduLen >= kMinReqLen - sizeof(DWORD)) && (pReqPdu != NULL));
        CM_ERROR_TRACE_THIS("CRequestManager::AppendReq(): Append Null Param,PduLen=" << dwPduLen << ",ReqPDU="
                                                                                      << (const void*)pReqPdu);
        return CM_ERROR_FAILURE;
    }
    const BYTE bReqType = pReqPdu[0];
    switch (bReqType) {
    case RVN2_PLAY_DATA_INIT:
        return AppendInitReq(dwPduLen, pReqPdu);
    case RVN2_PLAY_DATA_RAW:
        return AppendStreamReq(dwPduLen, pReqPdu);
    case RVN2_PLAY_DATA_CANCEL:
        return AppendCancelReq(dwPduLen, pReqPdu);
    case RVN2_PLAY_DATA_INITSTATUS:
        // Any non-zero status switches the ticks from init data to streams; 0 switches them back.
        m_bStreamReady = pReqPdu[1];
        return CM_OK;
    default:
        CM_ERROR_TRACE_THIS("AppenfReq(): Append Unknow Type,bReqType=" << bReqType);
        return CM_ERROR_FAILURE;
    }
}

// Replaces an earlier init request. When the files are not known yet, the request is just kept and
// the call succeeds; SetCommand starts the reads once they arrive.
int CRequestManager::AppendInitReq(DWORD dwPduLen, const BYTE* pReqPdu)
{
    m_pStaticReq.reset(new (std::nothrow) CStaticReq(dwPduLen, pReqPdu));
    if (!m_pStaticReq) {
        CM_ERROR_TRACE_THIS("CRequestManager::AppendInitReq(): new req failed");
        return CM_ERROR_FAILURE;
    }
    m_wInitReqNum = m_pStaticReq->m_wReqNum;
    // An open container is answered also when it holds no session files:
    // the init ends at once (the engine then says nothing can be played)
    // instead of waiting for files that never come.
    int rv = CM_OK;
    if (m_nMode == Mode_Local && (m_bFileOpened || !m_FileDesc.empty()))
        rv = ReadLocalStatic();
    else if (m_nMode == Mode_Online && m_FileList && !m_FileList->empty())
        rv = ReadOnlineStatic();
    if (rv != CM_OK)
        ReportStatus(REQMGR_STATUS_INIT_FAILED);
    return rv;
}

// The cancel is queued here and applied by the next tick that serves streams. A malformed request
// is queued as well and then cancels whatever entries could be parsed.
int CRequestManager::AppendCancelReq(DWORD dwPduLen, const BYTE* pReqPdu)
{
    CCancelReq* pReq = new (std::nothrow) CCancelReq(dwPduLen, pReqPdu);
    if (!pReq) {
        CM_ERROR_TRACE_THIS("CRequestManager::AppendCancelReq():new req failed");
        return CM_ERROR_FAILURE;
    }
    m_CancelQueue.Append(pReq);
    return CM_OK;
}

int CRequestManager::HandleRequest()
{
    // Tested before the guard and before any queue is touched: a detached manager may be waiting
    // for deletion and has no sink to answer.
    if (m_bDetached)
        return CM_OK;
    BusyGuard busy(*this);
    if (!m_bStreamReady) {
        if (m_bInitActive)
            HandleInitQueue();
        return CM_OK;
    }
    if (m_bFileOpened) {
        // Cancels go first, so an entry cancelled since the last tick is dropped before this tick
        // spends a read or a response on it.
        HandleCancelQueue();
        HandleStreamQueue();
    }
    return CM_OK;
}

// Null when no queue carries the session type; callers must test for it.
CReqQueue<CStreamReq>* CRequestManager::FindStreamQueue(BYTE bSession)
{
    for (auto& queue : m_StreamQueue)
        if (queue.m_bSessionType == bSession)
            return &queue;
    return nullptr;
}

void CRequestManager::HandleCancelQueue()
{
    // The engine names document sharing by its own session in its cancels
    // and by the cache in its raw-data requests: a cancel of the one
    // reaches both.
    while (CCancelReq* pCancel = m_CancelQueue.GetFirst(1)) {
        for (DWORD i = 0; pCancel->m_pReqParam && i < pCancel->m_dwReqCount; ++i) {
            const tagCancelParam& entry = pCancel->m_pReqParam[i];
            for (BYTE s = 0; s < entry.m_bSessionCount; ++s) {
                const BYTE bSession = entry.m_pSessions[s];
                if (CReqQueue<CStreamReq>* pQueue = FindStreamQueue(bSession))
                    pQueue->Modify(entry.m_wReqNum);
                if (bSession == APPSVR_PROTOCOLTYPE_DOCSHARE) {
                    if (CReqQueue<CStreamReq>* pQueue = FindStreamQueue(APPSVR_PROTOCOLTYPE_RVN2_CACHE))
                        pQueue->Modify(entry.m_wReqNum);
                }
            }
        }
        m_CancelQueue.RemoveFirst();
    }
}

size_t CRequestManager::GetQueuedStreamCount() const
{
    size_t n = 0;
    for (const auto& queue : m_StreamQueue)
        n += queue.Size();
    return n;
}

// Opens the raw-data files of the file list and stops at the first failure, leaving m_bFileOpened
// unset by this call. Without a list there is nothing to open, which counts as success but does
// not mark the files as opened.
int CRequestManager::OpenRawFile()
{
    if (!m_FileList)
        return CM_OK;
    CM_ASSERTE_RETURN(m_Filehandle, CM_ERROR_FAILURE);
    for (const RvnFileInfo1& file : *m_FileList) {
        if (!(file.m_Describer.m_bFileType & kFileRaw))
            continue;
        const CmResult rv = m_Filehandle->OpenRecordFile(file.m_strFileName, file.m_Describer, 0);
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CRequestManager::OpenRawFile():OpenRecordFile failed,FileName=" << file.m_strFileName);
            ReportStatus(static_cast<DWORD>(rv));
            return CM_ERROR_FAILURE;
        }
    }
    m_bFileOpened = 1;
    return CM_OK;
}

// Opens a cache file and writes its head at offset 0, then records the file for the duplicate
// check, for DeleteAllFile and, if it is raw data, in m_FileDesc. It is recorded after both steps
// have succeeded. Without a handler nothing is written, yet the file is still recorded.
int CRequestManager::WriteFileHead(const CCmString& strName, const tagFileDescriber& aDescriber, const BYTE* pHead,
                                   DWORD dwHeadLen)
{
    CM_INFO_TRACE_THIS("CRequestManger::WriteFileHead(),fileType=" << aDescriber.m_bFileType);
    BusyGuard busy(*this);
    // Writes find their cache file by session type, id and file-type bits: a
    // second file that the first one answers for would get its head written
    // over the first one's head and none of its own data.
    for (const RvnFileInfo1& file : m_CacheFiles) {
        const tagFileDescriber& d = file.m_Describer;
        // The types overlap if they share a bit. For the same session and id, a new file of type 6
        // (static and raw) is refused beside a cached one of type 4, as 6 & 4 is 4; types 1 and 4
        // share nothing and may stand side by side.
        if (d.m_wDataType == aDescriber.m_wDataType && d.m_dwFileID == aDescriber.m_dwFileID &&
            (d.m_bFileType & aDescriber.m_bFileType) != 0) {
            CM_ERROR_TRACE_THIS("CRequestManager::WriteFileHead():file already cached,FileName="
                                << strName << ", cached as " << file.m_strFileName);
            return CM_ERROR_FAILURE;
        }
    }
    if (m_Filehandle) {
        CmResult rv = m_Filehandle->OpenRecordFile(strName, aDescriber, 1);
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CRequestManager::WriteFileHead():OpenRecordFile failed4,FileName=" << strName);
            ReportStatus(static_cast<DWORD>(rv));
            return CM_ERROR_FAILURE;
        }
        tagDataInfo info;
        info.m_wDataType = aDescriber.m_wDataType;
        info.m_dwFileID = aDescriber.m_dwFileID;
        info.m_bFileType = aDescriber.m_bFileType;
        rv = m_Filehandle->WriteData(info, pHead, dwHeadLen, 0);
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CRequestManager::WriteFileHead():WriteData failed4,dwLength=" << dwHeadLen);
            ReportStatus(static_cast<DWORD>(rv));
            return CM_ERROR_FAILURE;
        }
    }
    if (aDescriber.m_bFileType == kFileRaw) {
        m_FileDesc.push_back(aDescriber);
        // The first raw-data file opens both gates in HandleRequest, so from the next tick on
        // streams are served instead of init data.
        if (!m_bStreamReady) {
            m_bStreamReady = 1;
            m_bFileOpened = 1;
        }
    }
    RvnFileInfo1 file;
    file.m_strFileName = strName;
    file.m_Describer = aDescriber;
    m_CacheFiles.push_back(file);
    return CM_OK;
}

// Writes to the file that session type, id and file type select, so WriteFileHead has to have
// opened it first. Without a handler the data are dropped and the call still succeeds.
int CRequestManager::WriteFileData(BYTE bDataType, DWORD dwFileID, BYTE bFileType, const BYTE* pData,
                                   DWORD dwLength, DWORD dwOffset)
{
    if (!m_Filehandle)
        return CM_OK;
    BusyGuard busy(*this);
    tagDataInfo info;
    info.m_wDataType = bDataType;
    info.m_dwFileID = dwFileID;
    info.m_bFileType = bFileType;
    const CmResult rv = m_Filehandle->WriteData(info, pData, dwLength, dwOffset);
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CRequestManager::WriteFileData():WriteData failed5,dwOffset=" << dwOffset
                                                                                          << ", len=" << dwLength);
        ReportStatus(static_cast<DWORD>(rv));
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

// Removes the cache of an online download; in other modes it changes nothing. A second call
// returns at the first test, because the handler is gone by then.
int CRequestManager::DeleteAllFile()
{
    if (!m_Filehandle)
        return CM_OK;
    // Fetched first, because the handler that knows the directory is destroyed before the files
    // are deleted.
    const CCmString strDir = m_Filehandle->GetTempHomeDir();
    if (m_nMode != Mode_Online || !m_bDownload)
        return CM_OK;
    m_Filehandle->Destroy();
    m_Filehandle = nullptr;
    for (const RvnFileInfo1& file : m_CacheFiles) {
        CCmString strPath = strDir;
        // Directory and name are joined as they are, with no separator put between them.
        strPath.append(file.m_strFileName);
        CCacheFileManager::DeleteTempFile(strPath);
    }
    CCacheFileManager::DeleteTempDir(strDir);
    return CM_OK;
}

DWORD CRequestManager::GetFileVersion() const
{
    if (!m_Filehandle) {
        CM_ERROR_TRACE_THIS("CRequestManager::GetFileVersion():m_Filehandle=NULL");
        // Stands for "no version"; callers have to test for it before comparing versions.
        return 0xFFFFFFFF;
    }
    return m_Filehandle->GetFileVersion();
}

DWORD CRequestManager::GetCBTimeStamp() const
{
    if (!m_Filehandle) {
        CM_ERROR_TRACE_THIS("CRequestManager::GetCBTimeStamp():m_Filehandle=NULL");
        return CM_ERROR_FAILURE;
    }
    return m_Filehandle->GetCBTimeStamp();
}

// Builds the 17-byte head for a response with exactly one entry and hands head and data to the
// sink separately, so the data are not copied here. A payload of 8192 bytes is announced with a
// total of 8209. A non-zero result means the response was not taken, and the caller must not count
// the data as sent.
int CRequestManager::SendResponse(BYTE bReqType, WORD wReqNum, BYTE bSessionType, DWORD dwFileID, BYTE bIsEnd,
                                  DWORD dwDataLen, const BYTE* pData)
{
    if (!m_pSink) {
        CM_ERROR_TRACE_THIS("CRequestManager::SendResponse():the Sink==NULL");
        return CM_ERROR_FAILURE;
    }
    // Lives on the stack: a sink that needs the head after OnDataReady returns must copy it.
    BYTE head[REQMGR_RESPONSE_HEAD_LEN];
    WriteByte(head, bReqType);
    WriteWord(head + 1, wReqNum);
    // The entry count is fixed at 1, so a request with several entries is answered by separate
    // responses under the same number.
    WriteDword(head + 3, 1);
    WriteByte(head + 7, bSessionType);
    WriteDword(head + 8, dwFileID);
    WriteByte(head + 12, bIsEnd);
    WriteDword(head + 13, dwDataLen);
    const int rv = m_pSink->OnDataReady(REQMGR_RESPONSE_HEAD_LEN + dwDataLen, head, dwDataLen, pData);
    if (rv != 0) {
        CM_WARNING_TRACE_THIS("CRequestManager::SendResponse(): OnDataReady return "
                              << rv << ",RecordId=" << m_dwRecordID << ",ReqType=" << bReqType << ",ReqNum=" << wReqNum
                              << ",sessionType=" << bSessionType << ",dwDataLen=" << dwDataLen << ",IsEnd=" << bIsEnd);
    }
    return rv;
}

// Results reported this way change nothing; the manager acts on the return values of its handler
// calls.
void CRequestManager::OnFileOpStatus(CCacheFileManager::LinkType, CCacheFileManager::OpType, int32_t) {}

// Owns pData from here on: the buffer is passed to the init or stream handling, or deleted when
// nothing waits for it. Index and static data belong to the init. Raw data are matched first
// against the stream reads under way and then against the telephony heads, which come from
// raw-data files but go with the init data.
void CRequestManager::OnDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo)
{
    BusyGuard busy(*this);
    switch (aDataInfo.m_bFileType) {
    case kFileIndex:
    case kFileStatic:
        OnInitDataReady(pData, dwLength, aDataInfo, false);
        return;
    case kFileRaw:
        break;
    default:
        delete[] pData;
        return;
    }
    // Reads complete in the order they were issued; a stream read earlier in
    // that order than this one will never complete.
    for (size_t i = 0; i < m_ReadOrder.size(); ++i) {
        const StreamRead& r = m_ReadOrder[i];
        // Session, request number and file id must all agree, since one request can have reads
        // under way for several files and sessions.
        if (r.bSession == aDataInfo.m_wDataType && r.wReqNum == aDataInfo.m_wRequestID &&
            r.dwFileID == aDataInfo.m_dwFileID) {
            OnStreamDataReady(pData, dwLength, aDataInfo);
            return;
        }
    }
    for (auto it = m_HeadReads.begin(); it != m_HeadReads.end(); ++it) {
        if (aDataInfo.m_wDataType == APPSVR_PROTOCOLTYPE_TELEPHONY && it->first == aDataInfo.m_wRequestID &&
            it->second == aDataInfo.m_dwFileID) {
            // Erased before the data are passed on, so each noted head read is matched once; the
            // iterator is invalid afterwards, and the return keeps the loop from using it.
            m_HeadReads.erase(it);
            CM_INFO_TRACE_THIS("OnDataReady,handle Telephone as index data,initReqNum = " << aDataInfo.m_wRequestID);
            OnInitDataReady(pData, dwLength, aDataInfo, true);
            return;
        }
    }
    CReqQueue<CStreamReq>* pQueue = FindStreamQueue(static_cast<BYTE>(aDataInfo.m_wDataType));
    // Peeks, so the queue's cursor stays where it is; the record serves the trace alone, and the
    // queue may be missing or empty.
    const CStreamReq* pFirst = pQueue ? pQueue->GetFirst(1) : nullptr;
    CM_ERROR_TRACE_THIS("CRequestManager::OndataReady():the Queue sequence is confuse,Received NUm="
                        << aDataInfo.m_wRequestID << ",currentNum=" << (pFirst ? pFirst->m_wReqNum : 0));
    delete[] pData;
}
