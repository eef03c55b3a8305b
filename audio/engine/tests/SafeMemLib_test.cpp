// Bounds-checked memory functions: results, zeroing and handler calls, and
// the primitives against the C library's memmove and memset.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audio/engine/SafeMemLib.h"

namespace {

// One handler call. The message is copied into a string, so an entry doesn't depend on the
// lifetime of the pointer passed in.
struct Violation
{
    std::string msg;
    int32_t error;
};

// Global because the handler is a plain function without a context argument of the test's own;
// SetUp empties it before each fixture test.
std::vector<Violation> g_seen;

void Record(const char* msg, void* /*ptr*/, int32_t error)
{
    // A null message is stored as an empty string, since building a std::string from null is
    // undefined.
    g_seen.push_back({msg ? msg : "", error});
}

// Installs Record for the length of a test and puts the previous handler back afterwards, even
// when the test itself swapped handlers, so that no later test inherits it.
class SafeMemLib : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_seen.clear();
        m_prev = safe_lib_set_constraint_handler(Record);
    }
    void TearDown() override { safe_lib_set_constraint_handler(m_prev); }

    constraint_handler_t m_prev = nullptr;
};

}  // namespace

// Each call offers at most 10 usable bytes of the 16 in d, which leaves d[10] as a guard against
// writing or clearing too far.
TEST_F(SafeMemLib, CopyChecksInOrderAndZeroesAfterTheSizeChecks)
{
    uint8_t d[16];
    uint8_t s[16];
    for (int i = 0; i < 16; ++i)
        s[i] = static_cast<uint8_t>('a' + i);
    struct Case
    {
        const char* name;
        int dOff;
        uint32_t dmax;
        int sOff;  // -1: null source, -2: source inside d
        uint32_t smax;
        int32_t rv;
        const char* msg;
        bool zeroed;  // the dmax bytes of d are cleared
    } const kCases[] = {
        {"fits", 0, 10, 0, 10, 0, nullptr, false},
        {"one more than dmax", 0, 10, 0, 11, ESLEMAX, "memcpy_s: smax exceeds dmax", true},
        {"smax negative as signed", 0, 10, 0, 0x80000000u, ESLEMAX, "memcpy_s: smax exceeds dmax", true},
        {"zero smax", 0, 10, 0, 0, ESZEROL, "memcpy_s: smax is 0", true},
        {"null source", 0, 10, -1, 4, ESNULLP, "memcpy_s: src is NULL", true},
        {"zero dmax", 0, 0, 0, 4, ESZEROL, "memcpy_s: dmax is 0", false},
        {"dmax of 2^28", 0, RSIZE_MAX_MEM + 1, 0, 4, ESLEMAX, "memcpy_s: dmax exceeds max", false},
        {"source inside the destination", 0, 10, -2, 4, ESOVRLP, "memcpy_s: overlap undefined", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_seen.clear();
        // The 0xAA fill tells cleared bytes from untouched ones in every case.
        std::memset(d, 0xAA, sizeof(d));
        const void* src = c.sOff == -1 ? nullptr : (c.sOff == -2 ? d + 2 : s + c.sOff);
        EXPECT_EQ(memcpy_s(d + c.dOff, c.dmax, src, c.smax), c.rv);
        if (c.msg) {
            // Stops the test here if the count is wrong, because the next lines index the first
            // entry.
            ASSERT_EQ(g_seen.size(), 1u);
            EXPECT_EQ(g_seen[0].msg, c.msg);
            EXPECT_EQ(g_seen[0].error, c.rv);
        } else {
            EXPECT_TRUE(g_seen.empty());
        }
        if (c.rv == 0) {
            EXPECT_EQ(std::memcmp(d, s, c.smax), 0);
        } else {
            const uint8_t expect = c.zeroed ? 0 : 0xAA;
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(d[i], expect) << i;
        }
        EXPECT_EQ(d[10], 0xAA);
    }

    g_seen.clear();
    EXPECT_EQ(memcpy_s(nullptr, 10, s, 4), ESNULLP);
    // Here the source starts below the destination: its bytes 0 to 3 run into d + 2, so overlap is
    // caught from this side too.
    EXPECT_EQ(memcpy_s(d + 2, 8, d, 4), ESOVRLP);
    // Copying a buffer onto itself is accepted and not reported as overlap, which is why only two
    // entries are expected.
    EXPECT_EQ(memcpy_s(d, 10, d, 10), 0);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].msg, "memcpy_s: dest is NULL");
}

