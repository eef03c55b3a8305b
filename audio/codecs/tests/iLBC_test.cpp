// The iLBC core: the bit layout of both frame sizes, the empty-frame and
// start checks of the decoder, and the kernels whose edge cases decide what
// a frame sounds like (gain quantiser, state quantiser, LSF checks and
// conversions, frame classification, down-sampling, concealment gains).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "audio/codecs/ilbc/iLBC_define.h"

namespace {

int IlbcBytes(int mode) { return mode == 20 ? NO_OF_BYTES_20MS : NO_OF_BYTES_30MS; }

iLBC_FrameIndices RandomIndices(int mode, std::mt19937& rng)
{
    const iLBC_ULP_Inst_t& ulp = mode == 20 ? ULP_20msTbl : ULP_30msTbl;
    auto draw = [&](const int* bits) {
        const int n = bits[0] + bits[1] + bits[2];
        return n == 0 ? 0 : static_cast<int>(rng() % (1u << n));
    };
    iLBC_FrameIndices idx;
    std::memset(&idx, 0, sizeof(idx));
    const int lpc_n = mode == 20 ? 1 : 2, nasub = mode == 20 ? 2 : 4;
    const int ssl = mode == 20 ? STATE_SHORT_LEN_20MS : STATE_SHORT_LEN_30MS;
    for (int k = 0; k < 3 * lpc_n; k++) idx.lsf_i[k] = draw(ulp.lsf_bits[k]);
    idx.start = draw(ulp.start_bits);
    idx.state_first = draw(ulp.startfirst_bits);
    idx.idxForMax = draw(ulp.scale_bits);
    for (int k = 0; k < ssl; k++) idx.idxVec[k] = draw(ulp.state_bits);
    for (int k = 0; k < 3; k++) {
        idx.extra_cb_index[k] = draw(ulp.extra_cb_index[k]);
        idx.extra_gain_index[k] = draw(ulp.extra_cb_gain[k]);
    }
    for (int i = 0; i < nasub; i++)
        for (int k = 0; k < 3; k++) {
            idx.cb_index[i * 3 + k] = draw(ulp.cb_index[i][k]);
            idx.gain_index[i * 3 + k] = draw(ulp.cb_gain[i][k]);
        }
    return idx;
}

TEST(iLBCBits, PackUnpackIsIdentityAndTouchesOnlyTheFrame)
{
    std::mt19937 rng(34);
    for (int mode : {20, 30}) {
        SCOPED_TRACE(mode);
        // The three classes fill 6, 8 and 24 bytes (20 ms) or 8, 12 and 30
        // bytes (30 ms), the last less its empty-frame bit.
        const iLBC_ULP_Inst_t& ulp = mode == 20 ? ULP_20msTbl : ULP_30msTbl;
        const int kClassBits[2][3] = {{48, 64, 191}, {64, 96, 239}};
        int bits = 0;
        const int lpc_n = mode == 20 ? 1 : 2, nasub = mode == 20 ? 2 : 4;
        for (int c = 0; c < 3; c++) {
            const int before = bits;
            for (int k = 0; k < 3 * lpc_n; k++) bits += ulp.lsf_bits[k][c];
            bits += ulp.start_bits[c] + ulp.startfirst_bits[c] + ulp.scale_bits[c];
            bits += ulp.state_bits[c] * (mode == 20 ? STATE_SHORT_LEN_20MS : STATE_SHORT_LEN_30MS);
            for (int k = 0; k < 3; k++) bits += ulp.extra_cb_index[k][c] + ulp.extra_cb_gain[k][c];
            for (int i = 0; i < nasub; i++)
                for (int k = 0; k < 3; k++) bits += ulp.cb_index[i][k][c] + ulp.cb_gain[i][k][c];
            EXPECT_EQ(kClassBits[mode == 20 ? 0 : 1][c], bits - before) << "class " << c;
        }
        EXPECT_EQ(IlbcBytes(mode) * 8 - 1, bits);

        for (int round = 0; round < 50; round++) {
            const iLBC_FrameIndices in = RandomIndices(mode, rng);
            std::vector<unsigned char> buf(64, 0xC3);
            iLBC_packFrame(buf.data(), in, mode);
            EXPECT_EQ(0, buf[IlbcBytes(mode) - 1] & 1);
            for (size_t i = IlbcBytes(mode); i < buf.size(); i++) ASSERT_EQ(0xC3, buf[i]);
            iLBC_FrameIndices out;
            EXPECT_EQ(0, iLBC_unpackFrame(out, buf.data(), mode));
            ASSERT_EQ(0, std::memcmp(&in, &out, sizeof(in)));
        }
    }
}

TEST(iLBCBits, UnusableFramesAreConcealed)
{
    struct Case {
        const char* name;
        int mode;
        int start;
        bool lastBit;
        bool concealed;
    } const kCases[] = {
        {"20 ms start 0", 20, 0, false, true},  {"20 ms start 2", 20, 2, false, false},
        {"20 ms empty bit", 20, 2, true, true}, {"30 ms start 0", 30, 0, false, true},
        {"30 ms start 5", 30, 5, false, false}, {"30 ms start 6", 30, 6, false, true},
        {"30 ms start 7", 30, 7, false, true},  {"30 ms empty bit", 30, 3, true, true},
    };
    std::mt19937 rng(7);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        iLBC_FrameIndices idx = RandomIndices(c.mode, rng);
        idx.start = c.start;
        unsigned char frame[NO_OF_BYTES_30MS];
        iLBC_packFrame(frame, idx, c.mode);
        if (c.lastBit) frame[IlbcBytes(c.mode) - 1] |= 1;
        static iLBC_Dec_Inst_t dec;
        std::memset(&dec, 0, sizeof(dec));
        initDecode(&dec, c.mode, 1);
        float out[BLOCKL_MAX];
        iLBC_decode(out, frame, &dec, 1);
        EXPECT_EQ(c.concealed ? 1 : 0, dec.prev_enh_pl);
        EXPECT_EQ(c.concealed ? 1 : 0, dec.consPLICount);
    }
}

