// The document's state notice to the viewer, apart from the document base so
// that programs without a viewer carry no reference to it.
#include "docshare/model/PDDoc.h"
#include "docshare/viewer/DvCallback.h"

bool CPDDoc::SendGlobalCallbackDocState()
{
    const uintptr_t nState = (IsEnableDoc() ? 1 : 0) | (IsVisibleDoc() ? 2 : 0);
    SendGlobalCallbackMessage(PD_CB_DOC, PD_CB_PS_DOC_STATE, reinterpret_cast<void*>(uintptr_t(GetDocID())),
                              reinterpret_cast<void*>(nState));
    return true;
}
