// The compression engine while "oxgzip.so" is missing from the program's
// folder, and once it stands there: every call tries the load again.
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/pdcommon/PDCompress.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

TEST(CCompressEngine, TriesTheLoadAgainUntilTheModuleIsThere)
{
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path beside = folder / "oxgzip.so";
    std::error_code ec;
    std::filesystem::remove(beside, ec);

    std::vector<unsigned char> data(4000, 'a');
    std::vector<unsigned char> out(data.size());
    DWORD dwOut = static_cast<DWORD>(out.size());
    EXPECT_EQ(PDCompress::Compress(data.data(), out.data(), 4000, &dwOut), -1);
    EXPECT_FALSE(GetCompressEngine()->IsLoaded());
    EXPECT_FALSE(PDCompress::CanCompress());
    EXPECT_EQ(PDCompress::Compress(data.data(), out.data(), 4000, &dwOut), -1);

    std::filesystem::copy_file(std::filesystem::path(DOCSHARE_OUT_DIR) / "oxgzip.so", beside,
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    dwOut = static_cast<DWORD>(out.size());
    EXPECT_EQ(PDCompress::Compress(data.data(), out.data(), 4000, &dwOut), 0);
    EXPECT_LT(dwOut, 4000u);
    EXPECT_TRUE(GetCompressEngine()->IsLoaded());

    PDCompress::Cleanup();
    EXPECT_FALSE(GetCompressEngine()->IsLoaded());
    std::filesystem::remove(beside, ec);
}

// The image engine stops at the first module that is missing and keeps
// those it loaded before; releasing them clears every record.
TEST(ImageEngine, ReportsTheFirstMissingModule)
{
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path beside = folder / "oxgzip.so";
    std::error_code ec;
    std::filesystem::remove(beside, ec);
    EXPECT_EQ(1, InitImageEngine(nullptr));
    EXPECT_EQ(nullptr, g_ZipModule.hModule);
    EXPECT_EQ(0, DestroyImageEngine());

    std::filesystem::copy_file(std::filesystem::path(DOCSHARE_OUT_DIR) / "oxgzip.so", beside,
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(2, InitImageEngine(nullptr));
    EXPECT_NE(nullptr, g_ZipModule.hModule);
    EXPECT_NE(nullptr, g_ZipModule.Compress);
    EXPECT_EQ(nullptr, g_JpegModule.hModule);
    DWORD dwSize = 0;
    const std::vector<uint8_t> zeros(5000, 0);
    uint8_t* z = ZipCompress(zeros.data(), 5000, &dwSize);
    EXPECT_NE(nullptr, z);
    free(z);
    EXPECT_EQ(0, DestroyImageEngine());
    EXPECT_EQ(nullptr, g_ZipModule.hModule);
    EXPECT_EQ(nullptr, g_ZipModule.Decompress);
    EXPECT_EQ(nullptr, ZipCompress(zeros.data(), 5000, &dwSize));
    std::filesystem::remove(beside, ec);
}

}  // namespace
