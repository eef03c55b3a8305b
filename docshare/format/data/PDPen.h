// The drawing-data pen: colour or brush, width, join, alignment and miter
// limit, with optional line caps (arrow or path custom caps), a dash (with a
// custom pattern), compound-line positions and a matrix found by id.
#pragma once

#include "docshare/format/data/PDBrush.h"

// Flag bits of a pen.
constexpr uint8_t PD_PEN_LINECAP = 0x01;
// The bits combine by OR, so a pen with a line cap and compound positions carries 0x01 | 0x04 =
// 0x05.
constexpr uint8_t PD_PEN_DASH = 0x02;
constexpr uint8_t PD_PEN_COMPOUND = 0x04;
constexpr uint8_t PD_PEN_TRANSFORM = 0x08;
// A cap style with a custom cap behind it; the custom dash style.
constexpr uint8_t PD_CAP_CUSTOM = 255;
// 15 is the four-bit dash style with all its bits set, the highest value CPDDash::GetDashStyle can
// return.
constexpr uint8_t PD_DASH_CUSTOM = 15;

// A plain set of numbers that holds no pointers, which is why it needs neither a destructor of its
// own nor the deleted copying of the cap types below.
class CPDArrowCap : public CPDValueObject {
public:
    uint8_t GetFillState() const { return m_bFillState; }
    void SetFillState(uint8_t b) { m_bFillState = b; }
    int32_t GetWidth() const { return m_nWidth; }
    void SetWidth(int32_t n) { m_nWidth = n; }
    int32_t GetHeight() const { return m_nHeight; }
    void SetHeight(int32_t n) { m_nHeight = n; }
    int32_t GetMiddleInset() const { return m_nMiddleInset; }
    void SetMiddleInset(int32_t n) { m_nMiddleInset = n; }
    void Cleanup() {}
    DWORD GetSerializeSize() override
    {
        // One byte for the fill state plus three compact integers. A new cap gives 1 + 2 + 2 + 2 =
        // 7, because the estimate for 0 is two bytes; a width of 10000 lies past 8191 and makes it
        // 8.
        return 1 + CPDInt32::Estimate(m_nWidth) + CPDInt32::Estimate(m_nHeight) + CPDInt32::Estimate(m_nMiddleInset);
    }
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);
    // The fill state decides.
    bool Compare(const CPDArrowCap* p) const { return p && p->m_bFillState == m_bFillState; }

private:
    uint8_t m_bFillState = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nMiddleInset = 0;
};

// Holds its path through a raw pointer and cleans up in the destructor. Copying is deleted because
// a member-wise copy would leave two caps cleaning up the same path.
class CPDPathCap : public CPDValueObject {
public:
    CPDPathCap() = default;
    ~CPDPathCap() override { Cleanup(); }
    CPDPathCap(const CPDPathCap&) = delete;
    CPDPathCap& operator=(const CPDPathCap&) = delete;

    uint8_t GetBaseCap() const { return m_bBaseCap; }
    void SetBaseCap(uint8_t b) { m_bBaseCap = b; }
    int32_t GetInset() const { return m_nInset; }
    void SetInset(int32_t n) { m_nInset = n; }
    CPDGraphicsPath* GetFillOrStrokePath() { return m_pPath; }
    bool IsFillPath() const { return m_bIsFillPath; }
    void SetFillOrStrokePath(CPDGraphicsPath* pPath, bool bIsFillPath);
    void Cleanup();
    DWORD GetSerializeSize() override;
    // Without a path an empty one is written (the reader always reads one).
    bool SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool Compare(const CPDPathCap* p) const;

    // One pointer serves both uses, and this tells them apart: true for a path to fill, false for
    // one to stroke. It has to change together with m_pPath, as SetFillOrStrokePath's two
    // parameters do.
    bool m_bIsFillPath = false;

private:
    uint8_t m_bBaseCap = 0;
    int32_t m_nInset = 0;
    CPDGraphicsPath* m_pPath = nullptr;
};

