// The root of the document model and the record framing of the DKX format:
// the object header in its early and current layouts, object identifiers,
// size patching, the identified object that reads and writes its record with
// the bytes it does not understand carried through, and the object factory.
#pragma once

#include "docshare/object/PDArchive.h"
#include "docshare/object/PDContext.h"

#include <cstdint>
#include <functional>

// A drawing context as the model hands it on: a PDGraphicContext* points at
// the HDC of a device context of the GDI emulation.
typedef HDC PDGraphicContext;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;

// What an object drawn through a rendering (the drawing layer's renderer of
// drawing records) learns of it: the graphic context it draws on.
class IPDRenderingContext {
public:
    virtual PDGraphicContext* GetGraphicContext() const = 0;

protected:
    ~IPDRenderingContext() = default;
};

class CPDDoc;
class CPDIDObject;
// The model's shared document and page, named by the object factory's
// statics below; the model defines them and the statics.
class CPDDocument;
class CPDWbPage;

// No object, no extra bytes, no record in the store.
constexpr DWORD PD_NO_OBJECT = 0xFFFFFFFF;

// Read and write policies: by the document's version, early layout always,
// current layout always (any other value, 3 by convention).
constexpr uint8_t PD_POLICY_DOCUMENT = 1;
constexpr uint8_t PD_POLICY_EARLY = 2;
constexpr uint8_t PD_POLICY_CURRENT = 3;
// Writing only: the current layout for documents of the current version, at
// the sizes records and headers were read with.
constexpr uint8_t PD_POLICY_CURRENT_AS_READ = 5;
// Documents of this version and later are written in the current layout.
constexpr uint8_t PD_CURRENT_LAYOUT_VERSION = 14;

// Flag bits of the object header.
constexpr uint8_t PD_HDR_SIZE_WIDTH = 0x03;
constexpr uint8_t PD_HDR_ID_WIDTH = 0x0C;
constexpr uint8_t PD_HDR_WIDE_TYPE = 0x10;

// Class codes this unit names itself.
constexpr uint16_t PD_OBJ_NULL = 0;
constexpr uint16_t PD_OBJ_SHAPE = 81;
constexpr uint16_t PD_OBJ_SHAPE_GROUP = 80;
constexpr uint16_t PD_OBJ_LARGE = 191;
// A page's timeline: the object table hands the one it reads to the page;
// the animation engine makes it.
constexpr uint16_t PD_OBJ_TIMELINE = 128;
constexpr uint16_t PD_OBJ_UNKNOWN = 254;

// Text of a record that does not fit its size, in the module trace.
extern const char kPDObjectSizeError[];
// Texts of a record's failed read, handed to the module's debug log
// (PDLog::DebugInfo, which this build writes nowhere): a header or size
// that does not fit, a body that does not read, a body read past its size.
extern const wchar_t kPDObjectSizeLog[];
extern const wchar_t kPDObjectReadError[];
extern const wchar_t kPDObjectOverrunError[];

// One error line in the module trace object.
void PDTraceError(const char* lpszText);

class CPDObject {
public:
    CPDObject() = default;
    // A copy has no stored bytes: the handle names the original's.
    CPDObject(const CPDObject&) {}
    CPDObject& operator=(const CPDObject&)
    {
        m_nAuxObjectDataID = PD_NO_OBJECT;
        return *this;
    }
    virtual ~CPDObject() = default;

    virtual uint8_t OnCommand(int nCmd, LPARAM lParam);
    virtual uint8_t HandleCommand(int nCmd, LPARAM lParam);
    virtual void Draw(PDGraphicContext* pGC, IPDPageContext* pPage);
    // Drawn through a rendering: by default as on its graphic context.
    virtual void Draw(IPDRenderingContext& oRendering, IPDPageContext* pPage);
    // The expected record size; 0 when the object does not say.
    virtual DWORD GetSerializeSize();
    virtual void GetBound(tagPDRect& rc);

    // Hands the next nNeedSaveSize bytes to the document's store and moves
    // past them whatever the store did; the handle stays PD_NO_OBJECT when
    // the store refuses.
    bool SerializeExtraFromArchive(CPDArchive& arFile, CPDDoc& oDoc, DWORD nNeedSaveSize);
    // Writes the stored bytes back; false when there are none.
    bool SerializeExtraToArchive(CPDArchive& arFile, CPDDoc& oDoc);
    // The number of stored bytes (0 for none).
    DWORD GetExtraSize(CPDDoc& oDoc);

