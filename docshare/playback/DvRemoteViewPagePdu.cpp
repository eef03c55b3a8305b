// What the receive side asks of page objects: a blank page stored as the
// document's importing page, and the rotation a page has now. Apart from the
// PDU classes, whose headers name the page context differently.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"

#include <new>

void CDvRemoteViewImpl::StoreBlankPage(CPDDocument& doc, CPDWbPageHeader* pHeader, uint16_t nPageNo)
{
    auto* pPage = new (std::nothrow) CPDWbPage(&doc);
    if (!pPage)
        return;
    doc.SetImportingPage(pPage);
    // The page offset item keeps the header; the page only borrows it.
    pPage->SetPDPageHeader(pHeader, 0);
    pPage->SetPageNo(nPageNo);
    pPage->SetModifiedFlag(1);
    doc.SaveImportingPage();
}

int CDvRemoteViewImpl::PageRotationOf(CPDDocument& doc, int nPageNo)
{
    CPDWbPage* pCurrent = nPageNo == doc.GetCurrentPageNo() ? doc.GetCurrentPage() : nullptr;
    if (pCurrent && pCurrent->GetPDPageHeader())
        return pCurrent->GetPDPageHeader()->GetDocumentRotationDegree();
    CPDWbPageHeader* pLoaded = doc.LoadPageHeader(nPageNo);
    if (!pLoaded)
        return 0;
    const int nDegree = pLoaded->GetDocumentRotationDegree();
    delete pLoaded;
    return nDegree;
}

void CDvRemoteViewImpl::ShowAllShapesOfPage(CPDDocument& doc, int nPageNo)
{
    if (CPDWbPage* pPage = doc.LoadPage(nPageNo, 0))
        pPage->ShowAllShape(doc.GetWbView());
}

CDvRemoteViewImpl::DvPageFacts CDvRemoteViewImpl::CurrentPageFacts(CPDDocument& doc)
{
    DvPageFacts facts;
    if (CPDWbPage* pPage = doc.GetCurrentPage()) {
        facts.bExists = true;
        facts.nWidth = pPage->GetPageWidth();
        facts.nHeight = pPage->GetPageHeight();
        facts.bPrintOrThumbnail = pPage->m_bPrintPage || pPage->m_bThumbnailPage;
    }
    return facts;
}

void CDvRemoteViewImpl::RestoreCurrentPageAnimation(CPDDocument& doc)
{
    if (CPDWbPage* pPage = doc.GetCurrentPage())
        pPage->RestoreAnimContext();
}

uint32_t CDvRemoteViewImpl::PageNoOf(const void* pPage)
{
    return pPage ? static_cast<uint32_t>(static_cast<const CPDWbPage*>(pPage)->GetPageNo()) : 0xFFFFFFFF;
}
