// The session data reader as the engine and the audio module load it:
// "librvnsess.so" by path, fed recorded PDUs written here field by field
// (big-endian), with a sink that records what it is handed.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "crypto/NewMultMediaEncrypt.h"
#include "player/sessreader/MmSessionPduRvn2.h"
#include "player/sessreader/MmSessionReader.h"

namespace {

typedef int32_t (*CreateFn)(IMmSessionReader**);
typedef int32_t (*DestroyFn)(IMmSessionReader**);

struct SessLib {
    void* handle = nullptr;
    CreateFn create = nullptr;
    DestroyFn destroy = nullptr;
    SetMmEncryInfoFn setKey = nullptr;
    static SessLib& Get()
    {
        static SessLib lib;
        return lib;
    }
    SessLib()
    {
        // The cipher's IV setting, as a deployment provides it.
        setenv("RVN_CRYPTO_DEFAULT_IV", "000102030405060708090a0b0c0d0e0f", 1);
        handle = dlopen(RVNSESS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        create = reinterpret_cast<CreateFn>(dlsym(handle, "CreateMmSessionReader"));
        destroy = reinterpret_cast<DestroyFn>(dlsym(handle, "DestroyMmSessionReader"));
        setKey = reinterpret_cast<SetMmEncryInfoFn>(dlsym(handle, "SetMmEncryInfo"));
    }
};

struct RecordingSink : IMmSessionReaderSink {
    struct Call {
        bool command;
        uint32_t session;
        std::vector<uint8_t> bytes;
    };
    std::vector<Call> calls;
    void OnReceiveCommand(uint32_t s, uint8_t* p, uint32_t n) override { calls.push_back({true, s, {p, p + n}}); }
    void OnReceiveData(uint32_t s, uint8_t* p, uint32_t n) override { calls.push_back({false, s, {p, p + n}}); }
};

// A PDU written big-endian.
struct Be {
    std::vector<uint8_t> b;
    Be& u8(uint32_t v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    Be& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Be& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    Be& raw(const std::vector<uint8_t>& v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    Be& str(const std::vector<uint8_t>& v) { return u16(uint32_t(v.size())).raw(v); }
    // The packed area of the combined PDUs: 4 skipped bytes, then packets.
    Be& packets(const std::vector<std::vector<uint8_t>>& ps)
    {
        u32(0xAABBCCDD);
        for (const auto& p : ps)
            u32(uint32_t(p.size())).raw(p);
        return *this;
    }
};

std::vector<uint8_t> Bytes(size_t n, uint8_t first)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(first + i);
    return v;
}

// Type 71: application data with its record flag.
std::vector<uint8_t> AppDataQ4(uint16_t wFlag, const std::vector<uint8_t>& data)
{
    return Be().u8(71).u8(1).u32(7).u32(0x1234).u8(2).u8(3).u16(9).u16(wFlag).u16(44).u32(123456).u32(20).str(data).b;
}

// Type 72: combined packets after energy, custom data, sequence and time stamp.
std::vector<uint8_t> VoipQ4(uint8_t count, uint16_t wFlag, const std::vector<std::vector<uint8_t>>& ps)
{
    return Be().u8(72).u8(count).u32(0x55).u8(0).u16(wFlag).u16(1).u16(2).u16(3).u32(4).packets(ps).b;
}

std::vector<uint8_t> VoipRvn2(uint8_t count, const std::vector<std::vector<uint8_t>>& ps)
{
    return Be().u8(52).u8(count).u32(0x55).u8(0).u16(0).packets(ps).b;
}

const char kRandom[] = "test-only random number of a meeting";
constexpr uint32_t kConf = 70001, kSite = 3, kMeetingKey = 987654;

struct ReaderTest : ::testing::Test {
    IMmSessionReader* reader = nullptr;
    RecordingSink sink;
    void SetUp() override
    {
        SessLib& lib = SessLib::Get();
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        ASSERT_TRUE(lib.create && lib.destroy && lib.setKey);
        ASSERT_EQ(lib.create(&reader), 0);
        ASSERT_EQ(reader->Initlize(&sink), 0);
    }
    void TearDown() override
    {
        if (reader) {
            EXPECT_EQ(SessLib::Get().destroy(&reader), 0);
        }
        EXPECT_EQ(reader, nullptr);
    }
    int32_t Feed(uint32_t session, std::vector<uint8_t> pdu)
    {
        return reader->HandleMmSessionData(session, pdu.data(), uint32_t(pdu.size()));
    }
    // The same cipher as the library's, keyed alike, to encipher payloads.
    static CNewMultMediaEncrypt& Encipherer()
    {
        static CNewMultMediaEncrypt c;
        static bool keyed = c.Initialize(1, kRandom, nullptr, kConf, kSite, kMeetingKey, 0, 1536, nullptr, 0, 1) == 0;
        EXPECT_TRUE(keyed);
        return c;
    }
    static std::vector<uint8_t> Encipher(std::vector<uint8_t> plain, uint32_t clear)
    {
        LPBYTE out = nullptr;
        DWORD n = 0;
        EXPECT_EQ(Encipherer().MultiMediaDataEncrypt(plain.data(), uint32_t(plain.size()), out, n, clear), 0);
        return std::vector<uint8_t>(out, out + n);
    }
};

TEST_F(ReaderTest, CombinedPacketsOfTheOlderReleaseGoOutOneByOne)
{
    // Count byte 0x82: flag bit and two packets.
    EXPECT_EQ(Feed(20, VoipRvn2(0x82, {Bytes(3, 1), Bytes(5, 10)})), 0);
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[0].bytes, Bytes(3, 1));
    EXPECT_EQ(sink.calls[1].bytes, Bytes(5, 10));
    EXPECT_EQ(sink.calls[1].session, 20u);
    EXPECT_FALSE(sink.calls[0].command);
    // Count 0: nothing.
    sink.calls.clear();
    EXPECT_EQ(Feed(20, VoipRvn2(0, {Bytes(3, 1)})), 0);
    EXPECT_TRUE(sink.calls.empty());
    // A second packet that claims more than is left: the first still goes.
    std::vector<uint8_t> pdu = VoipRvn2(2, {Bytes(3, 1), Bytes(5, 10)});
    pdu.resize(pdu.size() - 1);
    EXPECT_EQ(Feed(20, pdu), 0);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].bytes, Bytes(3, 1));
}

