// What the animation engine asks of the shape group it animates. The
// descriptor of an animated part (tagPDAnimObject) holds the group's page
// object; a group takes part in timing, status and visibility once its
// object offers this interface, and is passed over otherwise. Shape groups
// (CPDShapeGroup) offer it; the engine reaches them only through it, so the
// model does not link the engine.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDAnimSelect.h"
#include "docshare/object/PDObject.h"
#include "docshare/model/PDText.h"

#include <cstdint>

class IPDAnimTarget {
public:
    virtual ~IPDAnimTarget() = default;

    // Structure of the group and of its text.
    virtual uint8_t GetShapeNum() const = 0;
    virtual bool HasTextBox() = 0;
    virtual DWORD GetWordCount() = 0;
    virtual DWORD GetCharacterCount() = 0;
    virtual DWORD GetWordCountAtParagraph(int32_t nParagraph) = 0;
    virtual DWORD GetCharacterCountAtParagraph(int32_t nParagraph) = 0;
    // Characters of word nWord of a paragraph.
    virtual void GetCharIndicesByWordIndexInParagraph(int32_t nParagraph, int32_t nWord, int32_t& nFrom,
                                                      int32_t& nTo) = 0;
    // The paragraph of a word counted over the whole text; nWordIndex
    // becomes the word's index within that paragraph.
    virtual int32_t GetParagraphIndexByWordIndex(int32_t& nWordIndex) = 0;
    // Characters, within its paragraph, of a word counted over the whole text.
    virtual void GetCharIndicesByWordIndex(int32_t nWord, int32_t& nFrom, int32_t& nTo) = 0;
    // The same for a character: nCharIndex becomes its index within its
    // paragraph (the second form leaves it as it is when the group has no
    // text to count in).
    virtual int32_t GetParagraphIndexByCharIndex(int32_t& nCharIndex) = 0;
    virtual void GetCharIndexInParagraphByCharIndex(int32_t& nCharIndex) = 0;
    // Splits a paragraph (-1: all the text) into units of the kind (1
    // letters, 2 words) for effects that animate them one after another.
    virtual void InitializeTextXP(int32_t nParagraph, uint8_t nTextUnitEffect) = 0;

    // Animation state of the part the descriptor selects.
    virtual void SetAnimStatus(uint8_t nAnimStatus, uint8_t bTrue, PDAnimObject* pAnimObject) = 0;
    virtual uint8_t GetAnimStatus(uint8_t nAnimStatus, PDAnimObject* pAnimObject) = 0;
    virtual void ResetOpacity(float fOpacity, PDAnimObject* pAnimObject) = 0;
    virtual void SetVisibility(uint8_t bVisible, PDAnimObject* pAnimObject) = 0;
    // The group's visibility of its own, and whether the timeline shows it.
    virtual uint8_t GetVisibleForZP() = 0;
    virtual void SetXPVisibleForZP(uint8_t bVisible) = 0;
    // The part's current drawing rectangle, twips.
    virtual tagPDRect GetCurDrawingRectXP(PDAnimObject* pAnimObject, uint8_t bWithSkew) = 0;
    // Placement of the part: its reference position before and during the
    // animation, and an absolute move of it.
    virtual PDPoint GetOrgRefPosition(PDAnimObject* pAnimObject) = 0;
    virtual PDPoint GetCurRefPosition(PDAnimObject* pAnimObject) = 0;
    virtual void ResetPosition(int32_t nNewXPos, int32_t nNewYPos, PDAnimObject* pAnimObject) = 0;
    virtual PDSize GetOrgRefSize(PDAnimObject* pAnimObject) = 0;
    // The part's size before any animation.
    virtual PDSize GetOrgSize(PDAnimObject* pAnimObject) = 0;
    virtual PDSize GetCurRefSize(PDAnimObject* pAnimObject) = 0;
    virtual void ResetSize(int32_t nNewWidth, int32_t nNewHeight, PDAnimObject* pAnimObject) = 0;
    // Rotations in tenths of a degree; ResetRotation is relative to the
    // original rotation.
    virtual int16_t GetOrgRefRotation(PDAnimObject* pAnimObject) = 0;
    virtual int16_t GetCurRefRotation(PDAnimObject* pAnimObject) = 0;
    virtual void ResetRotation(int16_t nNewDegree, PDAnimObject* pAnimObject) = 0;
    // The colours of the slots in nGetFor (PDAllocMem, the caller frees
    // them), and written back in the same order.
    virtual PDColor* GetCurColor(uint32_t& nColorCount, uint16_t nGetFor, PDAnimObject* pAnimObject) = 0;
    virtual void ResetColor(const PDColor* pNewColor, uint32_t nColorCount, uint16_t nChangeFor,
                            PDAnimObject* pAnimObject) = 0;
    virtual float GetOpacity(PDAnimObject* pAnimObject) = 0;
    // The part's drawing mask (bits owned by the part), a new size and bits
    // for it, and its removal.
    virtual PDDrawingMask GetDrawingMask(PDAnimObject* pAnimObject) = 0;
    // Sizes the part's mask from its drawing rectangle in device pixels and
    // records whether set bits reveal it; nothing when it has one.
    virtual void InitializeDrawingMask(PDGraphicContext* pGC, uint8_t bReveal, PDAnimObject* pAnimObject) = 0;
    virtual void SetDrawingMask(PDDrawingMask& struDrawingMask, PDAnimObject* pAnimObject) = 0;
    virtual void UninitializeDrawingMask(PDAnimObject* pAnimObject) = 0;
    // Font string ids of the text (bForBulletOnly: of the bullets), one per
    // run (PDAllocMem, the caller frees them), and written back in order.
    virtual uint32_t* GetFontName(uint32_t& nFontCount, uint8_t bForBulletOnly, PDAnimObject* pAnimObject) = 0;
    virtual void ResetFontName(const uint32_t* pFontName, uint32_t nFontCount, uint8_t bForBulletOnly,
                               PDAnimObject* pAnimObject) = 0;

