// The request manager's stream serving: ranges of raw recorded data, checked
// against the known files, queued per session type and answered on the tick.
// Download serving reads each entry in pieces of about 1 MiB and answers
// each piece with one response, the entries of a request in their order; a
// piece ends where a record does, as a response of the whole entry would
// hold only whole records. Paced serving asks an availability sink first
// and sends batches of whole records at a rate set by the session type.
#include <algorithm>
#include <cstring>
#include <new>

#include "common/RvnSessionType.h"
#include "player/provider/PlayFileHandler.h"
#include "player/provider/RequestManager.h"
#include "toolkit/CmLittleEndian.h"
#include "toolkit/CmTrace.h"

namespace {

// Raw records: u32 payload length, u32 time stamp, u16 type, payload.
constexpr DWORD kRawRecordHead = 10;
// A head that claims more than this, or nothing, is no record's: the engine
// believes none of them either.
constexpr DWORD kRawRecordLimit = 0xA00000;
// Entries of the head request that may read or hold a piece at once.
constexpr int kEntriesAhead = 8;

CStreamReq* FindBySerial(CReqQueue<CStreamReq>& aQueue, DWORD dwSerial)
{
    for (CStreamReq* pReq : aQueue.Snapshot())
        if (pReq->m_dwSerial == dwSerial)
            return pReq;
    return nullptr;
}

// The length of the whole records at the front of a piece read from a
// record's start; the record there when it is longer than the piece gives
// 0 and dwNeed, its size. Bytes that hold no record head from the start on
// (damage, which the engine reads past) are taken as they are.
DWORD WholeRecordsIn(const BYTE* pData, DWORD dwLength, DWORD& dwNeed)
{
    dwNeed = 0;
    DWORD dwPos = 0;
    while (dwLength - dwPos >= kRawRecordHead) {
        const DWORD dwPayload = ReadDword(pData + dwPos);
        if (dwPayload == 0 || dwPayload > kRawRecordLimit)
            return dwPos ? dwPos : dwLength;
        const DWORD dwRecord = dwPayload + kRawRecordHead;
        if (dwRecord > dwLength - dwPos) {
            if (dwPos == 0)
                dwNeed = dwRecord;
            return dwPos;
        }
        dwPos += dwRecord;
    }
    return dwPos ? dwPos : dwLength;
}

}  // namespace

