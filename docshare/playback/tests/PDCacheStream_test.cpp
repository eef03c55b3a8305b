// The cache of shared data blocks: entry offsets, the window that serves
// fresh entries without file access, saving a full window and loading an
// entry back from the file, entries larger than the window, a file that
// refuses writes, and the private temporary file under the manager.
#include "docshare/model/PDDataBlock.h"
#include "docshare/common/pdcommon/OXMemory.h"
#include "docshare/playback/PDCacheStream.h"
#include "docshare/playback/PDShareDataMgr.h"
#include "testing/TestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// A memory "file" that counts the transfers made on it; writes past
// nWriteLimit bytes are refused.
class CountingFile : public CPDMemArchive {
public:
    DWORD Read(unsigned char* p, DWORD n) override
    {
        ++nReads;
        return CPDMemArchive::Read(p, n);
    }
    DWORD Write(const unsigned char* p, DWORD n) override
    {
        ++nWrites;
        if (uint64_t(Tell()) + n > nWriteLimit)
            return 0;
        return CPDMemArchive::Write(p, n);
    }
    int nReads = 0;
    int nWrites = 0;
    uint64_t nWriteLimit = UINT64_MAX;
};

Bytes Pattern(uint32_t n, uint8_t seed)
{
    Bytes b(n);
    for (uint32_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7 + (i >> 8));
    return b;
}

int32_t Append(CPDCacheStream& s, const Bytes& b)
{
    CPDMemArchive src(const_cast<uint8_t*>(b.data()), uint32_t(b.size()), 0);
    return s.Write(src, uint32_t(b.size()));
}

Bytes ReadBack(CPDCacheStream& s, int32_t offset)
{
    uint32_t n = 0;
    const uint8_t* p = s.Read(offset, n);
    return p ? Bytes(p, p + n) : Bytes{0xDE, 0xAD};
}

