// The lossless coder: exact round trips over pictures that reach every
// prediction (runs, colour pairs past the pool, the last-pixel case, long
// runs), the colour-count bytes, and refusal of damaged parts.
#include "appshare/protocol/dlc/LosslessCompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace appshare {
namespace {

struct Picture {
    uint32_t width, height;
    std::vector<uint32_t> pixels;
};

std::vector<uint8_t> Encode(const Picture& p, uint32_t extraColors = 0)
{
    std::set<uint32_t> colors(p.pixels.begin(), p.pixels.end());
    auto coder = std::make_unique<CLosslessCompressor>();
    uint32_t n = uint32_t(colors.size()) + extraColors;
    EXPECT_EQ(coder->StartCompress(n, p.width, p.height), 1);
    EXPECT_EQ(coder->CompressVersionNumber(), 1);
    EXPECT_EQ(coder->CompressColorNumber(n), 1);
    for (uint32_t c : colors)
        EXPECT_EQ(coder->CompressOneColor(c), 1);
    // Table colours that the picture does not hold.
    for (uint32_t i = 0; i < extraColors; ++i)
        EXPECT_EQ(coder->CompressOneColor(0x1000000 - 1 - i), 1);
    EXPECT_EQ(coder->CompressImage(p.width, p.height, p.pixels.data(), p.width * 4), 1);
    EXPECT_EQ(coder->FinishCompress(), 1);
    std::vector<uint8_t> out(coder->Output().GetDataLength());
    std::unique_ptr<uint8_t[]> bytes(coder->Output().HandOverBuffer());
    std::copy(bytes.get(), bytes.get() + out.size(), out.begin());
    return out;
}

// The decoded picture, or an empty one when the decoder refused.
std::vector<uint32_t> Decode(const std::vector<uint8_t>& part, uint32_t width, uint32_t height)
{
    auto coder = std::make_unique<CLosslessCompressor>();
    std::vector<uint32_t> out(size_t(width) * height, 0xDEADBEEF);
    if (!coder->StartDecompress(width, height, part.data(), uint32_t(part.size())) ||
        !coder->DecompressImage(width, height, width * 4, out.data()) || !coder->FinishDecompress())
        return {};
    return out;
}

Picture Random(uint32_t w, uint32_t h, uint32_t colors, uint32_t seed, double keep)
{
    std::mt19937 rng(seed);
    std::vector<uint32_t> palette(colors);
    for (uint32_t& c : palette)
        c = rng() & 0xFFFFFF;
    Picture p{w, h, std::vector<uint32_t>(size_t(w) * h)};
    std::uniform_real_distribution<double> u(0, 1);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t& px = p.pixels[size_t(y) * w + x];
            // Mostly a copy of the left or upper neighbour, as on a screen.
            double r = u(rng);
            if (x && r < keep)
                px = p.pixels[size_t(y) * w + x - 1];
            else if (y && r < keep + (1 - keep) / 2)
                px = p.pixels[size_t(y - 1) * w + x];
            else
                px = palette[rng() % colors];
        }
    return p;
}

Picture Flat(uint32_t w, uint32_t h, uint32_t color)
{
    return {w, h, std::vector<uint32_t>(size_t(w) * h, color)};
}

TEST(LosslessCompressor, RoundTrips)
{
    struct Case {
        const char* name;
        Picture picture;
    };
    std::vector<Case> cases = {
        {"one colour", Flat(40, 30, 0x336699)},
        {"one pixel", Flat(1, 1, 0xABCDEF)},
        {"width 1", Random(1, 50, 4, 1, 0.3)},
        {"width 2", Random(2, 50, 4, 2, 0.3)},
        {"width 3", Random(3, 50, 4, 3, 0.3)},
        {"width 4", Random(4, 50, 4, 4, 0.3)},
        {"height 2", Random(60, 2, 6, 5, 0.5)},
        {"16 colours, flat areas", Random(120, 80, 16, 6, 0.9)},
        {"16 colours, noise", Random(64, 64, 16, 7, 0.0)},
        {"16 colours, mixed", Random(97, 61, 16, 8, 0.6)},
        {"two colours one bit apart", Random(80, 40, 2, 9, 0.5)},
    };
    // Colours one bit apart at every level of the tree.
    {
        Picture p{48, 24, {}};
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x)
                p.pixels.push_back(0x800000u >> ((x / 2 + y) % 24) | ((x + y) & 1));
        cases.push_back({"colours one bit apart", p});
    }
    // A text-like picture: horizontal strokes that repeat the lines above.
    {
        Picture p = Flat(200, 40, 0xFFFFFF);
        for (uint32_t y = 5; y < 35; ++y)
            for (uint32_t x = 10; x < 190; ++x)
                if ((x / 3 + y / 4) % 5 == 0 || y % 9 == 0)
                    p.pixels[y * 200 + x] = (y % 2) ? 0x000000 : 0x0000FF;
        cases.push_back({"strokes", p});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == std::string("two colours one bit apart"))
            for (uint32_t& px : c.picture.pixels)
                px = 0x404040 | (px & 1);
        std::vector<uint8_t> part = Encode(c.picture);
        EXPECT_EQ(Decode(part, c.picture.width, c.picture.height), c.picture.pixels);
    }
}

