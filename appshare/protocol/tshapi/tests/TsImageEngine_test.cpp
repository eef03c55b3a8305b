// The DLC table reaches the codec: a picture round-trips through its
// entries, gzip included (the shipped oxgzip.so behind the owner's table);
// the PNG table stays empty.
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsImageEngine.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <vector>

using namespace appshare;

namespace {

TEST(TsImageEngine, DlcTableRoundTrips)
{
    void* gzip = dlopen(TSH_OXGZIP, RTLD_NOW);
    ASSERT_NE(gzip, nullptr) << dlerror();
    TShareHooks hooks{};
    hooks.pfnGZipCompress = reinterpret_cast<PFN_TSH_GZIP>(dlsym(gzip, "Compress"));
    hooks.pfnGZipDecompress = reinterpret_cast<PFN_TSH_GZIP>(dlsym(gzip, "Decompress"));
    TShareSetHooks(&hooks);

    ASSERT_EQ(InitDLCEngine(), 1);
    EXPECT_EQ(g_DLCModule.hModule, 1u);
    EXPECT_EQ(g_DLCModule.Free, nullptr);
    // A picture of stripes and a flat field, 32-bit, both ways: the true
    // colour mode and the gzip copy of quality 100.
    const int w = 40, h = 24;
    std::vector<uint32_t> px(w * h);
    for (int i = 0; i < w * h; ++i)
        px[i] = (i % w) / 5 % 2 ? 0x00336699 : 0x00FFFFFF;
    for (int quality : {75, 100}) {
        SCOPED_TRACE(quality);
        uint8_t bits = 0;
        uint32_t size = 0;
        uint8_t* s = g_DLCModule.Compress(11, w, h, 32, reinterpret_cast<uint8_t*>(px.data()), quality, 1, 1, &bits,
                                          &size);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s[13], quality == 100 ? kDlcGzip : kDlcLossless);
        uint8_t* out = g_DLCModule.Decompress(s, size, w * h * 4, 1, 1, w, h);
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < w * h; ++i) {
            const uint8_t* p = out + (i / w) * DlcLineBytes24(w) + (i % w) * 3;
            ASSERT_EQ(uint32_t(p[0] | p[1] << 8 | p[2] << 16), px[i]) << i;
        }
        DLCFree(out);
        DLCFree(s);
    }
    EXPECT_EQ(g_DLCModule.GetClrTable(12)[0], 0u);
    FreeDLCEngine();
    EXPECT_EQ(g_DLCModule.hModule, 0u);
    TShareSetHooks(nullptr);
    dlclose(gzip);
}

TEST(TsImageEngine, PngTableStaysEmpty)
{
    InitPNGEngine();
    EXPECT_EQ(LoadPNGEngine(), 1);
    EXPECT_EQ(g_pngEngine.hModule, 0u);
    EXPECT_EQ(g_pngEngine.DIBtoPNG, nullptr);
    FreePNGEngine();
}

}  // namespace
