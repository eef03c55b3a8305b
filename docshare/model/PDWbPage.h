// A page of the document as the drawing objects of the early format reach
// it: the objects it holds, found by id and class code, and its header.
#pragma once

#include "docshare/model/PDObject.h"

class CPDWbPageHeader;

class CPDWbPage {
public:
    // The page's header, not owned here; null when the page has none.
    CPDWbPageHeader* GetPageHeader() const { return m_pPageHeader; }
    void SetPageHeader(CPDWbPageHeader* pHeader) { m_pPageHeader = pHeader; }

    // The page's object of that id when its class code is dwObjectType,
    // else null.
    CPDIDObject* GetObjectByIDandType(DWORD dwObjectID, DWORD dwObjectType);

private:
    CPDWbPageHeader* m_pPageHeader = nullptr;
};
