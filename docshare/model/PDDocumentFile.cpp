// Document files: reading one into the document's temporary files and
// tables, and writing the document out in the current layout or in the
// version-13 layout with every record re-encoded early; pages the viewer
// makes itself go through the importing page. Offsets and chains
// read from a file are checked against its size and for loops.
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentChain.h"
#include "docshare/model/PDNotices.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/PDApp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr DWORD kOpenReadOnly = 3;
constexpr DWORD kOpenReadWrite = 1;
constexpr uint8_t kAccessRead = 1;
constexpr uint8_t kAccessReadWrite = 3;
// The application type Save refuses.
constexpr int kUnsavedAppType = 4;
// A slide the presentation skips: bit 16 of its page transition's advance mode.
constexpr uint8_t kHiddenSlide = 16;
// The largest document file a load reads whole, in one call, and takes its
// many small fields from memory.
constexpr DWORD kWholeReadLimit = 16u << 20;
// Room a save held in memory takes beyond its temporary files' bytes at
// once, for the header and the annotations.
constexpr DWORD kHeldSlack = 256u << 10;

void TraceFileError(const char* lpszText)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, lpszText);
}

// A file of at most kWholeReadLimit bytes read whole into aBytes, and mem
// over them, so that the many small fields of its records cost no system
// call each; else, and when it does not read whole, the file itself, at its
// start.
CPDArchive& ReadWhole(CPDFileArchive& file, std::vector<unsigned char>& aBytes, CPDMemArchive& mem)
{
    const DWORD nSize = file.GetArchiveSize();
    if (nSize == 0 || nSize > kWholeReadLimit)
        return file;
    try {
        aBytes.resize(nSize);
    } catch (const std::bad_alloc&) {
        return file;
    }
    if (file.Read(aBytes.data(), nSize) != nSize) {
        file.Seek(PDSEEK_BEGIN, 0);
        return file;
    }
    mem.Attach(aBytes.data(), nSize, 0);
    return mem;
}

// The bytes of a file of the name; 0 when there is none.
int64_t FileSizeAt(const std::string& strPath)
{
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

// An archive composed in memory before its file takes it in one write: a
// write the memory refuses fails the writer, as a byte the file refuses
// does.
class CHeldArchive : public CPDMemArchive {
public:
    DWORD Write(const unsigned char* lpData, DWORD dwLength) override
    {
        const DWORD dwDone = CPDMemArchive::Write(lpData, dwLength);
        m_bRefused = m_bRefused || dwDone < dwLength;
        return dwDone;
    }
    // Hands what was composed to the file, from its start; false when the
    // memory or the file refused any of it.
    bool WriteTo(CPDFileArchive& file)
    {
        const DWORD n = GetArchiveSize();
        return !m_bRefused && file.Write(GetBuffer(), n) == n;
    }

private:
    bool m_bRefused = false;
};

// Whether what a load copies out of ar from nBase on is composed in held: a
// document read whole into memory, with room for its bytes from nBase on.
bool HoldsFrom(CPDArchive& ar, int32_t nBase, CHeldArchive& held)
{
    const int64_t nFrom = int64_t(ar.GetArchiveSize()) - std::max<int32_t>(nBase, 0);
    return ar.GetArchiveType() == PD_ARCHIVE_MEMORY && held.Reserve(DWORD(std::max<int64_t>(nFrom, 0)));
}

// Moves to nTo; an archive that ends before it gets zeros up to it, the
// hole a file leaves there when written past its end (a memory archive
// stops at its end).
void SeekFilling(CPDArchive& ar, int32_t nTo)
{
    static const unsigned char s_abZeros[4096] = {};
    int32_t nAt = ar.Seek(PDSEEK_BEGIN, nTo);
    while (nAt >= 0 && nAt < nTo) {
        const DWORD k = DWORD(std::min<int64_t>(int64_t(nTo) - nAt, int64_t(sizeof(s_abZeros))));
        if (ar.Write(s_abZeros, k) != k)
            return;
        nAt += int32_t(k);
    }
}

// Copies n bytes between archives in pieces, each straight from where the
// source holds it when it does; false when a piece is short.
bool CopyBytes(CPDArchive& from, CPDArchive& to, DWORD n)
{
    unsigned char buf[8192];
    while (n > 0) {
        DWORD k = n < sizeof(buf) ? n : DWORD(sizeof(buf));
        if (const unsigned char* pHeld = from.Peek(n)) {
            k = n;
            if (to.Write(pHeld, k) != k)
                return false;
            from.Seek(PDSEEK_CUR, int32_t(k));
        } else if (from.Read(buf, k) != k || to.Write(buf, k) != k) {
            return false;
        }
        n -= k;
    }
    return true;
}

// "PPT" itself, or a PowerPoint 2007 type: the application's test, or
// without an application (the converter) the same list, with or without
// its leading dot.
bool IsPresentationType(const wchar_t* lpszType, const IPDApp* pApp)
{
    std::wstring t = lpszType ? lpszType : L"";
    for (wchar_t& c : t)
        c = wchar_t(std::towupper(c));
    if (t == L"PPT")
        return true;
    if (pApp)
        return pApp->IsPowerPoint2007File(lpszType);
    if (!t.empty() && t[0] == L'.')
        t.erase(0, 1);
    return t == L"PPTX" || t == L"PPSX" || t == L"PPTM" || t == L"PPSM" || t == L"POTX";
}

}  // namespace

