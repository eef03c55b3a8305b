// The page objects the senders' tests make, apart from the PDU classes,
// whose headers name the page context differently.
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDPageBuilder.h"

namespace dvsenders {

void AddPages(CPDDocument& doc, int n, uint16_t nWidth, uint16_t nHeight)
{
    for (int i = 0; i < n; ++i) {
        CPDWbPage* pPage = doc.NewPage();
        if (!pPage)
            return;
        pPage->SetPageFrame(nWidth, nHeight);
        if (tagPDPageOffsetItem* pItem = doc.GetPageOffsetItem(pPage->GetPageNo()))
            pItem->rtPageFrame = pPage->GetPageFrame();
        doc.SaveImportingPage();
    }
}

bool AddContentPage(CPDDocument& doc, uint16_t nWidth, uint16_t nHeight)
{
    CPDWbPage* pPage = doc.NewPage();
    if (!pPage)
        return false;
    pPage->SetPageFrame(nWidth, nHeight);
    PDPageBuilder build;
    build.m_page = pPage;
    build.FillFormat({10, 20, 30});
    if (tagPDPageOffsetItem* pItem = doc.GetPageOffsetItem(pPage->GetPageNo()))
        pItem->rtPageFrame = pPage->GetPageFrame();
    doc.SaveImportingPage();
    return true;
}

} // namespace dvsenders