// Holds one of two kinds of cap, an arrow or a path, and bit 0 of the flag says which. The kind
// and the pointers are separate state: a new object is of the arrow kind while both pointers are
// still null.
class CPDCustomLineCap : public CPDValueObject {
public:
    CPDCustomLineCap() = default;
    ~CPDCustomLineCap() override { Cleanup(); }
    CPDCustomLineCap(const CPDCustomLineCap&) = delete;
    CPDCustomLineCap& operator=(const CPDCustomLineCap&) = delete;

    uint8_t GetFlag() const { return m_bFlag; }
    uint8_t GetJoinStyle() const { return m_bJoin; }
    void SetJoinStyle(uint8_t b) { m_bJoin = b; }
    uint8_t GetStartCapStyle() const { return m_bStartCap; }
    void SetStartCapStyle(uint8_t b) { m_bStartCap = b; }
    uint8_t GetEndCapStyle() const { return m_bEndCap; }
    void SetEndCapStyle(uint8_t b) { m_bEndCap = b; }
    float GetWidthStyle() const { return m_fWidthScale; }
    void SetWidthStyle(float f) { m_fWidthScale = f; }
    CPDArrowCap* GetArrowCap() { return m_pArrow; }
    CPDPathCap* GetPathCap(bool& bIsFillPath)
    {
        // Bit 1 clear means fill: flag 1 is a filled path cap, flag 3 a stroked one. The answer is
        // set even when the pointer returned is null (flag 0 also gives true), so test the pointer
        // before using it.
        bIsFillPath = (m_bFlag & 2) == 0;
        return m_pPathCap;
    }
    void SetArrowCap(CPDArrowCap* p);
    void SetPathCap(CPDPathCap* p);
    // Reads the kind from the flag and does not look at m_pArrow. On a new object this is true
    // while GetArrowCap returns null, so callers need both checks.
    bool IsThereArrowCap() const { return (m_bFlag & 1) == 0; }
    bool IsTherePathCap() const { return (m_bFlag & 1) != 0; }
    void Cleanup();
    DWORD GetSerializeSize() override;
    // The cap of its kind, or an empty one when it holds none.
    bool SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool Compare(const CPDCustomLineCap* p) const;

private:
    // Bit 0 is the kind (0 arrow, 1 path); bit 1 matters for a path cap and is set when the path
    // is stroked rather than filled.
    uint8_t m_bFlag = 0;
    uint8_t m_bJoin = 0;
    uint8_t m_bStartCap = 0;
    uint8_t m_bEndCap = 0;
    float m_fWidthScale = 0;
    CPDArrowCap* m_pArrow = nullptr;
    CPDPathCap* m_pPathCap = nullptr;
};

// The caps of a line's two ends, each a style byte with an optional custom cap. The custom caps
// are raw pointers cleaned up with this object, hence the deleted copying.
class CPDLineCap : public CPDValueObject {
public:
    CPDLineCap() = default;
    ~CPDLineCap() override { Cleanup(); }
    CPDLineCap(const CPDLineCap&) = delete;
    CPDLineCap& operator=(const CPDLineCap&) = delete;

    uint8_t GetStartCapStyle() const { return m_bStart; }
    void SetStartCapStyle(uint8_t b) { m_bStart = b; }
    uint8_t GetEndCapStyle() const { return m_bEnd; }
    void SetEndCapStyle(uint8_t b) { m_bEnd = b; }
    CPDCustomLineCap* GetStartCustomCap() { return m_pStart; }
    CPDCustomLineCap* GetEndCustomCap() { return m_pEnd; }
    void SetStartCustomCap(CPDCustomLineCap* p);
    void SetEndCustomCap(CPDCustomLineCap* p);
    // Decided by the style byte alone. After SetStartCapStyle(255) on a new object this is true
    // although GetStartCustomCap still returns null; the end cap works the same way.
    bool IsThereStartCustomCap() const { return m_bStart == PD_CAP_CUSTOM; }
    bool IsThereEndCustomCap() const { return m_bEnd == PD_CAP_CUSTOM; }
    void Cleanup();
    DWORD GetSerializeSize() override;
    // A custom style without its cap writes an empty one.
    bool SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool Compare(const CPDLineCap* p) const;

private:
    uint8_t m_bStart = 0;
    uint8_t m_bEnd = 0;
    CPDCustomLineCap* m_pStart = nullptr;
    CPDCustomLineCap* m_pEnd = nullptr;
};