int CRequestManager::AppendStreamReq(DWORD dwPduLen, const BYTE* pReqPdu)
{
    if (dwPduLen <= RVN2_REQ_HEAD_LEN) {
        CM_ERROR_TRACE_THIS("CRequestManager::AppendStreamReq():invalid request,PduLen=" << dwPduLen);
        return CM_ERROR_FAILURE;
    }
    const DWORD dwCount = ReadDword(pReqPdu + 3);
    if (dwCount == 0)
        return CM_OK;
    if (RVN2_REQ_HEAD_LEN + uint64_t(RVN2_RAW_REQ_ENTRY_LEN) * dwCount != dwPduLen) {
        CM_ERROR_TRACE_THIS("CRequestManager::AppendStreamReq(): param error,PduLen=" << dwPduLen
                                                                                     << ", dwReqCount=" << dwCount);
        return CM_ERROR_FAILURE;
    }
    const BYTE bReqType = pReqPdu[0];
    const WORD wReqNum = ReadWord(pReqPdu + 1);
    std::vector<CReqQueue<CStreamReq>*> checked;
    for (DWORD i = 0; i < dwCount; ++i) {
        const BYTE* pEntry = pReqPdu + RVN2_REQ_HEAD_LEN + RVN2_RAW_REQ_ENTRY_LEN * i;
        std::unique_ptr<CStreamReq> pReq(new (std::nothrow) CStreamReq(bReqType, wReqNum, pEntry));
        if (!pReq) {
            CM_ERROR_TRACE_THIS("CRequestManager::AppendStreamReq():new Req failed");
            return CM_ERROR_FAILURE;
        }
        pReq->m_dwSerial = ++m_dwNextSerial;

        const tagFileDescriber* pFile = nullptr;
        for (const tagFileDescriber& d : m_FileDesc) {
            if (d.m_dwFileID == pReq->m_dwFileID && d.m_bFileType == kFileRaw) {
                pFile = &d;
                break;
            }
        }
        if (pFile) {
            // A range past the file stops at its end; length 0 is the rest of
            // the file. The end is what the container holds of it: an entry
            // that claims more would have every read through the end fail.
            DWORD dwFileSize = pFile->m_dwDataSize;
            if (m_Filehandle) {
                tagDataInfo info;
                info.m_wDataType = pFile->m_wDataType;
                info.m_dwFileID = pFile->m_dwFileID;
                info.m_bFileType = kFileRaw;
                info.m_dwDataSize = dwFileSize;
                dwFileSize = std::min(dwFileSize, m_Filehandle->StoredLength(info, 0, dwFileSize));
            }
            const DWORD dwAvail = dwFileSize > pReq->m_dwOffset ? dwFileSize - pReq->m_dwOffset : 0;
            if (pReq->m_dwLength == 0) {
                pReq->m_dwLeftLen = dwAvail;
                // The rest of a file the container cut: what is there plays,
                // and the cut is told.
                if (dwFileSize < pFile->m_dwDataSize && pReq->m_dwOffset < pFile->m_dwDataSize) {
                    pReq->m_bCut = 1;
                    NoteMissingData(pReq->m_bSession, pReq->m_dwFileID, pReq->m_dwOffset,
                                    pFile->m_dwDataSize - pReq->m_dwOffset, dwAvail);
                }
            } else if (pReq->m_dwLength > dwAvail) {
                CM_WARNING_TRACE_THIS("CRequestManager::AppendStreamReq(): param error,dwLeftLen="
                                      << pReq->m_dwLength << ",dwOffset=" << pReq->m_dwOffset
                                      << "FileLen=" << pFile->m_dwDataSize);
                pReq->m_dwLeftLen = dwAvail;
                pReq->m_bCut = 1;
                NoteMissingData(pReq->m_bSession, pReq->m_dwFileID, pReq->m_dwOffset, pReq->m_dwLength, dwAvail);
            }
        } else if (pReq->m_dwLength == 0 || pReq->m_dwLength > kCheckedLength) {
            pReq->m_dwLeftLen = 0;
            CM_WARNING_TRACE_THIS("CRequestManager::AppendStreamReq(), not found in m_FileDesc,"
                                  << "FileId = " << pReq->m_dwFileID << ",m_dwLeftLen = " << pReq->m_dwLeftLen);
            NoteMissingData(pReq->m_bSession, pReq->m_dwFileID, pReq->m_dwOffset, pReq->m_dwLength, 0);
        }

        CReqQueue<CStreamReq>* pQueue = nullptr;
        if (pReq->m_bSession != RVN2_SESSION_FINISHED) {
            pQueue = FindStreamQueue(pReq->m_bSession);
            if (!pQueue) {
                pQueue = FindStreamQueue(0xFF);
                if (pQueue)
                    pQueue->m_bSessionType = pReq->m_bSession;
            }
        }
        if (!pQueue) {
            CM_ERROR_TRACE_THIS("CRequestManager::AppendStreamReq(): append error,Req->Session= " << pReq->m_bSession);
            return CM_ERROR_FAILURE;
        }
        if (!m_bDownload && std::find(checked.begin(), checked.end(), pQueue) == checked.end()) {
            // Paced serving: a request number asked for again replaces what
            // earlier requests of that number left queued.
            checked.push_back(pQueue);
            if (pQueue->Search(wReqNum)) {
                CM_WARNING_TRACE_THIS("CRequestManager::AppendStreamReq req " << wReqNum << " is already in req queue");
                pQueue->Modify(wReqNum);
            }
        }
        pQueue->Append(pReq.release());
    }
    return CM_OK;
}

void CRequestManager::HandleStreamQueue()
{
    for (auto& queue : m_StreamQueue) {
        if (queue.IsEmpty())
            continue;
        if (m_bDownload)
            HandleDownloadQueue(queue);
        else
            HandlePacedQueue(queue);
    }
}

