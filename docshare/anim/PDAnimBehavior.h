// Behaviours (object type 131) and the typed behaviours attached to them
// (132 to 139): their records in both layouts, how they find each other by
// id, copying and comparison; a behaviour's timing and run state, the part
// of the shape it animates, and its animate, flush and revert steps.
#pragma once

#include "docshare/anim/PDAnimRecords.h"
#include "docshare/anim/PDPropertyState.h"
#include "docshare/anim/PDTiming.h"
#include "docshare/object/PDArray.h"
#include "docshare/object/PDObject.h"
#include "docshare/model/PDRandomDraw.h"
#include "docshare/model/PDText.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

class CPDDocument;
class CPDAnimationBehavior;
class CPDEffect;
class CPDFormulaParser;
class CPDTimeLine;
class CPDWbPage;

struct PDMemFree {
    void operator()(void* p) const { PDFreeMem(p); }
};

// The base of the typed behaviours: the link back to their behaviour and
// the body that both layouts share. In the current layout a typed
// behaviour is a page object of its own; in the early one its body follows
// its behaviour's.
class CPDBehaviorEffect : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    ~CPDBehaviorEffect() override = default;

    void SetPDAnimationBehavior(CPDAnimationBehavior* p) { m_pCPDAnimationBehavior = p; }
    CPDAnimationBehavior* GetPDAnimationBehavior() const { return m_pCPDAnimationBehavior; }
    // The page of the behaviour's effect, else the document's current page.
    CPDWbPage* GetOwnPage() const;

    // A copy with the same owner, document and record; null when memory
    // runs out.
    virtual CPDBehaviorEffect* Clone() const = 0;
    // The body; false, with the record unchanged, when it passes the end.
    virtual bool ReadBody(PDBodyIn& in, bool bEarly) = 0;
    virtual void WriteBody(CPDArchive& ar, bool bEarly) = 0;

    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

protected:
    CPDBehaviorEffect(uint16_t nObjectType, CPDAnimationBehavior* pOwner);
    // Width of the object-size field of the current header.
    virtual uint8_t HeaderSizeWidth() const { return 1; }
    // Gives the clone the document and the owner.
    CPDBehaviorEffect* Adopted(CPDBehaviorEffect* pClone) const;

    CPDAnimationBehavior* m_pCPDAnimationBehavior = nullptr;
};

// Field readers, writers, comparisons and size estimates of the plain
// typed records.
namespace pdanim {
void ReadRecord(PDBodyIn& in, tagPDColorEffect& r);
void WriteRecord(CPDArchive& ar, const tagPDColorEffect& r);
bool RecordEqual(const tagPDColorEffect& a, const tagPDColorEffect& b);
DWORD RecordEstimate(const tagPDColorEffect& r);
void ReadRecord(PDBodyIn& in, tagPDScaleEffect& r);
void WriteRecord(CPDArchive& ar, const tagPDScaleEffect& r);
bool RecordEqual(const tagPDScaleEffect& a, const tagPDScaleEffect& b);
DWORD RecordEstimate(const tagPDScaleEffect& r);
void ReadRecord(PDBodyIn& in, tagPDRotationEffect& r);
void WriteRecord(CPDArchive& ar, const tagPDRotationEffect& r);
bool RecordEqual(const tagPDRotationEffect& a, const tagPDRotationEffect& b);
DWORD RecordEstimate(const tagPDRotationEffect& r);
void ReadRecord(PDBodyIn& in, tagPDCommandEffect& r);
void WriteRecord(CPDArchive& ar, const tagPDCommandEffect& r);
bool RecordEqual(const tagPDCommandEffect& a, const tagPDCommandEffect& b);
DWORD RecordEstimate(const tagPDCommandEffect& r);
void ReadRecord(PDBodyIn& in, tagPDFilterEffect& r);
void WriteRecord(CPDArchive& ar, const tagPDFilterEffect& r);
bool RecordEqual(const tagPDFilterEffect& a, const tagPDFilterEffect& b);
DWORD RecordEstimate(const tagPDFilterEffect& r);
void ReadRecord(PDBodyIn& in, tagPDSetEffect& r);
void WriteRecord(CPDArchive& ar, const tagPDSetEffect& r);
bool RecordEqual(const tagPDSetEffect& a, const tagPDSetEffect& b);
DWORD RecordEstimate(const tagPDSetEffect& r);
}  // namespace pdanim

// A typed behaviour whose body is its record alone; equal records compare
// equal within one object type.
template <typename Record, uint16_t kObjectType>
class CPDRecordEffect : public CPDBehaviorEffect {
public:
    DWORD GetSerializeSize() override { return pdanim::RecordEstimate(m_struRecord); }
    bool Compare(CPDObject* pObject) override
    {
        auto* pOther = dynamic_cast<CPDRecordEffect*>(pObject);
        return pOther && pOther->GetObjectType() == GetObjectType() &&
               pdanim::RecordEqual(m_struRecord, pOther->m_struRecord);
    }
    bool ReadBody(PDBodyIn& in, bool) override { return ReadCoreData_Early(in); }
    void WriteBody(CPDArchive& ar, bool) override { WriteCoreData_Early(ar); }
    // The record's fields, the same in both layouts; false, with the record
    // unchanged, when they pass the end.
    bool ReadCoreData_Early(PDBodyIn& in)
    {
        Record r = m_struRecord;
        pdanim::ReadRecord(in, r);
        if (!in.Ok())
            return false;
        m_struRecord = r;
        return true;
    }
    void WriteCoreData_Early(CPDArchive& ar) { pdanim::WriteRecord(ar, m_struRecord); }

protected:
    explicit CPDRecordEffect(CPDAnimationBehavior* pOwner) : CPDBehaviorEffect(kObjectType, pOwner) {}
    template <typename Derived>
    CPDBehaviorEffect* CloneAs() const
    {
        auto* p = new (std::nothrow) Derived(m_pCPDAnimationBehavior);
        if (p)
            p->m_struRecord = m_struRecord;
        return Adopted(p);
    }

