// The agenda's start: its document-format file opened through the document
// opening as the agenda document (id 0xff10000), which the others do not
// get as an ordinary share, and the rights narrowed while it runs.
#include "docshare/viewer/DvApp.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/viewer/DvDocOpen.h"
#include "docshare/model/DvSessionCtrlContext.h"

#include <cctype>
#include <cstring>
#include <string>

int CDvApp::SetAgendaParam(const tagAgendaSettingParam* pParam, int nStop)
{
    if (pParam && nStop == 0) {
        StartAgenda(pParam);
    } else {
        const std::string strLine = "Stop agenda: nStop=" + std::to_string(nStop);
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, strLine.c_str());
        StopAgenda(nStop);
    }
    return 1;
}

int CDvApp::StartAgenda(const tagAgendaSettingParam* pParam)
{
    if (m_bAgendaStarted)
        return 0;
    std::string strPath;
    if (pParam)
        strPath.assign(pParam->szFilePath, strnlen(pParam->szFilePath, sizeof(pParam->szFilePath)));
    std::string strUpper = strPath;
    for (char& c : strUpper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (pParam && strUpper.find(".DKX") != std::string::npos) {
        m_szAgendaTarget[0] = m_szAgendaSource[0] = '\0';
        m_bAgendaOpening = 1;
        m_bAgendaAutoAdvance = uint8_t(pParam->dwFlags & 1);
        m_bAgendaOption = uint8_t((pParam->dwFlags >> 1) & 1);
        m_bAgendaAttendeeSwitch = uint8_t((pParam->dwFlags & 1) ? 0 : 1);
        m_wAgendaInterval = pParam->wInterval;

        // The opening gives the document the agenda's id, marks it, owns it
        // as the presenter shares it and shows it.
        CPDDocument* pDoc = nullptr;
        CDvDocOpener::Of(*this).OpenDocument(strPath.c_str(), &pDoc, pParam->szSecond, 0, 0, 0);
        if (!pDoc) {
            InitAgenda();
            return 0;
        }
        pDoc->SetPathName(L"");
        pDoc->SetModifiedFlag(1);
        pDoc->m_bPreDownloaded = 1;
        AddAgendaDoc(pDoc);
        pDoc->GetDocManager().SetAgendaDoc(1);
        if (m_bAgendaAutoAdvance && m_wAgendaInterval)
            SetAdvanceDoc(pDoc);
        m_bAgendaOpening = 0;
        NotifyAgenda(long(pDoc->GetDocID()), 1);

        if (CDvSessionCtrlContext* pContext = pDoc->GetSessionCtrlContext()) {
            pContext->SetCanDo(1, 0xFFFFFFFF, 0);
            pContext->SetCanDo(0, 0xFFFFFFFF, 0);
            if (m_bPresenter)
                pContext->SetCanDo(1, 6, 1);
            else if (m_bAgendaAttendeeSwitch)
                pContext->SetCanDo(0, 0x106, 1);
        } else {
            OXAssert("pContext", __FILE__, __LINE__);
        }
    }
    m_bAgendaStarted = 1;
    SetAgendaPrivilege(0, 0, 0);
    return 1;
}
