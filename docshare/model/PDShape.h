// Shapes (class code 81): the 24-byte shape core with the ids of its format
// objects resolved on the page, private format copies while dimmed, hiding
// after an animation and the display rectangle the painter redraws; and the
// seven kinds the object factory creates by shape and autoshape type, each
// with its own part of the record and its drawing through the renderer.
#pragma once

#include "docshare/format/text/PDTextBoxShape.h"
#include "docshare/model/PDAnimSelect.h"
#include "docshare/object/PDObject.h"
#include "docshare/model/PDModelContext.h"

#include <memory>
#include <vector>

class CPDFillFormat;
class CPDStrokeLineFormat;
class CPDShadowFormat;
class CPDThreeDFormat;
class CPDTextBox;
class CPDShapeGroup;
class CPDObjectTable;
class CPDParagraph;
class CPDTextUnit;
struct tagDMatrix;
struct tagPDShadowFormat;
struct tagPDFillFormat;
struct tagPDStrokeLineFormat;
struct tagPDThreeDFormat;
class CPDWbPage;

// Shape types of the record's first body byte.
constexpr uint8_t PD_SHAPE_GENERAL = 0;
constexpr uint8_t PD_SHAPE_AUTOSHAPE = 1;
constexpr uint8_t PD_SHAPE_PICTURE = 13;
constexpr uint8_t PD_SHAPE_MEDIA = 16;
// Bytes of the shape core that stands before a kind's own part.
constexpr DWORD PD_SHAPE_CORE_SIZE = 24;

// Flag bits of the shape record.
constexpr uint8_t PD_SHAPE_FLAG_SHADOW = 0x01;
constexpr uint8_t PD_SHAPE_FLAG_3D = 0x02;
// The id of a format that exists only while the page animates.
constexpr uint32_t PD_RUNTIME_FORMAT = 0xFFFFFFFE;
// Picture attributes an animation changes.
constexpr uint8_t PD_PICTURE_ATTR_CONTRAST = 1;
constexpr uint8_t PD_PICTURE_ATTR_BRIGHTNESS = 2;
constexpr uint8_t PD_PICTURE_ATTR_COLOR_TYPE = 8;
constexpr uint8_t PD_SHAPE_FLAG_HFLIP = 0x04;
constexpr uint8_t PD_SHAPE_FLAG_VFLIP = 0x08;
constexpr uint8_t PD_SHAPE_FLAG_ORG_OFFSET = 0x10;
constexpr uint8_t PD_SHAPE_FLAG_INVISIBLE = 0x20;
// A group's colour change stops at the first shape that carries it.
constexpr uint8_t PD_SHAPE_FLAG_KEEP_COLOR = 0x40;
constexpr uint8_t PD_SHAPE_FLAG_CLIP = 0x80;

struct tagPDShape {
    uint8_t ShapeType;
    uint8_t Flag;
    PDSize ShapeSize;   // twips
    int16_t Rotation;   // tenths of a degree
    uint32_t FillFormat;
    uint32_t StrokeLineFormat;
    uint32_t PDShadowOr3D;
    uint32_t TextBox;
};
typedef tagPDShape PDShape;


// Tenths of a degree in radians.
float PDRotationToWindowsRotation(int16_t nRotation);
// A stored percentage as a fraction.
float ConvertPDPercentToPPTPercent(int32_t nPercent);
// The rectangle becomes the box of its corners turned by the rotation
// (tenths of a degree) about the centre, each coordinate v + 0.5 truncated.
void PDRotateRectBounds(PDRect* pRect, int16_t nRotation, PDPoint centre);
// Turns the point about the centre by tenths of a degree, rounding half away
// from zero.
void PDTurnAbout(PDPoint* pPoint, PDPoint centre, int16_t nRotation);

class CPDShape;

// What a shape's text box asks of the shape: answered from the shape and
// from the group that holds it.
class CPDShapeTextBoxLink final : public IPDTextBoxShape {
public:
    explicit CPDShapeTextBoxLink(CPDShape* pShape) : m_pShape(pShape) {}
    CPDShapeTextBoxLink(const CPDShapeTextBoxLink&) = delete;
    CPDShapeTextBoxLink& operator=(const CPDShapeTextBoxLink&) = delete;

    bool HasShapeGroup() override;
    bool HasAnimationSettings() override;
    tagPDTextAnimation GetPDTextAnimation() override;
    uint8_t GetAfterEffect() override;
    DWORD GetCurrentAnimatingStep() override;
    DWORD GetCurrentAnimatingChildStep() override;
    bool IsAnimating() override;
    bool IsAnimatingOver() override;
    bool HasTextBoxAnimation() override;
    bool HasCompletedAllAnimatingSteps() override;
    bool IsAnimationTriggedByTimer() override;
    bool IsVisibleFrame() override;
    int32_t GetShapeRotation() override;
    tagPDPoint GetShapeCentroid() override;
    tagPDRect GetShapeRect() override;
    const tagPDShadowFormat* GetShadowFormat() override;

private:
    CPDShape* m_pShape;
};

class CPDShape : public CPDIDObject, protected CPDAnimPartState {
    friend class CPDShapeTextBoxLink;

public:
    // What the shape's text box is handed to reach the shape and its group.
    IPDTextBoxShape* GetTextBoxLink() { return &m_textBoxLink; }
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    using CPDObject::Draw;
    CPDShape();
    ~CPDShape() override;

    DWORD GetSerializeSize() override { return 44; }
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

