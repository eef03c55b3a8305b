// The page PDU's actions, each in its handler, and the page objects they
// need: a page change (the one home of a received page change, which the
// page view then draws), a page appended with its content block or blank,
// and a page rotated (with the rotation a page or viewing PDU may carry).
#include "docshare/playback/DvRemoteViewImpl.h"

#include "common/LittleEndian.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/common/pdcommon/PDLog.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/viewer/DvApp.h"

#include <memory>
#include <new>

namespace {

// Page titles longer than this are not taken.
constexpr uint32_t DV_MAX_PAGE_TITLE = 9999;
// Means "no degree" on both sides of SyncRotationDegree: a received degree with this value is
// refused, and a page that reports it is left alone.
constexpr uint16_t DV_NO_ROTATION = 65535;

// The new-page notice (10014).
struct tagDocPage {
    // The notice is a local of the append handlers and travels as an address in an LPARAM, so a
    // view must not keep the pointer after the handler returns.
    DWORD dwDocID;
    DWORD dwPageID;
};

} // namespace

// SaveImportingPage takes no page argument, so the new page must first be set as the document's
// importing page and be given its header and number. If the allocation fails, nothing is stored.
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

// Uses the header in memory when the page is the current one, and otherwise loads it just for this
// question. A page whose header cannot be loaded counts as 0 degrees.
int CDvRemoteViewImpl::PageRotationOf(CPDDocument& doc, int nPageNo)
{
    CPDWbPage* pCurrent = nPageNo == doc.GetCurrentPageNo() ? doc.GetCurrentPage() : nullptr;
    if (pCurrent && pCurrent->GetPDPageHeader())
        return pCurrent->GetPDPageHeader()->GetDocumentRotationDegree();
    CPDWbPageHeader* pLoaded = doc.LoadPageHeader(nPageNo);
    if (!pLoaded)
        return 0;
    // The loaded header belongs to this method, so the degree is copied out before the header is
    // deleted.
    const int nDegree = pLoaded->GetDocumentRotationDegree();
    delete pLoaded;
    return nDegree;
}

// Reading the PDU leaves the archive at the data that follows it, which is why only the two append
// handlers also get the archive. The result is -1 when an appended page's header cannot be read,
// and 0 for handled, ignored and unknown input alike.
int CDvRemoteViewImpl::OnPagePdu(CPDMemArchive& ar, uint32_t dwSenderID)
{
    CPDPagePDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return 0;
    CPDDocument* pDoc = FindDocument(pdu.GetDocumentID());
    if (!pDoc)
        return 0;
    switch (pdu.GetAction()) {
    case PD_PAGEPDU_ACTION_CHANGEPAGE:
        OnChangePageReceive(pdu, pDoc, dwSenderID);
        return 0;
    case PD_PAGEPDU_ACTION_APPEND:
        return OnAppendPageReceive(pdu, *pDoc, ar, dwSenderID);
    case PD_PAGEPDU_ACTION_APPENDBLANK:
        return OnAppendBlankPageReceive(pdu, *pDoc, ar, dwSenderID);
    case PD_PAGEPDU_ACTION_ROTATE:
        OnRotatePageReceive(pdu, *pDoc);
        return 0;
    default:
        return 0;
    }
}

void CDvRemoteViewImpl::OnChangePageReceive(const CPDPagePDU& pdu, CPDDocument* pDoc, uint32_t dwSenderID)
{
    // Bit 31 makes the signed value negative and is then masked off: 0x80000005 gives bFollow true
    // and page 5, while 0x00000005 gives false and page 5.
    int32_t nPage = static_cast<int32_t>(pdu.GetPageID());
    const bool bFollow = nPage < 0;
    nPage &= 0x7FFFFFFF;
    const DWORD dwDocID = pDoc->GetDocID();
    NotifyDocPage(dwDocID, static_cast<uint16_t>(nPage & 0xFFFF));
    // The presenter's page change with bit 31 brings the document along;
    // in a meeting of type 3 not while the attendee's own advance runs on
    // it.
    const CPDAdvancePageDlg* pDlg = m_App.GetAdvancePageDlg();
    // Without the advance dialog no switch takes place; outside a type 3 meeting its mere
    // existence is enough.
    const bool bMaySwitch = pDlg && (!m_App.m_bMeetingType3 || !pDlg->GetAttendeeAdvance() ||
                                     m_App.GetAdvanceDoc() != pDoc);
    if (bFollow && bMaySwitch && pDoc != m_App.GetActiveDoc() && IsEnabledAndVisible(*pDoc)) {
        ShowDocument(dwDocID);
        // Showing a document may change the set of open ones, so the pointer is looked up again by
        // the saved ID before further use.
        pDoc = FindDocument(dwDocID);
        if (!pDoc)
            return;
    }
    // Tested after the possible switch, so a document just brought forward takes the foreground
    // path.
    if (pDoc == m_App.GetActiveDoc()) {
        const uint32_t nCount = PageCountOf(*pDoc);
        const int nCurrent = pDoc->m_nCurPagePos;
        // Clamps to the pages present: with 10 pages, 12 becomes 9 and 3 stays 3; with no pages
        // the target is 0.
        const int nTarget = static_cast<uint32_t>(nPage) < nCount ? nPage : nCount > 0 ? int(nCount - 1) : 0;
        // A repeated change to the page already shown must not overwrite the last viewed slide
        // with the current one.
        if (nTarget != nCurrent)
            pDoc->m_nLastSlideViewed = nCurrent;
        pDoc->ChangeCurrentPage(nTarget, bFollow ? 0 : 1);
        if (dwSenderID != m_nServerID && pdu.GetParam() != 1 && !m_bViewingReceived)
            pDoc->HandleAnimatingStep(nPage);
        // A page of its own: the advancing document's countdown starts
        // again with the page's animation.
        if (!bFollow) {
            pDoc->ClearAnimationContext();
            m_App.StartAutoAnimation(pDoc, 0, 1);
        }
    } else {
        pDoc->ChangeCurrentPageInBackground(static_cast<uint32_t>(nPage) & 0xFFFF);
    }
    RVN2SynchoFlag(pDoc, pdu);
}

