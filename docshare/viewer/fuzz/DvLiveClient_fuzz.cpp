// The live client's actions and queries of any bytes on an application with
// three documents, the first of one page shown in a page view without a
// display: the first byte picks an action or a query, the rest is its
// payload or request. Actions that reach files, helpers or the crypto
// module are left out. Key material held is always of a usable length, and
// an answer never holds more than the request and the answer's own fields.
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/viewer/DvLiveClient.h"
#include "docshare/model/DvSessionCtrlContext.h"
#include "docshare/viewer/DvWbView.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int kActions[] = {
        KPQZ_ACTION_DOCUMENT_SWITCH, KPQZ_ACTION_DOCUMENT_CLOSE,  KPQZ_ACTION_GOTO_PAGE,
        KPQZ_ACTION_UNDO,            KPQZ_ACTION_REDO,            KPQZ_ACTION_ZOOM,
        KPQZ_ACTION_FIT_WIDTH,       KPQZ_ACTION_FIT_PAGE,        KPQZ_ACTION_MESSAGE_BOX_CLOSED,
        KPQZ_ACTION_COURSE_MATERIALS, KPQZ_ACTION_SET_SESSION_KEY, KPQZ_ACTION_SET_IVEC,
        KPQZ_ACTION_SET_NEW_CRYPTO_FLAG, KPQZ_ACTION_SET_MEETING_SESSION, KPQZ_ACTION_SHARE_WHITEBOARD,
        KPQZ_ACTION_NEW_PAGE,        KPQZ_ACTION_ROTATE,          KPQZ_ACTION_VIEW_ORG_X,
        KPQZ_ACTION_VIEW_ORG_Y,      KPQZ_ACTION_HIGHLIGHTER,     KPQZ_ACTION_ANNOTATION_FONT,
        0x10704,                     KPQZ_ACTION_PAGE_DOWN,       KPQZ_ACTION_PAGE_UP,
        KPQZ_ACTION_ADVANCE_PAGE,    KPQZ_ACTION_ANNOTATION_MODE, KPQZ_ACTION_ANNOTATION_COLOR,
        KPQZ_ACTION_FULL_SCREEN,     KPQZ_ACTION_KEY,             KPQZ_ACTION_TEXT,
        KPQZ_ACTION_MOUSE_FIRST,     KPQZ_ACTION_MOUSE_FIRST + 1, KPQZ_ACTION_MOUSE_FIRST + 2,
        KPQZ_ACTION_MOUSE_LAST,      KPQZ_ACTION_VIEW_FOCUS,      KPQZ_ACTION_SET_ROLE,
        ACTION_SET_USER_INFO,        KPQZ_ACTION_ENROLL_CONFIRM,  KPQZ_ACTION_SESSION_RIGHTS,
        KPQZ_ACTION_PRACTICE_SESSION, KPQZ_ACTION_PRACTICE_INFO};
    static const int kQueries[] = {DV_QUERY_DOC_LIST,      DV_QUERY_SAVE_STATE,    DV_QUERY_PATH,
                                   DV_QUERY_PAGE_COUNT,    DV_QUERY_CAN_UNDO,      DV_QUERY_CAN_REDO,
                                   DV_QUERY_ANNOTATIONS_2, DV_QUERY_ANNOTATIONS_1, DV_QUERY_ANNOTATIONS_0,
                                   DV_QUERY_ANNOTATIONS_3, DV_QUERY_EMBEDDED_PAGE, DV_QUERY_ROTATION};
    if (size < 1)
        return 0;
    CDvApp app{0};
    for (uint32_t i = 0; i < 3; ++i) {
        CPDDocument* pDoc = app.CreateDocument(0, 0);
        if (!pDoc)
            abort();
        pDoc->SetDocID(0x20000 + i);
        pDoc->SetDocLoadingStatus(4);
        pDoc->SetPathName(L"/tmp/x.dkx");
    }
    CPDDocument* pShown = app.GetDocAt(0);
    if (!pShown->NewDocumentHeader())
        abort();
    pShown->SetPageCount(1);
    auto* pPage = new CPDWbPage(pShown);
    pPage->SetPDPageHeader(new CPDWbPageHeader, 1);
    pPage->SetPageNo(0);
    pPage->GetPDPageHeader()->SetPageFrame({0, 0, 4800, 3600});
    pShown->SetCurrentPage(pPage, 0);
    pShown->m_nCurPagePos = pShown->m_nFocusPagePos = 0;
    app.SetActiveDoc(pShown);
    CDvWbView view;
    view.SetApp(&app);
    view.InitView(0);
    view.SetClientRect({0, 0, 640, 480});
    pShown->AddView(&view);
    view.SetMasterDoc(pShown);
    app.m_pWbView = &view;
    // Every input gets through to the tools.
    CDvSessionCtrlContext::SetCanDo(pShown->IsPresenter() ? 1 : 0, 0xFFFFFFFF, 1);
    CDvLiveClient client(app);
    const uint8_t pick = data[0];
    const uint8_t* body = data + 1;
    const size_t n = size - 1;
    if (pick & 1) {
        const int code = kQueries[(pick >> 1) % (sizeof kQueries / sizeof kQueries[0])];
        CPDMemArchive ar;
        if (n)
            ar.Write(body, DWORD(n));
        ar.Seek(PDSEEK_BEGIN, 0);
        app.QueryInformation(code, ar);
        // The request, a count and three ids, or a path of 10 bytes.
        if (ar.GetArchiveSize() > n + 16 + 14)
            abort();
    } else {
        const int code = kActions[(pick >> 1) % (sizeof kActions / sizeof kActions[0])];
        client.OnUserAction(code, int(n), n ? body : nullptr);
        const size_t nKey = client.GetSessionKeys().GetSessionKey().size();
        const size_t nIV = client.GetSessionKeys().GetIVec().size();
        if (nKey > 32 || nIV > 16)
            abort();
    }
    // The view goes before the documents.
    for (int i = 0; i < app.GetDocumentCount(); ++i)
        if (CPDDocument* pDoc = app.GetDocAt(i))
            pDoc->RemoveView(&view);
    app.m_pWbView = nullptr;
    view.Cleanup();
    return 0;
}
