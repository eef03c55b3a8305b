// The drawing-data brush (solid colour, hatch, texture, path gradient and
// linear gradient) with its parts: hatch and texture records, the two
// gradients and their interpolation colours, shape blends, focus scales and
// factor blends.
#pragma once

#include "docshare/format/data/PDBitmapMatrix.h"

class CPDBrush2;
class IPDPageContext;

// Kinds of brush.
constexpr uint8_t PD_BRUSH_SOLID = 0;
constexpr uint8_t PD_BRUSH_HATCH = 1;
constexpr uint8_t PD_BRUSH_TEXTURE = 2;
constexpr uint8_t PD_BRUSH_PATH_GRADIENT = 3;
constexpr uint8_t PD_BRUSH_LINEAR_GRADIENT = 4;

// Blend types of a gradient.
constexpr uint8_t PD_BLEND_NONE = 0;
constexpr uint8_t PD_BLEND_BELL = 1;
constexpr uint8_t PD_BLEND_TRIANGULAR = 2;
constexpr uint8_t PD_BLEND_FACTORS = 3;

// Flag bits shared by both gradients.
constexpr uint8_t PD_GRAD_INTERP = 0x01;
constexpr uint8_t PD_GRAD_GAMMA = 0x10;
constexpr uint8_t PD_GRAD_TRANSFORM = 0x20;
// The path gradient's focus scales.
constexpr uint8_t PD_GRAD_SCALES = 0x02;

// The object of the id and type on the page, or on the current page of the
// owner's document when no page is given; null when there is none.
CPDIDObject* PDFindObject(CPDIDObject* pOwner, IPDPageContext* pPage, DWORD dwID, uint16_t nType);

struct tagPDHatchBrush {
    uint8_t Style;
    tagPDColorAlpha ForeColor;
    tagPDColorAlpha BackColor;
};

class CPDHatchBrush : public CPDValueObject {
public:
    CPDHatchBrush() : m_hatch() {}
    uint8_t GetStyle() const { return m_hatch.Style; }
    void SetStyle(uint8_t n) { m_hatch.Style = n; }
    const tagPDColorAlpha& GetForeColor() const { return m_hatch.ForeColor; }
    void SetForeColor(const tagPDColorAlpha& c) { m_hatch.ForeColor = c; }
    const tagPDColorAlpha& GetBackColor() const { return m_hatch.BackColor; }
    void SetBackColor(const tagPDColorAlpha& c) { m_hatch.BackColor = c; }
    DWORD GetSerializeSize() override { return 9; }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);
    bool Compare(const CPDHatchBrush* p) const;

private:
    tagPDHatchBrush m_hatch;
};

class CPDTextureBrush : public CPDValueObject {
public:
    explicit CPDTextureBrush(CPDBrush2* pBrush = nullptr) : m_pBrush(pBrush) {}
    uint8_t GetFlag() const { return m_bFlag; }
    uint8_t GetWrapMode() const { return m_bWrapMode; }
    void SetWrapMode(uint8_t n) { m_bWrapMode = n; }
    DWORD GetBitmapID() const { return m_dwBitmap; }
    void SetBitmapID(DWORD id) { m_dwBitmap = id; }
    DWORD GetTransformID() const { return m_dwTransform; }
    void SetTransformID(DWORD id);
    void SetTransformExisting() { m_bFlag |= 1; }
    bool IsThereTransform() const { return (m_bFlag & 1) != 0; }
    // The bitmap and matrix are named by id only: objects given here are
    // not taken.
    void SetBitmap(CPDBitmap2*) {}
    void SetTransform(CPDMatrix*) {}
    // Found by id on first use and cached (they belong to the page).
    CPDBitmap2* GetBitmap(IPDPageContext* pPage);
    CPDMatrix* GetTransform(IPDPageContext* pPage);

    DWORD GetSerializeSize() override { return IsThereTransform() ? 10 : 6; }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);
    bool Compare(const CPDTextureBrush* p) const;

private:
    uint8_t m_bFlag = 0;
    uint8_t m_bWrapMode = 0;
    DWORD m_dwBitmap = PD_NO_OBJECT;
    DWORD m_dwTransform = PD_NO_OBJECT;
    CPDBrush2* m_pBrush;
    CPDBitmap2* m_pBitmap = nullptr;
    CPDMatrix* m_pTransform = nullptr;
};

