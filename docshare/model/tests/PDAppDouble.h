// The application as the document model's tests meet it: what the layers
// below the viewer ask of it (IPDApp), answered as an application without a
// page view answers, from fields the tests set. Tests hand it to the
// document they build (CPDDocument::SetApp) and to the contexts it draws
// on. Tests override what they record.
#pragma once

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/tests/PDTestPresentation.h"

#include <string>

class PDAppDouble;
// The application the test documents that need no other lend what the tests
// draw with (PDTestPresentation) through.
PDAppDouble& PDTestApp();

class PDAppDouble : public IPDApp {
public:
    PDAppDouble() = default;
    ~PDAppDouble() override = default;
    PDAppDouble(const PDAppDouble&) = delete;
    PDAppDouble& operator=(const PDAppDouble&) = delete;

    CPDDocument* GetActiveDoc() const override { return m_pActiveDoc; }
    double GetActiveDocZoom() const override { return m_pActiveDoc ? m_pActiveDoc->GetDocZoomFactor() : 1.0; }
    // No page view: no window, client area or origin, no contexts or
    // snapshots.
    CPDView* GetWbView() const override { return nullptr; }
    Window GetWbViewWindow() const override { return 0; }
    bool GetWbViewClientRect(RECT&) const override { return false; }
    tagPDRect GetWbViewDrawArea() const override { return m_rcDrawArea; }
    bool GetWbViewOrg(long&, long&) const override { return false; }
    HDC CreateGC(void*) override { return 0; }
    HDC CreateMemoryGC(void*) override { return 0; }
    void ReleaseGC(void*, HDC*) override {}
    void PrepareGC(void*, HDC*) override {}
    uint32_t CreateSnapShot(void*) override { return 0; }
    void DrawAnnotation(void*, HDC*) override {}
    void PaintOutsidePageBackground(void*, HDC*) override {}

    bool IsInfoDoc(CPDDoc*) override { return false; }
    bool IsSlideSort() override { return false; }
    int GetFit() const override { return m_nFit; }
    void SetFit(int nFit) override { m_nFit = nFit; }
    bool IsBackgroundMode() const override { return m_bBackgroundMode != 0; }
    bool IsOnlineWorkMode() const override { return m_bOnlineWorkMode != 0; }
    bool IsPanelist() const override { return m_bPanelist != 0; }
    bool IsRvnPlayingMode() const override { return m_bRvnPlayingMode != 0; }
    void GetAnnoFont(int& nSize, int& nWeight, int& nStyle) const override
    {
        nSize = m_nAnnoFontSize;
        nWeight = m_nAnnoFontWeight;
        nStyle = m_nAnnoFontStyle;
    }

    // Commands are not taken; page changes of a document are accepted and
    // go nowhere (no page view shows it).
    uint8_t OnCommand(int, LPARAM) override { return false; }
    void AdjustAdvanceRemaining(CPDDocument*, uint32_t) override {}
    int AsyncNextPage(CPDDoc* pDoc) override { return pDoc ? 1 : 0; }
    int AsyncPreviousPage(CPDDoc* pDoc) override { return pDoc ? 1 : 0; }
    int AsyncSwitchPage(CPDDoc* pDoc, int) override { return pDoc ? 1 : 0; }
    int AsyncSwitchDoc(int, int) override { return 0; }
    int AsyncEndShow(CPDDoc*) override { return 0; }
    void AddNewDocPageByTimer(int, DWORD, DWORD) override {}

    PDGdipLib* GetGdipLib() const override { return nullptr; }
    IPDPangoText* GetPangoText() const override { return nullptr; }
    IPDObjectMakers* GetObjectMakers() const override { return m_pObjectMakers; }
    const tagPDPresentation* GetPresentation() const override
    {
        return m_pPresentation ? m_pPresentation : &PDTestPresentation();
    }
    // Says m_bPowerPoint2007 for every type, which it records.
    bool IsPowerPoint2007File(const wchar_t* lpszType) const override
    {
        m_strAskedType = lpszType ? lpszType : L"(null)";
        return m_bPowerPoint2007 != 0;
    }

    CPDDocument* m_pActiveDoc = nullptr;
    // The area being repainted, as a page view would give it.
    tagPDRect m_rcDrawArea = {0, 0, 0, 0};
    // The animation engine's makers the tests lend; none by default.
    IPDObjectMakers* m_pObjectMakers = nullptr;
    // What the application's documents draw with; null: PDTestPresentation.
    const tagPDPresentation* m_pPresentation = nullptr;
    int m_nFit = 0;
    uint8_t m_bPowerPoint2007 = 0;
    mutable std::wstring m_strAskedType;
    uint8_t m_bBackgroundMode = 0;
    uint8_t m_bPanelist = 0;
    uint8_t m_bRvnPlayingMode = 0;
    uint8_t m_bOnlineWorkMode = 0;
    // The viewer's defaults.
    int m_nAnnoFontSize = 20;
    int m_nAnnoFontWeight = 0;
    int m_nAnnoFontStyle = 0;
};

inline PDAppDouble& PDTestApp()
{
    static PDAppDouble s_app;
    return s_app;
}