    Record m_struRecord = {};
};

class CPDColorEffect : public CPDRecordEffect<tagPDColorEffect, PD_OBJ_COLOR> {
public:
    explicit CPDColorEffect(CPDAnimationBehavior* pOwner = nullptr) : CPDRecordEffect(pOwner) {}
    ~CPDColorEffect() override;
    CPDColorEffect(const CPDColorEffect&) = delete;
    CPDColorEffect& operator=(const CPDColorEffect&) = delete;
    void SetPDColorEffectStru(const tagPDColorEffect& r) { m_struRecord = r; }
    const tagPDColorEffect& GetPDColorEffectStru() const { return m_struRecord; }
    CPDBehaviorEffect* Clone() const override;
    // One step: -1.0 exactly reverts; the redrawn area goes to the timeline.
    // 0 without a target.
    uint8_t Animate(float fPercent, CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject);
    void Forward(float fPercent, PDAnimObject* pAnimObject);
    void Backup(PDAnimObject* pAnimObject);
    void Revert(PDAnimObject* pAnimObject);

private:
    // The target's colours of the slots before the first step (owned).
    PDColor* m_pstruPreColors = nullptr;
    uint32_t m_nPreColorsCount = 0;
    uint8_t m_bIsBackuped = 0;
};

class CPDScaleEffect : public CPDRecordEffect<tagPDScaleEffect, PD_OBJ_SCALE> {
public:
    explicit CPDScaleEffect(CPDAnimationBehavior* pOwner = nullptr) : CPDRecordEffect(pOwner) {}
    void SetPDScaleEffectStru(const tagPDScaleEffect& r) { m_struRecord = r; }
    const tagPDScaleEffect& GetPDScaleEffectStru() const { return m_struRecord; }
    CPDBehaviorEffect* Clone() const override;
    // One step: -1.0 exactly reverts; the redrawn area goes to the timeline.
    // 0 without a target.
    uint8_t Animate(float fPercent, CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject);
    void Forward(float fPercent, PDAnimObject* pAnimObject);
    void Backup(PDAnimObject* pAnimObject);
    void Revert(PDAnimObject* pAnimObject);

private:
    PDSize m_struPreSize = {};
    uint8_t m_bIsBackuped = 0;
};

class CPDRotationEffect : public CPDRecordEffect<tagPDRotationEffect, PD_OBJ_ROTATION> {
public:
    explicit CPDRotationEffect(CPDAnimationBehavior* pOwner = nullptr) : CPDRecordEffect(pOwner) {}
    void SetPDRotationEffectStru(const tagPDRotationEffect& r) { m_struRecord = r; }
    const tagPDRotationEffect& GetPDRotationEffectStru() const { return m_struRecord; }
    CPDBehaviorEffect* Clone() const override;
    // One step: -1.0 exactly reverts; the redrawn area goes to the timeline.
    // 0 without a target.
    uint8_t Animate(float fPercent, CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject);
    void Forward(float fPercent, PDAnimObject* pAnimObject);
    void Backup(PDAnimObject* pAnimObject);
    void Revert(PDAnimObject* pAnimObject);

private:
    // The target's rotation relative to its original one before the first
    // step, tenths of a degree.
    int16_t m_nPreRotation = 0;
    uint8_t m_bIsBackuped = 0;
};

class CPDCommandEffect : public CPDRecordEffect<tagPDCommandEffect, PD_OBJ_COMMAND> {
public:
    explicit CPDCommandEffect(CPDAnimationBehavior* pOwner = nullptr) : CPDRecordEffect(pOwner) {}
    void SetPDCommandEffectStru(const tagPDCommandEffect& r) { m_struRecord = r; }
    const tagPDCommandEffect& GetPDCommandEffectStru() const { return m_struRecord; }
    CPDBehaviorEffect* Clone() const override;
    // Type 127 redraws the target without changing it; 1 always.
    uint8_t Animate(float fPercent, CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject);
    // A command changes nothing of the target: nothing to step, save or put back.
    void Forward(float, PDAnimObject*) {}
    void Backup(PDAnimObject*) {}
    void Revert(PDAnimObject*) {}
};