int CRequestManager::ReadStreamData(CStreamReq& aReq)
{
    if (aReq.m_dwLeftLen == 0) {
        delete[] aReq.m_pBuffer;
        aReq.m_pBuffer = aReq.m_pCur = nullptr;
        aReq.m_dwDataLen = 0;
        return CM_OK;
    }
    const DWORD dwSize = std::min(aReq.m_dwLeftLen, m_bDownload ? std::max(kStreamPiece, aReq.m_dwPieceLen)
                                                                 : kPacedPiece);
    tagDataInfo info;
    info.m_wDataType = aReq.m_bSession;
    info.m_wRequestID = aReq.m_wReqNum;
    info.m_dwFileID = aReq.m_dwFileID;
    info.m_dwDataSize = dwSize;
    info.m_bFileType = kFileRaw;

    unsigned char* pBuffer = new (std::nothrow) unsigned char[dwSize];
    if (!pBuffer) {
        CM_ERROR_TRACE_THIS("CRequestManager::ReadStreamData():memory alloc failed,ReqNum="
                            << aReq.m_wReqNum << ",dwLeftLen=" << aReq.m_dwLeftLen);
        return CM_ERROR_FAILURE;
    }
    aReq.m_dwPieceLen = 0;
    if (!m_Filehandle) {
        CM_ERROR_TRACE_THIS("CRequestManager::ReadStreamData():Filehandle=NULL");
        delete[] pBuffer;
        ReportStatus(REQMGR_STATUS_NO_FILE_HANDLER);
        // Nothing can be read: the entry is answered empty.
        aReq.m_dwLeftLen = 0;
        return CM_OK;
    }
    aReq.m_bReading = 1;
    m_ReadOrder.push_back({aReq.m_dwSerial, aReq.m_bSession, aReq.m_wReqNum, aReq.m_dwFileID});
    const CmResult rv = m_Filehandle->ReadData(info, pBuffer, aReq.m_dwCurOffset, dwSize);
    if (rv != CM_OK) {
        m_ReadOrder.pop_back();
        delete[] pBuffer;
        aReq.m_bReading = 0;
        CM_ERROR_TRACE_THIS("CRequestManager::ReadStreamData():ReadData failed6,ReqnNum="
                            << aReq.m_wReqNum << ",offset=" << aReq.m_dwCurOffset << ",size=" << dwSize);
        NoteMissingData(aReq.m_bSession, aReq.m_dwFileID, aReq.m_dwCurOffset, aReq.m_dwLeftLen, 0);
        // Answered with an empty response in its turn.
        aReq.m_dwLeftLen = 0;
    }
    return CM_OK;
}

bool CRequestManager::IsLastOfRequest(CReqQueue<CStreamReq>& aQueue, const CStreamReq& aReq) const
{
    // aReq heads its queue; the entries of its request follow it.
    aQueue.GetFirst(0);
    const CStreamReq* pNext = aQueue.GetNext();
    return !pNext || pNext->m_wReqNum != aReq.m_wReqNum;
}

int CRequestManager::SendStreamPiece(CReqQueue<CStreamReq>& aQueue, CStreamReq& aReq)
{
    const BYTE bIsEnd = aReq.m_dwLeftLen == 0 && IsLastOfRequest(aQueue, aReq) ? 1 : 0;
    m_bSendingCut = aReq.m_dwLeftLen == 0 && aReq.m_bCut && aReq.m_dwDataLen;
    const int rv = SendResponse(aReq.m_bReqType, aReq.m_wReqNum, aReq.m_bSession, aReq.m_dwFileID, bIsEnd,
                                aReq.m_dwDataLen, aReq.m_dwDataLen ? aReq.m_pCur : nullptr);
    m_bSendingCut = false;
    if (rv != 0)
        return -1;
    delete[] aReq.m_pBuffer;
    aReq.m_pBuffer = aReq.m_pCur = nullptr;
    aReq.m_dwDataLen = 0;
    if (aReq.m_dwLeftLen == 0) {
        aQueue.Remove(&aReq);
        return 1;
    }
    return 0;
}

void CRequestManager::PumpStreamHead(CReqQueue<CStreamReq>& aQueue)
{
    while (CStreamReq* pReq = aQueue.GetFirst(1)) {
        if (pReq->m_bReading)
            return;
        if (pReq->m_dwDataLen > 0 || pReq->m_dwLeftLen == 0) {
            const int rv = SendStreamPiece(aQueue, *pReq);
            if (rv < 0)
                return;  // refused: sent again on a later tick
            if (rv > 0)
                continue;
        }
        if (ReadStreamData(*pReq) != CM_OK || pReq->m_bReading)
            return;
        // A refused read left nothing to read: the next round answers it.
    }
}

