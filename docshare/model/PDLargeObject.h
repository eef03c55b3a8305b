// The large object: a block of document data too large for a page, held in
// the document's large-object tables. This module carries its record through
// unchanged: the whole body is kept in the document's store and written back
// behind the header.
#pragma once

#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/object/PDObject.h"

struct tagPDLargeObject {
    // Bits 0-6 the large-object type, bit 7 the store type.
    uint8_t LargeObjectType;
    uint32_t BufferSize;
    uint8_t CompressType;
    uint32_t RealSize;
    char OrgDocType[4];
};
typedef tagPDLargeObject PDLargeObject;

class CPDLargeObject : public CPDCarriedObject {
public:
    CPDLargeObject();
    explicit CPDLargeObject(const wchar_t* pFilename);
    ~CPDLargeObject() override;

    void SetPDLargeObjectStru(const PDLargeObject& struPDLargeObject);
    const PDLargeObject& GetPDLargeObjectStru() const { return m_struLargeObject; }
    void SetLargeObjectType(uint8_t LargeObjectType);
    uint8_t GetLargeObjectType() const { return m_struLargeObject.LargeObjectType & 0x7F; }
    void SetStoreType(uint8_t StoreType);
    uint8_t GetStoreType() const { return m_struLargeObject.LargeObjectType & 0x80; }

    // The file name and the source type are not kept in this module.
    void SetFilename(const wchar_t* pFilename);
    void SetOrgDocType(const wchar_t* lpOrgDocType);
    // Only the ownership mark: no file is made or removed here.
    void CreateTempFile() { m_bFileOwner = 1; }
    void DeleteTempFile() { m_bFileOwner = 0; }
    bool IsFileOwner() const { return m_bFileOwner != 0; }
    bool IsFileEmpty() const { return false; }
    bool IsFileExist() const;
    // Copies the source's whole size, in 16,384-byte chunks, from its position.
    void AppendFile(CPDArchive& arFileFrom, CPDArchive& arFileTo);

    DWORD GetSerializeSize() override { return m_struLargeObject.BufferSize + 20; }
    // Equal types and this object's name a prefix of the other's.
    bool Compare(CPDObject* pObject) override;

protected:
    PDLargeObject m_struLargeObject = {};
    uint8_t m_bFileOwner = 0;
    char* m_pFilename = nullptr;
    PDUTF16String m_strFileNameW;
    uint8_t m_bReadWriteFlag = 0;
    PDUTF16String m_strDocTypeW;
};
