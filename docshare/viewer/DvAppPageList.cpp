// The page list the user interface shows for the active document, the
// entries added as pages arrive, and the loading status they advance.
#include "docshare/viewer/DvApp.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDNotices.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvGlobals.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kUiPageList = 513;
constexpr int kUiPageAdded = 514;
constexpr int kUiSlideInfo = 515;
constexpr int kUiDocStatus = 2050;
// Labels keep at most this many bytes.
constexpr size_t kMaxLabel = 259;
// The loading status of a document whose pages have all arrived.
constexpr DWORD kLoaded = 4;
constexpr DWORD kFirstPageShown = 3;
// View notice: a page was added ({document id, page index}).
// "01", "02: Title", ...: the page number in the count's format, then the
// slide title when the document has slide names.
std::string PageLabel(CPDDocument& doc, int nIndex)
{
    char achFormat[8];
    CDvApp::GetFormatByCount(int(doc.GetPageCount()), achFormat);
    char achNumber[32];
    std::snprintf(achNumber, sizeof(achNumber), achFormat, nIndex + 1);
    std::string label = achNumber;
    if (doc.m_bSlideName) {
        if (const wchar_t* lpszTitle = doc.GetPageTitle(nIndex)) {
            if (char* p = WcharToUtf8(lpszTitle)) {
                label += ": ";
                label += p;
                PDFreeMem(p);
            }
        }
    }
    return DvCutUtf8(label, kMaxLabel);
}

void PutLabel(CPDMemArchive& ar, const std::string& label)
{
    ar << uint32_t(label.size());
    if (!label.empty())
        ar.Write(reinterpret_cast<const unsigned char*>(label.data()), DWORD(label.size()));
}

}  // namespace

int CDvApp::GetFormatByCount(int nCount, char* lpszFormat)
{
    int nDigits = 0;
    for (int64_t n = nCount; n > 0; n /= 10)
        ++nDigits;
    if (nCount > 0 && nDigits < 2)
        nDigits = 2;
    // At most 10 digits: "%010d" takes six bytes with its terminator.
    char* p = lpszFormat;
    *p++ = '%';
    *p++ = '0';
    if (nDigits >= 10)
        *p++ = char('0' + nDigits / 10);
    *p++ = char('0' + nDigits % 10);
    *p++ = 'd';
    *p = 0;
    return 1;
}

void CDvApp::ResetComboxContent()
{
    CPDDocument* pDoc = m_pActiveDoc;
    if (!pDoc)
        return;
    CPDMemArchive ar;
    const DWORD nCount = pDoc->GetPageCount();
    // A document without its header (0xFFFFFFFF) has no pages either.
    if (IsInfoDoc(pDoc) || nCount == 0 || nCount == 0xFFFFFFFF) {
        ar << int32_t(0) << int32_t(0);
        DvNotifyUi(kUiPageList, ar);
        return;
    }
    ar << uint32_t(nCount);
    for (DWORD i = 0; i < nCount; ++i)
        PutLabel(ar, PageLabel(*pDoc, int(i)));
    DvNotifyUi(kUiPageList, ar);
    SendSlideInfo(0);
}

void CDvApp::SendSlideInfo(DWORD dwDocID)
{
    CPDDocument* pDoc = dwDocID ? static_cast<CPDDocument*>(GetDocByDocID(dwDocID)) : m_pActiveDoc;
    if (!pDoc)
        return;
    CPDMemArchive ar;
    ar << int32_t(pDoc->m_bSynchronize ? pDoc->m_nCurPagePos : pDoc->m_nFocusPagePos)
       << uint32_t(pDoc->IsPresentation() ? 1 : 0) << uint32_t(pDoc->CanSwitchPage(0))
       << uint32_t(pDoc->CanSwitchPage(1));
    DvNotifyUi(kUiSlideInfo, ar);
}

