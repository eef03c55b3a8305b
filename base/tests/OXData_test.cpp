// Byte stream, narrow and wide strings with URL form coding, and blobs;
// encodings are checked against Python's struct and urllib.
#include "base/OXBlob.h"
#include "base/OXByteStream.h"
#include "base/OXCharStr.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const unsigned char* p, size_t n)
{
    return std::vector<uint8_t>(p, p + n);
}

TEST(OXByteStreamTest, ValuesInNetworkOrder)
{
    unsigned char buf[32] = {};
    COXByteStream s(buf, sizeof(buf));
    s << 258;
    EXPECT_EQ(s.Tell(), 4);
    EXPECT_EQ(Bytes(buf, 4), (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x02}));
    s << static_cast<short>(-2) << 1.0 << 1.0f << 'c' << static_cast<unsigned char>(0xF0);
    EXPECT_EQ(s.Tell(), 4 + 2 + 8 + 4 + 1 + 1);
    EXPECT_EQ(Bytes(buf + 4, 2), (std::vector<uint8_t>{0xFF, 0xFE}));
    EXPECT_EQ(Bytes(buf + 6, 8), (std::vector<uint8_t>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(buf + 14, 4), (std::vector<uint8_t>{0x3F, 0x80, 0, 0}));
    EXPECT_EQ(buf[18], 'c');
    EXPECT_EQ(buf[19], 0xF0);

    s.Seek(0);
    int i = 0;
    short sh = 0;
    double d = 0;
    float f = 0;
    char c = 0;
    unsigned char uc = 0;
    s >> i >> sh >> d >> f >> c >> uc;
    EXPECT_EQ(i, 258);
    EXPECT_EQ(sh, -2);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(c, 'c');
    EXPECT_EQ(uc, 0xF0);
    EXPECT_EQ(COXByteStream::ReadShort(buf, sizeof(buf), 4), -2);
    EXPECT_EQ(COXByteStream::ReadUShort(buf, sizeof(buf), 4), 65534);
}

TEST(OXByteStreamTest, LongTakesExactlyFourBytes)
{
    unsigned char buf[16];
    std::memset(buf, 0xAA, sizeof(buf));
    COXByteStream s(buf, sizeof(buf));
    s << -5L << 0xFFFFFFFFUL;
    EXPECT_EQ(s.Tell(), 8);
    EXPECT_EQ(Bytes(buf, 9), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA}));
    s.Seek(0);
    long l = 0;
    unsigned long ul = 0;
    s >> l >> ul;
    EXPECT_EQ(l, -5L);
    EXPECT_EQ(ul, 0xFFFFFFFFUL);
    EXPECT_EQ(s.Tell(), 8);
    EXPECT_EQ(COXByteStream::WriteLong(buf, sizeof(buf), 8, -1), 4);
    EXPECT_EQ(COXByteStream::ReadLong(buf, sizeof(buf), 8), -1);
    EXPECT_EQ(buf[12], 0xAA);
}

TEST(OXByteStreamTest, StaticWritersAndCursorMoves)
{
    unsigned char buf[16] = {};
    EXPECT_EQ(COXByteStream::WriteUInt(buf, sizeof(buf), 2, 0x11223344u), 4);
    EXPECT_EQ(Bytes(buf, 7), (std::vector<uint8_t>{0, 0, 0x11, 0x22, 0x33, 0x44, 0}));
    EXPECT_EQ(COXByteStream::ReadUInt(buf, sizeof(buf), 2), 0x11223344u);
    EXPECT_EQ(COXByteStream::WriteChar(buf, sizeof(buf), 0, -1), 1);
    EXPECT_EQ(COXByteStream::ReadChar(buf, sizeof(buf), 0), -1);
    EXPECT_EQ(COXByteStream::ReadUChar(buf, sizeof(buf), 0), 0xFF);
    EXPECT_EQ(COXByteStream::WriteDouble(buf, sizeof(buf), 8, -2.5), 8);
    EXPECT_EQ(COXByteStream::ReadDouble(buf, sizeof(buf), 8), -2.5);

    COXByteStream s(buf, sizeof(buf));
    s << 7;
    EXPECT_EQ(s.Skip(-4), 4);
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.Seek(10), 0);
    EXPECT_EQ(s.Tell(), 10);
    EXPECT_EQ(s.GetData(), buf);

    // No bytes: nothing happens, a null pointer is not looked at.
    s.Write(nullptr, 0);
    s.Read(nullptr, 0);
    EXPECT_EQ(s.Tell(), 10);
    EXPECT_TRUE(s.IsGood());
    // Caller errors are reported, change nothing and latch their direction.
    s.Write(nullptr, 4);
    EXPECT_FALSE(s.IsWriteGood());
    EXPECT_TRUE(s.IsReadGood());
    s.Read(buf, -1);
    EXPECT_FALSE(s.IsReadGood());
    EXPECT_EQ(s.Tell(), 10);
}