    virtual void Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage);

    uint8_t GetShapeType() const { return m_struPDShape.ShapeType; }
    virtual uint8_t GetAutoShapeType() { return 255; }
    uint8_t GetShapeFlag() const { return m_struPDShape.Flag; }
    PDPoint GetShapePosition() const { return m_struShapePosition; }
    PDSize GetShapeSize() const { return m_struPDShape.ShapeSize; }
    int16_t GetShapeRotation() const { return m_struPDShape.Rotation; }
    uint32_t GetShapeFillID() const { return m_struPDShape.FillFormat; }
    uint32_t GetShapeStrokeLineID() const { return m_struPDShape.StrokeLineFormat; }
    uint32_t GetShapeShadowID() const { return m_struPDShape.PDShadowOr3D; }
    uint32_t GetShapeThreeDID() const { return m_struPDShape.PDShadowOr3D; }
    uint32_t GetTextBoxID() const { return m_struPDShape.TextBox; }
    void SetShapeType(uint8_t n) { m_struPDShape.ShapeType = n; }
    void SetShapeFlag(uint8_t n) { m_struPDShape.Flag = n; }
    void SetShapePosition(const PDPoint& pt) { m_struShapePosition = pt; }
    void SetShapeSize(const PDSize& sz) { m_struPDShape.ShapeSize = sz; }
    void SetShapeRotation(int16_t n) { m_struPDShape.Rotation = n; }
    void SetShapeFillID(uint32_t n) { m_struPDShape.FillFormat = n; }
    void SetShapeStrokeLineID(uint32_t n) { m_struPDShape.StrokeLineFormat = n; }
    void SetShapeShadowID(uint32_t n) { m_struPDShape.PDShadowOr3D = n; }
    void SetShapeThreeDID(uint32_t n) { m_struPDShape.PDShadowOr3D = n; }
    void SetTextBoxID(uint32_t n) { m_struPDShape.TextBox = n; }
    void SetPDShapeStru(const PDShape& rec) { m_struPDShape = rec; }
    const PDShape& GetPDShapeStru() const { return m_struPDShape; }

    CPDShapeGroup* GetShapeGroup() const { return m_pShapeGroup; }
    void SetShapeGroup(CPDShapeGroup* pGroup) { m_pShapeGroup = pGroup; }

    bool IsShapeGeneralClip() const;
    void SetShapeGeneralClip();

    virtual void Dim(PDColor crDimColor);
    virtual void UnDim();
    void SetShapeCentroid(PDPoint pt) { m_struCentroid = pt; }
    PDPoint GetShapeCentroid() const { return m_struCentroid; }
    bool IsVisibleFrame();

    bool HasFillFormat() const { return m_struPDShape.FillFormat != PD_NO_OBJECT; }
    bool HasStrokeLineFormat() const { return m_struPDShape.StrokeLineFormat != PD_NO_OBJECT; }
    bool HasShadowFormat() const
    {
        return m_struPDShape.PDShadowOr3D != PD_NO_OBJECT && (m_struPDShape.Flag & PD_SHAPE_FLAG_SHADOW);
    }
    bool HasThreeDFormat() const
    {
        return m_struPDShape.PDShadowOr3D != PD_NO_OBJECT && (m_struPDShape.Flag & PD_SHAPE_FLAG_3D);
    }
    bool HasTextBox() const { return m_struPDShape.TextBox != PD_NO_OBJECT; }

    virtual void DrawTextBox(PDGraphicContext* pGC, CPDWbPage* pPage);

    CPDFillFormat* GetCPDFillFormat(CPDWbPage* pPage);
    CPDFillFormat* GetCPDFillFormatOrg(CPDWbPage* pPage);
    CPDStrokeLineFormat* GetCPDStrokeLineFormat(CPDWbPage* pPage);
    CPDStrokeLineFormat* GetCPDStrokeLineFormatOrg(CPDWbPage* pPage);
    CPDShadowFormat* GetCPDShadowFormat(CPDWbPage* pPage);
    CPDShadowFormat* GetCPDShadowFormatOrg(CPDWbPage* pPage);
    CPDThreeDFormat* GetCPDThreeDFormat(CPDWbPage* pPage);
    CPDThreeDFormat* GetCPDThreeDFormatOrg(CPDWbPage* pPage);
    CPDTextBox* GetCPDTextBox(CPDWbPage* pPage);

    // Display bounds: computed once, while m_struDisplayBoundRect is empty.
    void SetDisplayBoundRect();
    virtual PDRect GetDisplayBoundRect();
    PDRect GetShapeDisplayBoundRect();
    void InflateDisplayBoundRect(PDRect* pRect);
    virtual void InflateByRotation(PDRect* pRect);
    virtual void InflateByLineFormat(PDRect* pRect);
    virtual void InflateByShadowFormat(PDRect* pRect);
    virtual void InflateByThreeDFormat(PDRect* pRect);

    void Hide();
    void UnHide();
    bool IsDimed() const { return m_bIsDimed != 0; }
    bool IsHidden() const { return m_bIsHidden != 0; }

    // Grows the rectangle by 90 twips on every side, upside-down axes too,
    // and normalises it.
    virtual void InflateByError(PDRect* pRect);
    // Takes the current geometry as the saved one anew.
    void ResaveProperties()
    {
        m_bIsPropertiesSaved = 0;
        SaveProperties();
    }
    void SetOrgPosition(PDPoint pt) { m_struOrgPosition = pt; }
    void SetOrgSize(PDSize sz) { m_struOrgSize = sz; }
    bool IsPropertiesSaved() const { return m_bIsPropertiesSaved != 0; }
    // Set by the animation engine: the next draw turns about m_struCentroid.
    void SetCustomDraw(uint8_t b) { m_bIsCustomDraw = b; }
    uint8_t GetCustomDraw() const { return m_bIsCustomDraw; }

    // The operations the animation engine drives, in their slot order; the
    // model's own forms follow the group's reference frame and redraw the
    // display rectangle. The status, mask, opacity and skew operations act
    // on the shape itself (the group decides which parts a target
    // reaches).
    virtual void SetVisibility(uint8_t bVisible, PDAnimObject* pAnimObject);
    virtual bool GetVisibility(PDAnimObject* pAnimObject);
    // The bounds of the rectangle turned about the centre; whole turns leave
    // it as it is.
    virtual void InflateByRotationXP(PDRect* pRect, int16_t nRotation, PDPoint& struCentroid);
    virtual PDRect GetCurDrawingRectXP(uint8_t bWithSkew);
    virtual PDRect GetOrgDrawingRectXP();
    virtual PDRect GetCurDrawingRectWithOrgRotation();
    // Draws the shape for a frame of a slide animation where its own fields
    // say (the point is not used): crude in its original state (placement
    // and formats of before any animation), otherwise in its live state
    // when visible. A width or height of 0 draws nothing.
    virtual void DrawXP(PDGraphicContext* pGC, PDPoint pt, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage);
    virtual PDColor GetTransparencyColor(PDGraphicContext* pGC, PDAnimObject* pAnimObject);
    // What the animation engine keeps of a shape before it animates it.
    virtual void SaveProperties();
    virtual void RestoreProperties();
    virtual void SetAnimStatus(uint8_t nAnimStatus, uint8_t bTrue, PDAnimObject* pAnimObject);
    virtual uint8_t GetAnimStatus(uint8_t nAnimStatus, PDAnimObject* pAnimObject);
    virtual uint8_t GetAnimStatus(PDAnimObject* pAnimObject);
    // Sized from the original drawing rectangle in device pixels; a shape
    // that has bits keeps them.
    virtual void InitializeDrawingMask(PDGraphicContext* pGC, uint8_t bReveal, PDAnimObject* pAnimObject);
    virtual void UninitializeDrawingMask(PDAnimObject* pAnimObject);
    virtual void SetDrawingMask(PDDrawingMask& struDrawingMask, PDAnimObject* pAnimObject);
    virtual PDDrawingMask GetDrawingMask(PDAnimObject* pAnimObject);
    virtual void ResetOpacity(float fOpacity, PDAnimObject* pAnimObject);
    virtual float GetOpacity(PDAnimObject* pAnimObject);
    virtual void ResetSkew(int16_t nSkewX, int16_t nSkewY, PDAnimObject* pAnimObject);
    // The shape's two skew values, horizontal then vertical.
    virtual int16_t* GetSkew(PDAnimObject* pAnimObject);
    virtual void Offset(long nXOffset, long nYOffset, PDAnimObject* pAnimObject);
    // The saved placement (saving first); a shape outside a group never
    // saves, so it answers with what its original fields hold.
    virtual PDPoint GetOrgPosition()
    {
        SaveProperties();
        return m_struOrgPosition;
    }
    virtual PDPoint GetOrgRefPosition();
    virtual PDPoint GetCurRefPosition();
    virtual void Scale(float fXFactor, float fYFactor, PDAnimObject* pAnimObject);
    // Scaling follows into private copies: the line's weight, the fill as
    // it is.
    virtual void ScaleLine(float fXFactor, float fYFactor);
    virtual void ScaleFill(float fXFactor, float fYFactor);
    virtual PDSize GetOrgSize()
    {
        SaveProperties();
        return m_struOrgSize;
    }
    virtual PDSize GetOrgRefSize();
    virtual PDSize GetCurRefSize();
    virtual void Rotate(int16_t nRotatedDegree, PDAnimObject* pAnimObject);
    virtual int16_t GetOrgRotation()
    {
        SaveProperties();
        return m_nOrgRotation;
    }
    virtual int16_t GetOrgRefRotation();
    virtual int16_t GetCurRefRotation();
    virtual PDPoint GetOrgAnimCenter();
    virtual PDPoint GetCurAnimCenter();
    // The anchor of the shape's placement for a target.
    virtual PDPoint CalcOrgAnimCenter(PDAnimObject* pAnimObject);
    virtual PDPoint CalcCurAnimCenter(PDAnimObject* pAnimObject);
    virtual void AdjustLocation(PDAnimObject* pAnimObject);
    // The placement as the polyline and freeform drawers take it (saves
    // first): how far the current centre lies from the original one (xo,
    // yo, 16 bits), current over original size (1.0 for a zero original
    // side), the current centre, and the animated turn in tenths of a degree.
    virtual tagDMatrix DMatrixGet(PDAnimObject* pAnimObject);
    // The colour slots (0x01 fill, 0x02 line, 0x04 shadow, 0x08 3-D,
    // 0x40/0x80 fill fore- and background, 0x100/0x200 line fore- and
    // background) written back: a list of one colour paints every slot, a
    // longer one gives each slot its own and slots past its end keep their
    // colours; nColorsSet is how many of the list were used.
    virtual void ResetColor(const PDColor* pNewColor, uint32_t nColorCount, uint32_t& nColorsSet, uint16_t nChangeFor,
                            PDAnimObject* pAnimObject);
    // The colours of the slots the flags name in that order, the sentinel
    // where a slot has no single colour; PDAllocMem, the caller frees it.
    // Null when empty.
    virtual PDColor* GetCurColor(uint32_t& nColorCount, uint16_t nGetFor, PDAnimObject* pAnimObject);
    // Lines and fills greyed in private copies (solid and pattern colours,
    // picture fills to their grey mode), or the document's formats again.
    virtual void OnGrayScale(uint8_t bRestore);
    virtual void GrayScaleLine(uint8_t bRestore);
    virtual void GrayScaleFill(uint8_t bRestore);
    // Shadows and 3-D formats keep their colours in grey scale.
    virtual void GrayScaleShadow(uint8_t) {}
    virtual void GrayScale3D(uint8_t) {}
    // Formats are not saved aside, and fills and 3-D formats are not
    // changed whole: those do nothing. A line change only makes the
    // private copy; the record stays. Restoring drops a private copy and
    // points back at the document's format; a run-time format stays.
    virtual void SaveFillFormat() {}
    virtual void ResetFillFormat(tagPDFillFormat&, uint8_t) {}
    virtual void RestoreFillFormat() { RestoreFormat(m_pCPDFillFormat, m_pCPDFillFormatOrg); }
    virtual void SaveLineFormat() {}
    virtual void ResetLineFormat(tagPDStrokeLineFormat& struLine, uint8_t nChangeFor);
    virtual void RestoreLineFormat() { RestoreFormat(m_pCPDStrokeLineFormat, m_pCPDStrokeLineFormatOrg); }
    virtual void SaveShadowFormat() {}
    // Changes to the shadow in a private copy: ChangeType 1 type, 2
    // colour, 4 x offset, 8 y offset, 16 transparency; the current shadow
    // record (all zero without a shadow).
    virtual void ResetShadowFormat(const PDShadowFormat& struShadow, uint8_t nChangeType);
    virtual PDShadowFormat GetCurShadowFormat();
    virtual void RestoreShadowFormat() { RestoreFormat(m_pCPDShadowFormat, m_pCPDShadowFormatOrg); }
    virtual void SaveThreeDFormat() {}
    virtual void ResetThreeDFormat(tagPDThreeDFormat&, uint8_t) {}
    virtual void RestoreThreeDFormat() { RestoreFormat(m_pCPDThreeDFormat, m_pCPDThreeDFormatOrg); }
    // Bit 1 the fill, bit 2 the line, each made solid with the transparency.
    virtual void ResetTransparency(uint8_t nTransparency, uint8_t nChangeFor, PDAnimObject* pAnimObject);
    // The fill's (bit 1) or else the line's (bit 2) transparency; 100 without.
    virtual uint8_t GetCurTransparency(uint8_t nGetFor, PDAnimObject* pAnimObject);
    // Faces: 1 fill, 2 line, 3 shadow, 4 3-D. Switching a face off keeps its
    // type aside in a private copy; switching it on gives it back, or makes
    // the default format when the shape has none.
    virtual void FaceOffAttribute(uint8_t nAttribute, uint8_t bOn, PDAnimObject* pAnimObject);
    virtual uint8_t GetFace(uint8_t nAttribute, PDAnimObject* pAnimObject);
    virtual void FaceOn(uint8_t nAttribute, PDAnimObject* pAnimObject);
    virtual void FaceOff(uint8_t nAttribute, PDAnimObject* pAnimObject);
    // Default formats that exist only while the page animates (once each,
    // only where the shape has none); the record names them with
    // PD_RUNTIME_FORMAT and is written with the document's own ids.
    virtual void NewFillFormat();
    virtual void NewLineFormat();
    virtual void NewShadowFormat();
    virtual void NewThreeDFormat();

    bool ReadShapeObjectFromArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nReadPolicy);
    // False when the archive ends inside the core.
    bool ReadShapeCoreData_Early(CPDArchive& arFile);
    void WriteShapeCoreData_Early(CPDArchive& arFile);

