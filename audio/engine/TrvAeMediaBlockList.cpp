// Queue of media blocks read as one byte stream.
#include "audio/engine/TrvAeMediaBlockList.h"

#include "audio/engine/SafeMemLib.h"
#include "audio/engine/TrvAeTrace.h"

namespace {

// Copies dwLen unread bytes of pFrom behind the data of pTo.
AeResult AppendBytes(CTrvAeMediaBlock* pTo, const CTrvAeMediaBlock* pFrom, DWORD dwLen)
{
    // A block with nothing unread counts as appended, so GetDataPtr can meet an empty block while
    // gathering and simply drop it.
    if (dwLen == 0)
        return TRVAE_SUCCESS;
    CM_ASSERTE_RETURN(memcpy_s(pTo->GetWritePtr(), pTo->GetWriteSpace(), pFrom->GetReadPtr(), dwLen) == 0,
                      TRVAE_ERROR_BLOCK_LIMIT);
    return pTo->AdvanceWritePtr(dwLen);
}

}  // namespace

CTrvAeMediaBlockList::CTrvAeMediaBlockList() : m_dwTotalLen(0) {}

CTrvAeMediaBlockList::~CTrvAeMediaBlockList()
{
    CleanList();
}

AeResult CTrvAeMediaBlockList::PushBack(CTrvAeMediaBlock* pMediaBlock)
{
    CM_ASSERTE_RETURN(pMediaBlock, TRVAE_ERROR_MISSING);
    pMediaBlock->AddRef();
    // The unread length is measured once, at this moment. The total stays true only while nobody
    // else moves the block's read or write pointer as it waits in the queue.
    m_dwTotalLen += pMediaBlock->GetLeftLength();
    m_CaptureDataList.push_back(pMediaBlock);
    return TRVAE_SUCCESS;
}

AeResult CTrvAeMediaBlockList::GetDataPtr(const BYTE*& pSrc, DWORD length, CTrvAeMediaBlock*& pMediaBlock)
{
    pSrc = nullptr;
    pMediaBlock = nullptr;
    if (m_dwTotalLen < length)
        return TRVAE_SUCCESS;
    // A request for 0 bytes passes the length test above even when nothing is queued. This guard
    // keeps front() from being called on an empty list.
    TRVAE_ASSERTE_RETURN_NAMED(!m_CaptureDataList.empty(), "(it != m_CaptureDataList.end())", TRVAE_SUCCESS);

    CTrvAeMediaBlock* pHead = m_CaptureDataList.front();
    CM_ASSERTE_RETURN(pHead, TRVAE_ERROR_MISSING);
    const DWORD dwHeadLen = pHead->GetLeftLength();
    if (dwHeadLen >= length) {
        pSrc = pHead->GetReadPtr();
        if (dwHeadLen == length) {
            // The list's reference passes to the caller.
            m_CaptureDataList.pop_front();
        } else {
            // pSrc was taken before this step, so it still points at the bytes being handed out.
            // With 960 bytes unread and 320 wanted, the caller gets the first 320 and the block
            // stays queued with 640. List and caller then share it, hence the extra reference.
            pHead->AdvanceReadPtr(length);
            pHead->AddRef();
        }
        pMediaBlock = pHead;
        m_dwTotalLen -= length;
        return TRVAE_SUCCESS;
    }

    CTrvAeMediaBlock* pDest = nullptr;
    // The result is handed out from the start of the block, so a head that was already partly read
    // cannot serve. Room for the whole length is more than the missing bytes need, so the appends
    // below fit.
    if (pHead->GetReadPtr() == pHead->GetBeginePtr() && pHead->GetWriteSpace() >= length) {
        // The unread head gathers the following bytes behind its own.
        m_CaptureDataList.pop_front();
        pDest = pHead;
    } else {
        // Without a block to gather into, nothing is taken.
        pDest = new (std::nothrow) CTrvAeMediaBlock(length);
        CM_ASSERTE_RETURN(pDest, TRVAE_ERROR_MISSING);
        m_CaptureDataList.pop_front();
        pDest->AddRef();
        const AeResult rv = AppendBytes(pDest, pHead, dwHeadLen);
        pHead->Release();
        if (rv != TRVAE_SUCCESS) {
            pDest->Release();
            // The head has left the list and its bytes are lost, so only its length comes off the
            // total.
            m_dwTotalLen -= dwHeadLen;
            return rv;
        }
    }

    DWORD dwGathered = pDest->GetLeftLength();
    AeResult rv = TRVAE_SUCCESS;
    // For 960 wanted bytes and blocks of 400, 320 and 640, the first two give 720, the third
    // supplies 240 and stays at the front with 400 unread.
    while (rv == TRVAE_SUCCESS && dwGathered < length) {
        if (m_CaptureDataList.empty()) {
            // The total promised more than the blocks hold.
            CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__
                                               << " Assert failed: (it != m_CaptureDataList.end())");
            rv = TRVAE_ERROR_MISSING;
            break;
        }
        CTrvAeMediaBlock* pTmp = m_CaptureDataList.front();
        if (!pTmp) {
            CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: pTmp");
            m_CaptureDataList.pop_front();
            rv = TRVAE_ERROR_MISSING;
            break;
        }
        const DWORD dwNeed = length - dwGathered;
        const DWORD dwHas = pTmp->GetLeftLength();
        // A block that holds exactly the needed bytes takes the other branch and leaves the list,
        // so no used-up block stays at the front.
        if (dwHas > dwNeed) {
            rv = AppendBytes(pDest, pTmp, dwNeed);
            if (rv == TRVAE_SUCCESS)
                pTmp->AdvanceReadPtr(dwNeed);
            dwGathered += dwNeed;
        } else {
            rv = AppendBytes(pDest, pTmp, dwHas);
            m_CaptureDataList.pop_front();
            pTmp->Release();
            dwGathered += dwHas;
        }
    }
    if (rv != TRVAE_SUCCESS) {
        pDest->Release();
        m_dwTotalLen = m_CaptureDataList.empty() ? 0 : m_dwTotalLen - length;
        return rv;
    }
    pSrc = pDest->GetBeginePtr();
    pMediaBlock = pDest;
    m_dwTotalLen -= length;
    return TRVAE_SUCCESS;
}

// Only a head whose read pointer has moved is dropped, so a call on an unread head changes
// nothing. A 960-byte head with 320 bytes read loses its last 640.
AeResult CTrvAeMediaBlockList::AlignFirst()
{
    if (m_CaptureDataList.empty())
        return TRVAE_SUCCESS;
    CTrvAeMediaBlock* pHead = m_CaptureDataList.front();
    if (!pHead || pHead->GetReadPtr() == pHead->GetBeginePtr())
        return TRVAE_SUCCESS;
    m_CaptureDataList.pop_front();
    const DWORD dwRest = pHead->GetLeftLength();
    // The total is unsigned. Stopping at 0 keeps it from wrapping to a huge length that GetDataPtr
    // would believe.
    m_dwTotalLen = m_dwTotalLen > dwRest ? m_dwTotalLen - dwRest : 0;
    pHead->Release();
    return TRVAE_SUCCESS;
}

// Gives up only the list's own references; a block handed out earlier lives on through the
// reference its caller holds.
void CTrvAeMediaBlockList::CleanList()
{
    for (CTrvAeMediaBlock* pBlock : m_CaptureDataList) {
        if (pBlock)
            pBlock->Release();
    }
    m_CaptureDataList.clear();
    m_dwTotalLen = 0;
}