TEST(iLBCBits, BadModesAreRefused)
{
    static iLBC_Enc_Inst_t enc;
    static iLBC_Dec_Inst_t dec;
    EXPECT_EQ(-1, initEncode(&enc, 25));
    EXPECT_EQ(-1, initDecode(&dec, 0, 1));
    EXPECT_EQ(38, initEncode(&enc, 20));
    EXPECT_EQ(240, initDecode(&dec, 30, 0));
}

TEST(iLBCKernels, GainQuantiser)
{
    int index = -1;
    // Halfway between entries 7 and 8 of the 16-level table takes the upper one.
    const float mid = (gain_sq4Tbl[7] + gain_sq4Tbl[8]) / 2.0f;
    gainquant(mid, 1.0f, 16, &index);
    EXPECT_EQ(8, index);
    gainquant(5.0f, 1.0f, 32, &index);
    EXPECT_EQ(31, index);
    gainquant(5.0f, 1.0f, 8, &index);
    EXPECT_EQ(7, index);
    gainquant(-5.0f, 1.0f, 16, &index);
    EXPECT_EQ(0, index);
    EXPECT_FLOAT_EQ(0.0f, gaindequant(3, 1.0f, 12));
    EXPECT_FLOAT_EQ(0.1f * gain_sq3Tbl[7], gaindequant(7, -0.05f, 8));
    EXPECT_FLOAT_EQ(2.0f * gain_sq5Tbl[4], gaindequant(4, -2.0f, 32));
}

