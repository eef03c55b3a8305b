// Reed-Solomon erasure code: field arithmetic, coding matrices checked against
// an independent Python computation, recovery from any k of n symbols, limits
// and the model cache.
#include "video/rtp/RsFec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "testing/TestTempFolder.h"
#include "video/platform/tests/MvxTraceRecorder.h"
#include "video/rtp/tests/RsFecTestPeer.h"

namespace {

// Encodes symbols with codes of k data symbols out of n, then checks the parity, the rebuilt data
// and the refusals. EncodeAll turns data into parity, and CheckRecovery drops symbols, decodes and
// compares, so the recovery tests share one path and differ mainly in what they lose. RunReference
// supplies expected matrix rows and parity from a Python process. A model from CreateRsModel is
// handed back through DeleteRsModel, while the cache test gets its models from GetRsModel and has
// to balance RsMapRetain with RsMapRelease.
typedef std::vector<unsigned char> Bytes;

std::string Hex(const unsigned char* p, size_t n)
{
    std::string s;
    // Two hex digits and the NUL that snprintf adds.
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(two, sizeof(two), "%02x", p[i]);
        s += two;
    }
    return s;
}

// One input line for the script: k, n, then the symbols in hex, such as "2 3 0a0b -" for a
// two-byte symbol and an empty one.
struct ReferenceJob
{
    int k, n;
    std::vector<Bytes> symbols;
};

// Output lines of the reference script for all jobs, in order.
std::vector<std::string> RunReference(const std::vector<ReferenceJob>& jobs)
{
    const CTestTempFolder folder("rs_reference_");
    // mkstemp replaces the six X characters in place, so the template must be a writable string.
    std::string path = folder.Path() + "/jobsXXXXXX";
    int fd = mkstemp(&path[0]);
    // Failing to create, write or read the file yields too few lines, not an error code; the
    // caller's check of the line count catches it.
    if (fd < 0)
        return {};
    std::string input;
    for (const ReferenceJob& job : jobs) {
        input += std::to_string(job.k) + " " + std::to_string(job.n);
        // An empty symbol becomes a dash, because an empty field between blanks would vanish and
        // leave fewer than k symbols on the line.
        for (const Bytes& s : job.symbols)
            input += " " + (s.empty() ? std::string("-") : Hex(s.data(), s.size()));
        input += "\n";
    }
    // After a short write the script is not started, so it never works on half the jobs.
    bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(fd);
    std::vector<std::string> lines;
    FILE* pipe = written ? popen((std::string("python3 ") + RS_REFERENCE_SCRIPT + " < " + path).c_str(), "r") : nullptr;
    if (pipe) {
        std::string line;
        int c;
        while ((c = fgetc(pipe)) != EOF) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        pclose(pipe);
    }
    unlink(path.c_str());
    return lines;
}

// The distributions may map the same seed to other values in another standard library, so no test
// here hard-codes results for these symbols.
std::vector<Bytes> RandomSymbols(std::mt19937& rng, int count, int minLen, int maxLen)
{
    std::uniform_int_distribution<int> len(minLen, maxLen), byte(0, 255);
    std::vector<Bytes> symbols(count);
    for (Bytes& s : symbols) {
        s.resize(len(rng));
        for (unsigned char& b : s)
            b = static_cast<unsigned char>(byte(rng));
    }
    return symbols;
}

// The matrix is stored row by row with k columns, the k data rows first. For k = 3 and n = 5,
// parity row 1 starts at (3 + 1) * 3 = 12 and ends the 15 entries.
Bytes ParityRow(rs_param_* p, int row)
{
    const unsigned char* start = p->enc_matrix.get() + (p->k + row) * p->k;
    return Bytes(start, start + p->k);
}

// Encodes the data symbols with their own lengths; returns the parity symbols.
std::vector<Bytes> EncodeAll(rs_param_* p, std::vector<Bytes>& data)
{
    size_t longest = 0;
    for (const Bytes& d : data)
        longest = std::max(longest, d.size());
    std::vector<unsigned char*> src;
    std::vector<int> sizes;
    for (Bytes& d : data) {
        src.push_back(d.data());
        sizes.push_back(static_cast<int>(d.size()));
    }
    // Parity is as long as the longest data symbol, since shorter ones count as zero-extended. The
    // 0xEE fill lets a byte that Encode leaves unwritten show up in later comparisons.
    std::vector<Bytes> parity(p->n - p->k, Bytes(longest, 0xEE));
    std::vector<unsigned char*> dst;
    for (Bytes& q : parity)
        dst.push_back(q.data());
    // ASSERT_EQ would not compile here: it returns without a value, and this function returns one.
    EXPECT_EQ(0, CRsFec::Encode(p, src.data(), sizes.data(), dst.data()));
    return parity;
}