// A count with two arrays of that many entries: values (TFirst) and float
// positions. Written as the count (compact) and both arrays, or a count of 0
// when either array is missing; a count the body cannot hold reads empty.
template <typename TFirst>
class CPDCountedPair : public CPDValueObject {
public:
    CPDCountedPair() = default;
    ~CPDCountedPair() override { Cleanup(); }
    CPDCountedPair(const CPDCountedPair&) = delete;
    CPDCountedPair& operator=(const CPDCountedPair&) = delete;

    void Cleanup();
    DWORD GetSerializeSize() override;
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);

protected:
    // Copies Count entries; false when they cannot be held.
    bool CopyFirst(const TFirst* p);
    bool CopyPositions(const float* p);
    bool SamePair(const CPDCountedPair* p) const;

    uint32_t m_nCount = 0;
    TFirst* m_pFirst = nullptr;
    float* m_pPositions = nullptr;
};

// Colours at positions along a gradient.
class CPDInterpColors : public CPDCountedPair<tagPDColorAlpha> {
public:
    uint32_t GetCount() const { return m_nCount; }
    void SetCount(uint32_t n) { m_nCount = n; }
    tagPDColorAlpha* GetColors() { return m_pFirst; }
    float* GetBlendPositions() { return m_pPositions; }
    bool SetColors(const tagPDColorAlpha* p) { return CopyFirst(p); }
    bool SetBlendPositions(const float* p) { return CopyPositions(p); }
    bool Compare(const CPDInterpColors* p) const { return SamePair(p); }
};

// Focus and scale of a shape blend, or the focus scales of a path gradient.
class CPDScaleColors : public CPDValueObject {
public:
    float GetXScaleFactors() const { return m_fX; }
    void SetXScaleFactors(float f) { m_fX = f; }
    float GetYScaleFactors() const { return m_fY; }
    void SetYScaleFactors(float f) { m_fY = f; }
    DWORD GetSerializeSize() override { return 8; }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&)
    {
        ar << m_fX << m_fY;
        return true;
    }
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&)
    {
        ar >> m_fX >> m_fY;
        return true;
    }

private:
    float m_fX = 0;
    float m_fY = 0;
};

// Blend factors at positions.
class CPDFactorsBlend : public CPDCountedPair<float> {
public:
    uint32_t GetBlendCount() const { return m_nCount; }
    void SetBlendCount(uint32_t n) { m_nCount = n; }
    float* GetBlendFactors() { return m_pFirst; }
    float* GetBlendPositions() { return m_pPositions; }
    bool SetBlendFactors(const float* p) { return CopyFirst(p); }
    bool SetBlendPositions(const float* p) { return CopyPositions(p); }
    bool Compare(const CPDFactorsBlend* p) const { return SamePair(p); }
};

// What the two gradients share: wrap mode, flag with interpolation colours,
// blend, gamma and matrix id, and the blend parts. nBlendShift places the
// blend type in the flag (1 linear, 2 path).
class CPDGradientBase : public CPDValueObject {
public:
    CPDGradientBase(CPDBrush2* pBrush, int nBlendShift) : m_pBrush(pBrush), m_nBlendShift(nBlendShift) {}
    ~CPDGradientBase() override { CleanupBlends(); }
    CPDGradientBase(const CPDGradientBase&) = delete;
    CPDGradientBase& operator=(const CPDGradientBase&) = delete;

    uint8_t GetFlag() const { return m_bFlag; }
    uint8_t GetWrapMode() const { return m_bWrapMode; }
    void SetWrapMode(uint8_t n) { m_bWrapMode = n; }
    uint8_t GetBlendType() const { return (m_bFlag >> m_nBlendShift) & 3; }
    uint8_t GetGammaCorrection() const { return m_bFlag & PD_GRAD_GAMMA; }
    // Turns gamma correction on; it is never turned off.
    void SetGammaCorrection(uint8_t bOn);

