// The document's page file and its pages: the page-offset table, the page
// records' headers, loading one page into memory, the focus page, and the
// rotation kept in the stored page headers.
#include "docshare/model/PDDocument.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/DvRemoteView.h"

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

// Finds page records in the temporary page file through the page-offset table and keeps one loaded
// page as the document's current page. GetPage and GetFocusPage answer from that page when its
// number fits and otherwise go through LoadPage, which replaces it and reads the stored record or
// asks the remote view for the data. The header methods reach a record without loading its page.
// The table owns its items and their headers, and an item with a header but no ready mark has no
// readable record yet. Loading a page deletes the one before it, so page pointers must not be kept
// across a load.
void TracePageFileError(const char* lpszText)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, lpszText);
}

// A page number the document does not have: negative, or past the page
// count read as a signed number (a count with its top bit set has none).
bool IsPageNoOutside(int nPageNo, DWORD nPageCount)
{
    // With a count of 5, page 4 is inside and 5 is outside. The 64-bit arithmetic keeps the
    // subtraction from overflowing for a count of 0x80000000.
    return nPageNo < 0 || int64_t(nPageNo) > int64_t(int32_t(nPageCount)) - 1;
}

}  // namespace

// Gives the offset only when a record can be read there, and -1 otherwise. GetPageOffset returns
// the table's value without that test.
int32_t CPDDocument::GetStoredPageOffset(int nPageNo) const
{
    const tagPDPageOffsetItem* pItem = GetPageOffsetItem(nPageNo);
    // An announced page has a record only once its block has arrived; a
    // page of a document file always has one.
    if (!pItem || pItem->dwPageOffset < 0 || (pItem->pPageHeader && !pItem->bReady))
        return -1;
    return pItem->dwPageOffset;
}

// Changes the next-page offset, the rotation or both in a stored header; a null pointer leaves its
// field as read. The new header is built in memory first, so a header that does not read or
// changes its size leaves the file untouched.
bool CPDDocument::RewritePageRecordHeader(CPDArchive& ar, int32_t nOffset, const int32_t* pNext, const int* pDegree)
{
    CPDWbPageHeader oHeader;
    ar.Seek(PDSEEK_BEGIN, nOffset);
    if (!oHeader.SerializeFromArchive(ar, *this, PD_POLICY_DOCUMENT))
        return false;
    if (pNext)
        oHeader.SetNextPageOffset(*pNext);
    if (pDegree)
        oHeader.SetDocumentRotationDegree(*pDegree);
    const DWORD nStored = oHeader.GetHeaderSize();
    CPDMemArchive oOut;
    oHeader.SerializeToArchive(oOut, *this, PD_POLICY_CURRENT_AS_READ);
    // The header goes back over itself only when it keeps its size, so the
    // page body behind it stays whole.
    if (oOut.GetArchiveSize() != nStored)
        return false;
    // Reading the header moved the archive on, so it is set back to the record's start before
    // writing.
    ar.Seek(PDSEEK_BEGIN, nOffset);
    return ar.Write(oOut.GetBuffer(), oOut.GetArchiveSize()) == oOut.GetArchiveSize();
}

// Returns the record's offset and leaves the archive open behind the header that was read, or
// returns -1. The page number and the table are checked before a file is opened.
int32_t CPDDocument::OpenPageRecord(int nPageNo, CPDFileArchive& ar, CPDWbPageHeader& oHeader)
{
    if (IsPageNoOutside(nPageNo, GetPageCount()) || IsTempPgxFileEmpty())
        return -1;
    const int32_t nOffset = GetStoredPageOffset(nPageNo);
    if (nOffset < 0 || !OpenPageFile(ar))
        return -1;
    ar.Seek(PDSEEK_BEGIN, nOffset);
    return oHeader.SerializeFromArchive(ar, *this, PD_POLICY_DOCUMENT) ? nOffset : -1;
}

