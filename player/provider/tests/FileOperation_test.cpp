// File operations: the folder builder, local files, the network-target
// writer's name roll and size cap, and the write buffer.
#include <gtest/gtest.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "player/provider/FileFactory.h"
#include "player/provider/FileOperation.h"
#include "player/provider/tests/ProviderTestUtil.h"

using namespace provider_test;

namespace {

// These tests drive the file layer through IFileOperation against real files in a fresh folder per
// test, and read the result back by a separate route such as a stat, a whole-file read or the
// process's descriptor list. The write buffer is also run over an in-memory file that logs what
// reaches it, which shows how blocks are cut and ordered and what happens when a write fails. An
// open takes mode 0 for reading and 1 for writing, and kAppend in place of an offset means the end
// of the file. Several tests build on earlier steps in the same body, so the order of the
// statements matters.
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    // lstat reports on the name itself, so a symbolic link standing there would show its own mode
    // and not its target's.
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    // The mask drops the file type bits, leaving the permission, setuid, setgid and sticky bits to
    // compare with values such as 0700.
    return st.st_mode & 07777;
}

// A file below the buffer that records each write it is given and can be
// told to fail.
class RecordingFile : public IFileOperation
{
public:
    // One accepted write. The bytes are copied, so they stay as they were when the buffer above
    // empties or reuses its storage, and the offset is kept as received, so kAppend can be told
    // from a real position.
    struct Write
    {
        std::string data;
        DWORD offset;
    };

    CmResult Open(const CCmString&, int) override { return CM_OK; }
    CmResult Close() override
    {
        ++closes;
        return CM_OK;
    }
    CmResult WriteData(const CCmString& strData, DWORD dwOffset) override
    {
        // The check comes before the recording, so a refused write leaves no trace and the list
        // holds just what was accepted.
        if (failWrites)
            return FILEOP_ERROR_NO_SPACE;
        writes.push_back({strData, dwOffset});
        return CM_OK;
    }
    CmResult ReadData(const tagDataInfo&, unsigned char*, DWORD, DWORD&) override { return CM_OK; }
    CmResult ReadData(unsigned char*, DWORD, DWORD&) override { return CM_OK; }
    const CCmString& GetFileName() override { return name; }
    void FlushData() override { ++flushes; }

    std::vector<Write> writes;
    bool failWrites = false;
    int closes = 0;
    int flushes = 0;
    CCmString name;
};

}  // namespace