TEST(iLBCKernels, StateQuantiserMidpoints)
{
    struct Case {
        float x;
        int index;
    } const kCases[] = {
        {-3.5f, 0},
        {3.3f, 7},
        {(state_sq3Tbl[6] + state_sq3Tbl[7]) / 2.0f, 6},
        {(state_sq3Tbl[2] + state_sq3Tbl[3]) / 2.0f, 3},
        {0.0f, 3},
        {0.5f, 4},
    };
    for (const Case& c : kCases) {
        float xq;
        int index;
        sort_sq(&xq, &index, c.x, state_sq3Tbl, 8);
        EXPECT_EQ(c.index, index) << c.x;
        EXPECT_EQ(state_sq3Tbl[index], xq);
    }
    // The 64-level table: below the first level is 0, a midpoint takes the lower level.
    float xq;
    int index;
    sort_sq(&xq, &index, 1.0f, state_frgqTbl, 64);
    EXPECT_EQ(0, index);
    sort_sq(&xq, &index, (state_frgqTbl[10] + state_frgqTbl[11]) / 2.0f, state_frgqTbl, 64);
    EXPECT_EQ(10, index);
}

TEST(iLBCKernels, LsfCheckAndRepair)
{
    float lsf[10];
    std::memcpy(lsf, lsfmeanTbl, sizeof(lsf));
    EXPECT_EQ(0, LSF_check(lsf, 10, 1));
    std::swap(lsf[3], lsf[4]);  // a crossed pair
    EXPECT_EQ(1, LSF_check(lsf, 10, 1));
    for (int k = 0; k < 9; k++) EXPECT_GE(lsf[k + 1] - lsf[k], 0.039f - 1e-5f) << k;

    // First at 0 and last at pi: respaced before the filter is built.
    float edge[10];
    for (int k = 0; k < 10; k++) edge[k] = 0.3f * static_cast<float>(k);
    edge[9] = 3.1415927f;
    float a[11];
    lsf2a(a, edge);
    EXPECT_FLOAT_EQ(0.022f, edge[0]);
    EXPECT_FLOAT_EQ(0.499f, edge[9]);
    EXPECT_NEAR((0.499f - 0.022f) / 9.0f, edge[5] - edge[4], 1e-6f);
    EXPECT_EQ(1.0f, a[0]);
}

TEST(iLBCKernels, Lsf2aMatchesDirectPolynomials)
{
    // The closed expansion against (1 + z^-1) and (1 - z^-1) times the
    // products of second-order sections, in double precision.
    float lsf[10];
    std::memcpy(lsf, lsfmeanTbl, sizeof(lsf));
    double w[10];
    for (int i = 0; i < 10; i++) w[i] = lsf[i];
    float a[11];
    lsf2a(a, lsf);
    std::vector<double> P = {1.0, 1.0}, Q = {1.0, -1.0};
    for (int i = 0; i < 10; i++) {
        std::vector<double>& poly = i % 2 == 0 ? P : Q;
        const double sec[3] = {1.0, -2.0 * std::cos(w[i]), 1.0};
        std::vector<double> next(poly.size() + 2, 0.0);
        for (size_t m = 0; m < poly.size(); m++)
            for (int s = 0; s < 3; s++) next[m + s] += poly[m] * sec[s];
        poly = next;
    }
    for (int k = 0; k <= 10; k++) EXPECT_NEAR((P[k] + Q[k]) / 2.0, a[k], 2e-3) << k;
}