class CPDFilterEffect : public CPDRecordEffect<tagPDFilterEffect, PD_OBJ_FILTER> {
public:
    explicit CPDFilterEffect(CPDAnimationBehavior* pOwner = nullptr) : CPDRecordEffect(pOwner) {}
    ~CPDFilterEffect() override;
    CPDFilterEffect(const CPDFilterEffect&) = delete;
    CPDFilterEffect& operator=(const CPDFilterEffect&) = delete;
    void SetPDFilterEffectStru(const tagPDFilterEffect& r) { m_struRecord = r; }
    const tagPDFilterEffect& GetPDFilterEffectStru() const { return m_struRecord; }
    CPDBehaviorEffect* Clone() const override;

    // Mask functions: the mask of the progress drawn into a cleared one-bit
    // mask of W x H pixels (rows of nLineBytes bytes, most significant bit
    // first, H + 2 rows). 1 when drawn (or nothing to draw), 0 when memory
    // ran short or the rows do not fit the mask.
    uint8_t Pixelate(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                     float fPercent);
    uint8_t Image(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes, float fPercent)
    {
        return Pixelate(nMaskWidth, nMaskHeight, pMaskBits, nLineBytes, fPercent);
    }
    uint8_t Fade(uint16_t, uint16_t, uint8_t*, uint32_t, float) { return 1; }
    // Sub-kind 7 cuts the shape out of a full mask, 8 adds it.
    uint8_t Circle(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes, float fPercent);
    uint8_t Diamond(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                    float fPercent);
    // Six strips, sub-kind 5 horizontal, 6 vertical; an exit effect fills
    // each from its far side. 0 without an owning effect.
    uint8_t Blinds(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes, float fPercent);
    // Square cells of about 1/2048 of the mask, shown in random order.
    uint8_t Dissolve(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                     float fPercent);
    // Whole rows (sub-kind 5) or columns (6) in random order.
    uint8_t RandomBar(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                      float fPercent);
    // A grid whose alternate rows (sub-kind 9, across) or columns (25,
    // down) are offset by half a cell; 0 without an owning effect.
    uint8_t CheckerBoard(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                         float fPercent);
    // The transitions: wipe (sub-kinds 23 to 26), slide (10 to 13),
    // stretch (9 to 13), barn doors (1 to 4), box (7, 8), plus (7, 8), wedge,
    // strips (14 to 17, the corner also by Reveal; 0 for an empty mask) and
    // wheels of 1, 2, 3, 4 and 8 spokes (18 to 22). Widths count over the
    // padded row; some write the first spare row.
    uint8_t Wipe(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes, float fPercent);
    uint8_t Slide(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes, float fPercent);
    uint8_t Stretch(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                    float fPercent);
    uint8_t Barn(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes, float fPercent);
    uint8_t Box(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes, float fPercent);
    uint8_t Plus(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes, float fPercent);
    uint8_t Wedge(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes, float fPercent);
    uint8_t Strips(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                   float fPercent);
    uint8_t Wheel(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes, float fPercent);
    // Bit runs of nBits bits (nothing for 0): SetMemory sets (bSet) or
    // clears them from the first bit of p on; SetMemoryByte sets them from
    // the first bit of p on (bForward) or so that they end just before p.
    static void SetMemory(uint32_t nBits, uint8_t* p, uint8_t bSet);
    static void SetMemoryByte(uint32_t nBits, uint8_t* p, uint8_t bForward);
    // The mask function of the filter's kind; an unknown kind draws
    // nothing and answers 1.
    uint8_t DrawMask(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                     float fPercent);

    // One step: the fade kind sets the target's opacity, the others build
    // the mask of the progress into the target's mask (made on first use,
    // released at 1.0); -1.0 exactly reverts. The target's drawing
    // rectangle after the step goes to the timeline. 0 without a target.
    uint8_t Animate(PDGraphicContext* pGC, float fPercent, CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject);
    void Forward(PDGraphicContext* pGC, float fPercent, PDAnimObject* pAnimObject);
    // Cells the random masks have shown in this run.
    uint32_t GetFillFlagCount() const { return m_nFlagTotalNum; }

    // Saves the target's mask (the fade kind: its opacity) once; puts it
    // back, or removes the mask when there was none.
    void Backup(PDAnimObject* pAnimObject);
    void Revert(PDAnimObject* pAnimObject);

private:
    // The target's mask before the first step; for the fade kind the
    // width holds the opacity x 1000.
    uint16_t m_nPreMaskWidth = 0;
    uint16_t m_nPreMaskHeight = 0;
    // Owned; (height + 2) x row bytes of the saved size.
    uint8_t* m_pPreMaskBits = nullptr;
    uint8_t m_bIsBackuped = 0;

    // Per cell of a random mask (owned, m_nFlagTotalNum of them): shown
    // already in this run.
    uint8_t* m_pFillFlag = nullptr;
    uint32_t m_nFlagTotalNum = 0;
    void FreeFillFlags();
    void FreePreMaskBits();
    // The random masks' draws of this run, seeded as it starts by the page
    // as the recording shows it, the effect and the run's number.
    CPDRandom m_oRandom;
    uint32_t m_nRuns = 0;