// Drops the symbols in `lost` (symbol numbers), rebuilds the lost data
// symbols from k of the rest given in shuffled order, and checks them against
// the originals zero-extended to the longest.
void CheckRecovery(rs_param_* p, std::vector<Bytes>& data, std::vector<Bytes>& parity, const std::vector<int>& lost,
                   std::mt19937& rng)
{
    const int k = p->k;
    std::vector<int> present;
    for (int s = 0; s < p->n; ++s) {
        if (std::find(lost.begin(), lost.end(), s) == lost.end())
            present.push_back(s);
    }
    std::shuffle(present.begin(), present.end(), rng);
    // Keeps the order of `lost`, which the random test shuffles, so Decode is also asked for
    // symbols out of ascending order, and out[j] must still belong to missingData[j].
    std::vector<int> missingData;
    for (int s : lost) {
        if (s < k)
            missingData.push_back(s);
    }
    bool enough = static_cast<int>(present.size()) >= k;
    // Decode is given exactly k symbols. After the shuffle the cut picks a random subset: with k =
    // 4, n = 6 and one symbol lost, four of the five survivors are used.
    present.resize(std::min<size_t>(present.size(), k));

    size_t longest = 0;
    for (const Bytes& d : data)
        longest = std::max(longest, d.size());
    std::vector<unsigned char*> src;
    // Decode receives the index through a writable pointer; the copy keeps `present` as the
    // reference for the order check after the call.
    std::vector<int> sizes, index(present);
    for (int s : present) {
        // Numbers below k are data and the rest parity: with k = 4, number 5 is parity[1].
        Bytes& sym = s < k ? data[s] : parity[s - k];
        src.push_back(sym.data());
        sizes.push_back(static_cast<int>(sym.size()));
    }
    // The full length can be rebuilt even if the longest symbol is lost: a missing data symbol
    // means that at least one of the k inputs is parity, which has that length.
    std::vector<Bytes> out(missingData.size(), Bytes(longest, 0xEE));
    std::vector<unsigned char*> dst;
    for (Bytes& o : out)
        dst.push_back(o.data());
    std::vector<int> wanted(missingData);
    if (!enough) {
        // Too few symbols: the caller cannot even form a full selection.
        EXPECT_LT(present.size(), static_cast<size_t>(k));
        return;
    }
    // If only parity was lost, the count is 0 and the call must still succeed.
    ASSERT_EQ(0, CRsFec::Decode(p, src.data(), sizes.data(), index.data(), dst.data(), wanted.data(),
                                static_cast<int>(wanted.size())));
    EXPECT_EQ(index, std::vector<int>(present.begin(), present.end())) << "index comes back in the caller's order";
    for (size_t j = 0; j < missingData.size(); ++j) {
        Bytes expected = data[missingData[j]];
        expected.resize(longest, 0);
        EXPECT_EQ(Hex(expected.data(), expected.size()), Hex(out[j].data(), out[j].size()))
            << "data symbol " << missingData[j];
    }
}

} // namespace

// The field is reduced by 0x11D: 2 * 0x80 shifts to 0x100, and 0x100 ^ 0x11D = 0x1D. The product 3
// * 7 is 14 ^ 7 = 9 and needs no reduction.
TEST(RsFecField, KnownValues)
{
    EXPECT_EQ(0x1D, CRsFecTestPeer::Exp(8));
    EXPECT_EQ(25, CRsFecTestPeer::Log(3));
    // Zero has no logarithm; 255 lies outside 0 to 254, which is enough to number the 255 nonzero
    // elements.
    EXPECT_EQ(255, CRsFecTestPeer::Log(0));
    EXPECT_EQ(0x1D, CRsFecTestPeer::Multiply(2, 0x80));
    EXPECT_EQ(9, CRsFecTestPeer::Multiply(3, 7));
    EXPECT_EQ(0, CRsFecTestPeer::Multiply(0, 7));
    EXPECT_EQ(0x8E, gf_divide(1, 2));
    EXPECT_EQ(0xF4, gf_divide(1, 3));
    EXPECT_EQ(0, gf_divide(0, 3));
    // Division by zero gives 0 instead of trapping, so the result does not reveal the error.
    EXPECT_EQ(0, gf_divide(3, 0));
    for (int a = 1; a < 256; ++a) {
        SCOPED_TRACE(a);
        unsigned char inv = gf_divide(1, static_cast<unsigned char>(a));
        EXPECT_EQ(1, CRsFecTestPeer::Multiply(static_cast<unsigned char>(a), inv));
    }
}

