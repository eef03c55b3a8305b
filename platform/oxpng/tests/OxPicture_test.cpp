// The picture decoder against Pillow's decoding of pictures Pillow wrote: PNG
// of each colour type, JPEG and animated GIF with frame delays; damaged and
// oversized input gets an error and leaves the output alone.
#include <gtest/gtest.h>

#include "platform/oxpng/OxPicture.h"
#include "testing/TestTempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector, not an error, so a missing picture or
// reference shows up only in the caller's checks of decode result and size.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// One manifest line. The tolerance is the largest difference allowed in one channel, and delays
// holds one entry per frame when there is more than one frame.
struct PictureCase {
    std::string name, path;
    int width = 0, height = 0, frames = 0, tolerance = 0;
    std::vector<int> delays;
};

// The script writes the pictures' manifest into dir. When it exits with an error the list comes
// back empty, which the caller's count check reports.
std::vector<PictureCase> MakeCases(const std::string& dir)
{
    const std::string cmd = "/usr/bin/python3 " + std::string(OXPNG_TEST_DIR) + "/picture_cases.py " + dir;
    std::vector<PictureCase> cases;
    if (std::system(cmd.c_str()) != 0)
        return cases;
    std::ifstream manifest(dir + "/manifest.txt");
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream in(line);
        PictureCase c;
        in >> c.name >> c.path >> c.width >> c.height >> c.frames >> c.tolerance;
        int d;
        // Whatever follows the six fixed fields is read as delays until the extraction fails at
        // the end of the line, so a line without delays is accepted.
        while (in >> d)
            c.delays.push_back(d);
        cases.push_back(c);
    }
    return cases;
}

TEST(OxPicture, DecodesLikePillow)
{
    const CTestTempFolder folder("oxpicture");
    const std::string& dir = folder.Path();
    const std::vector<PictureCase> cases = MakeCases(dir);
    // Without this check an empty list would skip the loop and the test would pass having compared
    // nothing.
    ASSERT_EQ(9u, cases.size()) << "picture_cases.py failed";
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = ReadAll(c.path);
        const std::vector<uint8_t> ref = ReadAll(dir + "/" + c.name + ".rgba");
        OxPicture pic;
        ASSERT_EQ(kOxPictureOk, OxDecodePicture(bytes.data(), bytes.size(), &pic, true));
        ASSERT_EQ(c.width, pic.width);
        ASSERT_EQ(c.height, pic.height);
        ASSERT_EQ(size_t(c.frames), pic.frames.size());
        // The reference holds the frames back to back at four bytes a pixel, so two frames of 4 x
        // 3 take 96 bytes. The indexing below relies on this size.
        ASSERT_EQ(ref.size(), size_t(c.frames) * size_t(c.width) * size_t(c.height) * 4);
        int worst = 0;
        for (size_t f = 0; f < pic.frames.size(); ++f) {
            if (c.frames > 1) {
                EXPECT_EQ(uint32_t(c.delays[f]), pic.frames[f].delayMs) << "frame " << f;
            }
            for (size_t i = 0; i < pic.frames[f].argb.size(); ++i) {
                const uint32_t p = pic.frames[f].argb[i];
                // In a 4 x 3 picture, pixel 5 of frame 1 starts at byte (1 * 12 + 5) * 4 = 68.
                const uint8_t* r = &ref[(f * pic.frames[f].argb.size() + i) * 4];
                // Reorders the ARGB word into the reference's R, G, B, A bytes: 0x80FF0010 becomes
                // 255, 0, 16, 128.
                const int ours[4] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF), int(p >> 24)};
                // Colour under a fully transparent pixel is not defined.
                const int channels = (ours[3] == 0 && r[3] == 0) ? 0 : 4;
                for (int k = 0; k < channels; ++k)
                    worst = std::max(worst, std::abs(ours[k] - int(r[k])));
            }
        }
        // Checked once per picture on the worst channel of all frames, so a bad decode gives one
        // message instead of one per pixel.
        EXPECT_LE(worst, c.tolerance);
        OxPicture first;
        ASSERT_EQ(kOxPictureOk, OxDecodePicture(bytes.data(), bytes.size(), &first, false));
        EXPECT_EQ(1u, first.frames.size());
    }
}

TEST(OxPicture, DamagedAndOversizedInput)
{
    // A GIF header announcing a 65535 x 65535 screen, and nothing more.
    constexpr uint8_t kHugeGif[] = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x3B};
    // A PNG header of 100000 x 100000 pixels and an empty IDAT chunk.
    constexpr uint8_t kHugePng[] = {0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00,
                                    0x0D, 'I',  'H',  'D',  'R',  0x00, 0x01, 0x86, 0xA0, 0x00, 0x01,
                                    0x86, 0xA0, 0x08, 0x06, 0x00, 0x00, 0x00, 0xA8, 0x52, 0x0B, 0xC8,
                                    0x00, 0x00, 0x00, 0x00, 'I',  'D',  'A',  'T',  0x35, 0xAF, 0x06, 0x1E};
    // Starts as a JPEG does, but its first segment announces 16 bytes and the data stops after 6
    // of them, so the result is corrupt and not unknown.
    constexpr uint8_t kTruncatedJpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
    constexpr uint8_t kText[] = {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'n', 'g'};
    // The size is kept apart from the data so that the empty case can pass a valid pointer with
    // size 0.
    struct Case {
        const char* name;
        const uint8_t* data;
        size_t size;
        int expected;
    } const kCases[] = {
        {"huge gif", kHugeGif, sizeof(kHugeGif), kOxPictureTooLarge},
        {"huge png", kHugePng, sizeof(kHugePng), kOxPictureTooLarge},
        {"truncated jpeg", kTruncatedJpeg, sizeof(kTruncatedJpeg), kOxPictureCorrupt},
        {"text", kText, sizeof(kText), kOxPictureUnknown},
        {"empty", kText, 0, kOxPictureUnknown},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OxPicture pic;
        // A value other than the default 0, so that a decoder resetting the width on failure would
        // be noticed too.
        pic.width = 77;
        EXPECT_EQ(c.expected, OxDecodePicture(c.data, c.size, &pic, true));
        EXPECT_EQ(77, pic.width);
        EXPECT_TRUE(pic.frames.empty());
    }
}

}  // namespace