// A count and that many floats (dash and gap lengths, compound positions).
class CPDFloatList : public CPDValueObject {
public:
    CPDFloatList() = default;
    ~CPDFloatList() override { Cleanup(); }
    CPDFloatList(const CPDFloatList&) = delete;
    CPDFloatList& operator=(const CPDFloatList&) = delete;

    void Cleanup();
    DWORD GetSerializeSize() override;
    bool SerializeToArchive(CPDArchive& ar, CPDDoc&);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc&);
    bool Compare(const CPDFloatList* p) const;

protected:
    // Protected, so that values come in through the derived classes, which give the list its
    // meaning and the setter its public name.
    bool SetValues(uint32_t nCount, const float* p);
    // The number of floats behind m_pValues. The two belong together: the derived getters hand
    // them out separately and unchecked, so a count without its block would send callers past
    // valid memory.
    uint32_t m_nCount = 0;
    float* m_pValues = nullptr;
};

// Adds names only; storage, stream form and comparison come from CPDFloatList. GetPatterns returns
// the list's own block and not a copy, so the caller must not free it.
class CPDCustomDash : public CPDFloatList {
public:
    uint32_t GetPatternsCount() const { return m_nCount; }
    float* GetPatterns() { return m_pValues; }
    bool SetPatterns(uint32_t nCount, const float* p) { return SetValues(nCount, p); }
};

// The same list under another type, so the compiler refuses a dash pattern where SetLineCompound
// expects compound positions.
class CPDCompound : public CPDFloatList {
public:
    uint32_t GetCompoundsCount() const { return m_nCount; }
    float* GetCompounds() { return m_pValues; }
    bool SetCompounds(uint32_t nCount, const float* p) { return SetValues(nCount, p); }
};

class CPDDash : public CPDValueObject {
public:
    CPDDash() = default;
    ~CPDDash() override { Cleanup(); }
    CPDDash(const CPDDash&) = delete;
    CPDDash& operator=(const CPDDash&) = delete;

    // The style byte packs two values: the low four bits are the dash style, the high four the cap
    // style. 0x2F reads as dash style 15 (custom) and cap style 2.
    uint8_t GetDashStyle() const { return m_bStyle & 0x0F; }
    uint8_t GetCapStyle() const { return m_bStyle >> 4; }
    void SetDashStyle(uint8_t n) { m_bStyle |= n & 0x0F; }
    void SetCapStyle(uint8_t n) { m_bStyle |= static_cast<uint8_t>((n & 0x0F) << 4); }
    int32_t GetDashOffset() const { return m_nOffset; }
    void SetDashOffset(int32_t n) { m_nOffset = n; }
    CPDCustomDash* GetCustomDash() { return m_pCustom; }
    void SetCustomDash(CPDCustomDash* p);
    // Follows from the style, not from m_pCustom, so GetCustomDash may still be null when this is
    // true.
    bool IsThereCustomDash() const { return GetDashStyle() == PD_DASH_CUSTOM; }
    void Cleanup();
    DWORD GetSerializeSize() override;
    // A custom style without its pattern writes an empty one.
    bool SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc);
    bool Compare(const CPDDash* p) const;

private:
    uint8_t m_bStyle = 0;
    int32_t m_nOffset = 0;
    CPDCustomDash* m_pCustom = nullptr;
};

// The style chooses what the pen paints with, and the flag bits say which optional parts it has.
// Line cap, dash and compound are objects held by the pen, while brush and matrix are referred to
// by id and looked up through the page.
class CPDPen2 : public CPDDataObject {
public:
    CPDPen2() { SetObjectType(40); }
    ~CPDPen2() override { Cleanup(); }

    DWORD GetSerializeSize() override;
    bool Compare(CPDObject* pObject) override;

