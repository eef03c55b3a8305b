// The recorded-data player: engine deliveries, play commands, buffer
// reports and the blocks that hold playback.
#include "docshare/playback/PDRvnApp.h"

#include "docshare/playback/PDEnginePdus.h"
#include "docshare/playback/PDPduIntp.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "imaging/DvModulePath.h"

#include <cstdlib>

// Turns the engine's deliveries and the framework's play commands into calls on the timeline
// player m_oPlayer. OnDataIndication sorts deliveries by session and PDU type: index records
// become interpreters for the player, and sync PDUs move m_nCurPlayTime, the time that pauses and
// resumes use. Buffering, a sync block and a skip block can hold playback separately, and
// m_nStatus decides which of them may resume it. Initialize binds the engine and the framework,
// and AttachDocView gives the player its view.
CPDRvnApp::CPDRvnApp(IRVNClock* pClock) : m_oPlayer(*this, pClock) {}

CPDRvnApp::~CPDRvnApp() = default;

uint8_t CPDRvnApp::Initialize(uint32_t, IRVNCCPSECtl* pEngine, IRVNPlayCCSink* pFramework, IRVNCCPSESink** ppSink,
                              IRVNPlayCCCtl** ppCtl)
{
    m_nPduIndex = m_nStatus = m_nRecordStartTime = m_nRecordEndTime = m_nCurPlayTime = m_nLastRequestTime = 0;
    m_bSkipBlock = m_bSyncBlock = m_bBuffering = 0;
    m_pPSECtrl = pEngine;
    m_pPFWSink = pFramework;
    if (!ppSink)
        return 0;
    *ppSink = this;
    // The sink has already gone out here, so a caller that passes only ppSink gets it filled in
    // although the answer is 0.
    if (!ppCtl)
        return 0;
    *ppCtl = this;
    return 1;
}

uint8_t CPDRvnApp::AttachDocView(IRVNDocView& view)
{
    m_oPlayer.Initialize(view);
    view.RVN_OnInitArm(static_cast<IArmNodeController*>(this));
    return 1;
}

RVNBOOL CPDRvnApp::HandlePlayCmd(uint32_t nCommand, uint32_t nTime)
{
    m_nCurPlayTime = nTime;
    switch (nCommand) {
    case 1:
        // Case 5 leaves m_nOldStatus alone, so during a seek it still tells what came before.
        // Pause, seek, play finds PD_APP_SEEKING with an old status of PD_PLAYER_PAUSED and calls
        // ResumeEx1 first; play, seek, play does not.
        if (m_nStatus == PD_PLAYER_STOPPED ||
            (m_nStatus == PD_APP_SEEKING && (m_nOldStatus == PD_PLAYER_PAUSED || m_nOldStatus == PD_PLAYER_STOPPED)))
            m_oPlayer.ResumeEx1(nTime);
        m_nStatus = m_nOldStatus = PD_PLAYER_PLAYING;
        m_oPlayer.HandlePlayCmd(PD_PLAYER_PLAYING, nTime);
        break;
    case 2:
        m_nStatus = m_nOldStatus = PD_PLAYER_PAUSED;
        m_oPlayer.Pause(nTime);
        break;
    case 3:
        m_nStatus = m_nOldStatus = PD_PLAYER_PLAYING;
        // While the buffer fills only the status changes; HandleCtlInfo then sees that playback is
        // not held and resumes it at level 100.
        if (!m_bBuffering)
            Resume(nTime);
        break;
    case 4:
        m_nStatus = m_nOldStatus = PD_PLAYER_STOPPED;
        // The player goes back to the start of the recording, whatever time came with the command.
        m_oPlayer.Stop(m_nRecordStartTime);
        break;
    case 5:
        // Must precede the jump: it empties m_oSkipRequestSet, which collects the blocks requested
        // while the status is PD_APP_SEEKING.
        OnSkipWait();
        m_nStatus = PD_APP_SEEKING;
        // A seek to 5000 jumps to 5001 while m_nCurPlayTime stays 5000; OnSyncIndication does the
        // same during a seek.
        m_oPlayer.Jump(nTime + 1);
        break;
    case 6: Clear(); break;
    default: break;
    }
    return 1;
}

