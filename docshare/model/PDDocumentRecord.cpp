// Record and capture state of the document for the recording: each piece
// (the header, every page) is announced to the network view once.
#include "docshare/model/PDDocument.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/DvRemoteView.h"

#include <cstdio>

namespace {

// Keeps two independent marks, recorded and captured, in one state word for the document header
// and one for each page's offset item. The setters rewrite one mark and leave the other, and the
// document-wide queries hold only when the header and all listed pages carry the mark. The
// recording methods test the recorded mark first, call the remote view, then store the mark, so
// repeated calls skip what is already done. Both RvnRecordDocument forms send the header before
// pages.
uint32_t WithRecorded(uint32_t nState, bool bRecorded)
{
    // The mask keeps bits 4 to 7, where the captured mark lives, and replaces the low four. With
    // 0x20 already in the high half, the result is 0x20 plus the new recorded value. Bits above
    // the low byte are dropped.
    return (nState & 0xF0u) | (bRecorded ? E_RVN2_RECORDED : E_RVN2_UN_RECORDED);
}

uint32_t WithCaptured(uint32_t nState, bool bCaptured)
{
    // The mirror of WithRecorded: the low four bits survive and the captured half is replaced.
    return (nState & 0x0Fu) | (bCaptured ? E_RVN2_CPATUREd : E_RVN2_UNCAPTURED);
}

}  // namespace

void CPDDocument::RvnSetDocHeaderRecordedFlag(bool bRecorded)
{
    m_nRvnIsDocHeaderRecorded = WithRecorded(m_nRvnIsDocHeaderRecorded, bRecorded);
}

void CPDDocument::RvnSetDocHeaderCapturedFlag(bool bCaptured)
{
    m_nRvnIsDocHeaderRecorded = WithCaptured(m_nRvnIsDocHeaderRecorded, bCaptured);
}

bool CPDDocument::RvnIsPageRecorded(int nPageNo) const
{
    const tagPDPageOffsetItem* pItem = GetPageOffsetItem(nPageNo);
    // A page without an offset item reads as not recorded.
    return pItem && (pItem->nRecorded & E_RVN2_RECORDED) != 0;
}

void CPDDocument::RvnSetPageRecordedFlag(int nPageNo, bool bRecorded)
{
    char achLine[128];
    std::snprintf(achLine, sizeof(achLine), "CPDDocument::RvnSetPageRecordedFlag(DocID=%d, nPageNo=%d, bRecorded=%d)",
                  static_cast<int>(GetDocID()), nPageNo, bRecorded ? 1 : 0);
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
    if (tagPDPageOffsetItem* pItem = GetPageOffsetItem(nPageNo))
        pItem->nRecorded = WithRecorded(pItem->nRecorded, bRecorded);
}

bool CPDDocument::RvnIsPageCaptured(int nPageNo) const
{
    const tagPDPageOffsetItem* pItem = GetPageOffsetItem(nPageNo);
    return pItem && (pItem->nRecorded & E_RVN2_CPATUREd) != 0;
}

void CPDDocument::RvnSetPageCapturedFlag(int nPageNo, bool bCaptured)
{
    if (tagPDPageOffsetItem* pItem = GetPageOffsetItem(nPageNo))
        pItem->nRecorded = WithCaptured(pItem->nRecorded, bCaptured);
}

void CPDDocument::RvnSetDocRecordedFlag(bool bRecorded)
{
    RvnSetDocHeaderRecordedFlag(bRecorded);
    for (int i = 0; i < m_aPageOffsetItems.GetCount(); ++i) {
        if (tagPDPageOffsetItem* pItem = m_aPageOffsetItems[i])
            pItem->nRecorded = WithRecorded(pItem->nRecorded, bRecorded);
    }
}

void CPDDocument::RvnSetDocCapturedFlag(bool bCaptured)
{
    RvnSetDocHeaderCapturedFlag(bCaptured);
    for (int i = 0; i < m_aPageOffsetItems.GetCount(); ++i) {
        if (tagPDPageOffsetItem* pItem = m_aPageOffsetItems[i])
            pItem->nRecorded = WithCaptured(pItem->nRecorded, bCaptured);
    }
}

bool CPDDocument::RvnIsDocRecorded() const
{
    if (!RvnIsDocHeaderRecorded())
        return false;
    for (int i = 0; i < m_aPageOffsetItems.GetCount(); ++i) {
        const tagPDPageOffsetItem* pItem = m_aPageOffsetItems[i];
        // Empty slots are passed over, so they cannot hold the document back. With no pages
        // listed, the header's mark alone decides.
        if (pItem && (pItem->nRecorded & E_RVN2_RECORDED) == 0)
            return false;
    }
    return true;
}

bool CPDDocument::RvnIsDocCaptured() const
{
    if (!RvnIsDocHeaderCaptured())
        return false;
    for (int i = 0; i < m_aPageOffsetItems.GetCount(); ++i) {
        const tagPDPageOffsetItem* pItem = m_aPageOffsetItems[i];
        if (pItem && (pItem->nRecorded & E_RVN2_CPATUREd) == 0)
            return false;
    }
    return true;
}

bool CPDDocument::RvnRecordDocHeader(DWORD /*dwDocID*/, CDvRemoteView* pRemoteView, uint8_t bTOC)
{
    // Without a view the mark stays unset, so a later call that has one still announces the
    // header.
    if (RvnIsDocHeaderRecorded() || !pRemoteView)
        return true;
    pRemoteView->RVN2OnNewDocument(this, bTOC);
    RvnRecordLargeObject();
    RvnSetDocHeaderRecordedFlag(true);
    return true;
}

bool CPDDocument::RvnRecordPage(const DWORD* pPage, CDvRemoteView* pRemoteView, uint8_t bTOC)
{
    if (!pPage || !pRemoteView)
        return true;
    const int nPageNo = static_cast<int>(pPage[1]);
    if (RvnIsPageRecorded(nPageNo))
        return true;
    // The view's result becomes the page's mark: a zero leaves the page unrecorded, and the next
    // call offers it again.
    const bool bDone = pRemoteView->RVN2OnNewPage(this, pPage[1], bTOC) != 0;
    RvnSetPageRecordedFlag(nPageNo, bDone);
    return true;
}

bool CPDDocument::RvnRecordDocument(CDvRemoteView* pRemoteView, int nPageNo, uint8_t bTOC)
{
    if (RvnIsDocRecorded())
        return true;
    // Harmless to repeat for each page: asking for page 3 and then page 5 announces the header on
    // the first call only.
    RvnRecordDocHeader(GetDocID(), pRemoteView, bTOC);
    const DWORD aPage[2] = {GetDocID(), static_cast<DWORD>(nPageNo)};
    return RvnRecordPage(aPage, pRemoteView, bTOC);
}

bool CPDDocument::RvnRecordDocument(CDvRemoteView* pRemoteView, uint8_t bTOC)
{
    if (RvnIsDocRecorded())
        return true;
    RvnRecordDocHeader(GetDocID(), pRemoteView, bTOC);
    const DWORD nCount = GetPageCount();
    // Pages already recorded are skipped inside RvnRecordPage, so a partly recorded document is
    // completed. The index stops at 65535 whatever the page count.
    for (DWORD n = 0; n < nCount && n < 0x10000; ++n) {
        const DWORD aPage[2] = {GetDocID(), n};
        RvnRecordPage(aPage, pRemoteView, bTOC);
    }
    return true;
}
