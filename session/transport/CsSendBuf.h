// Send buffer of a buffered reliable package connection: the queued packets
// in order, the encoded bytes of the one going out, and every packet that
// went out until the peer acknowledges it, so a reconnection resends what
// did not arrive.
#pragma once

#include <list>

#include "session/transport/CsPdu.h"

class CCsSendBuf
{
public:
    explicit CCsSendBuf(DWORD dwMaxBufLen);
    virtual ~CCsSendBuf();
    CCsSendBuf(const CCsSendBuf&) = delete;
    CCsSendBuf& operator=(const CCsSendBuf&) = delete;

    void Reset();
    void SetMaxBufLen(DWORD dwMaxBufLen);
    DWORD GetMaxBufLen() const { return m_dwMaxBufLen; }
    void SetSeq4ACK(DWORD dwSeq4ACK) { m_dwSeq4ACK = dwSeq4ACK; }

    // Queues the data as one data packet and consumes it from pData; the
    // number of bytes taken, 0 (pData untouched) when there is no room.
    DWORD AddDataPDU(CCmMessageBlock* pData, BOOL bPDUNeedACK, AES_KEY& aes_en_Key, DWORD dwCRC,
                     const unsigned char* pIV, DWORD dwIVLen);
    // A keep-alive when nothing waits to go out: 5, else 0.
    DWORD AddKeepAlivePDU();
    DWORD AddDisconnPDU(long aReason);

    // The encoded bytes waiting to go out (null when none) and the type of
    // their packet, 15 when there is none.
    BYTE GetData(CCmMessageBlock*& pmb);
    // The waiting bytes went out whole: the next packet becomes the cursor.
    void DataSentLen(DWORD dwDataLen);
    // 0 when the ACK fits the buffer, -1 when it does not, -2 when empty.
    int DoACK(DWORD dwSeqACKed);
    // DoACK, then everything still queued goes out again from the oldest.
    int DoReconnACK(DWORD dwSeqACKed);
    void ClearAllSent();

    DWORD GetRoomsUsed() const { return m_dwRoomsUsed; }
    DWORD GetSeqACKed() const { return m_dwSeqACKed; }
    size_t GetPDUCount() const { return m_listPDU.size(); }

protected:
    void AddToList(CCsPduSendItem* pSendPDU);
    void PrepareSendMB();
    void FreeFront(std::list<CCsPduSendItem*>::iterator itEnd);
    static DWORD RoomOf(CCsPduSendItem* pPDU) { return pPDU->GetFixLength() + pPDU->GetDataLen(); }

    DWORD m_dwMaxBufLen;
    std::list<CCsPduSendItem*> m_listPDU;
    CCsPduSendItem* m_pSendPDU;
    CCmMessageBlock* m_pmb;
    DWORD m_dwPDUStartSeq;
    DWORD m_dwSeqACKed;
    DWORD m_dwSeq4ACK;
    DWORD m_dwRoomsUsed;
    DWORD m_dwCRCFlags;
    AES_KEY m_AES_en_ks;
    unsigned char m_IV[CS_PDU_IV_LEN];
};