void CPDRvnApp::Resume(uint32_t t)
{
    m_nStatus = PD_PLAYER_PLAYING;
    m_oPlayer.Resume(t);
}

// For id 5 the answer is 0 when the call paused or resumed the player and 1 when it left it alone.
// During play, levels 40, 70, 100 give 0 (pause), 1 (already buffering) and 0 (resume).
RVNBOOL CPDRvnApp::HandleCtlInfo(uint32_t nID, uintptr_t nValue, uint32_t, uint8_t*)
{
    if (nID != 5)
        return 0;
    // A pause or stop by command outranks the buffer: a full buffer must not start playback again.
    const bool bHeld = m_nStatus == PD_PLAYER_PAUSED || m_nStatus == PD_PLAYER_STOPPED;
    if (nValue < 100) {
        if (!m_bBuffering && !bHeld && m_oPlayer.GetStatus() != PD_PLAYER_PAUSED) {
            m_bBuffering = 1;
            m_oPlayer.Pause(m_nCurPlayTime);
            return 0;
        }
        return 1;
    }
    // Cleared even when playback is held, or a later resume command would keep waiting for the
    // buffer.
    m_bBuffering = 0;
    if (!bHeld) {
        Resume(m_nCurPlayTime);
        return 0;
    }
    return 1;
}

uint32_t CPDRvnApp::OnDataIndication(uint32_t nSessionID, uint32_t nControl, uint32_t nPduType, uint32_t nLength,
                                     const uint8_t* pData)
{
    // An empty delivery can still carry the end of a seek in its control, so that is looked at
    // before it is dropped.
    if (!nLength || !pData) {
        if (m_nStatus == PD_APP_SEEKING && nControl == PD_PSE_SEEK_END)
            OnSkipReady();
        return 0;
    }
    if (nSessionID == PD_SESSION_DOCSHARE) {
        switch (nPduType) {
        case PD_PSE_INIT: OnIndexDataReady(nControl, nLength, pData); break;
        case PD_PSE_USER: OnUserIndication(nControl, nLength, pData); break;
        case PD_PSE_RAW: OnRawDataReady(nControl, nLength, pData); break;
        case PD_PSE_SYNC: OnSyncIndication(nControl, nLength, pData); break;
        case PD_PSE_CACHE: OnCacheDataReady(nControl, nLength, pData); break;
        default: break;
        }
        return 1;
    }
    if (nSessionID == PD_SESSION_CACHE) {
        if (nPduType == PD_PSE_INIT)
            OnCacheIndexDataReady(nControl, nLength, pData);
        else if (nPduType == PD_PSE_CACHE)
            OnCacheDataReady(nControl, nLength, pData);
        return 1;
    }
    return 0;
}

uint32_t CPDRvnApp::OnIndexDataReady(uint32_t nControl, uint32_t nLength, const uint8_t* pData)
{
    tagPDEngineInit init;
    if (!PDReadEngineInit(pData, nLength, init))
        return 0;
    // A cache index can also come under the document-share session. The whole PDU is passed on
    // because the other handler reads the header again itself.
    if (init.nSessionID == PD_SESSION_CACHE)
        return OnCacheIndexDataReady(nControl, nLength, pData);
    CPDMemArchive ar(init.data.data(), uint32_t(init.data.size()), 0);
    auto op = PDMakeRvnOp<CPDPduIntp*, CPDRvnApp, &CPDRvnApp::ParserIndexCallBack>(*this, 0);
    uint32_t nDamaged = 0;
    CPDRvnParser<CPDPduIntp*>().Parse(ar, op, &nDamaged);
    if (nDamaged && !m_bDamagedIndexTold) {
        m_bDamagedIndexTold = true;
        ReportProblem("The index of the shared documents is damaged: " +
                      (nDamaged == 1 ? std::string("a record") : std::to_string(nDamaged) + " records") +
                      " of it cannot be read and " + (nDamaged == 1 ? "is" : "are") +
                      " left out, so what they did (a document or page shown, an annotation, a pointer) is "
                      "missing. The rest plays.");
    }
    return 0;
}

