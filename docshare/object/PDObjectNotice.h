// What the document's notices of an annotation made or deleted point at;
// the views take the deleted one (CPDView::OnObjectDelete).
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>

class CPDIDObject;

// Notice 10012 of a deleted object and 10010 of a created one.
struct tagNS_OBJDELETE {
    int32_t nPagePos;
    CPDIDObject* pObject;
    DWORD dwDocID;
};
struct tagNS_OBJCREATE {
    int32_t nPagePos;
    int32_t nPriority;
    CPDIDObject* pObject;
    DWORD dwDocID;
};
