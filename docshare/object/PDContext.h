// What the objects, formats, fonts and drawing data ask of the page they lie
// on and of the document they belong to. The model's pages and documents
// implement them; the layers below the model see no more of either than
// this, and take them as arguments.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>

class CPDArchive;
class CPDIDObject;

// A page: its objects by id, and by id and class code.
class IPDPageContext {
public:
    // The object of the page with the id; null when the page has none.
    virtual CPDIDObject* GetObjectByID(DWORD dwObjectID) = 0;
    // The same when it is of that class code as well.
    virtual CPDIDObject* GetObjectByIDandType(DWORD dwObjectID, DWORD dwObjectType) = 0;
    // The page's header refers to the sharing table (once); nothing for a
    // page without a header.
    virtual void AddRefSharingObjectTableID(uint16_t nTableID) = 0;
    // A timeline (PD_OBJ_TIMELINE) read into a table for the page: the page
    // binds it and takes it as its timeline, the last one read replacing an
    // earlier; the table keeps owning it.
    virtual void TakeTimeLineRead(CPDIDObject* pTimeLine) = 0;

protected:
    ~IPDPageContext() = default;
};

// Null for a null page.
inline CPDIDObject* PDPageObjectByID(IPDPageContext* pPage, DWORD dwObjectID)
{
    return pPage ? pPage->GetObjectByID(dwObjectID) : nullptr;
}

inline CPDIDObject* PDPageObjectByIDandType(IPDPageContext* pPage, DWORD dwObjectID, DWORD dwObjectType)
{
    return pPage ? pPage->GetObjectByIDandType(dwObjectID, dwObjectType) : nullptr;
}

// A document: its page in memory, its shared objects, where its file came
// from, and the objects it makes for records and texts. The document base
// (CPDDoc) answers for a document without pages, shared objects or a
// factory.
class IPDDocContext {
public:
    // The page in memory, null when none is loaded.
    virtual IPDPageContext* GetCurrentPageContext() = 0;
    // The current page's number; -2 without a page.
    virtual int GetCurrentPageNo() = 0;
    // The sharing object of the id, null when there is none.
    virtual CPDIDObject* GetSharingObjectByID(DWORD dwObjectID) = 0;
    // The type of the document the file was made from ("PPT", ...); empty
    // when unknown.
    virtual const wchar_t* GetOriginalDocType() const = 0;
    // A new text run, owned by the caller; null without one.
    virtual CPDIDObject* CreateTextObject() = 0;
    // The object for the record at the position through the model's object
    // factory; null without one. The archive is left at the record's first
    // byte.
    virtual CPDIDObject* CreateObjectFromArchive(CPDArchive& arFile, uint8_t nReadPolicy, IPDPageContext* pPage) = 0;

protected:
    ~IPDDocContext() = default;
};
