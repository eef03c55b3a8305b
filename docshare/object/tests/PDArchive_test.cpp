// Archives against a golden stream built with Python's struct.pack, and the
// growth, seek, attached-buffer, detach, file and refusal rules.
#include "base/tests/OXTestSupport.h"
#include "docshare/object/PDArchive.h"
#include "docshare/object/tests/ObjectTestUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using object_test::FileSizeLimit;
using object_test::OpenSparseFile;
using object_test::WidePath;

namespace {

std::vector<tagPDVariantEx> SampleVariants()
{
    std::vector<tagPDVariantEx> vars(29);
    for (auto& v : vars)
        PDVariantInit(v);
    int i = 0;
    auto next = [&](int32_t type) -> tagPDVariantEx& {
        vars[i].type = type;
        return vars[i++];
    };
    tagPDVariantEx& custom = next(PD_VAR_TYPE_CUSTOM);
    custom.custVal.Type = 7;
    custom.custVal.len = 3;
    custom.custVal.val = PDAllocMem(3);
    std::memcpy(custom.custVal.val, "\x01\x02\x03", 3);
    next(PD_VAR_TYPE_EMPTY);
    next(PD_VAR_TYPE_BOOL).boolVal = 1;
    next(PD_VAR_TYPE_INT8).cVal = -7;
    next(PD_VAR_TYPE_UINT8).btVal = 200;
    next(PD_VAR_TYPE_INT16).iVal = -300;
    next(PD_VAR_TYPE_UINT16).uiVal = 60000;
    next(PD_VAR_TYPE_INT32).lVal = -70000;
    next(PD_VAR_TYPE_UINT32).ulVal = 4000000000u;
    next(PD_VAR_TYPE_FLOAT).fltVal = 3.25f;
    next(PD_VAR_TYPE_DOUBLE).dblVal = -1.0e300;
    next(PD_VAR_TYPE_STRING).straVal = assignPDStringA("hello", 5);
    tagPDVariantEx& data = next(PD_VAR_TYPE_VD_DATA);
    const unsigned char kData[] = {0x00, 0xFF, 0x10};
    PDVdDataCopy(data.vdVal, tagPDVdData{3, const_cast<unsigned char*>(kData)});
    uint16_t units[] = {0x68, 0xE9, 0x20AC};
    next(PD_VAR_TYPE_USTRING).struVal = clonePDStringW(tagPDStrW{3, units});
    next(PD_VAR_TYPE_INT64).int64Val = {0xFFFFFFFEu, 0xFFFFFFFFu};
    next(PD_VAR_TYPE_UINT64).uint64Val = {0x89ABCDEFu, 0x01234567u};
    next(PD_VAR_TYPE_COLOR).crVal = {10, 20, 30};
    next(PD_VAR_TYPE_COLORA).craVal = {1, 2, 3, 4};
    next(PD_VAR_TYPE_POINT16).pt16Val = {-1, 2};
    next(PD_VAR_TYPE_POINT).ptVal = {-100000, 100000};
    next(PD_VAR_TYPE_POINTF).ptfVal = {0.5f, -0.25f};
    next(PD_VAR_TYPE_RECT16).rt16Val = {1, 2, 3, 4};
    next(PD_VAR_TYPE_RECT).rtVal = {-1, -2, 3, 4};
    next(PD_VAR_TYPE_RECTF).rtfVal = {1.5f, 2.5f, 3.5f, 4.5f};
    next(PD_VAR_TYPE_SIZE16).sz16Val = {640, 480};
    next(PD_VAR_TYPE_SIZE).szVal = {1920, 1080};
    next(PD_VAR_TYPE_SIZEF).szfVal = {0.75f, 1.25f};
    next(PD_VAR_TYPE_TIME).tmVal = {59, 58, 23, 31, 12, 2023};
    next(27);
    return vars;
}

// Equal values: the owned data by content, the plain values by their bytes
// (a time record compares field by field, past its padding).
void ExpectSameVariant(const tagPDVariantEx& a, const tagPDVariantEx& b)
{
    ASSERT_EQ(a.type, b.type);
    switch (a.type) {
    case PD_VAR_TYPE_CUSTOM:
        ASSERT_EQ(a.custVal.len, b.custVal.len);
        EXPECT_EQ(a.custVal.Type, b.custVal.Type);
        EXPECT_EQ(std::memcmp(a.custVal.val, b.custVal.val, static_cast<size_t>(a.custVal.len)), 0);
        break;
    case PD_VAR_TYPE_STRING:
        ASSERT_EQ(a.straVal.len, b.straVal.len);
        EXPECT_STREQ(a.straVal.pszVal, b.straVal.pszVal);
        break;
    case PD_VAR_TYPE_VD_DATA:
        ASSERT_EQ(a.vdVal.nSize, b.vdVal.nSize);
        EXPECT_EQ(std::memcmp(a.vdVal.pvVal, b.vdVal.pvVal, a.vdVal.nSize), 0);
        break;
    case PD_VAR_TYPE_USTRING:
        ASSERT_EQ(a.struVal.len, b.struVal.len);
        EXPECT_EQ(std::memcmp(a.struVal.puszVal, b.struVal.puszVal, static_cast<size_t>(a.struVal.len + 1) * 2), 0);
        break;
    case PD_VAR_TYPE_TIME:
        EXPECT_EQ(a.tmVal.Second, b.tmVal.Second);
        EXPECT_EQ(a.tmVal.Month, b.tmVal.Month);
        EXPECT_EQ(a.tmVal.Year, b.tmVal.Year);
        break;
    case PD_VAR_TYPE_COLOR:
        EXPECT_EQ(std::memcmp(&a.crVal, &b.crVal, sizeof(a.crVal)), 0);
        break;
    default:
        EXPECT_EQ(std::memcmp(a.abRaw, b.abRaw, sizeof(a.abRaw)), 0);
    }
}

struct ColorPairCase {
    tagPDColor back;
    tagPDColor fore;
    uint8_t flag;
    int bytes;
};
const ColorPairCase kColorPairs[] = {
    {{0, 0, 0}, {255, 255, 255}, 0x60, 1},
    {{255, 0, 0}, {1, 2, 3}, 0x20, 4},
    {{1, 2, 3}, {0, 0, 128}, 0x40, 4},
    {{1, 2, 3}, {4, 5, 6}, 0x00, 6},
};

void WriteGoldenStream(CPDArchive& ar, const std::vector<tagPDVariantEx>& vars, std::vector<uint8_t>& flags)
{
    ar << static_cast<uint8_t>(0xAB) << 'z' << static_cast<int8_t>(-5) << static_cast<uint16_t>(0xBEEF)
       << static_cast<int16_t>(-2) << 0xDEADBEEFu << -123456 << 1.5f << -2.25;
    for (const auto& v : vars)
        ar << v;
    for (const auto& c : kColorPairs) {
        tagPDColor back = c.back;
        tagPDColor fore = c.fore;
        flags.push_back(ar.WriteBackandForeColor(back, fore, 0x80));
    }
}

void ReadAndCheckGoldenStream(CPDArchive& ar, const std::vector<tagPDVariantEx>& vars)
{
    uint8_t u8 = 0;
    char ch = 0;
    int8_t i8 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    float f = 0;
    double d = 0;
    ar >> u8 >> ch >> i8 >> u16 >> i16 >> u32 >> i32 >> f >> d;
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(ch, 'z');
    EXPECT_EQ(i8, -5);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(i32, -123456);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -2.25);
    for (const auto& expected : vars) {
        SCOPED_TRACE(expected.type);
        tagPDVariantEx v;
        PDVariantInit(v);
        ar >> v;
        ExpectSameVariant(v, expected);
        PDVariantClear(v);
    }
    for (const auto& c : kColorPairs) {
        tagPDColor back = {9, 9, 9};
        tagPDColor fore = {9, 9, 9};
        EXPECT_EQ(ar.ReadBackandForeColor(back, fore, c.flag | 0x80), c.bytes);
        EXPECT_EQ(std::memcmp(&back, &c.back, 3), 0);
        EXPECT_EQ(std::memcmp(&fore, &c.fore, 3), 0);
    }
    EXPECT_EQ(static_cast<DWORD>(ar.Tell()), ar.GetArchiveSize());
}