uint32_t CPDRvnApp::ParserIndexCallBack(CPDPduIntp* pIntp, int32_t)
{
    if (!pIntp)
        return 0;
    // The first interpreter gets 1, and numbering runs on over later index deliveries until
    // Initialize or Clear.
    pIntp->SetIndex(++m_nPduIndex);
    m_oPlayer.AddPduIntp(pIntp);
    return 1;
}

uint32_t CPDRvnApp::OnUserIndication(uint32_t, uint32_t nLength, const uint8_t* pData)
{
    // A user PDU that does not read gives no record times: both 0.
    uint32_t nStart = 0, nEnd = 0;
    PDReadEngineUser(pData, nLength, nStart, nEnd);
    m_nRecordStartTime = nStart;
    m_nRecordEndTime = nEnd;
    return 0;
}

uint32_t CPDRvnApp::OnSyncIndication(uint32_t, uint32_t nLength, const uint8_t* pData)
{
    // A sync that does not read says nothing about the clock.
    uint32_t t = 0;
    if (!PDReadEngineSync(pData, nLength, t))
        return 0;
    if (m_nStatus == PD_PLAYER_PLAYING) {
        // Compared before m_nCurPlayTime moves, and in signed 64 bits so that a step back does not
        // wrap. With the current time at 10000, a sync of 10200 keeps the block, while 10201 or
        // 9799 ends it.
        if (m_bSyncBlock && std::llabs(int64_t(t) - int64_t(m_nCurPlayTime)) > 200)
            UnBlock();
        m_nCurPlayTime = t;
        m_oPlayer.Play(t);
    } else if (m_nStatus == PD_APP_SEEKING) {
        m_oPlayer.Jump(t + 1);
        m_nCurPlayTime = t;
    }
    return 0;
}

void CPDRvnApp::OnSyncWait()
{
    // Repeated calls during one block do nothing, so the player gets a single PauseEx to match the
    // single ResumeEx.
    if (m_bSyncBlock)
        return;
    m_bSyncBlock = 1;
    if (!m_bSkipBlock && m_pPSECtrl)
        m_pPSECtrl->NeedWait4MoreData(PD_SESSION_DOCSHARE);
    m_oPlayer.PauseEx(m_nCurPlayTime);
}

void CPDRvnApp::OnSyncReady()
{
    if (m_bSyncBlock) {
        m_bSyncBlock = 0;
        m_oPlayer.ResumeEx(m_nCurPlayTime);
    }
    // Sent even if no sync block was set, as when Block finds nothing to wait for. During a skip
    // block it is left to OnSkipReady.
    if (!m_bSkipBlock && m_pPSECtrl)
        m_pPSECtrl->OnPlayReady(PD_SESSION_DOCSHARE);
}

void CPDRvnApp::OnSkipWait()
{
    // A seek replaces a sync block: the player is released, but the engine hears nothing until
    // OnSkipReady.
    if (m_bSyncBlock) {
        m_bSyncBlock = 0;
        m_oPlayer.ResumeEx(m_nCurPlayTime);
    }
    m_bSkipBlock = 1;
    m_oSkipRequestSet.clear();
}

void CPDRvnApp::OnSkipReady()
{
    m_oSkipRequestSet.clear();
    // If a sync block began during the seek, OnSyncReady reports ready later, so the engine hears
    // it from whichever block ends last. A second call finds m_bSkipBlock 0 and sends nothing.
    if (!m_bSyncBlock && m_bSkipBlock && m_pPSECtrl)
        m_pPSECtrl->OnPlayReady(PD_SESSION_DOCSHARE);
    m_bSkipBlock = 0;
}