TEST(PDCacheStream, OffsetsAndTheWindow)
{
    CountingFile file;
    CPDCacheStream s(file);
    const Bytes a = Pattern(10, 1), b = Pattern(300, 2);
    EXPECT_EQ(Append(s, a), 0);
    EXPECT_EQ(Append(s, b), 14);
    EXPECT_EQ(s.GetWindowState(), PD_CACHE_WINDOW_UNSAVED);
    // Fresh entries come from the window: the file is not touched.
    EXPECT_EQ(ReadBack(s, 14), b);
    EXPECT_EQ(ReadBack(s, 0), a);
    EXPECT_EQ(file.nReads + file.nWrites, 0);
    // The end of the entries, a negative offset: nothing.
    uint32_t n = 99;
    EXPECT_EQ(s.Read(318, n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s.Read(-4, n), nullptr);

    // Fill the window: the next append saves it in one write and starts a
    // new window at the file's end.
    const Bytes big = Pattern(CPDCacheStream::kWindowSize - 318 - 4, 3);
    EXPECT_EQ(Append(s, big), 318);
    EXPECT_EQ(s.GetWindowBytes(), CPDCacheStream::kWindowSize);
    const Bytes c = Pattern(5, 4);
    EXPECT_EQ(Append(s, c), int32_t(CPDCacheStream::kWindowSize));
    EXPECT_EQ(file.nWrites, 1);
    EXPECT_EQ(s.GetFileBytes(), CPDCacheStream::kWindowSize);
    // The file holds the entries as u32 length and bytes.
    ASSERT_EQ(file.GetArchiveSize(), CPDCacheStream::kWindowSize);
    EXPECT_EQ(std::memcmp(file.GetBuffer(), "\x0a\0\0\0", 4), 0);
    EXPECT_EQ(std::memcmp(file.GetBuffer() + 4, a.data(), a.size()), 0);

    // An early entry loads from the file (saving the unsaved one first),
    // exactly its bytes.
    EXPECT_EQ(ReadBack(s, 14), b);
    EXPECT_GT(file.nReads, 0);
    EXPECT_EQ(s.GetWindowState(), PD_CACHE_WINDOW_FILE);
    EXPECT_EQ(s.GetWindowBytes(), 304u);
    EXPECT_EQ(ReadBack(s, int32_t(CPDCacheStream::kWindowSize)), c);
    EXPECT_EQ(ReadBack(s, 318), big);
    // Appending after reads goes on at the end.
    EXPECT_EQ(Append(s, a), int32_t(CPDCacheStream::kWindowSize + 9));
    EXPECT_EQ(ReadBack(s, 0), a);
    // A count past the window (and past the file) loads what the file holds
    // from the offset, the window grown to take it.
    const uint32_t nAll = CPDCacheStream::kWindowSize + 9 + 4 + uint32_t(a.size());
    EXPECT_EQ(s.GetStreamMem(0, UINT32_MAX), nAll);
    EXPECT_EQ(s.GetWindowBytes(), nAll);
    EXPECT_EQ(ReadBack(s, int32_t(CPDCacheStream::kWindowSize + 9)), a);
}

TEST(PDCacheStream, EntriesLargerThanTheWindow)
{
    CountingFile file;
    CPDCacheStream s(file);
    const Bytes small = Pattern(7, 9);
    const Bytes huge = Pattern(CPDCacheStream::kWindowSize + 1000, 5);
    EXPECT_EQ(Append(s, small), 0);
    EXPECT_EQ(Append(s, huge), 11);
    EXPECT_EQ(ReadBack(s, 11), huge);
    EXPECT_EQ(Append(s, small), int32_t(11 + 4 + huge.size()));
    // Saved with the window; read back whole from the file.
    EXPECT_EQ(ReadBack(s, 0), small);
    EXPECT_EQ(ReadBack(s, 11), huge);
    EXPECT_EQ(s.GetWindowBytes(), huge.size() + 4);
}

// Entries that begin 1 to 4 bytes (an entry's head) and a few more before
// the window's end, and one that ends a byte past it: each reads back whole
// while the window holds it and once it was saved to the file.
TEST(PDCacheStream, EntriesAcrossTheWindowsEnd)
{
    for (uint32_t k : {1u, 2u, 3u, 4u, 5u, 9u}) {
        SCOPED_TRACE(std::to_string(k) + " bytes before the window's end");
        CountingFile file;
        CPDCacheStream s(file);
        const Bytes front = Pattern(CPDCacheStream::kWindowSize - k - 4, 1), across = Pattern(100 + k, 2),
                    next = Pattern(30, 3);
        EXPECT_EQ(Append(s, front), 0);
        const int32_t at = Append(s, across);
        EXPECT_EQ(at, int32_t(CPDCacheStream::kWindowSize - k));
        EXPECT_EQ(Append(s, next), at + int32_t(4 + across.size()));
        EXPECT_EQ(ReadBack(s, at), across);
        EXPECT_EQ(ReadBack(s, 0), front);
        EXPECT_EQ(ReadBack(s, at), across);
        EXPECT_EQ(ReadBack(s, at + int32_t(4 + across.size())), next);
    }
}

TEST(PDCacheStream, AFileThatRefusesWrites)
{
    CountingFile file;
    file.nWriteLimit = 0;
    CPDCacheStream s(file);
    const Bytes a = Pattern(CPDCacheStream::kWindowSize - 4, 1);
    EXPECT_EQ(Append(s, a), 0);
    // The full window cannot be saved: the append fails, what the window
    // holds is still there.
    EXPECT_EQ(Append(s, Pattern(3, 2)), -1);
    EXPECT_EQ(ReadBack(s, 0), a);
    // A source short of the announced bytes appends nothing.
    CountingFile other;
    CPDCacheStream t(other);
    Bytes three = {1, 2, 3};
    CPDMemArchive src(three.data(), 3, 0);
    EXPECT_EQ(t.Write(src, 10), -1);
    EXPECT_EQ(Append(t, three), 0);
}

// A file that keeps nothing: it takes every write whole and seeks anywhere,
// so that a cache can grow to 2 GiB without the disk.
class NoFile : public CPDArchive {
public:
    DWORD Write(const unsigned char*, DWORD n) override
    {
        m_nPos += n;
        return n;
    }
    DWORD Read(unsigned char*, DWORD) override { return 0; }
    int32_t Seek(CPDSeekType type, int32_t lPos) override { return type == PDSEEK_BEGIN ? (m_nPos = lPos) : -1; }
    int32_t Tell() override { return int32_t(m_nPos); }

private:
    int64_t m_nPos = 0;
};

// A source of as many bytes as asked, left as they are.
class AnyBytes : public CPDArchive {
public:
    DWORD Read(unsigned char*, DWORD n) override { return n; }
};

// Offsets are signed 32-bit: appends go on while an entry ends at 2^31 - 1
// at most, and one that would end past it fails, so that no offset wraps
// negative and names another entry.
TEST(PDCacheStream, AppendsEndAtTheLargestOffset)
{
    NoFile file;
    CPDCacheStream s(file);
    AnyBytes any;
    const uint32_t nWhole = CPDCacheStream::kWindowSize - 4;
    // Whole windows, each saved as the next begins.
    int64_t nAt = 0;
    int32_t offset = 0;
    while (nAt + CPDCacheStream::kWindowSize <= int64_t(INT32_MAX)) {
        offset = s.Write(any, nWhole);
        ASSERT_EQ(offset, nAt);
        nAt += CPDCacheStream::kWindowSize;
    }
    // One more would end past the largest offset.
    EXPECT_EQ(s.Write(any, nWhole), -1);
    const Bytes small = Pattern(100, 6);
    EXPECT_EQ(Append(s, small), nAt);
    // What is left, to the byte, and then not even an empty entry.
    const uint32_t nRest = uint32_t(int64_t(INT32_MAX) - (nAt + 104) - 4);
    EXPECT_EQ(s.Write(any, nRest), nAt + 104);
    EXPECT_EQ(s.Write(any, 0), -1);
    EXPECT_EQ(Append(s, small), -1);
    EXPECT_EQ(ReadBack(s, int32_t(nAt)), small);
}

// A private home for the manager's files.
class PDCacheMgrTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_strHome = m_home.Path();
        const char* old = std::getenv("HOME");
        m_strOldHome = old ? old : "";
        setenv("HOME", m_strHome.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("HOME", m_strOldHome.c_str(), 1);
    }
    const CTestTempFolder m_home{"pdcache"};
    std::string m_strHome, m_strOldHome;
};

