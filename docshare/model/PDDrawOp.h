// Drawing operations of the early object form: bitmap blits, alpha blends,
// pattern fills, region fills and clip changes. Each refers to the resources
// it uses by id, resolves them on the page at draw time and hands everything
// to the document primitives of the GDI emulation.
#pragma once

#include "docshare/object/PDResource.h"

#include <memory>

class CPDDocument;
class CPDWbPage;

constexpr uint16_t PD_OBJ_PATTERN = 2;
constexpr uint16_t PD_OBJ_BITMAP_BLT = 3;
constexpr uint16_t PD_OBJ_REGION_DRAW = 4;
constexpr uint16_t PD_OBJ_CLIP = 6;
constexpr uint16_t PD_OBJ_ALPHA_BLEND = 7;

// A brush id whose top seven bits are set (other than PD_NO_OBJECT) is a
// literal colour 0x00BBGGRR.
inline bool PDIsLiteralBrush(DWORD dwBrush)
{
    return dwBrush != PD_NO_OBJECT && (dwBrush & 0xFE000000) == 0xFE000000;
}

// The object of the id and class code on the page drawn, or on the
// document's current page when none is given.
CPDIDObject* PDFindPageObject(CPDDocument* pDoc, CPDWbPage* pPage, DWORD dwID, uint16_t nType);
// The brush of one draw: none for PD_NO_OBJECT, a solid brush of a literal
// colour (kept in pTemporary for this draw only), else the held brush or the
// page's brush of the id, which is then held (also when it is null).
CPDBrush* PDResolveBrush(DWORD dwBrush, CPDBrush*& rpHeld, std::unique_ptr<CPDBrush>& pTemporary,
                         CPDDocument* pDoc, CPDWbPage* pPage);
// Bytes of a colour pair in the form that the header flag names.
DWORD PDColorPairSize(uint8_t nFlag);

struct tagBitmapBlt {
    tagPDPoint16 Position;
    tagPDSize16 Size;
    tagPDPoint16 OriginalPoint;
    tagPDSize16 OriginalSize;
    tagPDColor BackgroundColor;
    tagPDColor ForegroundColor;
    uint8_t Rop3;
    uint32_t Bitmap;
    uint32_t Brush;
};

struct tagAlphaBlt {
    tagPDPoint16 Position;
    tagPDSize16 Size;
    tagPDPoint16 OriginalPoint;
    tagPDSize16 OriginalSize;
    tagPDColor BackgroundColor;
    tagPDColor ForegroundColor;
    uint32_t BlendFunc;
    uint32_t Bitmap;
    uint32_t Brush;
};

struct tagPattern {
    tagPDPoint16 PatternPosition;
    tagPDSize16 PatternSize;
    tagPDColor BackgroundColor;
    tagPDColor ForegroundColor;
    uint8_t Rop3;
    uint32_t Brush;
};

struct tagRegionDraw {
    uint8_t DrawMode;
    int16_t Width;
    int16_t Height;
    tagPDColor BackgroundColor;
    tagPDColor ForegroundColor;
    uint8_t Rop2;
    uint32_t Brush;
    uint32_t Region;
};

struct tagPDClip {
    uint8_t Action;
    uint32_t Region;
};

// The common form of the five: a record of its own, a size field of one byte.
class CPDDrawOpObject : public CPDCoreObject {
public:
    using CPDObject::Draw;
    uint8_t GetSizeWidth() override { return 1; }

protected:
    CPDBrush* m_pCPDBrush = nullptr;
};

class CPDBitmapBlt : public CPDDrawOpObject {
public:
    CPDBitmapBlt();
    DWORD GetSerializeSize() override { return 44; }
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
    void SetPDBitmapBltStru(const tagBitmapBlt& stru);
    const tagBitmapBlt& GetPDBitmapBltStru() const { return m_struPDBitmapBlt; }

private:
    tagBitmapBlt m_struPDBitmapBlt = {};
};

class CPDAlphaBlend : public CPDDrawOpObject {
public:
    CPDAlphaBlend();
    DWORD GetSerializeSize() override { return 48; }
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    // Resolves its brush and bitmap; the blend itself is not drawn.
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
    void SetPDAlphaBltStru(const tagAlphaBlt& stru);
    const tagAlphaBlt& GetPDAlphaBltStru() const { return m_struPDAlphaBlend; }

private:
    tagAlphaBlt m_struPDAlphaBlend = {};
};

class CPDPattern : public CPDDrawOpObject {
public:
    CPDPattern();
    DWORD GetSerializeSize() override { return 32; }
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
    void SetPDPatternStru(const tagPattern& stru);
    const tagPattern& GetPDPatternStru() const { return m_struPDPattern; }

private:
    tagPattern m_struPDPattern = {};
};

class CPDRegionDraw : public CPDDrawOpObject {
public:
    CPDRegionDraw();
    DWORD GetSerializeSize() override { return 36; }
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
    void SetPDRegionDrawStru(const tagRegionDraw& stru);
    const tagRegionDraw& GetPDRegionDrawStru() const { return m_struPDRegionDraw; }

private:
    tagRegionDraw m_struPDRegionDraw = {};
    CPDRegion* m_pCPDRegion = nullptr;
};

class CPDClip : public CPDDrawOpObject {
public:
    CPDClip();
    DWORD GetSerializeSize() override { return 20; }
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
    void SetPDClipStru(const tagPDClip& stru);
    const tagPDClip& GetPDClipStru() const { return m_struPDClip; }

private:
    tagPDClip m_struPDClip = {};
    CPDRegion* m_pCPDRegion = nullptr;
};
