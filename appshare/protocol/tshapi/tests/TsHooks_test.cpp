// The owner's table: empty entries behave as missing modules, a table
// filled with zlib and libjpeg reaches them unchanged, and every engine of
// the process reaches the table set last.
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsAsce.h"
#include "appshare/protocol/tshapi/TsJpegHooks.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/TsSendConn.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"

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
    const TShareHooks empty{};
    for (const TShOwner& owner : {TShOwner(), TShOwner(nullptr), TShOwner(&empty)}) {
        unsigned char in[4] = {1, 2, 3, 4};
        unsigned char out[16] = {9};
        uint32_t outSize = sizeof(out);
        EXPECT_EQ(owner.GZipCompress(in, out, sizeof(in), &outSize), 1);
        EXPECT_EQ(owner.GZipDecompress(in, out, sizeof(in), &outSize), 1);
        EXPECT_EQ(outSize, sizeof(out));
        EXPECT_EQ(out[0], 9);
        EXPECT_EQ(owner.Compressor(), nullptr);
        EXPECT_EQ(owner.OwnerJpeg(), nullptr);

        jpeg_decompress_struct info{};
        EXPECT_EQ(owner.Jpeg().jpeg_std_error(nullptr), nullptr);
        EXPECT_EQ(owner.Jpeg().jpeg_read_header(&info, TRUE), 0);
        owner.Jpeg().jpeg_destroy_decompress(&info);

        owner.Trace("nobody hears %d", 1);
        owner.FlushBuffers(nullptr);
        EXPECT_EQ(appshare_test::LastAssertedTexts(1), std::vector<std::string>{"pXhAsce"});
    }
    // Without an engine there is no owner either.
    TShDebugTrace(nullptr, "nobody hears %d", 2);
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
    const TShOwner owner(&hooks);
    // The table was copied: what the owner changes afterwards is not seen.
    hooks = TShareHooks{};

    std::vector<unsigned char> text(4000);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<unsigned char>("sharing "[i % 8]);
    std::vector<unsigned char> packed(compressBound(uLong(text.size())));
    uint32_t packedSize = uint32_t(packed.size());
    ASSERT_EQ(owner.GZipCompress(text.data(), packed.data(), uint32_t(text.size()), &packedSize), Z_OK);
    EXPECT_LT(packedSize, 100u);
    std::vector<unsigned char> back(text.size());
    uint32_t backSize = uint32_t(back.size());
    ASSERT_EQ(owner.GZipDecompress(packed.data(), back.data(), packedSize, &backSize), Z_OK);
    EXPECT_EQ(back, text);

    // A 16 x 8 grey ramp written through the table, read by libjpeg itself.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct c{};
    jpeg_error_mgr cerr{};
    c.err = owner.Jpeg().jpeg_std_error(&cerr);
    owner.Jpeg().jpeg_CreateCompress(&c, JPEG_LIB_VERSION, sizeof(c));
    owner.Jpeg().jpeg_stdio_dest(&c, file);
    c.image_width = 16;
    c.image_height = 8;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    owner.Jpeg().jpeg_set_defaults(&c);
    owner.Jpeg().jpeg_set_quality(&c, 90, TRUE);
    owner.Jpeg().jpeg_start_compress(&c, TRUE);
    unsigned char row[16];
    for (int x = 0; x < 16; ++x)
        row[x] = static_cast<unsigned char>(x * 16);
    JSAMPROW rows[1] = {row};
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(owner.Jpeg().jpeg_write_scanlines(&c, rows, 1), 1u);
    owner.Jpeg().jpeg_finish_compress(&c);
    owner.Jpeg().jpeg_destroy_compress(&c);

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
    EXPECT_EQ(owner.Jpeg().jpeg_read_header(&empty, TRUE), 0);

    g_lines.clear();
    owner.Trace("%s", std::string(2000, 'x').c_str());
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].size(), 1023u);
}

// Two owners, each with its trace and flush, recording what reached it.
struct OwnerLog {
    std::vector<std::string> lines;
    std::vector<tagTsAsce*> flushed;
};
OwnerLog g_first, g_second;

// The owner's table is the process's: every engine reaches the one set
// last, its trace and flush called with the engine they came from; setting
// another replaces it for the engines already running, and null leaves none.
TEST(TsHooks, EveryEngineReachesTheTableSetLast)
{
    TShareHooks first{};
    first.pfnTrace = [](const char* line) { g_first.lines.emplace_back(line); };
    first.pfnFlushBuffers = [](tagTsAsce* pAsce) { g_first.flushed.push_back(pAsce); };
    TShareHooks second{};
    second.pfnTrace = [](const char* line) { g_second.lines.emplace_back(line); };
    second.pfnFlushBuffers = [](tagTsAsce* pAsce) { g_second.flushed.push_back(pAsce); };
    g_first = {};
    g_second = {};

    struct Engine {
        tagTsAsce asce{};
        std::vector<uint8_t> main = std::vector<uint8_t>(4096), p0 = std::vector<uint8_t>(1024),
                             p1 = std::vector<uint8_t>(1024);
        explicit Engine(uint32_t shareID)
        {
            TShareInitialize(&asce, nullptr, main.data(), uint32_t(main.size()), p0.data(), uint32_t(p0.size()),
                             p1.data(), uint32_t(p1.size()), nullptr, 0, shareID, 16, "e");
        }
        ~Engine() { TShareFinalize(&asce); }
    };
    TShareSetOwner(&first);
    Engine a(1), b(2);

    // A packet head of type 0 is traced by the receive entry, and sending
    // the desktop size flushes before and after its PDU.
    const std::vector<uint8_t> bad = appshare_test::Packet(0, {1});
    TSLocalInfo info{};
    info.sizeDesktop.width = 640;
    info.sizeDesktop.height = 480;
    const auto use = [&](Engine& e) {
        TShRcvConnectDataCallBack(&e.asce, bad.data(), int32_t(bad.size()), nullptr, 0);
        TSAPI_UpdateLocalInfo(&e.asce, &info);
    };
    const std::string line = "Invalid package is receieved. packet#=0";
    use(b);
    TShareSetOwner(&second);
    use(a);
    use(b);
    EXPECT_EQ(g_first.lines, std::vector<std::string>{line});
    EXPECT_EQ(g_first.flushed, (std::vector<tagTsAsce*>{&b.asce, &b.asce}));
    EXPECT_EQ(g_second.lines, (std::vector<std::string>{line, line}));
    EXPECT_EQ(g_second.flushed, (std::vector<tagTsAsce*>{&a.asce, &a.asce, &b.asce, &b.asce}));

    // The table was copied when it was set.
    second = TShareHooks{};
    TShDebugTrace(&a.asce, "after %d", 1);
    EXPECT_EQ(g_second.lines.back(), "after 1");

    TShareSetOwner(nullptr);
    use(a);
    EXPECT_EQ(g_second.lines.size(), 3u);
    EXPECT_EQ(g_second.flushed.size(), 4u);
    EXPECT_EQ(appshare_test::LastAssertedTexts(1), std::vector<std::string>{"pXhAsce"});
}

}  // namespace