void CRequestManager::HandleDownloadQueue(CReqQueue<CStreamReq>& aQueue)
{
    PumpStreamHead(aQueue);
    // The later entries of the head request read their first piece ahead;
    // each is sent in its turn.
    const std::vector<CStreamReq*> all = aQueue.Snapshot();
    if (all.empty())
        return;
    const WORD wReqNum = all.front()->m_wReqNum;
    int nBusy = 0;
    for (CStreamReq* pReq : all) {
        if (pReq->m_wReqNum != wReqNum)
            break;
        if (pReq->m_bReading || pReq->m_dwDataLen > 0) {
            ++nBusy;
            continue;
        }
        if (pReq == all.front() || pReq->m_dwLeftLen == 0)
            continue;
        if (nBusy >= kEntriesAhead || ReadStreamData(*pReq) != CM_OK)
            break;
        if (pReq->m_bReading)
            ++nBusy;
    }
}

void CRequestManager::OnStreamDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo)
{
    // Reads complete in the order they were issued; those before this one
    // will not complete and are read again.
    StreamRead read{};
    while (!m_ReadOrder.empty()) {
        read = m_ReadOrder.front();
        m_ReadOrder.pop_front();
        if (read.bSession == aDataInfo.m_wDataType && read.wReqNum == aDataInfo.m_wRequestID &&
            read.dwFileID == aDataInfo.m_dwFileID)
            break;
        if (CReqQueue<CStreamReq>* pLost = FindStreamQueue(read.bSession))
            if (CStreamReq* pReq = FindBySerial(*pLost, read.dwSerial))
                pReq->m_bReading = 0;
    }
    CReqQueue<CStreamReq>* pQueue = FindStreamQueue(read.bSession);
    CStreamReq* pReq = pQueue ? FindBySerial(*pQueue, read.dwSerial) : nullptr;
    if (!pReq) {
        // The entry was cancelled while its read ran.
        CM_INFO_TRACE_THIS("CRequestManager::OndataReady(): no entry for ReqNum=" << aDataInfo.m_wRequestID);
        delete[] pData;
        return;
    }
    pReq->m_bReading = 0;
    if (!m_bDownload) {
        OnRawDataReady(pData, dwLength, aDataInfo, *pReq);
        return;
    }
    if (aDataInfo.m_dwDataSize == dwLength) {
        // A piece that ends inside a record is answered up to that record,
        // which the next piece reads from its start: the engine reads each
        // response on its own. Telephony's bytes are no records.
        if (dwLength < pReq->m_dwLeftLen && pReq->m_bSession != APPSVR_PROTOCOLTYPE_TELEPHONY)
            dwLength = WholeRecordsIn(pData, dwLength, pReq->m_dwPieceLen);
        pReq->m_dwLeftLen -= dwLength;
        pReq->m_dwCurOffset += dwLength;
    } else {
        CM_ERROR_TRACE_THIS("CRequestManager::OnClientRawDataReady():cann't read all data"
                            << ",aDataInfo.m_dwDataSize=" << aDataInfo.m_dwDataSize << ",dwLen=" << dwLength);
        NoteMissingData(pReq->m_bSession, pReq->m_dwFileID, pReq->m_dwCurOffset, pReq->m_dwLeftLen, dwLength);
        pReq->m_dwLeftLen = 0;
        pReq->m_bCut = 1;
    }
    delete[] pReq->m_pBuffer;
    pReq->m_pBuffer = pReq->m_pCur = dwLength ? pData : nullptr;
    pReq->m_dwDataLen = dwLength;
    if (!dwLength)
        delete[] pData;
    if (pQueue->GetFirst(1) == pReq)
        PumpStreamHead(*pQueue);
}

// Paced serving.

int CRequestManager::GetDisposeNum(BYTE bSession)
{
    switch (bSession) {
    case APPSVR_PROTOCOLTYPE_APPSHARE:
        return 5;
    case APPSVR_PROTOCOLTYPE_DOCSHARE:
        return 100;
    case APPSVR_PROTOCOLTYPE_AUDIO:
        return 2;
    default:
        return 3;
    }
}

