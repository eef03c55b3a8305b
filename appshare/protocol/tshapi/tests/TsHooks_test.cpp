// The owner's table: empty entries behave as missing modules, and a table
// filled with zlib and libjpeg reaches them unchanged.
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsJpegHooks.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"
#include "testing/TestAtScopeEnd.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace appshare;

namespace {

std::vector<std::string> g_lines;

void Record(const char* lpszMessage)
{
    g_lines.emplace_back(lpszMessage);
}

int ZlibCompress(unsigned char* in, unsigned char* out, uint32_t inSize, uint32_t* outSize)
{
    uLongf n = *outSize;
    const int rc = compress(out, &n, in, inSize);
    *outSize = uint32_t(n);
    return rc;
}

int ZlibDecompress(unsigned char* in, unsigned char* out, uint32_t inSize, uint32_t* outSize)
{
    uLongf n = *outSize;
    const int rc = uncompress(out, &n, in, inSize);
    *outSize = uint32_t(n);
    return rc;
}

TEST(TsHooks, EmptyTableBehavesAsMissingModules)
{
    TShareSetHooks(nullptr);
    unsigned char in[4] = {1, 2, 3, 4};
    unsigned char out[16] = {9};
    uint32_t outSize = sizeof(out);
    EXPECT_EQ(TsGZipCompress(in, out, sizeof(in), &outSize), 1);
    EXPECT_EQ(TsGZipDecompress(in, out, sizeof(in), &outSize), 1);
    EXPECT_EQ(outSize, sizeof(out));
    EXPECT_EQ(out[0], 9);

    jpeg_decompress_struct info{};
    EXPECT_EQ(TShJpeg().jpeg_std_error(nullptr), nullptr);
    EXPECT_EQ(TShJpeg().jpeg_read_header(&info, TRUE), 0);
    TShJpeg().jpeg_destroy_decompress(&info);

    TShDebugTrace("nobody hears %d", 1);
    HandleFlushTShareBuffer(nullptr);
    EXPECT_EQ(appshare_test::LastAssertedTexts(1), std::vector<std::string>{"pXhAsce"});
}

TEST(TsHooks, FilledTableReachesZlibAndLibjpeg)
{
    TShJpegHooks jpeg{};
    jpeg.jpeg_std_error = jpeg_std_error;
    jpeg.jpeg_CreateCompress = jpeg_CreateCompress;
    jpeg.jpeg_destroy_compress = jpeg_destroy_compress;
    jpeg.jpeg_stdio_dest = jpeg_stdio_dest;
    jpeg.jpeg_set_defaults = jpeg_set_defaults;
    jpeg.jpeg_set_quality = jpeg_set_quality;
    jpeg.jpeg_start_compress = jpeg_start_compress;
    jpeg.jpeg_write_scanlines = jpeg_write_scanlines;
    jpeg.jpeg_finish_compress = jpeg_finish_compress;
    TShareHooks hooks{};
    hooks.pfnTrace = Record;
    hooks.pfnGZipCompress = ZlibCompress;
    hooks.pfnGZipDecompress = ZlibDecompress;
    hooks.pJpeg = &jpeg;
    TShareSetHooks(&hooks);
    const TestAtScopeEnd unset([] { TShareSetHooks(nullptr); });

    std::vector<unsigned char> text(4000);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<unsigned char>("sharing "[i % 8]);
    std::vector<unsigned char> packed(compressBound(uLong(text.size())));
    uint32_t packedSize = uint32_t(packed.size());
    ASSERT_EQ(TsGZipCompress(text.data(), packed.data(), uint32_t(text.size()), &packedSize), Z_OK);
    EXPECT_LT(packedSize, 100u);
    std::vector<unsigned char> back(text.size());
    uint32_t backSize = uint32_t(back.size());
    ASSERT_EQ(TsGZipDecompress(packed.data(), back.data(), packedSize, &backSize), Z_OK);
    EXPECT_EQ(back, text);

    // A 16 x 8 grey ramp written through the table, read by libjpeg itself.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct c{};
    jpeg_error_mgr cerr{};
    c.err = TShJpeg().jpeg_std_error(&cerr);
    TShJpeg().jpeg_CreateCompress(&c, JPEG_LIB_VERSION, sizeof(c));
    TShJpeg().jpeg_stdio_dest(&c, file);
    c.image_width = 16;
    c.image_height = 8;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    TShJpeg().jpeg_set_defaults(&c);
    TShJpeg().jpeg_set_quality(&c, 90, TRUE);
    TShJpeg().jpeg_start_compress(&c, TRUE);
    unsigned char row[16];
    for (int x = 0; x < 16; ++x)
        row[x] = static_cast<unsigned char>(x * 16);
    JSAMPROW rows[1] = {row};
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(TShJpeg().jpeg_write_scanlines(&c, rows, 1), 1u);
    TShJpeg().jpeg_finish_compress(&c);
    TShJpeg().jpeg_destroy_compress(&c);

    std::rewind(file);
    jpeg_decompress_struct d{};
    jpeg_error_mgr derr{};
    d.err = jpeg_std_error(&derr);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, file);
    ASSERT_EQ(jpeg_read_header(&d, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(d.image_width, 16u);
    EXPECT_EQ(d.image_height, 8u);
    jpeg_destroy_decompress(&d);
    std::fclose(file);

    // The decompression entries were left empty: they answer 0.
    jpeg_decompress_struct empty{};
    EXPECT_EQ(TShJpeg().jpeg_read_header(&empty, TRUE), 0);

    g_lines.clear();
    TShDebugTrace("%s", std::string(2000, 'x').c_str());
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].size(), 1023u);
}

}  // namespace
