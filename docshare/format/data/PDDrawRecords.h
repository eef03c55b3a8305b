// The drawing records of a shape's drawing-object tables: they hold no
// geometry, only the ids of drawing-data objects on the same page (vectors,
// pens, brushes, regions, bitmaps, matrices) and what to do with them, and
// draw themselves onto the shape's renderer.
#pragma once

#include "docshare/format/data/PDBitmapMatrix.h"

#include <cstdint>

class CPDVector;
class CPDPen2;
class CPDBrush2;
class IPDRendering;

// Object types of the records.
constexpr uint16_t PD_OBJ_VECTOR_DRAW = 8;
constexpr uint16_t PD_OBJ_REGION_DRAW2 = 9;
constexpr uint16_t PD_OBJ_CLIP_DRAW = 10;
constexpr uint16_t PD_OBJ_GRAPHICS_MODE = 11;
constexpr uint16_t PD_OBJ_BITMAP_DRAW = 12;

// Flag bits of a vector record.
constexpr uint8_t PD_VD_PEN = 0x01;
constexpr uint8_t PD_VD_BRUSH = 0x02;
constexpr uint8_t PD_VD_TRANSFORM = 0x04;

struct tagPDVectorDraw {
    uint8_t Flag;
    uint32_t Vector;
    uint32_t VectorPen;
    uint32_t VectorBrush;
    uint32_t VectorTransform;
};

class CPDVectorDraw : public CPDDataObject {
public:
    CPDVectorDraw();

    using CPDDataObject::Draw;
    void Draw(IPDRendering& oRendering, PDGraphicContext* pGC, IPDPageContext* pPage) override;
    DWORD GetSerializeSize() override;
    void GetBound(tagPDRect&) override {}

    const tagPDVectorDraw& GetRecord() const { return m_rec; }
    uint32_t GetVectorID() const { return m_rec.Vector; }
    void SetVectorID(uint32_t id);
    uint32_t GetPenID() const { return m_rec.VectorPen; }
    void SetPenID(uint32_t id);
    void SetPenExisting() { m_rec.Flag |= PD_VD_PEN; }
    bool IsTherePen() const { return (m_rec.Flag & PD_VD_PEN) != 0; }
    uint32_t GetBrushID() const { return m_rec.VectorBrush; }
    void SetBrushID(uint32_t id);
    void SetBrushExisting() { m_rec.Flag |= PD_VD_BRUSH; }
    bool IsThereBrush() const { return (m_rec.Flag & PD_VD_BRUSH) != 0; }
    uint32_t GetTransformID() const { return m_rec.VectorTransform; }
    void SetTransformID(uint32_t id);
    void SetTransformExisting() { m_rec.Flag |= PD_VD_TRANSFORM; }
    bool IsThereTransform() const { return (m_rec.Flag & PD_VD_TRANSFORM) != 0; }

    // The objects named, found on the page (or the document's current page)
    // and kept; null for none. The model, which knows its page, defines them.
    CPDVector* GetVector(CPDWbPage* pPage);
    CPDPen2* GetPen(CPDWbPage* pPage);
    CPDBrush2* GetBrush(CPDWbPage* pPage);
    CPDMatrix* GetTransform(CPDWbPage* pPage);
    // The objects are named by id only: these change nothing.
    void SetVector(CPDVector*) {}
    void SetPen(CPDPen2*) {}
    void SetBrush(CPDBrush2*) {}
    void SetTransform(CPDMatrix*) {}

protected:
    bool WriteBody(CPDArchive& ar, CPDDoc& oDoc) override;
    void ReadBody(CPDArchive& ar, CPDDoc& oDoc) override;

private:
    // The lookups on any page context, as the drawing makes them.
    CPDVector* FindVector(IPDPageContext* pPage);
    CPDPen2* FindPen(IPDPageContext* pPage);
    CPDBrush2* FindBrush(IPDPageContext* pPage);
    CPDMatrix* FindTransform(IPDPageContext* pPage);
    tagPDVectorDraw m_rec;
    CPDVector* m_pVector = nullptr;
    CPDPen2* m_pPen = nullptr;
    CPDBrush2* m_pBrush = nullptr;
    CPDMatrix* m_pTransform = nullptr;
};

