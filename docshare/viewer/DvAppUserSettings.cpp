// What the live client sets in the application: the annotation colour set
// and font, the node name, the command set, the meeting's title and the
// documents' path.
#include "docshare/viewer/DvApp.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/viewer/DvDrawingTools.h"
#include "docshare/viewer/DvWbView.h"

#include <cstdio>
#include <string>

void CDvApp::SelectColorSet(int nSet)
{
    char achLine[96];
    std::snprintf(achLine, sizeof(achLine), "CDvApp::SelectColorSet Begin nColorSet = %d", nSet);
    PDTraceInfo(achLine);
    nSet %= 12;
    SetColorSet(nSet);
    if (CDvDrawingMgr* pMgr = m_pWbView ? m_pWbView->GetDrawingMgr() : nullptr)
        pMgr->SetColorSet(nSet);
    CDvPalette* pPalette = GetDvPalette();
    if (!pPalette)
        OXAssert("pPalette", __FILE__, __LINE__);
    const COLORREF clr = pPalette ? pPalette->GetColor(nSet) : 0;
    if (m_pWbView)
        m_pWbView->SetAnnotationColor(static_cast<long>(clr));
    PDTraceInfo("CDvApp::SelectColorSet End");
}

void CDvApp::SetAnnoFont(const char* lpszName, int nSize, int nWeight, int nStyle)
{
    char achLine[384];
    std::snprintf(achLine, sizeof(achLine), "Before SetAnnoFont fontname%s size = %d bold%d characters = %d",
                  lpszName ? lpszName : "", nSize, nWeight, nStyle);
    PDTraceInfo(achLine);
    m_nAnnoFontSize = nSize;
    m_nAnnoFontWeight = nWeight;
    m_nAnnoFontStyle = nStyle;
}

int CDvApp::SetNodeName(const char* lpszName)
{
    m_strNodeName = lpszName ? lpszName : "";
    return lpszName ? 1 : 0;
}

void CDvApp::SetCurrentCmdSet(int nSet)
{
    switch (nSet) {
    case 1:
    case 5:
        m_AppContext.SetAppType(1);
        m_AppContext.m_lFitToWindow = 1;
        break;
    case 2:
        m_AppContext.SetAppType(2);
        m_AppContext.m_lFitToWindow = 2;
        break;
    case 3:
        m_AppContext.SetAppType(3);
        m_AppContext.m_lFitToWindow = 0;
        break;
    default:
        break;
    }
}

void CDvApp::GetMeetingTitle(int nMeetingType, std::string& strTitle)
{
    switch (nMeetingType) {
    case 2:
        strTitle = "Training";
        break;
    case 3:
        strTitle = "Webinar";
        break;
    default:
        strTitle = "Meeting";
        break;
    }
}

void CDvApp::SetDocPathName(CPDDocument* pDoc)
{
    if (!pDoc || m_strFilePath.empty())
        return;
    // The document keeps at most its path buffer's length.
    pDoc->SetPathName(PDUTF16String(m_strFilePath, 65001).c_str());
}