    // What property behaviours change. The part's visibility of its own.
    virtual uint8_t GetVisibility(PDAnimObject* pAnimObject) = 0;
    // Font weights, one per run (PDAllocMem, the caller frees them).
    virtual uint16_t* GetFontWeight(uint32_t& nWeightCount, PDAnimObject* pAnimObject) = 0;
    virtual void ResetFontWeight(const uint16_t* pWeight, uint32_t nWeightCount, PDAnimObject* pAnimObject) = 0;
    // Font style bits (1 italic, 4 strike-through, 8 underline, 16
    // superscript, 32 subscript, 64 emboss, 128 shadow) within nStyles.
    virtual uint8_t GetFontStyle(uint8_t nStyles, PDAnimObject* pAnimObject) = 0;
    virtual void ResetFontStyle(uint8_t nValue, uint8_t nStyles, PDAnimObject* pAnimObject) = 0;
    // The font size as factors of the original one.
    virtual void ResetFontSize(float fXFactor, float fYFactor, PDAnimObject* pAnimObject) = 0;
    virtual PDSize GetFontSize(PDAnimObject* pAnimObject) = 0;
    virtual PDSize GetOrgFontSize(PDAnimObject* pAnimObject) = 0;
    // Picture attributes (1 contrast, 2 brightness, 4 gamma, 8 colour type).
    virtual uint32_t GetCurPictureAtrr(uint8_t nGetFor, PDAnimObject* pAnimObject) = 0;
    virtual void ResetPictureAtrr(uint32_t nValue, uint8_t nChangeFor, PDAnimObject* pAnimObject) = 0;
    virtual void ResetPictureContrast(float fValue, PDAnimObject* pAnimObject) = 0;
    // Faces (1 fill, 2 line, 3 shadow) on or off.
    virtual uint8_t GetFace(uint8_t nAttribute, PDAnimObject* pAnimObject) = 0;
    virtual void FaceOff(uint8_t nAttribute, uint8_t bOn, PDAnimObject* pAnimObject) = 0;
    // Fill transparency in percent (nFor 1: the fill).
    virtual uint8_t GetCurTransparency(uint8_t nGetFor, PDAnimObject* pAnimObject) = 0;
    virtual void ResetTransparency(uint8_t nTransparency, uint8_t nChangeFor, PDAnimObject* pAnimObject) = 0;
    // The shadow; the change flags pick fields (1 type, 2 colour, 4 offset
    // x, 8 offset y, 16 transparency).
    virtual PDShadowFormat GetCurShadowFormat(PDAnimObject* pAnimObject) = 0;
    virtual void ResetShadowFormat(const PDShadowFormat& struShadow, uint8_t nChangeType,
                                   PDAnimObject* pAnimObject) = 0;
    // The bullet format of the text; the change flags pick fields (1
    // character, 2 number, 4 relative size, 8 numbering style, 16 type).
    virtual tagPDBulletFormat GetCurBulletFormat(uint8_t nGetFor, PDAnimObject* pAnimObject) = 0;
    virtual void ResetBulletFormat(const tagPDBulletFormat& struBullet, uint8_t nChange,
                                   PDAnimObject* pAnimObject) = 0;
    // The two skew angles, or null without skew.
    virtual int16_t* GetSkew(PDAnimObject* pAnimObject) = 0;
    virtual void ResetSkew(int16_t nSkewX, int16_t nSkewY, PDAnimObject* pAnimObject) = 0;
};

// The interface of the descriptor's group, or null.
inline IPDAnimTarget* PDAnimTargetOf(const PDAnimObject* pAnimObject)
{
    if (!pAnimObject || !pAnimObject->pShapeGroup)
        return nullptr;
    return dynamic_cast<IPDAnimTarget*>(static_cast<CPDIDObject*>(pAnimObject->pShapeGroup));
}