TEST_F(ReaderTest, DataCommandsAndUnknownTypes)
{
    // Type 37 hands on its data even when the record flag says enciphered.
    const std::vector<uint8_t> q3 =
        Be().u8(37).u8(1).u32(2).u32(3).u8(4).u8(5).u16(6).u16(0x100).str(Bytes(7, 40)).u32(21).b;
    EXPECT_EQ(Feed(21, q3), 0);
    // Types 51 and 76: commands.
    const std::vector<uint8_t> cmd = Be().u8(51).u8(1).u32(2).u32(3).u16(0).str(Bytes(4, 90)).u32(21).b;
    EXPECT_EQ(Feed(21, cmd), 0);
    std::vector<uint8_t> cmd76 = cmd;
    cmd76[0] = 76;
    EXPECT_EQ(Feed(51, cmd76), 0);
    // Type 71 in clear.
    EXPECT_EQ(Feed(21, AppDataQ4(0, Bytes(9, 60))), 0);
    ASSERT_EQ(sink.calls.size(), 4u);
    EXPECT_EQ(sink.calls[0].bytes, Bytes(7, 40));
    EXPECT_TRUE(sink.calls[1].command);
    EXPECT_EQ(sink.calls[1].bytes, Bytes(4, 90));
    EXPECT_TRUE(sink.calls[2].command);
    EXPECT_EQ(sink.calls[2].session, 51u);
    EXPECT_EQ(sink.calls[3].bytes, Bytes(9, 60));
    // Type 73 is not ours; a truncated SVC record does not decode.
    EXPECT_EQ(Feed(21, {73, 0, 0}), 2);
    EXPECT_EQ(Feed(21, {80, 1, 0}), -1);
    EXPECT_EQ(Feed(21, {209, 0}), -1);
    EXPECT_EQ(sink.calls.size(), 4u);
}