void CPDRvnApp::Clear()
{
    // The engine and framework pointers stay bound, and so do the flags of problems already told,
    // so those messages do not come again.
    m_oPlayer.Clear();
    m_nPduIndex = m_nStatus = m_nRecordStartTime = m_nRecordEndTime = m_nCurPlayTime = m_nLastRequestTime = 0;
    m_bSkipBlock = m_bSyncBlock = 0;
    m_oServerCacheMap.clear();
    m_oDamagedBlocks.clear();
    m_aCacheIndex.clear();
    m_oSkipRequestSet.clear();
    m_oRequestSet.clear();
    m_aRequestOrder.clear();
    m_pLastDataSink = nullptr;
    m_oShareDataMgr.Clear();
}

void CPDRvnApp::ReportProblem(const std::string& text)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, text.c_str());
    RVNNotifyProblem(m_pPFWSink, text.c_str(), uint32_t(text.size()));
}

void CPDRvnApp::OnDataDamaged(DWORD dwDocID, int nPageNo)
{
    // Negative pages all count as -1, so pages -1 and -3 of one document give one message.
    if (!m_oDamagedTold.insert({uint32_t(dwDocID), nPageNo < 0 ? -1 : nPageNo}).second)
        return;
    if (nPageNo < 0)
        ReportProblem("Part of the shared documents' recorded data is damaged and cannot be read (objects the "
                      "pages share, such as the fonts of their text): the pages show without it. The rest plays.");
    else
        ReportProblem("Page " + std::to_string(nPageNo + 1) +
                      " of a shared document is damaged in the recording: it shows without what cannot be read. "
                      "The rest plays.");
}

void CPDRvnApp::OnPageNotKept(DWORD, int nPageNo)
{
    if (m_bPageNotKeptTold)
        return;
    m_bPageNotKeptTold = true;
    // Zeroed so that the text falls back to "its folder" when GetTempPath writes nothing.
    char achFolder[kDvPathSize] = {};
    GetTempPath(kDvPathSize, achFolder);
    const std::string strFolder = achFolder[0] ? std::string(achFolder) + "tmpfile" : "its folder";
    ReportProblem("Page " + std::to_string(nPageNo + 1) +
                  " of a shared document (and any after it) cannot be kept on this computer: " + strFolder +
                  " cannot be made or written. Those pages show without their content.");
}

void CPDRvnApp::OnDrawingLibraryMissing(const char* lpszLibrary)
{
    if (m_bDrawingLibraryTold)
        return;
    m_bDrawingLibraryTold = true;
    // A null name becomes an empty string, since appending a null pointer to a std::string is
    // undefined.
    ReportProblem(std::string("The drawing library ") + (lpszLibrary ? lpszLibrary : "") +
                  " did not start: documents are drawn without text layout, gradients or pictures.");
}

void CPDRvnApp::OnNotifyInfo(uint8_t bShow)
{
    if (!m_pPFWSink)
        return;
    tagCCNotifyInfo info = {100, 24, 1, bShow ? 1u : 0u, 0, nullptr};
    m_pPFWSink->NotifyInfo(1, &info);
}

int32_t CPDRvnApp::ApeSendDataEx(ArmHandle hApe, uint32_t nChannel, int16_t nPriority, const uint8_t* pData,
                                 uint32_t nLength, const uint8_t*, uint32_t, int32_t bUniform)
{
    return ApeSendData(hApe, nChannel, nPriority, pData, nLength, bUniform, 1);
}

int32_t CPDRvnApp::ApeSendData(ArmHandle, uint32_t nChannel, int16_t nPriority, const uint8_t* pData,
                               uint32_t nLength, int32_t, uint32_t)
{
    if (!pData || !nLength)
        return 0;
    // The player takes the priority before the channel, the reverse of the order here.
    return m_oPlayer.OnReceivePdu(pData, nLength, nPriority, nChannel) ? 1 : 0;
}