    // Handle of this object's extra bytes in the document's store.
    DWORD m_nAuxObjectDataID = PD_NO_OBJECT;
};

// The header in memory.
struct tagPDObjectHeader {
    uint8_t HeaderSize;
    uint8_t Flag;
    uint16_t ObjectType;
    uint32_t ObjectSize;
    uint32_t ObjectID;
};
typedef tagPDObjectHeader PDObjectHeader;

class CPDObjectHeader : public CPDObject {
public:
    uint8_t Get_ObjectHeaderSize() const { return m_struHeader.HeaderSize; }
    uint8_t Get_ObjectFlag() const { return m_struHeader.Flag; }
    uint16_t Get_ObjectType() const { return m_struHeader.ObjectType; }
    uint32_t Get_ObjectSize() const { return m_struHeader.ObjectSize; }
    uint32_t Get_ObjectID() const { return m_struHeader.ObjectID; }
    void Set_ObjectHeaderSize(uint8_t n) { m_struHeader.HeaderSize = n; }
    void Set_ObjectFlag(uint8_t n) { m_struHeader.Flag = n; }
    void Set_ObjectType(uint16_t n) { m_struHeader.ObjectType = n; }
    void Set_ObjectSize(uint32_t n) { m_struHeader.ObjectSize = n; }
    void Set_ObjectID(uint32_t n) { m_struHeader.ObjectID = n; }

    // Sets the size width (1, 2, 3; any other value means 4), the wide-type
    // bit from the type and the id width from the id; returns the header
    // length that follows, extra header bytes included.
    uint8_t SetHeaderFlag(uint8_t nObjectSizeBytes);

    // The early layout: type (0 above 255), flag, size, id. Returns the bytes
    // written; the widths of the flag are set for the size width asked and the
    // id held.
    int WriteHeader_Early(CPDArchive& arFile, uint8_t ByteSizeOfObjectSize);
    // Returns the bytes read, 0 when the archive ends inside the header.
    int ReadHeader_Early(CPDArchive& arFile);
    // The fields of the current layout without the extra header bytes; the
    // bytes read, 0 when the archive ends inside them.
    int ReadCurHeader(CPDArchive& arFile);
    // Either layout by the policy; the current one is passed to its end.
    // Returns the header length, 0 when it cannot be read.
    int ReadObjHeaderFromArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nReadPolicy);
    // The class code of the record at the position, which does not move; 0
    // when the archive ends before it.
    static uint16_t GetObjectTypeFromArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nReadPolicy);

    // The current layout with its extra header bytes (kept in the store).
    // False when the archive ends inside the header or HeaderSize is below
    // the fields it has.
    bool SerializeFromArchive(CPDArchive& arFile, CPDDoc& oDoc);
    // Writes the fields and the extra header bytes; HeaderSize follows what
    // was written. The id keeps the width its flag names when it fits there.
    bool SerializeToArchive(CPDArchive& arFile, CPDDoc& oDoc) { return SerializeToArchive(arFile, &oDoc); }
    // Without a document, the fields alone (extra bytes live in a
    // document's store).
    bool SerializeToArchive(CPDArchive& arFile, CPDDoc* pDoc);
    // The same, then filled up to the HeaderSize held, with the stored extra
    // bytes or else zeros.
    bool WriteByReadSize(CPDArchive& arFile, CPDDoc& oDoc);

    // Whether the policy selects the early layout for the document.
    static bool IsEarlyLayout(CPDDoc& oDoc, uint8_t nPolicy);
    // Bytes a value needs: 1 below 256, 2 below 65536, 3 up to 0xFFFFFF, else 4.
    static uint8_t WidthOfValue(uint32_t dwValue);
    static uint8_t SizeWidth(uint8_t nFlag) { return static_cast<uint8_t>((nFlag & PD_HDR_SIZE_WIDTH) + 1); }
    static uint8_t IDWidth(uint8_t nFlag) { return static_cast<uint8_t>(((nFlag & PD_HDR_ID_WIDTH) >> 2) + 1); }
    static uint8_t TypeWidth(uint8_t nFlag) { return (nFlag & PD_HDR_WIDE_TYPE) ? 2 : 1; }
    // A value in 1 to 4 bytes; 3 bytes are the low byte, then the next two.
    // On an archive or a run of its fields.
    template <typename Fields>
    static void WriteValue(Fields& arFile, uint32_t dwValue, uint8_t nWidth);
    template <typename Fields>
    static uint32_t ReadValue(Fields& arFile, uint8_t nWidth);
    // The same from the bytes at p, which hold nWidth.
    static uint32_t ValueAt(const unsigned char* p, uint8_t nWidth)
    {
        uint32_t n = 0;
        for (uint8_t i = nWidth; i > 0; --i)
            n = n << 8 | p[i - 1];
        return n;
    }
    // Count of the extra header bytes held in the store under this
    // object's own handle.
    uint8_t m_nAuxHeaderDataSize = 0;
    tagPDObjectHeader m_struHeader = {};

