// The request manager's init data: the index and static data of every
// recorded session and the head of every telephony file, read once an init
// request is kept and the files are known, sent in batches of whole records
// on the tick, closed by the init-finished response. Also the repair of
// damaged index and static records.
#include <algorithm>
#include <cstring>
#include <new>

#include "common/RvnSessionType.h"
#include "player/provider/PlayFileHandler.h"
#include "player/provider/RequestManager.h"
#include "toolkit/CmLittleEndian.h"
#include "toolkit/CmTrace.h"

namespace {

// Static records: u32 payload length, u32 time stamp, u16 type, payload.
constexpr DWORD kStaticRecordHead = 10;
constexpr WORD kPrivateRecord = 0x0002;
// Index records: u32 size of the whole record, u32 data offset, u16 info,
// u32 time stamp, then the tag.
constexpr DWORD kIndexRecordHead = 14;
// How many record heads a search for the records after a damaged span may
// read: a long file of small records is not searched to its end.
constexpr DWORD kRepairSteps = 1u << 22;

// The size of the record at dwPos, or 0 where no record fits.
DWORD RecordSizeAt(bool bIndex, const BYTE* pData, DWORD dwPos, DWORD dwLength)
{
    const DWORD dwLeft = dwLength - dwPos;
    if (dwLeft < (bIndex ? kIndexRecordHead : kStaticRecordHead))
        return 0;
    const uint64_t llSize = bIndex ? uint64_t(ReadDword(pData + dwPos))
                                   : uint64_t(ReadDword(pData + dwPos)) + kStaticRecordHead;
    if (llSize > dwLeft || (bIndex && llSize < kIndexRecordHead))
        return 0;
    return static_cast<DWORD>(llSize);
}

DWORD RecordTimeAt(bool bIndex, const BYTE* pData, DWORD dwPos)
{
    return ReadDword(pData + dwPos + (bIndex ? 10 : 4));
}

// Whether the records from dwPos follow one another exactly to the end, in
// the order of their time stamps (a recording writes them as they come), the
// first not older than dwAfter; each head read counts against dwSteps.
bool ChainsToEnd(bool bIndex, const BYTE* pData, DWORD dwPos, DWORD dwLength, DWORD dwAfter, DWORD& dwSteps)
{
    DWORD dwTime = dwAfter;
    while (dwPos < dwLength) {
        if (dwSteps == 0)
            return false;
        --dwSteps;
        const DWORD dwSize = RecordSizeAt(bIndex, pData, dwPos, dwLength);
        if (dwSize == 0 || RecordTimeAt(bIndex, pData, dwPos) < dwTime)
            return false;
        dwTime = RecordTimeAt(bIndex, pData, dwPos);
        dwPos += dwSize;
    }
    return true;
}

}  // namespace

DWORD CRequestManager::RepairRecords(bool bIndex, BYTE* pData, DWORD dwLength, RecordRepair& aRepair)
{
    aRepair = RecordRepair();
    if (!pData)
        return 0;
    DWORD dwSteps = kRepairSteps;
    DWORD dwRead = 0;
    DWORD dwKept = 0;
    DWORD dwLastTime = 0;
    while (dwRead < dwLength) {
        const DWORD dwSize = RecordSizeAt(bIndex, pData, dwRead, dwLength);
        if (dwSize) {
            if (dwKept != dwRead)
                std::memmove(pData + dwKept, pData + dwRead, dwSize);
            dwLastTime = RecordTimeAt(bIndex, pData, dwKept);
            dwKept += dwSize;
            dwRead += dwSize;
            continue;
        }
        // A broken head: the records go on at the first later place from
        // which whole records in time order reach exactly the end. None:
        // the rest is lost.
        DWORD dwNext = dwRead + 1;
        for (; dwNext < dwLength && dwSteps; ++dwNext)
            if (ChainsToEnd(bIndex, pData, dwNext, dwLength, dwLastTime, dwSteps))
                break;
        if (dwNext >= dwLength || !dwSteps)
            dwNext = dwLength;
        if (!aRepair.dwSkipped)
            aRepair.dwFirstAt = dwRead;
        aRepair.dwSkipped += dwNext - dwRead;
        aRepair.bTail = dwNext == dwLength;
        dwRead = dwNext;
    }
    return dwKept;
}

