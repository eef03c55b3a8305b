// The value types the drawing-data objects are built from: compact integers,
// ids, floats, points, sizes, rectangles, lines, point lists, curves, arcs,
// Bezier curves, colours, colour tables, times and the small tagged variant.
// Integers take one to five bytes by magnitude; a point is its x and y - x;
// a point list is its first point and the steps between neighbours.
#pragma once

#include "docshare/common/pdcommon/PDVariant.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

// The operating system a document was made on (the KDOC header keeps it).
struct tagPDOsInfo {
    uint8_t OSMajorType;
    uint8_t OSMinorType;
    uint16_t OSVersion;
};
typedef tagPDOsInfo PDOsInfo;

struct tagPDLine {
    tagPDPoint Point[2];
};
struct tagPDBezier2 {
    tagPDPoint ControlPoint[4];
};
struct tagPDArc2 {
    tagPDRect BoundRectangle;
    float StartAngle;
    float SweepAngle;
};
typedef tagPDArc2 tagPDPie;
struct tagPDColorMap {
    tagPDColorAlpha Color1;
    tagPDColorAlpha Color2;
};
struct tagPDColorMatrix {
    uint8_t m[5][5];
};
// Compact signed integers hold -2^28 to 2^28 - 1.
constexpr int32_t PD_COMPACT_MIN = -0x10000000;
constexpr int32_t PD_COMPACT_MAX = 0x0FFFFFFF;

// The base of every value type: no extra bytes of its own.
class CPDValueObject : public CPDObject {
public:
    CPDValueObject() { m_nAuxObjectDataID = PD_NO_OBJECT; }
};

// --- Codec wrappers over a field owned elsewhere --------------------------

class CPDUInt32 : public CPDValueObject {
public:
    explicit CPDUInt32(uint32_t& v) : m_v(v) {}
    uint32_t GetUInt32() const { return m_v; }
    void SetUInt32(uint32_t v) { m_v = v; }
    DWORD GetSerializeSize() override { return Estimate(m_v); }
    bool SerializeToArchive(CPDArchive& ar) { Write(ar, m_v); return true; }
    bool SerializeFromArchive(CPDArchive& ar) { m_v = Read(ar); return true; }

    static void Write(CPDArchive& ar, uint32_t v);
    // A missing byte counts as zero.
    static uint32_t Read(CPDArchive& ar);
    static DWORD Estimate(uint32_t v);

private:
    uint32_t& m_v;
};

class CPDInt32 : public CPDValueObject {
public:
    explicit CPDInt32(int32_t& v) : m_v(v) {}
    int32_t GetInt32() const { return m_v; }
    void SetInt32(int32_t v) { m_v = v; }
    DWORD GetSerializeSize() override { return Estimate(m_v); }
    // Clamps the field to the compact range first.
    bool SerializeToArchive(CPDArchive& ar)
    {
        m_v = Clamp(m_v);
        Write(ar, m_v);
        return true;
    }
    bool SerializeFromArchive(CPDArchive& ar) { m_v = Read(ar); return true; }

    static int32_t Clamp(int64_t v)
    {
        return static_cast<int32_t>(v < PD_COMPACT_MIN ? PD_COMPACT_MIN : (v > PD_COMPACT_MAX ? PD_COMPACT_MAX : v));
    }
    // Writes the clamped value.
    static void Write(CPDArchive& ar, int32_t v);
    static int32_t Read(CPDArchive& ar);
    static DWORD Estimate(int32_t v);

private:
    int32_t& m_v;
};

class CPDID32 : public CPDValueObject {
public:
    explicit CPDID32(uint32_t& v) : m_v(v) {}
    uint32_t GetUInt32() const { return m_v; }
    void SetUInt32(uint32_t v) { m_v = v; }
    DWORD GetSerializeSize() override { return 4; }
    bool SerializeToArchive(CPDArchive& ar) { ar << m_v; return true; }
    bool SerializeFromArchive(CPDArchive& ar) { ar >> m_v; return true; }

private:
    uint32_t& m_v;
};