TEST(FileOperationTest, BuildPathCreatesOnlyTheFoldersOfAnAbsolutePath)
{
    const std::string base = FreshDir("build");
    // The cases run in order over one folder: "existing folders" relies on a/b made by the case
    // before it. Paths in made and notMade are relative to base. What follows the last slash
    // counts as a file name and is not created, so a/b/c.dat makes a and a/b, while p/q/ makes
    // both of its parts.
    struct Case
    {
        const char* name;
        std::string path;
        CmResult result;
        std::vector<std::string> made;
        std::vector<std::string> notMade;
    } const kCases[] = {
        {"relative", "a/b/c.dat", FILEOP_ERROR_BAD_PATH, {}, {"a"}},
        {"backslash", base + "w\\x/y.dat", FILEOP_ERROR_BAD_PATH, {}, {"w\\x"}},
        {"nul byte", base + std::string("n\0m/y.dat", 9), FILEOP_ERROR_BAD_PATH, {}, {"n"}},
        {"root", "/", CM_OK, {}, {}},
        {"file in nested folders", base + "a/b/c.dat", CM_OK, {"a", "a/b"}, {"a/b/c.dat"}},
        {"existing folders", base + "a/b/d.dat", CM_OK, {"a/b"}, {"a/b/d.dat"}},
        {"trailing slash", base + "p/q/", CM_OK, {"p", "p/q"}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A refused path must leave nothing behind, not even its leading folders. The NUL case
        // passes its length of 9 so that the string keeps the bytes after the NUL; a path cut
        // there would name "n", which is what notMade looks for.
        EXPECT_EQ(CFilePathBuilder::BuildPath(c.path), c.result);
        for (const std::string& dir : c.made) {
            EXPECT_TRUE(std::filesystem::is_directory(base + dir)) << dir;
            EXPECT_EQ(ModeOf(base + dir), 0700u) << dir;
        }
        for (const std::string& name : c.notMade)
            EXPECT_FALSE(Exists(base + name)) << name;
    }
    // The relative case would have made its folder in the working directory, outside base, so it
    // needs a check of its own.
    EXPECT_FALSE(Exists("a"));
}

TEST(FileOperationTest, BuildPathStopsAtAFileInThePath)
{
    const std::string base = FreshDir("buildfile");
    WriteFile(base + "plain", "x");
    // No folder can be made beneath a plain file. The failure comes back as the general system
    // error, the same code that EIO maps to, so a caller cannot tell the two apart by the result.
    EXPECT_EQ(CFilePathBuilder::BuildPath(base + "plain/sub/f.dat"), FILEOP_ERROR_SYSTEM);
}

TEST(FileOperationTest, ErrnoMapping)
{
    EXPECT_EQ(FileOpErrorFromErrno(ENOENT), FILEOP_ERROR_NOT_EXIST);
    EXPECT_EQ(FileOpErrorFromErrno(ENOSPC), FILEOP_ERROR_NO_SPACE);
    EXPECT_EQ(FileOpErrorFromErrno(EACCES), FILEOP_ERROR_ACCESS);
    // The second argument replaces the result for EACCES, which lets a caller report a refused
    // write separately from the default access error.
    EXPECT_EQ(FileOpErrorFromErrno(EACCES, FILEOP_ERROR_WRITE_ACCESS), FILEOP_ERROR_WRITE_ACCESS);
    EXPECT_EQ(FileOpErrorFromErrno(EIO), FILEOP_ERROR_SYSTEM);
}

TEST(FileOperationTest, LocalFileGuardsAndModes)
{
    const std::string dir = FreshDir("local");
    CCmComAutoPtr<IFileOperation> file(new CLocalFile(0));
    unsigned char buf[16];
    DWORD len = sizeof(buf);

    EXPECT_EQ(file->WriteData("x", 0), FILEOP_ERROR_NOT_OPEN);
    EXPECT_EQ(file->ReadData(buf, 0, len), FILEOP_ERROR_NOT_OPEN);
    EXPECT_EQ(file->Open(dir + "missing.dat", 0), FILEOP_ERROR_NOT_EXIST);
    EXPECT_EQ(file->Open(dir + "no/such/folder.dat", 0), FILEOP_ERROR_NOT_EXIST);

    WriteFile(dir + "old.dat", "0123456789");
    ASSERT_EQ(file->Open(dir + "old.dat", 0), CM_OK);
    EXPECT_EQ(file->WriteData("x", 0), FILEOP_ERROR_NOT_ALLOWED);
    // The length goes both ways: the bytes wanted on entry, the bytes read on return. A request
    // for zero bytes is an invalid argument, not an empty success.
    len = 0;
    EXPECT_EQ(file->ReadData(buf, 0, len), FILEOP_ERROR_INVALID_ARG);
    len = 4;
    EXPECT_EQ(file->ReadData(nullptr, 0, len), FILEOP_ERROR_INVALID_ARG);
    EXPECT_EQ(file->Close(), CM_OK);
    // Closing a file that is already closed succeeds, so clean-up code may call Close without
    // tracking the state.
    EXPECT_EQ(file->Close(), CM_OK);

    // Opening an existing file for writing empties it; new files are 0600.
    ASSERT_EQ(file->Open(dir + "old.dat", 1), CM_OK);
    EXPECT_EQ(ReadFile(dir + "old.dat"), "");
    // The write open makes the missing folder as well as the file, unlike the read open of
    // no/such/folder.dat above, which reports that it does not exist.
    ASSERT_EQ(file->Open(dir + "sub/new.dat", 1), CM_OK);
    EXPECT_EQ(ModeOf(dir + "sub/new.dat"), 0600u);
    EXPECT_EQ(ModeOf(dir + "sub"), 0700u);
    EXPECT_EQ(file->GetFileName(), dir + "sub/new.dat");
}

// A backslash is an ordinary byte of a name to read (a saved recording may
// stand there); an inner NUL byte is refused in every mode.
TEST(FileOperationTest, OpenRefusesOnlyNamesTheSystemCannotTake)
{
    const std::string dir = FreshDir("names");
    {
        // The file is made with a plain stream because a write open through CLocalFile refuses a
        // backslash, as the c\d.svk step shows.
        std::ofstream out(dir + "a\\b.svk", std::ios::binary);
        out << "saved";
    }
    CCmComAutoPtr<IFileOperation> local(new CLocalFile(0));
    ASSERT_EQ(local->Open(dir + "a\\b.svk", 0), CM_OK);
    unsigned char buf[16];
    DWORD len = sizeof(buf);
    ASSERT_EQ(local->ReadData(buf, 0, len), CM_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), len), "saved");
    EXPECT_EQ(local->Open(dir + "c\\d.svk", 1), FILEOP_ERROR_BAD_PATH);
    EXPECT_FALSE(Exists(dir + "c\\d.svk"));

    // The explicit length of 5 keeps the NUL inside the string, giving x, NUL, y, dot, d. Handed
    // on as a C string the name would end at x, so a file called x would betray an open that
    // missed the check.
    const std::string nul = dir + std::string("x\0y.dat", 5);
    CCmComAutoPtr<IFileOperation> nfs(new CNFSFile());
    for (IFileOperation* file : {local.Get(), nfs.Get()}) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(file == nfs.Get() ? "network" : "local") + " mode " + std::to_string(mode));
            EXPECT_EQ(file->Open(nul, mode), FILEOP_ERROR_BAD_PATH);
            EXPECT_FALSE(Exists(dir + "x"));
        }
    }
}