    CPDInterpColors* GetInterpColors() { return m_pInterpColors; }
    CPDScaleColors* GetBellShapeBlend() { return m_pBell; }
    CPDScaleColors* GetTriangularShapeBlend() { return m_pTriangular; }
    CPDFactorsBlend* GetFactorsBlend() { return m_pFactors; }
    // Each replaces (and frees) the part held and adds its bits to the
    // flag by an or; null changes nothing. Bits are never cleared: a bell
    // blend set after a triangular one reads as blend type 3.
    void SetInterpColors(CPDInterpColors* p);
    void SetBellShapeBlend(CPDScaleColors* p);
    void SetTriangularShapeBlend(CPDScaleColors* p);
    void SetFactorsBlend(CPDFactorsBlend* p);
    void SetInterpColorsExisting() { m_bFlag |= PD_GRAD_INTERP; }
    void SetBellShapeBlendExisting() { AddBlendType(PD_BLEND_BELL); }
    void SetTriangularShapeBlendExisting() { AddBlendType(PD_BLEND_TRIANGULAR); }
    void SetFactorsBlendExisting() { AddBlendType(PD_BLEND_FACTORS); }
    bool IsThereInterpColors() const { return (m_bFlag & PD_GRAD_INTERP) != 0; }
    bool IsThereBellShapeBlend() const { return GetBlendType() == PD_BLEND_BELL; }
    bool IsThereTriangularShapeBlend() const { return GetBlendType() == PD_BLEND_TRIANGULAR; }
    bool IsThereFactorsBlend() const { return GetBlendType() == PD_BLEND_FACTORS; }

    DWORD GetTransformID() const { return m_dwTransform; }
    void SetTransformID(DWORD id);
    void SetTransformExisting() { m_bFlag |= PD_GRAD_TRANSFORM; }
    bool IsThereTransform() const { return (m_bFlag & PD_GRAD_TRANSFORM) != 0; }
    // The matrix is named by id only: one given here is not taken.
    void SetTransform(CPDMatrix*) {}
    CPDMatrix* GetTransform(IPDPageContext* pPage);

protected:
    void AddBlendType(uint8_t nType);
    void CleanupBlends();
    // The flag as written: bits of parts not held cleared.
    uint8_t FlagToWrite() const;
    // The interpolation colours, the focus scales (path gradients: pScales)
    // and the blend, as the flag written names them.
    void WriteParts(CPDArchive& ar, CPDDoc& oDoc, uint8_t bFlag, CPDScaleColors* pScales);
    void ReadParts(CPDArchive& ar, CPDDoc& oDoc, CPDScaleColors** ppScales);
    DWORD EstimateParts(uint8_t bFlag, CPDScaleColors* pScales);
    void WriteTransform(CPDArchive& ar, uint8_t bFlag);
    void ReadTransform(CPDArchive& ar);
    // The interpolation colours, when the flag announces them.
    bool SameInterpColorsAs(const CPDGradientBase& o) const;
    // The shared fields, equal.
    bool SameFieldsAs(const CPDGradientBase& o) const;

    uint8_t m_bFlag = 0;
    uint8_t m_bWrapMode = 0;
    DWORD m_dwTransform = PD_NO_OBJECT;
    CPDInterpColors* m_pInterpColors = nullptr;
    CPDScaleColors* m_pBell = nullptr;
    CPDScaleColors* m_pTriangular = nullptr;
    CPDFactorsBlend* m_pFactors = nullptr;
    CPDBrush2* m_pBrush;
    CPDMatrix* m_pTransform = nullptr;
    int m_nBlendShift;
};

class CPDLinearGradientBrush : public CPDGradientBase {
public:
    explicit CPDLinearGradientBrush(CPDBrush2* pBrush = nullptr)
        : CPDGradientBase(pBrush, 1), m_start(), m_end(), m_startColor(), m_endColor()
    {
    }
    const tagPDPoint& GetStartPoint() const { return m_start; }
    void SetStartPoint(const tagPDPoint& p) { m_start = p; }
    const tagPDPoint& GetEndPoint() const { return m_end; }
    void SetEndPoint(const tagPDPoint& p) { m_end = p; }
    const tagPDColorAlpha& GetStartColor() const { return m_startColor; }
    void SetStartColor(const tagPDColorAlpha& c) { m_startColor = c; }
    const tagPDColorAlpha& GetEndColor() const { return m_endColor; }
    void SetEndColor(const tagPDColorAlpha& c) { m_endColor = c; }
    void Cleanup() { CleanupBlends(); }

    DWORD GetSerializeSize() override;
    bool SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool Compare(const CPDLinearGradientBrush* p) const;

private:
    tagPDPoint m_start;
    tagPDPoint m_end;
    tagPDColorAlpha m_startColor;
    tagPDColorAlpha m_endColor;
};

class CPDPathGradientBrush : public CPDGradientBase {
public:
    explicit CPDPathGradientBrush(CPDBrush2* pBrush = nullptr) : CPDGradientBase(pBrush, 2), m_center(), m_centerColor() {}
    ~CPDPathGradientBrush() override { Cleanup(); }

