// Text runs (class code 5): one run of characters in one font and colour
// that refers to its string, font descriptor and font by id, with optional
// per-character advances; it measures itself through the document's font
// space, follows the geometry of the animated object that holds it, and
// draws itself with the shadows and emboss of its shape and font.
#pragma once

#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/format/text/PDTextUnits.h"
#include "docshare/object/PDResource.h"

class CPDStringObject;
class CPDFontDescriptor;
class CPDParagraph;
class CPDParagraphRecord;
class CPDTextUnit;
class CPDShape;
class CPDTextBox;
class CPDWbPage;

// Bits of the run's mix byte.
constexpr uint8_t PD_TEXT_MIX_OPAQUE = 0x01;
constexpr uint8_t PD_TEXT_MIX_DELTA = 0x40;
constexpr uint8_t PD_TEXT_MIX_RTL = 0x80;
// Text-align bit of vertical text.
constexpr uint8_t PD_TEXT_ALIGN_VERTICAL = 0x08;

struct tagPDText {
    PDPoint Position;
    PDColor BackgroundColor;
    PDColor ForegroundColor;
    uint8_t MixAndUnicodeAndDeltaAndRtl;
    int16_t ExtraSpace;
    uint32_t CharCount;
    uint32_t String;
    uint32_t FontDescriptor;
    uint32_t Font;
    uint8_t TextAlign;
    uint8_t Usage;
};
typedef tagPDText PDText;

// A run is also a text of the text model's word and character units.
class CPDText : public CPDCoreObject, public IPDUnitText {
public:
    using CPDCoreObject::Draw;
    CPDText();
    ~CPDText() override;
    CPDText(const CPDText&) = delete;
    CPDText& operator=(const CPDText&) = delete;

    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    uint8_t GetSizeWidth() override;
    DWORD GetSerializeSize() override { return m_dwDeltaBufferSize + 52; }

    // Record.
    void SetPDTextStru(const PDText& rec);
    const PDText& GetPDTextStru() const { return m_struPDText; }
    void SetPDTextExtraData(const int32_t* pDeltaBuffer, DWORD dwDeltaBufferSize);
    const int32_t* GetDeltaBuffer() const { return m_pDeltaBuffer; }
    DWORD GetDeltaBufferSize() const { return m_dwDeltaBufferSize; }
    void SetFontID(uint32_t nFontID) { m_struPDText.Font = nFontID; }

    // Referenced objects, resolved on the page (null: the current page).
    CPDStringObject* GetStringObject(CPDWbPage* pPage);
    CPDFontDescriptor* GetFontDescriptor(CPDWbPage* pPage);
    CPDFontDescriptor* GetFontDescriptorOrg(CPDWbPage* pPage);
    const wchar_t* GetString();
    // Takes the string object.
    void SetStringObject(CPDStringObject* p);
    // The descriptor becomes the shared one and the one in use.
    void SetFontDescriptor(CPDFontDescriptor* p);
    void RestoreFontDescriptor();
    CPDParagraph* GetParagraph() const { return m_pCPDParagraph; }
    // The paragraph binding the run is the model's (only the object factory
    // makes paragraphs for a page).
    void SetParagraph(CPDParagraphRecord* p) override;
    void SetTextUnit(CPDTextUnit* p) { m_pCPDTextUnit = p; }
    CPDTextUnit* GetTextUnit() const { return m_pCPDTextUnit; }
    void SetString(const wchar_t* lpString, uint32_t nCharCount);

    // Font changes, on a private copy of the descriptor.
    uint8_t GetFontStyle(uint8_t Styles);
    void ResetFontStyle(uint8_t Value, uint8_t Styles);
    uint16_t GetFontWeight();
    void ResetFontWeight(uint16_t Weight);
    uint32_t GetFontName();
    void ResetFontCharSet(uint8_t nCharSet);
    void ResetFontName(uint32_t nFontName);
    void ResetFontName(const PDUTF16String& strName);
    void ResetFontSize(PDSize szSize);
    PDSize GetFontSize() const { return m_struCurSize; }