bool CPDDocument::OpenTempArchive(const std::string& strPath, CPDFileArchive& ar) const
{
    const int hFile = OpenTempFile(strPath);
    if (hFile >= 0 && ar.AttachFile(hFile))
        return true;
    if (hFile >= 0)
        close(hFile);
    return false;
}

bool CPDDocument::CopyPageRecord(CPDArchive& from, CPDArchive& to, int32_t nTo, bool bNoAnnotations,
                                 CPDWbPageHeader& oHeader)
{
    if (!oHeader.SerializeFromArchive(from, *this, PD_POLICY_DOCUMENT) ||
        uint64_t(oHeader.GetPageSize()) > from.Remaining())
        return false;
    if (bNoAnnotations)
        oHeader.SetAnnotationOffset(-1);
    SeekFilling(to, nTo);
    return oHeader.SerializeToArchive(to, *this, PD_POLICY_CURRENT_AS_READ) &&
           CopyBytes(from, to, oHeader.GetPageSize());
}

bool CPDDocument::CopyTableRecord(CPDArchive& from, int32_t nFrom, CPDArchive& to, int32_t nTo, int32_t& nNext)
{
    CPDObjectTable oTable;
    if (!oTable.ReadTableFromArchive(from, *this, PD_POLICY_DOCUMENT))
        return false;
    const DWORD nHeader = DWORD(from.Tell() - nFrom);
    if (uint64_t(oTable.GetObjectTableSize()) > from.Remaining())
        return false;
    from.Seek(PDSEEK_BEGIN, nFrom);
    SeekFilling(to, nTo);
    nNext = oTable.GetNextObjectTable();
    return CopyBytes(from, to, nHeader + oTable.GetObjectTableSize());
}

