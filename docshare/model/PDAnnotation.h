// Annotations drawn over a shared page (lines, rectangles, ellipses, check
// and X marks, free-hand and highlighter strokes, texts) and each
// participant's pointer: their records in both layouts, bounds, hit tests
// and the enciphered form they travel in.
#pragma once

#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/object/PDArray.h"
#include "docshare/object/PDObject.h"
#include "docshare/object/PDStringObject.h"

#include <cstdint>

class CPDWbPage;
class IPDDrawApp;

constexpr uint16_t PD_OBJ_ANNOT_LINE = 64;
constexpr uint16_t PD_OBJ_ANNOT_RECT = 65;
constexpr uint16_t PD_OBJ_ANNOT_ELLIPSE = 66;
constexpr uint16_t PD_OBJ_ANNOT_CHECKMARK = 67;
constexpr uint16_t PD_OBJ_ANNOT_XCHECKMARK = 68;
constexpr uint16_t PD_OBJ_ANNOT_FREEHAND = 69;
constexpr uint16_t PD_OBJ_ANNOT_HILIGHT = 70;
constexpr uint16_t PD_OBJ_ANNOT_TEXT = 71;
constexpr uint16_t PD_OBJ_POINTER = 72;

// Lines, check marks and X marks: Flag is a line's arrow count (0 none, 1 at
// the end point, 2 or more at both ends), a check mark's rotation in quarter
// turns; an X mark's is kept only.
struct tagPDAnnotLine {
    uint8_t Flag;
    tagPDPoint16 StartPoint;
    tagPDPoint16 EndPoint;
    int16_t Width;
    tagPDColor Color;
};
typedef tagPDAnnotLine tagPDAnnotCheckMark;
typedef tagPDAnnotLine tagPDAnnotXCheckMark;

// Rectangles and ellipses: two opposite corners in any order.
struct tagPDAnnotRect {
    uint8_t Flag;
    tagPDRect16 Rect;
    int16_t Width;
    tagPDColor Color;
};
typedef tagPDAnnotRect tagPDAnnotEllipse;

// Strokes; a highlighter's Flag 0 selects the transparent marker.
struct tagPDAnnotFreeHand {
    uint8_t Flag;
    int16_t Width;
    tagPDColor Color;
    uint32_t PointCount;
};
typedef tagPDAnnotFreeHand tagPDAnnotHilight;

struct tagPDAnnotText {
    uint8_t Flag;
    tagPDColor Color;
    tagPDPoint16 StartPoint;
    tagPDFontDescriptor FontDescriptor;
};

struct tagPDPointer {
    tagPDColor Color;
    tagPDPoint16 Position;
    uint8_t PointShapeID;
};

class CPDAnnotation : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;

    DWORD GetNodeID() const { return m_dwNodeID; }
    void SetNodeID(DWORD dwNodeID) { m_dwNodeID = dwNodeID; }

    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

    // The core data, the same in both layouts; false when the body ends
    // inside it.
    virtual bool ReadCoreData_Early(CPDArchive& arFile) = 0;
    virtual bool WriteCoreData_Early(CPDArchive& arFile) = 0;

    // The annotation as an enciphered record (class 253) in arFile; without
    // a working cipher the plain record, unless the session enciphers, in
    // which case nothing is written and the failure is traced. True when a
    // record was written.
    bool EncryptToArchive(CPDArchive& arFile, unsigned char nWritePolicy);

    // Whether the device point of the view the application draws hits the
    // annotation: twips to pixels at its zoom (1 without one). Kinds without
    // a test of their own are hit everywhere.
    virtual bool HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y);
    // The same without an application.
    bool HitTest(int32_t x, int32_t y, DWORD dwParam) override;

protected:
    // Width of the size field of the record's header.
    virtual uint8_t GetSizeWidth() const = 0;
    // The pointer's label after the core data: with its byte length in the
    // current layout, up to the record's end in the early one.
    virtual bool HasLabel() const { return false; }
    virtual void WriteLabel(CPDArchive&, bool) {}
    virtual void ReadLabel(CPDArchive&, DWORD) {}

    DWORD m_dwNodeID = 0;
};

// The two-point kinds: lines, check marks, X marks.
class CPDAnnotTwoPoint : public CPDAnnotation {
public:
    DWORD GetSerializeSize() override { return 28; }
    void GetBound(tagPDRect& rc) override;
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;

protected:
    uint8_t GetSizeWidth() const override { return 1; }
    tagPDAnnotLine m_struRecord = {};
};

class CPDAnnotLine : public CPDAnnotTwoPoint {
public:
    CPDAnnotLine() { SetObjectType(PD_OBJ_ANNOT_LINE); }
    void SetPDAnnotLineStru(const tagPDAnnotLine& r);
    const tagPDAnnotLine& GetPDAnnotLineStru() const { return m_struRecord; }
    void GetBound(tagPDRect& rc) override;
    bool HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y) override;
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
};

