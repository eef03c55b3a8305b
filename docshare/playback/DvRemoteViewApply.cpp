// Changes that received PDUs make to a document beyond the PDU itself.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "common/LittleEndian.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDNotices.h"

#include <cstdio>

namespace {

// Applies to a document the side effects a received PDU brings: clearing pointers or annotations,
// and taking over a page's rotation. The two clearing handlers find the document by id, change its
// annotation pages, notify the other views with this view as the source, then empty both undo
// stacks. SyncRotationDegree instead reads from the PDU's archive at its current position, so its
// caller must have read everything before the rotation first.
constexpr uint16_t DV_NO_ROTATION = 65535;

void TraceLine(const char* lpszLine)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, lpszLine);
}

} // namespace

void CDvRemoteViewImpl::HandleDeleteAllPointer(DWORD dwDocID)
{
    CPDDocument* pDoc = FindDocument(dwDocID);
    if (!pDoc)
        return;
    for (int i = 0; i < pDoc->GetAnnotationPageCount(); ++i)
        if (CPDAnnotationPage* pPage = pDoc->GetAnnotationPageAt(i))
            pPage->DeleteAllPointers();
    pDoc->NotifyViews(this, PD_NOTIFY_CLEAR_POINTERS, 0);
    pDoc->ClearRedoStack();
    pDoc->ClearUndoStack();
}

void CDvRemoteViewImpl::HandleDeleteAllAnnotation(DWORD dwPageID, DWORD dwDocID)
{
    CPDDocument* pDoc = FindDocument(dwDocID);
    if (!pDoc)
        return;
    // Only the low 16 bits select the page: 0x80010003 clears page 3. The views below are still
    // given the whole value.
    if (CPDAnnotationPage* pPage = pDoc->GetAnnotationPage(dwPageID & 0xFFFF))
        pPage->ClearAllAnnotationTable();
    pDoc->NotifyViews(this, PD_NOTIFY_CLEAR_DRAWING, static_cast<LPARAM>(dwPageID));
    pDoc->ClearRedoStack();
    pDoc->ClearUndoStack();
}

bool CDvRemoteViewImpl::SyncRotationDegree(CPDArchive& ar, CPDDocument* pDoc, uint16_t nPageID)
{
    if (!pDoc)
        return false;
    // The rotation is optional, so a PDU that ends here is reported as false and leaves the page
    // as it was.
    if (static_cast<DWORD>(ar.Tell()) >= ar.GetArchiveSize()) {
        TraceLine("In \"SyncRotationDegree\", can't read rotation degree: EOF.");
        return false;
    }
    uint8_t ab[2] = {};
    if (ar.Read(ab, 2) != 2) {
        TraceLine("In \"SyncRotationDegree\", can't read rotation degree: EOF.");
        return false;
    }
    const uint16_t nDegree = LeRead16(ab);
    if (nDegree == DV_NO_ROTATION) {
        TraceLine("In \"SyncRotationDegree\", Invalid rotation degree.");
        return false;
    }
    const uint16_t nCurrent = pDoc->GetPageRotationDegreeByPageID(nPageID);
    // True here means a valid degree was read, not that the page turned. An equal degree must not
    // leave an undo step that changes nothing.
    if (nCurrent == DV_NO_ROTATION || nCurrent == nDegree)
        return true;
    char achLine[128];
    std::snprintf(achLine, sizeof(achLine), "In \"SyncRotationDegree\", current degree: %d, degree from PDU: %d.",
                  nCurrent, nDegree);
    TraceLine(achLine);
    // The old degree is saved before it is overwritten: going from 0 to 90 pushes 0.
    pDoc->PushPageRotationToUndoStack(nPageID, nCurrent);
    pDoc->SetPageRotationDegreeByPageID(nPageID, nDegree);
    return true;
}