void CDvApp::OnComboxAddPage(LPARAM lParam)
{
    const DWORD* pRecord = reinterpret_cast<const DWORD*>(lParam);
    if (!pRecord)
        return;
    const DWORD dwDocID = pRecord[0];
    const int nIndex = int(pRecord[1]);
    CPDDocument* pDoc = static_cast<CPDDocument*>(GetDocByDocID(dwDocID));
    if (!pDoc)
        return;
    if (pDoc == m_pActiveDoc) {
        CPDMemArchive ar;
        ar << int32_t(nIndex);
        PutLabel(ar, PageLabel(*pDoc, nIndex));
        DvNotifyUi(kUiPageAdded, ar);
        SendSlideInfo(dwDocID);
    }
    if (nIndex == 0) {
        SetDocumentStatus(m_dwLoadingDocID, kFirstPageShown);
        if (m_pActiveDoc && m_pActiveDoc->GetDocID() == m_dwLoadingDocID)
            SwitchDocument(m_dwLoadingDocID, 1, 1);
    }
    // An office document's conversion reports its own end.
    if (int64_t(nIndex) + 1 == int64_t(pDoc->GetPageCount()) && std::wstring(pDoc->m_strDocTypeX) != L"SXI")
        OnDocumentLoaded(dwDocID);
}

void CDvApp::OnUpdatePageLayout(DWORD dwDocID)
{
    PDTraceInfo("CDvApp::OnUpdatePageLayout, dwDocID=" + std::to_string(dwDocID));
    if (dwDocID == 0)
        dwDocID = m_pActiveDoc ? m_pActiveDoc->GetDocID() : 0;
    CPDDocument* pDoc = static_cast<CPDDocument*>(GetDocByDocID(dwDocID));
    if (!pDoc)
        return;
    int32_t nLayout = pDoc->m_ZoomContext.m_lFitToWindow;
    if (nLayout == -1) {
        CPDDocumentHeader* pHeader = pDoc->GetPDDocumentHeader();
        const wchar_t* lpszType = pHeader ? pHeader->GetOriginalDocType() : L"";
        nLayout = std::wstring(lpszType ? lpszType : L"") == L"PPT" ? 1 : 2;
    }
    tagNS_LAYOUTPAGE layout = {dwDocID, nLayout};
    OnCommand(PD_CMD_LAYOUT_PAGE, reinterpret_cast<LPARAM>(&layout));
}

void CDvApp::SetDocumentStatus(DWORD dwDocID, DWORD dwStatus)
{
    PDTraceInfo("CDvApp::SetDocumentStatus, dwDocID=" + std::to_string(dwDocID) + ", dwStatus=" + std::to_string(dwStatus));
    if (CPDDocument* pDoc = static_cast<CPDDocument*>(GetDocByDocID(dwDocID))) {
        // A received document or a whiteboard is loaded as it stands; the
        // user interface follows only the files opened here.
        if (!pDoc->m_bOpenedByMe || pDoc->IsWhiteBoard()) {
            pDoc->SetDocLoadingStatus(kLoaded);
            return;
        }
        pDoc->SetDocLoadingStatus(dwStatus);
    }
    CPDMemArchive ar;
    ar << uint32_t(dwDocID) << uint32_t(dwStatus);
    DvNotifyUi(kUiDocStatus, ar);
}

void CDvApp::OnDocumentLoaded(DWORD dwDocID)
{
    PDTraceInfo("CDvApp::OnDocumentLoaded, dwDocID=" + std::to_string(dwDocID) +
          ", pendingSize=" + std::to_string(m_pDocOpening ? m_pDocOpening->GetPendingCount() : 0));
    CPDDocument* pDoc = static_cast<CPDDocument*>(GetDocByDocID(dwDocID));
    SetDocumentStatus(dwDocID, kLoaded);
    if (pDoc && (!pDoc->m_bOpenedByMe || pDoc->IsWhiteBoard()))
        return;
    // The next chosen file, if any, gets its turn.
    m_bLoading = 0;
    m_dwLoadingDocID = 0;
    if (m_pDocOpening)
        m_pDocOpening->OnDocumentLoaded(dwDocID);
}

int CDvApp::AddSlidesName(CDvArrayBase<void*, 16> names)
{
    ClearAllSlidesName();
    const int count = names.GetCount();
    if (count == 0 || !m_aSlideNames.Reserve(count))
        return 0;
    for (int i = 0; i < count; ++i)
        m_aSlideNames.Add(names[i]);
    return count;
}
