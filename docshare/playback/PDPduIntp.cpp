// Holding and replaying one recorded document-share PDU.
#include "docshare/playback/PDPduIntp.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/viewer/IRVNDocView.h"

// Replays a recorded PDU by handing its bytes to the document view as a live data indication; an
// interpreter owns its block, clears its dirty mark before calling the target, and frees the block
// when it is replaced or destroyed.
bool CPDPduTarget::Action(uint8_t* pData, uint32_t nDataSize)
{
    if (!m_pAlterTarget || !pData || !nDataSize)
        return false;
    m_pAlterTarget->RVN_OnDataIndication(0, pData, nDataSize, 0xFFFFFFFF);
    return true;
}

CPDPduIntp::~CPDPduIntp()
{
    PDFreeMem(m_pData);
}

bool CPDPduIntp::Interpret(CPDPduTarget* pTarget)
{
    if (!pTarget)
        return false;
    m_bDirty = 0;
    return pTarget->Action(m_pData, m_nDataSize);
}

bool CPDPduIntp::SetPduData(uint8_t* pData, uint32_t nDataSize)
{
    if (!pData || !nDataSize)
        return false;
    // Setting the held pointer again only changes the size; freeing it here would leave m_pData
    // pointing at freed memory.
    if (pData != m_pData)
        PDFreeMem(m_pData);
    m_pData = pData;
    m_nDataSize = nDataSize;
    return true;
}

bool CPDPduIntp::GetPduData(CPDMemArchive& ar)
{
    return ar.Attach(m_pData, m_nDataSize, 0);
}

bool CDKNodeCommandPduIntpEx::GetStatus(CVideoStatus& oStatus)
{
    oStatus = m_oStatus;
    return true;
}

bool CDKNodeCommandPduIntpEx::SetStatus(CVideoStatus& oStatus)
{
    m_oStatus = oStatus;
    return true;
}