bool CPDDocument::OpenPageFile(CPDFileArchive& ar)
{
    const int hFile = OpenTempFile(m_strTempPgxFilename);
    if (hFile < 0)
        return false;
    if (!ar.AttachFile(hFile)) {
        // A failed attach leaves the descriptor with this method, so it is closed here; callers
        // only see the archive.
        close(hFile);
        return false;
    }
    return true;
}

// The caller owns the returned header. Null covers a page outside the document, one without a
// stored record, and a header that does not read.
CPDWbPageHeader* CPDDocument::LoadPageHeader(int nPageNo)
{
    CPDFileArchive ar;
    std::unique_ptr<CPDWbPageHeader> pHeader(new (std::nothrow) CPDWbPageHeader);
    if (!pHeader || OpenPageRecord(nPageNo, ar, *pHeader) < 0)
        return nullptr;
    return pHeader.release();
}

void CPDDocument::SetCurrentPage(CPDWbPage* pPage, uint8_t /*bThumbnail*/)
{
    if (!pPage) {
        OXAssert("pPage", __FILE__, __LINE__);
        return;
    }
    // Setting the same page again must stop here, or the page just installed would be deleted
    // below as the old one.
    if (pPage == m_pCurrentPage)
        return;
    CPDWbPage* pOld = m_pCurrentPage;
    // The new page is in place before the old one is told and deleted, so code called from
    // OnPageInactive finds the new page as current.
    m_pCurrentPage = pPage;
    m_pWorkingPage = pPage;
    if (pOld) {
        pPage->m_bInPageInactive = 1;
        OnPageInactive(pOld);
        delete pOld;
        pPage->m_bInPageInactive = 0;
    }
}

// Makes the page the document's current one and reads it if its record is stored. The document
// keeps ownership. Null means a page number outside the document, no memory, or a page file that
// does not open; in the last case the loading page stays current and the next call takes it up
// again.
CPDWbPage* CPDDocument::LoadPage(int nPageNo, uint8_t bThumbnail)
{
    if (IsPageNoOutside(nPageNo, GetPageCount()))
        return nullptr;
    m_oRuntimeFont.FFSetupFont();
    // The edits undone and redone were the old page's.
    ClearUndoStack();
    ClearRedoStack();

    CPDWbPage* pPage = m_pCurrentPage;
    // A page still loading (a header-less page reads as one) is taken again.
    if (pPage && pPage->GetPageNo() == PD_PAGE_LOADING) {
        m_pWorkingPage = pPage;
    } else {
        pPage = new (std::nothrow) CPDWbPage(this);
        if (!pPage)
            return nullptr;
        // Marks the object as unread before it becomes current, so a nested call takes this same
        // object instead of making another.
        pPage->SetPageNo(PD_PAGE_LOADING);
        CPDWbPage* pOld = m_pCurrentPage;
        m_pCurrentPage = pPage;
        m_pWorkingPage = pPage;
        if (pOld) {
            // A thumbnail load skips the inactive and active calls, but the old page is deleted
            // all the same.
            if (!bThumbnail) {
                pPage->m_bInPageInactive = 1;
                OnPageInactive(pOld);
            }
            delete pOld;
            pPage->m_bInPageInactive = 0;
        }
    }
    // The flag is set only while the old page is being let go, so this is a call from inside that
    // step. It returns the unread page, and the outer call goes on to read it.
    if (pPage->m_bInPageInactive)
        return pPage;

    CDvRemoteView* pRemote = GetRemoteView();
    const int32_t nOffset = GetStoredPageOffset(nPageNo);
    if (!IsTempPgxFileEmpty()) {
        pPage->m_bThumbnailPage = bThumbnail;
        CPDFileArchive ar;
        if (!OpenPageFile(ar))
            return nullptr;
        if (nOffset >= 0) {
            ar.Seek(PDSEEK_BEGIN, nOffset);
            const bool bRead = pPage->SerializeFromArchive(ar, PD_POLICY_DOCUMENT) != 0;
            if (!bRead)
                TracePageFileError("CPDDocument: the stored page does not read");
            // A record that fails or reads in part is reported to the remote view, yet the page is
            // still returned with whatever it holds.
            if ((!bRead || pPage->IsPartlyRead()) && pRemote)
                pRemote->OnDataDamaged(GetDocID(), nPageNo);
            // Filling the page from its record is not an edit, so it starts unmodified.
            pPage->SetModifiedFlag(0);
        } else if (!bThumbnail && pRemote) {
            // Without a stored record the page stays in its loading state, and the remote view is
            // asked for this page's data first. Thumbnails ask for nothing.
            pRemote->RequestDocDataFirst(GetDocID(), static_cast<uint16_t>(nPageNo));
        }
        if (!bThumbnail)
            OnPageActive(pPage);
        return pPage;
    }
    if (!bThumbnail && pRemote)
        pRemote->RequestDocDataFirst(GetDocID(), static_cast<uint16_t>(nPageNo));
    return pPage;
}