// The decisions the coder takes, in the order the model describes them,
// written out with the coder and the tree directly: any other order or
// context would give other bytes.
struct Reference {
    // The models code through their owner's coder.
    std::unique_ptr<CLosslessCompressor> owner{new CLosslessCompressor()};
    CMQCoder& coder = owner->Coder();
    CColorTreeCompressor tree{owner.get()};
    CRunLengthCompressor runs{owner.get()};
    TPriorityTableIndex horizontal[4], vertical, adjacent[256], above;

    explicit Reference(uint32_t colors)
    {
        EXPECT_EQ(coder.StartCompress(64), 1);
        tree.Initialize();
        tree.SetTotalColors(colors);
        const uint8_t head[2] = {2, uint8_t(colors)};
        EXPECT_EQ(coder.Write(head, 2), 1);
    }
    void Bit(TPriorityTableIndex* ctx, uint32_t bit) { EXPECT_EQ(coder.CompressOneBit(ctx, bit, 0), 1); }
    void Color(uint32_t c) { EXPECT_EQ(tree.CompressOneColor(c), 1); }
    std::vector<uint8_t> Finish()
    {
        EXPECT_EQ(coder.FinishCompress(), 1);
        std::vector<uint8_t> out(coder.Buffer().GetDataLength());
        std::unique_ptr<uint8_t[]> p(coder.Buffer().HandOverBuffer());
        std::copy(p.get(), p.get() + out.size(), out.begin());
        return out;
    }
};

TEST(LosslessCompressor, ModelDecisionsInOrder)
{
    // One colour, 5 x 3: the table; line 0 the colour (every tree level now
    // decided) and equal-to-left bits; line 1 equal-to-above and
    // equal-to-left; line 2 equal-to-above, pixel 1 equal to pixel 0, then
    // one run of 3 as long as the run above.
    {
        const uint32_t c = 0x336699;
        Reference r(1);
        r.Color(c);
        r.Color(c);
        for (int x = 1; x < 5; ++x)
            r.Bit(&r.horizontal[3], 1);
        r.Bit(&r.vertical, 1);
        for (int x = 1; x < 5; ++x)
            r.Bit(&r.horizontal[3], 1);
        r.Bit(&r.vertical, 1);
        r.Bit(&r.horizontal[3], 1);
        CLineReader lines;
        std::vector<uint32_t> flat(5, c);
        lines.CopyOneLineImage(flat.data());
        lines.CopyOneLineImage(flat.data());
        uint32_t x = 2;
        EXPECT_EQ(r.runs.PredictRunLength(&x, 5, &lines, 3), 1);
        EXPECT_EQ(Encode(Flat(5, 3, c)), r.Finish());
    }
    // Two colours on one line, A B B: pixel 1 differs from its left (context
    // 3: positions below 0 count as pixel 0), A has no pairs yet, so B goes
    // through the tree; pixel 2 equals its left, in context 2 (pixel 0
    // differs from pixel 1 but equals pixel -1).
    {
        const uint32_t a = 0x000010, b = 0x000011;
        Reference r(2);
        r.Color(a);
        r.Color(b);
        r.Color(a);
        r.Bit(&r.horizontal[3], 0);
        r.Color(b);
        r.Bit(&r.horizontal[2], 1);
        EXPECT_EQ(Encode(Picture{3, 1, {a, b, b}}), r.Finish());
    }
    // 5 x 3, lines 0 and 1 of A, line 2 A B A A A: pixel 1 through the tree
    // (its pair is new); pixel 2 by the neighbourhood model: not its left
    // (context 128 + 8), then the pixel above; pixel 3 equal to its left
    // (context 128); the last pixel equal to its left (context 1).
    {
        const uint32_t a = 0x000010, b = 0x000011;
        Reference r(2);
        r.Color(a);
        r.Color(b);
        r.Color(a);
        for (int line = 0; line < 2; ++line) {
            if (line)
                r.Bit(&r.vertical, 1);
            for (int x = 1; x < 5; ++x)
                r.Bit(&r.horizontal[3], 1);
        }
        r.Bit(&r.vertical, 1);
        r.Bit(&r.horizontal[3], 0);
        r.Color(b);
        r.Bit(&r.adjacent[128 + 8], 0);
        r.Bit(&r.above, 1);
        r.Bit(&r.adjacent[128], 1);
        r.Bit(&r.horizontal[1], 1);
        Picture p = Flat(5, 3, a);
        p.pixels[11] = b;
        EXPECT_EQ(Encode(p), r.Finish());
    }
}

