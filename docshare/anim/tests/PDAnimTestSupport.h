// Shared pieces of the animation engine's tests: the golden records of
// anim_golden.py, the same scenario built in memory, field-by-field
// comparison of timelines, a page to put them on, a shape group that
// records what the engine asks of it, and a recording animator.
#pragma once

#include "docshare/anim/PDAnimObjects.h"
#include "docshare/anim/PDTimeLine.h"
#include "docshare/model/PDAnimTarget.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDRecordingTimeLine.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// name -> bytes of every golden record.
const std::map<std::string, std::vector<uint8_t>>& PDAnimGolden();
// A golden text (the reader's structure of the golden tables).
std::string PDAnimGoldenText(const std::string& name);
// The structure anim_golden.py reads from the bytes ("current" or "early").
std::string PDAnimPythonDump(const std::vector<uint8_t>& bytes, const char* lpszLayout);

// A document with one current page (number 0) of the given page count.
// A new document of the version (the caller owns it) whose application lends
// the engine's makers, as the viewer's application does.
CPDDocument* PDAnimNewDocument(uint8_t nVersion);
// Whether the application of those documents replays a recording; while
// it does, it is the module's application too (none after).
void PDAnimSetPlaybackMode(bool bPlaying);

class PDAnimPage {
public:
    explicit PDAnimPage(uint8_t nVersion = 14);
    CPDDocument& Doc() { return *m_pDoc; }
    CPDWbPage* Page() { return m_pPage; }
    // Reads a current object table into the page.
    bool AddTable(const std::vector<uint8_t>& bytes);
    // The page's first table of the set, written in the current layout.
    std::vector<uint8_t> WriteTable(uint32_t nSet);
    // The timeline of the page's animation tables, linked; null when none.
    CPDTimeLine* LinkTimeLine();

private:
    std::unique_ptr<CPDDocument> m_pDoc;
    CPDWbPage* m_pPage;
};

// The scenario of anim_golden.py built in memory; the caller owns it.
CPDTimeLine* PDAnimBuildScenario(CPDDocument& oDoc);
// Every stored field of two timelines and what they hold, ids aside.
void PDAnimExpectSameTimeline(CPDTimeLine& a, CPDTimeLine& b);
std::vector<uint8_t> PDAnimBytes(CPDMemArchive& ar);
// A timing of 1000 ms on click, one pass at normal speed.
tagPDTiming PDAnimTiming();

// v moved by to - from, held within the integers: behaviours read from
// hostile bytes may ask for the integers' ends.
inline int32_t Moved(int32_t v, int32_t to, int32_t from)
{
    const int64_t r = int64_t(v) + to - from;
    return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(r, INT32_MAX)));
}