private:
    void WriteFields(CPDArchive& arFile);
};

// Inline, so that a run of fields passed in keeps its cursor in a register.
template <typename Fields>
__attribute__((always_inline)) inline void CPDObjectHeader::WriteValue(Fields& arFile, uint32_t dwValue,
                                                                        uint8_t nWidth)
{
    switch (nWidth) {
    case 1:
        arFile << static_cast<uint8_t>(dwValue);
        break;
    case 2:
        arFile << static_cast<uint16_t>(dwValue);
        break;
    case 3:
        arFile << static_cast<uint8_t>(dwValue) << static_cast<uint16_t>(dwValue >> 8);
        break;
    default:
        arFile << dwValue;
        break;
    }
}

template <typename Fields>
__attribute__((always_inline)) inline uint32_t CPDObjectHeader::ReadValue(Fields& arFile, uint8_t nWidth)
{
    switch (nWidth) {
    case 1: {
        uint8_t v = 0;
        arFile >> v;
        return v;
    }
    case 2: {
        uint16_t v = 0;
        arFile >> v;
        return v;
    }
    case 3: {
        uint8_t nLow = 0;
        uint16_t nHigh = 0;
        arFile >> nLow >> nHigh;
        return static_cast<uint32_t>(nHigh) * 256 + nLow;
    }
    default: {
        uint32_t v = 0;
        arFile >> v;
        return v;
    }
    }
}

class CPDIDObject : public CPDObject {
public:
    CPDIDObject() = default;
    ~CPDIDObject() override = default;
    CPDIDObject(const CPDIDObject&) = delete;
    CPDIDObject& operator=(const CPDIDObject&) = delete;