void CRequestManager::HandlePacedQueue(CReqQueue<CStreamReq>& aQueue)
{
    CStreamReq* pReq = aQueue.GetFirst(1);
    if (!pReq)
        return;
    if (pReq->m_dwLeftLen == 0)
        pReq->m_bDataReady = 1;
    if (!pReq->m_bDataReady && m_pDataRequestSink) {
        if (m_pDataRequestSink->CheckData(pReq->m_dwFileID, kFileRaw, pReq->m_dwCurOffset, pReq->m_dwLeftLen, 0) ==
            0) {
            pReq->m_bDataReady = 1;
        } else {
            if (!pReq->m_bDataRequested) {
                pReq->m_bDataRequested = 1;
                m_pDataRequestSink->RequestData(pReq->m_dwFileID, kFileRaw, pReq->m_dwCurOffset, pReq->m_dwLeftLen);
            }
            return;
        }
    }
    if (HandleStreamReq(*pReq) == 0 && !pReq->m_bReading && pReq->m_dwLeftLen == 0 && pReq->m_dwDataLen == 0)
        aQueue.Remove(pReq);
}

int CRequestManager::HandleStreamReq(CStreamReq& aReq)
{
    const int nMax = GetDisposeNum(aReq.m_bSession);
    if (aReq.m_bReading)
        return CM_OK;
    if (aReq.m_dwDataLen > 0) {
        DWORD dwConsumed = 0;
        const int nSent = aReq.m_bSession == APPSVR_PROTOCOLTYPE_TELEPHONY
                              ? SendNTelphonePacket(nMax, aReq, dwConsumed)
                              : SendNValidPacket(nMax, aReq, dwConsumed);
        aReq.m_pCur += dwConsumed;
        aReq.m_dwDataLen -= dwConsumed;
        if (nSent < nMax) {
            // The buffer ran short.
            if (aReq.m_dwLeftLen == 0) {
                delete[] aReq.m_pBuffer;
                aReq.m_pBuffer = aReq.m_pCur = nullptr;
                aReq.m_dwDataLen = 0;
            } else {
                ReadStreamData(aReq);
            }
        }
        return CM_OK;
    }
    delete[] aReq.m_pBuffer;
    aReq.m_pBuffer = aReq.m_pCur = nullptr;
    if (aReq.m_dwLeftLen > 0) {
        ReadStreamData(aReq);
        // A refused read leaves nothing to read: it is answered below.
        if (aReq.m_bReading || aReq.m_dwLeftLen > 0)
            return CM_OK;
    }
    const int rv = SendResponse(aReq.m_bReqType, aReq.m_wReqNum, aReq.m_bSession, aReq.m_dwFileID, 1, 0, nullptr);
    if (rv != 0)
        CM_WARNING_TRACE_THIS("CRequestManager::HandleStreamReq(): SendResponse error");
    return rv;
}

int CRequestManager::SendNValidPacket(int nMax, CStreamReq& aReq, DWORD& dwConsumed)
{
    const BYTE* pData = aReq.m_pCur;
    const DWORD dwLength = aReq.m_dwDataLen;
    int nCount = 0;
    DWORD dwBatchStart = 0;
    DWORD dwBatchLen = 0;
    dwConsumed = 0;
    while (nCount < nMax) {
        const DWORD dwPos = dwBatchStart + dwBatchLen;
        const DWORD dwLeft = dwLength - dwPos;
        DWORD dwRecord = 0;
        if (dwLeft >= 4) {
            const uint64_t llSize = uint64_t(ReadDword(pData + dwPos)) + kRawRecordHead;
            if (llSize <= dwLeft)
                dwRecord = static_cast<DWORD>(llSize);
        }
        if (dwRecord) {
            if (dwBatchLen == 0 || uint64_t(dwBatchLen) + dwRecord <= kBatchLimit) {
                dwBatchLen += dwRecord;
                continue;
            }
            if (SendResponse(aReq.m_bReqType, aReq.m_wReqNum, aReq.m_bSession, aReq.m_dwFileID, 0, dwBatchLen,
                             pData + dwBatchStart) != 0) {
                CM_WARNING_TRACE_THIS("CRequestManager::SendNValidPacket(): SendResponse error");
                return nMax;
            }
            ++nCount;
            dwBatchStart += dwBatchLen;
            dwBatchLen = 0;
            dwConsumed = dwBatchStart;
            continue;
        }
        // The buffered data ran out.
        const BYTE bIsEnd = aReq.m_dwLeftLen == 0 ? 1 : 0;
        if (dwBatchLen == 0 && !bIsEnd)
            return nCount;
        if (SendResponse(aReq.m_bReqType, aReq.m_wReqNum, aReq.m_bSession, aReq.m_dwFileID, bIsEnd, dwBatchLen,
                         dwBatchLen ? pData + dwBatchStart : nullptr) != 0) {
            CM_WARNING_TRACE_THIS("CRequestManager::SendNValidPacket(): SendResponse error");
            return nMax;
        }
        // At the end the bytes of a record cut short are dropped; otherwise
        // they wait for the rest of their record.
        dwConsumed = bIsEnd ? dwLength : dwBatchStart + dwBatchLen;
        return nCount;
    }
    return nCount;
}