TEST(iLBCKernels, A2lsfGivesOrderedAnglesEvenForSilence)
{
    const float flat[11] = {1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    float freq[10];
    a2lsf(freq, flat);
    for (int k = 0; k < 10; k++) {
        EXPECT_TRUE(std::isfinite(freq[k]));
        EXPECT_GE(freq[k], 0.0f);
        EXPECT_LE(freq[k], 3.2f);
        if (k) {
            EXPECT_LT(freq[k - 1], freq[k]);
        }
    }
    // A filter built from the mean set comes back near that set.
    float lsf[10], a[11], back[10];
    std::memcpy(lsf, lsfmeanTbl, sizeof(lsf));
    lsf2a(a, lsf);
    a2lsf(back, a);
    for (int k = 2; k < 8; k++) EXPECT_NEAR(lsfmeanTbl[k], back[k], 0.05f) << k;
}

TEST(iLBCKernels, SplitQuantiserFindsExactEntries)
{
    for (int row : {0, 17, 63}) {
        float x[10], q[10];
        int idx[3];
        std::memcpy(x, &lsfCbTbl[row * 3], 3 * sizeof(float));
        std::memcpy(x + 3, &lsfCbTbl[64 * 3 + row * 3], 3 * sizeof(float));
        std::memcpy(x + 6, &lsfCbTbl[64 * 3 + 128 * 3 + row * 4], 4 * sizeof(float));
        SplitVQ(q, idx, x, lsfCbTbl, LSF_NSPLIT, dim_lsfCbTbl, size_lsfCbTbl);
        EXPECT_EQ(row, idx[0]);
        EXPECT_EQ(row, idx[1]);
        for (int k = 0; k < 6; k++) EXPECT_EQ(x[k], q[k]);
    }
}

TEST(iLBCKernels, FrameClassificationTies)
{
    static iLBC_Enc_Inst_t enc;
    float residual[BLOCKL_MAX];
    for (int i = 0; i < BLOCKL_MAX; i++) residual[i] = (i % 7) - 3.0f;
    initEncode(&enc, 30);
    EXPECT_EQ(3, FrameClassify(&enc, residual));
    initEncode(&enc, 20);
    EXPECT_EQ(2, FrameClassify(&enc, residual));
    // Energy in sub-blocks 2 and 3 of a 30 ms frame.
    initEncode(&enc, 30);
    for (int i = 0; i < BLOCKL_MAX; i++) residual[i] = (i >= 80 && i < 160) ? 1000.0f : 1.0f;
    EXPECT_EQ(3, FrameClassify(&enc, residual));
}

TEST(iLBCKernels, AnalysisFilter)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> sample(-1000.0f, 1000.0f);
    float in[SUBL], out[SUBL], mem[LPC_FILTERORDER];
    for (float& x : in) x = sample(rng);

    // The unit filter passes the input and keeps its last ten samples.
    float unit[LPC_FILTERORDER + 1] = {1.0f};
    std::memset(mem, 0, sizeof(mem));
    anaFilter_C(in, unit, SUBL, out, mem);
    for (int n = 0; n < SUBL; n++) EXPECT_EQ(in[n], out[n]) << n;
    EXPECT_EQ(0, std::memcmp(mem, in + SUBL - LPC_FILTERORDER, sizeof(mem)));

    // A real filter with a memory from the previous block, against the sum
    // written out in double precision.
    float a[LPC_FILTERORDER + 1], lsf[LPC_FILTERORDER];
    std::memcpy(lsf, lsfmeanTbl, sizeof(lsf));
    lsf2a(a, lsf);
    float history[LPC_FILTERORDER];
    for (float& x : history) x = sample(rng);
    std::memcpy(mem, history, sizeof(mem));
    anaFilter_C(in, a, SUBL, out, mem);
    for (int n = 0; n < SUBL; n++) {
        double expect = 0.0;
        for (int k = 0; k <= LPC_FILTERORDER; k++) {
            const int m = n - k;
            expect += static_cast<double>(a[k]) * (m >= 0 ? in[m] : history[LPC_FILTERORDER + m]);
        }
        EXPECT_NEAR(expect, out[n], 1e-2) << n;
    }
    EXPECT_EQ(0, std::memcmp(mem, in + SUBL - LPC_FILTERORDER, sizeof(mem)));
}