class CPDFloat : public CPDValueObject {
public:
    explicit CPDFloat(float& v) : m_v(v) {}
    float GetFloat() const { return m_v; }
    void SetFloat(float v) { m_v = v; }
    DWORD GetSerializeSize() override { return 4; }
    bool SerializeToArchive(CPDArchive& ar) { ar << m_v; return true; }
    bool SerializeFromArchive(CPDArchive& ar) { ar >> m_v; return true; }

private:
    float& m_v;
};

class CPDPoint : public CPDValueObject {
public:
    explicit CPDPoint(tagPDPoint& pt) : m_pt(pt) {}
    tagPDPoint& GetPoint() { return m_pt; }
    void SetPoint(const tagPDPoint& pt) { m_pt = pt; }
    DWORD GetSerializeSize() override { return Estimate(m_pt.x, m_pt.y); }
    // x is written as a compact signed integer: the field takes its clamped value.
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&)
    {
        m_pt.x = CPDInt32::Clamp(m_pt.x);
        Write(ar, m_pt.x, m_pt.y);
        return true;
    }
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&) { Read(ar, m_pt.x, m_pt.y); return true; }

    // The pair (a, b) as a, then b - a from a as clamped.
    static void Write(CPDArchive& ar, int32_t a, int32_t b);
    static void Read(CPDArchive& ar, int32_t& a, int32_t& b);
    static DWORD Estimate(int32_t a, int32_t b);

private:
    tagPDPoint& m_pt;
};

class CPDSize : public CPDValueObject {
public:
    explicit CPDSize(tagPDSize& sz) : m_sz(sz) {}
    tagPDSize& GetSize() { return m_sz; }
    void SetSize(const tagPDSize& sz) { m_sz = sz; }
    DWORD GetSerializeSize() override { return CPDPoint::Estimate(m_sz.width, m_sz.height); }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&)
    {
        m_sz.width = CPDInt32::Clamp(m_sz.width);
        CPDPoint::Write(ar, m_sz.width, m_sz.height);
        return true;
    }
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&) { CPDPoint::Read(ar, m_sz.width, m_sz.height); return true; }

private:
    tagPDSize& m_sz;
};

class CPDColorA : public CPDValueObject {
public:
    explicit CPDColorA(tagPDColorAlpha& c) : m_c(c) {}
    tagPDColorAlpha& GetColor() { return m_c; }
    void SetColor(const tagPDColorAlpha& c) { m_c = c; }
    DWORD GetSerializeSize() override { return 4; }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&) { Write(ar, m_c); return true; }
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&) { Read(ar, m_c); return true; }

    static void Write(CPDArchive& ar, const tagPDColorAlpha& c) { ar << c.red << c.green << c.blue << c.alpha; }
    static void Read(CPDArchive& ar, tagPDColorAlpha& c) { ar >> c.red >> c.green >> c.blue >> c.alpha; }
    static bool Equal(const tagPDColorAlpha& a, const tagPDColorAlpha& b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
    }

private:
    tagPDColorAlpha& m_c;
};

// --- Value objects -------------------------------------------------------

// Stateless conversions of the run-length path coding.
class CPDTypeConverter {
public:
    static uint8_t ShortToByte(int16_t v) { return static_cast<uint8_t>(v & 0xFF); }
    static int16_t ByteToShort(uint8_t b) { return static_cast<int16_t>(b >= 0x80 ? b - 256 : b); }
};

// One flag byte that is never written.
class CPDObjectFlag : public CPDValueObject {
public:
    uint8_t GetFlag() const { return m_bFlag; }
    void SetFlag(uint8_t b) { m_bFlag = b; }
    DWORD GetSerializeSize() override { return 0; }
    bool SerializeToArchive(CPDArchive&, CPDDoc&) { return true; }
    bool SerializeFromArchive(CPDArchive&, CPDDoc&) { return true; }

private:
    uint8_t m_bFlag = 0;
};