int CRequestManager::SendNTelphonePacket(int nMax, CStreamReq& aReq, DWORD& dwConsumed)
{
    const DWORD dwLength = aReq.m_dwDataLen;
    int nCount = 0;
    dwConsumed = 0;
    while (nCount < nMax) {
        const DWORD dwLeft = dwLength - dwConsumed;
        if (dwLeft == 0 && aReq.m_dwLeftLen > 0)
            return nCount;
        const DWORD dwSend = std::min(dwLeft, kBatchLimit);
        const BYTE bIsEnd = aReq.m_dwLeftLen == 0 && dwSend == dwLeft ? 1 : 0;
        if (SendResponse(aReq.m_bReqType, aReq.m_wReqNum, aReq.m_bSession, aReq.m_dwFileID, bIsEnd, dwSend,
                         dwSend ? aReq.m_pCur + dwConsumed : nullptr) != 0) {
            CM_WARNING_TRACE_THIS("CRequestManager::SendNTelphonePacket(): SendResponse error");
            return nMax;
        }
        dwConsumed += dwSend;
        if (dwLeft == 0)
            return nMax;  // the closing empty response
        if (dwSend < kBatchLimit)
            return nCount;
        ++nCount;
        if (bIsEnd)
            return nMax;
    }
    return nCount;
}

void CRequestManager::OnRawDataReady(unsigned char* pData, DWORD dwLength, const tagDataInfo& aDataInfo,
                                     CStreamReq& aReq)
{
    const DWORD dwOldLeft = aReq.m_dwLeftLen;
    const DWORD dwOldOffset = aReq.m_dwCurOffset;
    if (aDataInfo.m_dwDataSize == dwLength) {
        aReq.m_dwLeftLen -= dwLength;
        aReq.m_dwCurOffset += dwLength;
    } else {
        CM_ERROR_TRACE_THIS("CRequestManager::OnRawdataReady():cann't read all data,"
                            << "aDataInfo.m_dwDataSize=" << aDataInfo.m_dwDataSize << ",dwLen=" << dwLength);
        aReq.m_dwLeftLen = 0;
    }
    if (aReq.m_dwDataLen > 0) {
        CM_WARNING_TRACE_THIS("CRequestManager::OnRawDataReady(): there is some data left when received new data,len="
                              << aReq.m_dwDataLen);
        const uint64_t llSize = uint64_t(aReq.m_dwDataLen) + dwLength;
        unsigned char* pJoined = llSize <= 0xFFFFFFFFu ? new (std::nothrow) unsigned char[llSize] : nullptr;
        if (!pJoined) {
            CM_ERROR_TRACE_THIS("CRequestManager::OnRawDataReady():memory alloc failed, size=" << llSize);
            aReq.m_dwLeftLen = dwOldLeft;
            aReq.m_dwCurOffset = dwOldOffset;
            delete[] pData;
            return;
        }
        std::memcpy(pJoined, aReq.m_pCur, aReq.m_dwDataLen);
        if (dwLength)
            std::memcpy(pJoined + aReq.m_dwDataLen, pData, dwLength);
        delete[] aReq.m_pBuffer;
        delete[] pData;
        aReq.m_pBuffer = aReq.m_pCur = pJoined;
        aReq.m_dwDataLen = static_cast<DWORD>(llSize);
        return;
    }
    delete[] aReq.m_pBuffer;
    aReq.m_pBuffer = aReq.m_pCur = nullptr;
    if (dwLength == 0) {
        CM_ERROR_TRACE_THIS("CRequestManager::OnRawDataReady()3:read an invalid packet from CacheFile");
        delete[] pData;
        aReq.m_dwLeftLen = 0;
        aReq.m_dwDataLen = 0;
        return;
    }
    aReq.m_pBuffer = aReq.m_pCur = pData;
    aReq.m_dwDataLen = dwLength;
}