// The information document answers with its one page for any number. Otherwise this may load: with
// page 3 in memory, asking for page 4 deletes page 3's object, and pointers to it end there.
CPDWbPage* CPDDocument::GetPage(int nPageNo, uint8_t bThumbnail)
{
    if (GetDocID() == PD_INFO_DOC_ID)
        return m_pInfoPage;
    if (m_pCurrentPage && m_pCurrentPage->GetPageNo() == nPageNo)
        return m_pCurrentPage;
    return LoadPage(nPageNo, bThumbnail);
}

CPDWbPage* CPDDocument::GetFocusPage()
{
    const int nPageNo = m_bSynchronize ? m_nCurPagePos : m_nFocusPagePos;
    if (nPageNo == -1)
        return m_pInfoPage;
    // The result is not used, because a load may return null and still leave a loading page
    // current. The page returned below can therefore carry another number or be null.
    if (!m_pCurrentPage || m_pCurrentPage->GetPageNo() != nPageNo)
        LoadPage(nPageNo, 0);
    // A page still loading takes the wanted page's frame, so the views lay
    // it out at its final size.
    if (m_pCurrentPage && m_pCurrentPage->GetPageNo() != nPageNo && m_pCurrentPage->GetPDPageHeader()) {
        if (const tagPDPageOffsetItem* pItem = GetPageOffsetItem(nPageNo))
            m_pCurrentPage->GetPDPageHeader()->SetPageFrame(pItem->rtPageFrame);
    }
    return m_pCurrentPage;
}

tagPDRect CPDDocument::GetFocusPageRect()
{
    CPDWbPage* pPage = GetFocusPage();
    if (!pPage)
        return {0, 0, PD_PAGE_DEFAULT_WIDTH, PD_PAGE_DEFAULT_HEIGHT};
    const tagPDURect16 rc = pPage->GetPageFrame();
    // The rectangle starts at 0, 0 and takes the frame's right and bottom edges unchanged, without
    // subtracting left and top.
    return {0, 0, rc.right, rc.bottom};
}

// The current page answers from memory, other pages from their stored headers. 65535 means there
// is no answer, for example when the page has no record; 0 also stands for a current page without
// a header.
uint16_t CPDDocument::GetPageRotationDegreeByPageID(int nPageNo)
{
    if (IsPageNoOutside(nPageNo, GetPageCount()))
        return 65535;
    if (nPageNo == GetCurrentPageNo()) {
        const CPDWbPageHeader* pHeader = m_pCurrentPage ? m_pCurrentPage->GetPDPageHeader() : nullptr;
        return pHeader ? static_cast<uint16_t>(pHeader->GetDocumentRotationDegree()) : 0;
    }
    if (IsTempPgxFileEmpty())
        return 65535;
    // A page file that cannot be opened answers no rotation, not "no page".
    CPDFileArchive ar;
    if (!OpenPageFile(ar))
        return 0;
    const int32_t nOffset = GetStoredPageOffset(nPageNo);
    if (nOffset < 0)
        return 65535;
    ar.Seek(PDSEEK_BEGIN, nOffset);
    CPDWbPageHeader oHeader;
    // The record must name the wanted page itself, so an offset that leads to another page's
    // record gives no rotation.
    if (!oHeader.SerializeFromArchive(ar, *this, PD_POLICY_DOCUMENT) || oHeader.GetPageNo() != nPageNo)
        return 65535;
    return static_cast<uint16_t>(oHeader.GetDocumentRotationDegree());
}

