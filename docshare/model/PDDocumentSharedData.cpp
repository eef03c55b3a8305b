// Shared data of a session's document: page records to and from blocks,
// filing an arrived block with its page or sharing table, which page a block
// belongs to, clearing the session's copies, and merging the shared fonts.
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentChain.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDNotices.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/DvRemoteView.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

// The block's bytes; empty when it holds none or they cannot be had.
std::vector<unsigned char> CopyBlock(CPDDataBlock& oBlock)
{
    std::vector<unsigned char> aBytes;
    const DWORD nSize = oBlock.GetSize();
    try {
        aBytes.resize(nSize);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (nSize == 0 || oBlock.Read(0, aBytes.data(), nSize) != nSize)
        return {};
    return aBytes;
}

void TraceBlockError(const char* lpszText)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, lpszText);
}

}  // namespace

bool CPDDocument::SavePageContentDataBlock(CPDDataBlock* pBlock, int nPageNo, bool* pbNotKept)
{
    if (pbNotKept)
        *pbNotKept = false;
    if (!pBlock)
        return true;
    const DWORD nSize = pBlock->GetSize();
    std::unique_ptr<unsigned char[]> pBytes(new (std::nothrow) unsigned char[nSize ? nSize : 1]);
    if (!pBytes || pBlock->Read(0, pBytes.get(), nSize) != nSize) {
        TraceBlockError("CPDDocument: the page block cannot be copied");
        return false;
    }
    // The block must be one page record: its header, then the body.
    CPDMemArchive oBlock(pBytes.get(), nSize, 0);
    CPDWbPageHeader oHeader;
    if (!oHeader.SerializeFromArchive(oBlock, *this, PD_POLICY_DOCUMENT) ||
        uint64_t(oHeader.GetHeaderSize()) + oHeader.GetPageSize() > nSize) {
        TraceBlockError("CPDDocument: the page block is not a page record");
        return false;
    }
    // The record's header is rewritten in place when the next record is
    // linked to it; one that would not keep its size could never be linked,
    // and the pages after it would fall off the chain.
    const int32_t nEndOfChain = -1;
    if (!RewritePageRecordHeader(oBlock, 0, &nEndOfChain, nullptr)) {
        TraceBlockError("CPDDocument: the page block's header cannot be rewritten");
        return false;
    }

    // From here on a failure is the page file's.
    CPDFileArchive ar;
    if (!OpenPageFile(ar)) {
        TraceBlockError("CPDDocument: the page file cannot be opened");
        if (pbNotKept)
            *pbNotKept = true;
        return false;
    }
    // The record the new one is linked to: the last the chain from the
    // file's start reaches; none in an empty file.
    int32_t nLast = -1;
    WalkChain(ar, 0, [&](int32_t nPos, int32_t& nNext) {
        CPDWbPageHeader oLast;
        if (!oLast.SerializeFromArchive(ar, *this, PD_POLICY_DOCUMENT))
            return false;
        nLast = nPos;
        nNext = oLast.GetNextPageOffset();
        return true;
    });
    const int32_t nEnd = ar.Seek(PDSEEK_END, 0);
    if (nEnd < 0 || int64_t(nEnd) + nSize > INT32_MAX) {
        TraceBlockError("CPDDocument: the page file is full");
        if (pbNotKept)
            *pbNotKept = true;
        return false;
    }
    // The record is in the file before anything links to it: a record that
    // does not get there leaves the chain as it was.
    if (ar.Write(pBytes.get(), nSize) != nSize || !ar.Flush()) {
        TraceBlockError("CPDDocument: the page record cannot be written");
        if (pbNotKept)
            *pbNotKept = true;
        return false;
    }
    if (nLast >= 0 && !RewritePageRecordHeader(ar, nLast, &nEnd, nullptr))
        TraceBlockError("CPDDocument: the previous page record cannot be linked");
    if (!ar.Flush()) {
        TraceBlockError("CPDDocument: the page record cannot be written");
        if (pbNotKept)
            *pbNotKept = true;
        return false;
    }
    SetPageOffset(nPageNo, nEnd);
    return true;
}

