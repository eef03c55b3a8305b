// A page of the document as the drawing objects of the early format reach
// it: the objects it holds, found by id and class code.
#pragma once

#include "docshare/model/PDObject.h"

class CPDWbPage {
public:
    // The page's object of that id when its class code is dwObjectType,
    // else null.
    CPDIDObject* GetObjectByIDandType(DWORD dwObjectID, DWORD dwObjectType);
};