bool CPDDocument::LoadAllPagesData(CPDArchive& ar)
{
    // Pages, slides, their hidden marks and titles come from this file alone:
    // none of a file loaded before stays, also when this one has no page
    // table (its page file would be saved with this document's, its titles
    // found before the new ones).
    ClearAllPageOffsetItems();
    DeleteTempPgxFile();
    ResetSlideList();
    ClearAllPageTitles();
    m_bSlideName = 0;
    const int32_t nBase = GetPageTableOffset();
    if (nBase == -1)
        return false;
    // Room for the pages at once: as many as the document header counts, no
    // more than records of the least size could fill the bytes from the
    // table on nor than 16-bit page numbers tell apart, whatever a damaged
    // count says.
    const int64_t nMostRecords = std::min<int64_t>(
        (int64_t(ar.GetArchiveSize()) - nBase) / (PD_PAGE_HEADER_HEAD + PD_PAGE_HEADER_TAIL), 0x10000);
    const int nExpected = int(std::min<int64_t>(GetPageCount(), std::max<int64_t>(0, nMostRecords)));
    m_aPageOffsetItems.Reserve(nExpected);
    m_aAnnotationPages.Reserve(m_aAnnotationPages.GetCount() + nExpected);
    CPDFileArchive file;
    if (!OpenTempArchive(m_strTempPgxFilename, file))
        return false;
    // A document read whole has its page file composed in memory, no larger
    // than the document's bytes from the table on, so that the headers' many
    // small fields cost no system call each.
    CHeldArchive held;
    const bool bHeld = HoldsFrom(ar, nBase, held);
    CPDArchive& pages = bHeld ? static_cast<CPDArchive&>(held) : file;
    WalkChain(ar, nBase, [&](int32_t nPos, int32_t& nNext) {
        // The record keeps its place relative to the page table, so the
        // chain's offsets hold in the page file as they are.
        const int32_t nRel = nPos - nBase;
        // The record's place in the page file is its offset from the page
        // table: one before the table has none, and would be written over
        // the first.
        if (nRel < 0) {
            TraceFileError("CPDDocument: a page record lies before the page table");
            return false;
        }
        // The record written to the page file, the header as read again
        // and written.
        CPDWbPageHeader oHeader;
        const bool bCopied = CopyPageRecord(ar, pages, nRel, false, oHeader);
        const tagPDPageHeader& h = oHeader.GetPDPageHeaderStru();
        if (!bCopied) {
            TraceFileError("CPDDocument: a page record of the file does not read");
            return false;
        }
        SetDestSlideStatus(h.PageNo, (h.PageTransition.AdvanceMode & kHiddenSlide) ? 0 : 1);
        if (oHeader.TextUnits(0) && oHeader.GetPageName()) {
            wchar_t* pTitle = Utf16ToWchar(oHeader.GetPageName(), oHeader.TextUnits(0), 0);
            if (pTitle && AddPageTitle(h.PageNo, pTitle))
                m_bSlideName = 1;
            PDFreeMem(pTitle);
        }
        auto* pItem = new (std::nothrow) tagPDPageOffsetItem;
        if (!pItem)
            return false;
        pItem->nPageNo = h.PageNo;
        pItem->rtPageFrame = h.PageFrame;
        pItem->dwPageOffset = nRel;
        if (!AddPageOffsetItem(pItem)) {
            delete pItem;
            return false;
        }
        // Each record has an annotation page of its own, also one whose
        // number an earlier record carries.
        auto* pAnnot = new (std::nothrow) CPDAnnotationPage(this, h.PageNo);
        if (pAnnot && !AddAnnotationPage(pAnnot))
            delete pAnnot;
        nNext = h.NextPageOffset;
        return true;
    });
    if ((bHeld && !held.WriteTo(file)) || !file.Flush()) {
        TraceFileError("CPDDocument: the page file cannot be written");
        return false;
    }
    return true;
}

bool CPDDocument::LoadAllShareObjectsData(CPDArchive& ar)
{
    const int32_t nBase = GetSharingObjectOffset();
    if (nBase == -1)
        return false;
    // The file starts empty: what an earlier load left where this file's
    // chain is cut would be read as the missing table.
    DeleteTempFile();
    CPDFileArchive file;
    if (!OpenTempArchive(m_strTempFilename, file))
        return false;
    // Composed in memory as the page file is.
    CHeldArchive held;
    const bool bHeld = HoldsFrom(ar, nBase, held);
    CPDArchive& shared = bHeld ? static_cast<CPDArchive&>(held) : file;
    // Tables keep their places relative to the first one; one before it has
    // no place in the shared-object file and would land on another's copy.
    WalkChain(ar, nBase, [&](int32_t nPos, int32_t& nNext) {
        if (nPos < nBase) {
            TraceFileError("CPDDocument: a sharing table lies before the first one");
            return false;
        }
        return CopyTableRecord(ar, nPos, shared, nPos - nBase, nNext);
    });
    if ((bHeld && !held.WriteTo(file)) || !file.Flush()) {
        TraceFileError("CPDDocument: the shared-object file cannot be written");
        return false;
    }
    return true;
}