// A shape group of the page that records the engine's requests. Its text
// has paragraphs of m_aWords words and m_aChars characters; word w of the
// whole text spans characters 100 + w to 200 + w of its paragraph, word w
// of paragraph p characters 10p + w to 10p + w + 1.
class PDAnimTestGroup : public CPDIDObject, public IPDAnimTarget {
public:
    PDAnimTestGroup() { SetObjectType(80); }
    uint8_t GetShapeNum() const override { return m_nShapes; }
    bool HasTextBox() override { return m_bTextBox; }
    DWORD GetWordCount() override;
    DWORD GetCharacterCount() override;
    DWORD GetWordCountAtParagraph(int32_t p) override { return p >= 0 && size_t(p) < m_aWords.size() ? m_aWords[p] : 0; }
    DWORD GetCharacterCountAtParagraph(int32_t p) override
    {
        return p >= 0 && size_t(p) < m_aChars.size() ? m_aChars[p] : 0;
    }
    void GetCharIndicesByWordIndexInParagraph(int32_t p, int32_t w, int32_t& nFrom, int32_t& nTo) override
    {
        nFrom = 10 * p + w;
        nTo = 10 * p + w + 1;
    }
    int32_t GetParagraphIndexByWordIndex(int32_t& w) override { return Locate(m_aWords, w); }
    void GetCharIndicesByWordIndex(int32_t w, int32_t& nFrom, int32_t& nTo) override
    {
        nFrom = 100 + w;
        nTo = 200 + w;
    }
    int32_t GetParagraphIndexByCharIndex(int32_t& c) override { return Locate(m_aChars, c); }
    void GetCharIndexInParagraphByCharIndex(int32_t& c) override { Locate(m_aChars, c); }
    void InitializeTextXP(int32_t p, uint8_t nKind) override { m_aSplits.push_back({p, nKind}); }
    std::vector<std::pair<int32_t, uint8_t>> m_aSplits;
    void SetAnimStatus(uint8_t n, uint8_t bTrue, PDAnimObject*) override
    {
        m_nStatus = bTrue ? uint8_t(m_nStatus | n) : uint8_t(m_nStatus & ~n);
    }
    uint8_t GetAnimStatus(uint8_t n, PDAnimObject*) override { return m_nStatus & n; }
    void ResetOpacity(float f, PDAnimObject*) override
    {
        m_fOpacity = f;
        SetAnimStatus(PD_ANIM_STATUS_OPACITY, f != 1.0f, nullptr);
    }
    void SetVisibility(uint8_t b, PDAnimObject*) override { m_bVisible = b; }
    uint8_t GetVisibleForZP() override { return m_bVisibleForZP; }
    void SetXPVisibleForZP(uint8_t b) override { m_bXPVisibleForZP = b; }
    tagPDRect GetCurDrawingRectXP(PDAnimObject*, uint8_t) override { return m_rcDrawing; }
    PDPoint GetOrgRefPosition(PDAnimObject*) override { return m_ptOrg; }
    PDPoint GetCurRefPosition(PDAnimObject*) override { return m_ptPos; }
    // The drawing rectangle moves with the group.
    void ResetPosition(int32_t x, int32_t y, PDAnimObject*) override
    {
        m_rcDrawing = {Moved(m_rcDrawing.left, x, m_ptPos.x), Moved(m_rcDrawing.top, y, m_ptPos.y),
                       Moved(m_rcDrawing.right, x, m_ptPos.x), Moved(m_rcDrawing.bottom, y, m_ptPos.y)};
        m_ptPos = {x, y};
        m_aMoves.push_back(m_ptPos);
    }
    PDSize GetOrgRefSize(PDAnimObject*) override { return m_szOrg; }
    PDSize GetCurRefSize(PDAnimObject*) override { return m_szCur; }
    // The drawing rectangle grows to the right and down.
    void ResetSize(int32_t cx, int32_t cy, PDAnimObject*) override
    {
        m_rcDrawing.right = Moved(m_rcDrawing.right, cx, m_szCur.width);
        m_rcDrawing.bottom = Moved(m_rcDrawing.bottom, cy, m_szCur.height);
        m_szCur = {cx, cy};
    }
    float GetOpacity(PDAnimObject*) override { return m_fOpacity; }
    PDDrawingMask GetDrawingMask(PDAnimObject*) override
    {
        return {m_nMaskWidth, m_nMaskHeight, 0, m_aMaskBits.empty() ? nullptr : m_aMaskBits.data()};
    }
    void SetDrawingMask(PDDrawingMask& m, PDAnimObject*) override
    {
        m_nMaskWidth = m.nMaskWidth;
        m_nMaskHeight = m.nMaskHeight;
    }
    // A mask of the size set below, with H + 2 rows; kept while one exists.
    void InitializeDrawingMask(PDGraphicContext*, uint8_t bReveal, PDAnimObject*) override
    {
        ++m_nMaskInits;
        m_bMaskReveal = bReveal;
        if (!m_aMaskBits.empty())
            return;
        m_nMaskWidth = m_nNewMaskWidth;
        m_nMaskHeight = m_nNewMaskHeight;
        m_aMaskBits.assign(PDDrawingMaskBytes(m_nMaskWidth, m_nMaskHeight), 0);
    }
    void UninitializeDrawingMask(PDAnimObject*) override
    {
        m_aMaskBits.clear();
        m_nMaskWidth = m_nMaskHeight = 0;
    }
    PDSize GetOrgSize(PDAnimObject*) override { return m_szOrg; }
    uint32_t* GetFontName(uint32_t& n, uint8_t bBullet, PDAnimObject*) override
    {
        return Copy(bBullet ? m_aBulletFontNames : m_aFontNames, n);
    }
    void ResetFontName(const uint32_t* p, uint32_t n, uint8_t bBullet, PDAnimObject*) override
    {
        (bBullet ? m_aBulletFontNames : m_aFontNames).assign(p, p + n);
        m_bFontForBullet = bBullet;
    }
    uint8_t GetVisibility(PDAnimObject*) override { return m_bVisible; }
    uint16_t* GetFontWeight(uint32_t& n, PDAnimObject*) override { return Copy(m_aWeights, n); }
    void ResetFontWeight(const uint16_t* p, uint32_t n, PDAnimObject*) override
    {
        // One weight sets every run, as a group's text does.
        if (n == 1)
            std::fill(m_aWeights.begin(), m_aWeights.end(), p[0]);
        else
            m_aWeights.assign(p, p + n);
    }
    uint8_t GetFontStyle(uint8_t nStyles, PDAnimObject*) override { return uint8_t(m_nFontStyle & nStyles); }
    void ResetFontStyle(uint8_t nValue, uint8_t nStyles, PDAnimObject*) override
    {
        m_nFontStyle = uint8_t((m_nFontStyle & ~nStyles) | (nValue & nStyles));
    }
    void ResetFontSize(float fx, float fy, PDAnimObject*) override
    {
        m_szFont = {int32_t(m_szOrgFont.width * fx), int32_t(m_szOrgFont.height * fy)};
    }
    PDSize GetFontSize(PDAnimObject*) override { return m_szFont; }
    PDSize GetOrgFontSize(PDAnimObject*) override { return m_szOrgFont; }
    uint32_t GetCurPictureAtrr(uint8_t nFor, PDAnimObject*) override { return m_aPicture[nFor]; }
    void ResetPictureAtrr(uint32_t n, uint8_t nFor, PDAnimObject*) override { m_aPicture[nFor] = n; }
    void ResetPictureContrast(float f, PDAnimObject*) override { m_fContrast = f; }
    uint8_t GetFace(uint8_t n, PDAnimObject*) override { return m_aFaces[n & 3]; }
    void FaceOff(uint8_t n, uint8_t bOn, PDAnimObject*) override { m_aFaces[n & 3] = bOn; }
    uint8_t GetCurTransparency(uint8_t, PDAnimObject*) override { return m_nTransparency; }
    void ResetTransparency(uint8_t n, uint8_t, PDAnimObject*) override { m_nTransparency = n; }
    PDShadowFormat GetCurShadowFormat(PDAnimObject*) override { return m_shadow; }
    void ResetShadowFormat(const PDShadowFormat& s, uint8_t nFlags, PDAnimObject*) override
    {
        m_nShadowFlags = nFlags;
        if (nFlags & 1)
            m_shadow.ShadowType = s.ShadowType;
        if (nFlags & 2)
            m_shadow.ShadowColor = s.ShadowColor;
        if (nFlags & 4)
            m_shadow.OffsetShadowX = s.OffsetShadowX;
        if (nFlags & 8)
            m_shadow.OffsetShadowY = s.OffsetShadowY;
        if (nFlags & 16)
            m_shadow.Transparency = s.Transparency;
    }
    tagPDBulletFormat GetCurBulletFormat(uint8_t, PDAnimObject*) override { return m_bullet; }
    void ResetBulletFormat(const tagPDBulletFormat& b, uint8_t nChange, PDAnimObject*) override
    {
        if (nChange & 1)
            m_bullet.Char = b.Char;
        if (nChange & 2)
            m_bullet.Number = b.Number;
        if (nChange & 4)
            m_bullet.RelativeSize = b.RelativeSize;
        if (nChange & 8)
            m_bullet.NumberedStyle = b.NumberedStyle;
        if (nChange & 16)
            m_bullet.BulletType = b.BulletType;
    }
    int16_t* GetSkew(PDAnimObject*) override { return m_bSkewed ? m_aSkew : nullptr; }
    void ResetSkew(int16_t x, int16_t y, PDAnimObject*) override
    {
        m_bSkewed = true;
        m_aSkew[0] = x;
        m_aSkew[1] = y;
    }
    int16_t GetOrgRefRotation(PDAnimObject*) override { return m_nOrgRotation; }
    int16_t GetCurRefRotation(PDAnimObject*) override { return m_nCurRotation; }
    void ResetRotation(int16_t n, PDAnimObject*) override { m_nCurRotation = int16_t(m_nOrgRotation + n); }
    // The colours of every slot asked for, whatever the slots.
    PDColor* GetCurColor(uint32_t& nCount, uint16_t nFor, PDAnimObject*) override;
    void ResetColor(const PDColor* p, uint32_t nCount, uint16_t nFor, PDAnimObject*) override
    {
        m_aColors.assign(p, p + nCount);
        m_nColorSlots = nFor;
        m_rcDrawing.right += m_nColorWidens;
    }

