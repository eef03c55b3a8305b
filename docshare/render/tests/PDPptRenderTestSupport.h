// Shared pieces of the renderer's tests: a page of a document to put
// bitmaps and format objects on, and a twip context (mapping mode 8, 15
// twips to the pixel without a display).
#pragma once

#include <gtest/gtest.h>

#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"

class PDPptPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_page = new CPDWbPage(&m_doc);
        m_page->SetPDPageHeader(new CPDWbPageHeader, 1);
        m_page->GetPDPageHeader()->SetPageFrame({0, 0, 4800, 3600});
        m_page->GetPDPageHeader()->SetPageSize(100);
        // The document owns its current page.
        m_doc.SetCurrentPage(m_page, 0);
        m_hdc = CreateCompatibleDC(0, nullptr);
        SetMapMode(m_hdc, 8);
    }
    void TearDown() override { DeleteDC(m_hdc); }

    DWORD Add(CPDIDObject* p) { return m_page->AddObject(p, PD_OBJSET_SHAPE, 0); }
    int SaveDepth() { return DvGetGraphicContext(m_hdc)->m_xHDCStack.GetCount(); }

    CPDDocument m_doc;
    CPDWbPage* m_page = nullptr;
    HDC m_hdc = 0;
};
