// Everything participants drew over one page of a shared document: the
// annotations in object tables of their own, and the live pointers, one per
// participant; their ids, who may add what, deletion by id or owner, and
// their storage plain (both layouts) and enciphered.
#pragma once

#include "docshare/object/PDArray.h"
#include "docshare/object/PDObject.h"
#include "docshare/object/PDObjectNotice.h"

#include <cstdint>

class CPDDocument;
class CPDObjectTable;
class CPDPointer;

class CPDAnnotationPage : public CPDObject {
public:
    CPDAnnotationPage(CPDDocument* pPDDocument, DWORD dwPageNo);
    ~CPDAnnotationPage() override;
    CPDAnnotationPage(const CPDAnnotationPage&) = delete;
    CPDAnnotationPage& operator=(const CPDAnnotationPage&) = delete;

    CPDDocument* GetPDDocument() const { return m_pPDDocument; }
    void SetPDDocument(CPDDocument* pDoc) { m_pPDDocument = pDoc; }
    DWORD GetPageNo() const { return m_dwPageNo; }

    uint16_t GetAnnotationTableCount();
    CPDObjectTable* GetAnnotationTableAt(uint16_t usPosition);
    CPDObjectTable* GetCurrentAnnotationTable();
    bool IsBlankPage() const { return m_aAnnotationTables.GetCount() == 0; }
    uint16_t GetPointerObjectCount() const { return uint16_t(m_aPointers.GetCount()); }
    CPDPointer* GetPointerAt(int nIndex) const;
    // False for null, a table already held, or when the list cannot grow.
    bool AddAnnotationTable(CPDObjectTable* pAnnotationTable);

    // The last table's index in bits 18 up, the next local annotation
    // number (held to 18 bits) below.
    DWORD GetAnnotationObjectID();
    // The object's id, or 0 when refused (another participant's object
    // without an id). The page owns what it accepted.
    DWORD AddAnnotationObject(CPDIDObject* pObject);
    // Looked up in the table the id names, then in every table (so that ids
    // stay found after a table before theirs went away).
    CPDIDObject* GetAnnotationObjectByID(DWORD dwObjectID, DWORD dwNodeID);
    bool DeleteAnnotationObjectByID(DWORD dwObjectID, DWORD dwNodeID);
    // The first object the device point hits, in table and item order, at
    // the zoom of the document's application.
    CPDIDObject* FindObjectFromPoint(int x, int y);
    bool ClearAllAnnotationTable();
    // The local user's annotations: false without a document.
    bool ClearMyAnnotationTable();
    bool ClearPannelistAnnotationTable();
    bool IsExistAnnotation(uint8_t bPresenter, uint8_t nType, DWORD dwNodeID);

    DWORD GetPointerObjectID();
    // The pointer's id, or 0 when refused; the page owns what it accepted.
    DWORD AddPointerObject(CPDIDObject* pObject);
    CPDIDObject* GetPointerObjectByID(DWORD dwObjectID, DWORD dwNodeID);
    bool DeletePointerObjectByID(DWORD dwObjectID, DWORD dwNodeID);
    bool DeletePointerByNodeID(DWORD dwNodeID);
    // As DeletePointerByNodeID, telling the views first.
    bool DeleteLocalPointer(DWORD dwNodeID);
    bool DeleteAllPointers();

    // The tables in order, then (bDraw) the pointers.
    virtual void Draw(PDGraphicContext* pGC, unsigned char bDraw);
    void DrawPointers(PDGraphicContext* pGC);

    // Policy 2, or 1 with a document below version 14, selects the early
    // layout. False without a document.
    bool SerializeToArchive(CPDArchive& arFile, uint8_t nWritePolicy);
    bool SerializeFromArchive(CPDArchive& arFile, uint8_t nReadPolicy);
    virtual bool SerializePointersToArchive(CPDArchive& arFile, uint8_t nWritePolicy);
    virtual bool SerializePointersFromArchive(CPDArchive& arFile, uint8_t nReadPolicy);
    // The tables with every annotation enciphered (PDAnnotationPageCrypto.cpp).
    bool EncryptToArchive(CPDArchive& arFile, uint8_t nWritePolicy);
    bool DecryptFromArchive(CPDArchive& arFile, uint8_t nReadPolicy);
    bool EncryptPointersToArchive(CPDArchive& arFile, uint8_t nWritePolicy);
    bool DecryptPointersFromArchive(CPDArchive& arFile, uint8_t nReadPolicy);

    // The module-wide counters of local annotation numbers and pointer ids.
    static DWORD s_dwAnnotationObjectIndex;
    static DWORD s_dwPointerObjectIndex;

protected:
    bool Do_Write(CPDArchive& arFile, uint8_t nPolicy, bool bChain);
    bool Do_Read(CPDArchive& arFile, uint8_t nPolicy);
    // A new table of this page's document, object set 128, appended and made
    // current; null when that fails.
    CPDObjectTable* OpenTable();
    void RemoveTable(int nIndex, bool bDelete);
    bool IsLocal(CPDIDObject* pObject) const;
    // Whether some annotation of any table belongs to the node.
    bool OwnsAnnotation(DWORD dwNodeID);
    // The NextObjectTable values the plain writer gives the tables: -1 for
    // the last, else where the table's objects start (bKeepRead: unless it
    // was read with one other than -1).
    void ChainTables(CPDArchive& arFile, int nIndex, uint8_t nPolicy, bool bKeepRead);
    bool ClearMine(bool bDropEmptyTables);

    CPDDocument* m_pPDDocument;
    DWORD m_dwPageNo;
    CPDArrayBase<CPDObjectTable*, 16> m_aAnnotationTables;
    CPDArrayBase<CPDPointer*, 16> m_aPointers;
    int16_t m_usCurrentAnnotationTable = -1;
};
