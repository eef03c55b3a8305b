// Word and character units over run-text doubles: fixed advances per
// character, a bound rectangle and a log of what is drawn.
#include "docshare/format/text/PDTextUnits.h"
#include "docshare/format/text/PDTextObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class UnitTextDouble : public IPDUnitText {
public:
    UnitTextDouble(const std::string& s, tagPDRect rect, bool bItalic = false, bool bVertical = false)
        : m_aChars(s.begin(), s.end()), m_rect(rect), m_bItalic(bItalic), m_bVertical(bVertical)
    {
    }
    const uint32_t* GetString(IPDPageContext*) override { return m_aChars.empty() ? nullptr : m_aChars.data(); }
    DWORD GetCharCount() override { return static_cast<DWORD>(m_aChars.size()) + m_nCountPast; }
    tagPDRect GetBoundRect() override { return m_rect; }
    int32_t GetTextExtent(DWORD n, IPDPageContext*) override { return 50 * static_cast<int32_t>(n); }
    bool IsItalic() override { return m_bItalic; }
    bool IsVertical() override { return m_bVertical; }
    void DrawWhole(void*, IPDPageContext*) override
    {
        m_log.push_back("whole " + std::string(m_aChars.begin(), m_aChars.end()));
    }
    void Draw(void*, DWORD nFirst, DWORD nCount) override
    {
        m_log.push_back(std::string(m_aChars.begin() + nFirst, m_aChars.begin() + nFirst + nCount));
    }
    void DrawAt(void*, const tagPDPoint& pt, DWORD nFirst, DWORD nCount) override
    {
        m_log.push_back(std::string(m_aChars.begin() + nFirst, m_aChars.begin() + nFirst + nCount) + "@" +
                        std::to_string(pt.x) + "," + std::to_string(pt.y));
    }
    void AdjustZoomRatio(float, float) override {}
    int32_t GetFontHeight() override { return 100; }
    void SetFirstCharIndex(uint16_t) override {}
    void SetParagraph(CPDParagraphRecord*) override {}
    void Dim(const tagPDColor&) override {}
    void UnDim() override {}
    void Hide() override {}
    void UnHide() override {}
    void Shadow(void*, tagPDAnimObject*) override {}
    tagPDPoint GetPosition() override { return {m_rect.left, m_rect.top}; }
    tagPDRect GetTextRect() override { return m_rect; }
    uint16_t GetUsage() override { return 0; }
    DWORD GetTextObjectID() override { return 0; }
    const uint32_t* GetAdvances() override { return nullptr; }
    void SaveTextLocation() override { m_log.push_back("save"); }
    void RestoreTextLocation() override { m_log.push_back("restore"); }
    void ResetTextLocation(long x, long, float, float, const tagPDPoint*) override
    {
        m_log.push_back("reset " + std::to_string(x));
    }
    void AdjustPositionForReplaceText(const tagPDPoint&) override {}

    std::vector<uint32_t> m_aChars;
    // Characters the count announces past the string.
    DWORD m_nCountPast = 0;
    tagPDRect m_rect;
    bool m_bItalic, m_bVertical;
    std::vector<std::string> m_log;
};

// The record alone, as the formats see it (only the model makes paragraphs
// for pages).
class ParagraphRecord : public CPDParagraphRecord {};

std::string Piece(const CPDWord& w, size_t i)
{
    auto* p = static_cast<UnitTextDouble*>(w.GetPieceText(i));
    const DWORD first = w.GetPieceStart(i);
    return std::string(p->m_aChars.begin() + first, p->m_aChars.begin() + first + w.GetPieceCount(i));
}

