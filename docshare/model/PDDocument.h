// The shared document in its least form: the document base with its KDOC
// header (version and source version come from it), its current page, and
// the zoom context that the drawing layer reads on every twip conversion.
#pragma once

#include "docshare/model/PDDoc.h"
#include "docshare/model/PDDocumentHeader.h"

#include <cstdint>

class CDvZoomContext {
public:
    int32_t m_nOrgX = 0;
    int32_t m_nOrgY = 0;
    double m_zoomFactor = 1.0;
    int32_t m_lFitToWindow = -1;
};

class CDvApp;
class CPDWbPage;

class CPDDocument : public CPDDoc {
public:
    explicit CPDDocument(CDvApp* pDvApp = nullptr) : CPDDoc(pDvApp), m_pPDDocumentHeader(new CPDDocumentHeader) {}
    ~CPDDocument() override { delete m_pPDDocumentHeader; }

    uint8_t GetVersion() override { return m_pPDDocumentHeader ? m_pPDDocumentHeader->GetVersion() : 0; }
    uint8_t GetOriginalDocVersion() override
    {
        return m_pPDDocumentHeader ? m_pPDDocumentHeader->GetOriginalDocVersion() : 0;
    }
    void SetOriginalDocVersion(uint8_t nVersion)
    {
        if (m_pPDDocumentHeader)
            m_pPDDocumentHeader->SetOriginalDocVersion(nVersion);
    }

    CPDDocumentHeader* GetPDDocumentHeader() { return m_pPDDocumentHeader; }
    // Takes ownership of the new header.
    void SetPDDocumentHeader(CPDDocumentHeader* pHeader)
    {
        if (pHeader == m_pPDDocumentHeader)
            return;
        delete m_pPDDocumentHeader;
        m_pPDDocumentHeader = pHeader;
    }

    // The page in memory, null when none is loaded.
    CPDWbPage* GetCurrentPage() { return m_pCurrentPage; }
    // The current page number, -1 for none.
    int GetCurrentPageNo() const { return m_nCurPagePos; }
    void SetCurrentPageNo(int nPage) { m_nCurPagePos = nPage; }

    double GetDocZoomFactor() const { return m_ZoomContext.m_zoomFactor; }
    // Negative factors are ignored; the zoom stays within 0.25 ... 4.0.
    void SetDocZoomFactor(double factor)
    {
        if (factor < 0)
            return;
        m_ZoomContext.m_zoomFactor = factor < 0.25 ? 0.25 : (factor > 4.0 ? 4.0 : factor);
    }

    int m_nCurPagePos = -1;
    CDvZoomContext m_ZoomContext;
    CPDDocumentHeader* m_pPDDocumentHeader;
    CPDWbPage* m_pCurrentPage = nullptr;
};
