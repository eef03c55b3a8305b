// The slide list of a document: each slide shown or hidden, the slides that
// are shown in order, the first, last, next and previous shown slide, and
// the slide states announced when an import ends.
#include "docshare/model/PDDocument.h"

#include "docshare/model/PDApp.h"
#include "docshare/model/PDNotices.h"

#include <algorithm>
#include <cstdint>
#include <new>

// Keeps one status per slide, 0 for hidden and nonzero for shown, and beside it a list of shown
// slides with counts of shown and hidden ones. SetDestSlideStatus fills both after ResetSlideList
// has emptied the list and zeroed the counts; the setters for the whole list change the statuses
// alone. The first, last, next and previous lookups read the statuses, while the active-page
// lookups use the list once IsPPTType finds that the counts add up to the page count.
// EndImportFile sends the hidden slides to the views.
void CPDDocument::IntializeSlieStatus()
{
    // Pages are numbered in 16 bits: a larger count from a header is not
    // believed.
    constexpr DWORD kMaxPages = 0x10000;
    const DWORD nPages = GetPageCount();
    m_aSlideStatus.assign(nPages == 0xFFFFFFFF ? 0 : std::min(nPages, kMaxPages), 1);
}

void CPDDocument::ResetSlideList()
{
    IntializeSlieStatus();
    m_aActivePageList.clear();
    m_nActivePageCount = 0;
    m_nHidePageCount = 0;
}

// Each accepted call raises one of the two counts, so a slide is to be reported once after
// ResetSlideList; a repeated slide would be counted twice and IsPPTType would no longer hold.
bool CPDDocument::SetDestSlideStatus(int nSlide, uint32_t nStatus)
{
    if (nSlide < 0)
        return false;
    // Slides skipped over become shown: setting slide 5 in a list of three gives slides 3 and 4
    // the status 1, but neither a place in the shown list nor a count.
    if (m_aSlideStatus.size() <= size_t(nSlide))
        m_aSlideStatus.resize(size_t(nSlide) + 1, 1);
    // Slide 0 cannot be hidden here: whatever status comes in, it is stored as 1 and joins the
    // shown list.
    if (nSlide != 0) {
        m_aSlideStatus[size_t(nSlide)] = nStatus;
        if (nStatus == 0) {
            ++m_nHidePageCount;
            return true;
        }
    } else {
        m_aSlideStatus[0] = 1;
    }
    m_aActivePageList.push_back(nSlide);
    ++m_nActivePageCount;
    return true;
}

bool CPDDocument::SetAllSlideToActive(int nCount)
{
    // The slide list holds the given count of slides, every one shown.
    m_aSlideStatus.assign(nCount > 0 ? size_t(nCount) : 0, 1);
    return true;
}

bool CPDDocument::SetAllSlideToHide(int nCount)
{
    m_aSlideStatus.assign(nCount > 0 ? size_t(nCount) : 0, 0);
    return true;
}

bool CPDDocument::SetSlideStatus(int nSlideCount, const uint16_t* pSlides, int nCount, uint32_t nStatus)
{
    // Without an array the old statuses stay. Otherwise the list is rebuilt: five slides with {1,
    // 3} and status 0 become 1, 0, 1, 0, 1.
    if (!pSlides)
        return true;
    m_aSlideStatus.assign(nSlideCount > 0 ? size_t(nSlideCount) : 0, 1);
    for (int i = 0; i < nCount; ++i)
        if (pSlides[i] < m_aSlideStatus.size())
            m_aSlideStatus[pSlides[i]] = nStatus;
    return true;
}

bool CPDDocument::ClearAllSlideStatus()
{
    m_aSlideStatus.clear();
    return true;
}

bool CPDDocument::GetAllSlideStatus(tagDVSlideStatusPdu* pRecord)
{
    if (!pRecord)
        return false;
    pRecord->nDocID = GetDocID();
    pRecord->nSlideCount = uint16_t(GetPageCount());
    pRecord->nRecordProperty = 17;
    // The record carries 16-bit slide numbers and a 16-bit count: a list
    // set longer than pages can be numbered gives its first 65,535 hidden
    // slides that have a number.
    constexpr size_t kMaxUnits = 0xFFFF;
    const size_t nNumbered = std::min(m_aSlideStatus.size(), size_t(0x10000));
    size_t nHidden = 0;
    for (size_t i = 0; i < nNumbered && nHidden < kMaxUnits; ++i)
        nHidden += m_aSlideStatus[i] == 0;
    // Cleared before the allocation, so that a failure leaves a record without units. On success
    // the caller owns the array and frees it with delete[].
    pRecord->nRecordCount = 0;
    pRecord->pRecordUnits = nullptr;
    if (nHidden == 0)
        return true;
    pRecord->pRecordUnits = new (std::nothrow) uint16_t[nHidden];
    if (!pRecord->pRecordUnits)
        return false;
    pRecord->nRecordCount = uint16_t(nHidden);
    size_t k = 0;
    // No bound on i is needed: the first pass counted exactly nHidden zeros among the numbered
    // slides, so k gets there in time.
    for (size_t i = 0; k < nHidden; ++i)
        if (m_aSlideStatus[i] == 0)
            pRecord->pRecordUnits[k++] = uint16_t(i);
    return true;
}

bool CPDDocument::IsPageHidden(int nPageNo) const
{
    return nPageNo >= 0 && size_t(nPageNo) < m_aSlideStatus.size() && m_aSlideStatus[size_t(nPageNo)] == 0;
}

bool CPDDocument::HasHideSlides() const
{
    for (uint32_t s : m_aSlideStatus)
        if (s == 0)
            return true;
    return false;
}