class CPDRect : public CPDValueObject {
public:
    CPDRect() : m_rc() {}
    tagPDRect& GetRect() { return m_rc; }
    void SetRect(const tagPDRect& rc) { m_rc = rc; }
    DWORD GetSerializeSize() override { return Estimate(m_rc); }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&) { Write(ar, m_rc); return true; }
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&) { Read(ar, m_rc); return true; }
    bool Compare(const CPDRect* p) const { return p && Equal(m_rc, p->m_rc); }

    // (left, top) as a point, then (right - left, bottom - top).
    static void Write(CPDArchive& ar, const tagPDRect& rc);
    static void Read(CPDArchive& ar, tagPDRect& rc);
    static DWORD Estimate(const tagPDRect& rc);
    static bool Equal(const tagPDRect& a, const tagPDRect& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }

protected:
    tagPDRect m_rc;
};

class CPDEllipse : public CPDRect {};
class CPDCircle : public CPDEllipse {};

class CPDLine : public CPDValueObject {
public:
    CPDLine() : m_line() {}
    tagPDLine& GetLine() { return m_line; }
    void SetLine(const tagPDLine& l) { m_line = l; }
    DWORD GetSerializeSize() override;
    bool SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool Compare(const CPDLine* p) const;

private:
    tagPDLine m_line;
};

class CPDBezier : public CPDValueObject {
public:
    CPDBezier() : m_bezier() {}
    tagPDBezier2& GetBezier() { return m_bezier; }
    void SetBezier(const tagPDBezier2& b) { m_bezier = b; }
    DWORD GetSerializeSize() override;
    bool SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool Compare(const CPDBezier* p) const;

private:
    tagPDBezier2 m_bezier;
};

class CPDArc2 : public CPDValueObject {
public:
    CPDArc2() : m_arc() {}
    tagPDArc2& GetArc() { return m_arc; }
    void SetArc(const tagPDArc2& a) { m_arc = a; }
    DWORD GetSerializeSize() override { return CPDRect::Estimate(m_arc.BoundRectangle) + 8; }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool Compare(const CPDArc2* p) const;

private:
    tagPDArc2 m_arc;
};

class CPDPie : public CPDArc2 {
public:
    void SetPie(const tagPDPie& p) { SetArc(p); }
};

// A list of points written as the first point and the steps between
// neighbours; owns its array (PDAllocMem).
class CPDPointList : public CPDValueObject {
public:
    CPDPointList() = default;
    ~CPDPointList() override;
    CPDPointList(const CPDPointList&) = delete;
    CPDPointList& operator=(const CPDPointList&) = delete;

    uint32_t GetPointsNum() const { return m_nPointsNum; }
    tagPDPoint* GetPoints() { return m_pPoints; }
    const tagPDPoint* GetPoints() const { return m_pPoints; }
    // Copies nCount points; an empty list when there are none, no source or
    // no memory for them. False when the list was left empty for want of
    // memory.
    bool SetPoints(uint32_t nCount, const tagPDPoint* pPoints);

    // Allocates nCount points without filling them; null (and an empty
    // list) for a count that cannot be held.
    static tagPDPoint* AllocPoints(uint32_t nCount);

protected:
    // The count (compact unsigned) and the points.
    void WriteList(CPDArchive& ar) const;
    void ReadList(CPDArchive& ar);
    // The points alone, for lists whose count stands apart from them.
    void WritePoints(CPDArchive& ar) const;
    void ReadPoints(CPDArchive& ar, uint32_t nCount);
    DWORD EstimateList() const;
    bool EqualList(const CPDPointList& o) const;
    void Free();

    uint32_t m_nPointsNum = 0;
    tagPDPoint* m_pPoints = nullptr;
};

class CPDLines : public CPDPointList {
public:
    DWORD GetSerializeSize() override { return EstimateList(); }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&) { WriteList(ar); return true; }
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&) { ReadList(ar); return true; }
    bool Compare(const CPDLines* p) const { return p && EqualList(*p); }
};

class CPDBeziers : public CPDLines {
public:
    bool Compare(const CPDBeziers* p) const { return p && EqualList(*p); }
};