TEST(PDTextUnits, WordsRunOnAcrossTextsAndSplitAtSpaces)
{
    const struct {
        std::vector<std::string> texts;
        std::vector<std::vector<std::string>> words;
        size_t nChars;
        // A string shorter than its text's count: it ends at its NUL.
        DWORD nCountPast = 0;
    } kCases[] = {
        {{"Hel", "lo wor", "ld"}, {{"Hel", "lo"}, {"wor", "ld"}}, 10},
        {{"ab ", " cd"}, {{"ab"}, {"cd"}}, 4},
        {{" x  y"}, {{"x"}, {"y"}}, 2},
        {{"", "   "}, {}, 0},
        {{"ab c", "d"}, {{"ab"}, {"c", "d"}}, 4, 8},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.texts[0]);
        std::vector<UnitTextDouble> texts;
        for (const auto& s : c.texts) {
            texts.emplace_back(s, tagPDRect{0, 0, 1000, 100});
            if (c.nCountPast) {
                texts.back().m_aChars.push_back(0);
                texts.back().m_aChars.shrink_to_fit();
                texts.back().m_nCountPast = c.nCountPast - 1;
            }
        }
        std::vector<IPDUnitText*> ptrs;
        for (auto& t : texts)
            ptrs.push_back(&t);
        UnitTextDouble bullet("*", {-200, 0, -100, 100});
        const auto words = PDBuildWords(ptrs, &bullet, nullptr);
        ASSERT_EQ(words.size(), c.words.size());
        for (size_t w = 0; w < words.size(); ++w) {
            ASSERT_EQ(words[w]->GetPieceCount(), c.words[w].size());
            for (size_t i = 0; i < c.words[w].size(); ++i)
                EXPECT_EQ(Piece(*words[w], i), c.words[w][i]);
            EXPECT_EQ(words[w]->GetBulletText(), w == 0 ? &bullet : nullptr);
        }
        const auto chars = PDBuildCharacters(ptrs, &bullet, nullptr);
        EXPECT_EQ(chars.size(), c.nChars);
        if (!chars.empty()) {
            EXPECT_EQ(chars[0]->GetBulletText(), &bullet);
            EXPECT_EQ(chars.back()->GetBulletText(), chars.size() == 1 ? &bullet : nullptr);
        }
    }
}

TEST(PDTextUnits, BoundRectsFollowAdvancesAndItalicLean)
{
    // An italic character of a line 100 twips high is 23 twips wider.
    UnitTextDouble italic("abc", {1000, 200, 1150, 300}, true);
    CPDCharacter ch;
    ch.InitializeText(&italic, 1, false);
    const tagPDRect r = ch.GetBoundRect();
    EXPECT_EQ(r.left, 1050);
    EXPECT_EQ(r.right - r.left, 50 + 23);
    // Vertical text measures down the text; italic grows the bottom.
    UnitTextDouble vertical("abc", {0, 0, 200, 150}, true, true);
    CPDCharacter v;
    v.InitializeText(&vertical, 2, false);
    const tagPDRect rv = v.GetBoundRect();
    EXPECT_EQ(rv.top, 100);
    EXPECT_EQ(rv.bottom, 150 + 47);
    // A unit holding only the bullet text takes the bullet's rectangle.
    UnitTextDouble bullet("*", {-40, 5, -30, 15});
    CPDCharacter alone;
    alone.InitializeText(&bullet, 0, true);
    const tagPDRect rb = alone.GetBoundRect();
    EXPECT_EQ(std::vector<int32_t>({rb.left, rb.top, rb.right, rb.bottom}), std::vector<int32_t>({-40, 5, -30, 15}));

    UnitTextDouble a("Hel", {0, 0, 150, 100}), b("lo wor", {150, 0, 450, 100});
    const auto words = PDBuildWords({&a, &b}, nullptr, nullptr);
    ASSERT_EQ(words.size(), 2u);
    const tagPDRect w0 = words[0]->GetBoundRect();
    EXPECT_EQ(w0.left, 0);
    EXPECT_EQ(w0.right, 250);
    // Grown by a 32nd on each side at an index; nothing past the end.
    const tagPDRect g = PDUnitBoundRectAt(words, 0);
    EXPECT_EQ(g.left, -7);
    EXPECT_EQ(g.top, -3);
    EXPECT_EQ(g.right, 257);
    const tagPDRect none = PDUnitBoundRectAt(words, 2);
    EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);
}