CPDDataBlock* CPDDocument::GetPageContentDataBlock(int nPageNo)
{
    CPDFileArchive ar;
    CPDWbPageHeader oHeader;
    const int32_t nOffset = OpenPageRecord(nPageNo, ar, oHeader);
    if (nOffset < 0)
        return nullptr;
    const DWORD nBody = oHeader.GetPageSize();
    const int64_t nBodyStart = int64_t(nOffset) + oHeader.GetHeaderSize();
    if (nBodyStart + nBody > ar.GetArchiveSize())
        return nullptr;
    oHeader.SetNextPageOffset(-1);
    CPDMemArchive oOut;
    oHeader.SerializeToArchive(oOut, *this, PD_POLICY_CURRENT_AS_READ);
    // A body as long as the file says finds no memory: no block, as for
    // any other failure.
    std::unique_ptr<unsigned char[]> pBody(new (std::nothrow) unsigned char[nBody ? nBody : 1]);
    if (!pBody)
        return nullptr;
    ar.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nBodyStart));
    if (nBody > 0 && (ar.Read(pBody.get(), nBody) != nBody || oOut.Write(pBody.get(), nBody) != nBody))
        return nullptr;
    const DWORD nRecord = oOut.GetArchiveSize();
    std::unique_ptr<CPDDataBlock> pBlock(new (std::nothrow) CPDDataBlock);
    if (!pBlock || pBlock->Alloc(nRecord) != 0 || pBlock->Write(0, oOut.GetBuffer(), nRecord) != nRecord)
        return nullptr;
    return pBlock.release();
}

bool CPDDocument::IsEntityOfPage(int nPageNo, DWORD dwEntityID) const
{
    const tagPDPageOffsetItem* pItem = GetPageOffsetItem(nPageNo);
    if (!pItem)
        return false;
    if (pItem->dwEntityID == dwEntityID)
        return true;
    if (!pItem->pPageHeader)
        return false;
    // A sharing table the page refers to.
    for (int i = 0; i < m_aSharingObjectTableDataBlockItems.GetCount(); ++i) {
        const tagPDSharingObjectTableDataBlockItem* pTable = m_aSharingObjectTableDataBlockItems[i];
        if (pTable && pTable->dwEntityID == dwEntityID &&
            pItem->pPageHeader->IsRefSharingObjectTableID(pTable->nObjectTableID))
            return true;
    }
    return false;
}

bool CPDDocument::BelongToCurrentPage(DWORD dwEntityID) const
{
    return m_pCurrentPage && IsEntityOfPage(m_nCurPagePos, dwEntityID);
}

int CPDDocument::WaitingForSharedDataBlock(DWORD dwEntityID) const
{
    for (int i = 0; i < m_aSharingObjectTableDataBlockItems.GetCount(); ++i)
        if (const tagPDSharingObjectTableDataBlockItem* p = m_aSharingObjectTableDataBlockItems[i])
            if (p->dwEntityID == dwEntityID && !p->bReady)
                return -1;
    for (int i = 0; i < m_aPageOffsetItems.GetCount(); ++i)
        if (const tagPDPageOffsetItem* p = m_aPageOffsetItems[i])
            if (p->dwEntityID == dwEntityID && !p->bReady)
                return p->nPageNo;
    return -2;
}

bool CPDDocument::BelongToFocusPage(DWORD dwEntityID) const
{
    return m_nFocusPagePos == -1 || IsEntityOfPage(m_nFocusPagePos, dwEntityID);
}

void CPDDocument::ClearCommSharedData()
{
    CDvRemoteView* pRemote = GetRemoteView();
    if (!pRemote)
        return;
    auto clear = [&](DWORD dwEntityID) {
        if (!m_bOpenedByMe)
            pRemote->CancelRequestSharedData(dwEntityID);
        pRemote->ClearCommSharedData(dwEntityID);
    };
    for (int i = 0; i < m_aPageOffsetItems.GetCount(); ++i) {
        if (m_aPageOffsetItems[i])
            clear(m_aPageOffsetItems[i]->dwEntityID);
    }
    for (int i = 0; i < m_aSharingObjectTableDataBlockItems.GetCount(); ++i) {
        if (m_aSharingObjectTableDataBlockItems[i])
            clear(m_aSharingObjectTableDataBlockItems[i]->dwEntityID);
    }
}