TEST(RsFecField, AddXorsWholeBlocksOnly)
{
    // Of the 20 bytes only the first 16 change, 0x0F ^ 0xFF = 0xF0. A caller that needs the tail
    // must pass a length of whole blocks.
    Bytes dst(20, 0x0F), src(20, 0xFF);
    gf_add(dst.data(), src.data(), 20);
    EXPECT_EQ(Bytes(16, 0xF0), Bytes(dst.begin(), dst.begin() + 16));
    EXPECT_EQ(Bytes(4, 0x0F), Bytes(dst.begin() + 16, dst.end()));
}

TEST(RsFecModel, ParityRowsOfSmallCodes)
{
    // The rows are the weights that carry a polynomial fitted at the field points 0, 1, 2 and so
    // on to a further point. For k = 3 the first parity point is 4, and its first weight is (4 ^
    // 1) * (4 ^ 2) / (1 * 2) = 5 * 6 / 2 = 15. With k = 1 the polynomial is constant, so each
    // parity symbol copies the data.
    struct Case
    {
        const char* name;
        int k, n;
        std::vector<Bytes> rows;
    } const kCases[] = {
        {"k2n3", 2, 3, {{3, 2}}},
        {"k2n4", 2, 4, {{3, 2}, {5, 4}}},
        {"k3n5", 3, 5, {{15, 8, 6}, {45, 48, 28}}},
        {"k1n4", 1, 4, {{1}, {1}, {1}}},
        {"k4n4", 4, 4, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        rs_param_* p = CRsFec::CreateRsModel(c.k, c.n);
        ASSERT_NE(nullptr, p);
        for (int i = 0; i < c.k; ++i) {
            for (int j = 0; j < c.k; ++j)
                EXPECT_EQ(i == j ? 1 : 0, p->enc_matrix[i * c.k + j]) << "systematic rows";
        }
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(c.rows[r], ParityRow(p, static_cast<int>(r)));
        CRsFec::DeleteRsModel(p);
    }
}

TEST(RsFecModel, LongestCodeIsPlainXorParity)
{
    // With n = 256 every field element serves as a point. The values of a polynomial of degree
    // below 255 XOR to 0 over the whole field, so the last symbol is the XOR of the other 255.
    rs_param_* p = CRsFec::CreateRsModel(255, 256);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(Bytes(255, 1), ParityRow(p, 0));
    CRsFec::DeleteRsModel(p);
}

TEST(RsFecModel, RefusesBadShapes)
{
    struct Case
    {
        // In order: n below k, n above 256, both above 256, no data, and a negative k.
        int k, n;
    } const kCases[] = {{10, 9}, {2, 257}, {257, 257}, {0, 5}, {-1, 5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.k) + "," + std::to_string(c.n));
        EXPECT_EQ(nullptr, CRsFec::CreateRsModel(c.k, c.n));
    }
    // Null must be accepted, so a caller may delete whatever CreateRsModel returned.
    CRsFec::DeleteRsModel(nullptr);
}

// The matrices and the parity bytes agree with a computation written from the
// field definition alone (tests/rs_reference.py).
TEST(RsFecModel, AgreesWithIndependentReference)
{
    struct Case
    {
        int k, n;
    } const kCases[] = {{2, 3}, {4, 6}, {7, 10}, {16, 20}, {20, 32},
                        // the largest work matrix on the stack, the smallest on the heap
                        {64, 128}, {64, 129}};
    std::mt19937 rng(1234);
    std::vector<ReferenceJob> jobs;
    for (const Case& c : kCases)
        jobs.push_back({c.k, c.n, RandomSymbols(rng, c.k, 0, 40)});
    std::vector<std::string> lines = RunReference(jobs);
    // For each job the script prints m = n - k matrix rows, then m parity symbols. The cases have
    // 1 + 2 + 3 + 4 + 12 + 64 + 65 = 151 parity rows, hence 302 lines.
    size_t expectedLines = 0;
    for (const Case& c : kCases)
        expectedLines += 2 * (c.n - c.k);
    ASSERT_EQ(expectedLines, lines.size()) << "python3 reference did not run";

    size_t line = 0;
    for (ReferenceJob& job : jobs) {
        SCOPED_TRACE(std::to_string(job.k) + "," + std::to_string(job.n));
        rs_param_* p = CRsFec::CreateRsModel(job.k, job.n);
        ASSERT_NE(nullptr, p);
        std::vector<Bytes> parity = EncodeAll(p, job.symbols);
        const int m = job.n - job.k;
        for (int r = 0; r < m; ++r) {
            Bytes row = ParityRow(p, r);
            EXPECT_EQ(lines[line + r], Hex(row.data(), row.size())) << "row " << r;
            EXPECT_EQ(lines[line + m + r], Hex(parity[r].data(), parity[r].size())) << "parity " << r;
        }
        line += 2 * m;
        CRsFec::DeleteRsModel(p);
    }
}