TEST(PDArchive, GoldenStreamFromPythonStruct)
{
    std::string python;
    ASSERT_EQ(OXTestRun("python3 " + std::string(DOCSHARE_OBJECT_TEST_DIR) + "/archive_golden.py", &python), 0)
        << "python3 is needed";
    while (!python.empty() && (python.back() == '\n' || python.back() == '\r'))
        python.pop_back();

    std::vector<tagPDVariantEx> vars = SampleVariants();
    CPDMemArchive ar;
    std::vector<uint8_t> flags;
    WriteGoldenStream(ar, vars, flags);
    EXPECT_EQ(OXTestHex(ar.GetBuffer(), ar.GetArchiveSize()), python);
    ASSERT_EQ(flags.size(), 4u);
    for (size_t i = 0; i < flags.size(); ++i)
        EXPECT_EQ(flags[i], kColorPairs[i].flag | 0x80) << i;

    // Python's bytes read back through a memory archive and a file archive.
    std::vector<uint8_t> golden = OXTestUnhex(python);
    CPDMemArchive mem(golden.data(), static_cast<DWORD>(golden.size()), 0);
    ReadAndCheckGoldenStream(mem, vars);

    const std::string path = OXTestHome() + "/golden.bin";
    ASSERT_TRUE(OXTestWriteFile(path, golden.data(), golden.size()));
    CPDFileArchive file;
    ASSERT_TRUE(file.OpenFile(WidePath(path).c_str(), 3, 1));
    ReadAndCheckGoldenStream(file, vars);

    for (auto& v : vars)
        PDVariantClear(v);
}

TEST(CPDMemArchive, GrowthSeekAndShortRead)
{
    CPDMemArchive ar;
    EXPECT_EQ(ar.GetArchiveType(), PD_ARCHIVE_MEMORY);
    EXPECT_EQ(ar.GetBufferSize(), 256u);
    std::vector<unsigned char> bytes(8200, 0x5A);
    struct Step {
        DWORD write;
        DWORD capacity;
    } const kSteps[] = {{300, 4096}, {3796, 4096}, {1, 8192}, {4095, 8192}, {1, 12288}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(ar.GetArchiveSize() + step.write);
        EXPECT_EQ(ar.Write(bytes.data(), step.write), step.write);
        EXPECT_EQ(ar.GetBufferSize(), step.capacity);
    }
    const DWORD dwSize = ar.GetArchiveSize();
    EXPECT_EQ(dwSize, 8193u);

    struct Seek {
        CPDSeekType type;
        int32_t pos;
        int32_t expected;
    } const kSeeks[] = {
        {PDSEEK_BEGIN, -5, 0},  {PDSEEK_BEGIN, 9000, 8193}, {PDSEEK_END, 10, 8193}, {PDSEEK_END, -4, 8189},
        {PDSEEK_CUR, -8200, 0}, {PDSEEK_CUR, 100, 100},     {static_cast<CPDSeekType>(3), 55, 100},
    };
    for (const auto& s : kSeeks) {
        SCOPED_TRACE(s.pos);
        EXPECT_EQ(ar.Seek(s.type, s.pos), s.expected);
        EXPECT_EQ(ar.Tell(), s.expected);
    }
    EXPECT_EQ(ar.GetArchiveSize(), dwSize);

    ar.Seek(PDSEEK_END, -4);
    unsigned char out[10] = {};
    EXPECT_EQ(ar.Read(out, 10), 4u);
    EXPECT_EQ(ar.Tell(), static_cast<int32_t>(dwSize));
    EXPECT_EQ(ar.Read(out, 10), 0u);

    EXPECT_EQ(ar.Write(nullptr, 4), 0u);
    EXPECT_EQ(ar.Write(bytes.data(), 0), 0u);
    EXPECT_EQ(ar.Write(bytes.data(), 0x80000000u), 0u);
    // A size whose last growth step would pass 2 GiB - 1 is not reserved.
    EXPECT_FALSE(ar.Reserve(0x7FFFF001u));
    EXPECT_EQ(ar.GetBufferSize(), 12288u);
    EXPECT_EQ(ar.GetArchiveSize(), dwSize);

    // Nor is a write whose end passes 2 GiB - 1 from a position near it (a
    // buffer whose stated size is never touched).
    unsigned char spare[16] = {};
    CPDMemArchive nearEnd(spare, 0x7FFFFFF0u, 0);
    ASSERT_EQ(nearEnd.Seek(PDSEEK_END, 0), 0x7FFFFFF0);
    EXPECT_EQ(nearEnd.Write(bytes.data(), 16), 0u);
    EXPECT_EQ(nearEnd.Write(bytes.data(), 0x7FFFFFFFu), 0u);
    EXPECT_EQ(nearEnd.Tell(), 0x7FFFFFF0);
    EXPECT_EQ(nearEnd.GetBuffer(), spare);
}

