// The page view's reactions to document notifications, and the page title.
#include "docshare/viewer/DvWbView.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDRotate.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

namespace {

// Object types of the annotation layer.
constexpr uint16_t kTextAnnotation = 71;
constexpr uint16_t kPointer = 72;
// User-interface changes of the document notifications.
constexpr int kUiDocChanged = 261;
constexpr int kUiNotice10007 = 1025;
constexpr int kUiNotice10021 = 1026;
// The new-document trace line is cut here.
constexpr size_t kMaxNewDocumentLine = 512;

// A notice with u32 values as its payload.
void NotifyValues(int nCode, std::initializer_list<uint32_t> values)
{
    CPDMemArchive ar;
    for (uint32_t v : values)
        ar << v;
    DvNotifyUi(nCode, ar);
}

// Truncates toward zero and holds the result in 16 bits: -3.7 gives -3, 70000 gives 32767, and
// infinity or NaN gives 0. The clamp must come before the cast, because casting an out-of-range
// floating value to an integer is undefined.
int16_t To16(float v)
{
    const double t = std::isfinite(v) ? std::trunc(double(v)) : 0.0;
    return int16_t(std::clamp(t, double(INT16_MIN), double(INT16_MAX)));
}

// Truncated toward zero and kept within 32 bits.
int32_t To32(float v)
{
    // The limits are compared as doubles because a float cannot hold INT32_MAX exactly; it would
    // round up to 2147483648, one past the range of the cast.
    const double t = std::isfinite(v) ? std::trunc(double(v)) : 0.0;
    return int32_t(std::clamp(t, double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

// The meaning of data depends on code: a page position, a document ID, a page, or a pointer to a
// notice record, so each case must cast it to what the sender of that code passes. Returns 1 for a
// code handled here, even if the handler then ignores the notice, and 0 for an unknown one.
int CDvWbView::OnDocNotify(WPARAM code, LPARAM data)
{
    if (!Doc())
        OXAssert("pDoc", "DvWbViewNotify.cpp", __LINE__);
    switch (code) {
    case PD_NOTIFY_CHANGE_PAGE:
        OnCurrentPageChanged(int(data));
        return 1;
    case PD_NOTIFY_CHANGE_FOCUS_PAGE:
        OnFocusPageChanged(int(data));
        return 1;
    case PD_NOTIFY_CHANGE_FOCUS_ZOOM:
        OnFocusPageZoomChanged(reinterpret_cast<CPDWbPage*>(data));
        return 1;
    case PD_NOTIFY_PRE_CHANGE_PAGE:
        OnPreCurrentPageChanged();
        return 1;
    case PD_NOTIFY_PRE_CHANGE_FOCUS_PAGE:
        OnPreFocusPageChanged();
        return 1;
    case PD_NOTIFY_FULL_SCREEN:
        NotifyValues(kUiNotice10007, {});
        return 1;
    case PD_NOTIFY_CLEAR_DRAWING:
    case PD_NOTIFY_CLEAR_ALL_DRAWING:
    case PD_NOTIFY_REPAINT:
    case PD_NOTIFY_CLEAR_POINTERS:
        InvalidateClient(nullptr, 0);
        return 1;
    case PD_NOTIFY_OBJECT_CREATE:
        OnObjectCreate(reinterpret_cast<const tagNS_OBJCREATE*>(data));
        return 1;
    case PD_NOTIFY_SNAPSHOT_STALE:
    case PD_NOTIFY_SNAPSHOT_STALE_AGAIN:
        InvalidateSnapShot();
        return 1;
    case PD_NOTIFY_OBJECT_DELETE:
        OnObjectDelete(reinterpret_cast<tagNS_OBJDELETE*>(data));
        return 1;
    case PD_NOTIFY_NEW_DOCUMENT:
        OnNewDocument(static_cast<unsigned long>(data));
        return 1;
    case PD_NOTIFY_NEW_PAGE:
        OnNewPage(data);
        OnCommand(PD_CMD_ADD_PAGE_ENTRY, data);
        return 1;
    case PD_NOTIFY_DOCUMENT_READY:
        if (m_pDvApp)
            m_pDvApp->OnCommand(PD_CMD_DOCUMENT_READY, reinterpret_cast<LPARAM>(Doc()));
        return 1;
    case PD_NOTIFY_SLIDE_SORT:
        OnSlideSortNotify(reinterpret_cast<const tagNS_SLIDESORT*>(data));
        return 1;
    case PD_NOTIFY_SYNC_VIEWPORT:
        OnSyncViewportNotify(reinterpret_cast<const tagNS_SYNCVIEWPORT*>(data));
        return 1;
    case PD_NOTIFY_EXIT_FULL_SCREEN:
        NotifyValues(kUiNotice10021, {});
        return 1;
    case PD_NOTIFY_SESSION_CTRL:
        OnSessionCtrlNotify(reinterpret_cast<CDvSessionCtrlContext*>(data));
        return 1;
    case PD_NOTIFY_ZOOM_CONTEXT:
        OnZoomContextChanged();
        return 1;
    case PD_NOTIFY_PAGE_READY:
        OnDocUpdated(int(data));
        return 1;
    default:
        return 0;
    }
}

void CDvWbView::OnPreCurrentPageChanged()
{
    StopPageAnimation();
    SetPreviousPageSnapShot();
}

void CDvWbView::OnPreFocusPageChanged()
{
    StopPageAnimation();
    SetPreviousPageSnapShot();
}

void CDvWbView::OnCurrentPageChanged(int nNewPagePos)
{
    if (!Doc() || nNewPagePos == -1)
        return;
    if (CPDWbPage* pPage = GetViewPage())
        pPage->PresetAnimatingStatus();
    InvalidateClient(nullptr, 0);
    if (m_pDvApp)
        m_pDvApp->SetComboxPos(nNewPagePos);
    XSendFrame(nullptr, 0, 1, 0, 0);
    OnRealPaint();
}

void CDvWbView::OnFocusPageChanged(int nNewPagePos)
{
    CPDDocument* pDoc = Doc();
    // The selector follows the focus page only while the focus and current positions coincide; if
    // they differ, it is left as it stands.
    if (m_pDvApp && pDoc && pDoc->m_nCurPagePos == pDoc->m_nFocusPagePos)
        m_pDvApp->SetComboxPos(nNewPagePos);
}

void CDvWbView::OnSlideSortNotify(const tagNS_SLIDESORT* pSort)
{
    CPDDocument* pDoc = Doc();
    if (!pDoc || !pSort || pSort->pTargetView != this)
        return;
    // Set before the focus moves, since OnFocusPageChanged compares the two positions and would
    // skip the page selector if this one were still the old page.
    pDoc->m_nCurPagePos = pSort->nPagePos;
    pDoc->ChangeFocusPage(pSort->nPagePos);
}

// The page whose zoom changed is the focus page: only its snapshot goes.
void CDvWbView::OnFocusPageZoomChanged(CPDWbPage*)
{
    // Both steps are needed: repainting alone could reuse the picture made at the old zoom.
    InvalidateSnapShot();
    InvalidateClient(nullptr, 0);
}

// Gives the object's bound in window pixels: twips are turned into pixels, then the window's
// reference coordinate is taken off, so a left edge at pixel 100 with a reference of 30 gives 70.
// Page rotation is not applied; the callers turn the result. With a null argument rc is left as it
// was, so callers zero it first.
void CDvWbView::GetObjectBound(CPDObject* pObject, tagPDRect* rc)
{
    if (!pObject || !rc)
        return;
    tagPDRect b = {0, 0, 0, 0};
    pObject->GetBound(b);
    const tagPDPoint16 o = PDGetCurrentXWindowRefCoordinate(m_pDvApp);
    // Subtracts in 64 bits because To32 can return the very limits of 32 bits; INT32_MIN less 1
    // stays at INT32_MIN instead of overflowing.
    auto shift = [](int32_t v, int16_t by) {
        return int32_t(std::clamp<int64_t>(int64_t(v) - by, INT32_MIN, INT32_MAX));
    };
    rc->left = shift(To32(SIGNEDTWIPToX(b.left, m_hScreenDC)), o.x);
    rc->top = shift(To32(SIGNEDTWIPToY(b.top, m_hScreenDC)), o.y);
    rc->right = shift(To32(SIGNEDTWIPToX(b.right, m_hScreenDC)), o.x);
    rc->bottom = shift(To32(SIGNEDTWIPToY(b.bottom, m_hScreenDC)), o.y);
}

void CDvWbView::OnObjectCreate(const tagNS_OBJCREATE* pParam)
{
    CPDDocument* pDoc = Doc();
    if (!pParam || !pDoc || pParam->dwDocID != pDoc->GetDocID() || pParam->nPagePos != pDoc->m_nCurPagePos)
        return;
    CPDIDObject* pObject = pParam->pObject;
    if (!pObject)
        return;
    const uint16_t nType = pObject->GetObjectType();
    // This has to precede GetObjectBound below, which would otherwise measure an object not yet
    // laid out.
    if (nType == kTextAnnotation || nType == kPointer) {
        // The object lays itself out by drawing once, nowhere visible.
        const tagPDRect saved = m_rcDrawArea;
        m_rcDrawArea = {0, 0, 0, 0};
        HDC hScratch = CreateCompatibleDC(0, m_pDvApp);
        if (hScratch) {
            PrepareDC(&hScratch);
            pObject->Draw(&hScratch, static_cast<CPDWbPage*>(nullptr));
            DeleteDC(hScratch);
        }
        m_rcDrawArea = saved;
    }
    tagPDRect rc = {0, 0, 0, 0};
    GetObjectBound(pObject, &rc);
    if (CPDWbPage* pPage = GetFocusPage()) {
        int pw = 0, ph = 0;
        PageImageSize(pPage, pw, ph);
        tagPDRect turned = rc;
        PDRotate::RotateRect(&rc, pw, ph, PDRotate::GetCurrentPageDegree(), &turned);
        rc = turned;
    }
    const tagPDRect16 r16 = {To16(float(rc.left)), To16(float(rc.top)), To16(float(rc.right)), To16(float(rc.bottom))};
    InvalidateClient(&r16, 0);
    // A pointer is repainted but not reported as a change to the document.
    if (nType != kPointer)
        NotifyValues(kUiDocChanged, {pDoc->GetDocID(), 1});
}

void CDvWbView::OnObjectDelete(tagNS_OBJDELETE* pParam)
{
    CPDDocument* pDoc = Doc();
    // Without an object there is nothing to measure, so the rectangle held in m_ClipRect, which
    // the code below sets, is repainted.
    if (!pParam || !pParam->pObject) {
        InvalidateClient(&m_ClipRect, 0);
        return;
    }
    if (!pDoc || pParam->dwDocID != pDoc->GetDocID() || pParam->nPagePos != pDoc->m_nCurPagePos)
        return;
    tagPDRect rc = {0, 0, 0, 0};
    // The object is read here and again below, so the notice must arrive before it is freed.
    GetObjectBound(pParam->pObject, &rc);
    tagPDSize page = {0, 0}, client = {0, 0};
    PDRotate::GetPageAndClientSize(&page, &client);
    tagPDRect turned = rc;
    PDRotate::RotateRect(&rc, page.width, page.height, PDRotate::GetCurrentPageDegree(), &turned);
    m_ClipRect = {To16(float(turned.left)), To16(float(turned.top)), To16(float(turned.right)),
                  To16(float(turned.bottom))};
    // A pointer repaints its own rectangle and tells the interface nothing; other objects send two
    // notices instead and leave the rectangle in m_ClipRect for a later notice without an object.
    if (pParam->pObject->GetObjectType() == kPointer) {
        InvalidateClient(&m_ClipRect, 1);
        return;
    }
    NotifyValues(kUiDocChanged, {pDoc->GetDocID(), 1});
    NotifyValues(XUI_NOTICE_VIEW_CHANGED, {});
}

void CDvWbView::OnNewDocument(unsigned long dwDocID)
{
    // Runs before the lookup, so the saved zooms are deleted even when the ID matches no document.
    ClearZoomStack();
    CPDDocument* pDoc = m_pDvApp ? static_cast<CPDDocument*>(m_pDvApp->GetDocByDocID(DWORD(dwDocID))) : nullptr;
    if (!pDoc)
        return;
    OnCommand(PD_CMD_TAB_ADDED, reinterpret_cast<LPARAM>(pDoc));
    const int bOpenedByMe = pDoc->m_bOpenedByMe ? 1 : 0;
    const std::string strLine =
        "CDvWbView::OnNewDocument, KPQZ_NOTIFY_FILE_INFO, docid=" + std::to_string(pDoc->GetDocID()) +
        ", filename=" + DvUtf8(pDoc->GetPathName()) + ", type=" + std::to_string(pDoc->GetAppType()) +
        ", IsOpenedByMe=" + std::to_string(bOpenedByMe);
    // At most 512 bytes.
    CDvApp::NotifyFileInfo(1, pDoc, strLine.substr(0, kMaxNewDocumentLine));
    // Only a document this participant opens itself is still being loaded
    // here; another's, a whiteboard and the agenda come whole.
    constexpr DWORD kLoadedStatus = 4;
    // m_pDvApp needs no check here, since pDoc could not have been found without it. The status is
    // set in all cases but one: a document opened here that is neither whiteboard nor agenda.
    if (!(pDoc->m_bOpenedByMe && !pDoc->IsWhiteBoard() && !pDoc->GetDocManager().IsAgendaDoc(1)))
        m_pDvApp->SetDocumentStatus(pDoc->GetDocID(), kLoadedStatus);
}

void CDvWbView::OnNewPage(LPARAM lParam)
{
    // The notice is two DWORDs, document ID then zero-based page number, so the pointer must stay
    // valid for the length of this call.
    const DWORD* pNotice = reinterpret_cast<const DWORD*>(lParam);
    if (!pNotice)
        return;
    const DWORD dwDocID = pNotice[0];
    const int nPageNo = int(pNotice[1]);
    if (nPageNo == 0 && m_pDvApp)
        m_pDvApp->OnCommand(PD_CMD_UPDATE_PAGE_LAYOUT, LPARAM(dwDocID));
    OnCommand(PD_CMD_PAGE_ARRIVED, nPageNo);
    CPDDoc* pFound = nullptr;
    if (m_pDvApp)
        pFound = m_pDvApp->GetDocByDocID(dwDocID ? dwDocID : (Doc() ? Doc()->GetDocID() : 0));
    CPDDocument* pDoc = static_cast<CPDDocument*>(pFound);
    // Only the last page number reports the change: with a count of 12 that is page 11, and pages
    // 0 to 10 send no notice from here.
    if (pDoc && int64_t(nPageNo) == int64_t(pDoc->GetPageCount()) - 1)
        NotifyValues(kUiDocChanged, {pDoc->GetDocID(), 1});
}

void CDvWbView::OnDocUpdated(int nPagePos)
{
    if (nPagePos != GetViewPagePos())
        return;
    m_bIsSwitchPage = 0;
    // What was drawn before the page's data came (white under the
    // annotations) is drawn again from the data.
    InvalidateSnapShot();
    InvalidateClient(nullptr, 1);
}

// Returns a strdup copy that the caller must release with free, or null when there is no document
// or page. Titles are built in a 512-byte buffer, so a longer one is cut to 511 bytes. The page's
// own title comes first, then the whiteboard text, then a numbered name; only the first page falls
// back to the file name.
char* CDvWbView::GetViewPageTitle()
{
    CPDDocument* pDoc = Doc();
    const int nPos = GetViewPagePos();
    if (!pDoc || nPos < 0)
        return nullptr;
    char achTitle[512];
    if (const wchar_t* lpszTitle = pDoc->GetPageTitle(nPos)) {
        std::snprintf(achTitle, sizeof(achTitle), "%s", DvUtf8(lpszTitle).c_str());
    } else if (pDoc->IsWhiteBoard()) {
        std::snprintf(achTitle, sizeof(achTitle), "trv${whiteboard_Share_Start}");
    } else if (nPos != 0) {
        // The type picks the word and the zero-based position becomes a count from one: position 4
        // of a pptx gives trv${SLIDE} 5, of a pdf trv${PAGE} 5.
        const std::string type = DvUtf8(pDoc->GetOriginalDocType());
        const bool bSlide = strcasecmp(type.c_str(), "ppt") == 0 || strcasecmp(type.c_str(), "pptx") == 0;
        std::snprintf(achTitle, sizeof(achTitle), "trv${%s} %d", bSlide ? "SLIDE" : "PAGE", nPos + 1);
    } else {
        std::snprintf(achTitle, sizeof(achTitle), "trv${PD_Share_Start} <%s>",
                      pDoc->GetOriginalFileName().toUTF8().c_str());
    }
    return strdup(achTitle);
}
