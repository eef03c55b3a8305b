// The formula evaluator against the cases of its rules and against Python's
// own arithmetic, the motion-path reader and the colour reader.
#include "docshare/format/PDFormulaParser.h"

#include "base/tests/OXTestSupport.h"
#include "docshare/common/pdcommon/PDMem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Checks the formula, path and colour readers against tables of inputs with their expected
// results, and the formula arithmetic also against values that a Python script prints. The formula
// table starts each case from a new sample parser, while the other tests reuse one parser over
// many inputs, so state left by one input would show in the next. Arrays from the path reader
// belong to the test, which frees them after each successful parse.
CPDFormulaParser SampleParser()
{
    CPDFormulaParser p;
    // Initial 100,50 8x6; current 200,60 30x40; slide 1000x750; own 5x7.
    p.SetPPTInfo(100, 50, 8, 6, 200, 60, 30, 40, 1000, 750, 5, 7);
    p.SetBaseUnit(20, 1);
    return p;
}

TEST(PDFormulaParser, RulesOfTheEvaluator)
{
    // The flag is 1 where the result is in slide units and 0 where it is a plain number. With a
    // base unit of 20, "#ppt_x+0.5" is 100 + 0.5 x 20 = 110 with flag 1, while a product of two
    // sizes is divided by the unit twice: 8 x 6 / 400 = 0.12 with flag 0. A zero or absent divisor
    // gives what 0.1 would: "1/0" is 10 and "2/" is 20.
    struct Case {
        const char* text;
        uint8_t force;
        float value;
        uint8_t flag;
    } const kCases[] = {
        {"#ppt_x+0.5", 0, 110, 1},
        {"#ppt_x+0.5", 1, 110, 1},
        {"0.5", 1, 10, 1},
        {"0.5", 0, 0.5f, 0},
        {"10-4+1", 0, 7, 0},
        {"10-4-1", 0, 5, 0},
        {"10-4+1", 1, 140, 1},
        {"10-4-1", 1, 100, 1},
        {"2*-3", 0, -6, 0},
        {"1/0", 0, 10, 0},
        {"*3", 0, 3, 0},
        {"2*", 0, 0, 0},
        {"2/", 0, 20, 0},
        {"1-+2+3", 0, 2, 0},
        {"min(1,-2)", 0, -2, 0},
        {"max(-1,+2)", 0, 2, 0},
        {"#ppt_w*#ppt_h", 0, 8.0f * 6 / 20 / 20, 0},
        {"max(#ppt_w,0.5)", 0, 10, 1},
        {"min(1,2,3)", 0, 1, 0},
        {"min(-4,2)", 0, -4, 0},
        {"sqrt(16)", 0, 4, 0},
        {"SIN(0)", 0, 0, 0},
        {"ppt_w + @PPT_H", 0, 37, 1},
        {"pi*2", 0, 6.2831854f, 0},
        {"-4+1", 0, -3, 0},
        {"(1+2)*3", 0, 9, 0},
        {"12", 0, 12, 0},
        {"unknown", 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + (c.force ? " forced" : ""));
        CPDFormulaParser p = SampleParser();
        // No case expects 9, so a flag the parser failed to set would show.
        uint8_t flag = 9;
        EXPECT_NEAR(p.ParseXYFormula(c.text, flag, nullptr, 1, c.force), c.value, 1e-4);
        EXPECT_EQ(flag, c.flag);
    }
    CPDFormulaParser p = SampleParser();
    // The variable is read by "$": 0.25 x 2 = 0.5.
    p.SetVar(0.25f);
    uint8_t flag = 9;
    EXPECT_FLOAT_EQ(p.ParseXYFormula("$*2", flag, nullptr, 1, 0), 0.5f);
    EXPECT_EQ(flag, 0);
    // 127 characters give 0 and leave the flag.
    const std::string longText(127, '1');
    // 7 is neither flag value, so finding it again proves that the flag was not written.
    flag = 7;
    EXPECT_EQ(p.ParseXYFormula(longText.c_str(), flag, nullptr, 1, 0), 0.0f);
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(p.ParseXYFormula(nullptr, flag, nullptr, 1, 0), 0.0f);
    // A function handed a list of no values gives 0 and leaves the flag.
    tagPDFormulaPara none = {0, 0, nullptr, nullptr};
    for (const char* name : {"sin", "max", "sqrt"}) {
        flag = 7;
        EXPECT_EQ(p.ParseCFunction(name, none, flag), 0.0f) << name;
        EXPECT_EQ(flag, 7) << name;
    }
}

TEST(PDFormulaParser, ArithmeticAgreesWithPython)
{
    std::string out;
    ASSERT_EQ(OXTestRun("python3 " + std::string(DOCSHARE_FORMAT_TEST_DIR) + "/formula_cases.py", &out), 0);
    std::istringstream lines(out);
    std::string line;
    int nCases = 0;
    CPDFormulaParser p;
    while (std::getline(lines, line)) {
        // Each line is a formula, a tab and the expected value.
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        const std::string formula = line.substr(0, tab);
        const double expected = std::strtod(line.c_str() + tab + 1, nullptr);
        uint8_t flag = 0;
        const double got = p.ParseXYFormula(formula.c_str(), flag, nullptr, 1, 0);
        // The tolerance grows with the result: 0.001 around 0, about 1 around 1000.
        EXPECT_NEAR(got, expected, 1e-3 * (1 + std::fabs(expected))) << formula;
        EXPECT_EQ(flag, 0) << formula;
        ++nCases;
    }
    // Without this count, a script that printed nothing would pass, as the loop would check no
    // case.
    EXPECT_EQ(nCases, 500);
}