int CRequestManager::ReadLocalStatic()
{
    return StartInitReads(false);
}

int CRequestManager::ReadOnlineStatic()
{
    return StartInitReads(true);
}

int CRequestManager::StartInitReads(bool bOnline)
{
    const char* pszWho = bOnline ? "CRequestManager::ReadOnlineStatic()" : "CRequestManager::ReadLocalStatic()";
    if (m_bStreamReady) {
        CM_ERROR_TRACE_THIS(pszWho << ":read anothe time");
        return CM_OK;
    }

    std::vector<FileRef> files;
    if (bOnline) {
        if (m_FileList)
            for (const RvnFileInfo1& f : *m_FileList)
                files.push_back({&f.m_Describer, &f.m_strFileName});
    } else {
        for (const tagFileDescriber& d : m_FileDesc)
            files.push_back({&d, nullptr});
    }

    const WORD wReqNum = m_pStaticReq ? m_pStaticReq->m_wReqNum : m_wInitReqNum;
    std::vector<InitRead> plan;
    auto addRead = [&](const FileRef& f, WORD wDataType, BYTE bFileType, DWORD dwOffset, DWORD dwSize,
                       WORD* pCounter) {
        InitRead r;
        r.info.m_wDataType = wDataType;
        r.info.m_wRequestID = wReqNum;
        r.info.m_dwFileID = f.pDescriber->m_dwFileID;
        r.info.m_dwDataSize = dwSize;
        r.info.m_bFileType = bFileType;
        r.dwOffset = dwOffset;
        r.pName = f.pName;
        r.pDescriber = f.pDescriber;
        r.pCounter = pCounter;
        plan.push_back(r);
    };

    // Telephony heads: the first bytes of the file, its header included.
    for (const FileRef& f : files) {
        if (f.pDescriber->m_wDataType != APPSVR_PROTOCOLTYPE_TELEPHONY)
            continue;
        const DWORD dwSize = std::min(f.pDescriber->m_dwDataSize, kTelephonyHeadLen);
        if (dwSize == 0) {
            CM_WARNING_TRACE_THIS(pszWho << ":dataInfo.m_dwDataSize is " << dwSize);
            continue;
        }
        ++m_wIndexPending;
        addRead(f, APPSVR_PROTOCOLTYPE_TELEPHONY, kFileRaw, 0, dwSize, &m_wIndexPending);
    }

    CM_INFO_TRACE_THIS(pszWho << (bOnline ? ",m_FileList info: " : ",m_FileDesc info: "));
    for (const FileRef& f : files) {
        const tagFileDescriber& d = *f.pDescriber;
        // The online list's labels are padded to one width.
        if (bOnline)
            CM_INFO_TRACE_THIS("m_wDataType  = " << d.m_wDataType << ",m_bFileType  = " << d.m_bFileType
                                                 << ",m_dwFileID   = " << d.m_dwFileID
                                                 << ",m_dwDataSize = " << d.m_dwDataSize);
        else
            CM_INFO_TRACE_THIS("m_wDataType = " << d.m_wDataType << ",m_bFileType = " << d.m_bFileType
                                                << ",m_dwFileID = " << d.m_dwFileID
                                                << ",m_dwDataSize = " << d.m_dwDataSize);
        if (d.m_bFileType & kFileIndex)
            ++m_wIndexPending;
        else if (d.m_bFileType & kFileStatic)
            ++m_wStaticPending;
    }
    m_bInitActive = 1;
    NoteMissingIndexes(files);

    // Static data, then index data: everything after the file header.
    for (int pass = 0; pass < 2; ++pass) {
        const bool bIndex = pass == 1;
        WORD* pCounter = bIndex ? &m_wIndexPending : &m_wStaticPending;
        for (const FileRef& f : files) {
            const BYTE bType = f.pDescriber->m_bFileType;
            if (bIndex ? !(bType & kFileIndex) : ((bType & kFileIndex) || !(bType & kFileStatic)))
                continue;
            const DWORD dwFileSize = f.pDescriber->m_dwDataSize;
            const DWORD dwSize = dwFileSize > kFileHeaderLen ? dwFileSize - kFileHeaderLen : 0;
            if (dwSize == 0) {
                --*pCounter;
                CM_WARNING_TRACE_THIS(pszWho << ":dataInfo.m_dwDataSize is " << dwSize);
                // A session's index without records leaves the whole session
                // out: the user hears of it.
                if (bIndex)
                    NoteProblem(f.pDescriber->m_dwFileID, kFileIndex, kProblemMissing,
                                FileText(f.pDescriber->m_wDataType, f.pDescriber->m_dwFileID, true) +
                                    " holds no records, so nothing of the " +
                                    DataName(f.pDescriber->m_wDataType) + " can be played.");
                continue;
            }
            addRead(f, f.pDescriber->m_wDataType, bIndex ? kFileIndex : kFileStatic, kFileHeaderLen, dwSize,
                    pCounter);
        }
    }

    int result = CM_OK;
    for (size_t i = 0; i < plan.size(); ++i) {
        const InitRead& r = plan[i];
        CmResult rv = CM_OK;
        // A container that holds less than its entry claims gives what it
        // holds (told as cut short or missing), never a buffer of the claim.
        const DWORD dwHeld = m_Filehandle ? m_Filehandle->StoredLength(r.info, r.dwOffset, r.info.m_dwDataSize)
                                          : r.info.m_dwDataSize;
        if (dwHeld == 0 && m_Filehandle) {
            OnInitDataReady(nullptr, 0, r.info, r.info.m_bFileType == kFileRaw);
            continue;
        }
        unsigned char* pBuffer = new (std::nothrow) unsigned char[dwHeld];
        if (!pBuffer) {
            CM_ERROR_TRACE_THIS(pszWho << ":memory alloc failed");
            rv = CM_ERROR_FAILURE;
        } else if (!m_Filehandle) {
            // Online, the lines of the static and index files spell the
            // function their own way.
            if (bOnline && r.info.m_bFileType != kFileRaw)
                CM_ERROR_TRACE_THIS("CRequestManager::ReadOnLineStatic():Filehandle=NULL");
            else
                CM_ERROR_TRACE_THIS(pszWho << ":Filehandle=NULL");
            rv = CM_ERROR_FAILURE;
        } else if (r.pName && (rv = m_Filehandle->OpenRecordFile(*r.pName, *r.pDescriber, 0)) != CM_OK) {
            if (r.info.m_bFileType == kFileStatic)
                CM_ERROR_TRACE_THIS("CRequestManager::ReadOnlineStatic() OpenRecordFile failed4,fileName=" << *r.pName);
            else
                CM_ERROR_TRACE_THIS("CRequestManager::ReadonlineStatic():OpenRecordFile failed1,fileName=" << *r.pName);
            ReportStatus(static_cast<DWORD>(rv));
        } else {
            const bool bHead = r.info.m_bFileType == kFileRaw;
            if (bHead)
                m_HeadReads.emplace_back(r.info.m_wRequestID, r.info.m_dwFileID);
            rv = m_Filehandle->ReadData(r.info, pBuffer, r.dwOffset, dwHeld);
            if (rv == CM_OK)
                continue;
            if (bHead)
                m_HeadReads.pop_back();
            CM_ERROR_TRACE_THIS(pszWho << ": ReadData failed,dataInfo m_wRequestID="
                                       << r.info.m_wRequestID << "m_bFileType=" << r.info.m_bFileType
                                       << "m_dwDataSize=" << r.info.m_dwDataSize << "m_wDataType="
                                       << r.info.m_wDataType << "m_dwFileID=" << r.info.m_dwFileID);
            ReportStatus(static_cast<DWORD>(rv));
        }
        delete[] pBuffer;
        // What cannot be read is not waited for: the reads under way finish
        // the init without it.
        for (size_t j = i; j < plan.size(); ++j)
            --*plan[j].pCounter;
        result = CM_ERROR_FAILURE;
        break;
    }
    if (m_wIndexPending == 0 && m_wStaticPending == 0)
        SendInitFinished();
    return result;
}

