// The vector: one geometric primitive of fourteen kinds, with a carried flag
// byte; the vector drawing record draws it with a pen and a brush.
#pragma once

#include "docshare/format/data/PDPathRegion.h"

class CPDText;

// Kinds of primitive.
enum PDVectorKind : uint8_t {
    PD_VEC_ARC = 0,
    PD_VEC_BEZIER = 1,
    PD_VEC_BEZIERS = 2,
    PD_VEC_CLOSED_CURVE = 3,
    PD_VEC_CURVE = 4,
    PD_VEC_ELLIPSE = 5,
    PD_VEC_LINE = 6,
    PD_VEC_LINES = 7,
    PD_VEC_PATH = 8,
    PD_VEC_PIE = 9,
    PD_VEC_POLYGON = 10,
    PD_VEC_RECT = 11,
    PD_VEC_RECTS = 12,
    PD_VEC_TEXT = 13,
    PD_VEC_KINDS = 14,
};

class CPDVector : public CPDDataObject {
public:
    CPDVector() { SetObjectType(41); }
    ~CPDVector() override { Cleanup(); }

    DWORD GetSerializeSize() override;
    // Two text vectors are never equal.
    bool Compare(CPDObject* pObject) override;

    uint8_t GetFlag() const { return m_bFlag; }
    void SetFlag(uint8_t b) { m_bFlag = b; }
    uint8_t GetType() const { return m_bType; }
    void SetType(uint8_t n) { m_bType = n; }

    // Each setter replaces its kind's primitive (the vector owns the new
    // one) and, with one given, sets the kind.
    void SetArc(CPDArc2* p) { Set(PD_VEC_ARC, p); }
    void SetBezier(CPDBezier* p) { Set(PD_VEC_BEZIER, p); }
    void SetBeziers(CPDBeziers* p) { Set(PD_VEC_BEZIERS, p); }
    void SetClosedCurve(CPDClosedCurve* p) { Set(PD_VEC_CLOSED_CURVE, p); }
    void SetCurve(CPDCurve* p) { Set(PD_VEC_CURVE, p); }
    void SetEllipse(CPDEllipse* p) { Set(PD_VEC_ELLIPSE, p); }
    void SetLine(CPDLine* p) { Set(PD_VEC_LINE, p); }
    void SetLines(CPDLines* p) { Set(PD_VEC_LINES, p); }
    void SetPath(CPDGraphicsPath* p) { Set(PD_VEC_PATH, p); }
    void SetPie(CPDPie* p) { Set(PD_VEC_PIE, p); }
    void SetPolygon(CPDPolygon* p) { Set(PD_VEC_POLYGON, p); }
    void SetRect(CPDRect* p) { Set(PD_VEC_RECT, p); }
    void SetRects(CPDRects* p) { Set(PD_VEC_RECTS, p); }
    // A text run of the model (defined with the model's text).
    void SetText(CPDText* p);
    // The model's text names here how a new run is made; a text kind read
    // holds a new run from it (the document's own maker where none is named).
    static void SetTextMaker(CPDObject* (*pfnMake)());

    CPDArc2* GetArc() { return Get<CPDArc2>(PD_VEC_ARC); }
    CPDBezier* GetBezier() { return Get<CPDBezier>(PD_VEC_BEZIER); }
    CPDBeziers* GetBeziers() { return Get<CPDBeziers>(PD_VEC_BEZIERS); }
    CPDClosedCurve* GetClosedCurve() { return Get<CPDClosedCurve>(PD_VEC_CLOSED_CURVE); }
    CPDCurve* GetCurve() { return Get<CPDCurve>(PD_VEC_CURVE); }
    CPDEllipse* GetEllipse() { return Get<CPDEllipse>(PD_VEC_ELLIPSE); }
    CPDLine* GetLine() { return Get<CPDLine>(PD_VEC_LINE); }
    CPDLines* GetLines() { return Get<CPDLines>(PD_VEC_LINES); }
    CPDGraphicsPath* GetPath() { return Get<CPDGraphicsPath>(PD_VEC_PATH); }
    CPDPie* GetPie() { return Get<CPDPie>(PD_VEC_PIE); }
    CPDPolygon* GetPolygon() { return Get<CPDPolygon>(PD_VEC_POLYGON); }
    CPDRect* GetRect() { return Get<CPDRect>(PD_VEC_RECT); }
    CPDRects* GetRects() { return Get<CPDRects>(PD_VEC_RECTS); }
    CPDText* GetText();

    bool IsThereArc() const { return m_bType == PD_VEC_ARC; }
    bool IsThereBezier() const { return m_bType == PD_VEC_BEZIER; }
    bool IsThereBeziers() const { return m_bType == PD_VEC_BEZIERS; }
    bool IsThereClosedCurve() const { return m_bType == PD_VEC_CLOSED_CURVE; }
    bool IsThereCurve() const { return m_bType == PD_VEC_CURVE; }
    bool IsThereEllipse() const { return m_bType == PD_VEC_ELLIPSE; }
    bool IsThereLine() const { return m_bType == PD_VEC_LINE; }
    bool IsThereLines() const { return m_bType == PD_VEC_LINES; }
    bool IsTherePath() const { return m_bType == PD_VEC_PATH; }
    bool IsTherePie() const { return m_bType == PD_VEC_PIE; }
    bool IsTherePolygon() const { return m_bType == PD_VEC_POLYGON; }
    bool IsThereRect() const { return m_bType == PD_VEC_RECT; }
    bool IsThereRects() const { return m_bType == PD_VEC_RECTS; }
    bool IsThereText() const { return m_bType == PD_VEC_TEXT; }

    void Cleanup();

protected:
    // A kind 0-12 vector without its primitive writes an empty one.
    bool WriteBody(CPDArchive& ar, CPDDoc& oDoc) override;
    void ReadBody(CPDArchive& ar, CPDDoc& oDoc) override;

private:
    void Set(uint8_t nKind, CPDObject* p);
    template <typename T>
    T* Get(uint8_t nKind) const
    {
        return static_cast<T*>(m_slots[nKind]);
    }

    uint8_t m_bFlag = 0;
    uint8_t m_bType = 0;
    CPDObject* m_slots[PD_VEC_KINDS] = {};
};
