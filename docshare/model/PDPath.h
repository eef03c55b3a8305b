// The path object of the early drawing model: a figure kind, points with a
// type each in a compact delta coding, drawing modes, colours, a raster
// operation and the pen and brush it draws with.
#pragma once

#include "docshare/object/PDObject.h"

#include <cstdint>

class CPDDocument;
class CPDWbPage;

constexpr uint16_t PD_OBJ_PATH = 1;
// Points held in the path itself; more go to heap arrays.
constexpr int PD_PATH_INLINE_POINTS = 9;

class CPDPen;
class CPDBrush;
class CPDPath;

struct tagControlPoint {
    uint16_t PointNumber;
    uint16_t ControlTypeSize;
};

struct tagPDPath {
    uint8_t OriginalShape;
    // Bits 4-7 path mode, 2-3 mix mode, 0-1 fill mode.
    uint8_t PathModeAndFillAndMixMode;
    tagPDColor BackgroundColor;
    tagPDColor ForegroundColor;
    uint8_t Rop2;
    uint32_t Pen;
    uint32_t Brush;
    tagControlPoint PathControlPoint;
};
typedef tagPDPath PDPath;

// The points of a path, nested in the path's record in the current layout
// (a record of type 0, id 0) and right behind its fields in the early one.
class CPDControlPoint : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    explicit CPDControlPoint(CPDPath& oPath);

    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    // The point body alone, without a header.
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

    // False (and the path without points) for point data that do not agree
    // with their counts or run past the body; true, and the path without
    // points, when there is no memory for them.
    bool ReadCoreData_Early(CPDArchive& arFile);
    bool WriteCoreData_Early(CPDArchive& arFile);

private:
    // From the runs on: past the point data, which the runs measure.
    bool PassOverPoints(CPDArchive& arFile);

    CPDPath& m_oPath;
};

class CPDPath : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    using CPDObject::Draw;
    CPDPath();
    ~CPDPath() override;

    bool IntializeIDObject(CPDDoc& oDoc) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;

    void SetPDPathStru(const tagPDPath& stru);
    const tagPDPath& GetPDPathStru() const { return m_struPDPath; }
    // Adopts the two heap arrays (PDAllocMem) of PointNumber entries.
    void SetPDPathExtraData(uint8_t* pControlPointType, tagPDPoint* pControlPoint);
    // Adopts them with bOwnMemory, else copies PointNumber entries.
    void SetPDPathExtraData(uint8_t* pControlPointType, tagPDPoint* pControlPoint, uint8_t bOwnMemory);
    // One block of PointNumber type bytes and then PointNumber points, which
    // are copied; the block is freed.
    void SetPDPathExtraData(unsigned char* pControlPoint, DWORD dwControlPointSize);

    const tagPDPoint* GetControlPoints() const { return m_pControlPoint; }
    const uint8_t* GetControlPointTypes() const { return m_pControlPointType; }
    bool UsesInlinePoints() const { return m_pControlPoint == m_aControlPoint; }

    // Width of the size field of the path's record and of its points' record.
    uint8_t GetSizeWidth() const;

private:
    friend class CPDControlPoint;

    bool ReadCore(CPDArchive& arFile);
    void WriteCore(CPDArchive& arFile);
    void FreePoints();
    // Arrays for n points, inline up to PD_PATH_INLINE_POINTS; false when
    // they cannot be allocated.
    bool MakePoints(DWORD n);

    CPDControlPoint m_oControlPoint;
    tagPDPath m_struPDPath = {};
    tagPDPoint* m_pControlPoint = nullptr;
    uint8_t* m_pControlPointType = nullptr;
    tagPDPoint m_aControlPoint[PD_PATH_INLINE_POINTS] = {};
    uint8_t m_aControlPointType[PD_PATH_INLINE_POINTS] = {};
    CPDPen* m_pCPDPen = nullptr;
    CPDBrush* m_pCPDBrush = nullptr;
};