    uint8_t GetFlag() const { return m_bFlag; }
    uint8_t GetStyle() const { return m_bStyle; }
    void SetStyle(uint8_t b) { m_bStyle = b; }
    uint8_t GetJoinStyle() const { return m_bJoin; }
    void SetJoinStyle(uint8_t b) { m_bJoin = b; }
    uint8_t GetAlignment() const { return m_bAlignment; }
    void SetAlignment(uint8_t b) { m_bAlignment = b; }
    int32_t GetWidth() const { return m_nWidth; }
    void SetWidth(int32_t n) { m_nWidth = n; }
    float GetMeterLimit() const { return m_fMeterLimit; }
    void SetMeterLimit(float f) { m_fMeterLimit = f; }
    tagPDColorAlpha GetColor() const;
    void SetColor(const tagPDColorAlpha& c);
    // Returns the shared field whatever the style is. With style 0 the number is made of colour
    // bytes and is no id, so ask IsTherePenBrush first.
    DWORD GetBrushID() const { return m_dwColorOrBrush; }
    void SetBrushID(DWORD id)
    {
        // PD_NO_OBJECT is ignored rather than stored, so the field keeps what it held. The style
        // is not touched either: it has to be set to 1 to 4 separately before the field counts as
        // a brush id.
        if (id != PD_NO_OBJECT)
            m_dwColorOrBrush = id;
    }
    DWORD GetTransformID() const { return m_dwTransform; }
    void SetTransformID(DWORD id)
    {
        // Leaving before the flag is raised keeps the transform bit from announcing a matrix that
        // has no id. An id set earlier stays in force.
        if (id == PD_NO_OBJECT)
            return;
        m_dwTransform = id;
        m_bFlag |= PD_PEN_TRANSFORM;
    }
    CPDLineCap* GetLineCap() { return m_pLineCap; }
    CPDDash* GetLineDash() { return m_pDash; }
    CPDCompound* GetLineCompound() { return m_pCompound; }
    // Each replaces (and frees) the part; a part sets its bit, which is
    // never cleared.
    void SetLineCap(CPDLineCap* p);
    void SetLineDash(CPDDash* p);
    void SetLineCompound(CPDCompound* p);
    // Style 0 is a plain colour and 1 to 4 are brushes; for 5 and above both this and
    // IsTherePenBrush are false.
    bool IsTherePenColor() const { return m_bStyle == 0; }
    bool IsTherePenBrush() const { return m_bStyle >= 1 && m_bStyle <= 4; }
    bool IsThereLineCap() const { return (m_bFlag & PD_PEN_LINECAP) != 0; }
    bool IsThereDash() const { return (m_bFlag & PD_PEN_DASH) != 0; }
    bool IsThereCompound() const { return (m_bFlag & PD_PEN_COMPOUND) != 0; }
    bool IsThereTransform() const { return (m_bFlag & PD_PEN_TRANSFORM) != 0; }
    // The brush and matrix are named by id only: objects given here are not
    // taken.
    void SetBrush(CPDBrush2*) {}
    void SetTransform(CPDMatrix*) {}
    // Found by id on first use and cached (they belong to the page).
    CPDBrush2* GetBrush(IPDPageContext* pPage);
    CPDMatrix* GetTransform(IPDPageContext* pPage);
    void Cleanup();

protected:
    // Bits of parts not held are not written.
    bool WriteBody(CPDArchive& ar, CPDDoc& oDoc) override;
    void ReadBody(CPDArchive& ar, CPDDoc& oDoc) override;

private:
    uint8_t FlagToWrite() const;

    uint8_t m_bFlag = 0;
    uint8_t m_bStyle = 0;
    uint8_t m_bJoin = 0;
    uint8_t m_bAlignment = 0;
    int32_t m_nWidth = 0;
    float m_fMeterLimit = 0;
    // The colour's four bytes in stream order, or the brush id.
    DWORD m_dwColorOrBrush = PD_NO_OBJECT;
    // These three parts belong to the pen, which frees the old one when a setter replaces it.
    CPDLineCap* m_pLineCap = nullptr;
    CPDDash* m_pDash = nullptr;
    CPDCompound* m_pCompound = nullptr;
    DWORD m_dwTransform = PD_NO_OBJECT;
    // Borrowed from the page, unlike the three parts above, so the pen must not free these two.
    CPDBrush2* m_pBrush = nullptr;
    CPDMatrix* m_pTransform = nullptr;
};