protected:
    // The live state's drawing (the general shape turns a rotated drawing
    // itself) and the original state's; a picture keeps its current
    // formats in the original state.
    virtual void DrawLiveXP(PDGraphicContext* pGC, PDAnimObject* pAnimObject, CPDWbPage* pPage);
    void DrawOriginalXP(PDGraphicContext* pGC, CPDWbPage* pPage);
    // What both states hand the renderer at the position given: the
    // document drawing, unless a kind draws differently while animating.
    virtual void RenderForXP(PDGraphicContext* pGC, PDPoint pos, PDAnimObject*, bool /*bLive*/, CPDWbPage* pPage)
    {
        Draw(pGC, pos, pPage);
    }
    virtual bool KeepsFormatsWhenOriginal() const { return false; }
    // A kind's own part of the record behind the core; nEnd is the archive
    // position where the record ends (current layout) or -1 (early layout).
    virtual bool ReadKindPart(CPDArchive&, bool /*bEarly*/, int64_t /*nEnd*/) { return true; }
    virtual void WriteKindPart(CPDArchive&, bool /*bEarly*/) {}
    // The middle of the box (halves floored, or truncated toward zero when
    // asked), or the custom centre once; while animating the middle rounded
    // to the nearest unit. The result is also the shape's centroid.
    PDPoint DrawingCentre(PDPoint pos, bool bTruncateHalves = false);
    // Hidden while the group is not animating, or invisible; the original
    // state of the animated drawing always draws.
    bool SkipDrawing();
    // Under 30 twips wide and high, whichever way it is flipped.
    bool IsTinyForXP() const;
    // What an autoshape in a group draws: bit 0 the shape, bit 1 its text.
    uint8_t PartsToDraw();
    void DrawOwnTextBox(PDGraphicContext* pGC, CPDWbPage* pPage);
    CPDDocument* Document() const { return PDModelDoc(m_pPDDocument); }
    CPDWbPage* ResolvePage(CPDWbPage* pPage) const;
    PDRect ShapeBox() const;
    PDPoint CurrentCentroid() const;
    // The shape's own copy of a format, made at the first change; null when
    // the copy cannot be made.
    template <typename T>
    static T* PrivateCopy(T*& pCur, T* pOrg);
    // The current drawing rectangle grown from a starting box.
    PDRect CurDrawingRectFrom(PDRect r, uint8_t bWithSkew);
    void InflateByFormats(PDRect* pRect);
    // Fills both display rectangles while they are empty; bDoubleBox grows
    // the box by half its size on every side first.
    void FillDisplayBoundRect(bool bDoubleBox);

    CPDShapeGroup* m_pShapeGroup = nullptr;
    CPDShapeTextBoxLink m_textBoxLink{this};
    PDShape m_struPDShape;
    CPDFillFormat* m_pCPDFillFormat = nullptr;
    CPDStrokeLineFormat* m_pCPDStrokeLineFormat = nullptr;
    CPDShadowFormat* m_pCPDShadowFormat = nullptr;
    CPDThreeDFormat* m_pCPDThreeDFormat = nullptr;
    CPDTextBox* m_pCPDTextBox = nullptr;
    CPDFillFormat* m_pCPDFillFormatOrg = nullptr;
    CPDStrokeLineFormat* m_pCPDStrokeLineFormatOrg = nullptr;
    CPDShadowFormat* m_pCPDShadowFormatOrg = nullptr;
    CPDThreeDFormat* m_pCPDThreeDFormatOrg = nullptr;
    PDRect m_struDisplayBoundRect = {};
    PDRect m_struShapeDisplayBoundRect = {};
    PDPoint m_struShapePosition = {};
    PDPoint m_struCentroid = {};
    uint8_t m_bIsDimed = 0;
    uint8_t m_bIsHidden = 0;
    uint8_t m_bIsCustomDraw = 0;
    // Set while the animated drawing draws: 1 the live state, 2 the
    // original one (which shows the shape whether visible or not).
    uint8_t m_nAnimatedDrawing = 0;
    uint8_t m_bIsVisible = 1;
    PDPoint m_struOrgPosition = {};
    PDSize m_struOrgSize = {};
    PDPoint m_struOrgCentroid = {};
    PDPoint m_struOrgRefPosition = {};
    PDSize m_struOrgRefSize = {};
    int16_t m_nOrgRotation = 0;
    int16_t m_nOrgRefRotation = 0;
    uint8_t m_BackupFillType = 0;
    uint8_t m_BackupLineType = 0;
    uint8_t m_BackupShadowType = 0;
    uint8_t m_BackupThreeDType = 0;
    uint8_t m_bIsNewFillFormat = 0;
    uint8_t m_bIsNewLineFormat = 0;
    uint8_t m_bIsNewShadowFormat = 0;
    uint8_t m_bIsNewThreeDFormat = 0;
    // The record's format ids and flag as the document has them, kept when
    // a run-time format first takes an id's place.
    uint8_t m_bHasDocumentIds = 0;
    uint32_t m_aDocumentIds[3] = {};
    uint8_t m_nDocumentFlag = 0;
    PDPoint m_struCurRefPosition = {};
    PDSize m_struCurRefSize = {};
    int16_t m_nCurRefRotation = 0;
    uint8_t m_bIsPropertiesSaved = 0;