namespace {

// How many of this process's descriptors stand for the file at path.
int OpenDescriptorsOf(const std::string& path)
{
    // Each entry in /proc/self/fd is a link to what the descriptor has open, so the count is a
    // comparison of link targets. The path must therefore be absolute and spelled as the kernel
    // reports it. An entry that cannot be read yields an empty target through the error code and
    // is not counted.
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec) == path)
            ++n;
    }
    return n;
}

}  // namespace

// Opening an object again lets go of the file it had open, and bytes
// buffered for that file do not go into the next one.
TEST(FileOperationTest, ASecondOpenLetsTheFirstFileGo)
{
    const std::string dir = FreshDir("reopen");
    WriteFile(dir + "first.dat", "first");
    CCmComAutoPtr<IFileOperation> local(new CLocalFile(0));
    ASSERT_EQ(local->Open(dir + "first.dat", 0), CM_OK);
    EXPECT_EQ(OpenDescriptorsOf(dir + "first.dat"), 1);
    ASSERT_EQ(local->Open(dir + "second.dat", 1), CM_OK);
    EXPECT_EQ(OpenDescriptorsOf(dir + "first.dat"), 0);
    EXPECT_EQ(OpenDescriptorsOf(dir + "second.dat"), 1);
    ASSERT_EQ(local->Close(), CM_OK);
    EXPECT_EQ(OpenDescriptorsOf(dir + "second.dat"), 0);

    CCmComAutoPtr<IFileOperation> nfs(new CNFSFile());
    // The names end in an underscore and a number, the form the network writer can roll, but both
    // are free here and so are used unchanged.
    ASSERT_EQ(nfs->Open(dir + "n_1.dat", 1), CM_OK);
    ASSERT_EQ(nfs->Open(dir + "m_1.dat", 1), CM_OK);
    EXPECT_EQ(OpenDescriptorsOf(dir + "n_1.dat"), 0);
    EXPECT_EQ(OpenDescriptorsOf(dir + "m_1.dat"), 1);

    CCmComAutoPtr<IFileOperation> buffer(CFileFactory::Instance()->CreateBufferFile(new CLocalFile(0), 32768));
    ASSERT_EQ(buffer->Open(dir + "a.dat", 1), CM_OK);
    // Five bytes are far below the 32768 threshold, so they are still in memory when the next open
    // comes. If they survived it, b.dat would begin with "for a".
    ASSERT_EQ(buffer->WriteData("for a", kAppend), CM_OK);
    ASSERT_EQ(buffer->Open(dir + "b.dat", 1), CM_OK);
    EXPECT_EQ(OpenDescriptorsOf(dir + "a.dat"), 0);
    ASSERT_EQ(buffer->WriteData("for b", kAppend), CM_OK);
    ASSERT_EQ(buffer->Close(), CM_OK);
    EXPECT_EQ(ReadFile(dir + "b.dat"), "for b");
}