TEST(PDTextUnits, DrawingAWordDrawsItsBulletAndPieces)
{
    UnitTextDouble a("Hel", {0, 0, 150, 100}), b("lo wor", {150, 0, 450, 100}), bullet("*", {0, 0, 10, 10});
    auto words = PDBuildWords({&a, &b}, &bullet, nullptr);
    ASSERT_EQ(words.size(), 2u);
    words[0]->Draw(nullptr);
    words[1]->Draw(nullptr);
    // Unplaced, the bullet text draws whole where it stands.
    EXPECT_EQ(bullet.m_log, std::vector<std::string>{"whole *"});
    EXPECT_EQ(a.m_log, std::vector<std::string>{"Hel"});
    EXPECT_EQ(b.m_log, (std::vector<std::string>{"lo", "wor"}));
    auto chars = PDBuildCharacters({&b}, nullptr, nullptr);
    chars[2]->Draw(nullptr);
    EXPECT_EQ(b.m_log.back(), "w");

    // The moves of an animation reach the bullet text and every piece.
    bullet.m_log.clear();
    a.m_log.clear();
    b.m_log.clear();
    words[0]->SaveTextLocation();
    words[0]->ResetTextLocation(7, 0, 1.0f, 1.0f, nullptr);
    words[0]->RestoreTextLocation();
    const std::vector<std::string> moves = {"save", "reset 7", "restore"};
    EXPECT_EQ(bullet.m_log, moves);
    EXPECT_EQ(a.m_log, moves);
    EXPECT_EQ(b.m_log, moves);
    b.m_log.clear();
    chars[2]->SaveTextLocation();
    chars[2]->ResetTextLocation(3, 0, 1.0f, 1.0f, nullptr);
    chars[2]->RestoreTextLocation();
    EXPECT_EQ(b.m_log, (std::vector<std::string>{"save", "reset 3", "restore"}));
}

// A unit places a text at its corner plus the advance before the piece or
// character (flag 1 at factor 1 keeps the point); vertical text moves right
// by the font's height. What cannot be placed is refused.
TEST(PDTextUnits, UnitsPlaceTheirTextsAndBullets)
{
    UnitTextDouble a("Hel", {0, 0, 150, 100}), b("lo wor", {150, 0, 450, 100}), bullet("*", {-40, 5, -30, 15});
    UnitTextDouble vertical("xyz", {500, 0, 600, 150}, false, true);
    auto words = PDBuildWords({&a, &b}, &bullet, nullptr);
    auto chars = PDBuildCharacters({&b, &vertical}, nullptr, nullptr);
    ASSERT_EQ(words.size(), 2u);
    ASSERT_EQ(chars.size(), 8u);
    CPDWord blank;
    blank.InitializeText(static_cast<IPDUnitText*>(nullptr), 0, 1, false);
    for (auto* w : {words[0].get(), words[1].get(), &blank})
        w->AdjustWordLocation(0, 0, 0, 0, 1.0f, 1.0f);
    for (auto& c : chars)
        c->AdjustCharacterLocation(0, 0, 0, 0, 1.0f, 1.0f);
    const tagPDPoint kNone = {-1, -1};
    struct Case {
        const char* name;
        std::function<bool(tagPDPoint*)> place;
        bool bPlaced;
        tagPDPoint at;
    } const kCases[] = {
        {"a word's first piece", [&](tagPDPoint* p) { return words[0]->GetAdjustedPosition(1, 0, p); }, true, {0, 0}},
        {"a piece after three characters", [&](tagPDPoint* p) { return words[1]->GetAdjustedPosition(1, 0, p); },
         true, {300, 0}},
        {"the bullet text", [&](tagPDPoint* p) { return words[0]->GetAdjustedBulletPosition(1, &bullet, p); }, true,
         {-40, 5}},
        {"a character after three", [&](tagPDPoint* p) { return chars[2]->GetAdjustedPosition(1, &b, p); }, true,
         {300, 0}},
        {"a vertical character", [&](tagPDPoint* p) { return chars[6]->GetAdjustedPosition(1, &vertical, p); },
         true, {600, 50}},
        {"a vertical bullet", [&](tagPDPoint* p) { return chars[6]->GetAdjustedBulletPosition(1, &vertical, p); },
         true, {600, 0}},
        {"zoom flag 0", [&](tagPDPoint* p) { return words[0]->GetAdjustedPosition(0, 0, p); }, false, kNone},
        {"a piece index at the count", [&](tagPDPoint* p) { return words[0]->GetAdjustedPosition(1, 2, p); }, false,
         kNone},
        {"a negative piece index", [&](tagPDPoint* p) { return words[0]->GetAdjustedPosition(1, -1, p); }, false,
         kNone},
        {"a piece without a text", [&](tagPDPoint* p) { return blank.GetAdjustedPosition(1, 0, p); }, false, kNone},
        {"no result", [&](tagPDPoint*) { return words[0]->GetAdjustedPosition(1, 0, nullptr); }, false, kNone},
        {"no bullet text",
         [&](tagPDPoint* p) { return words[0]->GetAdjustedBulletPosition(1, static_cast<IPDUnitText*>(nullptr), p); },
         false,
         kNone},
        {"a character without a text", [&](tagPDPoint* p) { return chars[0]->GetAdjustedPosition(1, static_cast<IPDUnitText*>(nullptr), p); },
         false, kNone},
        {"a character at zoom flag 0", [&](tagPDPoint* p) { return chars[0]->GetAdjustedBulletPosition(0, &b, p); },
         false, kNone},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tagPDPoint pt = kNone;
        EXPECT_EQ(c.place(&pt), c.bPlaced);
        EXPECT_EQ(pt.x, c.at.x);
        EXPECT_EQ(pt.y, c.at.y);
    }
}