    uint8_t Ellipse(uint16_t nMaskWidth, uint16_t nMaskHeight, uint8_t* pMaskBits, uint32_t nLineBytes,
                    float fPercent, bool bDiamond);
    // Keeps the flags of a run of nCells cells (dropped at progress 0 or
    // another cell count; a new run seeds its draws); false when memory
    // runs out.
    bool PrepareFillFlags(uint32_t nCells, float fPercent);
    // Draws the shown cells, then new ones at random until nTarget are
    // shown; drops the flags at the end of the run.
    template <typename DrawCell>
    void FillRandomCells(uint32_t nTarget, float fPercent, DrawCell drawCell);
};

class CPDSetEffect : public CPDRecordEffect<tagPDSetEffect, PD_OBJ_SET> {
public:
    explicit CPDSetEffect(CPDAnimationBehavior* pOwner = nullptr) : CPDRecordEffect(pOwner) {}
    ~CPDSetEffect() override
    {
        PDFreeFormulaParser(m_pCPDFormulaParser);
        Saved().Free();
    }
    CPDSetEffect(const CPDSetEffect&) = delete;
    CPDSetEffect& operator=(const CPDSetEffect&) = delete;
    void SetPDSetEffectStru(const tagPDSetEffect& r) { m_struRecord = r; }
    const tagPDSetEffect& GetPDSetEffectStru() const { return m_struRecord; }
    // The text of a formula or string To, from the page's string objects.
    const char* GetToString();
    CPDBehaviorEffect* Clone() const override;

    // To in the property's unit (formulas on the target's geometry); 0
    // without a target.
    float ConvertPDVariantToFloat(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect,
                                  PDAnimObject* pAnimObject)
    {
        return Formula().ToFloat(v, lpszString, pSlideRect, pAnimObject);
    }
    int32_t ConvertPDVariantToLong(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect,
                                   PDAnimObject* pAnimObject)
    {
        return Formula().ToLong(v, lpszString, pSlideRect, pAnimObject);
    }
    // The unit the property's numbers count in on the slide (1 without it).
    float GetBaseUnitFromSetEffect(const tagPDRect* pSlideRect) { return Formula().BaseUnit(pSlideRect); }
    uint16_t ConvertPDVariantToWord(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect,
                                    PDAnimObject* pAnimObject)
    {
        return Formula().ToWord(v, lpszString, pSlideRect, pAnimObject);
    }
    uint8_t ConvertPDVariantToByte(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect,
                                   PDAnimObject* pAnimObject)
    {
        return Formula().ToByte(v, lpszString, pSlideRect, pAnimObject);
    }
    uint8_t ConvertPDVariantToBool(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect,
                                   PDAnimObject* pAnimObject)
    {
        return Formula().ToBool(v, lpszString, pSlideRect, pAnimObject);
    }
    // One step: saves the property before the first, applies To, -1.0
    // exactly restores it; the union of the target's drawing rectangles
    // before and after goes to the timeline. 0 without a target.
    uint8_t Animate(float fPercent, const tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine,
                    PDAnimObject* pAnimObject);
    void Forward(float fPercent, const tagPDRect* pBackgroundRect, PDAnimObject* pAnimObject);
    void Backup(PDAnimObject* pAnimObject);
    void Revert(PDAnimObject* pAnimObject);
    // What Backup saved: the variants and their count; whether saved.
    const tagPDVariant* GetPreProperties(uint32_t& nCount) const
    {
        nCount = m_nPropertiesCount;
        return m_pstruPreProperties;
    }
    uint8_t IsBackuped() const { return m_bIsBackuped; }

private:
    CPDPropertyFormula Formula() { return CPDPropertyFormula(m_pCPDFormulaParser, m_struRecord.Property); }
    CPDSavedProperty Saved()
    {
        return CPDSavedProperty(m_pstruPreProperties, m_nPropertiesCount, m_nCoupleCoord, m_bIsBackuped);
    }

    CPDIDObject* m_pToString = nullptr;
    // Owned; made on first need.
    CPDFormulaParser* m_pCPDFormulaParser = nullptr;
    // Saved by Backup, put back and freed by Revert: owned PDAllocMem
    // variants, the other half of a two-part value.
    tagPDVariant* m_pstruPreProperties = nullptr;
    uint32_t m_nPropertiesCount = 0;
    int32_t m_nCoupleCoord = 0;
    uint8_t m_bIsBackuped = 0;
};

class CPDMotionEffect;

// The path of a motion behaviour: its point count, then the points (x, y
// i16 each) and one segment kind byte per point, which the motion
// behaviour holds. Nested with a 4-byte size field in the current layout.
class CPDMotionPath : public CPDFormatPart {
public:
    explicit CPDMotionPath(CPDMotionEffect& oMotionEffect) : m_oMotionEffect(oMotionEffect) {}
    void WriteCore(CPDArchive& ar) override { WriteCoreData_Early(ar); }
    void ReadCore(PDBodyIn& in) override { ReadCoreData_Early(in); }
    // The count, points and kinds, the same in both layouts; false when the
    // count passes the end (no path is then held).
    bool ReadCoreData_Early(PDBodyIn& in);
    void WriteCoreData_Early(CPDArchive& ar);

    CPDMotionEffect& m_oMotionEffect;

protected:
    uint8_t HeaderSizeWidth() const override { return 4; }
};

class CPDMotionEffect : public CPDBehaviorEffect {
public:
    explicit CPDMotionEffect(CPDAnimationBehavior* pOwner = nullptr);
    ~CPDMotionEffect() override = default;