bool CPDDocument::Load(const wchar_t* lpszPathName)
{
    if (!lpszPathName)
        return false;
    SetPathName(lpszPathName);
    ClearAllAnnotationPages();
    ClearAllLargeObjectTables();
    ClearAllSharingObjectTables();
    ClearUndoStack();
    ClearRedoStack();
    CPDFileArchive file;
    if (!file.OpenFile(lpszPathName, kOpenReadOnly, kAccessRead))
        return false;
    std::vector<unsigned char> aWhole;
    CPDMemArchive whole;
    CPDArchive& ar = ReadWhole(file, aWhole, whole);
    if (!NewDocumentHeader() || !m_pPDDocumentHeader->SerializeFromArchive(ar, *this)) {
        TraceFileError("CPDDocument: the document header does not read");
        return false;
    }
    const tagPDDocumentHeader fixed = *m_pPDDocumentHeader->GetDocHeaderStruct();
    IPDApp* pApp = GetApp();
    const bool bPresentation = IsPresentationType(GetOriginalDocType(), pApp);
    OnSetAppType(bPresentation ? 1 : 2);
    if (pApp) {
        pApp->OnCommand(PD_CMD_SET_CMD_SET, bPresentation ? 1 : 2);
        pApp->SetFit(bPresentation ? 1 : 2);
    }
    m_pPDDocumentHeader->SetPageCount(0);
    if (GetDocID() != 0xffe0000)
        OnCommand(PD_CMD_NEW_DOCUMENT, static_cast<LPARAM>(GetDocID()));
    m_pPDDocumentHeader->SetDocHeaderStruct(fixed);

    if (fixed.LargeObjectOffset != -1 && fixed.LargeObjectOffset >= 0 &&
        uint32_t(fixed.LargeObjectOffset) < ar.GetArchiveSize()) {
        ar.Seek(PDSEEK_BEGIN, fixed.LargeObjectOffset);
        LoadAllLargeObjectsData(ar);
    }
    LoadAllPagesData(ar);
    LoadAllSharingObjectTables(ar);
    LoadAllShareObjectsData(ar);
    // The annotations, once the shared tables are in: the page headers
    // walked again as the page walk took them, each naming its page's. The
    // walk ends where the page walk ended: a record it refused has no page
    // of its own, and its annotations would land on an earlier page of the
    // same number.
    const int32_t nPages = fixed.PageTableOffset;
    if (fixed.AnnotationObjectOffset != -1 && nPages != -1) {
        int nTaken = GetPageOffsetItemCount();
        WalkChain(ar, nPages, [&](int32_t nPos, int32_t& nNext) {
            CPDWbPageHeader oHeader;
            if (nTaken-- <= 0 || nPos < nPages || !oHeader.SerializeFromArchive(ar, *this, PD_POLICY_DOCUMENT))
                return false;
            nNext = oHeader.GetNextPageOffset();
            const int32_t nAnnot = oHeader.GetAnnotationOffset();
            CPDAnnotationPage* pPage = GetAnnotationPage(oHeader.GetPageNo());
            if (nAnnot != -1 && pPage && nAnnot >= 0 && uint32_t(nAnnot) < ar.GetArchiveSize()) {
                ar.Seek(PDSEEK_BEGIN, nAnnot);
                pPage->SerializeFromArchive(ar, PD_POLICY_DOCUMENT);
            }
            return true;
        });
    }
    return true;
}

bool CPDDocument::OpenFile(const wchar_t* lpszPathName)
{
    // A file that does not load is reported, not announced.
    if (!Load(lpszPathName))
        return false;
    SetModifiedFlag(0);
    SetPathName(lpszPathName);
    const DWORD nPages = GetPageCount();
    IPDApp* pApp = GetApp();
    if (nPages > 50 && pApp) {
        pApp->AddNewDocPageByTimer(0, nPages, GetDocID());
        MergeFontForConvert();
        return true;
    }
    for (DWORD n = 0; n < nPages && n != 0xFFFFFFFF; ++n) {
        MergeFontForConvert();
        tagNS_NEWPAGE notice = {GetDocID(), n};
        NotifyViews(nullptr, PD_NOTIFY_NEW_PAGE, reinterpret_cast<LPARAM>(&notice));
    }
    return true;
}

// --- Writing -------------------------------------------------------------------------

bool CPDDocument::IsCompleteForSave() const
{
    if (m_bOpenedByMe)
        return true;
    if (GetSharingObjectTableCount() != GetSharingObjectTableDataBlockItemCount())
        return false;
    const DWORD nPages = GetPageCount();
    for (DWORD n = 0; n < nPages && n < 0xFFFF; ++n) {
        if (!IsPageReady(int(n)))
            return false;
    }
    return true;
}

bool CPDDocument::SaveAllPagesData(CPDArchive& ar)
{
    SaveImportingPage();
    if (IsTempPgxFileEmpty())
        return false;
    CPDFileArchive file;
    if (!OpenTempArchive(m_strTempPgxFilename, file))
        return false;
    std::vector<unsigned char> aWhole;
    CPDMemArchive whole;
    CPDArchive& pages = ReadWhole(file, aWhole, whole);
    const int32_t nBase = ar.Tell();
    bool bWritten = false;
    // The page file's offsets are the archive's offsets from the page
    // table, so the chain holds as it is.
    WalkChain(pages, 0, [&](int32_t nPos, int32_t& nNext) {
        CPDWbPageHeader oHeader;
        if (!CopyPageRecord(pages, ar, nBase + nPos, true, oHeader))
            return false;
        bWritten = true;
        nNext = oHeader.GetNextPageOffset();
        return true;
    });
    ar.Seek(PDSEEK_END, 0);
    return bWritten;
}