bool CPDDocument::IsCanSendSlideStatus() const { return m_aSlideStatus.size() == size_t(GetPageCount()); }

int CPDDocument::GetTheFirstShowSlide() const
{
    if (IsPresentation())
        for (size_t i = 0; i < m_aSlideStatus.size(); ++i)
            if (m_aSlideStatus[i])
                return int(i);
    return 0;
}

int CPDDocument::GetTheLastShowSlide() const
{
    const int nLast = int(GetPageCount()) - 1;
    if (!IsPresentation() || m_aSlideStatus.size() != size_t(GetPageCount()))
        return nLast;
    // Counts down without wrapping the unsigned index: a size of 3 visits 2, 1 and 0.
    for (size_t i = m_aSlideStatus.size(); i-- > 0;)
        if (m_aSlideStatus[i])
            return int(i);
    return nLast;
}

int CPDDocument::GetNextShowSlide(int nPageNo) const
{
    const int nSize = int(m_aSlideStatus.size());
    // The page after the last int is none: it stays.
    if (!IsPresentation() || size_t(nSize) != size_t(GetPageCount()) || nPageNo < 0 || nPageNo >= nSize)
        return nPageNo == INT32_MAX ? nPageNo : nPageNo + 1;
    if (nPageNo == nSize - 1)
        return nPageNo;
    // With statuses 1, 0, 0, 1 the slide after 0 is 3. When only hidden slides follow, the page
    // stays where it is.
    for (int i = nPageNo + 1; i < nSize; ++i)
        if (m_aSlideStatus[size_t(i)])
            return i;
    return nPageNo;
}

int CPDDocument::GetPrevShowSlide(int nPageNo) const
{
    const int nSize = int(m_aSlideStatus.size());
    if (!IsPresentation() || nPageNo < 0 || nPageNo >= nSize)
        return nPageNo == INT32_MIN ? nPageNo : nPageNo - 1;
    if (nPageNo == 0)
        return 0;
    if (m_aSlideStatus[size_t(nPageNo - 1)] == m_aSlideStatus[size_t(nPageNo)])
        return nPageNo - 1;
    // Reached only when the neighbour's status differs: with 1, 0, 1 the scan from slide 2 passes
    // 1 and gives 0.
    for (int i = nPageNo - 1; i >= 0; --i)
        if (m_aSlideStatus[size_t(i)])
            return i;
    return nPageNo;
}

// Seven shown and three hidden slides match a document of ten pages. Zero counts match a document
// without pages, so callers must handle an empty shown list.
bool CPDDocument::IsPPTType() const { return DWORD(m_nHidePageCount + m_nActivePageCount) == GetPageCount(); }

int CPDDocument::GetActivePageCount() const { return IsPPTType() ? m_nActivePageCount : int(GetPageCount()); }

int CPDDocument::GetLastActivePage()
{
    if (!IsPPTType())
        return int(GetPageCount()) - 1;
    if (m_nActivePageCount == 0) {
        IPDApp* pApp = GetApp();
        return pApp && pApp->IsInfoDoc(this) ? -1 : 0;
    }
    if (m_aActivePageList.size() < size_t(m_nActivePageCount))
        return 0;
    return m_aActivePageList[size_t(m_nActivePageCount) - 1];
}

// Turns a position among the shown slides into a page: with 0, 2 and 5 shown, position 1 gives 2
// and position 3 gives 0xFFFFFFFF.
uint32_t CPDDocument::GetActivePageNo(int nPosition) const
{
    if (!IsPPTType())
        return uint32_t(nPosition);
    if (nPosition >= m_nActivePageCount)
        return 0xFFFFFFFF;
    if (nPosition < 0 || size_t(nPosition) >= m_aActivePageList.size())
        return 0;
    return uint32_t(m_aActivePageList[size_t(nPosition)]);
}

int CPDDocument::GetThumbnailPageNo(int nPageNo) const
{
    if (!IsPPTType())
        return nPageNo;
    if (m_nActivePageCount == 1)
        return 0;
    for (int i = 0; i < m_nActivePageCount - 1 && size_t(i) < m_aActivePageList.size(); ++i)
        if (m_aActivePageList[size_t(i)] == nPageNo)
            return i;
    return m_nActivePageCount - 1;
}

int CPDDocument::FindNextActivePage(int nPageNo)
{
    if (!IsPPTType() || nPageNo >= GetLastActivePage())
        return nPageNo + 1;
    if (m_aActivePageList.empty())
        return nPageNo + 1;
    if (m_nActivePageCount == 1)
        return m_aActivePageList[0];
    // Needs the list in ascending order, which is the order of the SetDestSlideStatus calls. With
    // 0, 2 and 5 shown, page 0 leads to 2 and page 3 falls through to 5.
    for (int i = 0; i < m_nActivePageCount - 1 && size_t(i) < m_aActivePageList.size(); ++i)
        if (m_aActivePageList[size_t(i)] > nPageNo)
            return m_aActivePageList[size_t(i)];
    return m_aActivePageList.back();
}

void CPDDocument::EndImportFile()
{
    m_bImporting = 0;
    m_oRuntimeFont.FFSetupFont();
    m_oRuntimeFont.DeletePfr();
    if (IsPresentation() && IsCanSendSlideStatus() && HasHideSlides()) {
        tagDVSlideStatusPdu record = {};
        GetAllSlideStatus(&record);
        NotifyViews(nullptr, PD_NOTIFY_SLIDES_STATUS, reinterpret_cast<LPARAM>(&record));
        // The units live only until NotifyViews returns; a view that needs them later has to copy
        // them.
        delete[] record.pRecordUnits;
    }
}