void CPDDocument::ClearAllCommSharedData()
{
    CDvRemoteView* pRemote = GetRemoteView();
    if (!pRemote)
        return;
    if (!m_bOpenedByMe)
        pRemote->CancelAllRequestSharedData(GetDocID());
    if (!pRemote->IsRecord())
        pRemote->ClearAllCommSharedData(GetDocID());
}

uint8_t CPDDocument::UpdateSharedDataBlock(DWORD dwEntityID, OXMemHandle hMem)
{
    bool bFiled = false;
    bool bPageFiled = false;
    int nTablePageNo = PD_PAGE_LOADING;

    // 1. A sharing table waiting for this block.
    for (int i = 0; hMem && i < m_aSharingObjectTableDataBlockItems.GetCount(); ++i) {
        tagPDSharingObjectTableDataBlockItem* pEntry = m_aSharingObjectTableDataBlockItems[i];
        if (!pEntry || pEntry->dwEntityID != dwEntityID || pEntry->bReady)
            continue;
        CPDDataBlock oBlock;
        oBlock.SetID(dwEntityID);
        oBlock.FromHandle(hMem);
        std::vector<unsigned char> aBytes = CopyBlock(oBlock);
        if (aBytes.empty())
            break;
        CPDMemArchive ar(aBytes.data(), static_cast<DWORD>(aBytes.size()), 0);
        std::unique_ptr<CPDObjectTable> pTable(new (std::nothrow) CPDObjectTable);
        if (!pTable)
            break;
        pTable->SetDocument(this);
        // Only a table of shared objects can be filed as one.
        if (!pTable->SerializeFromArchive(ar, nullptr, PD_POLICY_DOCUMENT) ||
            pTable->GetObjectSet() != PD_OBJSET_SHARING) {
            g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, "CPDDocument: a sharing-table block does not read");
            if (CDvRemoteView* pRemote = GetRemoteView())
                pRemote->OnDataDamaged(GetDocID(), -1);
            break;
        }
        const int nPageNo = pTable->GetPageNo();
        // A table of a known id is dropped; the block is filed either way.
        CPDObjectTable* pKept = pTable.release();
        if (!SetRefSharingObjectTable(pKept)) {
            if (IsSharingObjectTableExisting(pKept)) {
                delete pKept;
            } else {
                delete pKept;
                g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, "CPDDocument: a sharing table cannot be stored");
                break;
            }
        }
        pEntry->bReady = 1;
        nTablePageNo = nPageNo;
        bFiled = true;
        break;
    }

    // 2. The shared tables' fonts.
    if (m_aSharingObjectTableDataBlockItems.GetCount() > 0)
        MergeFontForConvert();

    // 3. The pages waiting for this block, when it was no table: every one
    // of them takes it.
    const bool bTableFiled = bFiled;
    for (int i = 0; hMem && !bTableFiled && i < m_aPageOffsetItems.GetCount(); ++i) {
        tagPDPageOffsetItem* pItem = m_aPageOffsetItems[i];
        if (!pItem || pItem->dwEntityID != dwEntityID || pItem->bReady)
            continue;
        CPDDataBlock oBlock;
        oBlock.SetID(dwEntityID);
        oBlock.FromHandle(hMem);
        bool bNotKept = false;
        if (!SavePageContentDataBlock(&oBlock, pItem->nPageNo, &bNotKept)) {
            // The page stays waiting: marking it ready would load an empty
            // page for good.
            g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, "CPDDocument: an arrived page cannot be stored");
            if (CDvRemoteView* pRemote = GetRemoteView()) {
                if (bNotKept)
                    pRemote->OnPageNotKept(GetDocID(), pItem->nPageNo);
                else
                    pRemote->OnDataDamaged(GetDocID(), pItem->nPageNo);
            }
            continue;
        }
        pItem->bReady = 1;
        if (IPDApp* pApp = GetApp())
            pApp->OnCommand(PD_CMD_PAGE_ARRIVED, static_cast<LPARAM>(i));
        if (pItem->pPageHeader)
            SetPageRotationDegreeByPageID(pItem->nPageNo, pItem->pPageHeader->GetDocumentRotationDegree());
        bFiled = true;
        bPageFiled = true;
    }

    // 4. Everything the shown document's focus page needs is here: the
    // animation steps that waited for it are replayed.
    IPDApp* pApp = GetApp();
    if (pApp && pApp->GetActiveDoc() == this &&
        m_aSharingObjectTables.GetCount() == m_aSharingObjectTableDataBlockItems.GetCount() && IsFocusPageReady())
        HandleAnimatingStep(m_nFocusPagePos);

    // 5. Fonts for what arrived.
    const tagPDPageOffsetItem* pCurrent = GetPageOffsetItemAt(m_nCurPagePos);
    if (bPageFiled || (pCurrent && pCurrent->bReady && BelongToCurrentPage(dwEntityID)))
        m_oRuntimeFont.FFSetupFont();

    // 6. The focus page is complete.
    if (bFiled && BelongToFocusPage(dwEntityID) && IsFocusPageReady() && m_nFocusPagePos != m_nRefreshPage) {
        m_nRefreshPage = m_nFocusPagePos;
        NotifyViews(nullptr, PD_NOTIFY_PAGE_READY, static_cast<LPARAM>(m_nFocusPagePos));
    }
    // 7. During a replay the current page is drawn again in full when what
    // arrived is part of it: its snapshot goes, and on a page with a
    // timeline so do the backgrounds of its animation, which the views'
    // repaint makes again (the animation's frames had nothing to draw over
    // until something else repainted the page).
    CDvRemoteView* pRemote = GetRemoteView();
    if (pRemote && pRemote->IsReplay() && m_pCurrentPage) {
        if ((bFiled && BelongToCurrentPage(dwEntityID)) || nTablePageNo == m_pCurrentPage->GetPageNo()) {
            m_pCurrentPage->InvalidSnapShot(0);
            if (m_pCurrentPage->m_pCPDTimeLine)
                NotifyViews(nullptr, PD_NOTIFY_REPAINT, 0);
        }
    }
    return bFiled ? 1 : 0;
}