    const tagPDPoint& GetCenterPoint() const { return m_center; }
    void SetCenterPoint(const tagPDPoint& p) { m_center = p; }
    const tagPDColorAlpha& GetCenterColor() const { return m_centerColor; }
    void SetCenterColor(const tagPDColorAlpha& c) { m_centerColor = c; }
    uint32_t GetSurroundColorsCount() const { return m_nSurround; }
    tagPDColorAlpha* GetSurroundColors() { return m_pSurround; }
    bool SetSurroundColors(uint32_t nCount, const tagPDColorAlpha* pColors);
    CPDGraphicsPath* GetPath() { return m_pPath; }
    void SetPath(CPDGraphicsPath* p);
    CPDScaleColors* GetScaleColors() { return m_pScales; }
    void SetScaleColors(CPDScaleColors* p);
    void SetScaleColorsExisting() { m_bFlag |= PD_GRAD_SCALES; }
    bool IsThereScaleColors() const { return (m_bFlag & PD_GRAD_SCALES) != 0; }
    void Cleanup();

    DWORD GetSerializeSize() override;
    // A part without a path writes an empty one (the reader always reads one).
    bool SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool Compare(const CPDPathGradientBrush* p) const;

private:
    uint8_t PathFlagToWrite() const;
    tagPDPoint m_center;
    tagPDColorAlpha m_centerColor;
    uint32_t m_nSurround = 0;
    tagPDColorAlpha* m_pSurround = nullptr;
    CPDGraphicsPath* m_pPath = nullptr;
    CPDScaleColors* m_pScales = nullptr;
};

class CPDBrush2 : public CPDDataObject {
public:
    CPDBrush2() : m_color() { SetObjectType(39); }
    ~CPDBrush2() override { Cleanup(); }

    DWORD GetSerializeSize() override;
    bool Compare(CPDObject* pObject) override;

    uint8_t GetType() const { return m_bType; }
    void SetType(uint8_t n) { m_bType = n; }
    const tagPDColorAlpha& GetColor() const { return m_color; }
    void SetColor(const tagPDColorAlpha& c)
    {
        m_color = c;
        m_bType = PD_BRUSH_SOLID;
    }
    bool IsThereColorBrush() const { return m_bType == PD_BRUSH_SOLID; }
    void SetColorBrushExisting() { m_bType = PD_BRUSH_SOLID; }

    CPDHatchBrush* GetHatchBrush() { return m_pHatch; }
    CPDTextureBrush* GetTextureBrush() { return m_pTexture; }
    CPDPathGradientBrush* GetPathGradientBrush() { return m_pPathGradient; }
    CPDLinearGradientBrush* GetLinearGradientBrush() { return m_pLinearGradient; }
    // Replace the part of the kind; a given part sets the kind.
    void SetHatchBrush(CPDHatchBrush* p);
    void SetTextureBrush(CPDTextureBrush* p);
    void SetPathGradientBrush(CPDPathGradientBrush* p);
    void SetLinearGradientBrush(CPDLinearGradientBrush* p);
    bool IsThereHatchBrush() const { return m_bType == PD_BRUSH_HATCH; }
    bool IsThereTextureBrush() const { return m_bType == PD_BRUSH_TEXTURE; }
    bool IsTherePathGradientBrush() const { return m_bType == PD_BRUSH_PATH_GRADIENT; }
    bool IsThereLinearGradientBrush() const { return m_bType == PD_BRUSH_LINEAR_GRADIENT; }
    void SetHatchBrushExisting() { m_bType = PD_BRUSH_HATCH; }
    void SetTextureBrushExisting() { m_bType = PD_BRUSH_TEXTURE; }
    void SetPathGradientBrushExisting() { m_bType = PD_BRUSH_PATH_GRADIENT; }
    void SetLinearGradientBrushExisting() { m_bType = PD_BRUSH_LINEAR_GRADIENT; }
    void Cleanup();

protected:
    // A brush of kind 1-4 without its part is refused (a trace line says so).
    bool WriteBody(CPDArchive& ar, CPDDoc& oDoc) override;
    void ReadBody(CPDArchive& ar, CPDDoc& oDoc) override;

private:
    uint8_t m_bType = PD_BRUSH_SOLID;
    tagPDColorAlpha m_color;
    CPDHatchBrush* m_pHatch = nullptr;
    CPDTextureBrush* m_pTexture = nullptr;
    CPDPathGradientBrush* m_pPathGradient = nullptr;
    CPDLinearGradientBrush* m_pLinearGradient = nullptr;
};

// Trace text of a brush that names a part it does not hold.
extern const char kPDBrushWithoutPart[];
