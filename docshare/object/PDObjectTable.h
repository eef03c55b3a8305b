// Object tables: the unit in which a document stores and numbers its
// identified objects. A table holds objects of one object set, hands out the
// object indexes of its ids and reads and writes itself with its objects, as
// a large-object table or as a bare list of ids.
#pragma once

#include "docshare/object/PDArray.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

// Object-set codes.
constexpr DWORD PD_OBJSET_REUSED = 1;
constexpr DWORD PD_OBJSET_VECTOR = 2;
constexpr DWORD PD_OBJSET_FONTDESC = 3;
constexpr DWORD PD_OBJSET_SHAPEGROUP = 4;
constexpr DWORD PD_OBJSET_SHAPE = 8;
constexpr DWORD PD_OBJSET_OTHER = 16;
constexpr DWORD PD_OBJSET_EMBEDDED = 32;
constexpr DWORD PD_OBJSET_SHARING = 64;
constexpr DWORD PD_OBJSET_ANNOTATION = 128;
constexpr DWORD PD_OBJSET_ANIMATION = 256;
constexpr DWORD PD_OBJSET_NOTES = 512;
constexpr DWORD PD_OBJSET_LARGE = 1024;

// A table's objects stay within this many serialized bytes.
constexpr DWORD PD_OBJECT_TABLE_LIMIT = 32768;
// Header lengths of the current and the early layout.
constexpr uint8_t PD_OBJECT_TABLE_HEADER = 23;
constexpr uint8_t PD_OBJECT_TABLE_HEADER_EARLY = 16;

extern const char kPDObjectTableHeaderError[];

struct tagPDObjectTable {
    uint8_t HeaderSize;
    uint32_t ObjectNumber;
    uint32_t Size;
    uint32_t ObjectSet;
    uint16_t Flag;
    uint16_t ObjectTableID;
    uint16_t PageNo;
    int32_t NextObjectTable;
};
typedef tagPDObjectTable PDObjectTable;

struct tagPDObjectTableItem {
    DWORD dwObjectID;
    int32_t dwObjectOffset;
    CPDIDObject* pObject;
};
typedef tagPDObjectTableItem PDObjectTableItem;

typedef CPDArrayBase<tagPDObjectTableItem*, 16> CPDObjectTableItemArray;

class CPDObjectTable : public CPDObject {
public:
    CPDObjectTable();
    ~CPDObjectTable() override;
    CPDObjectTable(const CPDObjectTable&) = delete;
    CPDObjectTable& operator=(const CPDObjectTable&) = delete;

    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
    // The same, with the factors stored in every text object first.
    void Draw(PDGraphicContext* pGC, double xFactor, double yFactor, IPDPageContext* pPage);
    // Every object drawn through the rendering, in item order.
    void Draw(IPDRenderingContext& oRendering, IPDPageContext* pPage) override;
    void Draw(IPDRenderingContext& oRendering, double xFactor, double yFactor, IPDPageContext* pPage);
    // The factors a drawing-object table hands its text objects (class code
    // 5) before it draws them.
    static void SetTextFactors(CPDIDObject* pObject, double xFactor, double yFactor);
    // The sum over the objects present.
    DWORD GetSerializeSize() override;

    int GetItemCount() const { return m_aItems.GetCount(); }
    uint32_t GetObjectNumber() const { return m_struPDObjectTable.ObjectNumber; }
    void SetObjectNumber(uint32_t n) { m_struPDObjectTable.ObjectNumber = n; }
    uint32_t GetObjectTableSize() const { return m_struPDObjectTable.Size; }
    void SetObjectTableSize(uint32_t n) { m_struPDObjectTable.Size = n; }
    uint32_t GetObjectSet() const { return m_struPDObjectTable.ObjectSet; }
    void SetObjectSet(uint32_t n) { m_struPDObjectTable.ObjectSet = n; }
    uint16_t GetFlag() const { return m_struPDObjectTable.Flag; }
    void SetFlag(uint16_t n) { m_struPDObjectTable.Flag = n; }
    uint16_t GetObjectTableID() const { return m_struPDObjectTable.ObjectTableID; }
    void SetObjectTableID(uint16_t n) { m_struPDObjectTable.ObjectTableID = n; }
    uint16_t GetPageNo() const { return m_struPDObjectTable.PageNo; }
    void SetPageNo(uint16_t n) { m_struPDObjectTable.PageNo = n; }
    int32_t GetNextObjectTable() const { return m_struPDObjectTable.NextObjectTable; }
    void SetNextObjectTable(int32_t n) { m_struPDObjectTable.NextObjectTable = n; }
    uint8_t GetHeaderSize() const { return m_struPDObjectTable.HeaderSize; }
    void GetPDObjectTableStru(tagPDObjectTable& stru) const;
    void SetPDObjectTableStru(const tagPDObjectTable& stru);
    CPDDoc* GetDocument() const { return m_pDoc; }
    void SetDocument(CPDDoc* pDoc) { m_pDoc = pDoc; }

