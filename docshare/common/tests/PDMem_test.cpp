// The module heap's limits and the variant and blob functions' ownership.
#include "docshare/common/pdcommon/PDMem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Requests of 2^31 bytes and up must come back null from all three allocating calls, a realloc
// that starts from null included. The calls that free and zero a null pointer carry no assertion:
// the test fails there only by crashing.
TEST(PDHeap, RefusesTwoGibibytesAndMore)
{
    EXPECT_EQ(PDAllocMem(0x80000000u), nullptr);
    EXPECT_EQ(PDAllocMem0(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(PDReallocMem(nullptr, 0x80000000u), nullptr);
    PDFreeMem(nullptr);
    PDZeroMem(nullptr, 64);

    auto* p = static_cast<unsigned char*>(PDAllocMem0(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p[i], 0);
    // The old pointer is overwritten by the result, so from here on only the new one may be freed.
    p = static_cast<unsigned char*>(PDReallocMem(p, 128));
    ASSERT_NE(p, nullptr);
    PDFreeMem(p);
}

// A wide block's size is refused where its bytes would pass the heap's
// bound, before a 32-bit size could wrap to a small block that the
// conversion then overruns (n + 1 = 2^30 characters wrapped to 0 bytes).
TEST(PDHeap, WideBlockSizesRefusedPastTheBound)
{
    struct Case {
        const char* name;
        // The count is 64 bits wide so that 0x100000001 arrives whole; cut to 32 bits it would
        // read as 1 and pass. With a 4-byte wchar_t the largest accepted count is 0x1FFFFFFF,
        // giving 0x7FFFFFFC bytes, and one more character makes 0x80000000.
        uint64_t nChars;
        bool bOk;
        DWORD dwBytes;
    } const kCases[] = {
        {"none", 0, true, 0},
        {"one", 1, true, sizeof(wchar_t)},
        {"the largest block", 0x7FFFFFFF / sizeof(wchar_t), true, 0x7FFFFFFF / sizeof(wchar_t) * sizeof(wchar_t)},
        {"one past it", 0x7FFFFFFF / sizeof(wchar_t) + 1, false, 0},
        {"wraps to 0 in 32 bits", 0x40000000, false, 0},
        {"2^30 - 1", 0x3FFFFFFF, false, 0},
        {"past 32 bits", 0x100000001ull, false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The fill pattern shows that a refused size leaves the output as it was, rather than
        // setting it to 0.
        DWORD dwBytes = 0xA5A5A5A5u;
        EXPECT_EQ(c.bOk, PDWideBlockBytes(c.nChars, &dwBytes));
        EXPECT_EQ(c.bOk ? c.dwBytes : 0xA5A5A5A5u, dwBytes);
    }
    EXPECT_FALSE(PDWideBlockBytes(1, nullptr));
}

TEST(PDStrings, AssignAndCloneCopyWithTerminator)
{
    // The length leaves out the terminator: 3 of the 5 characters give len 3 and a block holding
    // "hel" plus its zero byte.
    tagPDStrA a = assignPDStringA("hello", 3);
    ASSERT_EQ(a.len, 3);
    EXPECT_STREQ(a.pszVal, "hel");
    tagPDStrA copy = clonePDStrinA(a);
    EXPECT_NE(copy.pszVal, a.pszVal);
    EXPECT_STREQ(copy.pszVal, "hel");
    PDFreeMem(a.pszVal);
    PDFreeMem(copy.pszVal);

    // Each of these inputs must give length 0 with a null pointer, so no entry has a block to
    // free.
    struct Empty {
        const char* name;
        tagPDStrA str;
    } const kEmpty[] = {
        {"n = 0", assignPDStringA("hello", 0)},
        {"null text", assignPDStringA(nullptr, 4)},
        {"clone of length 0", clonePDStrinA(tagPDStrA{0, const_cast<char*>("x")})},
        {"clone of null", clonePDStrinA(tagPDStrA{4, nullptr})},
        {"negative n", assignPDStringA("hello", -1)},
        {"clone of a negative length", clonePDStrinA(tagPDStrA{-2, const_cast<char*>("x")})},
    };
    for (const auto& c : kEmpty) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.str.len, 0);
        EXPECT_EQ(c.str.pszVal, nullptr);
    }

    // Lengths count 16-bit units, not characters: the last two units are a surrogate pair, so
    // three characters make len 4. The terminator then sits at index 4, outside the length.
    uint16_t units[] = {0x68, 0x20AC, 0xD83D, 0xDE00};
    tagPDStrW w = clonePDStringW(tagPDStrW{4, units});
    ASSERT_EQ(w.len, 4);
    EXPECT_EQ(std::memcmp(w.puszVal, units, sizeof(units)), 0);
    EXPECT_EQ(w.puszVal[4], 0);
    PDFreeMem(w.puszVal);
    const tagPDStrW negative = clonePDStringW(tagPDStrW{-1, units});
    EXPECT_EQ(negative.len, 0);
    EXPECT_EQ(negative.puszVal, nullptr);
}

TEST(PDVariant, CopyGivesOwnedDataItsOwnBlock)
{
    static char text[] = "text";
    static uint16_t units[] = {0x41, 0x42};
    static unsigned char blob[] = {1, 2, 3};
    static unsigned char custom[] = {9, 8};

    // Every entry is initialised first, then given a block from the module heap, because
    // PDVariantClear is later run on each one.
    tagPDVariantEx kinds[6];
    for (auto& v : kinds)
        PDVariantInit(v);
    kinds[0].type = PD_VAR_TYPE_STRING;
    kinds[0].straVal = assignPDStringA(text, 4);
    kinds[1].type = PD_VAR_TYPE_USTRING;
    kinds[1].struVal = clonePDStringW(tagPDStrW{2, units});
    kinds[2].type = PD_VAR_TYPE_VD_DATA;
    PDVdDataCopy(kinds[2].vdVal, tagPDVdData{3, blob});
    kinds[3].type = PD_VAR_TYPE_CUSTOM;
    kinds[3].custVal.Type = 5;
    kinds[3].custVal.len = 2;
    kinds[3].custVal.val = PDAllocMem(2);
    std::memcpy(kinds[3].custVal.val, custom, 2);
    // A custom value that says it holds no bytes while it carries a block: the
    // copy must not share that block.
    for (int i : {4, 5}) {
        kinds[i].type = PD_VAR_TYPE_CUSTOM;
        kinds[i].custVal.len = i == 4 ? 0 : -1;
        kinds[i].custVal.val = PDAllocMem(2);
    }

    for (auto& src : kinds) {
        SCOPED_TRACE(src.type);
        tagPDVariantEx dest;
        PDVariantInit(dest);
        ASSERT_TRUE(PDVariantCopy(dest, src));
        EXPECT_EQ(dest.type, src.type);
        // For lengths 0 and -1 the copy still succeeds, but the destination must hold null
        // although the source holds a block.
        if (src.type == PD_VAR_TYPE_CUSTOM && src.custVal.len <= 0) {
            EXPECT_EQ(dest.custVal.val, nullptr);
        }
        // Clearing both proves each owns a block of its own (no double free).
        PDVariantClear(src);
        PDVariantClear(dest);
        EXPECT_EQ(dest.type, PD_VAR_TYPE_EMPTY);
    }

    // Onto itself: a fresh block with the same bytes, the old one untouched.
    tagPDVariantEx same[2];
    for (auto& v : same)
        PDVariantInit(v);
    same[0].type = PD_VAR_TYPE_STRING;
    same[0].straVal = assignPDStringA("abc", 3);
    same[1].type = PD_VAR_TYPE_CUSTOM;
    same[1].custVal.len = 2;
    same[1].custVal.val = PDAllocMem(2);
    std::memcpy(same[1].custVal.val, custom, 2);
    for (auto& v : same) {
        SCOPED_TRACE(v.type);
        // The old pointer has to be saved before the call, since copying a variant onto itself
        // replaces the field without freeing what it pointed to.
        void* pOld = v.type == PD_VAR_TYPE_STRING ? static_cast<void*>(v.straVal.pszVal) : v.custVal.val;
        EXPECT_TRUE(PDVariantCopy(v, v));
        void* pNew = v.type == PD_VAR_TYPE_STRING ? static_cast<void*>(v.straVal.pszVal) : v.custVal.val;
        ASSERT_NE(pNew, nullptr);
        EXPECT_NE(pNew, pOld);
        // Four bytes for the string take in the terminator of "abc"; the custom value has just its
        // 2 bytes. The old block is read here, so it can be freed only afterwards.
        EXPECT_EQ(std::memcmp(pNew, pOld, v.type == PD_VAR_TYPE_STRING ? 4 : 2), 0);
        PDFreeMem(pOld);
        PDVariantClear(v);
    }
}

TEST(PDVariant, BlobThatCannotBeCopiedEmptiesTheDestination)
{
    unsigned char byte = 0;
    tagPDVariantEx src;
    PDVariantInit(src);
    src.type = PD_VAR_TYPE_VD_DATA;
    src.vdVal.nSize = 0x80000000u;  // more than the heap hands out
    // This points at a local variable, so src must not be cleared; the refused size also means
    // that the single byte is not read past.
    src.vdVal.pvVal = &byte;
    tagPDVariantEx dest;
    PDVariantInit(dest);
    EXPECT_FALSE(PDVariantCopy(dest, src));
    EXPECT_EQ(dest.type, PD_VAR_TYPE_EMPTY);
    EXPECT_EQ(dest.vdVal.pvVal, nullptr);

    // The destination starts out pointing at a local too: PDVdDataCopy overwrites that pointer
    // without freeing it. Copying an empty blob counts as success, unlike the oversized one above.
    tagPDVdData data = {7, &byte};
    tagPDVdData empty = {0, nullptr};
    EXPECT_TRUE(PDVdDataCopy(data, empty));
    EXPECT_EQ(data.nSize, 0u);
    EXPECT_EQ(data.pvVal, nullptr);
}

TEST(PDVariant, PlainValuesCopyTheirUnionBytes)
{
    tagPDVariantEx src;
    PDVariantInit(src);
    src.type = PD_VAR_TYPE_RECTF;
    src.rtfVal = {1.5f, 2.5f, 3.5f, 4.5f};
    tagPDVariantEx dest;
    PDVariantInit(dest);
    ASSERT_TRUE(PDVariantCopy(dest, src));
    EXPECT_EQ(dest.type, src.type);
    // Comparing the whole abRaw array checks the union's raw bytes, not just the four floats by
    // name. A rectangle owns no block, so neither variant needs clearing.
    EXPECT_EQ(std::memcmp(dest.abRaw, src.abRaw, sizeof(dest.abRaw)), 0);
}

}  // namespace