void CRequestManager::NoteMissingIndexes(const std::vector<FileRef>& files)
{
    // Telephony has no index: its file heads stand in for one.
    // The documents' index of a recording's first sequence has their data
    // type as its file id.
    constexpr DWORD kDocumentIndexFileID = APPSVR_PROTOCOLTYPE_DOCSHARE;
    std::set<WORD> indexed;
    for (const FileRef& f : files)
        if (f.pDescriber->m_bFileType & kFileIndex)
            indexed.insert(f.pDescriber->m_wDataType);
    std::set<WORD> told;
    for (const FileRef& f : files) {
        const tagFileDescriber& d = *f.pDescriber;
        if (!(d.m_bFileType & kFileRaw) || (d.m_bFileType & kFileIndex) ||
            d.m_wDataType == APPSVR_PROTOCOLTYPE_TELEPHONY || indexed.count(d.m_wDataType) ||
            !told.insert(d.m_wDataType).second)
            continue;
        NoteProblem(d.m_dwFileID, kFileIndex, kProblemMissing,
                    FileText(d.m_wDataType, d.m_dwFileID, true) + " is missing from the recording, so nothing of the " +
                        DataName(d.m_wDataType) + " can be played.");
    }
    // The shared documents' own index names their pages; without it their
    // cache is of no use.
    for (const FileRef& f : files) {
        if (f.pDescriber->m_wDataType != APPSVR_PROTOCOLTYPE_RVN2_CACHE || indexed.count(APPSVR_PROTOCOLTYPE_DOCSHARE))
            continue;
        NoteProblem(kDocumentIndexFileID, kFileIndex, kProblemMissing,
                    "The index of the shared documents is missing from the recording" +
                        (m_strContainer.empty() ? std::string() : " " + ContainerName()) +
                        ", so the shared documents cannot be shown.");
        break;
    }
}