private:
    template <typename T>
    T* Resolve(T*& pCur, T*& pOrg, bool bPresent, uint16_t nType, uint32_t nID, CPDWbPage* pPage, bool bOrg);
    template <typename T>
    static void RestoreFormat(T*& pCur, T* pOrg)
    {
        if (pOrg && pCur != pOrg)
            Restore(pCur, pOrg);
    }
    // Keeps the record's ids and flag as the document has them, once.
    void KeepDocumentIds();
    // Drops a private copy and points back at the page's object.
    template <typename T>
    static void Restore(T*& pCur, T* pOrg)
    {
        if (pCur && pCur != pOrg)
            delete pCur;
        pCur = pOrg;
    }
};

// A general shape: its own vector drawing as tables of drawing objects.
struct tagPDShapeGeneral {
    uint16_t DrawingObjectTableNum;
};

class CPDShapeGeneral : public CPDShape {
public:
    using CPDShape::Draw;
    CPDShapeGeneral();
    ~CPDShapeGeneral() override;

    DWORD GetSerializeSize() override;
    void Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage) override;
    // A dimmed group leaves its general shapes as drawn.
    void Dim(PDColor) override {}
    void UnDim() override {}
    // Turned by a rotation that is no multiple of 3600 (tenths of a
    // degree): drawn upright over the key colour into a bitmap of the live
    // rectangle and the turned one, then turned onto the background.
    // A frame's drawing as every shape's (the kind draws through the hooks).
    void DrawXP(PDGraphicContext* pGC, PDPoint pt, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage) override
    {
        CPDShape::DrawXP(pGC, pt, bCrudeShow, pAnimObject, pPage);
    }
    virtual void DrawXP(PDGraphicContext* pGC, int16_t nRotation, PDAnimObject* pAnimObject, CPDWbPage* pPage);

    const tagPDShapeGeneral& GetPDShapeGeneralStru() const { return m_struPDShapeGeneral; }
    void SetPDShapeGeneralStru(const tagPDShapeGeneral& rec) { m_struPDShapeGeneral = rec; }
    uint16_t GetDrawingObjectTableCount() const { return static_cast<uint16_t>(m_aDrawingObjectTables.size()); }
    CPDObjectTable* GetDrawingObjectTableAt(uint16_t i) const;
    bool AddDrawingObjectTable(CPDObjectTable* pTable);
    CPDObjectTable* NewDrawingObjectTable();
    void ClearAllDrawingObjectTables();
    DWORD GetDrawingObjectID();
    // The new id, 0 when no item could be made (the object then stays the caller's).
    DWORD AddDrawingObject(CPDIDObject* pObject);
    CPDIDObject* GetDrawingObjectByID(DWORD dwID);
    bool DeleteDrawingObjectByID(DWORD dwID);

    // The counter shared by every general shape that numbers new drawing objects.
    static uint32_t s_dwGeneralShapeObjectIndex;

