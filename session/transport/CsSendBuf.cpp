#include "session/transport/CsSendBuf.h"

#include <algorithm>
#include <cstring>

#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace {
constexpr DWORD kSeqLimit = 0xFFF00000;
constexpr BYTE kNoPdu = 15;
} // namespace

CCsSendBuf::CCsSendBuf(DWORD dwMaxBufLen)
    : m_dwMaxBufLen(dwMaxBufLen), m_pSendPDU(nullptr), m_pmb(nullptr), m_dwPDUStartSeq(1), m_dwSeqACKed(0),
      m_dwSeq4ACK(0), m_dwRoomsUsed(0), m_dwCRCFlags(0), m_AES_en_ks{}, m_IV{}
{
}

CCsSendBuf::~CCsSendBuf()
{
    if (!m_listPDU.empty())
        CM_WARNING_TRACE_THIS("CCsSendBuf::~CCsSendBuf there have some pdu's ack not arrived! count = "
                              << m_listPDU.size());
    Reset();
}

void CCsSendBuf::Reset()
{
    for (CCsPduSendItem* p : m_listPDU)
        delete p;
    m_listPDU.clear();
    if (m_pmb)
        m_pmb->DestroyChained();
    m_pmb = nullptr;
    m_pSendPDU = nullptr;
    m_dwSeqACKed = 0;
    m_dwSeq4ACK = 0;
    m_dwPDUStartSeq = 1;
    m_dwRoomsUsed = 0;
}

void CCsSendBuf::SetMaxBufLen(DWORD dwMaxBufLen)
{
    m_dwMaxBufLen = dwMaxBufLen;
    if (dwMaxBufLen == 0)
        Reset();
}

DWORD CCsSendBuf::AddDataPDU(CCmMessageBlock* pData, BOOL bPDUNeedACK, AES_KEY& aes_en_Key, DWORD dwCRC,
                             const unsigned char* pIV, DWORD dwIVLen)
{
    CM_ASSERTE_RETURN(pData, 0);
    CM_ASSERTE_RETURN(pIV, 0);
    CM_ASSERTE_RETURN(sizeof(m_IV) == dwIVLen, 0);
    m_dwCRCFlags = dwCRC;
    m_AES_en_ks = aes_en_Key;
    std::memcpy(m_IV, pIV, sizeof(m_IV));

    const DWORD dwDataLen = pData->GetChainedLength();
    const DWORD dwWhole = CCsPduBase::GetFixLength(CS_PDU_TYPE_DATA, bPDUNeedACK) + dwDataLen;
    if (m_dwRoomsUsed > m_dwMaxBufLen || m_dwMaxBufLen - m_dwRoomsUsed < dwWhole) {
        CM_INFO_TRACE_THIS("CCsSendBuf::AddDataPDU(), no space available");
        return 0;
    }
    BYTE byType = CS_PDU_TYPE_DATA;
    if (kSeqLimit - m_dwPDUStartSeq < dwWhole) {
        m_dwPDUStartSeq = 1;
        byType = CS_PDU_TYPE_DATA_START;
    }
    CCmMessageBlock* pDup = pData->DuplicateChained();
    if (!pDup && dwDataLen)
        return 0;
    pData->AdvanceChainedReadPtr(dwDataLen);

    auto* pPDU = new CCsPduData(bPDUNeedACK, m_dwSeq4ACK, dwDataLen, byType, pDup);
    pPDU->SetSeqStart(m_dwPDUStartSeq);
    AddToList(pPDU);
    m_dwPDUStartSeq = pPDU->GetSeqEnd() + 1;
    return dwDataLen;
}

DWORD CCsSendBuf::AddKeepAlivePDU()
{
    if (m_pSendPDU)
        return 0;
    if (m_dwRoomsUsed > m_dwMaxBufLen ||
        m_dwMaxBufLen - m_dwRoomsUsed < CCsPduBase::GetFixLength(CS_PDU_TYPE_KEEPALIVE, TRUE)) {
        CM_WARNING_TRACE_THIS("CCsSendBuf::AddKeepAlivePDU(), SendBuf is full, Keep Alive cannot be add.");
        return 0;
    }
    AddToList(new CCsPduKeepAlive(m_dwSeq4ACK));
    return 5;
}

DWORD CCsSendBuf::AddDisconnPDU(long aReason)
{
    AddToList(new CCsPduDisconn(static_cast<WORD>(aReason)));
    return 3;
}

void CCsSendBuf::AddToList(CCsPduSendItem* pSendPDU)
{
    CM_ASSERTE_RETURN_VOID(pSendPDU);
    if (!m_listPDU.empty())
        m_listPDU.back()->SetNext(pSendPDU);
    else
        CM_ASSERTE(!m_pSendPDU);
    m_listPDU.push_back(pSendPDU);
    m_dwRoomsUsed += RoomOf(pSendPDU);
    if (!m_pSendPDU) {
        m_pSendPDU = pSendPDU;
        PrepareSendMB();
    }
}