bool CPDDocument::SaveAllShareObjectsData(CPDArchive& ar)
{
    if (!DumpObjectTableAvailable() || IsTempFileEmpty())
        return false;
    CPDFileArchive file;
    if (!OpenTempArchive(m_strTempFilename, file))
        return false;
    std::vector<unsigned char> aWhole;
    CPDMemArchive whole;
    CPDArchive& shared = ReadWhole(file, aWhole, whole);
    const int32_t nBase = ar.Tell();
    bool bWritten = false;
    WalkChain(shared, 0, [&](int32_t nPos, int32_t& nNext) {
        const bool bCopied = CopyTableRecord(shared, nPos, ar, nBase + nPos, nNext);
        bWritten = bWritten || bCopied;
        return bCopied;
    });
    ar.Seek(PDSEEK_END, 0);
    return bWritten;
}

bool CPDDocument::SaveAnnotationPages(CPDArchive& ar, int32_t nPageTable, const std::vector<int32_t>* pOffsets,
                                      uint8_t nPolicy)
{
    // The page records' offsets by page number, the first item of a number
    // as GetPageOffset finds it: a stable sort keeps the items of a number in
    // their order.
    std::vector<std::pair<int, int32_t>> aByPage;
    if (!pOffsets) {
        aByPage.reserve(size_t(m_aPageOffsetItems.GetCount()));
        for (int i = 0; i < m_aPageOffsetItems.GetCount(); ++i) {
            if (const tagPDPageOffsetItem* pItem = m_aPageOffsetItems[i])
                aByPage.emplace_back(pItem->nPageNo, pItem->dwPageOffset);
        }
        const auto byPage = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (!std::is_sorted(aByPage.begin(), aByPage.end(), byPage))
            std::stable_sort(aByPage.begin(), aByPage.end(), byPage);
    }
    std::vector<int32_t> aRecords(size_t(m_aAnnotationPages.GetCount()), -1);
    // The pages mostly come in the order of their numbers: each one's item
    // is then the one behind the item before.
    size_t nNextItem = 0;
    for (int i = 0; i < m_aAnnotationPages.GetCount(); ++i) {
        const int nPageNo = int(m_aAnnotationPages[i]->GetPageNo());
        if (pOffsets) {
            if (size_t(nPageNo) < pOffsets->size())
                aRecords[size_t(i)] = (*pOffsets)[size_t(nPageNo)];
            continue;
        }
        auto it = aByPage.begin() + long(std::min(nNextItem, aByPage.size()));
        if (it == aByPage.end() || it->first != nPageNo || (it != aByPage.begin() && (it - 1)->first == nPageNo))
            it = std::lower_bound(aByPage.begin(), aByPage.end(), nPageNo,
                                  [](const auto& item, int n) { return item.first < n; });
        if (it != aByPage.end() && it->first == nPageNo) {
            aRecords[size_t(i)] = it->second;
            nNextItem = size_t(it - aByPage.begin()) + 1;
        }
    }
    bool bWritten = false;
    for (int i = 0; i < m_aAnnotationPages.GetCount(); ++i) {
        CPDAnnotationPage* pPage = m_aAnnotationPages[i];
        const int32_t nRecord = aRecords[size_t(i)];
        if (pPage->IsBlankPage() || nRecord < 0)
            continue;
        const int32_t nPos = ar.Seek(PDSEEK_END, 0);
        CPDWbPageHeader oHeader;
        ar.Seek(PDSEEK_BEGIN, nPageTable + nRecord);
        if (!oHeader.SerializeFromArchive(ar, *this, nPolicy))
            continue;
        const int32_t nHeaderEnd = ar.Tell();
        oHeader.SetAnnotationOffset(nPos);
        ar.Seek(PDSEEK_BEGIN, nPageTable + nRecord);
        oHeader.SerializeToArchive(ar, *this, nPolicy == PD_POLICY_EARLY ? PD_POLICY_EARLY : PD_POLICY_CURRENT_AS_READ);
        if (ar.Tell() != nHeaderEnd) {
            TraceFileError("CPDDocument: a page header changed its size");
            return bWritten;
        }
        ar.Seek(PDSEEK_BEGIN, nPos);
        if (!pPage->GetPDDocument())
            pPage->SetPDDocument(this);
        pPage->SerializeToArchive(ar, nPolicy);
        bWritten = true;
    }
    return bWritten;
}