    void SetPDMotionEffectStru(const tagPDMotionEffect& r) { m_struPDMotionEffect = r; }
    const tagPDMotionEffect& GetPDMotionEffectStru() const { return m_struPDMotionEffect; }
    // Takes the buffers (from PDAllocMem; either may be null) in place of
    // the held ones; sizes are in bytes (4 per point, 1 per kind).
    void SetPathData(tagPDPoint16* pPoints, DWORD nPointsSize, uint8_t* pKinds, DWORD nKindsSize);
    const tagPDPoint16* GetPathPointData() const { return m_pPathPointData.get(); }
    DWORD GetPathPointDataSize() const { return m_nPathPointDataSize; }
    const uint8_t* GetPathSegmentTypeData() const { return m_pPathSegmentTypeData.get(); }
    DWORD GetPathSegmentTypeDataSize() const { return m_nPathSegmentTypeDataSize; }

    DWORD GetSerializeSize() override { return 38 + 5 * DWORD(m_struPDMotionEffect.Path.PointNum); }
    bool IntializeIDObject(CPDDoc& oDoc) override;
    CPDBehaviorEffect* Clone() const override;
    bool ReadBody(PDBodyIn& in, bool bEarly) override;
    void WriteBody(CPDArchive& ar, bool bEarly) override;
    // The by, from and to fields, the same in both layouts; false, with the
    // record unchanged, when they pass the end.
    bool ReadCoreData_Early(PDBodyIn& in);
    void WriteCoreData_Early(CPDArchive& ar);

    // One step of the move: -1.0 exactly puts the target back. The union of
    // the target's drawing rectangles before and after goes to the timeline.
    // 0 without a target.
    uint8_t Animate(float fPercent, const tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine,
                    PDAnimObject* pAnimObject);
    // Places the target for the progress: on the path, or the by offset from
    // the saved position, or between from and to (1/10000 of the slide).
    void Forward(float fPercent, const tagPDRect* pBackgroundRect, PDAnimObject* pAnimObject);
    void Backup(PDAnimObject* pAnimObject);
    void Revert(PDAnimObject* pAnimObject);
    // The path as straight segments; 0 for no path or when memory runs out.
    uint8_t FitPathToPolyline();
    // The point at the progress along the flattened path.
    PDPoint PointOnPolyline(float fPercent) const;
    const std::vector<PDPoint16>& GetPolyline() const { return m_aPolyline; }
    float GetPolylineLength() const { return m_fPolylineLength; }

protected:
    uint8_t HeaderSizeWidth() const override { return 4; }

private:
    friend class CPDMotionPath;

    // The flattened path, its segment lengths and their sum.
    std::vector<PDPoint16> m_aPolyline;
    std::vector<float> m_aPolylineSegmentLength;
    float m_fPolylineLength = 0.0f;
    // The target's position before the first step.
    PDPoint m_struPrePosition = {};
    uint8_t m_bIsBackuped = 0;

    tagPDMotionEffect m_struPDMotionEffect = {};
    CPDMotionPath m_oMotionPath{*this};
    std::unique_ptr<tagPDPoint16, PDMemFree> m_pPathPointData;
    DWORD m_nPathPointDataSize = 0;
    std::unique_ptr<uint8_t, PDMemFree> m_pPathSegmentTypeData;
    DWORD m_nPathSegmentTypeDataSize = 0;
};

class CPDPropertyEffect;

// One key point of a property behaviour, nested in its record.
class CPDAnimationPoint : public CPDFormatPart {
public:
    explicit CPDAnimationPoint(CPDPropertyEffect* pOwner = nullptr) : m_pCPDPropertyEffect(pOwner) {}

    void SetPDAnimationPointStru(const tagPDAnimationPoint& r) { m_struPDAnimationPoint = r; }
    const tagPDAnimationPoint& GetPDAnimationPointStru() const { return m_struPDAnimationPoint; }
    void SetPDPropertyEffect(CPDPropertyEffect* p) { m_pCPDPropertyEffect = p; }
    CPDPropertyEffect* GetPDPropertyEffect() const { return m_pCPDPropertyEffect; }
    DWORD GetSerializeSize() override { return 18 + sizeofPDVariant(m_struPDAnimationPoint.Value); }
    // The formula's text; null for Formula 0 or 0xFFFFFFFF or no such string.
    const char* GetFormula();
    // The text of a formula Value; null otherwise.
    const char* GetValueString();
    CPDAnimationPoint* Clone() const;

    void WriteCore(CPDArchive& ar) override { WriteCoreData_Early(ar); }
    void ReadCore(PDBodyIn& in) override { ReadCoreData_Early(in); }
    // The time, value and formula, the same in both layouts; false, with
    // the record unchanged, when they pass the end.
    bool ReadCoreData_Early(PDBodyIn& in);
    void WriteCoreData_Early(CPDArchive& ar);

private:
    CPDWbPage* GetOwnPage() const;

    tagPDAnimationPoint m_struPDAnimationPoint = {};
    CPDPropertyEffect* m_pCPDPropertyEffect;
    CPDIDObject* m_pFormulaString = nullptr;
    CPDIDObject* m_pValueString = nullptr;
};