TEST(iLBCKernels, AllPassFilterOfTheStartState)
{
    // Denominator (1, p1 .. p10) from a real synthesis filter, numerator the
    // same reversed; input 2 x 58 samples whose second half is zero.
    float den[LPC_FILTERORDER + 1], lsf[LPC_FILTERORDER], num[LPC_FILTERORDER + 1];
    std::memcpy(lsf, lsfmeanTbl, sizeof(lsf));
    lsf2a(den, lsf);
    for (int k = 0; k <= LPC_FILTERORDER; k++) num[k] = den[LPC_FILTERORDER - k];
    const int len = 2 * STATE_SHORT_LEN_30MS;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> sample(-500.0f, 500.0f);

    for (bool inputHistory : {false, true}) {
        SCOPED_TRACE(inputHistory ? "input history" : "zero history");
        // Ten samples of input history in front, poison beyond what may be read.
        std::vector<float> in(LPC_FILTERORDER + len, 0.0f);
        float* x = in.data() + LPC_FILTERORDER;
        if (inputHistory)
            for (int k = 0; k < LPC_FILTERORDER; k++) in[k] = sample(rng);
        for (int n = 0; n < len / 2; n++) x[n] = sample(rng);
        for (int n = len / 2 + LPC_FILTERORDER; n < len; n++) x[n] = std::nanf("");

        std::vector<double> expect(len);
        for (int n = 0; n < len; n++) {
            double acc = 0.0;
            for (int k = 0; k <= LPC_FILTERORDER; k++) {
                const int m = n - k;
                const double v = m >= len / 2 ? 0.0 : in[LPC_FILTERORDER + m];
                acc += num[k] * v;
            }
            for (int k = 1; k <= LPC_FILTERORDER && k <= n; k++) acc -= den[k] * expect[n - k];
            expect[n] = acc;
        }
        // The pole argument is not read: a null one gives the same output.
        for (const float* poles : {static_cast<const float*>(den), static_cast<const float*>(nullptr)}) {
            std::vector<float> out(len, -1.0f);
            ZeroPoleFilter_C(x, num, poles, len, LPC_FILTERORDER, out.data());
            for (int n = 0; n < len; n++) ASSERT_NEAR(expect[n], out[n], 1e-2 + 1e-5 * std::fabs(expect[n])) << n;
        }
    }
}

TEST(iLBCKernels, DownSamplingCountsAndLastTap)
{
    std::vector<float> in(360 + 8, 0.0f);
    const float state[6] = {0};
    for (int i = 0; i < 360; i++) in[i] = 1.0f;
    std::vector<float> out(200, -99.0f);
    DownSample_C(in.data(), lpFilt_coefsTbl, 360, state, out.data());
    EXPECT_EQ(-99.0f, out[180]);
    EXPECT_NE(-99.0f, out[179]);
    float last = 0.0f;
    for (int t = 2; t < 7; t++) last += lpFilt_coefsTbl[t];
    EXPECT_FLOAT_EQ(last, out[179]);
}