    uint8_t m_nShapes = 1;
    // How far a colour change moves the drawing's right edge.
    int32_t m_nColorWidens = 0;
    bool m_bTextBox = true;
    std::vector<DWORD> m_aWords = {3, 2};
    std::vector<DWORD> m_aChars = {10, 6};
    uint8_t m_nStatus = 0;
    float m_fOpacity = 1.0f;
    uint8_t m_bVisible = 1;
    uint8_t m_bVisibleForZP = 1;
    uint8_t m_bXPVisibleForZP = 1;
    tagPDRect m_rcDrawing = {100, 100, 400, 300};
    PDPoint m_ptOrg = {100, 100};
    PDPoint m_ptPos = {100, 100};
    std::vector<PDPoint> m_aMoves;
    PDSize m_szOrg = {300, 200};
    PDSize m_szCur = {300, 200};
    int16_t m_nOrgRotation = 0;
    int16_t m_nCurRotation = 0;
    std::vector<PDColor> m_aColors = {{250, 0, 0}, {0, 128, 255}};
    uint16_t m_nColorSlots = 0;
    std::vector<uint32_t> m_aFontNames = {11, 12};
    std::vector<uint32_t> m_aBulletFontNames = {21, 22};
    std::vector<uint16_t> m_aWeights = {800, 400, 800};
    uint8_t m_nFontStyle = 0x09;
    PDSize m_szOrgFont = {200, 200};
    PDSize m_szFont = {200, 200};
    std::map<uint8_t, uint32_t> m_aPicture = {{1, 50}, {2, 40}, {4, 30}, {8, 1}};
    float m_fContrast = 0;
    uint8_t m_aFaces[4] = {0, 1, 1, 0};
    uint8_t m_nTransparency = 20;
    PDShadowFormat m_shadow = {1, 10, 0, {9, 8, 7}, 50, 60, {}};
    uint8_t m_nShadowFlags = 0;
    tagPDBulletFormat m_bullet = {1, 2, 0x2022, 1, 3, 0xFFFFFFFF, 90, {0, 0, 0}, 0xFFFFFFFF};
    bool m_bSkewed = false;
    int16_t m_aSkew[2] = {0, 0};
    uint16_t m_nMaskWidth = 0;
    uint16_t m_nMaskHeight = 0;
    std::vector<uint8_t> m_aMaskBits;
    uint16_t m_nNewMaskWidth = 20;
    uint16_t m_nNewMaskHeight = 10;
    int m_nMaskInits = 0;
    uint8_t m_bMaskReveal = 0;
    uint8_t m_bFontForBullet = 0;

private:
    // A copy the caller frees, as the group's getters give.
    template <typename T>
    static T* Copy(const std::vector<T>& a, uint32_t& n)
    {
        n = uint32_t(a.size());
        auto* p = static_cast<T*>(PDAllocMem(DWORD(sizeof(T) * a.size() + 1)));
        if (p)
            std::copy(a.begin(), a.end(), p);
        return p;
    }
    // The paragraph of unit n counted over the text; n becomes its index
    // within the paragraph.
    static int32_t Locate(const std::vector<DWORD>& aCounts, int32_t& n);
};