TEST(RsFecCoding, RecoversFromAnyKSymbols)
{
    // Lost symbol numbers per (k, n): data only, parity only, mixed, as many
    // as the code allows, and one more than that.
    struct Case
    {
        const char* name;
        int k, n;
        std::vector<int> lost;
    } const kCases[] = {
        {"nothing lost", 4, 6, {}},
        {"one data", 4, 6, {1}},
        {"two data", 4, 6, {1, 3}},
        {"first and last", 4, 6, {0, 3}},
        {"data and parity", 4, 6, {2, 5}},
        {"parity only", 4, 6, {4, 5}},
        {"too many", 4, 6, {0, 1, 2}},
        {"single data code", 1, 3, {0, 1}},
        {"xor code", 9, 10, {5}},
        {"all parity used", 10, 20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"wide", 30, 40, {0, 7, 8, 9, 20, 29, 30, 35}},
    };
    std::mt19937 rng(42);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        rs_param_* p = CRsFec::CreateRsModel(c.k, c.n);
        ASSERT_NE(nullptr, p);
        std::vector<Bytes> data = RandomSymbols(rng, c.k, 1, 200);
        std::vector<Bytes> parity = EncodeAll(p, data);
        // The "too many" case leaves three of the four symbols needed, so it ends before Decode.
        // "all parity used" rebuilds ten data symbols from ten parity symbols alone.
        CheckRecovery(p, data, parity, c.lost, rng);
        CRsFec::DeleteRsModel(p);
    }
}

TEST(RsFecCoding, RecoversRandomLossPatterns)
{
    std::mt19937 rng(20240611);
    for (int round = 0; round < 200; ++round) {
        int k = std::uniform_int_distribution<int>(1, 24)(rng);
        int m = std::uniform_int_distribution<int>(1, 8)(rng);
        // At most m symbols are lost, so k remain and every round reaches Decode.
        int lostCount = std::uniform_int_distribution<int>(0, m)(rng);
        SCOPED_TRACE("round " + std::to_string(round) + " k=" + std::to_string(k) + " m=" + std::to_string(m));
        rs_param_* p = CRsFec::CreateRsModel(k, k + m);
        ASSERT_NE(nullptr, p);
        std::vector<Bytes> data = RandomSymbols(rng, k, 0, 120);
        std::vector<Bytes> parity = EncodeAll(p, data);
        std::vector<int> all(k + m);
        std::iota(all.begin(), all.end(), 0);
        std::shuffle(all.begin(), all.end(), rng);
        // The front of a shuffled permutation gives distinct symbol numbers, data and parity
        // alike.
        std::vector<int> lost(all.begin(), all.begin() + lostCount);
        CheckRecovery(p, data, parity, lost, rng);
        CRsFec::DeleteRsModel(p);
    }
}

TEST(RsFecCoding, ShortSymbolsComeBackZeroExtended)
{
    rs_param_* p = CRsFec::CreateRsModel(3, 5);
    ASSERT_NE(nullptr, p);
    // Symbol 1 comes back as three bytes of 0xB2 and seven zeros. Decode does not report the true
    // length, so a caller must know it from elsewhere.
    std::vector<Bytes> data = {Bytes(10, 0xA1), Bytes(3, 0xB2), Bytes(7, 0xC3)};
    std::vector<Bytes> parity = EncodeAll(p, data);
    ASSERT_EQ(10u, parity[0].size());
    std::mt19937 rng(7);
    CheckRecovery(p, data, parity, {1}, rng);
    CRsFec::DeleteRsModel(p);
}