class CPDAnnotCheckMark : public CPDAnnotTwoPoint {
public:
    CPDAnnotCheckMark() { SetObjectType(PD_OBJ_ANNOT_CHECKMARK); }
    void SetPDAnnotCheckMarkStru(const tagPDAnnotCheckMark& r);
    const tagPDAnnotCheckMark& GetPDAnnotCheckMarkStru() const { return m_struRecord; }
    bool HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y) override;
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
};

class CPDAnnotXCheckMark : public CPDAnnotTwoPoint {
public:
    CPDAnnotXCheckMark() { SetObjectType(PD_OBJ_ANNOT_XCHECKMARK); }
    void SetPDAnnotXCheckMarkStru(const tagPDAnnotXCheckMark& r);
    const tagPDAnnotXCheckMark& GetPDAnnotXCheckMarkStru() const { return m_struRecord; }
    bool HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y) override;
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
};

// Rectangles and ellipses.
class CPDAnnotBox : public CPDAnnotation {
public:
    DWORD GetSerializeSize() override { return 28; }
    void GetBound(tagPDRect& rc) override;
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;

protected:
    uint8_t GetSizeWidth() const override { return 1; }
    tagPDAnnotRect m_struRecord = {};
};

class CPDAnnotRect : public CPDAnnotBox {
public:
    CPDAnnotRect() { SetObjectType(PD_OBJ_ANNOT_RECT); }
    void SetPDAnnotRectStru(const tagPDAnnotRect& r);
    const tagPDAnnotRect& GetPDAnnotRectStru() const { return m_struRecord; }
    bool HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y) override;
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
};

class CPDAnnotEllipse : public CPDAnnotBox {
public:
    CPDAnnotEllipse() { SetObjectType(PD_OBJ_ANNOT_ELLIPSE); }
    void SetPDAnnotEllipseStru(const tagPDAnnotEllipse& r);
    const tagPDAnnotEllipse& GetPDAnnotEllipseStru() const { return m_struRecord; }
    bool HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y) override;
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
};

typedef CPDArrayBase<tagPDPoint, 8> CPDPointArray;

// Free-hand and highlighter strokes: the record and the points in twips.
class CPDAnnotStroke : public CPDAnnotation {
public:
    DWORD GetSerializeSize() override { return m_struRecord.PointCount + 24; }
    void GetBound(tagPDRect& rc) override;
    bool HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y) override;
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    // The extent of the first PointCount points when there are two or more;
    // otherwise the rectangle is left as it is.
    virtual void CalcBoundRect(tagPDRect& rc);

    const CPDPointArray& GetPoints() const { return m_aPointArray; }

protected:
    uint8_t GetSizeWidth() const override { return 4; }
    void SetStru(const tagPDAnnotFreeHand& r);
    void SetData(const CPDPointArray& aPoints);
    // A new copy of the points for the caller.
    CPDPointArray* GetData() const;
    virtual int HitTolerance() const = 0;
    // The stroke with round caps and joins under the X function given
    // (PDAnnotationDraw.cpp).
    void DrawStroke(PDGraphicContext* pGC, int nFunction);

    tagPDAnnotFreeHand m_struRecord = {};
    CPDPointArray m_aPointArray;
    tagPDRect m_rcBound = {};
};

class CPDAnnotFreeHand : public CPDAnnotStroke {
public:
    CPDAnnotFreeHand() { SetObjectType(PD_OBJ_ANNOT_FREEHAND); }
    void SetPDAnnotFreeHandStru(const tagPDAnnotFreeHand& r)
    {
        SetStru(r);
        SetObjectType(PD_OBJ_ANNOT_FREEHAND);
    }
    void SetPDAnnotFreeHandData(const CPDPointArray& aPoints) { SetData(aPoints); }
    const tagPDAnnotFreeHand* GetPDAnnotFreeHandStru() const { return &m_struRecord; }
    CPDPointArray* GetPDAnnotFreeHandData() const { return GetData(); }

    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
protected:
    int HitTolerance() const override { return 5; }
};

class CPDAnnotHilight : public CPDAnnotStroke {
public:
    CPDAnnotHilight() { SetObjectType(PD_OBJ_ANNOT_HILIGHT); }
    void SetPDAnnotHilightStru(const tagPDAnnotHilight& r)
    {
        SetStru(r);
        SetObjectType(PD_OBJ_ANNOT_HILIGHT);
    }
    void SetPDAnnotHilightData(const CPDPointArray& aPoints) { SetData(aPoints); }
    const tagPDAnnotHilight* GetPDAnnotHilightStru() const { return &m_struRecord; }
    CPDPointArray* GetPDAnnotHilightData() const { return GetData(); }

    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
protected:
    int HitTolerance() const override { return 10; }
};