    // Called by SetPDDocument with every non-null document.
    virtual bool IntializeIDObject(CPDDoc& oDoc);
    // The older single-archive pair; nothing uses them.
    virtual bool Do_Read(CPDArchive& arFile, DWORD nObjectSize);
    virtual bool Do_Write(CPDArchive& arFile);
    // The body in the current layout; nObjectSize is the count of body bytes.
    virtual bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage);
    // The placeholder header and the body in the current layout (a record
    // without a body by default: the framing patches the header it finds in
    // place, so a record is never written without one).
    virtual bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc);
    // Header and body in the early layout (nothing read or written by default).
    virtual bool Do_Read_Early(CPDArchive& arFile);
    virtual bool Do_Write_Early(CPDArchive& arFile);
    virtual DWORD FormObjectID(DWORD dwObjectTableIndex, DWORD dwObjectIndex, uint8_t bGlobal, uint8_t bLarge);
    virtual bool HitTest(int32_t x, int32_t y, DWORD dwParam);
    // Equal contents; never by default.
    virtual bool Compare(CPDObject* pObject);
    virtual bool IsUnknownObject();
    // The zoom factors a drawing-object table hands its text objects before
    // it draws them; the other objects take none.
    virtual void SetDrawFactors(double xFactor, double yFactor);

    static DWORD GetObjectIndex(DWORD dwObjectID) { return dwObjectID & 0x3FFFF; }
    static DWORD GetObjectTableIndex(DWORD dwObjectID)
    {
        return (IsLargeObject(dwObjectID) ? (dwObjectID & 0x3FFFFFFF) : (dwObjectID & 0x7FFFFFFF)) >> 18;
    }
    static bool IsGlobalObject(DWORD dwObjectID) { return (dwObjectID & 0x80000000) != 0; }
    static bool IsLargeObject(DWORD dwObjectID) { return (dwObjectID & 0xC0000000) == 0xC0000000; }

    // The object factory (CPDObjectFactory, defined with the model): a new,
    // empty object of the class the code names, bound to the document; the
    // caller owns it. CreateObject leaves the archive at the record's first
    // byte; the shape makers bind no document.
    static CPDIDObject* CreateIDObject(CPDDocument& oDoc, const unsigned short nObjectType,
                                       const unsigned char nShapeType, const unsigned char nAutoShapeType,
                                       CPDWbPage* pPage);
    static CPDIDObject* CreateObject(CPDArchive& arFile, CPDDocument& oDoc, const unsigned char nReadPolicy,
                                     CPDWbPage* pPage);
    static CPDIDObject* CreateShapeObject(const unsigned char nShapeType, const unsigned char nAutoSHapeType);
    static CPDIDObject* CreatePptxShapeObject(const unsigned char nShapeType, const unsigned char nAutoSHapeType);

    // The record at the position, in the layout of the policy. The current
    // layout checks the record against its size and the archive, and keeps
    // the bytes its body reader leaves as extra bytes.
    bool SerializeFromArchive(CPDArchive& arFile, uint8_t nReadPolicy, IPDPageContext* pPage);
    // The record, its size patched behind the body; a size that outgrows the
    // width chosen for it widens the header. False when the archive refused
    // any of it.
    bool SerializeToArchive(CPDArchive& arFile, uint8_t nWritePolicy);
    // Writes a placeholder header with the size width asked; returns its length.
    int SeekObjectHeader(CPDArchive& arFile, uint8_t nByteSizeOfObjectSize);

    void SetPDDocument(CPDDoc* pDoc);
    CPDDoc* GetPDDocument() const { return m_pPDDocument; }

    uint8_t GetObjectHeaderSize() const { return m_oObjectHeader.Get_ObjectHeaderSize(); }
    uint16_t GetObjectType() const { return m_oObjectHeader.Get_ObjectType(); }
    uint32_t GetObjectID() const { return m_oObjectHeader.Get_ObjectID(); }
    uint8_t GetObjectFlag() const { return m_oObjectHeader.Get_ObjectFlag(); }
    uint32_t GetObjectSize() const { return m_oObjectHeader.Get_ObjectSize(); }
    void SetObjectHeaderSize(uint8_t n) { m_oObjectHeader.Set_ObjectHeaderSize(n); }
    void SetObjectType(uint16_t n) { m_oObjectHeader.Set_ObjectType(n); }
    void SetObjectID(uint32_t n) { m_oObjectHeader.Set_ObjectID(n); }
    void SetObjectFlag(uint8_t n) { m_oObjectHeader.Set_ObjectFlag(n); }
    void SetObjectSize(uint32_t n) { m_oObjectHeader.Set_ObjectSize(n); }
    CPDObjectHeader& GetObjectHeader() { return m_oObjectHeader; }

protected:
    // Patches the size of the record written from nStart to the position,
    // widening its size field when the size does not fit; the position ends
    // behind the record. False when the archive cannot take the record.
    bool FinishRecord(CPDArchive& arFile, int32_t nStart, bool bEarly);
    // The early record protocol: header of the size width, the body through
    // the caller, then the size patched; false when the archive refused any
    // of it.
    template <typename F>
    bool WriteEarlyRecord(CPDArchive& arFile, uint8_t nSizeBytes, F&& writeBody)
    {
        const int32_t nStart = arFile.Tell();
        const uint64_t nRefused = arFile.RefusedWrites();
        m_oObjectHeader.WriteHeader_Early(arFile, nSizeBytes);
        if (!writeBody())
            return false;
        return FinishRecord(arFile, nStart, true) && arFile.RefusedWrites() == nRefused;
    }
    // An early record of the header alone, and its reading.
    bool WriteEarlyHeaderRecord(CPDArchive& arFile);
    bool ReadEarlyHeaderRecord(CPDArchive& arFile);
    CPDDoc* GetDoc() const { return m_pPDDocument; }

    CPDDoc* m_pPDDocument = nullptr;
    CPDObjectHeader m_oObjectHeader;
};

// Writes the object's record at the sizes it was read with: its header as
// read, the body writeBody writes, then its extra bytes or zeros up to the
// size it had (the early layout: its early form). 0 without a document.
int PDWriteRecordByReadSize(CPDIDObject& oObject, CPDArchive& arFile, const std::function<void()>& writeBody);

// An object whose body this module carries without reading it: the framing
// keeps the whole body as extra bytes and writes it back behind the header
// as it was read, so the record comes out as it came in. Neither early form
// can carry it.
class CPDCarriedObject : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;
};

// The record of a class code without a class.
class CPDUnknownObject : public CPDCarriedObject {
public:
    CPDUnknownObject() { SetObjectType(PD_OBJ_UNKNOWN); }
    bool IsUnknownObject() override { return true; }
};