// The page's header is filed first, then its content block is requested by entity ID, and last the
// views hear of the new page. A result of 0 or below from ReadAppendedPage ends the work and is
// passed on.
int CDvRemoteViewImpl::OnAppendPageReceive(CPDPagePDU& pdu, CPDDocument& doc, CPDMemArchive& ar, uint32_t dwSenderID)
{
    if (pdu.GetPageID() == 0)
        doc.GetLargeObjectInfo();
    // A course material opened here holds its pages already.
    if (m_App.IsPreDownloadDoc(doc.GetDocID()))
        return 0;
    DvAppendedPage page;
    const int nRead = ReadAppendedPage(pdu, doc, ar, dwSenderID, false, page);
    if (nRead <= 0)
        return nRead;
    if (auto* pBlock = new (std::nothrow) CPDDataBlock) {
        pBlock->SetID(page.dwEntityID);
        RequestDataBlock(pBlock);
        if (!IsPlayingMode())
            Crack(0);
    }
    tagDocPage notice = {doc.GetDocID(), pdu.GetPageID()};
    doc.NotifyViews(this, PD_NOTIFY_NEW_PAGE, reinterpret_cast<LPARAM>(&notice));
    return 0;
}

int CDvRemoteViewImpl::OnAppendBlankPageReceive(CPDPagePDU& pdu, CPDDocument& doc, CPDMemArchive& ar,
                                                uint32_t dwSenderID)
{
    DvAppendedPage page;
    const int nRead = ReadAppendedPage(pdu, doc, ar, dwSenderID, true, page);
    if (nRead <= 0)
        return nRead;
    tagDocPage notice = {doc.GetDocID(), pdu.GetPageID()};
    doc.NotifyViews(this, PD_NOTIFY_NEW_PAGE, reinterpret_cast<LPARAM>(&notice));
    // The page is stored between the two notices, so that it is in the document before views are
    // told it is ready. No content block is requested for a blank page.
    StoreBlankPage(doc, page.pHeader, page.nPageNo);
    doc.NotifyViews(nullptr, PD_NOTIFY_PAGE_READY, static_cast<LPARAM>(page.nPageNo));
    doc.GetRuntimeFont().FFSetupFont();
    doc.GetRuntimeFont().DeletePfr();
    return 0;
}

