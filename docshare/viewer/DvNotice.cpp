// Notices of the viewer to the player layer.
#include "docshare/viewer/DvCallback.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDArchive.h"
#include "docshare/object/PDDoc.h"
#include "docshare/gdi/x11/XFrameOutput.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// This is the receiver of the notices sent from this file. It starts as XNotifyUi, and
// DvSetUiNotify puts that back when handed null, so Notify calls it without a check.
PFN_DvUiNotify g_pfUiNotify = XNotifyUi;

void Notify(int nCode, CPDMemArchive& ar)
{
    // The archive's position serves as the payload length, so callers write front to back and
    // notify straight after the last write. Seeking back first would cut the notice short.
    g_pfUiNotify(nCode, int(ar.Tell()), ar.GetBuffer());
}

}  // namespace

// Documents report their state through this channel from the program's
// start on.
static const bool s_bDocumentsReportHere = (CPDDoc::SetGlobalCallback(SendGlobalCallbackMessage), true);

void DvNotifyUi(int nCode, CPDMemArchive& ar)
{
    Notify(nCode, ar);
}

void DvSetUiNotify(PFN_DvUiNotify pfNotify)
{
    g_pfUiNotify = pfNotify ? pfNotify : XNotifyUi;
}

int SendGlobalCallbackMessage(PDCallbackType, PDCallbackCommand nCmd, void* pParam1, void* pParam2)
{
    // The two parameters are plain numbers carried in pointer arguments, of which the low 32 bits
    // are kept.
    const uint32_t dwParam1 = uint32_t(reinterpret_cast<uintptr_t>(pParam1));
    const uint32_t dwParam2 = uint32_t(reinterpret_cast<uintptr_t>(pParam2));
    if (nCmd == PD_CB_VIEW_BUT_STATE) {
        char achLine[64];
        std::snprintf(achLine, sizeof(achLine), "SendGlobalCallbackMessage state=%u", unsigned(dwParam2));
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
        // Button states other than the sync button's are traced but not passed on.
        if (dwParam1 == PD_BUT_SYNC) {
            CPDMemArchive ar;
            // Only bit 0 of the state goes out: 3 is sent as 1, and 2 as 0.
            ar << uint32_t(dwParam2 & 1);
            Notify(DV_UI_SYNC_BUTTON, ar);
        }
    } else if (nCmd == PD_CB_PS_DOC_STATE) {
        CPDMemArchive ar;
        ar << dwParam1 << uint32_t(dwParam2 & 1);
        Notify(DV_UI_DOC_STATE, ar);
    }
    return 0;
}

void MessageBox(const char* ctitle, const char* message, int)
{
    const char* lpszTitle = ctitle ? ctitle : "";
    const char* lpszMessage = message ? message : "";
    char achLine[512];
    // snprintf cuts the trace line to 511 characters; the notice built below carries both texts
    // whole.
    std::snprintf(achLine, sizeof(achLine), "MessageBox, ctitle=%.493s, message=%s", lpszTitle, lpszMessage);
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
    const uint32_t nTitle = uint32_t(std::strlen(lpszTitle)), nMessage = uint32_t(std::strlen(lpszMessage));
    CPDMemArchive ar;
    // Each text goes as its length and then its bytes without a terminator. An empty or null text
    // is a length of 0 with nothing after it.
    ar << nTitle;
    if (nTitle)
        ar.Write(reinterpret_cast<const unsigned char*>(lpszTitle), nTitle);
    ar << nMessage;
    if (nMessage)
        ar.Write(reinterpret_cast<const unsigned char*>(lpszMessage), nMessage);
    Notify(DV_UI_MESSAGE_BOX, ar);
}