TEST(LosslessCompressor, ManyNeighbourPairsOutrunThePool)
{
    // 4096 colours in a line of distinct neighbours: over 3000 pairs, so the
    // pool runs out and both ends stop recording at the same place.
    Picture p{256, 40, {}};
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            p.pixels.push_back(((x * 2654435761u) ^ (y * 40503u)) & 0xFFF);
    std::set<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 1; x < p.width; ++x)
            pairs.insert({p.pixels[y * p.width + x - 1], p.pixels[y * p.width + x]});
    ASSERT_GT(pairs.size(), 3000u);
    std::vector<uint8_t> part = Encode(p);
    EXPECT_EQ(Decode(part, p.width, p.height), p.pixels);
}

TEST(LosslessCompressor, RunsLongerThanTheLimit)
{
    // A line of 16385 equal pixels above a line that repeats it, then breaks:
    // runs above are capped at 16384 on both ends.
    for (uint32_t w : {16385u, 20000u, 40000u}) {
        SCOPED_TRACE(w);
        Picture p = Flat(w, 5, 0x202020);
        p.pixels[size_t(3) * w + w - 2] = 0xFF0000;
        p.pixels[size_t(4) * w + std::min(w - 1, 16386u)] = 0x00FF00;
        std::vector<uint8_t> part = Encode(p);
        EXPECT_EQ(Decode(part, w, 5), p.pixels);
    }
}

TEST(LosslessCompressor, ColourCountBytes)
{
    struct Case {
        uint32_t n;
        std::vector<uint8_t> bytes;
    } const kCases[] = {
        {0, {0x00}},
        {191, {0xBF}},
        {192, {0xC0, 0x00}},
        {16574, {0xFF, 0xFE}},
        {16575, {0xFF, 0xFF, 0x00, 0x00, 0x40, 0xBF}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.n);
        auto coder = std::make_unique<CLosslessCompressor>();
        ASSERT_EQ(coder->StartCompress(c.n, 1, 1), 1);
        ASSERT_EQ(coder->CompressVersionNumber(), 1);
        ASSERT_EQ(coder->CompressColorNumber(c.n), 1);
        ASSERT_EQ(coder->Output().GetDataLength(), 1 + c.bytes.size());
        std::unique_ptr<uint8_t[]> bytes(coder->Output().HandOverBuffer());
        EXPECT_EQ(bytes[0], 2);
        EXPECT_EQ(std::vector<uint8_t>(bytes.get() + 1, bytes.get() + 1 + c.bytes.size()), c.bytes);
    }
    // The decoder reads the same counts back (a picture large enough to hold
    // them, of colours it never uses).
    for (uint32_t extra : {188u, 189u, 300u}) {
        SCOPED_TRACE(extra);
        Picture p = Random(30, 20, 3, 11, 0.5);
        std::vector<uint8_t> part = Encode(p, extra);
        EXPECT_EQ(Decode(part, 30, 20), p.pixels);
    }
}

