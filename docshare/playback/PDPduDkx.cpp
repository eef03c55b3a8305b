// Embedded document objects of a recorded page.
#include "docshare/playback/PDPduDkx.h"

#include "docshare/playback/PDPduTree.h"
#include "docshare/viewer/IRVNDocView.h"

namespace {

void Put32(uint8_t* p, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

void DeleteAll(std::vector<CPDPduIntp*>& v)
{
    for (CPDPduIntp* p : v)
        delete p;
    v.clear();
}

}  // namespace

void PDWriteVideoStatus(const CVideoStatus& s, uint8_t out[PD_VIDEO_STATUS_SIZE])
{
    const int32_t fields[8] = {s.lStatus,         s.bFullScreen,         s.Pos.m_nType,     s.Pos.m_lPos,
                               s.Pos.m_nClip,     s.FProp.nZoomTimes,    s.FProp.nShowMode, s.FProp.nQuality};
    for (int i = 0; i < 8; ++i)
        Put32(out + 4 * i, fields[i]);
}

CPDPduDkxBase::CPDPduDkxBase(CPDPduPage& oPage, uint32_t nObjectID, uint32_t nTime)
    : m_nTime(nTime), m_nObjectID(nObjectID), m_nPageID(oPage.GetPageID()), m_nDocID(oPage.GetDocID()),
      m_oPage(oPage)
{
}

CPDPduDkxBase::~CPDPduDkxBase()
{
    DeleteAll(m_aFileInfoPdu);
    DeleteAll(m_aFileIds);
    DeleteAll(m_aShareInfos);
}

void CPDPduDkxBase::MarkCommandsDirty()
{
    for (CPDPduIntp* p : m_aCommands)
        p->SetDirty(1);
}

void CPDPduDkxBase::MarkDirty()
{
    MarkCommandsDirty();
    for (CPDPduIntp* p : m_aShareInfos)
        p->SetDirty(1);
}

bool CPDPduDkxBase::Initialize(IRVNDocView&)
{
    m_nStatus = PD_DKX_ACTIVE;
    m_bProcess = 0;
    MarkDirty();
    return true;
}

bool CPDPduDkxBase::Unitialize(IRVNDocView&)
{
    m_nStatus = PD_DKX_RESET;
    m_bProcess = 0;
    MarkDirty();
    return true;
}

bool CPDPduDkxBase::AddPduIntp(CPDPduIntp* pPduInt)
{
    if (!pPduInt)
        return true;
    pPduInt->SetDirty(1);
    if (pPduInt->GetType() == PD_PDU_TYPE_DKX_FOR_RVN) {
        switch (pPduInt->GetEventType()) {
        case PD_EVENT_DKX_FILE_INFO:
            m_aFileInfoPdu.push_back(pPduInt);
            return true;
        case PD_EVENT_DKX_FILE_ID:
            m_aFileIds.push_back(pPduInt);
            return true;
        case PD_EVENT_DKX_SHARE_INFO:
            m_aShareInfos.push_back(pPduInt);
            return true;
        default:
            break;
        }
    }
    m_aCommands.push_back(pPduInt);
    return true;
}

CPDPduIntp* CPDPduDkxBase::GetKeyCommand(uint32_t nTime)
{
    for (auto it = m_aCommands.rbegin(); it != m_aCommands.rend(); ++it) {
        CPDPduIntp* p = *it;
        if (p->GetType() == PD_PDU_TYPE_NODE_COMMAND && p->GetEventType() == PD_EVENT_DKX_COMMAND &&
            p->GetTime() <= nTime)
            return p;
    }
    return nullptr;
}

bool CPDPduDkxBase::Play(CPDPduIntp&, IRVNDocView&)
{
    return true;
}

void CPDPduDkxObj::ClearState()
{
    m_bReady = 0;
    m_bBlocked = 0;
    m_bCreateFaile = 0;
    m_nLastTime = 0;
}

bool CPDPduDkxObj::Initialize(IRVNDocView& view)
{
    CPDPduDkxBase::Initialize(view);
    ClearState();
    return true;
}

bool CPDPduDkxObj::Unitialize(IRVNDocView& view)
{
    ClearState();
    Stop(view);
    return CPDPduDkxBase::Unitialize(view);
}

bool CPDWebObj::OnActive(uint32_t, IRVNDocView&)
{
    m_bReady = 0;
    m_bBlocked = 0;
    return true;
}

bool CPDOxsyncvd::OnActive(uint32_t, IRVNDocView&)
{
    m_bReady = 0;
    m_bBlocked = 0;
    return true;
}

bool CPDOxsyncvd::IsNeedWait() const
{
    if (m_aFileIds.empty() || m_aFileInfoPdu.empty())
        return false;
    for (const CPDPduIntp* p : m_aFileIds) {
        if (p->GetExParam1() != PD_NO_ID && p->GetExParam2() != PD_NO_ID)
            return true;
    }
    return false;
}

bool CPDOxsyncvd::OnPackCommandData(int, const uint8_t*, uint32_t, IRVNDocView&)
{
    return true;
}

bool CPDOxsyncvd::SendStatus(const CVideoStatus& s, IRVNDocView& view)
{
    uint8_t bytes[PD_VIDEO_STATUS_SIZE];
    PDWriteVideoStatus(s, bytes);
    return OnPackCommandData(PD_VIDEO_CMD_STATUS, bytes, PD_VIDEO_STATUS_SIZE, view);
}

bool CPDOxsyncvd::PauseOrResume(uint32_t nTime, IRVNDocView& view, bool bResume)
{
    m_nStatus = bResume ? PD_DKX_RESUMING : PD_DKX_PAUSED;
    m_bProcess = 0;
    if (uint32_t(view.RVN_GetActiveDocID()) != m_nDocID || !m_oPage.IsActive(nTime, view) ||
        m_oPage.GetDoc().FindKeyPage(nTime) != m_nPageID || !view.RVN_IsPageReady(m_nDocID, int32_t(m_nPageID)) ||
        m_oCurStatus.lStatus < 4 || m_bBlocked || !m_bReady)
        return true;
    if (m_oCurStatus.lStatus == 4 || m_oCurStatus.lStatus == 6) {
        CVideoStatus s;
        s.lStatus = bResume ? 4 : 3;
        s.Pos.m_lPos = -1;
        s.FProp = m_oCurStatus.FProp;
        SendStatus(s, view);
        m_bProcess = 1;
        if (bResume)
            m_nStatus = PD_DKX_ACTIVE;
    } else if (bResume) {
        m_nStatus = PD_DKX_ACTIVE;
    }
    return true;
}

bool CPDOxsyncvd::Pause(uint32_t nTime, IRVNDocView& view)
{
    return PauseOrResume(nTime, view, false);
}

bool CPDOxsyncvd::Resume(uint32_t nTime, IRVNDocView& view)
{
    return PauseOrResume(nTime, view, true);
}

bool CPDOxsyncvd::Stop(IRVNDocView& view)
{
    m_nLastTime = 0;
    m_nLastKeyTime = 0;
    // The commands play again; the share information waits for a reset.
    MarkCommandsDirty();
    // Stopped, not full screen, at its start; the clip stays.
    m_oCurStatus.lStatus = 2;
    m_oCurStatus.bFullScreen = 0;
    m_oCurStatus.Pos.m_nType = 0;
    m_oCurStatus.Pos.m_lPos = 0;
    m_oCurStatus.FProp = {0, 0, 1};
    return SendStatus(m_oCurStatus, view);
}

bool CPDOxsyncvd::SeekTo(uint32_t nTime, IRVNDocView& view)
{
    if (nTime < m_nLastKeyTime) {
        CVideoStatus s;
        s.FProp.nQuality = 1;
        return SendStatus(s, view);
    }
    if (m_oCurStatus.lStatus != 4 && m_oCurStatus.lStatus != 6)
        return true;
    CVideoStatus s = m_oCurStatus;
    if (m_oCurStatus.Pos.m_nClip != -1 && nTime > m_nLastKeyTime)
        s.Pos.m_lPos = int32_t(uint32_t(s.Pos.m_lPos) + (nTime - m_nLastKeyTime));
    return SendStatus(s, view);
}