Bytes FileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST_F(PDCacheMgrTest, PrivateFileRemovedOnRelease)
{
    CPDCacheMgr mgr;
    ASSERT_TRUE(mgr.IsUsable());
    EXPECT_TRUE(mgr.Initialize());
    const std::string path = mgr.GetFilePath();
    EXPECT_EQ(path.rfind(m_strHome + "/.torva/tmpfile/", 0), 0u) << path;
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat((m_strHome + "/.torva/tmpfile").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    std::string otherPath;
    {
        // Another cache of the process has a name of its own; its
        // destruction removes its file.
        CPDCacheMgr other;
        ASSERT_TRUE(other.IsUsable());
        otherPath = other.GetFilePath();
        EXPECT_NE(otherPath, path);
        other.CacheObject(reinterpret_cast<const uint8_t*>("x"), 1);
        ASSERT_EQ(access(otherPath.c_str(), F_OK), 0);
    }
    EXPECT_NE(access(otherPath.c_str(), F_OK), 0);
    EXPECT_EQ(access(path.c_str(), F_OK), 0);

    const Bytes a = Pattern(100, 1);
    EXPECT_EQ(mgr.CacheObject(a.data(), uint32_t(a.size())), 0u);
    EXPECT_EQ(mgr.CacheObject(nullptr, 5), 0xFFFFFFFFu);
    // Through the shared-data memory table.
    const Bytes b = Pattern(50, 2);
    OXMemHandle h = 0;
    ASSERT_EQ(OXMemoryAlloc(uint32_t(b.size()), &h), OXMEM_OK);
    DWORD len = DWORD(b.size());
    ASSERT_EQ(OXMemoryWrite(h, 0, const_cast<uint8_t*>(b.data()), &len), OXMEM_OK);
    EXPECT_EQ(mgr.CacheObject(uint32_t(h)), 104u);
    OXMemoryRelease(h);
    // A block of nothing is an entry of nothing.
    CPDDataBlock none;
    EXPECT_EQ(mgr.CacheObject(none), 158u);
    // A whole archive from its start.
    CPDMemArchive whole;
    whole.Write(a.data(), 20);
    EXPECT_EQ(mgr.CacheObject(whole), 162u);

    CPDMemArchive out;
    ASSERT_TRUE(mgr.ReadObject(104, out));
    EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + out.GetArchiveSize()), b);
    CPDDataBlock block;
    ASSERT_TRUE(mgr.ReadObject(0, block));
    ASSERT_EQ(block.GetSize(), 100u);
    Bytes got(100);
    block.Read(0, got.data(), 100);
    EXPECT_EQ(got, a);
    uint32_t n = 7;
    EXPECT_NE(mgr.ReadObject(158u, n), nullptr);
    EXPECT_EQ(n, 0u);
    const uint8_t* p = mgr.ReadObject(162u, n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, p + n), Bytes(a.begin(), a.begin() + 20));
    EXPECT_EQ(mgr.ReadObject(0xFFFFFFFFu, n), nullptr);
    EXPECT_FALSE(mgr.ReadObject(186, out));

    // Released: the entries reach the file first, then the file goes.
    mgr.UInitialize();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_TRUE(FileBytes(path).empty());
    mgr.UInitialize();

    // Made ready again (the store's clearing), a new file takes the next
    // blocks from offset 0 and gives them back.
    ASSERT_TRUE(mgr.Initialize());
    const std::string again = mgr.GetFilePath();
    EXPECT_EQ(access(again.c_str(), F_OK), 0);
    EXPECT_EQ(mgr.CacheObject(b.data(), uint32_t(b.size())), 0u);
    CPDMemArchive back;
    ASSERT_TRUE(mgr.ReadObject(0, back));
    EXPECT_EQ(Bytes(back.GetBuffer(), back.GetBuffer() + back.GetArchiveSize()), b);
}