    // Colour and visibility.
    void ResetColor(PDColor c) { m_struPDText.ForegroundColor = c; }
    PDColor GetCurColor() const { return m_struPDText.ForegroundColor; }
    void Dim(const tagPDColor& crDimColor) override;
    void UnDim() override;
    bool IsDimed() const { return m_bIsDimed != 0; }
    void Hide() override { m_bIsHidden = 1; }
    void UnHide() override { m_bIsHidden = 0; }
    bool IsHidden() const { return m_bIsHidden != 0; }
    static PDColor GrayScaleColor(PDColor crOrg);
    void OnGrayScale(uint8_t bRestore);
    void RestoreProperties();

    // Location.
    void SaveTextLocation() override { m_struBackupOrgPosition = m_struPDText.Position; }
    void RestoreTextLocation() override;
    void AdjustZoomRatio(float fXFactor, float fYFactor) override;
    void ResetTextLocation(PDPoint newPoint);
    void AdjustPositionForReplaceText(const tagPDPoint& offPos) override;

    // Measuring.
    int32_t GetTextExtent(const wchar_t* pString, uint32_t nCharCount, CPDWbPage* pPage);
    PDSize GetOrgSize(CPDWbPage* pPage);
    PDRect GetBoundRect() override;
    PDRect GetTextRect() override;
    PDPoint GetOrgCentroid();

    // Tags, links, telephone numbers and line breaks of a run are not kept
    // by this module: these do nothing, and the questions answer no.
    void SetTagName(const wchar_t* lpszTagName);
    void ReplaceTagText(const wchar_t* lpszTagName, const wchar_t* lpszText);
    void ReplaceText(const wchar_t* lpszText, uint32_t nCharCount, int32_t nWidth, CPDWbPage* pPage);
    void GetTelphoneText(PDUTF16String& strText);
    void CreateLinkText(const wchar_t* lpszLink);
    void ResetDeltaData() {}
    CPDStringObject* NewStringObjectOfNewLine() { return nullptr; }
    int32_t GetLinkPositionChanged() const { return 0; }
    bool CompareTagName(const wchar_t* /*lpszTagName*/) const { return false; }
    bool GetAlignFlag() const { return false; }
    bool GetNewLineFlag() const { return false; }

    // Copies: the caller owns the new run (null when it cannot be made).
    CPDText* Clone();
    CPDText* Clone(uint32_t nCharIndexFrom, uint32_t nCharIndexTo);
    void InializationText();

    // Geometry under animation.
    void SaveProperties(CPDWbPage* pPage, uint8_t flag);
    // Takes the current geometry and colour as the saved ones anew.
    void ResaveProperties(CPDWbPage* pPage)
    {
        m_bIsPropertiesSaved = 0;
        SaveProperties(pPage, 0);
    }
    int16_t GetOrgRotation(CPDWbPage* pPage);
    int16_t GetCurRotation(CPDWbPage* pPage);
    PDPoint GetOrgRotationCenter();
    PDPoint GetCurRotationCenter();
    PDPoint GetOrgPosition(CPDWbPage* pPage);
    PDPoint GetOrgRefPosition(PDAnimObject* pAnimObject);
    PDPoint GetCurRefPosition(PDAnimObject* pAnimObject);
    PDSize GetOrgRefSize(PDAnimObject* pAnimObject);
    PDSize GetCurRefSize(PDAnimObject* pAnimObject);
    int16_t GetOrgRefRotation(PDAnimObject* pAnimObject);
    int16_t GetCurRefRotation(PDAnimObject* pAnimObject);
    PDPoint CalcOrgAnimCenter(PDAnimObject* pAnimObject);
    PDPoint CalcCurAnimCenter(PDAnimObject* pAnimObject);
    void Offset(long nXOffset, long nYOffset, PDAnimObject* pAnimObject);
    void Scale(float fXFactor, float fYFactor, PDAnimObject* pAnimObject);
    void Rotate(int16_t nRotatedDegree, PDAnimObject* pAnimObject);
    void ResetFontSize(float fXFactor, float fYFactor, PDAnimObject* pAnimObject);
    void AdjustPosition(PDPoint& ptPosition, PDAnimObject* pAnimObject);
    void AdjustLocation(PDAnimObject* pAnimObject);
    void AdjustLocation2(PDAnimObject* pAnimObject);
    void ResetTextLocation(long nXOffset, long nYOffset, float fXFactor, float fYFactor,
                           const tagPDPoint* pRefPoint) override;
    PDRect GetCurDrawingRectXP(PDAnimObject* pAnimObject);
    PDRect GetOrgDrawingRectXP(PDAnimObject* pAnimObject);
    PDRect GetCurDrawingRectWithOrgRotation(PDAnimObject* pAnimObject);
    void InflateByError(PDRect* pRect);
    void InflateByShadowFormat(PDRect* pRect);
    static void InflateByRotation(PDRect* pRect, int16_t nRotation, PDPoint struCentroid);
    void SetVisibility(uint8_t bVisible) { m_bIsVisible = bVisible; }
    bool GetVisibility() const { return m_bIsVisible != 0; }