TEST(iLBCKernels, PitchScoresNeverDivideByANonPositiveEnergy)
{
    // The sliding energy of the lag search can reach 0 or below in single
    // precision while the cross product stays positive: such a lag scores 0,
    // not a negative or infinite value that would win or lose the search.
    struct Case {
        const char* name;
        bool rest;
        float energyBefore;
        std::vector<float> target, regressor;  // regressor: subl + 1 samples
        float score, energyAfter;
    } const kCases[] = {
        {"matching", false, 0.0f, {1, 2, 3, 4}, {1, 2, 3, 4, 0}, 30.0f, 30.0f},
        {"against the grain", false, 0.0f, {1, 2, 3, 4}, {-1, -2, -3, -4, 0}, 0.0f, 30.0f},
        {"slid energy", true, 4.0f, {1, 1, 1, 1}, {1, 1, 1, 1, 1}, 4.0f, 4.0f},
        {"slid energy 0", true, 4.0f, {1, 1, 1, 1}, {0, 1, 1, 1, 2}, 0.0f, 0.0f},
        {"slid energy below 0", true, 0.0f, {1, 1, 1, 1}, {0, 1, 1, 1, 2}, 0.0f, -4.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        float energy = c.energyBefore;
        const float score = c.rest ? xCorrCoef_rest_C(&energy, c.target.data(), c.regressor.data(), 4)
                                   : xCorrCoef_C(&energy, c.target.data(), c.regressor.data(), 4);
        EXPECT_EQ(c.score, score);
        EXPECT_EQ(c.energyAfter, energy);
    }
}

TEST(iLBCKernels, ConcealmentGainsPerLostFrame)
{
    struct Case {
        int mode;
        std::vector<float> gains;
    } const kCases[] = {
        {20, {1.0f, 1.0f, 0.9f, 0.9f, 0.7f, 0.7f, 0.5f, 0.5f, 0.0f}},
        {30, {1.0f, 0.9f, 0.7f, 0.7f, 0.5f, 0.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        static iLBC_Dec_Inst_t dec;
        std::memset(&dec, 0, sizeof(dec));
        initDecode(&dec, c.mode, 0);
        // A fully periodic residual (lag 40) so the voicing is 1 and the
        // first samples of each concealed frame are the attenuated repeat.
        float good[BLOCKL_MAX], lpc[11] = {1.0f};
        for (int i = 0; i < BLOCKL_MAX; i++) good[i] = (i % 40) < 20 ? 500.0f : -500.0f;
        float work[BLOCKL_MAX];
        doThePLC(work, nullptr, 0, good, lpc, 40, &dec);
        for (size_t k = 0; k < c.gains.size(); k++) {
            const float before = dec.prevResidual[dec.blockl - 80];
            doThePLC(work, nullptr, 1, good, lpc, 40, &dec);
            if (c.gains[k] == 0.0f) {
                // Silent mix: the noise component takes over.
                EXPECT_NE(0.0f, dec.prevResidual[0]);
            } else {
                EXPECT_NEAR(c.gains[k] * before, work[0], std::fabs(before) * 1e-4f + 1e-3f) << k;
            }
        }
    }
}

TEST(iLBCKernels, ConcealmentLagRepetition)
{
    static iLBC_Dec_Inst_t dec;
    std::memset(&dec, 0, sizeof(dec));
    initDecode(&dec, 30, 0);
    float good[BLOCKL_MAX], lpc[11] = {1.0f}, work[BLOCKL_MAX];
    for (int i = 0; i < BLOCKL_MAX; i++) good[i] = static_cast<float>((i * 37) % 101) - 50.0f;
    doThePLC(work, nullptr, 0, good, lpc, 60, &dec);
    EXPECT_EQ(0, std::memcmp(dec.prevResidual, good, sizeof(good)));
    EXPECT_EQ(0, dec.consPLICount);
}

// The codebook vectors taken from the filtered memory, against the published
// form: the memory padded with 4 zeros in front and 5 behind, convolved with
// the expansion filter, and the augmented vectors of lag k/2 faded from the
// samples k back. A ramp in the memory shows a sample taken from the wrong
// place; the 23-sample extension of the start state has an odd k.
TEST(iLBCKernels, FilteredCodebookVectorsFollowThePublishedForm)
{
    struct Case
    {
        const char* name;
        int lMem, cbveclen, first, last;
    } const kCases[] = {
        {"22-sample extension", 85, 22, 64, 127},
        {"23-sample extension", 85, 23, 63, 127},
        {"40-sample sub-block", 147, 40, 128, 255},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<float> mem(c.lMem);
        for (int i = 0; i < c.lMem; i++) mem[i] = static_cast<float>(i + 1);
        std::vector<float> padded(c.lMem + CB_HALFFILTERLEN + CB_HALFFILTERLEN + 1, 0.0f);
        std::copy(mem.begin(), mem.end(), padded.begin() + CB_HALFFILTERLEN);
        std::vector<float> filtered(c.lMem, 0.0f);
        for (int s = 0; s < c.lMem; s++)
            for (int t = 0; t < CB_FILTERLEN; t++) filtered[s] += padded[s + 1 + t] * cbfiltersTbl[CB_FILTERLEN - 1 - t];
        // The whole-memory filter kernel gives the same samples.
        std::vector<float> whole(c.lMem);
        do_cb_filtering_C(whole.data(), padded.data() + 1, c.lMem);
        for (int s = 0; s < c.lMem; s++) ASSERT_NEAR(filtered[s], whole[s], 1e-3f) << s;
        const int plain = c.lMem - c.cbveclen + 1;
        const int base_size = plain + (c.cbveclen == SUBL ? SUBL / 2 : 0);
        for (int index = c.first; index <= c.last; index++) {
            SCOPED_TRACE(index);
            const int j = index - base_size;
            std::vector<float> expected(c.cbveclen);
            if (j < plain) {
                for (int n = 0; n < c.cbveclen; n++) expected[n] = filtered[c.lMem - j - c.cbveclen + n];
            } else {
                const int k = 2 * (j - plain) + c.cbveclen, ihigh = k / 2, ilow = ihigh - 5;
                for (int n = 0; n < ilow; n++) expected[n] = filtered[c.lMem - ihigh + n];
                float alfa = 0.0f;
                for (int n = ilow; n < ihigh; n++, alfa += 0.2f)
                    expected[n] = (1.0f - alfa) * filtered[c.lMem - ihigh + n] + alfa * filtered[c.lMem - k + n];
                for (int n = ihigh; n < c.cbveclen; n++) expected[n] = filtered[c.lMem - k + n];
            }
            float cbvec[SUBL];
            getCBvec(cbvec, mem.data(), index, c.lMem, c.cbveclen);
            for (int n = 0; n < c.cbveclen; n++) ASSERT_NEAR(expected[n], cbvec[n], 1e-3f) << n;
        }
    }
}

TEST(iLBCCodec, SilenceAndExtremesStayFinite)
{
    static iLBC_Enc_Inst_t enc;
    static iLBC_Dec_Inst_t dec;
    for (int mode : {20, 30}) {
        initEncode(&enc, mode);
        initDecode(&dec, mode, 1);
        std::mt19937 rng(mode);
        for (int kind = 0; kind < 4; kind++) {
            float block[BLOCKL_MAX];
            for (int i = 0; i < enc.blockl; i++) {
                switch (kind) {
                case 0: block[i] = 0.0f; break;
                case 1: block[i] = 12000.0f; break;
                case 2: block[i] = (i / 20) % 2 ? 32767.0f : -32768.0f; break;
                default: block[i] = static_cast<float>(static_cast<int>(rng() % 65536) - 32768); break;
                }
            }
            unsigned char frame[NO_OF_BYTES_30MS + 4];
            std::memset(frame, 0x5A, sizeof(frame));
            iLBC_encode(frame, block, &enc);
            EXPECT_EQ(0x5A, frame[enc.no_of_bytes]);
            EXPECT_EQ(0, frame[enc.no_of_bytes - 1] & 1);
            float out[BLOCKL_MAX];
            iLBC_decode(out, frame, &dec, 1);
            EXPECT_EQ(0, dec.prev_enh_pl);
            for (int i = 0; i < dec.blockl; i++) ASSERT_TRUE(std::isfinite(out[i]));
        }
        // Concealment with no payload at all; a good frame announced without
        // its bytes is concealed as the same, on a twin of the state.
        static iLBC_Dec_Inst_t twin;
        twin = dec;
        float out[BLOCKL_MAX], twinOut[BLOCKL_MAX];
        iLBC_decode(out, nullptr, &dec, 0);
        EXPECT_EQ(1, dec.prev_enh_pl);
        iLBC_decode(twinOut, nullptr, &twin, 1);
        EXPECT_EQ(0, std::memcmp(out, twinOut, sizeof(float) * static_cast<size_t>(dec.blockl)));
        EXPECT_EQ(dec.consPLICount, twin.consPLICount);
    }
}

}  // namespace