TEST(LosslessCompressor, RefusesDamagedParts)
{
    Picture p = Random(40, 30, 16, 12, 0.7);
    std::vector<uint8_t> part = Encode(p);
    ASSERT_EQ(Decode(part, 40, 30), p.pixels);
    struct Case {
        const char* name;
        std::vector<uint8_t> part;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> v = part;
        v[0] = 3;
        cases.push_back({"version 3", v});
    }
    cases.push_back({"cut after the count", std::vector<uint8_t>(part.begin(), part.begin() + 4)});
    cases.push_back({"cut in the code", std::vector<uint8_t>(part.begin(), part.begin() + part.size() / 2)});
    cases.push_back({"empty", {}});
    // More colours than pixels (plus the four that need not appear).
    cases.push_back({"0xFFFFFFFF colours", {2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}});
    cases.push_back({"1205 colours", {2, 0xC4, 0xB5, 0, 0, 0, 0, 0, 0, 0, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Decode(c.part, 40, 30).empty());
    }
}

}  // namespace
}  // namespace appshare

// The start size is only where the output buffer starts: a picture whose raw
// size passes 32 bits starts small and grows.
TEST(LosslessCompressor, RawSizesPast32BitsStart)
{
    appshare::CLosslessCompressor coder;
    ASSERT_EQ(coder.StartCompress(1, 0x10000, 0x4000), 1);
    ASSERT_EQ(coder.CompressVersionNumber(), 1);
    ASSERT_EQ(coder.CompressColorNumber(1), 1);
    ASSERT_EQ(coder.FinishCompress(), 1);
    EXPECT_GT(coder.Output().GetDataLength(), 1u);
}

// Both ways a line narrower than the picture is refused: the encoder would
// read past it, the decoder write.
TEST(LosslessCompressor, LinesNarrowerThanThePictureAreRefused)
{
    const std::vector<uint32_t> pixels(8 * 2, 0x123456);
    appshare::CLosslessCompressor coder;
    ASSERT_EQ(coder.StartCompress(1, 8, 2), 1);
    ASSERT_EQ(coder.CompressVersionNumber(), 1);
    ASSERT_EQ(coder.CompressColorNumber(1), 1);
    ASSERT_EQ(coder.CompressOneColor(0x123456), 1);
    EXPECT_EQ(coder.CompressImage(8, 2, pixels.data(), 7 * 4), 0);
    EXPECT_EQ(coder.CompressImage(8, 2, pixels.data(), 8 * 4 + 3), 1);
    ASSERT_EQ(coder.FinishCompress(), 1);
    std::vector<uint8_t> part(coder.Output().GetDataLength());
    std::unique_ptr<uint8_t[]> bytes(coder.Output().HandOverBuffer());
    std::copy(bytes.get(), bytes.get() + part.size(), part.begin());
    const auto decode = [&part](uint32_t bytesPerLine, std::vector<uint32_t>* out) {
        appshare::CLosslessCompressor decoder;
        return decoder.StartDecompress(8, 2, part.data(), uint32_t(part.size())) &&
               decoder.DecompressImage(8, 2, bytesPerLine, out->data());
    };
    std::vector<uint32_t> out(8 * 2);
    EXPECT_FALSE(decode(7 * 4, &out));
    EXPECT_TRUE(decode(8 * 4, &out));
    EXPECT_EQ(out, pixels);
}

// Once the whole table is known a colour costs bits only where known colours
// branch; a colour outside the table would be coded as one inside it, so it
// fails the picture instead.
TEST(LosslessCompressor, ColoursOutsideACompleteTableFail)
{
    appshare::CLosslessCompressor coder;
    ASSERT_EQ(coder.StartCompress(2, 4, 4), 1);
    ASSERT_EQ(coder.CompressOneColor(0x123456), 1);
    ASSERT_EQ(coder.CompressOneColor(0x123457), 1);
    EXPECT_EQ(coder.CompressOneColor(0x123456), 1);
    EXPECT_EQ(coder.CompressOneColor(0x123457), 1);
    EXPECT_EQ(coder.CompressOneColor(0x923456), 0);
    EXPECT_EQ(coder.CompressOneColor(0x123454), 0);
}

// The decoder decodes at the size it is given: the first line of a
// two-line part alone.
TEST(LosslessCompressor, DecoderTakesTheSizeItIsGiven)
{
    const appshare::Picture p = appshare::Random(12, 2, 5, 3, 0.5);
    const std::vector<uint8_t> part = appshare::Encode(p);
    appshare::CLosslessCompressor decoder;
    ASSERT_EQ(decoder.StartDecompress(12, 2, part.data(), uint32_t(part.size())), 1);
    std::vector<uint32_t> line(12);
    ASSERT_EQ(decoder.DecompressImage(12, 1, 12 * 4, line.data()), 1);
    EXPECT_EQ(line, std::vector<uint32_t>(p.pixels.begin(), p.pixels.begin() + 12));
}