    // The next object index: a table read with n items continues at n + 1.
    DWORD GetObjectIndex();

    // Null at or beyond the count.
    tagPDObjectTableItem* GetItemAt(int nIndex) const;
    // False when the array cannot grow.
    bool AddItem(tagPDObjectTableItem* pItem);
    // Appends {the object's id, -1, object}; null when that fails. Neither
    // the count nor the size of the record changes.
    tagPDObjectTableItem* AddObject(CPDIDObject* pObject);
    // Null when the id names another table or no item carries it; *pFind is
    // set to 1 when an item matched (its object may still be null).
    CPDIDObject* GetObjectByID(DWORD dwObjectID, int* pFind = nullptr);
    // Forgets the item without freeing it; always true.
    bool RemoveAt(int nIndex);
    // Forgets all items without freeing anything.
    void RemoveAllItems();
    // Frees every item and its object (objects of set 32 are not the table's,
    // apart from those it created by reading).
    void ClearAllItems();

    // The table header alone; 0 / false without a document.
    int SerializeTableToArchive(CPDArchive& arFile, uint8_t nWritePolicy);
    bool SerializeTableFromArchive(CPDArchive& arFile, uint8_t nReadPolicy);
    // The header with the layout of the given document; extra bytes are
    // skipped, not kept.
    bool ReadTableFromArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nReadPolicy);

    // Header and objects. A timeline read for a page is handed to the page
    // (IPDPageContext::TakeTimeLineRead).
    int SerializeToArchive(CPDArchive& arFile, uint8_t nWritePolicy);
    bool SerializeFromArchive(CPDArchive& arFile, IPDPageContext* pPage, uint8_t nReadPolicy);
    // Set by SerializeFromArchive when objects of the table did not read
    // and were left out.
    bool HasLostObjects() const { return m_bLostObjects; }

    // The large-object form: header, {id, offset} list, objects. Offsets
    // count from the end of the list; the next table's offset from
    // nBeginOffset.
    int SerializeLargeObjectToArchive(CPDArchive& arFile, uint8_t nWritePolicy, int32_t nBeginOffset,
                                      bool bLastOne);
    bool SerializeLargeObjectFromArchive(CPDArchive& arFile, uint8_t nReadPolicy);

    // u16 count; when not 0, u16 table id and count u32 ids.
    void SerializeObjectIDToArchive(CPDArchive& arFile);
    bool SerializeObjectIDFromArchive(CPDArchive& arFile);

protected:
    // The header fields of either layout; false when the archive ends
    // inside them.
    bool ReadHeaderFields(CPDArchive& arFile, bool bEarly);
    void WriteHeader(CPDArchive& arFile, uint8_t nWritePolicy);
    // Whether the header with its extra bytes fits its one-byte length in
    // the layout of the policy.
    bool HeaderFits(uint8_t nWritePolicy);
    void WriteItemList(CPDArchive& arFile);
    // Adds an object the reader created; false when it cannot be held (it is
    // freed then).
    bool AddReadObject(CPDIDObject* pObject);

    tagPDObjectTable m_struPDObjectTable;
    CPDObjectTableItemArray m_aItems;
    CPDDoc* Doc() const { return m_pDoc; }

    CPDDoc* m_pDoc = nullptr;
    DWORD m_nObjectIndex = 0;
    // Objects this table created by reading: a table of set 32 frees these
    // though it does not own the objects callers add.
    CPDArrayBase<CPDIDObject*, 16> m_aCreated;
    bool m_bLostObjects = false;
};