// Bits of a region record's flag: the action in bits 0-1 (0 fills with the
// brush), a matrix in bit 2.
constexpr uint8_t PD_RD_ACTION = 0x03;
constexpr uint8_t PD_RD_TRANSFORM = 0x04;

struct tagPDRegionDraw2 {
    uint8_t Flag;
    uint32_t Region;
    uint32_t ActionData;
    uint32_t RegionTransform;
};

class CPDRegionDraw2 : public CPDDataObject {
public:
    CPDRegionDraw2();

    using CPDDataObject::Draw;
    void Draw(IPDRendering& oRendering, PDGraphicContext* pGC, IPDPageContext* pPage) override;
    DWORD GetSerializeSize() override;
    void GetBound(tagPDRect&) override {}

    const tagPDRegionDraw2& GetRecord() const { return m_rec; }
    uint8_t GetAction() const { return m_rec.Flag & PD_RD_ACTION; }
    // Adds the action's bits; bits set before stay.
    void SetAction(uint8_t nAction) { m_rec.Flag |= nAction & PD_RD_ACTION; }
    uint32_t GetRegionID() const { return m_rec.Region; }
    void SetRegionID(uint32_t id);
    uint32_t GetBrushID() const { return m_rec.ActionData; }
    void SetBrushID(uint32_t id);
    void SetBrushExisting() { SetAction(0); }
    bool IsThereBrush() const { return GetAction() == 0; }
    uint32_t GetTransformID() const { return m_rec.RegionTransform; }
    void SetTransformID(uint32_t id);
    void SetTransformExisting() { m_rec.Flag |= PD_RD_TRANSFORM; }
    bool IsThereTransform() const { return (m_rec.Flag & PD_RD_TRANSFORM) != 0; }

    CPDRegion2* GetRegion(CPDWbPage* pPage);
    CPDBrush2* GetBrush(CPDWbPage* pPage);
    CPDMatrix* GetTransform(CPDWbPage* pPage);
    void SetRegion(CPDRegion2*) {}
    void SetBrush(CPDBrush2*) {}
    void SetTransform(CPDMatrix*) {}

protected:
    bool WriteBody(CPDArchive& ar, CPDDoc& oDoc) override;
    void ReadBody(CPDArchive& ar, CPDDoc& oDoc) override;

private:
    // The lookups on any page context, as the drawing makes them.
    CPDRegion2* FindRegion(IPDPageContext* pPage);
    CPDBrush2* FindBrush(IPDPageContext* pPage);
    CPDMatrix* FindTransform(IPDPageContext* pPage);
    tagPDRegionDraw2 m_rec;
    CPDRegion2* m_pRegion = nullptr;
    CPDBrush2* m_pBrush = nullptr;
    CPDMatrix* m_pTransform = nullptr;
};

// Bits of a clip record's flag: the action in bits 0-3 (0-5 combine the
// region, 6 reset, 7 translate), a matrix in bit 4.
constexpr uint8_t PD_CD_ACTION = 0x0F;
constexpr uint8_t PD_CD_TRANSFORM = 0x10;
constexpr uint8_t PD_CD_RESET = 6;
constexpr uint8_t PD_CD_TRANSLATE = 7;

struct tagPDClipDraw {
    uint8_t Flag;
    // The region id in the first word (actions 0-5) or the offset (action 7).
    tagPDPoint Region;
    uint32_t ClipTransform;
};

class CPDClipDraw : public CPDDataObject {
public:
    CPDClipDraw();

    using CPDDataObject::Draw;
    void Draw(IPDRendering& oRendering, PDGraphicContext* pGC, IPDPageContext* pPage) override;
    DWORD GetSerializeSize() override;
    void GetBound(tagPDRect&) override {}

    const tagPDClipDraw& GetRecord() const { return m_rec; }
    uint8_t GetAction() const { return m_rec.Flag & PD_CD_ACTION; }
    void SetAction(uint8_t nAction) { m_rec.Flag |= nAction & PD_CD_ACTION; }
    const tagPDPoint& GetOffset() const { return m_rec.Region; }
    void SetOffset(const tagPDPoint& pt) { m_rec.Region = pt; }
    void SetOffsetExisting() {}
    bool IsThereOffset() const { return GetAction() == PD_CD_TRANSLATE; }
    uint32_t GetRegionID() const { return static_cast<uint32_t>(m_rec.Region.x); }
    void SetRegionID(uint32_t id);
    void SetRegionExisting() {}
    bool IsThereRegion() const { return GetAction() < PD_CD_RESET; }
    uint32_t GetTransformID() const { return m_rec.ClipTransform; }
    void SetTransformID(uint32_t id);
    void SetTransformExisting() { m_rec.Flag |= PD_CD_TRANSFORM; }
    bool IsThereTransform() const { return (m_rec.Flag & PD_CD_TRANSFORM) != 0; }