TEST(FileOperationTest, LocalFileWritesAtOffsetsAndAtTheEndAndReadsBack)
{
    const std::string dir = FreshDir("localrw");
    CCmComAutoPtr<IFileOperation> file(CFileFactory::Instance()->CreateLocalFile(0));
    ASSERT_EQ(file->Open(dir + "f.dat", 1), CM_OK);
    EXPECT_EQ(file->WriteData("hello", kAppend), CM_OK);
    EXPECT_EQ(file->WriteData(" world", kAppend), CM_OK);
    EXPECT_EQ(file->WriteData("J", 0), CM_OK);
    EXPECT_EQ(file->WriteData("!", 20), CM_OK);  // leaves a hole of zeros
    // The two appends give 11 bytes and the J replaces the first. The write at 20 leaves positions
    // 11 to 19 unwritten, which read as 9 zeros, so the file is 21 bytes long.
    EXPECT_EQ(ReadFile(dir + "f.dat"), std::string("Jello world") + std::string(9, '\0') + "!");

    struct Case
    {
        const char* name;
        DWORD offset;
        DWORD asked;
        std::string expected;
    } const kCases[] = {
        {"middle", 6, 5, "world"},
        {"short at the end", 18, 10, std::string(2, '\0') + "!"},
        {"at the end", 21, 4, ""},
        {"past the end", 500, 4, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        unsigned char buf[32] = {};
        DWORD len = c.asked;
        // Reading at or past the end is a success with a length of 0, and a read that runs into
        // the end is shortened: 10 bytes asked at offset 18 of 21 return 3. Callers must go by the
        // returned length, not by the result code.
        ASSERT_EQ(file->ReadData(buf, c.offset, len), CM_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), len), c.expected);
    }
}

TEST(FileOperationTest, LocalWriteOpenDoesNotFollowALinkPlantedAtTheName)
{
    const std::string dir = FreshDir("link");
    WriteFile(dir + "victim", "keep");
    ASSERT_EQ(symlink((dir + "victim").c_str(), (dir + "cache.dat").c_str()), 0);
    CCmComAutoPtr<IFileOperation> file(new CLocalFile(0));
    // The open has to fail outright. Following the link would empty the file it points to, since a
    // write open truncates what it finds.
    EXPECT_NE(file->Open(dir + "cache.dat", 1), CM_OK);
    EXPECT_EQ(ReadFile(dir + "victim"), "keep");
}