protected:
    void DrawLiveXP(PDGraphicContext* pGC, PDAnimObject* pAnimObject, CPDWbPage* pPage) override;
    bool KeepsFormatsWhenOriginal() const override { return true; }
    bool ReadKindPart(CPDArchive& ar, bool bEarly, int64_t nEnd) override;
    void WriteKindPart(CPDArchive& ar, bool bEarly) override;

private:
    std::vector<CPDObjectTable*> m_aDrawingObjectTables;
    tagPDShapeGeneral m_struPDShapeGeneral = {};
};

struct tagPDShapeAutoShape {
    uint8_t AutoShapeType;
    uint8_t AdjustmentsNum;
};

class CPDShapeAutoShape : public CPDShape {
public:
    using CPDShape::Draw;
    CPDShapeAutoShape();
    ~CPDShapeAutoShape() override;

    uint8_t GetAutoShapeType() override { return m_struPDShapeAutoShape.AutoShapeType; }
    DWORD GetSerializeSize() override { return 44 + 2 + 4 * static_cast<DWORD>(m_struPDShapeAutoShape.AdjustmentsNum); }
    void Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage) override;
    void RenderForXP(PDGraphicContext* pGC, PDPoint pos, PDAnimObject* pAnimObject, bool bLive, CPDWbPage* pPage) override;
    // A frame's drawing as every shape's (the kind draws through the hooks).
    void DrawXP(PDGraphicContext* pGC, PDPoint pt, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage) override
    {
        CPDShape::DrawXP(pGC, pt, bCrudeShow, pAnimObject, pPage);
    }
    void DrawTextBox(PDGraphicContext* pGC, CPDWbPage* pPage) override;
    PDRect GetDisplayBoundRect() override;
    // Starts from the box grown for a callout's leader points.
    PDRect GetCurDrawingRectXP(uint8_t bWithSkew) override;
    // The box; preset 60 doubled about its centre; callouts grown to hold
    // their leader points (legacy or XML numbering by the document's
    // original version). Always 1.
    uint8_t CalculateRealDrawingRect(PDRect& rcDrawingRect);
    void CalculateForCallout(PDRect& rcDrawingRect);
    void CalculateForCalloutXML(PDRect& rcDrawingRect);
    virtual void DrawShape(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage);
    // Picture attributes have no effect on an autoshape.
    virtual void ResetPictureAtrr(uint32_t, uint8_t) {}
    virtual uint32_t GetCurPictureAtrr(uint8_t) { return 0; }

    const tagPDShapeAutoShape& GetPDShapeAutoShapeStru() const { return m_struPDShapeAutoShape; }
    void SetPDShapeAutoShapeStru(const tagPDShapeAutoShape& rec) { m_struPDShapeAutoShape = rec; }
    // Takes ownership of a PDAllocMem buffer of 4-byte values.
    void SetExtraData(unsigned char* pAdjustmentsData, DWORD dwAdjustmentsDataSize);
    const unsigned char* GetAdjustmentsData() const { return m_pAdjustmentsData; }
    DWORD GetAdjustmentsDataSize() const { return m_dwAdjustmentsDataSize; }