TEST(PDTextUnits, ParagraphBuildsItsUnitsOnceAndAddressesThemByIndex)
{
    UnitTextDouble a("ab c", {0, 0, 200, 100}), b(" d", {200, 0, 300, 100});
    ParagraphRecord para;
    para.AddText(&a);
    para.AddText(&b);
    EXPECT_EQ(para.GetCharacterCount(), 4u);
    para.InitializeWordData();
    para.InitializeCharacterData();
    ASSERT_EQ(para.GetWordUnitCount(), 3u);
    ASSERT_EQ(para.GetCharacterUnitCount(), 4u);
    // A record alone is no paragraph of the model: its units name none.
    EXPECT_EQ(para.GetWordUnit(2)->GetParagraph(), nullptr);
    EXPECT_EQ(para.GetCharacterUnit(3)->GetParagraph(), nullptr);
    para.InitializeWordData();
    EXPECT_EQ(para.GetWordUnitCount(), 3u);
    // Deleted units are cut again on the next build.
    para.UnInitializeWordData();
    para.UnInitializeCharacterData();
    EXPECT_EQ(para.GetWordUnitCount(), 0u);
    EXPECT_EQ(para.GetCharacterUnitCount(), 0u);
    para.InitializeWordData();
    para.InitializeCharacterData();
    ASSERT_EQ(para.GetWordUnitCount(), 3u);
    EXPECT_EQ(para.GetCharacterUnitCount(), 4u);
    para.DrawWordAt(nullptr, 3);
    para.DrawWordAt(nullptr, -1);
    para.DrawCharacterAt(nullptr, 4);
    EXPECT_TRUE(a.m_log.empty() && b.m_log.empty());
    para.DrawWordAt(nullptr, 2);
    EXPECT_EQ(b.m_log, std::vector<std::string>{"d"});
    const tagPDRect none = para.GetWordBoundRectAt(3);
    EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);
    // "c" spans 150..200 of the first text, grown by a 32nd.
    const tagPDRect c = para.GetCharacterBoundRectAt(2);
    EXPECT_EQ(c.left, 149);
    EXPECT_EQ(c.right, 201);
    EXPECT_EQ(c.top, -3);
    // The placement given as its six values.
    para.AdjustCurWordLocation(-1, 1, 5, 10, 20, 2.0f, 1.0f);
    para.AdjustCurCharacterLocation(3, 1, 6, 0, 0, 1.0f, 1.0f);
    para.AdjustParagraphLocation(1, 7, 0, 0, 1.0f, 1.0f);
    EXPECT_EQ(para.GetWordUnit(2)->GetZoomPlacement().nZoomFlag, 5);
    EXPECT_EQ(para.GetWordUnit(0)->GetZoomPlacement().nYOffset, 20);
    EXPECT_EQ(para.GetCharacterUnit(3)->GetZoomPlacement().nZoomFlag, 6);
    EXPECT_EQ(para.GetCharacterUnit(2)->GetZoomPlacement().nZoomFlag, 0);
    EXPECT_EQ(para.GetZoomPlacement().nZoomFlag, 7);
}

}  // namespace