// Sets the rotation wherever the document holds it: the page in memory, the announced headers
// during a replay, and the stored record. If the page file does not open, the result is false
// although the first two are already changed. A record that cannot be rewritten is only traced,
// and the result stays true.
bool CPDDocument::SetPageRotationDegreeByPageID(int nPageNo, int nDegree)
{
    IPDApp* pApp = GetApp();
    if (!pApp || IsPageNoOutside(nPageNo, GetPageCount()))
        return false;
    // A page object still carrying the loading number stands for the page
    // GetFocusPage is loading, and for no other.
    const int nCurrent = GetCurrentPageNo();
    const bool bCurrent = nPageNo == nCurrent ||
        (nCurrent == PD_PAGE_LOADING && nPageNo == (m_bSynchronize ? m_nCurPagePos : m_nFocusPagePos));
    if (bCurrent && m_pCurrentPage && m_pCurrentPage->GetPDPageHeader())
        m_pCurrentPage->GetPDPageHeader()->SetDocumentRotationDegree(nDegree);
    CDvRemoteView* pRemote = GetRemoteView();
    if (pRemote && pRemote->IsReplay()) {
        // The loop runs to the end because the table may hold several items for one page number.
        for (int i = 0; i < m_aPageOffsetItems.GetCount(); ++i) {
            tagPDPageOffsetItem* pItem = m_aPageOffsetItems[i];
            if (pItem && pItem->nPageNo == nPageNo && pItem->pPageHeader)
                pItem->pPageHeader->SetDocumentRotationDegree(nDegree);
        }
    }
    if (!IsTempPgxFileEmpty()) {
        CPDFileArchive ar;
        if (!OpenPageFile(ar))
            return false;
        const int32_t nOffset = GetStoredPageOffset(nPageNo);
        if (nOffset >= 0 && (!RewritePageRecordHeader(ar, nOffset, nullptr, &nDegree) || !ar.Flush()))
            TracePageFileError("CPDDocument: the stored page's rotation cannot be changed");
        SetModifiedFlag(1);
    }
    if (bCurrent && pApp->GetActiveDoc() == this) {
        // The turned page is laid out from its origin, since the old scroll position belonged to
        // the other orientation.
        m_ZoomContext.m_nOrgX = 0;
        m_ZoomContext.m_nOrgY = 0;
        tagNS_LAYOUTPAGE oLayout = {GetDocID(), GetDocFitMode()};
        pApp->OnCommand(PD_CMD_LAYOUT_PAGE, reinterpret_cast<LPARAM>(&oLayout));
        // Without a fit the layout changes no zoom, so the turned page is
        // repainted here.
        if (GetDocFitMode() == 0) {
            if (CPDView* pView = pApp->GetWbView())
                pView->InvalidateClient(nullptr, 0);
        }
    }
    return true;
}

DWORD CPDDocument::AddObject(CPDIDObject* pObject, DWORD dwObjectSet, uint8_t bGlobal, CPDWbPage* pPage)
{
    // Without a given page, the object goes to the working page, which LoadPage and SetCurrentPage
    // keep equal to the current one. With neither, the result is 0.
    CPDWbPage* pTarget = pPage ? pPage : m_pWorkingPage;
    return pTarget ? pTarget->AddObject(pObject, dwObjectSet, bGlobal) : 0;
}

CPDIDObject* CPDDocument::GetObjectByID(DWORD dwObjectID, CPDWbPage* pPage)
{
    CPDWbPage* pTarget = pPage ? pPage : m_pWorkingPage;
    return pTarget ? pTarget->GetObjectByID(dwObjectID) : nullptr;
}

bool CPDDocument::DeleteObjectByID(DWORD dwObjectID, CPDWbPage* pPage)
{
    CPDWbPage* pTarget = pPage ? pPage : m_pWorkingPage;
    return pTarget && pTarget->DeleteObjectByID(dwObjectID);
}