void CRequestManager::OnInitDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo, bool bHead)
{
    const BYTE bFileType = bHead ? kFileRaw : aDataInfo.m_bFileType;
    const bool bStatic = bFileType == kFileStatic;
    CInitInfo* pInfo = new (std::nothrow)
        CInitInfo(bStatic ? RVN2_PLAY_DATA_STATIC : RVN2_PLAY_DATA_INDEX, aDataInfo.m_wRequestID);
    if (!pInfo) {
        CM_ERROR_TRACE_THIS("CRequestManager::OnDataReady():new CInitInfo failed");
        delete[] pData;
        // Lost data are not waited for.
        WORD& wCounter = bStatic ? m_wStaticPending : m_wIndexPending;
        if (wCounter)
            --wCounter;
        return;
    }
    if (!pData)
        dwLength = 0;
    if (!bHead) {
        const std::string file = FileText(aDataInfo.m_wDataType, aDataInfo.m_dwFileID, !bStatic);
        auto note = [&](ProblemCause eCause, const std::string& text) {
            NoteProblem(aDataInfo.m_dwFileID, bFileType, eCause, file + text);
        };
        const DWORD dwAsked = aDataInfo.m_dwDataSize;
        if (dwLength == 0 && dwAsked)
            note(kProblemMissing, " is missing: none of its " + std::to_string(dwAsked) +
                                      " bytes are there, so nothing it holds can be played.");
        else if (dwLength < dwAsked)
            note(kProblemMissing, " is cut short: only " + std::to_string(dwLength) + " of its " +
                                      std::to_string(dwAsked) +
                                      " bytes are there. What they hold plays; the rest is missing.");
        RecordRepair repair;
        const DWORD dwGot = dwLength;
        dwLength = RepairRecords(!bStatic, pData, dwLength, repair);
        // A file cut short ends in a record cut short: that is the cut,
        // already told.
        if (dwGot < dwAsked && repair.bTail && repair.dwFirstAt + repair.dwSkipped == dwGot)
            repair = RecordRepair();
        if (repair.dwSkipped && dwLength == 0)
            note(kProblemDamaged, " is damaged: none of its " + std::to_string(dwGot) +
                                      " bytes after its header hold whole records, so nothing of the " +
                                      DataName(aDataInfo.m_wDataType) + " can be played.");
        else if (repair.dwSkipped)
            note(kProblemDamaged, " is damaged: " + std::to_string(repair.dwSkipped) + " bytes from byte " +
                                      std::to_string(kFileHeaderLen + repair.dwFirstAt) +
                                      (repair.bTail ? " to its end" : "") +
                                      " do not hold whole records and are left out. The rest plays.");
    }
    if (bStatic) {
        DWORD dwMisplaced = 0;
        dwLength = RemovePrivate(dwLength, pData, &dwMisplaced);
        if (dwMisplaced)
            NoteProblem(aDataInfo.m_dwFileID, bFileType, kProblemDamaged,
                        FileText(aDataInfo.m_wDataType, aDataInfo.m_dwFileID, false) +
                            " is damaged: the head of a record at byte " +
                            std::to_string(kFileHeaderLen + dwMisplaced - 1) +
                            " is out of time order and the record is left out. The rest plays.");
    }
    pInfo->m_bSession = static_cast<BYTE>(aDataInfo.m_wDataType);
    pInfo->m_dwFileID = aDataInfo.m_dwFileID;
    pInfo->m_bFileType = bFileType;
    pInfo->m_pBuffer = pData;
    pInfo->m_pCur = pData;
    pInfo->m_dwDataLen = dwLength;
    m_InitQueue.Append(pInfo);
}

