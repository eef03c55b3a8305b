// The index reader on generated index files: the key search over both
// session kinds, its messages, and the checks that make a key usable.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "crypto/CmCryptoSettings.h"
#include "tools/converter/RawIndexReader.h"
#include "tools/converter/tests/ConverterTestUtil.h"
#include "tools/converter/sample/RecordingWriter.h"

namespace rvn_test {
namespace {

constexpr const char* kSuccess = "Successfully get key from index file!\n";
constexpr const char* kInvalid = "current key is invalid.\n";
constexpr const char* kBadKey = "OnInitIndexVoIP done but got an error key for encrypt.\n";
constexpr const char* kNoEncrypt = "no encrypt!\n";
constexpr const char* kNoDefaultIV = "no default IV is configured";

class RawIndexReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { ConfigureDefaultIV(true); }
    void TearDown() override { ConfigureDefaultIV(false); }

    // Loads idx as a session of the given type and searches its key.
    const tagEncrypt_key_info* Search(const IdxWriter& idx, BYTE sessionType)
    {
        m_path = NewTestDir("index") + "/session.idx";
        idx.Save(m_path);
        m_reader.reset(new RawIndexReader(m_path.c_str(), sessionType));
        EXPECT_EQ(m_reader->init(), 0);
        m_output.Start();
        const tagEncrypt_key_info* key = m_reader->readForKey();
        m_output.Stop();
        return key;
    }

    static void ExpectKey(const tagEncrypt_key_info* got, const KeyDescription& want)
    {
        ASSERT_NE(got, nullptr);
        // Any type but 2 and 6 comes back as 0, not encrypted.
        EXPECT_EQ(got->bEncryption, want.bEncryption == 2 || want.bEncryption == 6 ? want.bEncryption : 0);
        EXPECT_EQ(got->dwMeetingKey, want.dwMeetingKey);
        EXPECT_EQ(got->dwSiteID, want.dwSiteID);
        EXPECT_EQ(got->dwConfID, want.dwConfID);
        ASSERT_EQ(got->dwRandomNumLen, want.random.size());
        EXPECT_EQ(std::memcmp(got->pRandomNum, want.random.data(), want.random.size()), 0);
        ASSERT_EQ(got->dwIVLen, want.withIV ? want.iv.size() : 0u);
        EXPECT_EQ(std::memcmp(got->iv, want.iv.data(), want.iv.size()), 0);
    }