// The table takes ownership: ClearAllPageOffsetItems deletes the item and its header. Duplicates
// and null are accepted, which is why the lookups test each entry.
bool CPDDocument::AddPageOffsetItem(tagPDPageOffsetItem* pItem)
{
    m_aPageOffsetItems.Add(pItem);
    if (pItem && pItem->nPageNo == 0)
        SetFitToWindowByFirstPage(false);
    return true;
}

// Takes a position in the table, which need not equal the page number; outside the table it gives
// null.
tagPDPageOffsetItem* CPDDocument::GetPageOffsetItemAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_aPageOffsetItems.GetCount() ? m_aPageOffsetItems[nIndex] : nullptr;
}

// A linear search in which the first item with the number wins, so later items for the same page
// are not seen here.
tagPDPageOffsetItem* CPDDocument::GetPageOffsetItem(int nPageNo) const
{
    for (int i = 0; i < m_aPageOffsetItems.GetCount(); ++i) {
        tagPDPageOffsetItem* pItem = m_aPageOffsetItems[i];
        if (pItem && pItem->nPageNo == nPageNo)
            return pItem;
    }
    return nullptr;
}

int32_t CPDDocument::GetPageOffset(int nPageNo) const
{
    const tagPDPageOffsetItem* pItem = GetPageOffsetItem(nPageNo);
    return pItem ? pItem->dwPageOffset : -1;
}

// Returns true even when the page has no item and nothing was stored.
bool CPDDocument::SetPageOffset(int nPageNo, int32_t nOffset)
{
    if (tagPDPageOffsetItem* pItem = GetPageOffsetItem(nPageNo))
        pItem->dwPageOffset = nOffset;
    return true;
}

bool CPDDocument::ClearAllPageOffsetItems()
{
    // Taken from the list whole first: removing the first item each time
    // would move all the others up.
    std::vector<tagPDPageOffsetItem*> aItems(size_t(m_aPageOffsetItems.GetCount()));
    for (size_t i = 0; i < aItems.size(); ++i)
        aItems[i] = m_aPageOffsetItems[int(i)];
    // The table is emptied before the items are deleted, so no lookup can meet a freed item. Zoom
    // contexts taken from the items end here too.
    m_aPageOffsetItems.RemoveAll();
    for (tagPDPageOffsetItem* pItem : aItems) {
        if (pItem) {
            delete pItem->pPageHeader;
            delete pItem;
        }
    }
    return true;
}

bool CPDDocument::IsPageReady(int nPageNo) const
{
    // Tested before the mask below, which would turn -1 into page 65535. The mask keeps the low 16
    // bits, so 0x10003 asks about page 3.
    if (nPageNo == -1)
        return true;
    const tagPDPageOffsetItem* pItem = GetPageOffsetItem(nPageNo & 0xFFFF);
    if (!pItem)
        return false;
    // An item without a header was not announced, so its page counts as ready without the mark.
    return pItem->bReady || !pItem->pPageHeader;
}

bool CPDDocument::IsPageDataBlockReady(DWORD dwEntityID) const
{
    for (int i = 0; i < m_aPageOffsetItems.GetCount(); ++i) {
        const tagPDPageOffsetItem* pItem = m_aPageOffsetItems[i];
        if (pItem && pItem->dwEntityID == dwEntityID && pItem->bReady)
            return true;
    }
    return false;
}

// Tells whether the block is listed for this page, arrived or not; IsPageDataBlockReady asks for
// arrival and ignores the page number.
bool CPDDocument::IsPageDataBlockExist(int nPageNo, DWORD dwEntityID) const
{
    for (int i = 0; i < m_aPageOffsetItems.GetCount(); ++i) {
        const tagPDPageOffsetItem* pItem = m_aPageOffsetItems[i];
        if (pItem && pItem->nPageNo == nPageNo && pItem->dwEntityID == dwEntityID)
            return true;
    }
    return false;
}