class CPDAnnotText : public CPDAnnotation {
public:
    CPDAnnotText() { SetObjectType(PD_OBJ_ANNOT_TEXT); }
    DWORD GetSerializeSize() override;
    void GetBound(tagPDRect& rc) override;
    bool HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y) override;
    // Segments between carriage returns, one line each (PDAnnotationDraw.cpp).
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;

    virtual void SetPDAnnotTextStru(const tagPDAnnotText& r);
    virtual void SetPDAnnotTextFontName(const PDUTF16String& strFontName) { m_strFontName = strFontName; }
    // Appends to the text.
    virtual void SetPDAnnotTextExtraData(const PDUTF16String& strText) { m_strText += strText; }
    const tagPDAnnotText& GetPDAnnotTextStru() const { return m_struPDAnnotText; }
    const PDUTF16String& GetPDAnnotTextFontName() const { return m_strFontName; }
    const PDUTF16String& GetPDAnnotTextExtraData() const { return m_strText; }
    // The text's extent as the last drawing computed it.
    void SetBoundRect(const tagPDRect& rc) { m_rcBound = rc; }

protected:
    uint8_t GetSizeWidth() const override { return 2; }

private:
    tagPDAnnotText m_struPDAnnotText = {};
    PDUTF16String m_strFontName;
    PDUTF16String m_strText;
    tagPDRect m_rcBound = {};
};

class CPDPointer : public CPDAnnotation {
public:
    CPDPointer() { SetObjectType(PD_OBJ_POINTER); }
    ~CPDPointer() override;
    DWORD GetSerializeSize() override { return m_dwUnicodeTextLength + 22; }
    void GetBound(tagPDRect& rc) override { rc = m_rcBound; }
    bool HitTestOn(const IPDDrawApp*, int32_t, int32_t) override { return false; }
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;

    virtual void CreatePointerBitmap() {}
    virtual void CalcPointerSize() {}
    virtual void DrawTransparentBitmap() {}
    // Red from bits 0-7, green 8-15, blue 16-23.
    virtual void SetPointerColor(uint32_t clr);

    void SetPDPointerStru(const tagPDPointer& r);
    const tagPDPointer& GetPDPointerStru() const { return m_struPDPointer; }
    // A copy of the zero-terminated label; dwUnicodeTextLength is its
    // character count as the caller gives it (never beyond the text).
    void SetPDPointerTextData(const wchar_t* pUnicodeText, DWORD dwUnicodeTextLength);
    const wchar_t* GetPDPointerText() const { return m_pUnicodeText; }
    DWORD GetPDPointerTextLength() const { return m_dwUnicodeTextLength; }
    void SetPointShapeID(uint8_t nID) { m_struPDPointer.PointShapeID = nID; }
    uint8_t GetPointShapeID() const { return m_struPDPointer.PointShapeID; }
    // The label's extent in twips as the last drawing computed it.
    void SetBoundRect(const tagPDRect& rc) { m_rcBound = rc; }

    // Drawn as a flag-shaped label whose tip touches the position
    // (PDPointerDraw.cpp).
    void Draw(PDGraphicContext* pGC, IPDPageContext* pPage) override;
    // The text's width in pixels in the X font pPtr (this module has no
    // Pango layout); *width is left alone when the text does not convert.
    void GetTextWidth(void* pPtr, BOOL bHasPangoLayout, const wchar_t* pTextWchar, int* width);
    // The label shortened to 80 pixels with three full stops, made once.
    void SetPointerCutText(void* pPtr, BOOL bHasPangoLayout);
    const wchar_t* GetPointerCutText() const { return m_pCutUnicodeText; }

protected:
    uint8_t GetSizeWidth() const override { return 2; }
    bool HasLabel() const override { return true; }
    void WriteLabel(CPDArchive& arFile, bool bWithLength) override;
    void ReadLabel(CPDArchive& arFile, DWORD nBytes) override;

    tagPDPointer m_struPDPointer = {};
    wchar_t* m_pUnicodeText = nullptr;
    DWORD m_dwUnicodeTextLength = 0;
    wchar_t* m_pCutUnicodeText = nullptr;
    DWORD m_dwCutTextLength = 0;
    tagPDRect m_rcBound = {};
};

// A device coordinate of the view the application draws: twips through the
// signed mapping at its zoom (1 without one), truncated toward zero.
int32_t PDAnnotDeviceX(const IPDDrawApp* pApp, int32_t nTwips);
int32_t PDAnnotDeviceY(const IPDDrawApp* pApp, int32_t nTwips);

// The owner node of an annotation; 0 for any other object.
inline DWORD PDAnnotationNodeOf(CPDIDObject* pObject)
{
    auto* p = dynamic_cast<CPDAnnotation*>(pObject);
    return p ? p->GetNodeID() : 0;
}