    std::string m_path;
    std::unique_ptr<RawIndexReader> m_reader;
    CapturedOutput m_output;
};

TEST_F(RawIndexReaderTest, KeySearchTable)
{
    const KeyDescription withIV = MakeKey(32, 16);
    const KeyDescription noIV = MakeKey(32, 0);
    const KeyDescription notEncrypted = MakeKey(32, 16, 1);
    const KeyDescription emptyRandom = MakeKey(0, 16);
    const KeyDescription tooLong = MakeKey(513, 0);
    const KeyDescription shortIV = MakeKey(24, 8);
    const std::string noBlock;
    const std::string someBlock = "sharing session block";

    struct Case
    {
        const char* name;
        BYTE sessionType;
        IdxWriter idx;
        const KeyDescription* expected;  // null: no key
        std::vector<const char*> lines;   // printed in this order
    } const kCases[] = {
        {"camera key with an IV", RVN_SESSION_CAMERA,
         IdxWriter().Point(0, 72).KeyRecord(0x40, 20, 5, withIV.Encode()), &withIV, {kSuccess}},
        {"camera key without an IV, version 0x20", RVN_SESSION_CAMERA,
         IdxWriter().KeyRecord(0x20, 18, 5, noIV.Encode()), &noIV, {kSuccess}},
        {"wrong version nibble skipped, next key used", RVN_SESSION_CAMERA,
         IdxWriter().KeyRecord(0x30, 20, 1, withIV.Encode()).KeyRecord(0x40, 18, 2, noIV.Encode()), &noIV,
         {"version is 48 which !=32\n", kSuccess}},
        {"bEncryption 1 means not encrypted", RVN_SESSION_CAMERA,
         IdxWriter().KeyRecord(0x40, 20, 1, notEncrypted.Encode()), &notEncrypted, {kNoEncrypt}},
        {"cipher refuses an empty random number, next key used", RVN_SESSION_CAMERA,
         IdxWriter().KeyRecord(0x40, 20, 1, emptyRandom.Encode()).KeyRecord(0x40, 20, 2, withIV.Encode()),
         &withIV, {kBadKey, kSuccess}},
        {"a random number beyond 512 bytes", RVN_SESSION_CAMERA,
         IdxWriter().KeyRecord(0x40, 18, 1, tooLong.Encode()), nullptr, {kInvalid}},
        {"an IV of 8 bytes falls back to the default IV", RVN_SESSION_CAMERA,
         IdxWriter().KeyRecord(0x40, 20, 1, shortIV.Encode()), &shortIV, {kSuccess}},
        {"events of the other session kind are no keys", RVN_SESSION_CAMERA,
         IdxWriter().KeyRecord(0x40, 21, 1, withIV.Encode()).KeyRecord(0x40, 17, 1, noIV.Encode()), nullptr, {}},
        {"an index without a key", RVN_SESSION_CAMERA, IdxWriter().Point(0, 72).Point(40, 200), nullptr, {}},
        {"an index of only its header", RVN_SESSION_CAMERA, IdxWriter(), nullptr, {}},
        {"VoIP key records read by the camera reader", RVN_SESSION_CAMERA,
         IdxWriter().VoipKeyRecord(19, 1, noIV.Encode()).VoipKeyRecord(21, 2, withIV.Encode()), nullptr, {}},
        {"VoIP key record read by the shared-screen reader", RVN_SESSION_SVS,
         IdxWriter().KeyRecord(0x10, 21, 2, withIV.Encode(), &noBlock), nullptr, {"version is 16 which !=32\n"}},
        {"shared-screen key after an empty block", RVN_SESSION_SVS,
         IdxWriter().KeyRecord(0x40, 21, 1, withIV.Encode(), &noBlock), &withIV, {kSuccess}},
        {"shared-screen key after a block", RVN_SESSION_SVS,
         IdxWriter().KeyRecord(0x40, 17, 1, noIV.Encode(), &someBlock), &noIV, {kSuccess}},
        {"a room-video index has no key", RVN_SESSION_RL, IdxWriter().KeyRecord(0x40, 20, 1, withIV.Encode()),
         nullptr, {}},
        {"a key length of 0", RVN_SESSION_CAMERA, IdxWriter().KeyRecord(0x40, 20, 1, std::string()), nullptr,
         {kInvalid}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const tagEncrypt_key_info* key = Search(c.idx, c.sessionType);
        if (c.expected) {
            ExpectKey(key, *c.expected);
        } else {
            EXPECT_EQ(key, nullptr);
        }
        size_t at = 0;
        for (const char* line : c.lines) {
            const size_t found = m_output.out().find(line, at);
            ASSERT_NE(found, std::string::npos) << line << " in\n" << m_output.out();
            at = found;
        }
    }
}

TEST_F(RawIndexReaderTest, EveryRecordIsListed)
{
    Search(IdxWriter().Point(1234, 72).KeyRecord(0x40, 20, 5678, MakeKey(16, 16).Encode()), RVN_SESSION_CAMERA);
    EXPECT_EQ(m_output.out().rfind("time[1234] event[16] index payload_size[0] \n", 0), 0u) << m_output.out();
    EXPECT_NE(m_output.out().find("time[5678] event[20] index payload_size[55] \n"), std::string::npos);
}

TEST_F(RawIndexReaderTest, KeyWithoutIVNeedsTheDefaultIV)
{
    ConfigureDefaultIV(false);
    const KeyDescription noIV = MakeKey(32, 0);
    EXPECT_EQ(Search(IdxWriter().KeyRecord(0x40, 18, 1, noIV.Encode()), RVN_SESSION_CAMERA), nullptr);
    EXPECT_NE(m_output.out().find(kNoDefaultIV), std::string::npos) << m_output.out();
    EXPECT_NE(m_output.out().find(CM_CRYPTO_DEFAULT_IV_ENV), std::string::npos);
    EXPECT_NE(m_output.out().find(kBadKey), std::string::npos);
    // A malformed setting is named as such, never shown.
    setenv(CM_CRYPTO_DEFAULT_IV_ENV, "00112233secret", 1);
    CCmCryptoSettings::Reload();
    EXPECT_EQ(Search(IdxWriter().KeyRecord(0x40, 18, 1, noIV.Encode()), RVN_SESSION_CAMERA), nullptr);
    EXPECT_NE(m_output.out().find("is malformed: it must be 32 hexadecimal digits."), std::string::npos)
        << m_output.out();
    EXPECT_EQ(m_output.out().find(kNoDefaultIV), std::string::npos);
    EXPECT_EQ(m_output.out().find("secret"), std::string::npos);
    ConfigureDefaultIV(false);
    // A key with its own 16-byte IV does not need it.
    const KeyDescription withIV = MakeKey(32, 16);
    ExpectKey(Search(IdxWriter().KeyRecord(0x40, 20, 1, withIV.Encode()), RVN_SESSION_CAMERA), withIV);
}

TEST_F(RawIndexReaderTest, DamagedRecordsEndTheSearch)
{
    const std::string key = MakeKey(32, 16).Encode();
    struct Case
    {
        const char* name;
        BYTE sessionType;
        std::string bytes;
    } const kCases[] = {
        {"key length past the end of the file", RVN_SESSION_CAMERA,
         IdxWriter().KeyRecord(0x40, 20, 1, key).bytes().substr(0, 72 + 19 + 4 + 10)},
        {"record head cut short", RVN_SESSION_CAMERA, IdxWriter().Point(1, 72).bytes().substr(0, 72 + 12)},
        {"skipped block past the end of the file", RVN_SESSION_SVS,
         IdxWriter().KeyRecord(0x40, 21, 1, key, &key).bytes().substr(0, 72 + 19 + 4 + 3)},
        {"record length 0", RVN_SESSION_CAMERA,
         std::string(IdxWriter().Record(0x40, 1, std::string(4, '\0')).bytes()).replace(72, 4, std::string(4, '\0')) +
             IdxWriter().KeyRecord(0x40, 20, 1, key).bytes().substr(72)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = NewTestDir("damaged") + "/damaged.idx";
        WriteFile(path, c.bytes);
        RawIndexReader reader(path.c_str(), c.sessionType);
        ASSERT_EQ(reader.init(), 0);
        CapturedOutput output;
        output.Start();
        EXPECT_EQ(reader.readForKey(), nullptr);
        output.Stop();
        EXPECT_EQ(output.out().find(kSuccess), std::string::npos);
    }
}

TEST_F(RawIndexReaderTest, IndexDataAfterTheHeader)
{
    const IdxWriter idx = IdxWriter().Point(0, 72).VoipKeyRecord(21, 1, MakeKey(8, 16).Encode());
    Search(idx, RVN_SESSION_VOIP_FILES);
    std::unique_ptr<BYTE[]> data;
    DWORD length = 0;
    ASSERT_TRUE(m_reader->getIndexData(data, length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.get()), length), idx.bytes().substr(72));

    Search(IdxWriter(), RVN_SESSION_VOIP_FILES);
    EXPECT_FALSE(m_reader->getIndexData(data, length));
}

TEST_F(RawIndexReaderTest, FileThatCannotBeLoaded)
{
    // A FIFO is opened without waiting for a writer.
    const std::string fifo = NewTestDir("index_not_loaded") + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A sparse file one byte past what a 32-bit size holds.
    const std::string huge = NewTestDir("index_too_large") + "/session.idx";
    WriteFile(huge, "");
    std::error_code resized;
    std::filesystem::resize_file(huge, std::uintmax_t{1} << 32, resized);
    struct Case
    {
        std::string path;
        std::string message;
    };
    std::vector<Case> cases = {
        {"/nonexistent/session.idx",
         "]error file input[/nonexistent/session.idx].\n/nonexistent/session.idx: No such file or directory.\n"},
        {"/tmp", "]error file input[/tmp].\n/tmp: not a regular file (a directory).\n"},
        {fifo, "]error file input[" + fifo + "].\n" + fifo + ": not a regular file (a FIFO).\n"},
    };
    // Only the size case needs a file system that holds a sparse 4 GiB file.
    if (!resized)
        cases.push_back({huge, "]index file " + huge + " holds 4294967296 bytes, more than an index file can; not loaded.\n"});
    else
        std::cerr << "no sparse file of 4 GiB here (" << resized.message() << "): the size case is left out\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RawIndexReader reader(c.path.c_str(), RVN_SESSION_CAMERA);
        CapturedOutput output;
        output.Start();
        EXPECT_EQ(reader.init(), 1);
        EXPECT_EQ(reader.readForKey(), nullptr);
        output.Stop();
        EXPECT_NE(output.out().find(c.message), std::string::npos) << output.out();
        EXPECT_TRUE(reader.getRecordPoints().empty());
    }
}

TEST_F(RawIndexReaderTest, FileOverAGibibyteIsLoaded)
{
    // Index files are loaded whole up to 4 GiB: a sparse one just past 1 GiB.
    const std::string big = NewTestDir("index_over_1g") + "/session.idx";
    WriteFile(big, "");
    std::error_code resized;
    std::filesystem::resize_file(big, (std::uintmax_t{1} << 30) + 72, resized);
    if (resized)
        GTEST_SKIP() << "this file system holds no sparse file of 1 GiB: " << resized.message();
    RawIndexReader reader(big.c_str(), RVN_SESSION_CAMERA);
    CapturedOutput output;
    output.Start();
    const int rv = reader.init();
    output.Stop();
    if (rv != 0 && output.out().find("malloc failed") != std::string::npos)
        GTEST_SKIP() << "no memory for a 1 GiB index here";
    EXPECT_EQ(rv, 0) << output.out();
    std::filesystem::remove(big);
}

TEST_F(RawIndexReaderTest, RecordPoints)
{
    // Every record's data offset and time, in index order; offsets inside the
    // header are no record starts. A record too short to lead on ends the walk.
    IdxWriter idx;
    idx.Point(10, 72).KeyRecord(0x40, 20, 20, MakeKey(16, 16).Encode()).Point(30, 5000).Point(40, 300);
    std::string bytes = idx.bytes() + IdxWriter().Point(50, 400).bytes().substr(72);
    const size_t last = bytes.size() - 19;
    bytes.replace(last, 4, std::string("\x05\0\0\0", 4));
    bytes += IdxWriter().Point(60, 500).bytes().substr(72);
    m_path = NewTestDir("points") + "/points.idx";
    WriteFile(m_path, bytes);
    RawIndexReader reader(m_path.c_str(), RVN_SESSION_CAMERA);
    ASSERT_EQ(reader.init(), 0);
    std::vector<std::pair<int64_t, DWORD>> got;
    for (const rvntool::CRecordPoint& point : reader.getRecordPoints())
        got.emplace_back(point.offset, point.timestamp);
    EXPECT_EQ(got, (std::vector<std::pair<int64_t, DWORD>>{{72, 10}, {5000, 30}, {300, 40}, {400, 50}}));
}

}  // namespace
}  // namespace rvn_test