TEST(RsFecCoding, FixedSizeFormsAndLimits)
{
    RecordingTraceSink recorder;
    rs_param_* p = CRsFec::CreateRsModel(2, 3);
    ASSERT_NE(nullptr, p);
    // One byte above the 1600 limit: q[1600] shows whether the accepted call writes past its size.
    Bytes a(1601, 0x11), b(1601, 0x22), q(1601, 0);
    unsigned char* src[] = {a.data(), b.data()};
    unsigned char* dst[] = {q.data()};
    ASSERT_EQ(0, CRsFec::Encode(p, src, 1600, dst));
    // Parity row (3, 2): 3*0x11 ^ 2*0x22.
    EXPECT_EQ(CRsFecTestPeer::Multiply(3, 0x11) ^ CRsFecTestPeer::Multiply(2, 0x22), q[1599]);
    EXPECT_EQ(0, q[1600]);

    q.assign(q.size(), 0x5A);
    EXPECT_EQ(1, CRsFec::Encode(p, src, 1601, dst));
    EXPECT_EQ(Bytes(1601, 0x5A), q) << "nothing written";
    EXPECT_EQ(1u, recorder.Matching("MVX Warning: [MvxRtp]: CRsFec::Encode, packet size is 1601, bigger than "
                                          "MAX_PACKET_SIZE, skip it!")
                          .size());
    // One symbol over the limit is enough, because this form judges the largest size.
    int sizes[] = {1601, 10};
    EXPECT_EQ(1, CRsFec::Encode(p, src, sizes, dst));
    EXPECT_EQ(1u, recorder.Matching("MVX Warning: [MvxRtp]: CRsFec::Encode, max packet size is 1601").size());

    // Data symbol 0 and the parity symbol are a valid choice for rebuilding symbol 1, so the size
    // alone causes the refusal.
    int index[] = {0, 2};
    int wanted[] = {1};
    EXPECT_EQ(1, CRsFec::Decode(p, src, 1601, index, dst, wanted, 1));
    EXPECT_EQ(1u, recorder.Matching("MVX Warning: [MvxRtp]: CRsFec::Decode, packet size is 1601").size());
    EXPECT_EQ(1, CRsFec::Decode(p, src, sizes, index, dst, wanted, 1));
    EXPECT_EQ(1u, recorder.Matching("MVX Warning: [MvxRtp]: CRsFec::Decode, max packet size is 1601").size());
    CRsFec::DeleteRsModel(p);
}

TEST(RsFecCoding, RefusesUnusableSelections)
{
    rs_param_* p = CRsFec::CreateRsModel(3, 5);
    ASSERT_NE(nullptr, p);
    Bytes s0(8, 1), s1(8, 2), s2(8, 3), out(8, 0x5A);
    unsigned char* src[] = {s0.data(), s1.data(), s2.data()};
    unsigned char* dst[] = {out.data()};
    // Each case breaks one rule and keeps the others. A repeated number supplies the same equation
    // twice, which leaves only two independent ones for three unknowns.
    struct Case
    {
        const char* name;
        int index[3];
        int wanted;
    } const kCases[] = {
        {"symbol number at n", {0, 1, 5}, 2},
        {"negative symbol number", {0, -1, 3}, 1},
        {"repeated symbol number", {0, 3, 3}, 1},
        {"wanted beyond k", {0, 1, 3}, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int index[3] = {c.index[0], c.index[1], c.index[2]};
        int wanted[] = {c.wanted};
        EXPECT_EQ(1, CRsFec::Decode(p, src, 8, index, dst, wanted, 1));
        EXPECT_EQ(Bytes(8, 0x5A), out);
    }
    CRsFec::DeleteRsModel(p);
}

TEST(RsFecCache, SharedWhileHeldAndClearedByLastRelease)
{
    // RsMapRetain returns the new number of holders. The expected 1 requires that nothing else in
    // the process holds the cache when this test starts.
    EXPECT_EQ(1, RsMapRetain());
    EXPECT_EQ(0, CRsFecTestPeer::ModelCount()) << "the first holder starts with an empty cache";
    rs_param_* a = GetRsModel(5, 8);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, GetRsModel(5, 8));
    EXPECT_EQ(2, RsMapRetain());
    RsMapRelease();
    EXPECT_EQ(1, CRsFecTestPeer::ModelCount()) << "a holder is left";
    RsMapRelease();
    // The last release empties the cache, so `a` is not used from here on.
    EXPECT_EQ(0, CRsFecTestPeer::ModelCount());
    RsMapRelease();
    EXPECT_EQ(1, RsMapRetain()) << "an extra release does not go below 0";

    EXPECT_EQ(nullptr, GetRsModel(10, 9));
    EXPECT_EQ(1, CRsFecTestPeer::ModelCount()) << "a failed creation keeps its slot for a retry";
    rs_param_* b = GetRsModel(5, 8);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(5, b->k);
    EXPECT_EQ(8, b->n);
    // Brings the count back to 0 for whatever runs next in this process.
    RsMapRelease();
}
