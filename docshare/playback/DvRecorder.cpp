// The recorder inside the remote view: one recording payload at a time,
// encoded field by field and handed to the view's node controller for the
// conference's recording.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/playback/RVNRecords.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<int> g_nMeetingSession{0};

void TraceLine(const char* lpszLine)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, lpszLine);
}

} // namespace

void CPDRvnRecord::SetMeetingSession(int nKind)
{
    g_nMeetingSession = nKind;
}

int CPDRvnRecord::GetMeetingSession()
{
    return g_nMeetingSession;
}

void CPDRvnRecord::SetRvnPlayingMode(uint8_t bPlaying)
{
    char achLine[96];
    std::snprintf(achLine, sizeof(achLine), "(Rvn2)CPDRvnRecord::SetRvnPlayingMode,m_bRvnPlayingMode=%u,bRvnPlayingMode=%u",
                  unsigned(m_bRvnPlayingMode), unsigned(bPlaying));
    TraceLine(achLine);
    m_bRvnPlayingMode = bPlaying;
    if (bPlaying)
        StopRecording();
}

bool CPDRvnRecord::StartRecording(CDvRemoteViewImpl* pView)
{
    m_bIsPaused = 0;
    if (m_bRvnPlayingMode || !pView || !pView->GetArmEngine()) {
        TraceLine("(Rvn2) CPDRvnRecord::StartRecording, replaying or no conference: not recording");
        StopRecording();
        return false;
    }
    if (GetMeetingSession() == DV_MEETING_SESSION_BREAKOUT) {
        TraceLine("(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - Unsupport BO session\n");
        StopRecording();
        return false;
    }
    m_pRemoteView = pView;
    m_nConferenceID = pView->GetArmContext().GetConferenceId();
    m_bIsRecording = 1;
    return true;
}

void CPDRvnRecord::StopRecording()
{
    m_bIsRecording = 0;
    m_pRemoteView = nullptr;
    m_nConferenceID = 0xFFFFFFFF;
}

bool CPDRvnRecord::ConfigShareData(uint32_t dwEntityID) const
{
    if (!(m_eRecordMode & E_USED_CACHE_DATA_MODE))
        return true;
    char achLine[128];
    std::snprintf(achLine, sizeof(achLine),
                  "(Rvn2) (Data) CPDRvnRecord::ConfigShareData--error, mode=%u, m_bRvnPlayingMode=%u, dwEntityID=%u \n",
                  unsigned(m_eRecordMode), unsigned(m_bRvnPlayingMode), unsigned(dwEntityID));
    TraceLine(achLine);
    return false;
}

bool CPDRvnRecord::SendPdu(CRVNPayLoad& oPayload, int16_t nPriority, uint32_t)
{
    if (m_bRvnPlayingMode)
        TraceLine("(Rvn2) CPDRvnRecord::SendPdu-- error m_bRvnPlayingMode is true\n");
    RecordPdu(oPayload, nPriority);
    return true;
}

bool CPDRvnRecord::RecordPdu(CRVNPayLoad& oPayload, int16_t nPriority)
{
    if (!m_pRemoteView) {
        TraceLine("(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - m_pRemoteView is NULL \n");
        return false;
    }
    IArmNodeController* pArm = m_pRemoteView->GetArmEngine();
    if (!pArm) {
        TraceLine("(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - m_pRemoteView->GetArmEngine() is NULL \n");
        return false;
    }
    if (!m_pRemoteView->IsConnected()) {
        TraceLine("(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - m_pRemoteView->GetConnectionStatus() is false \n");
        return false;
    }
    if (GetMeetingSession() == DV_MEETING_SESSION_BREAKOUT) {
        TraceLine("(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - Unsupport BO session\n");
        return false;
    }
    const uint32_t dwChannel = m_pRemoteView->GetArmContext().GetChannelId();
    const uint32_t hApe = m_pRemoteView->GetArmContext().GetApeHandle();
    CPDMemArchive ar;
    if (!oPayload.SerializeTo(ar)) {
        TraceLine("(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - payload not encoded\n");
        return false;
    }
    uint32_t aConfig[2] = {hApe, 40};
    const int32_t nConfig = pArm->Config(DV_CONFIG_RECORD, aConfig);
    char achLine[160];
    if (nConfig != 0) {
        std::snprintf(achLine, sizeof(achLine), "(Rvn2) CPDRvnRecord::RecordPdu-- Config error - nConfigRet=%d\n",
                      int(nConfig));
        TraceLine(achLine);
    }
    const uint8_t* pBytes = ar.GetBuffer();
    const uint32_t nSize = static_cast<uint32_t>(ar.Tell());
    unsigned aFirst[20] = {};
    for (uint32_t i = 0; i < 20 && i < nSize; ++i)
        aFirst[i] = pBytes[i];
    std::snprintf(achLine, sizeof(achLine),
                  "CPDRvnRecord::RecordPdu(): %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X "
                  "%02X %02X %02X %02X %02X %02X",
                  aFirst[0], aFirst[1], aFirst[2], aFirst[3], aFirst[4], aFirst[5], aFirst[6], aFirst[7], aFirst[8],
                  aFirst[9], aFirst[10], aFirst[11], aFirst[12], aFirst[13], aFirst[14], aFirst[15], aFirst[16],
                  aFirst[17], aFirst[18], aFirst[19]);
    TraceLine(achLine);
    const int32_t nRet = pArm->ApeSendData(hApe, dwChannel, nPriority, pBytes, nSize, 0, 1);
    if (nRet != 0) {
        std::snprintf(achLine, sizeof(achLine),
                      "(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - ApeSendData() is fail,nRet=%d\n", int(nRet));
        TraceLine(achLine);
        return false;
    }
    return true;
}