class CPDPropertyEffect : public CPDBehaviorEffect {
public:
    explicit CPDPropertyEffect(CPDAnimationBehavior* pOwner = nullptr);
    ~CPDPropertyEffect() override;
    CPDPropertyEffect(const CPDPropertyEffect&) = delete;
    CPDPropertyEffect& operator=(const CPDPropertyEffect&) = delete;

    void SetPDPropertyEffectStru(const tagPDPropertyEffect& r) { m_struPDPropertyEffect = r; }
    const tagPDPropertyEffect& GetPDPropertyEffectStru() const { return m_struPDPropertyEffect; }
    // Appends a point the behaviour then owns; PointsNum stays as it is.
    bool AddAnimationPoint(CPDAnimationPoint* pPoint);
    // Any index below the count reaches its point.
    CPDAnimationPoint* GetAnimationPointAt(uint16_t nIndex) const;
    int GetAnimationPointCount() const { return m_aAnimationPoints.GetCount(); }
    const char* GetFromString();
    const char* GetToString();

    // A value as a number of the property's unit: formulas (kind 4 with its
    // text) evaluated on the target's geometry with the parser's current
    // variable; 0 without a target.
    float ConvertPDVariantToFloat(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect,
                                  PDAnimObject* pAnimObject);
    int32_t ConvertPDVariantToLong(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect,
                                   PDAnimObject* pAnimObject);
    uint16_t ConvertPDVariantToWord(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect,
                                    PDAnimObject* pAnimObject);
    uint8_t ConvertPDVariantToByte(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect,
                                   PDAnimObject* pAnimObject);
    uint8_t ConvertPDVariantToBool(const tagPDVariant& v, const char* lpszString, const tagPDRect* pSlideRect,
                                   PDAnimObject* pAnimObject);
    // The value word read as a signed integer; the variant is not changed.
    uint32_t ConvertPDVariantToStringID(const tagPDVariant& v, const tagPDRect* pSlideRect, PDAnimObject* pAnimObject);
    // The unit the property's numbers count in on the slide (1 without it).
    float GetBaseUnitFromPropertyEffect(const tagPDRect* pSlideRect);
    // The formula with the progress as its variable.
    float ParseFormula(const char* lpszFormula, float fPercent, const tagPDRect* pSlideRect, PDAnimObject* pAnimObject);
    // Eases the progress (50 % acceleration and deceleration, whole percents).
    static void SmoothPoints(float& fPercent);
    // The string id or colour of the key points at the progress.
    // (The slide's rectangle and the target are not needed for these.)
    uint32_t LocateStringIDPointAtAnimationPoints(float fPercent, const tagPDRect* pSlideRect, uint8_t bSmooth,
                                                  PDAnimObject* pAnimObject);
    PDColor LocateColorPointAtAnimationPoints(float fPercent, const tagPDRect* pSlideRect, uint8_t bSmooth,
                                              PDAnimObject* pAnimObject);
    // Colour and font-name properties: 1 when applied, 0 without a target
    // (the background's rectangle is not needed for these).
    uint8_t AnimColor(float fPercent, const tagPDRect*, PDAnimObject* p) { return AnimColorSlots(fPercent, 0x3F, p); }
    uint8_t AnimTextFontColor(float fPercent, const tagPDRect*, PDAnimObject* p)
    {
        return AnimColorSlots(fPercent, 0x430, p);
    }
    uint8_t AnimTextBulletColor(float fPercent, const tagPDRect*, PDAnimObject* p)
    {
        return AnimColorSlots(fPercent, 0x420, p);
    }
    uint8_t AnimShapeFillColor(float fPercent, const tagPDRect*, PDAnimObject* p)
    {
        return AnimColorSlots(fPercent, 0x440, p);
    }
    uint8_t AnimShapeFillBackColor(float fPercent, const tagPDRect*, PDAnimObject* p)
    {
        return AnimColorSlots(fPercent, 0x480, p);
    }
    uint8_t AnimShapeLineColor(float fPercent, const tagPDRect*, PDAnimObject* p)
    {
        return AnimColorSlots(fPercent, 0x500, p);
    }
    uint8_t AnimTextFontName(float fPercent, const tagPDRect*, PDAnimObject* p) { return AnimFontName(fPercent, 0, p); }
    uint8_t AnimTextBulletFontName(float fPercent, const tagPDRect*, PDAnimObject* p)
    {
        return AnimFontName(fPercent, 1, p);
    }
    // The shadow's colour, as the other colour properties.
    uint8_t AnimShapeShadowColor(float fPercent, const tagPDRect* pBackgroundRect, PDAnimObject* pAnimObject);

