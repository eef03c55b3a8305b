// The receive framing of concatenated PDUs.
#include "docshare/playback/PDPduFrames.h"

#include "docshare/playback/PDPdus.h"

#include <new>

CPDPduFrames::CPDPduFrames(const uint8_t* pData, uint32_t nSize)
    : m_ar(const_cast<uint8_t*>(pData), nSize, 0), m_nSize(nSize)
{
}

bool CPDPduFrames::Next(tagPDPduFrame& frame)
{
    frame = tagPDPduFrame();
    if (m_bStopped || m_nPos >= m_nSize)
        return false;
    frame.nStart = m_nPos;
    std::unique_ptr<CPDNetworkPDU> pHeader(new (std::nothrow) CPDNetworkPDU);
    if (!pHeader) {
        m_bStopped = true;
        frame.nResult = PD_PDU_NO_MEMORY;
        return true;
    }
    m_ar.Seek(PDSEEK_BEGIN, int32_t(m_nPos));
    const int nHeader = pHeader->ReadHeaderOnly(m_ar);
    std::unique_ptr<CPDNetworkPDU> pPdu(PDCreatePdu(pHeader->GetPDUType()));
    frame.bKnownType = pPdu != nullptr;
    if (nHeader == PD_PDU_TRUNCATED || nHeader == PD_PDU_BAD_HEADER) {
        // The header does not tell where the next PDU starts.
        m_bStopped = true;
        frame.nResult = nHeader;
        frame.pPdu = std::move(pHeader);
        frame.nEnd = m_nSize;
        return true;
    }
    if (!pPdu) {
        frame.pPdu = std::move(pHeader);
        frame.nResult = nHeader;
        if (frame.pPdu->IsEarlyForm()) {
            // An early body has no length of its own.
            m_bStopped = true;
            frame.nResult = PD_PDU_BAD_BODY;
            frame.nEnd = m_nSize;
            return true;
        }
    } else {
        m_ar.Seek(PDSEEK_BEGIN, int32_t(m_nPos));
        frame.nResult = pPdu->ReadFromArchive(m_ar);
        frame.pPdu = std::move(pPdu);
    }
    if (frame.pPdu->IsEarlyForm()) {
        frame.nEnd = uint32_t(m_ar.Tell());
        if (frame.nResult != PD_PDU_OK)
            m_bStopped = true;
    } else {
        // Checked by the header's reader: inside the buffer and past the
        // header.
        frame.nEnd = m_nPos + frame.pPdu->GetPDUSize();
    }
    m_nPos = frame.nEnd;
    return true;
}