TEST_F(PDCacheMgrTest, TheTemporaryFileIsThereAndEmptyAsItOpens)
{
    CPDTempFile none;
    EXPECT_FALSE(none.IsExist());
    EXPECT_TRUE(none.IsEmpty());
    // Made after the number given and the process, new and empty each time
    // (the previous file stays, forgotten).
    CPDTempFile made;
    ASSERT_TRUE(made.Create(7));
    const std::string first = made.GetPath();
    const std::string stem = "/7" + std::to_string(getpid()) + ".tmp.";
    EXPECT_NE(first.find(stem), std::string::npos) << first;
    EXPECT_TRUE(made.IsEmpty());
    ASSERT_TRUE(made.Create(7));
    EXPECT_NE(made.GetPath(), first);
    EXPECT_EQ(access(first.c_str(), F_OK), 0);
    EXPECT_TRUE(made.Delete());
    EXPECT_EQ(unlink(first.c_str()), 0);

    CPDTempFileArchive ar;
    const CPDTempFile& f = ar.GetTempFile();
    const std::string path = f.GetPath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(f.IsExist());
    EXPECT_TRUE(f.IsEmpty());
    const uint8_t ab[3] = {1, 2, 3};
    ASSERT_EQ(ar.Write(ab, 3), 3u);
    CPDFileArchive::FlushAll();
    EXPECT_FALSE(f.IsEmpty());
    // A file that went is opened anew, empty and private.
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_TRUE(f.IsEmpty());
    EXPECT_TRUE(f.IsExist());
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Where a link stands in its place, the file is not there.
    ASSERT_EQ(unlink(path.c_str()), 0);
    const std::string target = m_strHome + "/target";
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    EXPECT_FALSE(f.IsExist());
    EXPECT_TRUE(f.IsEmpty());
    EXPECT_NE(access(target.c_str(), F_OK), 0);
    ASSERT_EQ(unlink(path.c_str()), 0);
}