void CCsSendBuf::PrepareSendMB()
{
    CM_ASSERTE(!m_pmb);
    if (!m_pSendPDU)
        return;
    m_pSendPDU->SetACK(m_dwSeq4ACK);
    auto* pHeader = new CCmMessageBlock(m_pSendPDU->GetFixLength());
    CmResult rv = m_pSendPDU->Encode(*pHeader, m_AES_en_ks, m_dwCRCFlags, m_IV);
    if (rv == CM_OK)
        m_pmb = pHeader->DuplicateChained();
    else
        CM_ERROR_TRACE_THIS("CCsSendBuf::PrepareSendMB, encoding failed, type="
                            << static_cast<unsigned>(m_pSendPDU->GetType()) << " rv=" << rv);
    // Only the header block is ours; the payload behind it stays the packet's.
    delete pHeader;
}

BYTE CCsSendBuf::GetData(CCmMessageBlock*& pmb)
{
    pmb = m_pmb;
    return m_pSendPDU ? m_pSendPDU->GetType() : kNoPdu;
}

void CCsSendBuf::DataSentLen(DWORD)
{
    CM_ASSERTE(m_pmb);
    if (m_pmb) {
        CM_ASSERTE(m_pmb->GetChainedLength() == 0);
        m_pmb->DestroyChained();
        m_pmb = nullptr;
    }
    CM_ASSERTE_RETURN_VOID(m_pSendPDU);
    m_pSendPDU = m_pSendPDU->GetNext();
    PrepareSendMB();
}

void CCsSendBuf::FreeFront(std::list<CCsPduSendItem*>::iterator itEnd)
{
    for (auto it = m_listPDU.begin(); it != itEnd;) {
        m_dwRoomsUsed -= RoomOf(*it);
        delete *it;
        it = m_listPDU.erase(it);
    }
}

int CCsSendBuf::DoACK(DWORD dwSeqACKed)
{
    if (m_listPDU.empty())
        return -2;
    bool bMatched = false;
    if (dwSeqACKed < m_dwSeqACKed) {
        CM_INFO_TRACE_THIS("CCsSendBuf::DoACK(), Seq# may rewind, dwSeqACKed = " << dwSeqACKed
                                                                                 << ", m_dwSeqACKed = " << m_dwSeqACKed);
        // The peer counts from 1 again only once it has a packet that opens a
        // new range: what went out before that one is delivered. Without such
        // a packet sent, nothing is taken as delivered.
        auto itStart = std::find_if(m_listPDU.begin(), m_listPDU.end(), [this](CCsPduSendItem* p) {
            return p == m_pSendPDU || (p->GetType() == CS_PDU_TYPE_DATA_START && p->GetSeqStart() == 1);
        });
        if (itStart != m_listPDU.end() && *itStart != m_pSendPDU)
            FreeFront(itStart);
    }
    bool bFreed = false;
    for (auto it = m_listPDU.begin(); it != m_listPDU.end();) {
        CCsPduSendItem* p = *it;
        if (p == m_pSendPDU) {
            CM_INFO_TRACE_THIS("CCsSendBuf::DoACK handle the sending PDU");
            bMatched = true;
            break;
        }
        if (p->GetSeqEnd() > dwSeqACKed) {
            bMatched = dwSeqACKed + 1 == p->GetSeqStart();
            break;
        }
        m_dwRoomsUsed -= RoomOf(p);
        if (p->GetType() == CS_PDU_TYPE_DATA_START || p->GetType() == CS_PDU_TYPE_DATA)
            m_dwSeqACKed = p->GetSeqEnd();
        CCsPduSendItem* pNext = p->GetNext();
        delete p;
        it = m_listPDU.erase(it);
        bFreed = true;
        if (pNext && pNext->GetSeqStart() == 1)
            break;
    }
    return bMatched || bFreed ? 0 : -1;
}

int CCsSendBuf::DoReconnACK(DWORD dwSeqACKed)
{
    CM_INFO_TRACE_THIS("CCsSendBuf::DoReconnACK(), dwSeqACKed = " << dwSeqACKed);
    if (DoACK(dwSeqACKed) == -1) {
        CM_ERROR_TRACE_THIS("CCsSendBuf::DoReconnACK ack failed and return code is -1!");
        return -1;
    }
    if (m_pmb)
        m_pmb->DestroyChained();
    m_pmb = nullptr;
    m_pSendPDU = m_listPDU.empty() ? nullptr : m_listPDU.front();
    PrepareSendMB();
    return 0;
}

void CCsSendBuf::ClearAllSent()
{
    FreeFront(std::find(m_listPDU.begin(), m_listPDU.end(), m_pSendPDU));
}
