// The provider's list of the engine's outstanding online raw-data requests.
#include <memory>
#include <new>

#include "player/provider/RvnProvider.h"
#include "toolkit/CmByteStream.h"
#include "toolkit/CmTrace.h"

namespace {

// The stall cancel names the request's entries in a one-byte count.
constexpr DWORD kMaxListedEntries = 255;
// Compared with <=, so a request listed at second 100 still counts as fresh at 114 and is first
// examined at 115.
constexpr time_t kStallSeconds = 14;

}  // namespace

// Not a pure query: past the age limit it stores the current offset sum, so each call measures
// progress since the previous one. Progress does not renew m_tInsertTime, so an old request stays
// alive only while its offsets move between calls.
bool CRVNProvider::CReqTimeNode::Expired(time_t tNow)
{
    // If the clock was set back, the request counts as fresh until the clock has passed the insert
    // time by more than 14 s again.
    if (m_tInsertTime > tNow) {
        CM_ERROR_TRACE_THIS("CReqTimeNode::Expired,Current=" << static_cast<long long>(tNow) << ",InsertTime = "
                                                             << static_cast<long long>(m_tInsertTime));
        return false;
    }
    if (tNow - m_tInsertTime <= kStallSeconds)
        return false;
    const DWORD dwSum = GetRealTotalOffset();
    if (dwSum == m_dwRealTotalOffset)
        return true;
    m_dwRealTotalOffset = dwSum;
    CM_INFO_TRACE_THIS("CReqTimeNode::Expired check, not expired, current offset = " << dwSum
                                                                                    << "reqnum = " << GetReqNum());
    return false;
}

// Run after a successful send: it restarts the 14 s and takes the present offsets as the baseline,
// so the request must stall anew before it expires again.
void CRVNProvider::CReqTimeNode::UpdateNode(time_t tNow)
{
    m_tInsertTime = tNow;
    m_dwRealTotalOffset = GetRealTotalOffset();
    ++m_wResendCount;
}

CRVNProvider::CRequestList::~CRequestList()
{
    if (!m_listRequest.empty()) {
        CM_WARNING_TRACE_THIS("CRequestList::~CRequestList there are " << m_listRequest.size()
                                                                       << " requests have not get all response!");
        ClearAllRequest();
    }
    m_mapReqID.clear();
}

// Compares the number a node carries now, which after a stall resend is the new one. The pointer
// stays valid only until that node is erased.
const CRVNProvider::CReqTimeNode* CRVNProvider::CRequestList::Find(WORD wReqNum) const
{
    for (const auto& node : m_listRequest)
        if (node->GetReqNum() == wReqNum)
            return node.get();
    return nullptr;
}

int CRVNProvider::CRequestList::AddRequest(const BYTE* pData, DWORD dwLength)
{
    CM_ASSERTE_RETURN(pData && dwLength, CM_ERROR_FAILURE);
    // The block borrows the caller's bytes; DONT_DELETE keeps it from freeing them.
    CCmMessageBlock mb(dwLength, reinterpret_cast<const char*>(pData), CCmMessageBlock::DONT_DELETE, dwLength);
    std::unique_ptr<CReqTimeNode> node(new (std::nothrow) CReqTimeNode(mb));
    CM_ASSERTE_RETURN(node, CM_ERROR_FAILURE);
    // At least one entry is needed because the stall resend reads entry 0; more than 255 would not
    // fit the cancel's count byte.
    if (node->GetType() != RVN2_PLAY_DATA_RAW || node->GetReqCount() == 0 ||
        node->GetReqCount() > kMaxListedEntries) {
        CM_ERROR_TRACE_THIS("CRVNProvider::CRequestList::AddRequest, refused request, len = "
                            << dwLength << " count = " << node->GetReqCount());
        return CM_ERROR_FAILURE;
    }
    node->m_tInsertTime = RvnNowSeconds();
    node->m_wResendCount = 0;
    // The listed request stays untouched, and the new node is freed on return.
    if (Find(node->GetReqNum()))
        return RVN_STATUS_DUPLICATE_REQUEST;
    for (DWORD i = 0; i < node->GetReqCount(); ++i) {
        const tagRawDataParam& p = node->GetParam()[i];
        CM_INFO_TRACE("Provider:request info:req num = " << node->GetReqNum() << ",session type = " << p.m_bSession
                                                          << ",fileid = " << p.m_dwFileID << ",offset = "
                                                          << p.m_dwOffset << ",len = " << p.m_dwLength);
    }
    m_listRequest.push_back(std::move(node));
    return CM_OK;
}