class CPDPolygon : public CPDPointList {
public:
    uint8_t GetFillMode() const { return m_bFillMode; }
    void SetFillMode(uint8_t b) { m_bFillMode = b; }
    DWORD GetSerializeSize() override { return 1 + EstimateList(); }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);
    bool Compare(const CPDPolygon* p) const { return p && p->m_bFillMode == m_bFillMode && EqualList(*p); }

private:
    uint8_t m_bFillMode = 0;
};

class CPDCurve : public CPDPointList {
public:
    uint32_t GetOffset() const { return m_nOffset; }
    void SetOffset(uint32_t n) { m_nOffset = n; }
    uint32_t GetSegmentsNum() const { return m_nSegments; }
    void SetSegmentsNum(uint32_t n) { m_nSegments = n; }
    float GetTension() const { return m_fTension; }
    void SetTension(float f) { m_fTension = f; }
    DWORD GetSerializeSize() override;
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);
    bool Compare(const CPDCurve* p) const;

private:
    uint32_t m_nOffset = 0;
    uint32_t m_nSegments = 0;
    float m_fTension = 0;
};

class CPDClosedCurve : public CPDPointList {
public:
    uint8_t GetFillMode() const { return m_bFillMode; }
    void SetFillMode(uint8_t b) { m_bFillMode = b; }
    float GetTension() const { return m_fTension; }
    void SetTension(float f) { m_fTension = f; }
    DWORD GetSerializeSize() override;
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);
    bool Compare(const CPDClosedCurve* p) const;

private:
    uint8_t m_bFillMode = 0;
    float m_fTension = 0;
};

class CPDRects : public CPDValueObject {
public:
    CPDRects() = default;
    ~CPDRects() override;
    CPDRects(const CPDRects&) = delete;
    CPDRects& operator=(const CPDRects&) = delete;

    uint32_t GetRectsNum() const { return m_nRectsNum; }
    tagPDRect* GetRects() { return m_pRects; }
    bool SetRects(uint32_t nCount, const tagPDRect* pRects);
    DWORD GetSerializeSize() override;
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);
    bool Compare(const CPDRects* p) const;

private:
    void Free();
    uint32_t m_nRectsNum = 0;
    tagPDRect* m_pRects = nullptr;
};

class CPDColor : public CPDValueObject {
public:
    CPDColor() : m_c() {}
    tagPDColor& GetColor() { return m_c; }
    void SetColor(const tagPDColor& c) { m_c = c; }
    DWORD GetSerializeSize() override { return 3; }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&) { Write(ar, m_c); return true; }
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&) { Read(ar, m_c); return true; }

    static void Write(CPDArchive& ar, const tagPDColor& c) { ar << c.red << c.green << c.blue; }
    static void Read(CPDArchive& ar, tagPDColor& c) { ar >> c.red >> c.green >> c.blue; }
    static bool Equal(const tagPDColor& a, const tagPDColor& b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }

private:
    tagPDColor m_c;
};

class CPDColorMap : public CPDValueObject {
public:
    CPDColorMap() : m_map() {}
    tagPDColorMap& GetColorMap() { return m_map; }
    void SetColorMap(const tagPDColorMap& m) { m_map = m; }
    DWORD GetSerializeSize() override { return 8; }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);

private:
    tagPDColorMap m_map;
};

class CPDColorMatrix : public CPDValueObject {
public:
    CPDColorMatrix() : m_matrix() {}
    tagPDColorMatrix& GetColorMatrix() { return m_matrix; }
    void SetColorMatrix(const tagPDColorMatrix& m) { m_matrix = m; }
    DWORD GetSerializeSize() override { return 25; }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);

private:
    tagPDColorMatrix m_matrix;
};

// A colour table of at most 255 entries (its count is one byte); TColor is
// tagPDColor or tagPDColorAlpha.
template <typename TColor>
class CPDColorTableOf : public CPDValueObject {
public:
    CPDColorTableOf() = default;
    ~CPDColorTableOf() override { Free(); }
    CPDColorTableOf(const CPDColorTableOf&) = delete;
    CPDColorTableOf& operator=(const CPDColorTableOf&) = delete;

