// Tests of the byte stream's wire forms in both byte orders and of its
// latched read and write failures.
#include "toolkit/CmByteStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"

// The latched result of each direction.
struct CCmByteStreamTestPeer
{
    // A template, so one peer serves the network and the Intel stream alike; the stream comes by
    // const reference, so asking for the latch leaves it as it was.
    template <class Stream>
    static CmResult GetReadResult(const Stream& aStream)
    {
        return aStream.GetReadResult();
    }
    template <class Stream>
    static CmResult GetWriteResult(const Stream& aStream)
    {
        return aStream.GetWriteResult();
    }
};

namespace {

// Copies the unread bytes of the whole chain with Peek, which consumes nothing: a test can compare
// the wire bytes here and then still read the same values back from the block.
std::vector<uint8_t> Readable(CCmMessageBlock& aMb)
{
    std::vector<uint8_t> bytes(aMb.GetChainedLength());
    // An empty vector may give a null data pointer, so an empty chain is not peeked at.
    if (!bytes.empty())
        aMb.Peek(bytes.data(), static_cast<DWORD>(bytes.size()));
    return bytes;
}

template <class Stream>
std::vector<uint8_t> WriteVector()
{
    // The values take 2 + 4 + (2 + 3) + 2 = 13 bytes, so 64 is ample and a failure here cannot
    // come from lack of room.
    CCmMessageBlock mb(64);
    Stream os(mb);
    os << static_cast<WORD>(0xA1B2) << static_cast<DWORD>(0xC1D2E3F4) << CCmString("abc") << CCmString();
    EXPECT_TRUE(os.IsGood());
    return Readable(mb);
}

TEST(CmByteStream, WireFormsInBothByteOrders)
{
    // 0xA1B2, 0xC1D2E3F4, "abc", the empty string.
    const std::vector<uint8_t> kNetwork = {0xA1, 0xB2, 0xC1, 0xD2, 0xE3, 0xF4, 0x00, 0x03, 'a', 'b', 'c', 0x00, 0x00};
    // The byte order turns round each word as a unit, the two-byte string length included (00 03
    // becomes 03 00); the characters themselves keep their order.
    const std::vector<uint8_t> kIntel = {0xB2, 0xA1, 0xF4, 0xE3, 0xD2, 0xC1, 0x03, 0x00, 'a', 'b', 'c', 0x00, 0x00};
    EXPECT_EQ(WriteVector<CCmByteStreamNetwork>(), kNetwork);
    EXPECT_EQ(WriteVector<CCmByteStreamIntel>(), kIntel);
}

// A double's eight bytes follow the stream's byte order as one 64-bit word:
// halves swapped or left in place would show here.
TEST(CmByteStream, DoubleIsOneEightByteWordOnTheWire)
{
    // Every byte differs, so the expected vectors show where each one went. The pattern is copied
    // in with memcpy because a cast would convert the number instead of keeping its bits.
    const uint64_t kBits = 0x0102030405060708ULL;
    double d;
    std::memcpy(&d, &kBits, sizeof(d));
    CCmMessageBlock net(16);
    // The stream is a temporary that ends with this statement, yet the bytes stay in the block:
    // the stream holds none of them back.
    CCmByteStreamNetwork(net) << d;
    CCmMessageBlock intel(16);
    CCmByteStreamIntel(intel) << d;
    EXPECT_EQ(Readable(net), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Readable(intel), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(CmByteStream, LongIsFourBytesOnTheWire)
{
    static_assert(sizeof(long) == 8, "the point of this test is a 64-bit long");
    CCmMessageBlock mb(64);
    CCmByteStreamNetwork os(mb);
    // -2 and 0xFFFFFFFE give the same four bytes, FF FF FF FE, so the sign is not on the wire. The
    // last value needs more than 32 bits and only its low half, 55 66 77 88, is sent.
    os << static_cast<long>(-2) << static_cast<unsigned long>(0xFFFFFFFEul) << static_cast<int>(-3)
       << static_cast<unsigned long>(0x1122334455667788ul);
    ASSERT_TRUE(os.IsGood());
    const std::vector<uint8_t> kExpected = {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE,
                                            0xFF, 0xFF, 0xFF, 0xFD, 0x55, 0x66, 0x77, 0x88};
    EXPECT_EQ(Readable(mb), kExpected);

    long l = 0;
    unsigned long ul = 0;
    int i = 0;
    unsigned long cut = 0;
    // The target's type decides how four bytes widen to eight: FF FF FF FE becomes -2 in a long
    // and 4294967294 in an unsigned long. The upper half of the last value is gone, so 0x55667788
    // comes back.
    os >> l >> ul >> i >> cut;
    ASSERT_TRUE(os.IsGood());
    EXPECT_EQ(l, -2);
    EXPECT_EQ(ul, 0xFFFFFFFEul);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(cut, 0x55667788ul);
}

template <class Stream>
class CmByteStreamBothOrders : public ::testing::Test
{
};
using CmStreamTypes = ::testing::Types<CCmByteStreamNetwork, CCmByteStreamIntel>;
// Each TYPED_TEST of this suite is run once per type in the list, with TypeParam standing for the
// stream.
TYPED_TEST_SUITE(CmByteStreamBothOrders, CmStreamTypes);

TYPED_TEST(CmByteStreamBothOrders, EveryTypeRoundTrips)
{
    CCmMessageBlock mb(256);
    TypeParam os(mb);
    // The integers are picked to show a wrong width or sign: 65000 does not fit a short, -70000
    // needs more than 16 bits, 4000000000 exceeds a signed int. The fractions are exact in binary,
    // so they can be compared with plain equality.
    os << 'x' << true << static_cast<unsigned char>(0xFE) << static_cast<short>(-300)
       << static_cast<unsigned short>(65000) << -70000 << 4000000000u << 1.5f << -2.25 << 3.5L << "text"
       << static_cast<const char*>(nullptr);
    // This form has a four-byte length instead of two, so it must be read with the matching call
    // and not with the string operator.
    os.WriteStringWith4BytesLength("long form", 9);
    ASSERT_TRUE(os.IsGood());

    char c = 0;
    bool b = false;
    unsigned char uc = 0;
    short s = 0;
    unsigned short us = 0;
    int n = 0;
    unsigned int u = 0;
    float f = 0;
    double d = 0;
    long double ld = 0;
    CCmString str, empty("kept"), longForm;
    // The wire carries no type marks, so the reads must follow the order and the types of the
    // writes; one read of another width would shift all that come after it.
    os >> c >> b >> uc >> s >> us >> n >> u >> f >> d >> ld >> str >> empty;
    os.ReadStringWith4BytesLength(longForm);
    ASSERT_TRUE(os.IsGood());
    EXPECT_EQ(c, 'x');
    EXPECT_TRUE(b);
    EXPECT_EQ(uc, 0xFE);
    EXPECT_EQ(s, -300);
    EXPECT_EQ(us, 65000);
    EXPECT_EQ(n, -70000);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -2.25);
    EXPECT_EQ(ld, 3.5L);
    EXPECT_EQ(str, "text");
    EXPECT_EQ(empty, "kept");  // a zero length leaves the target as it was
    EXPECT_EQ(longForm, "long form");
    // Nothing left over means that reading and writing agree on the width of every type.
    EXPECT_EQ(mb.GetChainedLength(), 0u);
}

TEST(CmByteStream, ShortReadLatchesAndLaterReadsReadNothing)
{
    CCmMessageBlock mb(8);
    mb.Write("\x01\x02\x03", 3);
    CCmByteStreamNetwork is(mb);
    // A pattern that the bytes 01 02 03 could not produce, so a partly filled value would show.
    DWORD dw = 0x55555555;
    is >> dw;
    EXPECT_FALSE(is.IsGood());
    EXPECT_EQ(CCmByteStreamTestPeer::GetReadResult(is), CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(dw, 0x55555555u);  // a failed read leaves the value alone
    EXPECT_EQ(mb.GetChainedLength(), 0u);  // the three bytes were consumed

    mb.Write("\x09", 1);
    // One byte is now there and would satisfy this read, but the latch from the failed read
    // refuses it: the value stays 7 and the byte stays in the block.
    unsigned char uc = 7;
    is >> uc;
    EXPECT_EQ(uc, 7);
    EXPECT_EQ(mb.GetChainedLength(), 1u);

    // The write direction latches separately.
    is << static_cast<unsigned char>(1);
    EXPECT_EQ(CCmByteStreamTestPeer::GetWriteResult(is), CM_OK);
    EXPECT_EQ(mb.GetChainedLength(), 2u);
}

TEST(CmByteStream, CorruptStringLengths)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> input;
        CmResult result;
        DWORD left;  // readable bytes after the read
        // A std::string and not a C string, because one of the expected values contains zero
        // bytes.
        std::string after;
    } const kCases[] = {
        // FF FF is no length: only the length is consumed.
        {"length 65535", {0xFF, 0xFF, 'a', 'b'}, CM_ERROR_UNEXPECTED, 2, "untouched"},
        // A length beyond the data sizes the string to it and reads what is there.
        {"length past the end", {0x00, 0x05, 'a', 'b'}, CM_ERROR_PARTIAL_DATA, 0, std::string("ab\0\0\0", 5)},
        {"half a length", {0x00}, CM_ERROR_PARTIAL_DATA, 0, "untouched"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The block starts out full: its whole input is readable at once, so the number of bytes
        // left shows how far the failed read got.
        CCmMessageBlock mb(static_cast<DWORD>(c.input.size()), reinterpret_cast<const char*>(c.input.data()), 0,
                           static_cast<DWORD>(c.input.size()));
        CCmByteStreamNetwork is(mb);
        CCmString str("untouched");
        is >> str;
        EXPECT_FALSE(is.IsGood());
        EXPECT_EQ(CCmByteStreamTestPeer::GetReadResult(is), c.result);
        EXPECT_EQ(str, c.after);
        EXPECT_EQ(mb.GetChainedLength(), c.left);
    }

    // A four-byte length of 4 GiB - 1 must not allocate for it.
    const uint8_t kHuge[] = {0xFF, 0xFF, 0xFF, 0xFF, 'a'};
    // Only one byte follows the length. The target keeps its old text, unlike in the two-byte case
    // above, where the string is resized to the stated length before the data runs out.
    CCmMessageBlock mb(sizeof(kHuge), reinterpret_cast<const char*>(kHuge), 0, sizeof(kHuge));
    CCmByteStreamNetwork is(mb);
    CCmString str("untouched");
    is.ReadStringWith4BytesLength(str);
    EXPECT_EQ(CCmByteStreamTestPeer::GetReadResult(is), CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(str, "untouched");
}

TEST(CmByteStream, TooLongStringLatchesAWriteError)
{
    // 65534 is 0xFFFE, the longest length the two-byte form can carry, since 0xFFFF is refused as
    // a length. With its length the string takes 65536 bytes.
    const std::string kMax(65534, 'm');
    {
        CCmMessageBlock mb(70000);
        CCmByteStreamNetwork os(mb);
        os << CCmString(kMax);
        EXPECT_TRUE(os.IsGood());
        EXPECT_EQ(mb.GetChainedLength(), 65536u);
        CCmString back;
        os >> back;
        EXPECT_EQ(back, kMax);
    }
    {
        // There is room for 65535 characters and more, so the refusal below is due to the length
        // and not to the size of the block.
        CCmMessageBlock mb(70000);
        CCmByteStreamNetwork os(mb);
        os << CCmString(std::string(65535, 'x'));
        EXPECT_FALSE(os.IsGood());
        EXPECT_EQ(CCmByteStreamTestPeer::GetWriteResult(os), CM_ERROR_UNEXPECTED);
        EXPECT_EQ(mb.GetChainedLength(), 0u);  // neither length nor bytes
        // One byte would fit easily; it is dropped because the earlier failure is still latched.
        os << static_cast<unsigned char>(1);
        EXPECT_EQ(mb.GetChainedLength(), 0u);  // latched
    }
}

TEST(CmByteStream, ShortWriteKeepsWhatFittedAndTraces)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();

    // Room for three of the four bytes, so the write ends part way: what fitted stays in the block
    // and the rest is lost.
    CCmMessageBlock mb(3);
    CCmByteStreamNetwork os(mb);
    os << static_cast<DWORD>(0x01020304);
    EXPECT_EQ(CCmByteStreamTestPeer::GetWriteResult(os), CM_ERROR_PARTIAL_DATA);
    const std::vector<uint8_t> kFitted = {0x01, 0x02, 0x03};
    EXPECT_EQ(Readable(mb), kFitted);
    // 10013 is the number behind CM_ERROR_PARTIAL_DATA, the result checked above. The text stops
    // at "this=" because the address differs from run to run.
    EXPECT_TRUE(trace.Contains("CCmByteStreamT::Write, can't write. m_ResultWrite=10013 this="));

    DWORD dw = 0;
    // The first read finds three bytes where it needs four and latches the error; the write's own
    // latch does not stop it from trying. The second read then meets a latched stream.
    os >> dw >> dw;
    EXPECT_TRUE(trace.Contains("CCmByteStreamT::Read, can't read. m_ResultRead=10013 this="));
}

}  // namespace