TEST(CPDMemArchive, AttachedBufferMovesToOwnStorageWhenOutgrown)
{
    // An owned 16-byte buffer: its bytes move over and it is freed at once
    // (the sanitizer sees no leak and no use after that).
    auto* owned = static_cast<unsigned char*>(PDAllocMem(16));
    for (int i = 0; i < 16; ++i)
        owned[i] = static_cast<unsigned char>(i);
    CPDMemArchive ar(owned, 16, 1);
    EXPECT_EQ(ar.GetBuffer(), owned);
    ar.Seek(PDSEEK_END, 0);
    ar << static_cast<uint8_t>(0xEE);
    EXPECT_NE(ar.GetBuffer(), owned);
    EXPECT_EQ(ar.GetArchiveSize(), 17u);
    EXPECT_EQ(ar.GetBuffer()[15], 15);
    EXPECT_EQ(ar.GetBuffer()[16], 0xEE);
    EXPECT_EQ(ar.GetBufferSize(), 256u) << "the own storage made with the archive takes the bytes";

    // A caller's larger buffer: own storage of exactly the needed size.
    std::vector<unsigned char> callers(300, 7);
    CPDMemArchive big(callers.data(), 300, 0);
    big.Seek(PDSEEK_END, 0);
    big << static_cast<uint8_t>(1);
    EXPECT_EQ(big.GetBufferSize(), 301u);
    EXPECT_EQ(big.GetBuffer()[299], 7);

    // Attaching the buffer the archive already owns keeps it: it is neither
    // freed nor copied, and it is read as it was.
    auto* again = static_cast<unsigned char*>(PDAllocMem(8));
    for (int i = 0; i < 8; ++i)
        again[i] = static_cast<unsigned char>(0xA0 + i);
    CPDMemArchive twice;
    ASSERT_TRUE(twice.Attach(again, 8, 1));
    ASSERT_TRUE(twice.Attach(again, 8, 1));
    EXPECT_EQ(twice.GetBuffer(), again);
    unsigned char readBack[8] = {};
    EXPECT_EQ(twice.Read(readBack, 8), 8u);
    EXPECT_EQ(readBack[7], 0xA7);

    // Writes within the caller's buffer go into it.
    unsigned char small[4] = {0, 0, 0, 0};
    CPDMemArchive inPlace(small, 4, 0);
    inPlace << static_cast<uint16_t>(0x0102);
    EXPECT_EQ(small[0], 0x02);
    EXPECT_EQ(small[1], 0x01);
}

// A caller's buffer handed in as null with a size holds no bytes: reads
// find none, and writes, within the size or past it, go to the own storage
// with nothing copied from the missing buffer.
TEST(CPDMemArchive, ANullCallerBufferHoldsNoBytes)
{
    struct Case {
        const char* name;
        bool bAttach;
        unsigned char bOwned;
    } const kCases[] = {
        {"made over it", false, 0}, {"made over it, owned", false, 1},
        {"attached", true, 0},      {"attached, owned", true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CPDMemArchive> made;
        CPDMemArchive plain;
        if (!c.bAttach)
            made.reset(new CPDMemArchive(nullptr, 16, c.bOwned));
        else
            ASSERT_TRUE(plain.Attach(nullptr, 16, c.bOwned));
        CPDMemArchive& ar = made ? *made : plain;
        EXPECT_EQ(ar.GetArchiveSize(), 16u);
        unsigned char out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(ar.Read(out, 8), 0u);
        EXPECT_EQ(out[0], 9);
        uint32_t v = 7;
        ar >> v;
        EXPECT_EQ(v, 7u);
        ar.Seek(PDSEEK_BEGIN, 0);
        ar << 0x11223344u;
        ASSERT_NE(ar.GetBuffer(), nullptr);
        EXPECT_EQ(ar.GetBuffer()[0], 0x44);
        EXPECT_EQ(ar.GetArchiveSize(), 16u);
        ar.Seek(PDSEEK_BEGIN, 0);
        EXPECT_EQ(ar.Read(out, 8), 8u);
        EXPECT_EQ(out[3], 0x11);
        EXPECT_EQ(out[4], 0) << "the own storage's zeros, not the missing bytes";
    }
    // Outgrown at once: nothing is copied from the missing buffer.
    CPDMemArchive past(nullptr, 16, 0);
    EXPECT_TRUE(past.Reserve(32));
    EXPECT_NE(past.GetBuffer(), nullptr);
    DWORD dwSize = 0;
    CPDMemArchive detached(nullptr, 16, 0);
    EXPECT_EQ(detached.Detach(dwSize), nullptr);
    EXPECT_EQ(dwSize, 0u);
}

TEST(CPDMemArchive, DetachHandsOverOrCopies)
{
    CPDMemArchive own;
    own << 0x11223344u;
    DWORD dwSize = 99;
    unsigned char* p = own.Detach(dwSize);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dwSize, 4u);
    EXPECT_EQ(p[0], 0x44);
    EXPECT_EQ(own.GetArchiveSize(), 0u);
    EXPECT_EQ(own.GetBuffer(), nullptr);
    PDFreeMem(p);
    own << static_cast<uint8_t>(5);
    EXPECT_EQ(own.GetBufferSize(), 4096u);

    auto* owned = static_cast<unsigned char*>(PDAllocMem(8));
    CPDMemArchive ownedAr(owned, 8, 1);
    EXPECT_EQ(ownedAr.Detach(dwSize), owned);
    EXPECT_EQ(dwSize, 8u);
    PDFreeMem(owned);

    unsigned char callers[3] = {1, 2, 3};
    CPDMemArchive borrowed(callers, 3, 0);
    p = borrowed.Detach(dwSize);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, callers);
    EXPECT_EQ(dwSize, 3u);
    EXPECT_EQ(p[2], 3);
    EXPECT_EQ(borrowed.GetBuffer(), callers);
    PDFreeMem(p);

    CPDMemArchive none(nullptr, 0, 0);
    EXPECT_EQ(none.Detach(dwSize), nullptr);
    EXPECT_EQ(dwSize, 0u);
}