DWORD CRequestManager::RemovePrivate(DWORD dwLength, BYTE* pData, DWORD* pdwMisplacedAt)
{
    if (pdwMisplacedAt)
        *pdwMisplacedAt = 0;
    if (!pData)
        return 0;
    auto sizeAt = [&](DWORD dwAt) -> DWORD {
        if (dwLength - dwAt < kStaticRecordHead)
            return 0;
        const uint64_t llSize = uint64_t(ReadDword(pData + dwAt)) + kStaticRecordHead;
        return llSize > dwLength - dwAt ? 0 : static_cast<DWORD>(llSize);
    };
    DWORD dwRead = 0;
    DWORD dwKept = 0;
    DWORD dwPrevTime = 0;
    while (const DWORD dwSize = sizeAt(dwRead)) {
        const DWORD dwTime = ReadDword(pData + dwRead + 4);
        if (!(ReadWord(pData + dwRead + 8) & kPrivateRecord)) {
            if (dwKept != dwRead)
                std::memmove(pData + dwKept, pData + dwRead, dwSize);
            dwKept += dwSize;
        } else if (pdwMisplacedAt && !*pdwMisplacedAt) {
            // Records are written in time order: a private one out of that
            // order is a damaged head (its type word too, perhaps), whose
            // record may well not have been private at all.
            const DWORD dwNext = sizeAt(dwRead + dwSize) ? dwRead + dwSize : 0;
            if (dwTime < dwPrevTime || (dwNext && dwTime > ReadDword(pData + dwNext + 4)))
                *pdwMisplacedAt = dwRead + 1;
        }
        dwPrevTime = dwTime;
        dwRead += dwSize;
    }
    return dwKept;
}

