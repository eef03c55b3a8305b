// The application's answers that the model gives from the shown document.
#include "docshare/model/PDApp.h"

#include "docshare/model/PDDocument.h"

CPDIDObject* IPDApp::GetActiveDocObject(DWORD dwObjectID) const
{
    CPDDocument* pDoc = GetActiveDoc();
    return pDoc ? pDoc->GetObjectByID(dwObjectID, nullptr) : nullptr;
}
