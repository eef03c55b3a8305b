// Graphics paths (points with point-type bytes and a fill mode, in a plain or
// a run-length coding) and regions made of units (empty, infinite, rectangles
// or a path) joined by combine actions.
#pragma once

#include "docshare/format/data/PDValueTypes.h"

#include <vector>

// Encodings of path data.
constexpr uint8_t PD_PATH_PLAIN = 0;
constexpr uint8_t PD_PATH_RLE = 1;

class CPDPathData : public CPDValueObject {
public:
    CPDPathData() = default;
    ~CPDPathData() override;
    CPDPathData(const CPDPathData&) = delete;
    CPDPathData& operator=(const CPDPathData&) = delete;

    uint32_t GetPointsCount() const { return m_nCount; }
    uint8_t* GetTypes() { return m_pTypes; }
    tagPDPoint* GetPoints() { return m_pPoints; }
    // Copies both arrays; empty when any is missing or memory runs out
    // (false then).
    bool SetPoints(uint32_t nCount, const tagPDPoint* pPoints, const uint8_t* pTypes);

    // The exact size, measured by writing into a scratch archive.
    DWORD GetSerializeSize() override;
    bool SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc);
    // Coordinates from -128 to 65535 are kept; a farther one that no byte
    // step reaches keeps its low 16 bits.
    bool SerializeToArchiveRLE(CPDArchive& ar);
    // False for a count of 0 and for a stream it cannot take (the data is
    // left empty then).
    bool SerializeFromArchiveRLE(CPDArchive& ar);
    bool Compare(const CPDPathData* p) const;

    // Whether every point type has a run-length code (a point type of 3 or
    // less and at most one of the flags 0x10, 0x20, 0x80).
    bool FitsRLE() const;

    uint8_t m_uEncodingMethod = PD_PATH_PLAIN;

private:
    void Free();
    bool Alloc(uint32_t nCount);
    void WritePlain(CPDArchive& ar);
    void ReadPlain(CPDArchive& ar);

    uint32_t m_nCount = 0;
    uint8_t* m_pTypes = nullptr;
    tagPDPoint* m_pPoints = nullptr;
};

class CPDGraphicsPath : public CPDValueObject {
public:
    CPDGraphicsPath() = default;
    ~CPDGraphicsPath() override { delete m_pData; }
    CPDGraphicsPath(const CPDGraphicsPath&) = delete;
    CPDGraphicsPath& operator=(const CPDGraphicsPath&) = delete;

    uint8_t GetFlag() const { return m_bFlag; }
    uint8_t GetFillMode() const { return m_bFlag & 1; }
    // The setters only add their bit.
    void SetFillMode(uint8_t nMode)
    {
        if (nMode == 1)
            m_bFlag |= 1;
    }
    uint8_t GetEncodingMethod() const { return (m_bFlag >> 1) & 1; }
    void SetEncodingMethod(uint8_t nMethod)
    {
        if (nMethod == 1)
            m_bFlag |= 2;
    }
    CPDPathData* GetPathData() { return m_pData; }
    // The path owns the data from here on.
    void SetPathData(CPDPathData* pData);

    DWORD GetSerializeSize() override;
    // A path without data is written with an empty one; data the run-length
    // coding cannot hold is written plain with the flag saying so.
    bool SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool Compare(const CPDGraphicsPath* p) const;

private:
    // The flag as written: the run-length bit only when the data fits it.
    uint8_t FlagToWrite() const;
    uint8_t m_bFlag = 0;
    CPDPathData* m_pData = nullptr;
};

// Kinds of region unit.
constexpr uint8_t PD_RGN_EMPTY = 0;
constexpr uint8_t PD_RGN_INFINITE = 1;
constexpr uint8_t PD_RGN_RECTS = 2;
constexpr uint8_t PD_RGN_PATH = 3;

class CPDRegionUnit : public CPDValueObject {
public:
    CPDRegionUnit() = default;
    explicit CPDRegionUnit(uint8_t nType) : m_nType(nType) {}
    ~CPDRegionUnit() override;
    CPDRegionUnit(const CPDRegionUnit&) = delete;
    CPDRegionUnit& operator=(const CPDRegionUnit&) = delete;