    CPDRegion2* GetRegion(CPDWbPage* pPage);
    CPDMatrix* GetTransform(CPDWbPage* pPage);
    void SetRegion(CPDRegion2*) {}
    void SetTransform(CPDMatrix*) {}

protected:
    bool WriteBody(CPDArchive& ar, CPDDoc& oDoc) override;
    void ReadBody(CPDArchive& ar, CPDDoc& oDoc) override;

private:
    // The lookups on any page context, as the drawing makes them.
    CPDRegion2* FindRegion(IPDPageContext* pPage);
    CPDMatrix* FindTransform(IPDPageContext* pPage);
    tagPDClipDraw m_rec;
    CPDRegion2* m_pRegion = nullptr;
    CPDMatrix* m_pTransform = nullptr;
};

// Actions of a graphics-mode record.
constexpr uint8_t PD_GM_PIXEL_OFFSET = 0;
constexpr uint8_t PD_GM_ANTIALIAS = 1;
constexpr uint8_t PD_GM_COMPOSITING_QUALITY = 2;
constexpr uint8_t PD_GM_COMPOSITING_MODE = 3;
constexpr uint8_t PD_GM_INTERPOLATION = 4;
constexpr uint8_t PD_GM_RENDERING_ORIGIN = 5;
constexpr uint8_t PD_GM_CLEAR_COLOR = 6;

struct tagPDGraphicsMode {
    uint8_t Action;
    // The mode byte (actions 0-4), the rendering origin (5) or the colour
    // (6), over the same eight bytes.
    uint8_t ActionData[8];
};

class CPDGraphicsMode : public CPDDataObject {
public:
    CPDGraphicsMode();
    explicit CPDGraphicsMode(const tagPDGraphicsMode& rec);

    using CPDDataObject::Draw;
    void Draw(IPDRendering& oRendering, PDGraphicContext* pGC, IPDPageContext* pPage) override;
    DWORD GetSerializeSize() override;
    void GetBound(tagPDRect&) override {}

    const tagPDGraphicsMode& GetRecord() const { return m_rec; }
    uint8_t GetAction() const { return m_rec.Action; }
    void SetPixelOffsetMode(uint8_t n) { SetMode(PD_GM_PIXEL_OFFSET, n); }
    void SetAntiAliasMode(uint8_t n) { SetMode(PD_GM_ANTIALIAS, n); }
    void SetCompositingQuality(uint8_t n) { SetMode(PD_GM_COMPOSITING_QUALITY, n); }
    void SetCompositingMode(uint8_t n) { SetMode(PD_GM_COMPOSITING_MODE, n); }
    void SetInterpolationMode(uint8_t n) { SetMode(PD_GM_INTERPOLATION, n); }
    uint8_t GetPixelOffsetMode() const { return m_rec.ActionData[0]; }
    uint8_t GetAntiAliasMode() const { return m_rec.ActionData[0]; }
    uint8_t GetCompositingQuality() const { return m_rec.ActionData[0]; }
    uint8_t GetCompositingMode() const { return m_rec.ActionData[0]; }
    uint8_t GetInterpolationMode() const { return m_rec.ActionData[0]; }
    bool IsThereMode() const { return m_rec.Action < PD_GM_RENDERING_ORIGIN; }
    void SetRenderingOrigin(const tagPDPoint& pt);
    tagPDPoint GetRenderingOrigin() const;
    bool IsThereRenderingOrigin() const { return m_rec.Action == PD_GM_RENDERING_ORIGIN; }
    void SetClearClolr(const tagPDColorAlpha& c);
    tagPDColorAlpha GetClearClolr() const;
    bool IsThereColor() const { return m_rec.Action == PD_GM_CLEAR_COLOR; }
    void SetModeExisting() {}
    void SetRenderingOriginExisting() {}
    void SetColorExisting() {}

protected:
    bool WriteBody(CPDArchive& ar, CPDDoc& oDoc) override;
    void ReadBody(CPDArchive& ar, CPDDoc& oDoc) override;

private:
    void SetMode(uint8_t nAction, uint8_t nMode)
    {
        m_rec.Action = nAction;
        m_rec.ActionData[0] = nMode;
    }