bool CPDDocument::MergeFontByID(DWORD dwFontObjectID)
{
    for (const DWORD dwID : m_aFontSetuppedID) {
        if (dwID == dwFontObjectID)
            return true;
    }
    // A font that cannot be merged yet (its description not arrived) is
    // asked again next time; the fonts after it are merged all the same.
    if (m_oRuntimeFont.FFMergeFont(dwFontObjectID))
        m_aFontSetuppedID.push_back(dwFontObjectID);
    return true;
}

bool CPDDocument::MergeFontForConvert()
{
    constexpr DWORD kFontType = 37;
    std::vector<DWORD> aFonts;
    if (m_pObjectTableAvailable) {
        for (int j = 0; j < m_pObjectTableAvailable->GetItemCount(); ++j) {
            const tagPDObjectTableItem* pItem = m_pObjectTableAvailable->GetItemAt(j);
            if (pItem->pObject && pItem->pObject->GetObjectType() == kFontType)
                aFonts.push_back(pItem->dwObjectID);
        }
    }
    std::unique_ptr<CPDFileArchive> pFile(OpenSharedObjectFile());
    const std::vector<TableRecord> aRecords = pFile ? WalkSharedTables(*pFile, SIZE_MAX) : std::vector<TableRecord>();
    for (int i = 0; i < m_aSharingObjectTables.GetCount(); ++i) {
        const CPDObjectTable* pTable = m_aSharingObjectTables[i];
        for (int j = 0; j < pTable->GetItemCount(); ++j) {
            const tagPDObjectTableItem* pItem = pTable->GetItemAt(j);
            // An object not cached is known by its header in the file.
            const DWORD nType = pItem->pObject ? pItem->pObject->GetObjectType()
                                : pFile ? SharedObjectType(*pFile, aRecords, pTable->GetObjectTableID(),
                                                           pItem->dwObjectOffset)
                                        : 0;
            if (nType == kFontType)
                aFonts.push_back(pItem->dwObjectID);
        }
    }
    bool bMerged = true;
    for (const DWORD dwID : aFonts) {
        bMerged = MergeFontByID(dwID);
        if (!bMerged)
            break;
    }
    return bMerged;
}