TEST_F(ReaderTest, FlaggedPayloadsAreDecipheredPastTheirClearBytes)
{
    ASSERT_EQ(SessLib::Get().setKey(kConf, kSite, kMeetingKey, kRandom, uint32_t(sizeof kRandom - 1)), 0);
    const std::vector<uint8_t> plain = Bytes(30, 100);
    const std::vector<uint8_t> sealed = Encipher(plain, 24);
    ASSERT_NE(sealed, plain);
    EXPECT_EQ(Feed(20, AppDataQ4(0x100, sealed)), 0);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(sink.calls[0].bytes.begin(), sink.calls[0].bytes.begin() + 24),
              std::vector<uint8_t>(sealed.begin(), sealed.begin() + 24));
    EXPECT_EQ(sink.calls[0].bytes, plain);
    // Combined packets: 17 clear bytes each.
    sink.calls.clear();
    const std::vector<uint8_t> a = Bytes(40, 1), b = Bytes(20, 50);
    EXPECT_EQ(Feed(20, VoipQ4(2, 0x100, {Encipher(a, 17), Encipher(b, 17)})), 0);
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[0].bytes, a);
    EXPECT_EQ(sink.calls[1].bytes, b);
    // A flagged payload that does not decipher hands nothing on.
    sink.calls.clear();
    std::vector<uint8_t> broken = sealed;
    broken.resize(27);
    EXPECT_EQ(Feed(20, AppDataQ4(0x100, broken)), -1);
    EXPECT_TRUE(sink.calls.empty());
}

TEST(MmSessionReaderExports, RefusalsAndNullPointers)
{
    SessLib& lib = SessLib::Get();
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    IMmSessionReader* none = nullptr;
    EXPECT_EQ(lib.destroy(&none), 1);
    EXPECT_EQ(lib.destroy(nullptr), 1);
    EXPECT_EQ(lib.create(nullptr), 1);
    EXPECT_EQ(lib.setKey(1, 2, 3, "", 0), 1);
    EXPECT_EQ(lib.setKey(1, 2, 3, nullptr, 5), 1);
    IMmSessionReader* reader = nullptr;
    ASSERT_EQ(lib.create(&reader), 0);
    EXPECT_EQ(reader->Initlize(nullptr), 1);
    uint8_t pdu[] = {37};
    EXPECT_EQ(reader->HandleMmSessionData(20, pdu, 1), -1);
    // A whole record without a sink is refused too, not handed to nobody.
    std::vector<uint8_t> whole = AppDataQ4(0, Bytes(30, 1));
    EXPECT_EQ(reader->HandleMmSessionData(20, whole.data(), uint32_t(whole.size())), -1);
    EXPECT_EQ(lib.destroy(&reader), 0);
}

// The flag bit of a combined PDU's packet count, stripped or not; a count
// whose low seven bits are 127 leaves the flag as it was.
TEST(MmCombinedPdu, FlagOfThePacketCount)
{
    struct Case {
        uint8_t count;
        BOOL strip, flagBefore;
        uint8_t countAfter;
        BOOL flag;
    } const kCases[] = {
        {0x05, TRUE, TRUE, 0x05, FALSE},   {0x85, TRUE, FALSE, 0x05, TRUE}, {0x85, FALSE, FALSE, 0x85, TRUE},
        {0x00, TRUE, FALSE, 0x00, TRUE},   {0x80, TRUE, FALSE, 0x00, TRUE}, {0xFF, TRUE, FALSE, 0x7F, FALSE},
        {0xFF, TRUE, TRUE, 0x7F, TRUE},    {0x7F, TRUE, TRUE, 0x7F, FALSE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.count) * 10 + c.strip);
        BYTE count = c.count;
        BOOL flag = c.flagBefore;
        EXPECT_EQ(CMmVOIPDataCombinedPDURVN2::GetFlag(count, c.strip, flag), CM_OK);
        EXPECT_EQ(count, c.countAfter);
        EXPECT_EQ(flag, c.flag);
    }
}

}  // namespace