    // Drawing.
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
    void Draw(PDGraphicContext* pGC, const PDPoint* pTextPosition, uint32_t nStartCharIndex, uint32_t nCharCount,
              CPDWbPage* pPage);
    void DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage);
    void DrawXP(PDGraphicContext* pGC, PDAnimObject* pAnimObject, CPDWbPage* pPage);
    void DrawCrude(PDGraphicContext* pGC, PDAnimObject* pAnimObject, CPDWbPage* pPage);
    void Shadow(PDGraphicContext* pGC, PDAnimObject* pAnimObject, CPDWbPage* pPage);
    // The shadow layer of the run's shape (nTransparency is left as it is).
    bool GetShapeShadow(PDGraphicContext* pGC, CPDShape* pCPDShape, const PDPoint* pPosition,
                        PDPoint* pShadowPosition, PDColor* pShadowColor, uint8_t& nTransparency, CPDWbPage* pPage);
    bool GetFontShadow(PDGraphicContext* pGC, CPDShape* pCPDShape, const PDPoint* pPosition, PDPoint* pShadowPosition,
                       PDColor* pShadowColor, PDColor bkColor, CPDWbPage* pPage);
    // The unit text: characters on the page (null: the current page), the
    // advance of the first n, italic and vertical, a slice drawn in place.
    const uint32_t* GetString(IPDPageContext* pPage) override;
    DWORD GetCharCount() override { return m_struPDText.CharCount; }
    int32_t GetTextExtent(DWORD n, IPDPageContext* pPage) override;
    bool IsItalic() override;
    bool IsVertical() override { return (m_struPDText.TextAlign & PD_TEXT_ALIGN_VERTICAL) != 0; }
    void DrawWhole(void* pGC, IPDPageContext* pPage) override;
    void Draw(void* pGC, DWORD nFirst, DWORD nCount) override;
    void DrawAt(void* pGC, const tagPDPoint& pt, DWORD nFirst, DWORD nCount) override;
    // The height of the font in use, twips (0 without a descriptor).
    int32_t GetFontHeight() override;
    void SetFirstCharIndex(uint16_t nIndex) override { m_nFirstCharIndex = nIndex; }
    uint16_t GetFirstCharIndex() const { return m_nFirstCharIndex; }
    void Shadow(void* pGC, tagPDAnimObject* pAnimObject) override;
    tagPDPoint GetPosition() override { return m_struPDText.Position; }
    uint16_t GetUsage() override { return m_struPDText.Usage; }
    DWORD GetTextObjectID() override { return GetObjectID(); }
    // The per-character advances when the run carries them.
    const uint32_t* GetAdvances() override;

    bool GetFontShadowXML(PDGraphicContext* pGC, CPDShape* pCPDShape, const PDPoint* pPosition,
                          PDPoint* pShadowPosition, PDColor* pShadowColor, CPDWbPage* pPage);
    bool GetFontEmboss(PDGraphicContext* pGC, CPDShape* pCPDShape, const PDPoint* pPosition, PDPoint* pShadowPosition1,
                       PDPoint* pShadowPosition2, PDColor* pShadowColor, CPDWbPage* pPage);

    void SetDrawFactors(double xFactor, double yFactor) override
    {
        m_dXFactor = xFactor;
        m_dYFactor = yFactor;
    }

    // The zoom factors of the drawing that shows the run (set by its table).
    double m_dXFactor = 1.0;
    double m_dYFactor = 1.0;
    uint8_t m_bIsVisible = 1;
    PDColor m_crOrgTextColor = {};
    // Carried for the text layout; the tag name is a PDAllocMem block the run frees.
    uint8_t m_nUsage = 0;
    int16_t m_nAdjustITFNLineNum = 0;
    char* m_lpszTagName = nullptr;
    uint32_t m_lpszTagLen = 0;
    int32_t m_nTagIndex = 0;