uint8_t CPDDocument::Save(const wchar_t* lpszPathName, uint8_t nSaveType, const wchar_t* lpszPathName2)
{
    if (m_nAppType == kUnsavedAppType || !lpszPathName || !m_pPDDocumentHeader)
        return 0;
    if ((nSaveType & 1) && GetVersion() >= PD_CURRENT_LAYOUT_VERSION)
        return SaveAsOriginal(lpszPathName) ? 1 : 0;
    if (!IsCompleteForSave())
        return 0;
    CPDFileArchive file;
    if (!file.OpenFile(lpszPathName, kOpenReadWrite, kAccessReadWrite) || !file.Truncate())
        return 0;
    // A document whose temporary files a load could read whole is composed
    // in memory, so that its many small fields and the page headers read
    // again cost no system call each, and goes to the file in one write.
    const int64_t nHeld = FileSizeAt(m_strTempPgxFilename) + FileSizeAt(m_strTempFilename);
    CHeldArchive held;
    const bool bHeld = nHeld <= kWholeReadLimit && held.Reserve(DWORD(nHeld) + kHeldSlack);
    CPDArchive& ar = bHeld ? static_cast<CPDArchive&>(held) : file;
    SetPathName(lpszPathName2 && (nSaveType & 16) ? lpszPathName2 : lpszPathName);
    m_pPDDocumentHeader->SerializeToArchive(ar, *this, PD_POLICY_DOCUMENT);
    const int32_t nPages = ar.Tell();
    SetPageTableOffset(SaveAllPagesData(ar) ? nPages : -1);
    const int32_t nShared = ar.Seek(PDSEEK_END, 0);
    SetSharingObjectOffset(SaveAllShareObjectsData(ar) ? nShared : -1);
    const int32_t nAnnot = ar.Seek(PDSEEK_END, 0);
    const bool bAnnot =
        GetPageTableOffset() != -1 && SaveAnnotationPages(ar, GetPageTableOffset(), nullptr, PD_POLICY_DOCUMENT);
    const int32_t nEnd = ar.Seek(PDSEEK_END, 0);
    m_pPDDocumentHeader->SetDocumentSize(uint32_t(nEnd));
    // A file without notes keeps the annotation offset its header held.
    if (bAnnot)
        SetAnnotationObjectOffset(nAnnot);
    ar.Seek(PDSEEK_BEGIN, 0);
    m_pPDDocumentHeader->SerializeToArchive(ar, *this, PD_POLICY_DOCUMENT);
    if ((bHeld && !held.WriteTo(file)) || !file.Flush()) {
        TraceFileError("CPDDocument: the document file cannot be written");
        return 0;
    }
    file.Close();
    SetModifiedFlag(0);
    return 1;
}

uint8_t CPDDocument::SaveAs(const wchar_t* lpszPathName)
{
    return Save(lpszPathName, 0, nullptr);
}