TEST(CPDArchive, VariantsThatPassTheEndAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } const kCases[] = {
        {"string longer than the archive", {10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}},
        {"string length that wraps", {10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {"UTF-16 length whose byte count wraps", {12, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}},
        {"UTF-16 string one unit short", {12, 0, 0, 0, 2, 0, 0, 0, 'a', 0}},
        {"data past the end", {11, 0, 0, 0, 0, 0, 0, 0x80, 1}},
        {"custom of negative length", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 2}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = c.bytes;
        CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        tagPDVariantEx v;
        PDVariantInit(v);
        ar >> v;
        EXPECT_EQ(ar.Tell(), static_cast<int32_t>(bytes.size()));
        EXPECT_TRUE(PDVariantOwnsData(v.type));
        const void* data = v.type == PD_VAR_TYPE_STRING    ? static_cast<const void*>(v.straVal.pszVal)
                           : v.type == PD_VAR_TYPE_USTRING ? static_cast<const void*>(v.struVal.puszVal)
                           : v.type == PD_VAR_TYPE_VD_DATA ? v.vdVal.pvVal
                                                           : v.custVal.val;
        EXPECT_EQ(data, nullptr);
        PDVariantClear(v);
    }

    // A value read over a variant that held another kind of value.
    std::vector<uint8_t> text = {10, 0, 0, 0, 2, 0, 0, 0, 'o', 'k'};
    CPDMemArchive ar(text.data(), static_cast<DWORD>(text.size()), 0);
    tagPDVariantEx v;
    PDVariantInit(v);
    v.type = PD_VAR_TYPE_DOUBLE;
    v.dblVal = 1.0e-300;
    ar >> v;
    ASSERT_EQ(v.type, PD_VAR_TYPE_STRING);
    EXPECT_STREQ(v.straVal.pszVal, "ok");
    // And a string read over a string frees the first one.
    ar.Seek(PDSEEK_BEGIN, 0);
    ar >> v;
    EXPECT_STREQ(v.straVal.pszVal, "ok");
    PDVariantClear(v);
    // Nor over a rectangle, whose right and bottom sit where a block's
    // pointer would.
    const std::vector<uint8_t> kOverRectangle[] = {
        text, {11, 0, 0, 0, 2, 0, 0, 0, 1, 2}, {12, 0, 0, 0, 1, 0, 0, 0, 'o', 0}};
    for (std::vector<uint8_t> bytes : kOverRectangle) {
        SCOPED_TRACE(bytes[0]);
        CPDMemArchive over(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        v.type = PD_VAR_TYPE_RECT;
        v.rtVal = {1, 2, 0x1010, 0x10};
        over >> v;
        EXPECT_EQ(v.type, bytes[0]);
        PDVariantClear(v);
    }
}

// A text whose block cannot be had (one byte more than the module heap gives)
// keeps its length beside a null pointer; the archive passes over its bytes,
// and the variant writes as an empty one.
TEST(CPDArchive, AVariantWithoutItsBlockKeepsItsLength)
{
    struct Case {
        const char* name;
        uint8_t type;
        uint32_t len;
        uint32_t bytes;
    } const kCases[] = {
        {"string", PD_VAR_TYPE_STRING, 0x7FFFFFFF, 0x7FFFFFFF},
        {"UTF-16 string", PD_VAR_TYPE_USTRING, 0x3FFFFFFF, 0x7FFFFFFE},
    };
    const std::string path = OXTestHome() + "/unallocatable.bin";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Type and length, then the text's bytes as a hole in the file.
        const uint8_t head[8] = {c.type, 0, 0, 0, uint8_t(c.len), uint8_t(c.len >> 8), uint8_t(c.len >> 16),
                                 uint8_t(c.len >> 24)};
        ASSERT_TRUE(OXTestWriteFile(path, head, sizeof(head)));
        ASSERT_EQ(0, truncate(path.c_str(), off_t(sizeof(head)) + c.bytes));
        CPDFileArchive ar;
        ASSERT_TRUE(ar.OpenFile(WidePath(path).c_str(), 3, 1));
        tagPDVariantEx v;
        PDVariantInit(v);
        ar >> v;
        EXPECT_EQ(ar.GetArchiveSize(), uint32_t(sizeof(head)) + c.bytes);
        EXPECT_EQ(ar.Remaining(), 0u) << "the bytes passed over";
        const int32_t len = c.type == PD_VAR_TYPE_STRING ? v.straVal.len : v.struVal.len;
        const void* data = c.type == PD_VAR_TYPE_STRING ? static_cast<const void*>(v.straVal.pszVal)
                                                         : static_cast<const void*>(v.struVal.puszVal);
        EXPECT_EQ(len, int32_t(c.len));
        EXPECT_EQ(data, nullptr);
        uint8_t out[16] = {};
        CPDMemArchive back(out, sizeof(out), 0);
        back << v;
        EXPECT_EQ(back.Tell(), 8);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{c.type, 0, 0, 0, 0, 0, 0, 0}));
        PDVariantClear(v);
    }
    std::remove(path.c_str());
}