TEST(PDFormulaParser, MotionPaths)
{
    CPDFormulaParser p;
    p.SetPPTInfo(10, 20, 0, 0, 0, 0, 0, 0, 1000, 750, 0, 0);
    uint16_t n = 9;
    tagPDPoint16* pPoints = nullptr;
    uint8_t* pTypes = nullptr;
    // A coordinate is a fraction of the slide added to the shape's initial position: 1 x 1000 + 10
    // = 1010 and 1 x 750 + 20 = 770. Point type 2 marks the move and 0 the line; the closing E
    // adds no point.
    ASSERT_TRUE(p.ParseVMLPath("M 0 0 L 1 1 E", n, pPoints, pTypes));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(pPoints[0].x, 10);
    EXPECT_EQ(pPoints[0].y, 20);
    EXPECT_EQ(pTypes[0], 2);
    EXPECT_EQ(pPoints[1].x, 1010);
    EXPECT_EQ(pPoints[1].y, 770);
    EXPECT_EQ(pTypes[1], 0);
    // The next parse overwrites both pointers, so the arrays have to be freed first.
    PDFreeMem(pPoints);
    PDFreeMem(pTypes);

    // Coordinates keep their low 16 bits: 70 x 1000 - 10 + 0.5 = 69990.5 → 4454.
    p.SetPPTInfo(-10, 0, 0, 0, 0, 0, 0, 0, 1000, 750, 0, 0);
    ASSERT_TRUE(p.ParseVMLPath("M 70 0", n, pPoints, pTypes));
    ASSERT_EQ(n, 1);
    EXPECT_EQ(pPoints[0].x, 4454);
    EXPECT_EQ(pTypes[0], 2);
    PDFreeMem(pPoints);
    PDFreeMem(pTypes);
    // So do coordinates past what 32 bits hold: 9999999998990.5 and
    // -7499999999249.5.
    ASSERT_TRUE(p.ParseVMLPath("M 9999999999 -9999999999", n, pPoints, pTypes));
    ASSERT_EQ(n, 1);
    // 9999999998990 leaves 39950 modulo 65536, which is 39950 - 65536 = -25586 as a signed 16-bit
    // value.
    EXPECT_EQ(pPoints[0].x, -25586);
    // The fraction is cut towards zero: -7499999999249 leaves 2799, where rounding down would
    // leave 2798.
    EXPECT_EQ(pPoints[0].y, 2799);
    PDFreeMem(pPoints);
    PDFreeMem(pTypes);
    p.SetPPTInfo(10, 20, 0, 0, 0, 0, 0, 0, 1000, 750, 0, 0);

    // 65535 points are the most the 16-bit count holds; one more fails.
    std::string most;
    // Each pair is one point even with no command letter before it, as in the "0.5 0.5" case.
    for (int i = 0; i < 0xFFFF; ++i)
        most += "0 0 ";
    const std::string tooMany = most + "1 1";
    // The table points into most and tooMany, so neither string may change before the loop ends.
    struct Case {
        const char* path;
        bool ok;
        uint16_t points;
    } const kCases[] = {{"M 0 L 1 1", false, 0},  {"M 0 0 L 1", false, 0},    {"", true, 0},
                        {"0.5 0.5", true, 1},     {"m 0 0 c 1 1 2 2 z", true, 3}, {nullptr, true, 0},
                        {most.c_str(), true, 0xFFFF}, {tooMany.c_str(), false, 0}};
    for (const Case& c : kCases) {
        // Null cannot be made into a std::string, and the long paths of over 262000 characters are
        // cut to keep the trace readable.
        SCOPED_TRACE(c.path ? std::string(c.path).substr(0, 20) : "null");
        EXPECT_EQ(p.ParseVMLPath(c.path, n, pPoints, pTypes), c.ok);
        EXPECT_EQ(n, c.points);
        if (!c.ok) {
            EXPECT_EQ(pPoints, nullptr);
        } else {
            // Arrays come back, empty ones too, for the caller to free.
            EXPECT_NE(pPoints, nullptr);
            EXPECT_NE(pTypes, nullptr);
        }
        PDFreeMem(pPoints);
        PDFreeMem(pTypes);
    }
}

// A plain number is split into bytes: 65280 is 0xFF00, whose middle byte gives green 255.
// Components keep their low 8 bits, so 257 becomes 1. Leading spaces and an absent closing bracket
// are accepted, but lower-case "rgb" gives black.
TEST(PDFormulaParser, Colours)
{
    CPDFormulaParser p;
    struct Case {
        const char* text;
        uint8_t r, g, b;
    } const kCases[] = {
        {"RGB(255,128,0)", 255, 128, 0}, {"65280", 0, 255, 0},     {"RGB", 0, 0, 0},
        {"  RGB(1,2,3", 1, 2, 3},        {"RGB(257,0,0)", 1, 0, 0}, {"HSL(0,0,255)", 255, 255, 255},
        {"rgb(1,2,3)", 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const tagPDColor col = p.ParseColorString(c.text);
        EXPECT_EQ(col.red, c.r);
        EXPECT_EQ(col.green, c.g);
        EXPECT_EQ(col.blue, c.b);
    }
}

}  // namespace