protected:
    bool ReadKindPart(CPDArchive& ar, bool bEarly, int64_t nEnd) override;
    void WriteKindPart(CPDArchive& ar, bool bEarly) override;

private:
    tagPDShapeAutoShape m_struPDShapeAutoShape = {};
    unsigned char* m_pAdjustmentsData = nullptr;
    DWORD m_dwAdjustmentsDataSize = 0;
};

struct tagPDShapeAutoBoxedShape {
    uint8_t AutoShapeType;
};

class CPDShapeAutoBoxedShape : public CPDShape {
public:
    using CPDShape::Draw;
    CPDShapeAutoBoxedShape();

    uint8_t GetAutoShapeType() override { return m_struPDShapeAutoBoxedShape.AutoShapeType; }
    DWORD GetSerializeSize() override { return 44 + 1; }
    void Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage) override;
    void RenderForXP(PDGraphicContext* pGC, PDPoint pos, PDAnimObject* pAnimObject, bool bLive, CPDWbPage* pPage) override;
    // A frame's drawing as every shape's (the kind draws through the hooks).
    void DrawXP(PDGraphicContext* pGC, PDPoint pt, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage) override
    {
        CPDShape::DrawXP(pGC, pt, bCrudeShow, pAnimObject, pPage);
    }
    void DrawTextBox(PDGraphicContext* pGC, CPDWbPage* pPage) override;
    virtual void DrawShape(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage);
    // Picture attributes have no effect on a boxed shape.
    virtual void ResetPictureAtrr(uint32_t, uint8_t) {}
    virtual uint32_t GetCurPictureAtrr(uint8_t) { return 0; }

    const tagPDShapeAutoBoxedShape& GetPDShapeAutoBoxedShapeStru() const { return m_struPDShapeAutoBoxedShape; }
    void SetPDShapeAutoBoxedShapeStru(const tagPDShapeAutoBoxedShape& rec) { m_struPDShapeAutoBoxedShape = rec; }