    uint8_t GetColorsNum() const { return m_nColorsNum; }
    TColor* GetColors() { return m_pColors; }
    // Copies the entries; a count above 255 cannot be held and leaves the
    // table empty (false), as does a failed allocation.
    bool SetColors(uint32_t nCount, const TColor* pColors);
    DWORD GetSerializeSize() override
    {
        return 1 + (m_pColors ? static_cast<DWORD>(m_nColorsNum) * sizeof(TColor) : 0);
    }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);
    bool Compare(const CPDColorTableOf* p) const;

private:
    void Free();
    uint8_t m_nColorsNum = 0;
    TColor* m_pColors = nullptr;
};
typedef CPDColorTableOf<tagPDColor> CPDColorTable;
typedef CPDColorTableOf<tagPDColorAlpha> CPDColorTableA;

class CPDTime : public CPDValueObject {
public:
    CPDTime() : m_time() {}
    tagPDTime& GetTime() { return m_time; }
    void SetTime(const tagPDTime& t) { m_time = t; }
    DWORD GetSerializeSize() override { return 8; }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);

private:
    tagPDTime m_time;
};

class CPDOsInfo : public CPDValueObject {
public:
    CPDOsInfo() : m_info() {}
    tagPDOsInfo& GetOsInfo() { return m_info; }
    void SetOsInfo(const tagPDOsInfo& i) { m_info = i; }
    DWORD GetSerializeSize() override { return 4; }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);

private:
    tagPDOsInfo m_info;
};

// A one-byte kind and a value of one to four bytes; kinds 0 and above 9
// carry nothing.
class CPDVariant : public CPDValueObject {
public:
    CPDVariant() : m_var() {}
    uint8_t GetVariantType() const { return m_var.vt; }
    void SetVariantType(uint8_t vt) { m_var.vt = vt; }
    tagPDVariant& GetVariant() { return m_var; }

    void SetBoolValue(bool b) { Set(PD_VT_BOOL, b ? 1 : 0); }
    void SetLongValue(int32_t l) { Set(PD_VT_LONG, uint32_t(l)); }
    void SetFloatValue(float f) { m_var = MakePDVariantFloat(f); }
    void SetColorValue(const tagPDColor& c) { m_var = MakePDVariantColor(c); }
    void SetByteValue(uint8_t b) { Set(PD_VT_BYTE, b); }
    void SetWordValue(uint16_t w) { Set(PD_VT_WORD, w); }
    void SetColorAValue(const tagPDColorAlpha& c)
    {
        Set(PD_VT_COLORA, uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16 | uint32_t(c.alpha) << 24);
    }

    bool GetBoolValue() const { return m_var.Value[0] != 0; }
    uint8_t GetByteValue() const { return m_var.Value[0]; }
    uint16_t GetWordValue() const { return uint16_t(GetPDVariantWord(m_var)); }
    int32_t GetLongValue() const { return int32_t(GetPDVariantWord(m_var)); }
    float GetFloatValue() const { return GetPDVariantFloatBits(m_var); }
    tagPDColor GetColorValue() const { return GetColorFromPDVariant(m_var); }
    tagPDColorAlpha GetColorAValue() const { return GetColorAFromPDVariant(m_var); }

    DWORD GetSerializeSize() override;
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);
    // Same kind and the same bytes of the value the kind carries.
    bool Compare(const CPDVariant* p) const;

private:
    void Set(uint8_t vt, uint32_t nWord = 0) { m_var = MakePDVariant(vt, nWord); }
    tagPDVariant m_var;
};

// Floats compare bit for bit.
bool PDSameFloat(float a, float b);

// Replaces an owned part: the old one is deleted unless it is the new one.
template <typename T>
void PDReplacePart(T*& pHeld, T* pNew)
{
    if (pHeld != pNew)
        delete pHeld;
    pHeld = pNew;
}