TEST_F(SafeMemLib, FillAndLength)
{
    uint8_t d[8];
    std::memset(d, 0xAA, sizeof(d));
    // The three refused fills leave the destination alone, unlike a failed memcpy_s that has a
    // valid dmax.
    EXPECT_EQ(memset_s(d, 0, 7), ESZEROL);
    EXPECT_EQ(memset_s(nullptr, 4, 7), ESNULLP);
    EXPECT_EQ(memset_s(d, RSIZE_MAX_MEM + 1, 0), ESLEMAX);
    EXPECT_EQ(d[0], 0xAA);
    // Filling bytes 1 to 6 keeps d[0] and d[7] as guards on both sides.
    EXPECT_EQ(memset_s(d + 1, 6, 7), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 8), std::string("\xAA\7\7\7\7\7\7\xAA", 8));
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].msg, "memset_s: len is 0");
    EXPECT_EQ(g_seen[1].msg, "memset_s: dest is null");
    EXPECT_EQ(g_seen[2].msg, "memset_s: len exceeds max");

    g_seen.clear();
    // The result is capped at the limit: 2 for a three-letter string, with no terminator reached.
    EXPECT_EQ(strnlen_s("abc", 2), 2u);
    EXPECT_EQ(strnlen_s("abc", 1024), 3u);
    // Null and a zero limit both return 0, but only the zero limit calls the handler.
    EXPECT_EQ(strnlen_s(nullptr, 5), 0u);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(strnlen_s("abc", 0), 0u);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].msg, "strnlen_s: dmax is 0");
    EXPECT_EQ(g_seen[0].error, ESZEROL);
}

TEST_F(SafeMemLib, HandlerSwapsReturnThePreviousOne)
{
    // Passing null selects the default handler, as the value returned by the next swap shows.
    EXPECT_EQ(safe_lib_set_constraint_handler(nullptr), &Record);
    EXPECT_EQ(safe_lib_set_constraint_handler(safe_lib_ignore_handler), &safe_lib_default_constraint_handler);
    // The ignoring handler drops this call, so "direct" is the only entry recorded at the end.
    invoke_safe_lib_constraint_handler("x", nullptr, 1);
    EXPECT_EQ(safe_lib_set_constraint_handler(Record), &safe_lib_ignore_handler);
    invoke_safe_lib_constraint_handler("direct", nullptr, 9);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].msg, "direct");
}

TEST(SafeMemPrimitives, MovesMatchMemmoveForEveryOverlapAndAlignment)
{
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<uint8_t> base(256);
    for (uint8_t& b : base)
        b = static_cast<uint8_t>(rng());
    // The offsets pair every start alignment modulo 8 and both directions. From 0 to 3 with 16
    // bytes, source 64-79 and destination 67-82 share 67-79, so a plain ascending copy would
    // overwrite source bytes before reading them.
    for (int from = 0; from < 8; ++from) {
        for (int to = 0; to < 8; ++to) {
            for (uint32_t len : {0u, 1u, 3u, 4u, 15u, 16u, 17u, 63u, 100u}) {
                SCOPED_TRACE(std::to_string(from) + "->" + std::to_string(to) + " len " + std::to_string(len));
                // Overlapping within one area, both directions.
                std::vector<uint8_t> got = base;
                std::vector<uint8_t> want = base;
                mem_prim_move(got.data() + 64 + to, got.data() + 64 + from, len);
                std::memmove(want.data() + 64 + to, want.data() + 64 + from, len);
                // Comparing the whole 256 bytes also catches writes outside the moved range.
                EXPECT_EQ(got, want);
                got = base;
                mem_prim_move8(got.data() + 64 + to, got.data() + 64 + from, len);
                EXPECT_EQ(got, want);
            }
        }
    }
}

// Counts are in elements, not bytes, hence the sizeof factor for memmove only. A shift of 3 with
// 16 elements moves 20-35 onto 23-38, and -3 moves them onto 17-32.
TEST(SafeMemPrimitives, WideMovesCopyExactlyTheirCountBothWays)
{
    for (uint32_t count : {16u, 17u, 20u}) {
        for (int shift : {-3, 3}) {
            SCOPED_TRACE(std::to_string(count) + " shift " + std::to_string(shift));
            std::vector<uint16_t> a(64), b(64);
            std::vector<uint32_t> c(64), e(64);
            for (int i = 0; i < 64; ++i) {
                a[i] = b[i] = static_cast<uint16_t>(i * 7 + 1);
                c[i] = e[i] = static_cast<uint32_t>(i * 1000003u);
            }
            mem_prim_move16(a.data() + 20 + shift, a.data() + 20, count);
            std::memmove(b.data() + 20 + shift, b.data() + 20, count * sizeof(uint16_t));
            EXPECT_EQ(a, b);
            mem_prim_move32(c.data() + 20 + shift, c.data() + 20, count);
            std::memmove(e.data() + 20 + shift, e.data() + 20, count * sizeof(uint32_t));
            EXPECT_EQ(c, e);
        }
    }
}

TEST(SafeMemPrimitives, FillsMatchMemsetAtEveryAlignment)
{
    for (int off = 0; off < 4; ++off) {
        for (uint32_t len : {0u, 1u, 5u, 8u, 33u}) {
            std::vector<uint8_t> got(48, 1), want(48, 1);
            // The length comes before the value here, the reverse of memset.
            mem_prim_set(got.data() + off, len, 0xC3);
            std::memset(want.data() + off, 0xC3, len);
            EXPECT_EQ(got, want) << off << " " << len;
        }
    }
    uint16_t w[5] = {};
    // Three elements from w + 1 fill w[1] to w[3]; w[0] and w[4] must stay 0, which a byte count
    // or an extra step would break.
    mem_prim_set16(w + 1, 3, 0xBEEF);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[3], 0xBEEF);
    EXPECT_EQ(w[4], 0);
    uint32_t q[4] = {};
    mem_prim_set32(q, 3, 0x01020304u);
    EXPECT_EQ(q[2], 0x01020304u);
    EXPECT_EQ(q[3], 0u);
}