protected:
    bool ReadKindPart(CPDArchive& ar, bool bEarly, int64_t nEnd) override;
    void WriteKindPart(CPDArchive& ar, bool bEarly) override;

private:
    tagPDShapeAutoBoxedShape m_struPDShapeAutoBoxedShape = {};
};

struct tagPDShapeAutoPolyline {
    uint8_t AutoShapeType;
    uint16_t PointNum;
};

class CPDShapeAutoPolyline : public CPDShape {
public:
    using CPDShape::Draw;
    CPDShapeAutoPolyline();
    ~CPDShapeAutoPolyline() override;

    uint8_t GetAutoShapeType() override { return m_struPDShapeAutoPolyline.AutoShapeType; }
    DWORD GetSerializeSize() override { return 44 + 4 + 4 * static_cast<DWORD>(m_struPDShapeAutoPolyline.PointNum); }
    void Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage) override;
    // While animating, a line smaller than 30 twips both ways is not drawn.
    void DrawXP(PDGraphicContext* pGC, PDPoint pt, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage) override;

    const tagPDShapeAutoPolyline& GetPDShapeAutoPolylineStru() const { return m_struPDShapeAutoPolyline; }
    void SetPDShapeAutoPolylineStru(const tagPDShapeAutoPolyline& rec) { m_struPDShapeAutoPolyline = rec; }
    void SetExtraData(unsigned char* pPointData, DWORD dwPointDataSize);
    const unsigned char* GetPointData() const { return m_pPointData; }
    DWORD GetPointDataSize() const { return m_dwPointDataSize; }
    // The points as held (page twips), for placing the line elsewhere;
    // `*pCount` is how many the record and the buffer both hold.
    PDPoint16* GetPoints(uint32_t* pCount);

protected:
    bool ReadKindPart(CPDArchive& ar, bool bEarly, int64_t nEnd) override;
    void WriteKindPart(CPDArchive& ar, bool bEarly) override;

    // Live, the line is placed through the shape's drawing matrix.
    void RenderForXP(PDGraphicContext* pGC, PDPoint pos, PDAnimObject* pAnimObject, bool bLive, CPDWbPage* pPage) override;

private:
    void Render(PDGraphicContext* pGC, PDPoint pos, void* pMatrix);

    tagPDShapeAutoPolyline m_struPDShapeAutoPolyline = {};
    unsigned char* m_pPointData = nullptr;
    DWORD m_dwPointDataSize = 0;
};

struct tagPDShapeAutoFreeform {
    uint8_t AutoShapeType;
    uint16_t PointNum;
};

class CPDShapeAutoFreeform : public CPDShape {
public:
    using CPDShape::Draw;
    CPDShapeAutoFreeform();
    ~CPDShapeAutoFreeform() override;

    uint8_t GetAutoShapeType() override { return m_struPDShapeAutoFreeform.AutoShapeType; }
    DWORD GetSerializeSize() override { return 44 + 4 + 5 * static_cast<DWORD>(m_struPDShapeAutoFreeform.PointNum); }
    void Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage) override;
    // While animating, a freeform smaller than 30 twips both ways is not
    // drawn.
    void DrawXP(PDGraphicContext* pGC, PDPoint pt, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage) override;
    void InflateByShadowFormat(PDRect* pRect) override;
    // Documents of the newer source format also take in the extended
    // outline turned with the shape (and 20 twips more): it can reach past
    // the turned box.
    void InflateByRotationXP(PDRect* pRect, int16_t nRotation, PDPoint& struCentroid) override;

    const tagPDShapeAutoFreeform& GetPDShapeAutoFreeformStru() const { return m_struPDShapeAutoFreeform; }
    void SetPDShapeAutoFreeformStru(const tagPDShapeAutoFreeform& rec) { m_struPDShapeAutoFreeform = rec; }
    void SetExtraData(unsigned char* pPointData, DWORD dwPointDataSize, unsigned char* pSegmentTypeData,
                      DWORD dwSegmentTypeDataSize);
    // Takes the extended list (PDAllocMem buffers of n points and n types).
    void SetExtraDataEx(uint32_t nPoints, unsigned char* pPointData, unsigned char* pSegmentTypeData);
    // The extended list for documents of the newer source format.
    const unsigned char* GetPointData();
    DWORD GetPointDataSize();
    const unsigned char* GetSegmentTypeData() const { return m_pSegmentTypeData; }
    DWORD GetSegmentTypeDataSize() const { return m_dwSegmentTypeDataSize; }
    uint32_t GetExPointNum() const { return m_nExPonitNum; }
    // The first or the extended point list as held (page twips), for placing
    // the freeform elsewhere; `*pCount` is how many points it holds.
    PDPoint16* GetPoints(bool bExtended, uint32_t* pCount);

protected:
    bool ReadKindPart(CPDArchive& ar, bool bEarly, int64_t nEnd) override;
    void WriteKindPart(CPDArchive& ar, bool bEarly) override;

    // Live, the outline is placed through the shape's drawing matrix.
    void RenderForXP(PDGraphicContext* pGC, PDPoint pos, PDAnimObject* pAnimObject, bool bLive, CPDWbPage* pPage) override;