TEST_F(PDCacheMgrTest, EntriesInTheFileAsWritten)
{
    CPDCacheMgr mgr;
    ASSERT_TRUE(mgr.IsUsable());
    const Bytes a = Pattern(CPDCacheStream::kWindowSize, 1);
    const Bytes b = Pattern(3, 2);
    EXPECT_EQ(mgr.CacheObject(a.data(), uint32_t(a.size())), 0u);
    EXPECT_EQ(mgr.CacheObject(b.data(), uint32_t(b.size())), CPDCacheStream::kWindowSize + 4);
    // The first window went to the file: length and bytes, read by name.
    CPDFileArchive::FlushAll();
    const Bytes disk = FileBytes(mgr.GetFilePath());
    ASSERT_EQ(disk.size(), a.size() + 4);
    EXPECT_EQ(disk[0] | disk[1] << 8 | disk[2] << 16 | disk[3] << 24, int(a.size()));
    EXPECT_TRUE(std::equal(a.begin(), a.end(), disk.begin() + 4));
    CPDMemArchive out;
    ASSERT_TRUE(mgr.ReadObject(0, out));
    EXPECT_EQ(out.GetArchiveSize(), a.size());
}

TEST_F(PDCacheMgrTest, AStoredBlockTheFileLostIsNotDelivered)
{
    CPDShareDataMgr store;
    const Bytes a = Pattern(CPDCacheStream::kWindowSize, 1);
    const Bytes b = Pattern(3, 2);
    ASSERT_EQ(store.Write(1, a.data(), uint32_t(a.size())), 1);
    ASSERT_EQ(store.Write(2, b.data(), uint32_t(b.size())), 1);
    // The first block went to the file; the file is cut to nothing.
    CPDFileArchive::FlushAll();
    std::string path;
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_strHome))
        if (e.is_regular_file() && e.path().filename().string().find(".tmp") != std::string::npos)
            path = e.path().string();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    CPDDataBlock block;
    EXPECT_EQ(store.Read(1, block), 0);
    EXPECT_NE(block.GetID(), 1u);
    // The block still in the window is read.
    EXPECT_EQ(store.Read(2, block), 1);
    EXPECT_EQ(block.GetSize(), 3u);
}

TEST_F(PDCacheMgrTest, NoPrivateFolderNoCache)
{
    // A home that is a file: no folder, no file. A home whose name is not
    // UTF-8: the file's name cannot be held, the file made is removed.
    // Either way every call is refused.
    const struct {
        const char* name;
        bool folder;
    } kHomes[] = {{"plain", false}, {"not-utf8-\xff\xfe", true}};
    for (const auto& h : kHomes) {
        SCOPED_TRACE(h.name);
        const std::string home = m_strHome + "/" + h.name;
        if (h.folder)
            ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        else
            std::ofstream(home) << "x";
        setenv("HOME", home.c_str(), 1);
        CPDCacheMgr mgr;
        EXPECT_FALSE(mgr.IsUsable());
        EXPECT_FALSE(mgr.Initialize());
        EXPECT_EQ(mgr.CacheObject(reinterpret_cast<const uint8_t*>("abc"), 3), 0xFFFFFFFFu);
        uint32_t n = 0;
        EXPECT_EQ(mgr.ReadObject(0u, n), nullptr);
        // A block the store cannot keep is not taken as stored: it is asked
        // for again when needed, rather than never read again.
        CPDShareDataMgr store;
        EXPECT_EQ(store.Write(7, reinterpret_cast<const uint8_t*>("abc"), 3), 0);
        EXPECT_FALSE(store.IsReady(7));
        if (h.folder) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(home))
                EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
        }
    }
}

}  // namespace