private:
    // Which drawing the layers are for: the whole run in its text box, a
    // slice of it, an animation frame, a frame before the animation, or the
    // shadows alone.
    enum DrawVariant { kDrawWhole, kDrawSlice, kDrawAnimated, kDrawCrude, kDrawShadow };
    void DrawLayers(PDGraphicContext* pGC, const PDPoint* pTextPosition, uint32_t nStart, uint32_t nCount,
                    CPDWbPage* pPage, DrawVariant eVariant);
    // Replaces a shared descriptor in use by a private copy; the one in use.
    CPDFontDescriptor* PrivateDescriptor();
    CPDFontDescriptor* FaceDescriptor();
    void ClearRects();
    bool HasDeltas() const { return (m_struPDText.MixAndUnicodeAndDeltaAndRtl & PD_TEXT_MIX_DELTA) && m_pDeltaBuffer; }
    int32_t DeltaSum(uint32_t nFrom, uint32_t nTo) const;
    int32_t LineHeight();
    // Paragraph, text box, shape and group: the run's shape when all exist.
    CPDShape* OwnerShape() const;
    CPDTextBox* OwnerTextBox() const;
    bool IsXMLDocument() const;
    bool HasChangedColor() const;
    PDRect DrawingRect(PDPoint pos, PDSize size, bool bItalic, int16_t nRotation, PDPoint centre);
    // Follows the reference frame: moved, scaled about the animation centre
    // (or, for a font-size change, about the frame) and turned.
    void AdjustGeometry(PDAnimObject* pAnimObject, bool bFontSize);

    PDText m_struPDText = {};
    int32_t* m_pDeltaBuffer = nullptr;
    DWORD m_dwDeltaBufferSize = 0;
    CPDFontDescriptor* m_pFontDescriptorOrg = nullptr;
    CPDFontDescriptor* m_pFontDescriptor = nullptr;
    CPDStringObject* m_pStringObject = nullptr;
    uint8_t m_bIsStringObjectSet = 0;
    CPDParagraph* m_pCPDParagraph = nullptr;
    CPDTextUnit* m_pCPDTextUnit = nullptr;
    PDRect m_struBoundRect = {};
    PDRect m_struTextRect = {};
    PDPoint m_struBackupOrgPosition = {};
    PDPoint m_struOrgTextPosition = {};
    PDPoint m_struCurTextPosition = {};
    PDSize m_struOrgTextSize = {};
    PDSize m_struCurSize = {};
    int16_t m_nOrgRotation = 0;
    int16_t m_nCurRotation = 0;
    PDPoint m_struOrgRotationCenter = {};
    PDPoint m_struCurRotationCenter = {};
    uint8_t m_bIsPropertiesSaved = 0;
    PDColor m_crBeforeDimColor = {};
    uint8_t m_bIsDimed = 0;
    uint8_t m_bIsHidden = 0;
    PDColor m_crFontEmboss = {};
    uint8_t m_bFontEmboss = 0;
    uint16_t m_nFirstCharIndex = 0;
};