private:
    void Render(PDGraphicContext* pGC, PDPoint pos, PDPoint centre, CPDWbPage* pPage, void* pMatrix);
    bool UsesExtendedList();
    void FreeExtended();

    tagPDShapeAutoFreeform m_struPDShapeAutoFreeform = {};
    unsigned char* m_pPointData = nullptr;
    DWORD m_dwPointDataSize = 0;
    unsigned char* m_pSegmentTypeData = nullptr;
    DWORD m_dwSegmentTypeDataSize = 0;
    uint32_t m_nExPonitNum = 0;
    unsigned char* m_pPointDataEx = nullptr;
    DWORD m_dwPointDataSizeEx = 0;
    unsigned char* m_pSegmentTypeDataEx = nullptr;
    DWORD m_dwSegmentTypeDataSizeEx = 0;
    int32_t m_deltaX = 0;
    int32_t m_deltaY = 0;
};

struct tagPDShapePicture {
    PDColor TransparencyColor;
    uint16_t PictureWidth;
    uint16_t PicturepHeight;
    int16_t CropLeft;
    int16_t CropTop;
    int16_t CropRight;
    int16_t CropBottom;
    uint8_t ColorType;
    uint8_t Brightless;
    uint8_t Contrast;
    uint32_t Bitmap;
};

class CPDShapePicture : public CPDShape {
public:
    using CPDShape::Draw;
    CPDShapePicture();
    bool KeepsFormatsWhenOriginal() const override { return true; }

    DWORD GetSerializeSize() override { return 44 + 24; }
    void Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage) override;
    // A frame's drawing as every shape's (the kind draws through the hooks).
    void DrawXP(PDGraphicContext* pGC, PDPoint pt, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage) override
    {
        CPDShape::DrawXP(pGC, pt, bCrudeShow, pAnimObject, pPage);
    }

    const tagPDShapePicture& GetPDShapePictureStru() const { return m_struPDShapePicture; }
    void SetPDShapePictureStru(const tagPDShapePicture& rec) { m_struPDShapePicture = rec; }
    void SetParagraph(CPDParagraph* p) { m_pParagraph = p; }
    void SetTextUnit(CPDTextUnit* p) { m_pTextUnit = p; }
    void SetShapeOrgPosition(const PDPoint& ptOrgPos) { SetOrgPosition(ptOrgPos); }
    // A bullet picture scales and turns with its text for a text target:
    // about its unit's centre for a character range, else its paragraph's.
    PDPoint CalcOrgAnimCenter(PDAnimObject* pAnimObject) override;
    PDPoint CalcCurAnimCenter(PDAnimObject* pAnimObject) override;
    float GetCurContrast() const { return m_fCurContrast; }
    bool IsChangingContrast() const { return m_bIsChangingContrast != 0; }
    // Also turns the picture to its grey colour mode, or back.
    void OnGrayScale(uint8_t bRestore) override;
    // Contrast (bit 1), brightness (2) and colour mode (8, written with the
    // transparent-background bit 0x10), each a byte of the picture record.
    void ResetPictureAtrr(uint32_t nValue, uint8_t nChangeFor);
    // A contrast the renderer applies while it changes.
    void SetPictureContrast(float fValue);
    // Contrast, else brightness, else (without bit 4) the colour mode; 0.
    uint32_t GetCurPictureAtrr(uint8_t nGetFor);

protected:
    bool ReadKindPart(CPDArchive& ar, bool bEarly, int64_t nEnd) override;
    void WriteKindPart(CPDArchive& ar, bool bEarly) override;

private:
    PDPoint TextCentre(const tagPDAnimObject* pAnimObject, bool bCurrent) const;
    // While animating: about the box's middle (halves cut towards zero),
    // see-through only as a paragraph's bullet, dimmed or not.
    void RenderForXP(PDGraphicContext* pGC, PDPoint pos, PDAnimObject* pAnimObject, bool bLive, CPDWbPage* pPage) override;

    tagPDShapePicture m_struPDShapePicture = {};
    uint8_t m_bIsChangingContrast = 0;
    float m_fCurContrast = 0.5f;
    CPDParagraph* m_pParagraph = nullptr;
    CPDTextUnit* m_pTextUnit = nullptr;
};

struct tagPDShapeMedia {
    uint8_t MediaType;
    uint32_t Media;
};

class CPDShapeMedia : public CPDShape {
public:
    using CPDShape::Draw;
    CPDShapeMedia();

    DWORD GetSerializeSize() override { return 44 + 8; }
    void Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage) override;
    // A frame's drawing as every shape's (the kind draws through the hooks).
    void DrawXP(PDGraphicContext* pGC, PDPoint pt, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage) override
    {
        CPDShape::DrawXP(pGC, pt, bCrudeShow, pAnimObject, pPage);
    }

    const tagPDShapeMedia& GetPDShapeMediaStru() const { return m_struPDShapeMedia; }
    void SetPDShapeMediaStru(const tagPDShapeMedia& rec) { m_struPDShapeMedia = rec; }

protected:
    bool ReadKindPart(CPDArchive& ar, bool bEarly, int64_t nEnd) override;
    void WriteKindPart(CPDArchive& ar, bool bEarly) override;

private:
    // While animating the media is drawn without its formats.
    void RenderForXP(PDGraphicContext* pGC, PDPoint pos, PDAnimObject* pAnimObject, bool bLive, CPDWbPage* pPage) override;

    tagPDShapeMedia m_struPDShapeMedia = {};
};
