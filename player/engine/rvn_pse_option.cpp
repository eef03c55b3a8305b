#include "player/engine/rvn_pse_option.h"

#include <algorithm>
#include <new>

#include "common/RvnSessionType.h"
#include "platform/trvbase/TRVStream.h"
#include "player/engine/rvn_pse_log.h"

namespace {

// The panel sessions the options can hide, in the order of the panel option's flags.
constexpr uint32_t kPanelSessions[] = {APPSVR_PROTOCOLTYPE_CHAT, APPSVR_PROTOCOLTYPE_FILETRANSFER,
                                       APPSVR_PROTOCOLTYPE_NOTES, APPSVR_PROTOCOLTYPE_POLLING,
                                       APPSVR_PROTOCOLTYPE_QA, APPSVR_PROTOCOLTYPE_VIDEO};

}  // namespace

int CPSEOptionMgr::Initialize()
{
    delete m_pOption;
    m_pOption = new (std::nothrow) CRVNOptionInfo;
    if (!m_pOption)
        return 0;
    m_bLoaded = 1;
    return 1;
}

void CPSEOptionMgr::UnInitialize()
{
    delete m_pOption;
    m_pOption = nullptr;
    m_bLoaded = 0;
    m_bFullPlay = 1;
    m_bStartOffset = 0;
    m_dwOptionStart = 0;
    m_dwOptionEnd = 0;
    m_bInterface = 1;
    m_vShownSessions.clear();
}

int CPSEOptionMgr::HandleOptionData(const uint8_t* lpData, int32_t dwLen)
{
    if (!lpData || dwLen <= 0)
        return -1;
    int nResult = -1;
    if (m_pOption && m_bLoaded) {
        // A packet that does not read leaves the record at its defaults (or
        // as far as it read): the panels are listed from that record all the
        // same, so a damaged packet shows every panel instead of none.
        m_pOption->SetOptionData(uint32_t(dwLen), lpData);
        tagRVNPanelPanel panel = m_pOption->GetPanelOption();
        const RVNBOOL shown[] = {panel.bChat, panel.bFS, panel.bNotes, panel.bPolling, panel.bQA, panel.bVideo};
        for (size_t i = 0; i < sizeof shown / sizeof shown[0]; ++i) {
            if (shown[i] == 1)
                m_vShownSessions.push_back(kPanelSessions[i]);
        }
        tagRVNDurationOption dur = m_pOption->GetDurationOption();
        m_bFullPlay = dur.bFullPlay;
        if (!m_bFullPlay) {
            m_dwOptionStart = dur.dwStarttime;
            m_dwOptionEnd = dur.dwEndtime;
            // Set by any packet that starts later; a later packet from 0 does not clear it.
            if (m_dwOptionStart != 0)
                m_bStartOffset = 1;
        }
        m_bInterface = m_pOption->GetInterfaceOption().bIncludeinf;
        nResult = 0;
    }
    RVNPseLog(1, "Get playback control info! Full play = %d,start time = %d, end time = %d, interface = %d",
              m_bFullPlay, int(m_dwOptionStart), int(m_dwOptionEnd), m_bInterface);
    return nResult;
}

void CPSEOptionMgr::CheckOptionPlayTime()
{
    if (!m_pApp)
        return;
    uint32_t dwRecordStart = m_pApp->GetRecordStartTime();
    uint32_t dwRecordEnd = m_pApp->GetRecordEndTime();
    uint32_t dwStart = dwRecordStart, dwEnd = dwRecordEnd;
    if (m_bLoaded && !m_bFullPlay) {
        dwStart = dwRecordStart + m_dwOptionStart;
        dwEnd = dwRecordStart + m_dwOptionEnd;
        if (dwRecordEnd <= dwStart)
            dwStart = dwRecordStart;
        if (dwRecordEnd < dwEnd)
            dwEnd = dwRecordEnd;
    }
    // An empty or reversed range plays the stretch before its end, never
    // from before time 0.
    if (dwStart >= dwEnd)
        dwStart = dwEnd > RVN_PSE_MIN_PLAY_RANGE ? dwEnd - RVN_PSE_MIN_PLAY_RANGE : 0;
    m_dwOptionStart = dwStart;
    m_dwOptionEnd = dwEnd;
    m_pApp->SetPlayStartEndTime(dwStart, dwEnd);
    if (m_pOption)
        m_pOption->UpdateDurOption(tagRVNDurationOption{m_bFullPlay, dwStart, dwEnd});
    PackOptionDataToPFW();
}

int CPSEOptionMgr::PackOptionDataToPFW()
{
    if (!m_pApp || !m_pOption || !m_bLoaded)
        return 0;
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    // The options' writer answers true whatever the stream did: a stream
    // that could not grow would hand the framework a cut blob.
    if (!m_pOption->SerializeTo(ds) || !ds.IsOk())
        return 0;
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    if (!b || !b->GetBufferSize())
        return 0;
    m_pApp->SendPDUToPFW(APPSVR_PROTOCOLTYPE_RVN2_OPTION, RVN_PFW_PSE_INIT_DATA_TYPE_OPTION, b->GetBufferStart(),
                         uint32_t(b->GetBufferSize()));
    return 1;
}

int CPSEOptionMgr::IsSessionNeedShow(uint32_t dwSessionId) const
{
    if (!m_bLoaded)
        return 1;
    if (std::find(std::begin(kPanelSessions), std::end(kPanelSessions), dwSessionId) == std::end(kPanelSessions))
        return 1;
    return std::find(m_vShownSessions.begin(), m_vShownSessions.end(), dwSessionId) != m_vShownSessions.end();
}