    // The number and the on/off value of the key points at the progress
    // (formulas of the points with the progress as their variable).
    float LocateFloatPointAtAnimationPoints(float fPercent, const tagPDRect* pSlideRect, uint8_t bSmooth,
                                            PDAnimObject* pAnimObject);
    uint8_t LocateBoolPointAtAnimationPoints(float fPercent, const tagPDRect* pSlideRect, uint8_t bSmooth,
                                             PDAnimObject* pAnimObject);
    // One step: saves the property before the first, applies the value of
    // the progress, -1.0 exactly restores it; the union of the target's
    // drawing rectangles before and after goes to the timeline. 0 without a
    // target.
    uint8_t Animate(float fPercent, const tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine,
                    PDAnimObject* pAnimObject);
    // The value of the progress applied to the property; other codes do
    // nothing.
    void Forward(float fPercent, const tagPDRect* pBackgroundRect, PDAnimObject* pAnimObject);
    void Backup(PDAnimObject* pAnimObject);
    void Revert(PDAnimObject* pAnimObject);
    // What Backup saved: the variants and their count; whether saved.
    const tagPDVariant* GetPreProperties(uint32_t& nCount) const
    {
        nCount = m_nPropertiesCount;
        return m_pstruPreProperties;
    }
    uint8_t IsBackuped() const { return m_bIsBackuped; }

    DWORD GetSerializeSize() override;
    bool IntializeIDObject(CPDDoc& oDoc) override;
    CPDBehaviorEffect* Clone() const override;
    bool ReadBody(PDBodyIn& in, bool bEarly) override;
    void WriteBody(CPDArchive& ar, bool bEarly) override;
    // The property, from, to and smooth fields, the same in both layouts
    // (the point count and points follow them); false, with the record
    // unchanged, when they pass the end.
    bool ReadCoreData_Early(PDBodyIn& in);
    void WriteCoreData_Early(CPDArchive& ar);

protected:
    uint8_t HeaderSizeWidth() const override { return 4; }

private:
    void DestroyAnimationPoints();
    uint8_t AnimColorSlots(float fPercent, uint16_t nSlots, PDAnimObject* pAnimObject);
    uint8_t AnimFontName(float fPercent, uint8_t bBullet, PDAnimObject* pAnimObject);
    // The parser, created with the target's geometry on first need; null
    // without a target or memory.
    // The value of a continuous, discrete or on/off property at the progress.
    float ContinuousValue(float fPercent, const tagPDRect* pRect, PDAnimObject* pAnimObject);
    float DiscreteValue(float fPercent, const tagPDRect* pRect, PDAnimObject* pAnimObject);
    uint8_t OnOffValue(float fPercent, const tagPDRect* pRect, PDAnimObject* pAnimObject);
    // Shadow and line on: From and To read as numbers cut to 16 bits.
    uint8_t OnOffWordValue(float fPercent, const tagPDRect* pRect, PDAnimObject* pAnimObject);
    PDColor ColorValue(float fPercent);
    // The first pair of neighbouring key points, both present, whose times
    // (percent / 100) hold the progress: the first one's index and the two
    // times; -1 when none does.
    int LocateSegment(float fPercent, float& t0, float& t1);

    CPDPropertyFormula Formula() { return CPDPropertyFormula(m_pCPDFormulaParser, m_struPDPropertyEffect.Property); }
    CPDSavedProperty Saved()
    {
        return CPDSavedProperty(m_pstruPreProperties, m_nPropertiesCount, m_nCoupleCoord, m_bIsBackuped);
    }

    // Owned; made on first need.
    CPDFormulaParser* m_pCPDFormulaParser = nullptr;
    // Saved by Backup, put back and freed by Revert: owned PDAllocMem
    // variants, the other half of a two-part value.
    tagPDVariant* m_pstruPreProperties = nullptr;
    uint32_t m_nPropertiesCount = 0;
    int32_t m_nCoupleCoord = 0;
    uint8_t m_bIsBackuped = 0;

    tagPDPropertyEffect m_struPDPropertyEffect = {};
    CPDArrayBase<CPDAnimationPoint*, 16> m_aAnimationPoints;
    CPDIDObject* m_pFromString = nullptr;
    CPDIDObject* m_pToString = nullptr;
};

// What one kind of typed behaviour does to its target at a progress from
// 0.0 to 1.0; -1.0 puts back what it changed. The engine's parts for the
// typed behaviours install one per kind.
class IPDBehaviorAnimator {
public:
    virtual ~IPDBehaviorAnimator() = default;
    virtual void Animate(CPDBehaviorEffect& oTyped, PDGraphicContext* pGC, float fPercent, tagPDRect* pBackgroundRect,
                         CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject) = 0;
};

// Drives every kind of typed behaviour through its own step (motion,
// colour, scale, rotation, property, command, filter, set): what the engine
// uses for a kind while no other animator is installed.
class CPDBehaviorStepAnimator : public IPDBehaviorAnimator {
public:
    void Animate(CPDBehaviorEffect& oTyped, PDGraphicContext* pGC, float fPercent, tagPDRect* pBackgroundRect,
                 CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject) override;
};