TEST(FileOperationTest, NFSNameRoll)
{
    // Names under a folder that does not exist: the read-mode open that sets
    // them fails without creating anything.
    const std::string kNowhere = "/nonexistent-rvn-folder/";
    // The text between the last underscore of the file name and its extension is replaced by its
    // leading number plus one. Leading zeros are lost (009 becomes 10), trailing text is dropped
    // (12b becomes 13) and no digits count as 0, giving 1. A name needs both an underscore and a
    // dot, though the dot may come first, as in a.b_12. Underscores in folder names do not count.
    struct Case
    {
        const char* name;
        std::string before;
        CmResult result;
        std::string after;
    } const kCases[] = {
        {"number", kNowhere + "rec/part_7.dat", CM_OK, kNowhere + "rec/part_8.dat"},
        {"no digits", kNowhere + "a_x.dat", CM_OK, kNowhere + "a_1.dat"},
        {"leading zeros", kNowhere + "a_009.dat", CM_OK, kNowhere + "a_10.dat"},
        {"digits then text", kNowhere + "a_12b.dat", CM_OK, kNowhere + "a_13.dat"},
        {"dot before underscore", kNowhere + "a.b_12", CM_OK, kNowhere + "a.b_13"},
        {"no underscore", kNowhere + "plain.dat", FILEOP_ERROR_SYSTEM, kNowhere + "plain.dat"},
        {"no dot", kNowhere + "a_1", FILEOP_ERROR_SYSTEM, kNowhere + "a_1"},
        {"underscore only in a folder", kNowhere + "a_b/file.dat", FILEOP_ERROR_SYSTEM, kNowhere + "a_b/file.dat"},
        {"empty", "", FILEOP_ERROR_SYSTEM, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmComAutoPtr<CNFSFile> file(new CNFSFile());
        // The failed open still stores the name, which is what UpdateFileName then works on. When
        // the roll is refused the stored name stays unchanged.
        EXPECT_NE(file->Open(c.before, 0), CM_OK);
        EXPECT_EQ(file->UpdateFileName(), c.result);
        EXPECT_EQ(std::string(file->GetFileName()), c.after);
    }
}

TEST(FileOperationTest, NFSOpenNeverEmptiesATakenNameAndRefusesReads)
{
    const std::string dir = FreshDir("nfs");
    WriteFile(dir + "part_3.dat", "three");
    WriteFile(dir + "part_4.dat", "four");
    CCmComAutoPtr<IFileOperation> file(CFileFactory::Instance()->CreateNFSFile());
    ASSERT_EQ(file->Open(dir + "part_3.dat", 1), CM_OK);
    // The open rolls past each taken name, 3 and then 4, until it finds a free one. The name in
    // use can thus differ from the one asked for, and a caller has to fetch it with GetFileName.
    EXPECT_EQ(std::string(file->GetFileName()), dir + "part_5.dat");
    EXPECT_EQ(file->WriteData("five", kAppend), CM_OK);
    EXPECT_EQ(file->Close(), CM_OK);
    EXPECT_EQ(ReadFile(dir + "part_3.dat"), "three");
    EXPECT_EQ(ReadFile(dir + "part_4.dat"), "four");
    EXPECT_EQ(ReadFile(dir + "part_5.dat"), "five");
    EXPECT_EQ(ModeOf(dir + "part_5.dat"), 0600u);

    unsigned char buf[4];
    DWORD len = sizeof(buf);
    tagDataInfo info;
    EXPECT_EQ(file->ReadData(buf, 0, len), CM_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(file->ReadData(info, buf, 0, len), CM_ERROR_NOT_IMPLEMENTED);

    // A taken name without a number place cannot roll.
    WriteFile(dir + "plain.dat", "x");
    EXPECT_EQ(file->Open(dir + "plain.dat", 1), FILEOP_ERROR_SYSTEM);
    EXPECT_EQ(ReadFile(dir + "plain.dat"), "x");

    // Opened in read mode it writes nothing.
    ASSERT_EQ(file->Open(dir + "r_1.dat", 0), CM_OK);
    EXPECT_EQ(file->WriteData("x", kAppend), FILEOP_ERROR_NOT_ALLOWED);
}

// A write the file takes only in part is a failure, not a success with
// bytes missing.
TEST(FileOperationTest, AWriteTakenInPartFails)
{
    const std::string dir = FreshDir("partial");
    CCmComAutoPtr<IFileOperation> local(new CLocalFile(0));
    CCmComAutoPtr<IFileOperation> nfs(new CNFSFile());
    ASSERT_EQ(local->Open(dir + "local.dat", 1), CM_OK);
    ASSERT_EQ(nfs->Open(dir + "nfs_1.dat", 1), CM_OK);
    for (IFileOperation* file : {local.Get(), nfs.Get()}) {
        SCOPED_TRACE(std::string(file->GetFileName()));
        // Both results start as CM_OK, so a write that did not run would fail the checks below.
        // They are kept in locals and compared after the limited section, which holds nothing but
        // the two writes.
        CmResult rvAt = CM_OK, rvAppend = CM_OK;
        WithFileSizeLimit(5, [&] {
            rvAt = file->WriteData("0123456789", 0);
            rvAppend = file->WriteData("abc", kAppend);
        });
        EXPECT_EQ(rvAt, FILEOP_ERROR_SYSTEM);
        EXPECT_EQ(rvAppend, FILEOP_ERROR_SYSTEM);
        // The first write gets 5 of its 10 bytes in before the limit stops it, and those bytes
        // stay in the file. The append then starts at 5 and adds nothing. A failed write may
        // therefore still have changed the file.
        EXPECT_EQ(ReadFile(file->GetFileName()), "01234");
    }
}

TEST(FileOperationTest, NFSSizeCapTestsTheStartPosition)
{
    const std::string dir = FreshDir("nfscap");
    CCmComAutoPtr<IFileOperation> file(new CNFSFile());
    ASSERT_EQ(file->Open(dir + "big_1.dat", 1), CM_OK);
    // Sparse writes at the cap: the last accepted start, then one beyond.
    EXPECT_EQ(file->WriteData("ab", 2040109464u), CM_OK);
    EXPECT_EQ(file->WriteData("c", 2040109465u), FILEOP_ERROR_SYSTEM);
    // The end is beyond the cap now, so an append is refused too.
    EXPECT_EQ(file->WriteData("d", kAppend), FILEOP_ERROR_SYSTEM);
    EXPECT_EQ(file->Close(), CM_OK);
    EXPECT_EQ(std::filesystem::file_size(dir + "big_1.dat"), 2040109466u);

    // Start positions from 2 GiB up, negative as signed 32-bit values, are beyond the cap too.
    ASSERT_EQ(file->Open(dir + "far_1.dat", 1), CM_OK);
    // Compared as signed numbers these positions would lie below the cap and be let through, so
    // the comparison must be unsigned. Both must be refused before anything is written, which the
    // size of 0 confirms.
    for (DWORD dwAt : {0x80000000u, 0xFFFFFFFEu})
        EXPECT_EQ(file->WriteData("e", dwAt), FILEOP_ERROR_SYSTEM) << dwAt;
    EXPECT_EQ(file->Close(), CM_OK);
    EXPECT_EQ(std::filesystem::file_size(dir + "far_1.dat"), 0u);
}

TEST(FileOperationTest, BufferCollectsAppendsIntoOneBlock)
{
    // The test holds its own reference, so the record can still be read after the buffer has
    // closed the file.
    CCmComAutoPtr<RecordingFile> below(new RecordingFile());
    CCmComAutoPtr<IFileOperation> buffer(CFileFactory::Instance()->CreateBufferFile(below.Get(), 32768));
    const std::string piece(10000, 'p');
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(buffer->WriteData(piece, kAppend), CM_OK);
    // Three pieces make 30000 bytes, under the threshold of 32768. The fourth brings 40000 and
    // sends everything down as one write; the block is not cut at the threshold.
    EXPECT_TRUE(below->writes.empty());
    EXPECT_EQ(buffer->WriteData(piece, kAppend), CM_OK);
    ASSERT_EQ(below->writes.size(), 1u);
    EXPECT_EQ(below->writes[0].data.size(), 40000u);
    EXPECT_EQ(below->writes[0].offset, kAppend);

    // A positioned write first appends what is buffered.
    EXPECT_EQ(buffer->WriteData("tail", kAppend), CM_OK);
    // Sending the buffered bytes first keeps the file in the order of the calls. Were the
    // positioned write to overtake them, an append made earlier could land after it and at a
    // different place.
    EXPECT_EQ(buffer->WriteData("head", 0), CM_OK);
    ASSERT_EQ(below->writes.size(), 3u);
    EXPECT_EQ(below->writes[1].data, "tail");
    EXPECT_EQ(below->writes[1].offset, kAppend);
    EXPECT_EQ(below->writes[2].data, "head");
    EXPECT_EQ(below->writes[2].offset, 0u);

    // Close writes the rest before closing the file below.
    EXPECT_EQ(buffer->WriteData("rest", kAppend), CM_OK);
    EXPECT_EQ(buffer->Close(), CM_OK);
    ASSERT_EQ(below->writes.size(), 4u);
    EXPECT_EQ(below->writes[3].data, "rest");
    EXPECT_EQ(below->closes, 1);
}

// An append whose block fails reports it and drops the block; a positioned
// write or a flush that cannot write what is buffered keeps it for later.
TEST(FileOperationTest, BufferReportsAFailedBlockAndKeepsIt)
{
    CCmComAutoPtr<RecordingFile> below(new RecordingFile());
    // The concrete type is held for GetBufferedLength, and the small threshold of 8 lets short
    // strings reach it.
    CCmComAutoPtr<CBufferDecorate> buffer(new CBufferDecorate(below.Get(), 8));
    below->failWrites = true;
    // Ten bytes exceed the threshold, so the write below is tried within this call and the caller
    // learns of the failure at once. The bytes are gone afterwards, so a caller that wants them
    // written must send them again.
    EXPECT_EQ(buffer->WriteData("0123456789", kAppend), FILEOP_ERROR_NO_SPACE);
    EXPECT_EQ(buffer->GetBufferedLength(), 0u);
    EXPECT_EQ(buffer->WriteData("abc", kAppend), CM_OK);
    // A positioned write waits behind the block it could not write.
    EXPECT_EQ(buffer->WriteData("x", 0), FILEOP_ERROR_NO_SPACE);
    EXPECT_EQ(buffer->GetBufferedLength(), 3u);
    // FlushData returns nothing, so the unchanged length is the sign that the block was not
    // written.
    buffer->FlushData();
    EXPECT_EQ(buffer->GetBufferedLength(), 3u);
    EXPECT_TRUE(below->writes.empty());

    below->failWrites = false;
    // Three kept bytes and five new ones make exactly 8, which shows that reaching the threshold
    // is enough to write. The x refused earlier is not in the block: a positioned write that fails
    // is not queued.
    EXPECT_EQ(buffer->WriteData("defgh", kAppend), CM_OK);
    ASSERT_EQ(below->writes.size(), 1u);
    EXPECT_EQ(below->writes[0].data, "abcdefgh");

    // A close whose block cannot be written says so.
    EXPECT_EQ(buffer->WriteData("z", kAppend), CM_OK);
    below->failWrites = true;
    // The file below is closed even though its last block failed, so no descriptor is held back by
    // the error. The result of Close is the caller's only notice that the tail is missing.
    EXPECT_EQ(buffer->Close(), FILEOP_ERROR_NO_SPACE);
    EXPECT_EQ(below->closes, 1);
}

TEST(FileOperationTest, BufferOverARealFileWritesTheBlockAtTheEnd)
{
    const std::string dir = FreshDir("buffered");
    CCmComAutoPtr<IFileOperation> buffer(
        CFileFactory::Instance()->CreateBufferFile(CFileFactory::Instance()->CreateLocalFile(0), 32768));
    ASSERT_EQ(buffer->Open(dir + "b.dat", 1), CM_OK);
    const std::string piece(10000, 'q');
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(buffer->WriteData(piece, kAppend), CM_OK);
    // The open goes straight through and creates the file, while the first 30000 bytes wait in
    // memory, so anyone looking at the file now finds it empty.
    EXPECT_EQ(std::filesystem::file_size(dir + "b.dat"), 0u);
    ASSERT_EQ(buffer->WriteData(piece, kAppend), CM_OK);
    EXPECT_EQ(std::filesystem::file_size(dir + "b.dat"), 40000u);
    ASSERT_EQ(buffer->WriteData("end", kAppend), CM_OK);
    // The last three bytes are below the threshold and reach the disk only through Close.
    EXPECT_EQ(buffer->Close(), CM_OK);
    EXPECT_EQ(ReadFile(dir + "b.dat"), std::string(40000, 'q') + "end");
}