bool CPDDocument::SaveAllPageByEaly(CPDArchive& ar, std::vector<int32_t>& aOffsets)
{
    SaveImportingPage();
    if (IsTempPgxFileEmpty())
        return false;
    // Only pages with an entry can have a record: the offsets reach no
    // further than the highest of them, whatever the header's count says.
    DWORD nPages = 0;
    for (int i = 0; i < GetPageOffsetItemCount(); ++i)
        nPages = std::max<DWORD>(nPages, DWORD(GetPageOffsetItemAt(i)->nPageNo) + 1);
    nPages = std::min(nPages, GetPageCount());
    aOffsets.assign(nPages, -1);
    const int32_t nStart = ar.Tell();
    int32_t nPrevious = -1;
    // Each page is read into a temporary page that is the current and the
    // working page meanwhile, so what its objects look up on the current
    // page they find on their own; the pages before come back after it.
    struct PageSwap {
        CPDWbPage*& rCurrent;
        CPDWbPage*& rWorking;
        CPDWbPage* pCurrent;
        CPDWbPage* pWorking;
        PageSwap(CPDWbPage*& c, CPDWbPage*& w, CPDWbPage* pPage) : rCurrent(c), rWorking(w), pCurrent(c), pWorking(w)
        {
            rCurrent = rWorking = pPage;
        }
        ~PageSwap()
        {
            rCurrent = pCurrent;
            rWorking = pWorking;
        }
    };
    for (DWORD n = 0; n < nPages; ++n) {
        CPDFileArchive pageFile;
        CPDWbPageHeader oStored;
        const int32_t nRecord = OpenPageRecord(int(n), pageFile, oStored);
        if (nRecord < 0)
            continue;
        CPDWbPage page(this);
        page.SetPageNo(65534);
        const PageSwap swap(m_pCurrentPage, m_pWorkingPage, &page);
        pageFile.Seek(PDSEEK_BEGIN, nRecord);
        if (!page.SerializeFromArchive(pageFile, PD_POLICY_DOCUMENT))
            continue;
        if (CPDWbPageHeader* pHeader = page.GetPDPageHeader()) {
            pHeader->SetNextPageOffset(-1);
            pHeader->SetAnnotationOffset(-1);
        }
        const int32_t nPos = ar.Seek(PDSEEK_END, 0);
        if (nPrevious >= 0) {
            CPDWbPageHeader oPrev;
            ar.Seek(PDSEEK_BEGIN, nStart + nPrevious);
            if (oPrev.SerializeFromArchive(ar, *this, PD_POLICY_EARLY)) {
                oPrev.SetNextPageOffset(nPos - nStart);
                ar.Seek(PDSEEK_BEGIN, nStart + nPrevious);
                oPrev.SerializeToArchive(ar, *this, PD_POLICY_EARLY);
            }
            ar.Seek(PDSEEK_BEGIN, nPos);
        }
        aOffsets[n] = nPos - nStart;
        page.SerializeToArchive(ar, PD_POLICY_EARLY);
        nPrevious = nPos - nStart;
    }
    ar.Seek(PDSEEK_END, 0);
    return nPrevious >= 0;
}

bool CPDDocument::SaveAllShareObjectsByEarly(CPDArchive& ar)
{
    if (!DumpObjectTableAvailable() || IsTempFileEmpty())
        return false;
    CPDFileArchive shared;
    if (!OpenTempArchive(m_strTempFilename, shared))
        return false;
    const int32_t nStart = ar.Tell();
    int32_t nPrevious = -1;
    WalkChain(shared, 0, [&](int32_t nPos, int32_t& nNext) {
        CPDObjectTable oTable;
        oTable.SetDocument(this);
        if (!oTable.ReadTableFromArchive(shared, *this, PD_POLICY_DOCUMENT))
            return false;
        nNext = oTable.GetNextObjectTable();
        if (oTable.GetObjectSet() >= PD_OBJSET_ANIMATION)
            return true;
        CPDObjectTable oFull;
        oFull.SetDocument(this);
        shared.Seek(PDSEEK_BEGIN, nPos);
        if (!oFull.SerializeFromArchive(shared, nullptr, PD_POLICY_DOCUMENT))
            return false;
        oFull.SetNextObjectTable(-1);
        const int32_t nOut = ar.Seek(PDSEEK_END, 0);
        if (nPrevious >= 0) {
            CPDObjectTable oPrev;
            oPrev.SetDocument(this);
            ar.Seek(PDSEEK_BEGIN, nStart + nPrevious);
            if (oPrev.SerializeTableFromArchive(ar, PD_POLICY_EARLY)) {
                oPrev.SetNextObjectTable(nOut - nStart);
                ar.Seek(PDSEEK_BEGIN, nStart + nPrevious);
                oPrev.SerializeTableToArchive(ar, PD_POLICY_EARLY);
            }
            ar.Seek(PDSEEK_BEGIN, nOut);
        }
        oFull.SerializeToArchive(ar, PD_POLICY_EARLY);
        nPrevious = nOut - nStart;
        return true;
    });
    ar.Seek(PDSEEK_END, 0);
    return nPrevious >= 0;
}