class CPDAnimationBehavior : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    explicit CPDAnimationBehavior(CPDEffect* pEffect = nullptr);
    ~CPDAnimationBehavior() override;

    // How each kind animates (1 to 8); null for the engine's own steps
    // (CPDBehaviorStepAnimator).
    static void SetAnimator(uint8_t nType, IPDBehaviorAnimator* pAnimator);

    void SetPDAnimationBehaviorStru(const tagPDAnimationBehavior& r) { m_struPDAnimationBehavior = r; }
    const tagPDAnimationBehavior& GetPDAnimationBehaviorStru() const { return m_struPDAnimationBehavior; }
    void SetPDEffect(CPDEffect* p) { m_pCPDEffect = p; }
    CPDEffect* GetPDEffect() const { return m_pCPDEffect; }
    // Attaches a typed behaviour, which the behaviour owns until it is
    // registered on the page.
    void SetBehaviorEffect(CPDBehaviorEffect* p);
    CPDBehaviorEffect* GetBehaviorEffect() const { return m_pCPDBehaviorEffect; }
    void SetAnimUnitIndex(uint32_t n) { m_nAnimUnitIndex = n; }
    uint32_t GetAnimUnitIndex() const { return m_nAnimUnitIndex; }
    void SetTriggerTick(uint32_t n) { m_nTriggerTick = n; }
    uint32_t GetTriggerTick() const { return m_nTriggerTick; }
    void DelayTriggerTick(uint32_t n) { m_nTriggerTick += n; }
    uint8_t IsInAnimating() const { return m_bIsInAnimating; }
    uint8_t IsAnimated() const { return m_bIsAnimated; }
    uint8_t IsReversing() const { return m_bIsReversing; }
    int32_t GetRepeatIndex() const { return m_nRepeatIndex; }
    void ResetTiming(const tagPDTiming& t) { m_struPDAnimationBehavior.Timing = t; }
    // With bToggle the direction is exclusive-ored with bValue, else set.
    void SetReverse(uint8_t bValue, uint8_t bToggle)
    {
        m_bIsReversing = bToggle ? uint8_t(m_bIsReversing ^ bValue) : bValue;
    }
    // The effect's page, else the document's current page.
    CPDWbPage* GetOwnPage() const;
    // A copy for text unit nUnitIndex with a fresh, unregistered copy of the
    // typed behaviour; null when memory runs out.
    CPDAnimationBehavior* Clone(uint32_t nUnitIndex) const;
    // Links the typed behaviour by its id once the page's objects exist, or
    // registers on the page the one it holds. Always true.
    bool InitializeObject(CPDDocument& oDoc);

    DWORD GetSerializeSize() override;
    bool IntializeIDObject(CPDDoc& oDoc) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;
    // The early body within its effect's; false when it passes the end or
    // names no typed behaviour.
    bool ReadEarlyBody(PDBodyIn& in);

    // Run state.
    int32_t GetOneDuration();
    int32_t GetTotalDuration();
    int32_t GetTotalRepeatCount();
    uint8_t TimerTrigAnimation(uint32_t nPersistTime);
    uint8_t TimerEndAnimation(int32_t nPersistTime, uint8_t& bHasMoreBehavior, uint8_t& bNextIsReverse);
    void ResetAnimating();
    void FinishAnimating();
    void RestoreAnimContext(uint32_t nPersistTime, uint32_t nRestoreTick);
    void InitializeVisibility(uint8_t bVisible, CPDTimeLine* pTimeLine);
    // The part of the shape this behaviour animates, resolved once.
    PDAnimObject* GetAnimObject();
    void ReleaseAnimObject();

    // One value for the typed behaviour (-1.0 reverts it); always 0.
    uint8_t Animate(PDGraphicContext* pGC, float fPercent, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine);
    uint8_t OnAnimateTimer(PDGraphicContext* pGC, uint32_t nTickCount, tagPDRect* pBackgroundRect,
                           CPDTimeLine* pTimeLine);
    // The final state the effect's whole duration leaves it in.
    void Flush(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine, int32_t nEffectDuration);
    void Revert(PDGraphicContext* pGC, tagPDRect* pBackgroundRect, CPDTimeLine* pTimeLine);
    // Where this behaviour starts within its effect's time.
    int64_t StartTime();

private:
    bool OwnsBehaviorEffect() const { return m_struPDAnimationBehavior.BehaviorEffectID == PD_ANIM_NO_ID; }
    void DropBehaviorEffect();
    // Registers the held typed behaviour on the page; the page then owns it.
    void RegisterBehaviorEffect();
    void SetTargetStatus(uint8_t nStatus, uint8_t bTrue);

    tagPDAnimationBehavior m_struPDAnimationBehavior = {};
    CPDTiming m_oTiming{m_struPDAnimationBehavior.Timing};
    CPDBehaviorEffect* m_pCPDBehaviorEffect = nullptr;
    CPDEffect* m_pCPDEffect;
    uint32_t m_nAnimUnitIndex = 0;
    std::unique_ptr<PDAnimObject> m_pPDAnimObject;
    uint32_t m_nTriggerTick = 0;
    uint8_t m_bIsInAnimating = 0;
    uint8_t m_bIsAnimated = 0;
    int32_t m_nOneDuration = PD_ANIM_NOT_COMPUTED;
    int32_t m_nTotalDuration = PD_ANIM_NOT_COMPUTED;
    int32_t m_nTotalRepeatCount = PD_ANIM_NOT_COMPUTED;
    int32_t m_nRepeatIndex = 0;
    uint8_t m_bIsReversing = 0;
};

// A new typed behaviour of a behaviour kind (1 to 8); null otherwise.
CPDBehaviorEffect* PDNewBehaviorEffect(uint8_t nType, CPDAnimationBehavior* pOwner);
// Both present and equal in all five fields.
bool IdenticalAnimObject(const PDAnimObject* p1, const PDAnimObject* p2);