    tagPDGraphicsMode m_rec;
};

struct tagPDBitmapDraw {
    tagPDPoint DstUpperLeftPosition;
    tagPDPoint DstUpperRightPosition;
    tagPDPoint DstLowerLeftPosition;
    tagPDPoint SrcPosition;
    tagPDSize SrcSize;
    uint32_t Bitmap;
    tagPDPoint RawSrcPosition;
    tagPDSize RawSrcSize;
    uint32_t RawBitmap;
    uint32_t Transform;
};

class CPDBitmapDraw : public CPDDataObject {
public:
    CPDBitmapDraw();

    using CPDDataObject::Draw;
    void Draw(IPDRendering& oRendering, PDGraphicContext* pGC, IPDPageContext* pPage) override;
    DWORD GetSerializeSize() override;
    void GetBound(tagPDRect&) override {}

    const tagPDBitmapDraw& GetRecord() const { return m_rec; }
    const tagPDPoint& GetDstUpperLeftPosition() const { return m_rec.DstUpperLeftPosition; }
    void SetDstUpperLeftPosition(const tagPDPoint& pt) { m_rec.DstUpperLeftPosition = pt; }
    const tagPDPoint& GetDstUpperRightPosition() const { return m_rec.DstUpperRightPosition; }
    void SetDstUpperRightPosition(const tagPDPoint& pt) { m_rec.DstUpperRightPosition = pt; }
    const tagPDPoint& GetDstLowerLeftPosition() const { return m_rec.DstLowerLeftPosition; }
    void SetDstLowerLeftPosition(const tagPDPoint& pt) { m_rec.DstLowerLeftPosition = pt; }
    const tagPDPoint& GetSrcPosition() const { return m_rec.SrcPosition; }
    void SetSrcPosition(const tagPDPoint& pt) { m_rec.SrcPosition = pt; }
    const tagPDSize& GetSrcSize() const { return m_rec.SrcSize; }
    void SetSrcSize(const tagPDSize& s) { m_rec.SrcSize = s; }
    uint32_t GetBitmapID() const { return m_rec.Bitmap; }
    void SetBitmapID(uint32_t id);
    const tagPDPoint& GetRawSrcPosition() const { return m_rec.RawSrcPosition; }
    void SetRawSrcPosition(const tagPDPoint& pt) { m_rec.RawSrcPosition = pt; }
    const tagPDSize& GetRawSrcSize() const { return m_rec.RawSrcSize; }
    void SetRawSrcSize(const tagPDSize& s) { m_rec.RawSrcSize = s; }
    uint32_t GetRawBitmapID() const { return m_rec.RawBitmap; }
    void SetRawBitmapID(uint32_t id);
    uint32_t GetTransformID() const { return m_rec.Transform; }
    void SetTransformID(uint32_t id) { m_rec.Transform = id; }

    CPDBitmap2* GetBitmap(CPDWbPage* pPage);
    CPDBitmap2* GetRawBitmap(CPDWbPage* pPage);
    CPDMatrix* GetTransform(CPDWbPage* pPage);
    void SetBitmap(CPDBitmap2*) {}

protected:
    bool WriteBody(CPDArchive& ar, CPDDoc& oDoc) override;
    void ReadBody(CPDArchive& ar, CPDDoc& oDoc) override;

private:
    // The lookups on any page context, as the drawing makes them.
    CPDBitmap2* FindBitmap(IPDPageContext* pPage);
    CPDBitmap2* FindRawBitmap(IPDPageContext* pPage);
    CPDMatrix* FindTransform(IPDPageContext* pPage);
    tagPDBitmapDraw m_rec;
    CPDBitmap2* m_pBitmap = nullptr;
    CPDBitmap2* m_pRawBitmap = nullptr;
    CPDMatrix* m_pTransform = nullptr;
};