TEST(CPDArchive, VariantsWithoutDataAreWrittenEmpty)
{
    // Null data, or a length below zero, is written as length 0 with no bytes
    // behind it: the record stays readable and nothing is read from null.
    uint16_t units[] = {'a', 'b'};
    char text[] = "ab";
    auto variant = [](int32_t type) {
        tagPDVariantEx v;
        PDVariantInit(v);
        v.type = type;
        return v;
    };
    tagPDVariantEx custom = variant(PD_VAR_TYPE_CUSTOM), customNegative = custom, string = variant(PD_VAR_TYPE_STRING),
                   stringNegative = string, data = variant(PD_VAR_TYPE_VD_DATA), wide = variant(PD_VAR_TYPE_USTRING),
                   wideNegative = wide;
    custom.custVal = {7, 5, nullptr};
    customNegative.custVal = {7, -3, units};
    string.straVal = {5, nullptr};
    stringNegative.straVal = {-1, text};
    data.vdVal = {9, nullptr};
    wide.struVal = {3, nullptr};
    wideNegative.struVal = {-2, units};
    struct Case {
        const char* name;
        tagPDVariantEx v;
        std::vector<uint8_t> body;
    } const kCases[] = {
        {"custom without data", custom, {7, 0, 0, 0, 0, 0}},
        {"custom of negative length", customNegative, {7, 0, 0, 0, 0, 0}},
        {"string without text", string, {0, 0, 0, 0}},
        {"string of negative length", stringNegative, {0, 0, 0, 0}},
        {"data without bytes", data, {0, 0, 0, 0}},
        {"UTF-16 string without text", wide, {0, 0, 0, 0}},
        {"UTF-16 string of negative length", wideNegative, {0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const tagPDVariantEx& v = c.v;
        const int32_t type = v.type;
        CPDMemArchive ar;
        ar << v;
        std::vector<uint8_t> expected = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                                         static_cast<uint8_t>(type >> 16), static_cast<uint8_t>(type >> 24)};
        expected.insert(expected.end(), c.body.begin(), c.body.end());
        EXPECT_EQ(std::vector<uint8_t>(ar.GetBuffer(), ar.GetBuffer() + ar.GetArchiveSize()), expected);
        ar.Seek(PDSEEK_BEGIN, 0);
        tagPDVariantEx back;
        PDVariantInit(back);
        ar >> back;
        EXPECT_EQ(back.type, type);
        EXPECT_EQ(ar.Tell(), static_cast<int32_t>(expected.size()));
        PDVariantClear(back);
    }
}

template <typename T, typename = void>
struct Writable : std::false_type {
};
template <typename T>
struct Writable<T, std::void_t<decltype(std::declval<CPDArchive&>() << std::declval<T>())>> : std::true_type {
};

// A long takes its 4-byte field, sign- or zero-extended. It cannot be
// written as it stands: a 64-bit long would lose its upper half, so a
// writer names the 32-bit type it means.
TEST(CPDArchive, LongsReadTheirFourByteFieldsAndAreNeverWrittenCut)
{
    EXPECT_FALSE(Writable<long>::value);
    EXPECT_FALSE(Writable<unsigned long>::value);
    EXPECT_TRUE(Writable<int32_t>::value);
    EXPECT_TRUE(Writable<uint32_t>::value);

    unsigned char bytes[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x01, 0x02, 0x03, 0x04};
    CPDMemArchive ar(bytes, sizeof bytes, 0);
    long lNegative = 0, lPositive = 0, lAfterEnd = 5;
    unsigned long uHigh = 0, uAfterEnd = 6;
    ar >> lNegative >> uHigh >> lPositive;
    EXPECT_EQ(lNegative, -1);
    EXPECT_EQ(uHigh, 0x80000000ul);
    EXPECT_EQ(lPositive, 0x04030201l);
    EXPECT_EQ(ar.Tell(), 12);
    ar >> lAfterEnd >> uAfterEnd;
    EXPECT_EQ(lAfterEnd, 5);
    EXPECT_EQ(uAfterEnd, 6ul);
}

TEST(CPDArchive, ColourPairFlagsDescribeTheColoursWritten)
{
    EXPECT_EQ(SearchDefaultClrTable(tagPDColor{1, 2, 3}), 127);
    EXPECT_EQ(SearchDefaultClrTable(tagPDColor{0, 128, 128}), 15);
    CPDMemArchive ar;
    tagPDColor back = {1, 2, 3};
    tagPDColor fore = {4, 5, 6};
    // Bits left from an earlier write of other colours are cleared.
    uint8_t flag = ar.WriteBackandForeColor(back, fore, 0x61);
    EXPECT_EQ(flag, 0x01);
    EXPECT_EQ(ar.GetArchiveSize(), 6u);
}

TEST(CPDFileArchive, OpenModesAndSizes)
{
    const std::string path = OXTestHome() + "/file_archive.bin";
    const std::wstring wide = WidePath(path);
    {
        CPDFileArchive ar;
        EXPECT_EQ(ar.GetArchiveType(), PD_ARCHIVE_FILE);
        // No file: the size of a failed seek, and nothing moves.
        EXPECT_EQ(ar.GetArchiveSize(), 0xFFFFFFFFu);
        unsigned char b[4] = {1, 2, 3, 4};
        EXPECT_EQ(ar.Read(b, 4), 0u);
        EXPECT_EQ(ar.Write(b, 4), 0u);
        ASSERT_TRUE(ar.OpenFile(wide.c_str(), 1, 3));
        EXPECT_FALSE(ar.OpenFile(L"/nonexistent/elsewhere", 1, 3));
        ar << 0x01020304u << static_cast<uint16_t>(0xAABB);
        ar.Seek(PDSEEK_BEGIN, 2);
        EXPECT_EQ(ar.GetArchiveSize(), 6u);
        EXPECT_EQ(ar.Tell(), 2);
        EXPECT_EQ(ar.Seek(static_cast<CPDSeekType>(3), 1), 0);
        EXPECT_EQ(ar.Tell(), 2);
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(OXTestHex(OXTestReadFile(path).data(), 6), "04030201bbaa");
    {
        CPDFileArchive ar;
        ASSERT_TRUE(ar.OpenFile(wide.c_str(), 3, 1));
        EXPECT_EQ(ar.Write(reinterpret_cast<const unsigned char*>("x"), 1), 0u);
        uint32_t v = 0;
        ar >> v;
        EXPECT_EQ(v, 0x01020304u);
    }
    {
        CPDFileArchive ar;
        ASSERT_TRUE(ar.OpenFile(wide.c_str(), 5, 3));
        EXPECT_EQ(ar.GetArchiveSize(), 0u);
    }
    {
        const std::string readOnly = OXTestHome() + "/created_read_only.bin";
        CPDFileArchive ar;
        ASSERT_TRUE(ar.OpenFile(WidePath(readOnly).c_str(), 2, 1));
        ASSERT_EQ(stat(readOnly.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0400u);
        ar << 5u;
        EXPECT_TRUE(ar.Truncate());
        EXPECT_EQ(ar.GetArchiveSize(), 0u);
        // Empty already: cut again all the same.
        EXPECT_TRUE(ar.Truncate());
        EXPECT_EQ(ar.GetArchiveSize(), 0u);
        ar.Close();
        EXPECT_EQ(ar.GetArchiveSize(), 0xFFFFFFFFu);
        unsigned char b[4] = {};
        EXPECT_EQ(ar.Read(b, 4), 0u);
        EXPECT_EQ(ar.Write(b, 4), 0u);
        // An empty file opened for reading only cannot be cut.
        ASSERT_TRUE(ar.OpenFile(WidePath(readOnly).c_str(), 3, 1));
        EXPECT_EQ(ar.GetArchiveSize(), 0u);
        EXPECT_FALSE(ar.Truncate());
    }
    CPDFileArchive missing;
    EXPECT_FALSE(missing.OpenFile(WidePath(OXTestHome() + "/missing.bin").c_str(), 3, 1));
    // No name opens nothing, whatever the mode would create.
    for (const wchar_t* name : {static_cast<const wchar_t*>(nullptr), L""}) {
        CPDFileArchive none;
        EXPECT_FALSE(none.OpenFile(name, 1, 3));
        EXPECT_EQ(none.GetArchiveSize(), 0xFFFFFFFFu) << "still closed";
    }
}

// Counts of any size move forward, in steps when one signed 32-bit move
// does not reach; a count past the end stops there.
TEST(CPDFileArchive, PassOverGoesForwardPastTwoGigabytes)
{
    const std::string path = OXTestHome() + "/sparse.bin";
    constexpr off_t kFileSize = off_t(3) << 30;
    CPDFileArchive ar;
    ASSERT_TRUE(OpenSparseFile(ar, path, kFileSize));
    struct Case {
        const char* name;
        uint64_t n;
        uint32_t nAfter;
    } const kCases[] = {
        {"nothing", 0, 8},
        {"past 2 GiB", 0xA0000000u, 8 + 0xA0000000u},
        {"to the end", uint64_t(kFileSize) - 8, uint32_t(kFileSize)},
        {"past the end", uint64_t(1) << 32, uint32_t(kFileSize)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ar.Seek(PDSEEK_BEGIN, 8);
        ar.PassOver(c.n);
        EXPECT_EQ(static_cast<uint32_t>(ar.Tell()), c.nAfter);
    }
    ar.Close();
    std::remove(path.c_str());
}

TEST(CPDFileArchive, ChildProcessesDoNotHoldTheFile)
{
    const std::string path = OXTestHome() + "/inherited.bin";
    CPDFileArchive ar;
    ASSERT_TRUE(ar.OpenFile(WidePath(path).c_str(), 1, 3));
    std::string listing;
    ASSERT_EQ(OXTestRun("ls -l /proc/self/fd/", &listing), 0);
    EXPECT_EQ(listing.find(path), std::string::npos) << listing;
}

// Two archives over one file, each with its buffer: what one writes the
// other reads, also where it had read the old bytes before, and the file's
// size by name counts what is still buffered. Blocks larger than the buffer
// pass by it, and bytes that land past the end leave a hole of zeros.
TEST(CPDFileArchive, ArchivesOverOneFileSeeEachOthersBytes)
{
    const std::string path = OXTestHome() + "/shared_file.bin";
    const std::wstring wide = WidePath(path);
    CPDFileArchive writer;
    ASSERT_TRUE(writer.OpenFile(wide.c_str(), 1, 3));
    ASSERT_TRUE(writer.Truncate());
    for (uint32_t i = 0; i < 1000; ++i)
        writer << i;
    CPDFileArchive reader;
    ASSERT_TRUE(reader.OpenFile(wide.c_str(), 3, 1));
    EXPECT_EQ(reader.GetArchiveSize(), 4000u);
    uint32_t v = 0;
    reader.Seek(PDSEEK_BEGIN, 400);
    reader >> v;
    EXPECT_EQ(v, 100u);

    // The reader holds those bytes now; the writer changes them and appends.
    writer.Seek(PDSEEK_BEGIN, 400);
    writer << 0xCAFEF00Du;
    writer.Seek(PDSEEK_END, 0);
    writer << 0x12345678u;
    reader.Seek(PDSEEK_BEGIN, 400);
    reader >> v;
    EXPECT_EQ(v, 0xCAFEF00Du);
    EXPECT_EQ(reader.GetArchiveSize(), 4004u);
    reader.Seek(PDSEEK_END, -4);
    reader >> v;
    EXPECT_EQ(v, 0x12345678u);

    // A block larger than the buffer, written past the end.
    std::vector<unsigned char> big(200000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<unsigned char>(i * 7);
    EXPECT_EQ(writer.Seek(PDSEEK_BEGIN, 5000), 5000);
    EXPECT_EQ(writer.Write(big.data(), DWORD(big.size())), big.size());
    writer << static_cast<uint8_t>(0xEE);
    struct stat st;
    CPDFileArchive::FlushAll();
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 205001);
    std::vector<unsigned char> back(big.size() + 1001);
    reader.Seek(PDSEEK_BEGIN, 4000);
    ASSERT_EQ(reader.Read(back.data(), DWORD(back.size())), back.size());
    EXPECT_EQ(std::vector<unsigned char>(back.begin() + 4, back.begin() + 1000), std::vector<unsigned char>(996, 0));
    EXPECT_TRUE(std::equal(big.begin(), big.end(), back.begin() + 1000));
    EXPECT_EQ(back.back(), 0xEE);
    EXPECT_EQ(reader.Read(back.data(), 1), 0u);
    EXPECT_TRUE(writer.Flush());

    // Truncation through another archive cuts what the writer still held.
    writer.Seek(PDSEEK_BEGIN, 0);
    writer << 1u;
    CPDFileArchive cutter;
    ASSERT_TRUE(cutter.OpenFile(wide.c_str(), 1, 3));
    EXPECT_TRUE(cutter.Truncate());
    EXPECT_EQ(writer.GetArchiveSize(), 0u);
    EXPECT_EQ(reader.GetArchiveSize(), 0u);
    writer.Close();
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

// Bytes the file refuses show in Flush, and a read-only archive takes no
// bytes at all.
TEST(CPDFileArchive, RefusedBytesAreReported)
{
    CPDFileArchive full;
    ASSERT_TRUE(full.OpenFile(L"/dev/full", 1, 3));
    full << 7u;
    EXPECT_FALSE(full.Flush());
    EXPECT_FALSE(full.Flush());
    // Closing says so too, also when the bytes were never flushed before.
    EXPECT_FALSE(full.Close());
    EXPECT_TRUE(full.Close());
    ASSERT_TRUE(full.OpenFile(L"/dev/full", 1, 3));
    full << 7u;
    EXPECT_FALSE(full.Close());
    ASSERT_TRUE(full.OpenFile(L"/dev/full", 1, 3));
    EXPECT_TRUE(full.Close());

    const std::string path = OXTestHome() + "/read_only.bin";
    ASSERT_TRUE(OXTestWriteFile(path, "abcd", 4));
    CPDFileArchive ro;
    ASSERT_TRUE(ro.OpenFile(WidePath(path).c_str(), 3, 1));
    EXPECT_EQ(ro.Write(reinterpret_cast<const unsigned char*>("xy"), 2), 0u);
    EXPECT_TRUE(ro.Flush());
    EXPECT_EQ(ro.Seek(PDSEEK_CUR, -1), -1);
    EXPECT_EQ(ro.Tell(), 0);
}

// Every write an archive takes short of its length is counted, in memory
// and in files, through Write and through the field operators; empty writes
// and writes taken whole are not.
TEST(CPDArchive, WritesTakenShortAreCounted)
{
    const unsigned char ab[4] = {1, 2, 3, 4};
    CPDMemArchive mem;
    CPDFileArchive full, ro;
    ASSERT_TRUE(full.OpenFile(L"/dev/full", 1, 3));
    const std::string path = OXTestHome() + "/counted.bin";
    ASSERT_TRUE(OXTestWriteFile(path, "abcd", 4));
    ASSERT_TRUE(ro.OpenFile(WidePath(path).c_str(), 3, 1));
    struct Case {
        const char* name;
        CPDArchive& ar;
        const unsigned char* p;
        DWORD n;
        uint64_t nCounted;
    } const kCases[] = {
        {"memory, whole", mem, ab, 4, 0},
        {"memory, empty", mem, ab, 0, 0},
        {"memory, no bytes given", mem, nullptr, 4, 1},
        {"memory, past the largest block", mem, ab, 0x80000000u, 1},
        {"full file", full, ab, 4, 1},
        {"read-only file", ro, ab, 2, 1},
        {"read-only file, empty", ro, ab, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const uint64_t n = c.ar.RefusedWrites();
        c.ar.Write(c.p, c.n);
        EXPECT_EQ(c.ar.RefusedWrites() - n, c.nCounted);
    }
    const uint64_t n = full.RefusedWrites();
    full << 7u << uint8_t(1);
    EXPECT_EQ(full.RefusedWrites() - n, 2u);
    mem << 7u;
    EXPECT_EQ(mem.RefusedWrites(), 2u);
}

// Bytes the file refuses past its size limit are refused at the Write that
// writes them, and Flush and Close still fail after a read far away, another
// archive on the file or a flush of every archive; the file keeps the bytes
// below the limit.
TEST(CPDFileArchive, WriteBackRefusedAtTheSizeLimitIsReported)
{
    const std::string path = OXTestHome() + "/size_limit.bin";
    static constexpr uint32_t kLimit = 4096;
    constexpr uint32_t kWords = 2 * kLimit / 4;
    struct Case {
        const char* name;
        void (*pfBefore)(CPDFileArchive& ar, const std::wstring& wide);
    } const kCases[] = {
        {"closed", [](CPDFileArchive&, const std::wstring&) {}},
        {"read far away",
         [](CPDFileArchive& ar, const std::wstring&) {
             unsigned char b = 0;
             ar.Seek(PDSEEK_BEGIN, 64 * 1024 * 1024);
             EXPECT_EQ(ar.Read(&b, 1), 0u);
         }},
        {"read by another archive",
         [](CPDFileArchive&, const std::wstring& wide) {
             CPDFileArchive other;
             ASSERT_TRUE(other.OpenFile(wide.c_str(), 3, 1));
             EXPECT_EQ(other.GetArchiveSize(), kLimit);
             EXPECT_TRUE(other.Close());
         }},
        {"all flushed", [](CPDFileArchive&, const std::wstring&) { CPDFileArchive::FlushAll(); }},
    };
    std::vector<unsigned char> expected;
    for (uint32_t i = 0; i < kLimit / 4; ++i)
        expected.insert(expected.end(), {uint8_t(i), uint8_t(i >> 8), 0, 0});
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::wstring wide = WidePath(path);
        bool bFlushed = true, bClosed = true;
        {
            CPDFileArchive ar;
            ASSERT_TRUE(ar.OpenFile(wide.c_str(), 1, 3));
            ASSERT_TRUE(ar.Truncate());
            FileSizeLimit limit(kLimit);
            uint32_t nTaken = 0;
            for (uint32_t i = 0; i < kWords; ++i) {
                const unsigned char b[4] = {uint8_t(i), uint8_t(i >> 8), 0, 0};
                const DWORD n = ar.Write(b, 4);
                EXPECT_EQ(n, i < kLimit / 4 ? 4u : 0u) << i;
                nTaken += n;
            }
            EXPECT_EQ(nTaken, kLimit);
            c.pfBefore(ar, wide);
            bFlushed = ar.Flush();
            bClosed = ar.Close();
        }
        EXPECT_FALSE(bFlushed);
        EXPECT_FALSE(bClosed);
        EXPECT_EQ(OXTestReadFile(path), std::vector<uint8_t>(expected.begin(), expected.end()));
    }

    // A large block: Write tells how much of it the file took.
    std::vector<unsigned char> big(5 * 1024 * 1024, 0x5A);
    CPDFileArchive ar;
    ASSERT_TRUE(ar.OpenFile(WidePath(path).c_str(), 1, 3));
    ASSERT_TRUE(ar.Truncate());
    {
        FileSizeLimit limit(kLimit);
        EXPECT_EQ(ar.Write(big.data(), DWORD(big.size())), kLimit);
        EXPECT_FALSE(ar.Close());
    }
    EXPECT_EQ(OXTestReadFile(path), std::vector<uint8_t>(kLimit, 0x5A));
}

// The read and write system calls of the process and the bytes they moved,
// as the kernel counts them.
struct IoCounts {
    long long nReads = 0, nWrites = 0, nReadBytes = 0, nWrittenBytes = 0;
};

IoCounts ProcessIo()
{
    IoCounts c;
    std::ifstream in("/proc/self/io");
    std::string key;
    long long v = 0;
    while (in >> key >> v) {
        if (key == "syscr:")
            c.nReads = v;
        else if (key == "syscw:")
            c.nWrites = v;
        else if (key == "rchar:")
            c.nReadBytes = v;
        else if (key == "wchar:")
            c.nWrittenBytes = v;
    }
    return c;
}

std::vector<unsigned char> Counting(uint32_t nWords)
{
    std::vector<unsigned char> b(size_t(nWords) * 4);
    for (uint32_t i = 0; i < nWords; ++i)
        std::memcpy(&b[size_t(i) * 4], &i, 4);
    return b;
}

uint32_t WordAt(CPDArchive& ar, int32_t nAt)
{
    uint32_t v = 0xFFFFFFFFu;
    ar.Seek(PDSEEK_BEGIN, nAt);
    ar >> v;
    return v;
}

// An archive that goes back and forth between two parts of a file (page
// headers and the records they point at) reads from the file at once each
// field it is asked for, and nothing more, however near or far the parts.
TEST(CPDFileArchive, GoingBackAndForthReadsEachByteOnce)
{
    const std::string path = OXTestHome() + "/back_and_forth.bin";
    const std::vector<unsigned char> words = Counting(2 * 1024 * 1024);  // 8 MiB
    ASSERT_TRUE(OXTestWriteFile(path, words.data(), words.size()));
    struct Case {
        const char* name;
        int32_t nFirst, nSecond;
    } const kCases[] = {
        {"forwards", 0, 200000},
        {"backwards", 400000, 150000},
        {"far apart", 0, 6000000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDFileArchive ar;
        ASSERT_TRUE(ar.OpenFile(WidePath(path).c_str(), 3, 1));
        const IoCounts before = ProcessIo();
        bool bRight = true;
        for (int32_t k = 0; k < 2000; ++k) {
            const int32_t a = c.nFirst + 4 * k, b = c.nSecond + 4 * k;
            bRight = bRight && WordAt(ar, a) == uint32_t(a / 4) && WordAt(ar, b) == uint32_t(b / 4);
        }
        const IoCounts after = ProcessIo();
        EXPECT_TRUE(bRight);
        EXPECT_GE(after.nReads - before.nReads, 4000);
        // Besides the fields, only what reading the counts themselves took.
        EXPECT_GE(after.nReadBytes - before.nReadBytes, 4 * 4000);
        EXPECT_LT(after.nReadBytes - before.nReadBytes, 4 * 4000 + 4096);
    }
}

// A header patched after every record appended (a page table after its
// pages) reaches the file at each patch, every byte written once; bytes
// changed far apart, with reads between, land where they belong.
TEST(CPDFileArchive, PatchedHeadersAreWrittenOnce)
{
    const std::string path = OXTestHome() + "/patched.bin";
    std::vector<unsigned char> expected(16, 0);
    {
        CPDFileArchive ar;
        ASSERT_TRUE(ar.OpenFile(WidePath(path).c_str(), 1, 3));
        ASSERT_TRUE(ar.Truncate());
        const IoCounts before = ProcessIo();
        ar.Write(expected.data(), 16);
        std::vector<unsigned char> record(100);
        for (uint32_t n = 1; n <= 500; ++n) {
            std::fill(record.begin(), record.end(), static_cast<unsigned char>(n));
            ar.Seek(PDSEEK_END, 0);
            ar.Write(record.data(), DWORD(record.size()));
            expected.insert(expected.end(), record.begin(), record.end());
            ar.Seek(PDSEEK_BEGIN, 4);
            ar << n;
            std::memcpy(&expected[4], &n, 4);
        }
        const IoCounts after = ProcessIo();
        EXPECT_GE(after.nWrites - before.nWrites, 1 + 2 * 500);
        EXPECT_EQ(after.nWrittenBytes - before.nWrittenBytes, 16 + 104 * 500);
        // What each patch wrote is in the file before the archive closes.
        EXPECT_EQ(OXTestReadFile(path), std::vector<uint8_t>(expected.begin(), expected.end()));
        EXPECT_TRUE(ar.Flush());
    }
    EXPECT_EQ(OXTestReadFile(path), std::vector<uint8_t>(expected.begin(), expected.end()));

    // Writes late in the file, then early, with reads between.
    const std::vector<unsigned char> words = Counting(100000);
    ASSERT_TRUE(OXTestWriteFile(path, words.data(), words.size()));
    {
        CPDFileArchive ar;
        ASSERT_TRUE(ar.OpenFile(WidePath(path).c_str(), 1, 3));
        EXPECT_EQ(WordAt(ar, 300000), 75000u);
        ar.Seek(PDSEEK_BEGIN, 300004);
        ar << 0xCAFEF00Du;
        EXPECT_EQ(WordAt(ar, 100000), 25000u);
        ar.Seek(PDSEEK_BEGIN, 100004);
        ar << 0x0BADF00Du;
        EXPECT_EQ(WordAt(ar, 300004), 0xCAFEF00Du);
        EXPECT_EQ(WordAt(ar, 399996), 99999u);
    }
    std::vector<uint8_t> changed(words.begin(), words.end());
    const uint32_t a = 0xCAFEF00Du, b = 0x0BADF00Du;
    std::memcpy(&changed[300004], &a, 4);
    std::memcpy(&changed[100004], &b, 4);
    EXPECT_EQ(OXTestReadFile(path), changed);
}

}  // namespace
