// The document's undo and redo stacks of annotation edits: each entry is an
// action with its page number and a copy of the object's record (with the
// owner's node id), never a pointer to a live object.
#pragma once

#include "docshare/object/PDArchive.h"

#include <cstdint>

enum PDObjAction : int32_t {
    PDActCreateObject = 0,
    PDActDeleteObject = 1,
    PDActRotatePage = 2,
};

struct tagPDObjStackItem {
    PDObjAction Act;
    int32_t nPagePos;
    CPDMemArchive arMem;
};

// A stack of owned entries growing 10 at a time.
class CPDObjStack {
public:
    CPDObjStack() = default;
    ~CPDObjStack() { RemoveAll(); }
    CPDObjStack(const CPDObjStack&) = delete;
    CPDObjStack& operator=(const CPDObjStack&) = delete;

    // Takes the entry; false (the entry freed) when the stack cannot grow.
    bool Push(tagPDObjStackItem* pItem);
    // The top entry for the caller, null when empty.
    tagPDObjStackItem* Pop();
    int GetCount() const { return m_nUsed; }
    // Drops the oldest entry.
    void RemoveBottom();
    // Frees every entry and the array.
    void RemoveAll();

private:
    tagPDObjStackItem** m_pStack = nullptr;
    int m_nAlloc = 0;
    int m_nUsed = 0;
};
