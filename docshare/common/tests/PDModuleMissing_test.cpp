// The compression engine while "oxgzip.so" is missing from the program's
// folder, and once it stands there: every call tries the load again.
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/pdcommon/PDCompress.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The suites of this program run side by side as separate processes over
// the one module beside it: each holds this lock while it adds and removes
// the module, so that none maps a file another is rewriting.
class ModuleFolderLock
{
public:
    explicit ModuleFolderLock(const std::filesystem::path& folder)
        : m_fd(open((folder / ".module.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600))
    {
        if (m_fd >= 0)
            flock(m_fd, LOCK_EX);
    }
    ~ModuleFolderLock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }

private:
    int m_fd;
};

// Puts the built module beside the program under a fresh name and renames
// it into place: a file some process still maps is never rewritten.
std::error_code PlaceModule(const std::filesystem::path& beside)
{
    std::error_code ec;
    const std::filesystem::path temp = beside.string() + ".new";
    std::filesystem::copy_file(std::filesystem::path(DOCSHARE_OUT_DIR) / "oxgzip.so", temp,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec)
        std::filesystem::rename(temp, beside, ec);
    return ec;
}

TEST(CCompressEngine, TriesTheLoadAgainUntilTheModuleIsThere)
{
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path beside = folder / "oxgzip.so";
    const ModuleFolderLock lock(folder);
    std::error_code ec;
    std::filesystem::remove(beside, ec);

    std::vector<unsigned char> data(4000, 'a');
    std::vector<unsigned char> out(data.size());
    DWORD dwOut = static_cast<DWORD>(out.size());
    EXPECT_EQ(PDCompress::Compress(data.data(), out.data(), 4000, &dwOut), -1);
    EXPECT_FALSE(GetCompressEngine()->IsLoaded());
    EXPECT_FALSE(PDCompress::CanCompress());
    EXPECT_EQ(PDCompress::Compress(data.data(), out.data(), 4000, &dwOut), -1);

    ec = PlaceModule(beside);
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
    const ModuleFolderLock lock(folder);
    std::error_code ec;
    std::filesystem::remove(beside, ec);
    EXPECT_EQ(1, InitImageEngine(nullptr));
    EXPECT_EQ(nullptr, g_ZipModule.hModule);
    EXPECT_EQ(0, DestroyImageEngine());

    ec = PlaceModule(beside);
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