// One call of a typed behaviour's animation.
struct PDAnimCall {
    uint16_t nObjectType;
    float fPercent;
    PDAnimObject object;
};

// Records every call for every kind while it lives.
class PDAnimRecorder : public IPDBehaviorAnimator {
public:
    PDAnimRecorder();
    ~PDAnimRecorder() override;
    void Animate(CPDBehaviorEffect& oTyped, PDGraphicContext*, float fPercent, tagPDRect*, CPDTimeLine*,
                 PDAnimObject* pAnimObject) override
    {
        calls.push_back({oTyped.GetObjectType(), fPercent, *pAnimObject});
    }
    std::vector<PDAnimCall> calls;
};

// Mask helpers: bytes of a row of W pixels (padded to 16 bits), the mask in
// hexadecimal, one bit (x, y), the bits set in row y.
inline uint32_t LineBytes(uint16_t W)
{
    return 2u * ((W + 15u) / 16u);
}
std::string Hex(const std::vector<uint8_t>& bits);
inline bool Bit(const std::vector<uint8_t>& bits, uint32_t L, int x, int y)
{
    return (bits[size_t(y) * L + size_t(x / 8)] >> (7 - x % 8)) & 1;
}
int RowBits(const std::vector<uint8_t>& bits, uint32_t L, int y);

// The unit cells (x, y) the rectangles cover; pCovers counts every cover,
// so that it passes the cells' count where rectangles overlap.
std::set<std::pair<int, int>> PDCoveredCells(const std::vector<tagPDRect>& aRects, size_t* pCovers = nullptr);

// Gives a property behaviour key points (time in percent, value) it then
// owns, and their count and smoothing in its record.
bool PDAddKeyPoints(CPDPropertyEffect& e, const std::vector<std::pair<uint16_t, tagPDVariant>>& aPoints,
                    uint8_t bSmooth = 0);