// Applies an arrival or a cancel to the matching entries and drops the request once all its
// entries are finished. PART and LAST match on session type and file ID, CANCEL on session type
// alone. dwOffset is written only by a PART or LAST match; with an entry at offset 1000, length
// 500, and 200 bytes arriving, it returns 1000 and the entry becomes 1200 and 300.
int CRVNProvider::CRequestList::ModifyRequest(WORD wReqNum, BYTE bDataType, DWORD dwFileID, DWORD dwLength,
                                              int& bFinished, DWORD& dwOffset, MODIFY_REQUEST_TYPE eType)
{
    // An unknown request number is thus reported as finished, together with the failure result.
    bFinished = 1;
    auto it = m_listRequest.begin();
    for (; it != m_listRequest.end(); ++it)
        if ((*it)->GetReqNum() == wReqNum)
            break;
    if (it == m_listRequest.end()) {
        CM_ERROR_TRACE_THIS("CRVNProvider::CRequestList::ModifyRequest request id not be found, id = "
                            << wReqNum << " session type = " << bDataType << " file id = " << dwFileID
                            << " DealType = " << static_cast<int>(eType));
        return CM_ERROR_FAILURE;
    }
    CReqTimeNode& node = **it;
    bool bMatched = false;
    for (DWORD i = 0; i < node.GetReqCount(); ++i) {
        tagRawDataParam& p = node.GetParam()[i];
        switch (eType) {
        case MODIFY_PART:
        case MODIFY_LAST:
            // This break leaves the switch, not the loop, so the remaining entries are still
            // examined.
            if (p.m_bSession != bDataType || p.m_dwFileID != dwFileID)
                break;
            bMatched = true;
            dwOffset = p.m_dwOffset;
            p.m_dwOffset += dwLength;
            // Clamped because DWORD subtraction would wrap: 300 left and 400 arrived gives 0. A
            // length of 0 does not finish the entry; only LAST or CANCEL does.
            p.m_dwLength = p.m_dwLength > dwLength ? p.m_dwLength - dwLength : 0;
            // Overwriting the session type is what marks an entry finished, so later data of its
            // former type no longer matches it.
            if (eType == MODIFY_LAST)
                p.m_bSession = RVN2_SESSION_FINISHED;
            break;
        case MODIFY_CANCEL:
            if (p.m_bSession != bDataType)
                break;
            bMatched = true;
            p.m_bSession = RVN2_SESSION_FINISHED;
            break;
        default:
            CM_ASSERTE_RETURN(!"unknown modify type", CM_ERROR_FAILURE);
        }
    }
    bFinished = 1;
    for (DWORD i = 0; i < node.GetReqCount(); ++i)
        if (node.GetParam()[i].m_bSession != RVN2_SESSION_FINISHED)
            bFinished = 0;
    // This destroys the node, so the reference taken above must not be used from here on.
    if (bFinished)
        m_listRequest.erase(it);
    if (!bMatched) {
        CM_ERROR_TRACE_THIS("CRVNProvider::CRequestList::ModifyRequest not found the request Id = "
                            << wReqNum << " session type = " << bDataType << " file id = " << dwFileID
                            << " DealType = " << static_cast<int>(eType));
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

// The node is encoded afresh for each send, so a changed request number goes out with it.
int CRVNProvider::CRequestList::SendNode(CReqTimeNode& aNode, IRvnServerSession* pSession, CMmSID aSender)
{
    CCmMessageBlock* mb = aNode.Encode();
    if (!mb)
        return CM_ERROR_FAILURE;
    // The send takes one pointer and length, so the chain is copied into one contiguous buffer and
    // can be destroyed before sending.
    std::string bytes = mb->FlattenChained();
    mb->DestroyChained();
    return pSession->SendPlayCommand(aSender, 1, static_cast<DWORD>(bytes.size()),
                                     reinterpret_cast<BYTE*>(&bytes[0]), 0);
}

// Cancels each stalled request at the server and sends it again under a new number, remembering
// which engine number it stands for. Request 5 goes out as 1005 with the map holding 1005 to 5; if
// that stalls too, it becomes 2005, mapped to 5.
int CRVNProvider::CRequestList::ResendExpiredRequest(IRvnServerSession* pSession, CMmSID aSender)
{
    CM_ASSERTE_RETURN(pSession, CM_ERROR_FAILURE);
    const time_t tNow = RvnNowSeconds();
    for (auto& node : m_listRequest) {
        if (!node->Expired(tNow))
            continue;
        WORD wOld = node->GetReqNum();
        // Must precede SetReqNum, since the cancel names the number the node still carries. Its
        // result is ignored, so the resend follows regardless.
        RomoveServerReq(node.get(), pSession, aSender);
        CM_INFO_TRACE_THIS("CRVNProvider::CancelRequest,ReqId=" << wOld);
        const WORD wNew = CreateNewReqID(wOld);
        auto mapped = m_mapReqID.find(wOld);
        // Replaces the older mapping instead of chaining to it, so one lookup always leads back to
        // the engine's number.
        if (mapped != m_mapReqID.end()) {
            wOld = mapped->second;
            m_mapReqID.erase(mapped);
        }
        m_mapReqID[wNew] = wOld;
        const tagRawDataParam& first = node->GetParam()[0];
        CM_INFO_TRACE_THIS("CRVNProvider::CRequestList::ResendExpiredRequest,ReqId="
                           << wOld << "newReq =" << wNew << ",offset = " << first.m_dwOffset
                           << ",length= " << first.m_dwLength);
        node->SetReqNum(wNew);
        const int rv = SendNode(*node, pSession, aSender);
        // A failed send ends the pass. The node keeps its new number but its old insert time, so
        // it is tried again at the next check unless its offsets move.
        if (rv != 0) {
            CM_ERROR_TRACE_THIS("CRVNProvider::CRequestList::ResendExpiredRequest send request failed, rv = " << rv);
            return rv;
        }
        node->UpdateNode(tNow);
    }
    return CM_OK;
}

// Sends every listed request regardless of age, under its present number and without a cancel or a
// new mapping. The first failure leaves the rest unsent.
int CRVNProvider::CRequestList::ResendAllRequest(IRvnServerSession* pSession, CMmSID aSender)
{
    CM_ASSERTE_RETURN(pSession, CM_ERROR_FAILURE);
    const time_t tNow = RvnNowSeconds();
    for (auto& node : m_listRequest) {
        const int rv = SendNode(*node, pSession, aSender);
        if (rv != 0) {
            CM_ERROR_TRACE_THIS("CRVNProvider::CRequestList::ResendAllRequest send request failed, rv = " << rv);
            return rv;
        }
        node->UpdateNode(tNow);
    }
    return CM_OK;
}

WORD CRVNProvider::CRequestList::CreateNewReqID(WORD wReqNum) const
{
    // WORD arithmetic wraps: 65000 gives 464.
    WORD wCandidate = static_cast<WORD>(wReqNum + 1000);
    // Steps of 100 modulo 65536 reach 16384 numbers before the series comes
    // round again; only when all of them are listed is a listed one returned.
    for (int n = 1; n < 16384 && Find(wCandidate); ++n)
        wCandidate = static_cast<WORD>(wCandidate + 100);
    return wCandidate;
}

// Translates a number back to the engine's and forgets the mapping: with 1005 mapped to 5, the
// first call returns 5, a second returns 1005. Unmapped numbers come back unchanged.
WORD CRVNProvider::CRequestList::GetMapRequest(WORD wReqNum)
{
    auto it = m_mapReqID.find(wReqNum);
    if (it == m_mapReqID.end())
        return wReqNum;
    const WORD wEngine = it->second;
    m_mapReqID.erase(it);
    return wEngine;
}

// Only tells the server; the node stays listed. A failed send still returns CM_OK.
int CRVNProvider::CRequestList::RomoveServerReq(CReqTimeNode* pReq, IRvnServerSession* pSession, CMmSID aSender)
{
    CM_ASSERTE_RETURN(pReq && pSession, CM_ERROR_FAILURE);
    const BYTE n = static_cast<BYTE>(pReq->GetReqCount());
    // Ten fixed bytes (1 + 2 + 4 + 2 + 1), then one session type per entry: three entries make 13.
    const DWORD dwLen = n + 10u;
    CCmMessageBlock mb(dwLen);
    CCmByteStreamIntel os(mb);
    os << static_cast<BYTE>(RVN2_PLAY_DATA_CANCEL) << pReq->GetReqNum() << static_cast<DWORD>(1)
       << pReq->GetReqNum() << n;
    for (BYTE i = 0; i < n; ++i)
        os << pReq->GetParam()[i].m_bSession;
    if (!os.IsGood())
        return CM_ERROR_FAILURE;
    std::string bytes = mb.FlattenChained();
    pSession->SendPlayCommand(aSender, 1, dwLen, reinterpret_cast<BYTE*>(&bytes[0]), 0);
    return CM_OK;
}

// The file ID and length are zero because the cancel branch never reads them. Nothing is sent to
// the server.
int CRVNProvider::CRequestList::CancelRequest(WORD wReqNum, BYTE bDataType)
{
    int bFinished = 0;
    DWORD dwOffset = 0;
    return ModifyRequest(wReqNum, bDataType, 0, 0, bFinished, dwOffset, MODIFY_CANCEL);
}

// Frees the nodes without cancelling them at the server; the number map is kept.
void CRVNProvider::CRequestList::ClearAllRequest()
{
    m_listRequest.clear();
}