// Every access stays inside the buffer: a value that does not fit copies
// nothing, leaves position and target alone and latches its direction, so
// that the rest of a sequence does nothing either. The buffers are exactly
// as large as stated, so an access past them shows under AddressSanitizer.
TEST(OXByteStreamTest, AccessesStayInsideTheBufferAndLatch)
{
    struct Case {
        const char* name;
        OXLONG size;
        OXLONG start;
        void (*op)(COXByteStream& s);
        bool readFails, writeFails;
        OXLONG pos;  // the position afterwards
    } const kCases[] = {
        {"int into three bytes", 3, 0, [](COXByteStream& s) { s << 7; }, false, true, 0},
        {"double into seven bytes", 7, 0, [](COXByteStream& s) { s << 1.0; }, false, true, 0},
        {"byte at the end", 4, 4, [](COXByteStream& s) { s << 'x'; }, false, true, 4},
        {"later write after a failure", 8, 6,
         [](COXByteStream& s) {
             s << 1;
             s.Seek(0);
             s << 'y';
         },
         false, true, 0},
        {"int from three bytes", 3, 0,
         [](COXByteStream& s) {
             int v = 5;
             s >> v;
             EXPECT_EQ(v, 5);
         },
         true, false, 0},
        {"later read after a failure", 6, 4,
         [](COXByteStream& s) {
             unsigned long v = 9;
             s >> v;
             s.Seek(0);
             char c = 'q';
             s >> c;
             EXPECT_EQ(v, 9u);
             EXPECT_EQ(c, 'q');
         },
         true, false, 0},
        {"raw run past the end", 5, 2,
         [](COXByteStream& s) {
             unsigned char out[4] = {1, 1, 1, 1};
             s.Read(out, 4);
             EXPECT_EQ(out[0], 1);
         },
         true, false, 2},
        {"seek past the end", 4, 1, [](COXByteStream& s) { EXPECT_EQ(s.Seek(5), 1); }, true, true, 1},
        {"seek before the start", 4, 1, [](COXByteStream& s) { s.Seek(-1); }, true, true, 1},
        {"skip past the end", 4, 2, [](COXByteStream& s) { EXPECT_EQ(s.Skip(3), 2); }, true, true, 2},
        {"skip that would wrap", 4, 2, [](COXByteStream& s) { s.Skip(0x7FFFFFFF); }, true, true, 2},
        {"skip to the end", 4, 2, [](COXByteStream& s) { s.Skip(2); }, false, false, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<unsigned char[]> buf(new unsigned char[static_cast<size_t>(c.size)]);
        std::memset(buf.get(), 0xAA, static_cast<size_t>(c.size));
        COXByteStream s(buf.get(), c.size);
        s.Seek(c.start);
        ASSERT_TRUE(s.IsGood());
        c.op(s);
        EXPECT_EQ(s.IsReadGood(), !c.readFails);
        EXPECT_EQ(s.IsWriteGood(), !c.writeFails);
        EXPECT_EQ(s.IsGood(), !c.readFails && !c.writeFails);
        EXPECT_EQ(s.Tell(), c.pos);
        if (c.writeFails) {
            for (OXLONG i = 0; i < c.size; ++i)
                EXPECT_EQ(buf[static_cast<size_t>(i)], 0xAA) << "byte " << i;
        }
        // Reset starts over with both directions good.
        s.Reset(buf.get(), c.size);
        EXPECT_TRUE(s.IsGood());
        EXPECT_EQ(s.Tell(), 0);
    }

    // A stream without a buffer has no bytes.
    COXByteStream none(nullptr, 16);
    EXPECT_EQ(none.GetSize(), 0);
    none << 'x';
    EXPECT_FALSE(none.IsWriteGood());

    // The single-value functions: in range they work, out of range they store
    // or fetch nothing.
    std::unique_ptr<unsigned char[]> six(new unsigned char[6]);
    std::memset(six.get(), 0xAA, 6);
    EXPECT_EQ(COXByteStream::WriteUInt(six.get(), 6, 2, 0x01020304u), 4);
    EXPECT_EQ(COXByteStream::ReadUInt(six.get(), 6, 2), 0x01020304u);
    EXPECT_EQ(COXByteStream::WriteUInt(six.get(), 6, 3, 0x05060708u), 0);
    EXPECT_EQ(COXByteStream::WriteShort(six.get(), 6, -1, 1), 0);
    EXPECT_EQ(COXByteStream::WriteDouble(six.get(), 6, 0, 1.0), 0);
    EXPECT_EQ(COXByteStream::WriteUChar(six.get(), 6, 0x7FFFFFFF, 1), 0);
    EXPECT_EQ(OXTestHex(six.get(), 6), "aaaa01020304");
    EXPECT_EQ(COXByteStream::ReadUInt(six.get(), 6, 3), 0u);
    EXPECT_EQ(COXByteStream::ReadDouble(six.get(), 6, 0), 0.0);
    EXPECT_EQ(COXByteStream::ReadChar(six.get(), 6, 6), 0);
    EXPECT_EQ(COXByteStream::ReadLong(nullptr, 6, 0), 0);
}

// A stream bound without a size goes wherever its caller puts it: the cursor
// writes its values in network order at any position of the buffer and moves
// as told. Each case starts on a fresh 64-byte buffer of 0xAA; the bytes the
// case names must be the only ones changed.
TEST(OXByteStreamTest, StreamWithoutBound)
{
    struct Case {
        const char* name;
        void (*op)(COXByteStream& s);
        OXLONG at;  // where the expected bytes start
        const char* bytes;
        OXLONG tell;
    } const kCases[] = {
        {"int 258", [](COXByteStream& s) { s << 258; }, 0, "00000102", 4},
        {"short -2", [](COXByteStream& s) { s << static_cast<short>(-2); }, 0, "fffe", 2},
        {"double 1.0", [](COXByteStream& s) { s << 1.0; }, 0, "3ff0000000000000", 8},
        {"float 1.0", [](COXByteStream& s) { s << 1.0f; }, 0, "3f800000", 4},
        {"unsigned long takes four bytes", [](COXByteStream& s) { s << 0xFFFFFFFEUL; }, 0, "fffffffe", 4},
        {"bytes as they are", [](COXByteStream& s) { s << 'c' << static_cast<unsigned char>(0xF0); }, 0, "63f0", 2},
        {"skip back onto an int",
         [](COXByteStream& s) {
             s << 7;
             EXPECT_EQ(s.Skip(-4), 4);
             EXPECT_EQ(s.Tell(), 0);
             s << 0x01020304;
         },
         0, "01020304", 4},
        {"seek and skip give the old position",
         [](COXByteStream& s) {
             EXPECT_EQ(s.Seek(40), 0);
             EXPECT_EQ(s.Skip(8), 40);
             EXPECT_EQ(s.Skip(-2), 48);
             s << static_cast<unsigned short>(0xBEEF);
         },
         46, "beef", 48},
        {"no bytes with a null pointer",
         [](COXByteStream& s) {
             s.Write(nullptr, 0);
             s.Read(nullptr, 0);
         },
         0, "", 0},
        {"a null source refused",
         [](COXByteStream& s) {
             s.Write(nullptr, 4);
             EXPECT_TRUE(s.IsGood());
         },
         0, "", 0},
        {"a negative size refused",
         [](COXByteStream& s) {
             unsigned char b[4] = {};
             s.Write(b, -1);
             EXPECT_TRUE(s.IsGood());
         },
         0, "", 0},
        // Without a bound a refusal is the caller's one wrong call, not a
        // state of the stream.
        {"a refused write leaves the next write working",
         [](COXByteStream& s) {
             s.Write(nullptr, 4);
             s << 258;
         },
         0, "00000102", 4},
        {"a refused read leaves the next read working",
         [](COXByteStream& s) {
             s << 258;
             s.Seek(0);
             s.Read(nullptr, 2);
             unsigned char b[4] = {};
             s.Read(b, -1);
             long v = 0;
             s >> v;
             EXPECT_EQ(v, 258);
         },
         0, "00000102", 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<unsigned char[]> buf(new unsigned char[64]);
        std::memset(buf.get(), 0xAA, 64);
        COXByteStream s(buf.get());
        EXPECT_EQ(s.GetData(), buf.get());
        c.op(s);
        EXPECT_EQ(s.Tell(), c.tell);
        const std::vector<uint8_t> want = OXTestUnhex(c.bytes);
        for (OXLONG i = 0; i < 64; ++i) {
            const OXLONG k = i - c.at;
            const uint8_t expected = k >= 0 && k < static_cast<OXLONG>(want.size()) ? want[static_cast<size_t>(k)] : 0xAA;
            EXPECT_EQ(buf[static_cast<size_t>(i)], expected) << "byte " << i;
        }
    }

    // What one stream wrote, another reads back, rebound by Reset.
    unsigned char buf[32] = {};
    COXByteStream out(buf);
    out << 258 << static_cast<short>(-2) << 1.0 << 1.0f << -5L;
    unsigned char other[1] = {};
    COXByteStream in(other);
    in.Reset(buf);
    int i = 0;
    short sh = 0;
    double d = 0;
    float f = 0;
    long l = 0;
    in >> i >> sh >> d >> f >> l;
    EXPECT_EQ(i, 258);
    EXPECT_EQ(sh, -2);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(l, -5L);
    EXPECT_EQ(in.Tell(), out.Tell());
    EXPECT_TRUE(in.IsGood());

    // A stream without a buffer reports and stores nothing rather than
    // writing through a null pointer.
    COXByteStream none(nullptr);
    none << 1;
    none >> i;
    EXPECT_EQ(none.Tell(), 0);
    EXPECT_EQ(i, 258);
}

// The single-value functions without a bound store at the offset given and
// return the number of bytes; the readers fetch the value back.
TEST(OXByteStreamTest, SingleValuesWithoutBound)
{
    struct Case {
        const char* name;
        int (*write)(unsigned char* p);
        bool (*readsBack)(const unsigned char* p);
        OXLONG at;
        const char* bytes;
    } const kCases[] = {
        {"uint at 2", [](unsigned char* p) { return COXByteStream::WriteUInt(p, 2, 0x11223344u); },
         [](const unsigned char* p) { return COXByteStream::ReadUInt(p, 2) == 0x11223344u; }, 2, "11223344"},
        {"short -2", [](unsigned char* p) { return COXByteStream::WriteShort(p, 1, -2); },
         [](const unsigned char* p) {
             return COXByteStream::ReadShort(p, 1) == -2 && COXByteStream::ReadUShort(p, 1) == 65534;
         },
         1, "fffe"},
        {"char -1", [](unsigned char* p) { return COXByteStream::WriteChar(p, 5, -1); },
         [](const unsigned char* p) {
             return COXByteStream::ReadChar(p, 5) == -1 && COXByteStream::ReadUChar(p, 5) == 0xFF;
         },
         5, "ff"},
        {"uchar", [](unsigned char* p) { return COXByteStream::WriteUChar(p, 0, 0x80); },
         [](const unsigned char* p) { return COXByteStream::ReadUChar(p, 0) == 0x80; }, 0, "80"},
        {"ushort", [](unsigned char* p) { return COXByteStream::WriteUShort(p, 3, 0x0102); },
         [](const unsigned char* p) { return COXByteStream::ReadUShort(p, 3) == 0x0102; }, 3, "0102"},
        {"int", [](unsigned char* p) { return COXByteStream::WriteInt(p, 0, -2); },
         [](const unsigned char* p) { return COXByteStream::ReadInt(p, 0) == -2; }, 0, "fffffffe"},
        {"long", [](unsigned char* p) { return COXByteStream::WriteLong(p, 4, -5); },
         [](const unsigned char* p) { return COXByteStream::ReadLong(p, 4) == -5; }, 4, "fffffffb"},
        {"ulong", [](unsigned char* p) { return COXByteStream::WriteULong(p, 4, 0x80000001u); },
         [](const unsigned char* p) { return COXByteStream::ReadULong(p, 4) == 0x80000001u; }, 4, "80000001"},
        {"float 1.0", [](unsigned char* p) { return COXByteStream::WriteFloat(p, 6, 1.0f); },
         [](const unsigned char* p) { return COXByteStream::ReadFloat(p, 6) == 1.0f; }, 6, "3f800000"},
        {"double 1.0", [](unsigned char* p) { return COXByteStream::WriteDouble(p, 8, 1.0); },
         [](const unsigned char* p) { return COXByteStream::ReadDouble(p, 8) == 1.0; }, 8, "3ff0000000000000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<unsigned char[]> buf(new unsigned char[16]);
        std::memset(buf.get(), 0xAA, 16);
        const std::vector<uint8_t> want = OXTestUnhex(c.bytes);
        EXPECT_EQ(c.write(buf.get()), static_cast<int>(want.size()));
        std::vector<uint8_t> expected(16, 0xAA);
        std::copy(want.begin(), want.end(), expected.begin() + c.at);
        EXPECT_EQ(Bytes(buf.get(), 16), expected);
        EXPECT_TRUE(c.readsBack(buf.get()));
    }

    // A null buffer is reported, stores and fetches nothing.
    EXPECT_EQ(COXByteStream::WriteDouble(nullptr, 0, 1.0), 0);
    EXPECT_EQ(COXByteStream::WriteChar(nullptr, 3, 'x'), 0);
    EXPECT_EQ(COXByteStream::ReadUInt(nullptr, 0), 0u);
}

TEST(OXByteStreamTest, ByteOrderHelpers)
{
    EXPECT_EQ(IsLittleEndian(), 1);
    unsigned char three[] = {0xAA, 0xBB, 0xCC};
    EXPECT_EQ(LittelEndianSwap(three, 3), 1);
    EXPECT_EQ(Bytes(three, 3), (std::vector<uint8_t>{0xCC, 0xBB, 0xAA}));
    unsigned char one[] = {0x12};
    EXPECT_EQ(LittelEndianSwap(one, 1), 0);
    EXPECT_EQ(one[0], 0x12);
    EXPECT_EQ(BigEndianSwap(three, 3), 0);
    EXPECT_EQ(three[0], 0xCC);
}

// Python's struct reads what the stream wrote as the value written.
template <typename T>
void CheckAgainstStruct(const char* format, const std::vector<T>& values)
{
    SCOPED_TRACE(format);
    std::vector<unsigned char> buf(values.size() * sizeof(T) + 8);
    COXByteStream s(buf.data(), static_cast<OXLONG>(buf.size()));
    std::string lines;
    for (T v : values) {
        const int32_t start = s.Tell();
        s << v;
        lines += OXTestHex(buf.data() + start, static_cast<size_t>(s.Tell() - start)) + "\n";
    }
    const std::string path = OXTestHome() + "/struct.txt";
    ASSERT_TRUE(OXTestWriteFile(path, lines.data(), lines.size()));
    std::string out;
    ASSERT_EQ(OXTestRun(std::string("python3 ") + OXTestScript("oxbase_vectors.py") + " struct '" + format + "' " +
                            path,
                        &out),
              0);
    std::istringstream in(out);
    s.Seek(0);
    for (T v : values) {
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        if constexpr (std::is_floating_point_v<T>)
            EXPECT_EQ(static_cast<T>(std::strtod(line.c_str(), nullptr)), v) << line;
        else
            EXPECT_EQ(std::stoll(line), static_cast<long long>(v)) << line;
        T back{};
        s >> back;
        EXPECT_EQ(back, v);
    }
}

TEST(OXByteStreamTest, MatchesPythonStruct)
{
    std::mt19937 rng(7);
    std::vector<short> shorts = {0, 1, -1, 32767, -32768, 258};
    std::vector<int> ints = {0, 1, -1, 2147483647, -2147483647 - 1, 258};
    std::vector<float> floats = {0.0f, -0.0f, 1.0f, -1.5f, 3.4028235e38f, 1e-45f, INFINITY};
    std::vector<double> doubles = {0.0, 1.0, -2.5, 1.7976931348623157e308, 5e-324, -INFINITY};
    for (int i = 0; i < 50; ++i) {
        shorts.push_back(static_cast<short>(rng()));
        ints.push_back(static_cast<int>(rng()));
        uint32_t fbits = rng();
        float f;
        std::memcpy(&f, &fbits, sizeof(f));
        if (!std::isnan(f))
            floats.push_back(f);
        uint64_t dbits = static_cast<uint64_t>(rng()) << 32 | rng();
        double d;
        std::memcpy(&d, &dbits, sizeof(d));
        if (!std::isnan(d))
            doubles.push_back(d);
    }
    CheckAgainstStruct(">h", shorts);
    CheckAgainstStruct(">i", ints);
    CheckAgainstStruct(">f", floats);
    CheckAgainstStruct(">d", doubles);
}

TEST(OXCharStrTest, FormEncodingCases)
{
    struct Case {
        const char* name;
        const char* plain;
        const char* encoded;
    } const kCases[] = {
        {"blank and ampersand", "a b&c", "a+b%26c"},
        {"high byte", "\xE9", "%E9"},
        {"punctuation", "a.b-c_d~", "a%2Eb%2Dc%5Fd%7E"},
        {"plus and percent", "+%", "%2B%25"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        COXCharStr s;
        s.MakeURL(c.plain);
        EXPECT_STREQ(s.GetData(), c.encoded);
        COXCharStr d;
        EXPECT_EQ(d.ParseURL(c.encoded), 1);
        EXPECT_STREQ(d.GetData(), c.plain);
    }
    COXCharStr empty;
    empty.MakeURL("");
    ASSERT_NE(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetLength(), 0);
}

TEST(OXCharStrTest, FormDecodingRejectsMalformedText)
{
    struct Case {
        const char* text;
        int result;
        const char* decoded;  // string after the call (it started as "kept")
    } const kCases[] = {
        {"a.b", 0, "kept"},   {"%2", 0, "kept"},  {"%G1", 0, "kept"}, {"%", 0, "kept"},
        {"%41%42", 1, "AB"},  {"%00x", 1, ""},    {"a+b", 1, "a b"},  {"%4a", 1, "J"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        COXCharStr s("kept");
        EXPECT_EQ(s.ParseURL(c.text), c.result);
        EXPECT_STREQ(s.GetData(), c.decoded);
    }
}

TEST(OXCharStrTest, FormEncodingOfEveryByteDecodesWithPython)
{
    // Byte 0 ends a text, so the texts hold 1..255: all at once and each alone.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    std::vector<std::string> plains = {all};
    for (int b = 1; b < 256; ++b)
        plains.push_back(std::string(1, static_cast<char>(b)));
    plains.push_back("");

    std::string lines;
    for (const std::string& p : plains) {
        COXCharStr s;
        s.MakeURL(p.c_str());
        lines += OXTestHex(s.GetData(), static_cast<size_t>(s.GetLength())) + "\n";
        COXCharStr back;
        ASSERT_EQ(back.ParseURL(s.GetData()), 1);
        EXPECT_EQ(std::string(back.GetData()), p);
    }
    const std::string path = OXTestHome() + "/url.txt";
    ASSERT_TRUE(OXTestWriteFile(path, lines.data(), lines.size()));
    std::string out;
    ASSERT_EQ(OXTestRun("python3 " + OXTestScript("oxbase_vectors.py") + " url " + path, &out), 0);
    std::istringstream in(out);
    for (const std::string& p : plains) {
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, OXTestHex(p.data(), p.size()));
    }
}

TEST(OXCharStrTest, CompareEqualsAndOwnership)
{
    COXCharStr null;
    COXCharStr a("a");
    COXCharStr emptyText("");
    EXPECT_EQ(null.Compare(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(null.Compare("a"), -1);
    EXPECT_EQ(a.Compare(null), 1);
    EXPECT_EQ(null.Compare(emptyText), -1);
    EXPECT_LT(a.Compare("b"), 0);
    EXPECT_EQ(a.CompareNoCase("A"), 0);
    EXPECT_NE(a.Compare("A"), 0);

    EXPECT_EQ(null.Equals(static_cast<const char*>(nullptr)), 1);
    EXPECT_EQ(null.Equals(""), 1);
    EXPECT_EQ(emptyText.Equals(null), 1);
    COXCharStr abc("abc");
    EXPECT_EQ(abc.Equals("abc"), 1);
    EXPECT_EQ(abc.Equals("abd"), 0);
    EXPECT_EQ(abc.Equals("ab"), 0);
    COXCharStr high("\xE9");
    EXPECT_EQ(high.Equals("\xE9"), 1);

    // Own text assigned to itself, copies and a null assignment.
    abc = abc.GetData();
    EXPECT_STREQ(abc.GetData(), "abc");
    COXCharStr copy(abc);
    EXPECT_NE(copy.GetData(), abc.GetData());
    copy = static_cast<const char*>(nullptr);
    EXPECT_EQ(copy.GetData(), nullptr);

    COXCharStr set;
    char text[] = "abcdefg";
    EXPECT_EQ(set.Set(text, 5, 0), 1);
    EXPECT_EQ(set.GetLength(), 7);
    char* owned = new char[8];
    std::memcpy(owned, "abcdefg", 8);
    EXPECT_EQ(set.Set(owned, 5, 1), 1);
    EXPECT_EQ(set.GetData(), owned);
    EXPECT_EQ(set.GetLength(), 5);
    EXPECT_EQ(set.Set(owned, 3, 1), 1);
    EXPECT_STREQ(set.GetData(), "abcdefg");

    COXCharStr sized(static_cast<unsigned short>(4));
    EXPECT_EQ(sized.GetLength(), 4);
    std::memcpy(sized.GetData(), "wxyz", 4);
    EXPECT_STREQ(sized.GetData(), "wxyz");
}

TEST(OXWCharStrTest, WideStrings)
{
    COXWCharStr narrow("A\xE9");
    ASSERT_EQ(narrow.GetCharacterLength(), 2);
    EXPECT_EQ(narrow.GetData()[0], 0x0041);
    EXPECT_EQ(narrow.GetData()[1], 0x00E9);
    EXPECT_EQ(narrow.GetData()[2], 0);
    EXPECT_EQ(narrow.GetByteLength(), 4);
    EXPECT_EQ(narrow.Equals("A\xE9"), 1);

    COXWCharStr ab("ab"), abc("abc"), upper("A"), lower("a"), null;
    EXPECT_EQ(ab.Compare(abc), -1);
    EXPECT_EQ(abc.Compare(ab), 1);
    EXPECT_EQ(ab.Compare(COXWCharStr("ab")), 0);
    EXPECT_NE(upper.CompareNoCase(lower), 0);
    EXPECT_EQ(null.Compare(COXWCharStr()), 0);
    EXPECT_EQ(null.Compare(ab), -1);
    EXPECT_EQ(ab.Compare(null), 1);
    EXPECT_EQ(null.Equals(""), 1);
    EXPECT_EQ(abc.Equals("abd"), 0);

    const unsigned short units[] = {0x263A, 0x0041, 0};
    COXWCharStr wide(units);
    EXPECT_EQ(COXWCharStr::GetCharacterLength(units), 2);
    EXPECT_EQ(COXWCharStr::GetByteLength(static_cast<const unsigned short*>(nullptr)), 0);
    EXPECT_EQ(wide.Equals(units), 1);
    COXWCharStr copy;
    copy = wide;
    EXPECT_EQ(copy.Equals(wide), 1);
    copy = copy;
    EXPECT_EQ(copy.GetCharacterLength(), 2);
    copy = "";
    EXPECT_EQ(copy.GetData(), nullptr);

    std::vector<unsigned short> many(65537, 'x');
    many.push_back(0);
    COXWCharStr big(many.data());
    EXPECT_EQ(big.GetCharacterLength(), 65537);
    EXPECT_EQ(big.GetLength(), 1);

    // Attaching the buffer it already holds keeps the text.
    COXWCharStr held("abc");
    unsigned short* own = held.GetData();
    EXPECT_EQ(held.Set(own, 2, 1), 1);
    EXPECT_EQ(held.GetData(), own);
    EXPECT_EQ(held.GetData()[0], 'a');
    EXPECT_EQ(held.GetData()[2], 'c');
}

TEST(OXBlobTest, Blobs)
{
    COXBlob text("abc");
    ASSERT_EQ(text.GetLength(), 4u);
    EXPECT_EQ(text.GetData()[3], 0);

    COXBlob a, b;
    EXPECT_EQ(a.Equals(b), 1);
    unsigned char bytes[] = {1, 2, 3};
    a.CopyFrom(bytes, 3);
    b.CopyFrom(bytes, 2);
    EXPECT_EQ(a.Equals(b), 0);
    b.CopyFrom(bytes, 3);
    EXPECT_EQ(a.Equals(b), 1);
    EXPECT_NE(a.GetData(), b.GetData());

    COXBlob sized(16u);
    EXPECT_EQ(sized.GetLength(), 16u);
    sized.Empty();
    EXPECT_EQ(sized.GetData(), nullptr);
    EXPECT_EQ(sized.GetLength(), 0u);

    EXPECT_EQ(a.SetData(bytes, 0, 0), 1);
    EXPECT_EQ(a.GetData(), nullptr);

    b = b;
    EXPECT_EQ(b.Equals(bytes, 3), 1);
    EXPECT_EQ(b.SetData(b.GetData(), b.GetLength(), 0), 1);
    EXPECT_EQ(b.Equals(bytes, 3), 1);

    unsigned char* owned = new unsigned char[2]{9, 8};
    COXBlob attached(owned, 2, 1);
    EXPECT_EQ(attached.GetData(), owned);
    COXBlob copy(attached);
    EXPECT_EQ(copy.Equals(attached), 1);
    // Attaching the buffer it already holds keeps it alive.
    EXPECT_EQ(attached.SetData(owned, 1, 1), 1);
    EXPECT_EQ(attached.Equals(owned, 1), 1);
    // No bytes to compare with are not equal bytes, whatever the length.
    EXPECT_EQ(attached.Equals(nullptr, 1), 0);
}

}  // namespace
