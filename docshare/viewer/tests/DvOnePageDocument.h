// A document of one ready whiteboard page for the page view's tests.
#pragma once

#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"

// Gives the document a header and one ready page (number 0, with a page
// header): the page, for the caller to size and make current; null when the
// document header cannot be made.
inline CPDWbPage* DvAddOnePage(CPDDocument& doc)
{
    if (!doc.NewDocumentHeader())
        return nullptr;
    doc.SetPageCount(1);
    auto* pItem = new tagPDPageOffsetItem;
    pItem->nPageNo = 0;
    pItem->bReady = 1;
    doc.AddPageOffsetItem(pItem);
    auto* pPage = new CPDWbPage(&doc);
    pPage->SetPDPageHeader(new CPDWbPageHeader, 1);
    pPage->SetPageNo(0);
    return pPage;
}
