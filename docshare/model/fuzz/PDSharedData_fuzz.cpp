// Shared data blocks from arbitrary bytes, filed as the first byte picks:
// bit 0 a page's content, else a sharing table; bit 1 also reads the bytes
// as a document's chain of sharing-table indexes. A filed page must come
// back from the page file, a filed table from the shared-object file.
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool s_bHome = !PDTestUseHome().empty();
    (void)s_bHome;
    const bool bPage = (data[0] & 1) != 0;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    pDoc->SetPageCount(1);
    auto* pEntry = new tagPDPageOffsetItem;
    pEntry->dwEntityID = 1;
    pEntry->pPageHeader = new CPDWbPageHeader;
    pEntry->pPageHeader->AddRefSharingObjectTableID(0);
    pDoc->AddPageOffsetItem(pEntry);
    auto* pTableEntry = new tagPDSharingObjectTableDataBlockItem;
    pTableEntry->dwEntityID = 2;
    pDoc->AddSharingObjectTableDataBlockItem(pTableEntry);

    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 2) {
        pDoc->SetSharingObjectOffset(0);
        CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        pDoc->LoadAllSharingObjectTables(ar);
        pDoc->ClearAllSharingObjectTables();
    }
    if (bytes.empty())
        return 0;
    CPDDataBlock block;
    if (block.Alloc(static_cast<DWORD>(bytes.size())) != 0)
        return 0;
    block.Write(0, bytes.data(), static_cast<DWORD>(bytes.size()));
    if (!pDoc->UpdateSharedDataBlock(bPage ? 1 : 2, block.GetHandle()))
        return 0;
    if (bPage) {
        std::unique_ptr<CPDDataBlock> pBack(pDoc->GetPageContentDataBlock(0));
        if (!pBack || !pDoc->LoadPage(0, 0))
            abort();
    } else {
        CPDArrayBase<CPDObjectTable*, 16> aTables;
        if (!pDoc->GetAllRefSharingObjectTables(aTables, pEntry->pPageHeader) || aTables.GetCount() > 1)
            abort();
        for (int i = 0; i < aTables.GetCount(); ++i)
            delete aTables[i];
        if (pDoc->ResetAllSharingObjectTables() != 1)
            abort();
    }
    return 0;
}