bool CPDDocument::SaveAsOriginal(const wchar_t* lpszPathName)
{
    if (!lpszPathName || !m_pPDDocumentHeader || !IsCompleteForSave())
        return false;
    std::unique_ptr<CPDDocumentHeader> pClone(m_pPDDocumentHeader->Clone());
    CPDFileArchive ar;
    if (!pClone || !ar.OpenFile(lpszPathName, kOpenReadWrite, kAccessReadWrite) || !ar.Truncate())
        return false;
    pClone->SerializeToArchive(ar, *this, PD_POLICY_EARLY);
    const int32_t nPages = ar.Tell();
    std::vector<int32_t> aOffsets;
    const bool bPages = SaveAllPageByEaly(ar, aOffsets);
    pClone->SetPageTableOffset(bPages ? nPages : -1);
    const int32_t nShared = ar.Seek(PDSEEK_END, 0);
    pClone->SetSharingObjectOffset(SaveAllShareObjectsByEarly(ar) ? nShared : -1);
    const int32_t nAnnot = ar.Seek(PDSEEK_END, 0);
    const bool bAnnot = bPages && SaveAnnotationPages(ar, nPages, &aOffsets, PD_POLICY_EARLY);
    const int32_t nEnd = ar.Seek(PDSEEK_END, 0);
    pClone->SetVersion(13);
    pClone->SetDocumentSize(uint32_t(nEnd));
    if (bAnnot)
        pClone->SetAnnotationObjectOffset(nAnnot);
    ar.Seek(PDSEEK_BEGIN, 0);
    pClone->SerializeToArchive(ar, *this, PD_POLICY_EARLY);
    if (!ar.Flush()) {
        TraceFileError("CPDDocument: the document file cannot be written");
        return false;
    }
    ar.Close();
    SetModifiedFlag(0);
    return true;
}

// --- The importing page ------------------------------------------------------------

CPDWbPage* CPDDocument::NewPage()
{
    const DWORD nCount = GetPageCount();
    if (nCount >= 0xFFFF)
        return nullptr;
    auto* pPage = new (std::nothrow) CPDWbPage(this);
    auto* pItem = new (std::nothrow) tagPDPageOffsetItem;
    if (!pPage || !pItem) {
        delete pPage;
        delete pItem;
        return nullptr;
    }
    pPage->SetPageNo(int(nCount));
    // A title "label: name" names the page; a colon without the space
    // after it separates nothing.
    if (const wchar_t* lpszTitle = GetPageTitle(int(nCount))) {
        if (const wchar_t* pSeparator = std::wcsstr(lpszTitle, L": ")) {
            if (uint16_t* pUnits = WcharToUTF16(pSeparator + 2)) {
                pPage->SetPageName(pUnits);
                PDFreeMem(pUnits);
            }
        }
    }
    SetPageCount(nCount + 1);
    pItem->nPageNo = uint16_t(nCount);
    pItem->rtPageFrame = pPage->GetPageFrame();
    pItem->dwPageOffset = -1;
    if (!AddPageOffsetItem(pItem))
        delete pItem;
    auto* pAnnot = new (std::nothrow) CPDAnnotationPage(this, nCount);
    if (pAnnot && !AddAnnotationPage(pAnnot))
        delete pAnnot;
    SetImportingPage(pPage);
    SetModifiedFlag(0);
    pPage->SetModifiedFlag(1);
    return pPage;
}

void CPDDocument::SetImportingPage(CPDWbPage* pPage)
{
    // A page with nothing new is dropped as it is: the sharing table being
    // filled stays open.
    if (m_pImportingPage && m_pImportingPage != pPage) {
        if (m_pImportingPage->IsModified())
            SaveImportingPage();
        else
            DropImportingPage();
    }
    m_pImportingPage = pPage;
    m_pWorkingPage = pPage;
}

bool CPDDocument::SaveImportingPage()
{
    DumpObjectTableAvailable();
    CPDWbPage* pPage = m_pImportingPage;
    if (!pPage)
        return true;
    bool bDone = true;
    if (pPage->IsModified()) {
        // Appended to the page file like a page that arrived.
        CPDMemArchive ar;
        pPage->SerializeToArchive(ar, PD_POLICY_DOCUMENT);
        const DWORD nSize = DWORD(ar.Tell());
        CPDDataBlock block;
        bDone = block.Alloc(nSize) == 0 && block.Write(0, ar.GetBuffer(), nSize) == nSize &&
                SavePageContentDataBlock(&block, pPage->GetPageNo());
    }
    DropImportingPage();
    return bDone;
}

void CPDDocument::DropImportingPage()
{
    CPDWbPage* pPage = m_pImportingPage;
    if (m_pWorkingPage == pPage)
        m_pWorkingPage = m_pCurrentPage;
    m_pImportingPage = nullptr;
    delete pPage;
}