// Reads the header, then the optional title, then the entity ID, and files the page in the
// document. Returns 1 with the output filled, 0 if the header cannot be allocated, or -1 if it
// cannot be read.
int CDvRemoteViewImpl::ReadAppendedPage(CPDPagePDU& pdu, CPDDocument& doc, CPDMemArchive& ar, uint32_t dwSenderID,
                                        bool bBlank, DvAppendedPage& page)
{
    page.pOwned.reset(new (std::nothrow) CPDWbPageHeader);
    if (!page.pOwned)
        return 0;
    CPDWbPageHeader* pHeader = page.pOwned.get();
    const bool bRead = CPDCrypto::IsEnabled()
                           ? pHeader->DecryptFromArchive(ar, doc, 1, static_cast<uint8_t>(pdu.GetEncryptionFlag()))
                           : pHeader->SerializeFromArchive(ar, doc, 1);
    if (!bRead) {
        PDLog::DebugError(L"Read page header error or page header data error when receive %ls",
                          bBlank ? L"PD_PAGEPDU_ACTION_APPENDBLANK" : L"PD_PAGEPDU_ACTION_APPEND");
        return -1;
    }
    // From here on the number in the header identifies the page, not the page ID in the PDU.
    const uint16_t nPageNo = pHeader->GetPageNo();
    pHeader->SetNextPageOffset(-1);
    // Bit 0x10 of the advance mode decides the slide's status: 0x11 gives 0, 0x01 gives 1.
    if (doc.IsPresentation())
        doc.SetDestSlideStatus(nPageNo, (pHeader->GetPageTransition().AdvanceMode & 0x10) ? 0 : 1);
    // Each trailing field is read only if four bytes are left, so a PDU that ends after the header
    // still adds a page, with no title and entity ID 0.
    if (ar.Remaining() >= 4) {
        uint32_t nLength = 0;
        ar >> nLength;
        std::wstring strTitle;
        if (nLength >= 1 && nLength <= DV_MAX_PAGE_TITLE && ReadTitle(ar, nLength, strTitle))
            doc.AddPageTitle(nPageNo, strTitle.c_str());
    }
    uint32_t dwEntityID = 0;
    if (!bBlank && ar.Remaining() >= 4)
        ar >> dwEntityID;
    // A course material opened in place of the download counts its blank
    // pages also when the server sends them.
    if (dwSenderID != m_nServerID || (bBlank && (doc.m_dwCourseMaterial & DV_COURSE_COUNT_PAGES)))
        doc.SetPageCount(PageCountOf(doc) + 1);
    // The pair of page number and entity ID guards against a second offset item when the same page
    // arrives again.
    if (!doc.IsPageDataBlockExist(nPageNo, dwEntityID)) {
        auto* pItem = new (std::nothrow) tagPDPageOffsetItem;
        if (pItem) {
            // Ownership passes to the item here. If no item is made, pOwned keeps the header,
            // which then lives as long as the caller's page structure.
            pItem->pPageHeader = page.pOwned.release();
            pItem->dwEntityID = dwEntityID;
            // A blank page is complete at once; a page with content still waits for its data
            // block.
            pItem->bReady = bBlank ? 1 : 0;
            pItem->nPageNo = nPageNo;
            pItem->rtPageFrame = pItem->pPageHeader->GetPageFrame();
            pItem->dwPageOffset = -1;
            doc.AddPageOffsetItem(pItem);
        }
    }
    RVN2SynchoFlag(&doc, pdu);
    if (dwSenderID == m_nServerID)
        doc.RvnSetPageCapturedFlag(nPageNo, false);
    if (auto* pAnnotations = new (std::nothrow) CPDAnnotationPage(&doc, nPageNo)) {
        // A refused annotation page was not taken over by the document, so it is deleted here.
        if (!doc.AddAnnotationPage(pAnnotations))
            delete pAnnotations;
    }
    page.pHeader = pHeader;
    page.nPageNo = nPageNo;
    page.dwEntityID = dwEntityID;
    return 1;
}

void CDvRemoteViewImpl::OnRotatePageReceive(const CPDPagePDU& pdu, CPDDocument& doc)
{
    const int nPage = static_cast<int>(pdu.GetPageID());
    // The old degree is read and pushed before the new one is set; in the other order, undo would
    // restore the new rotation.
    doc.PushPageRotationToUndoStack(nPage, PageRotationOf(doc, nPage));
    doc.SetPageRotationDegreeByPageID(nPage, static_cast<int>(pdu.GetParam()));
}

// True means a usable degree was read, even if the page did not need turning; false means no
// document, no data or no valid degree.
bool CDvRemoteViewImpl::SyncRotationDegree(CPDMemArchive& ar, CPDDocument* pDoc, uint16_t nPageID)
{
    if (!pDoc)
        return false;
    if (static_cast<DWORD>(ar.Tell()) >= ar.GetArchiveSize()) {
        DvRemoteViewTrace("%s", "In \"SyncRotationDegree\", can't read rotation degree: EOF.");
        return false;
    }
    uint8_t ab[2] = {};
    if (ar.Read(ab, 2) != 2) {
        DvRemoteViewTrace("%s", "In \"SyncRotationDegree\", can't read rotation degree: EOF.");
        return false;
    }
    // The two bytes are little-endian: 5A 00 is 90 degrees.
    const uint16_t nDegree = LeRead16(ab);
    if (nDegree == DV_NO_ROTATION) {
        DvRemoteViewTrace("%s", "In \"SyncRotationDegree\", Invalid rotation degree.");
        return false;
    }
    const uint16_t nCurrent = pDoc->GetPageRotationDegreeByPageID(nPageID);
    // An equal degree returns early, so repeated PDUs do not fill the undo stack with steps that
    // change nothing.
    if (nCurrent == DV_NO_ROTATION || nCurrent == nDegree)
        return true;
    DvRemoteViewTrace("In \"SyncRotationDegree\", current degree: %d, degree from PDU: %d.", nCurrent, nDegree);
    pDoc->PushPageRotationToUndoStack(nPageID, nCurrent);
    pDoc->SetPageRotationDegreeByPageID(nPageID, nDegree);
    return true;
}