DWORD CRequestManager::SendRecordBatches(bool bIndex, WORD wReqNum, BYTE bSession, DWORD dwFileID, DWORD dwLength,
                                         const BYTE* pData, bool& bComplete)
{
    const BYTE bType = bIndex ? RVN2_PLAY_DATA_INDEX : RVN2_PLAY_DATA_STATIC;
    const char* pszError = bIndex ? "CRequestManager::SendIndexPacket(): SendResponse error"
                                  : "CRequestManager::SendStaticPacket(): SendResponse error";
    bComplete = false;
    if (!pData)
        dwLength = 0;

    // The size of the record at dwPos, or 0 where the walk ends.
    auto recordAt = [&](DWORD dwPos) -> DWORD {
        const DWORD dwLeft = dwLength - dwPos;
        if (bIndex) {
            if (dwLeft < 4)
                return 0;
            const DWORD dwSize = ReadDword(pData + dwPos);
            return dwSize <= dwLeft ? dwSize : 0;
        }
        if (dwLeft < kStaticRecordHead)
            return 0;
        const uint64_t llSize = uint64_t(ReadDword(pData + dwPos)) + kStaticRecordHead;
        return llSize <= dwLeft ? static_cast<DWORD>(llSize) : 0;
    };

    DWORD dwBatchStart = 0;
    DWORD dwBatchLen = 0;
    for (;;) {
        const DWORD dwPos = dwBatchStart + dwBatchLen;
        const DWORD dwRecord = recordAt(dwPos);
        if (dwRecord == 0)
            break;
        if (uint64_t(dwBatchLen) + dwRecord <= kBatchLimit) {
            dwBatchLen += dwRecord;
            continue;
        }
        // The batch is full: send it, or this record alone when it is larger
        // than a batch.
        const DWORD dwSendLen = dwBatchLen ? dwBatchLen : dwRecord;
        const BYTE bIsEnd = dwBatchStart + dwSendLen == dwLength ? 1 : 0;
        if (SendResponse(bType, wReqNum, bSession, dwFileID, bIsEnd, dwSendLen, pData + dwBatchStart) != 0) {
            CM_WARNING_TRACE_THIS(pszError);
            return dwBatchStart;
        }
        dwBatchStart += dwSendLen;
        dwBatchLen = 0;
        if (bIsEnd) {
            bComplete = true;
            return dwLength;
        }
    }
    // The walk ended: what is gathered closes the data; bytes of a record cut
    // short are dropped.
    if (SendResponse(bType, wReqNum, bSession, dwFileID, 1, dwBatchLen, dwBatchLen ? pData + dwBatchStart : nullptr) !=
        0) {
        CM_WARNING_TRACE_THIS(pszError);
        return dwBatchStart;
    }
    bComplete = true;
    return dwLength;
}

void CRequestManager::HandleInitQueue()
{
    while (CInitInfo* pInfo = m_InitQueue.GetFirst(1)) {
        if (pInfo->m_bFileType == kFileRaw) {
            // A telephony head goes whole.
            if (SendResponse(pInfo->m_bReqType, pInfo->m_wReqNum, pInfo->m_bSession, pInfo->m_dwFileID, 1,
                             pInfo->m_dwDataLen, pInfo->m_pCur) != 0) {
                CM_WARNING_TRACE_THIS("CRequestManager::HandleInitQueue(): SendResponse error");
                return;
            }
            m_InitQueue.RemoveFirst();
            if (m_wIndexPending)
                --m_wIndexPending;
            continue;
        }
        if (pInfo->m_bFileType == kFileIndex || pInfo->m_bFileType == kFileStatic) {
            const bool bIndex = pInfo->m_bFileType == kFileIndex;
            bool bComplete = false;
            const DWORD dwUsed = SendRecordBatches(bIndex, pInfo->m_wReqNum, pInfo->m_bSession, pInfo->m_dwFileID,
                                                   pInfo->m_dwDataLen, pInfo->m_pCur, bComplete);
            pInfo->m_pCur += dwUsed;
            pInfo->m_dwDataLen -= dwUsed;
            if (!bComplete)
                return;
            m_InitQueue.RemoveFirst();
            WORD& wCounter = bIndex ? m_wIndexPending : m_wStaticPending;
            if (wCounter)
                --wCounter;
            continue;
        }
        m_InitQueue.RemoveFirst();
    }
    if (m_wIndexPending == 0 && m_wStaticPending == 0)
        SendInitFinished();
}

void CRequestManager::SendInitFinished()
{
    CM_INFO_TRACE_THIS("CRequestManger::SendInitFinished(),RecordId=" << m_dwRecordID);
    if (m_bStreamReady)
        return;
    const BYTE bFinished = RVN2_PLAY_DATA_INIT;
    if (!m_pSink || m_pSink->OnDataReady(1, &bFinished) != 0) {
        CM_ERROR_TRACE_THIS("CRequestManager::SendInitFinished(): OnDataReady error");
        return;
    }
    m_pStaticReq.reset();
    m_bStreamReady = 1;
}