    uint8_t GetType() const { return m_nType; }
    void SetType(uint8_t n) { m_nType = n; }
    // Take ownership; a given object sets the kind.
    void SetRects(CPDRects* pRects);
    void SetPath(CPDGraphicsPath* pPath);
    bool IsThereRects() const { return m_nType == PD_RGN_RECTS; }
    bool IsTherePath() const { return m_nType == PD_RGN_PATH; }
    CPDRects* GetRects() { return m_pRects; }
    CPDGraphicsPath* GetPath() { return m_pPath; }

    DWORD GetSerializeSize() override;
    // A kind 2 or 3 unit without its object writes an empty one.
    bool SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool Compare(const CPDRegionUnit* p) const;

private:
    uint8_t m_nType = PD_RGN_INFINITE;
    CPDRects* m_pRects = nullptr;
    CPDGraphicsPath* m_pPath = nullptr;
};

// The object-size field width the drawing-data objects choose from their
// estimate: 1 below 255, 2 below 65535, 3 below 0xFFFFFF, else 4.
uint8_t PDBytesForObjectSize(DWORD nEstimate);

// The protocol of the drawing-data objects with an id: the header's size
// field width comes from the estimate; the body is written behind a
// placeholder header and read on from the header; the framing checks
// its size afterwards.
class IPDRendering;
class CPDRendering;

class CPDDataObject : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    using CPDIDObject::Draw;
    // Through the drawing library's rendering of a shape, which draws on
    // pGC: the drawing records draw themselves onto it; the other objects
    // draw on pGC.
    virtual void Draw(IPDRendering& oRendering, PDGraphicContext* pGC, IPDPageContext* pPage);
    // A rendering that is the drawing library's draws as above, any other
    // on its graphic context.
    void Draw(IPDRenderingContext& oRendering, IPDPageContext* pPage) override;
    // Onto the drawing library's rendering of a shape on its graphic
    // context, the objects named found on pPage (defined with the document
    // model, which knows both).
    void Draw(CPDRendering& oRendering, CPDWbPage* pPage);
    bool Do_Write(CPDArchive& arFile) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    // The early layout carries the header alone.
    bool Do_Read_Early(CPDArchive& arFile) override { return ReadEarlyHeaderRecord(arFile); }
    bool Do_Write_Early(CPDArchive& arFile) override { return WriteEarlyHeaderRecord(arFile); }
    uint8_t GetBytesUsedByObjectSize() { return PDBytesForObjectSize(GetSerializeSize()); }

protected:
    // False refuses the write (nothing of the body is usable).
    virtual bool WriteBody(CPDArchive& ar, CPDDoc& oDoc) = 0;
    virtual void ReadBody(CPDArchive& ar, CPDDoc& oDoc) = 0;
};

class CPDRegion2 : public CPDDataObject {
public:
    CPDRegion2() { SetObjectType(42); }
    ~CPDRegion2() override { Cleanup(); }

    DWORD GetSerializeSize() override;
    bool Compare(CPDObject* pObject) override;

    // Takes ownership of the unit; nothing without one.
    void AddUnit(CPDRegionUnit* pUnit, uint8_t nAction);
    uint32_t GetUnitCount() const { return m_nCount; }
    bool GetUnit(uint32_t nIndex, CPDRegionUnit*& pUnit, uint8_t& nAction);
    CPDRegionUnit* GetRegionUnitAt(uint32_t nIndex);
    uint8_t GetActionAt(uint32_t nIndex) const;
    void Cleanup();

protected:
    bool WriteBody(CPDArchive& ar, CPDDoc& oDoc) override;
    void ReadBody(CPDArchive& ar, CPDDoc& oDoc) override;

private:
    uint32_t m_nCount = 0;
    std::vector<CPDRegionUnit*> m_units;
    std::vector<uint8_t> m_actions;
};
