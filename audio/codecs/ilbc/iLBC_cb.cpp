// The iLBC adaptive codebook: the encoder's three-stage search over the
// perceptually weighted memory, the decoder's construction, the gain
// quantisers and the augmented (cross-faded periodic) vectors.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/codecs/ilbc/iLBC_define.h"

namespace {
// Codes a block of residual as a sum of gain-scaled vectors cut from a memory of earlier decoded
// samples. iCBSearch chooses an index and a gain per stage on weighted signals and subtracts each
// choice from the target before the next stage looks at it. iCBConstruct rebuilds the sum from the
// unweighted memory, with getCBvec turning an index into its vector. Each later gain is scaled by
// the magnitude of the gain before it, so stages have to be quantised and dequantised in order,
// with the same scale at both ends.
const float kMinMeasure = -10000000.0f;

float Dot(const float* a, const float* b, int n)
{
    float s;
    crossdot_C(a, b, n, &s);
    return s;
}

// A length other than 8 or 16 gets the 32-entry table, matching the entry count chosen in
// gainquant.
const float* GainTable(int cblen)
{
    return cblen == 8 ? gain_sq3Tbl : cblen == 16 ? gain_sq4Tbl : gain_sq5Tbl;
}

// The memory with 4 zeros in front and 5 behind: filtered sample s is the
// output of computepos_C at padded + s + 1.
const int kPadFront = 4;
const int kPadBack = 5;
// Lets the filter run over both edges of the memory. Filtered sample 0 starts at padded + 1, three
// zeros before the first real sample, and the last ones run into the zeros behind.
void PadMemory(float* padded, const float* mem, int lMem)
{
    std::memset(padded, 0, (kPadFront + lMem + kPadBack) * sizeof(float));
    std::memcpy(padded + kPadFront, mem, lMem * sizeof(float));
}

// Running choice of one stage.
struct StageBest
{
    // The starting measure lies below that of a real candidate, which is cross squared times a
    // non-negative inverse and so not negative. If nothing is taken, the stage codes index 0 with
    // gain 0.
    float measure = kMinMeasure;
    float gain = 0.0f;
    int index = 0;

    // A candidate without energy is passed over where refuseEmpty says so.
    void Consider(int stage, int idx, float cross, float invEnergy, bool refuseEmpty)
    {
        if (refuseEmpty) return;
        // The gain that fits this vector to the target best, cross / energy. The measure is the
        // drop in squared error it brings: cross 4 and energy 4 give gain 1 and measure 4.
        const float ftmp = cross * invEnergy;
        if (stage == 0) {
            // Stage 0 wants a positive correlation, since its gain is clipped at zero before it is
            // quantised.
            if (cross <= 0.0f) return;
            const float measure = cross * ftmp;
            if (measure > this->measure && ftmp < CB_MAXGAIN) Take(idx, measure, ftmp);
        } else {
            const float measure = cross * ftmp;
            // Later stages may subtract a vector, so the limit applies to the magnitude of the
            // gain.
            if (measure > this->measure && std::fabs(ftmp) < CB_MAXGAIN) Take(idx, measure, ftmp);
        }
    }
    void Take(int idx, float measure, float gain)
    {
        this->measure = measure;
        this->gain = gain;
        index = idx;
    }
};
}  // namespace

void crossdot_C(const float* target, const float* pp, int len, float* crossdot)
{
    // Four interleaved partial sums, added at the end.
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    // The grouping of the sums affects rounding, and with it which of two close candidates wins a
    // search.
    int i = 0;
    for (; i + 4 <= len; i += 4) {
        s0 += target[i] * pp[i];
        s1 += target[i + 1] * pp[i + 1];
        s2 += target[i + 2] * pp[i + 2];
        s3 += target[i + 3] * pp[i + 3];
    }
    // The up to three samples left over go into the first sum; a len of 0 gives 0.
    for (; i < len; i++) s0 += target[i] * pp[i];
    *crossdot = (s0 + s1) + (s2 + s3);
}

void recursive_C(const float* pp, int len, float* energy)
{
    crossdot_C(pp, pp, len, energy);
}

// A sliding filter of CB_FILTERLEN taps that reads forward from each position, so pp needs nLen +
// CB_FILTERLEN - 1 readable samples.
void computepos_C(const float* pp, int nLen, float* pos)
{
    for (int n = 0; n < nLen; n++) {
        float acc = 0.0f;
        for (int t = 0; t < CB_FILTERLEN; t++) acc += pp[n + t] * cbfiltersTblRes[t];
        pos[n] = acc;
    }
}

void do_cb_filtering_C(float* cbvectors, const float* tempbuff2, int lMem)
{
    computepos_C(tempbuff2, lMem, cbvectors);
}

// Quantises in relative to maxIn, stores the table index and returns the value the decoder will
// get for it.
float gainquant(float in, float maxIn, int cblen, int* index)
{
    float scale = maxIn;
    // The floor keeps the division finite when the previous gain was zero. gaindequant applies the
    // same floor, without which the two ends would scale differently.
    if (scale < 0.1f) scale = 0.1f;
    const float* cb = GainTable(cblen);
    const int n = cblen == 8 ? 8 : cblen == 16 ? 16 : 32;
    const float a = in / scale;
    // Finds the first entry above a, which relies on ascending tables, then compares it with the
    // entry below. With neighbours 0.4 and 0.6 and a = 0.45 the squared distances are 0.0025 and
    // 0.0225, so 0.4 is taken. The loop stops at n - 1, so a value beyond the table gets its last
    // entry.
    int i = 0;
    while (i < n - 1 && !(cb[i] > a)) i++;
    int idx = i;
    if (i > 0) {
        const float up = (a - cb[i]) * (a - cb[i]);
        const float down = (a - cb[i - 1]) * (a - cb[i - 1]);
        // A tie goes to the upper entry.
        idx = up > down ? i - 1 : i;
    }
    *index = idx;
    return scale * cb[idx];
}

// The inverse of gainquant for the same cblen and scale. A cblen without a table gives 0; index is
// not checked against the table size.
float gaindequant(int index, float maxIn, int cblen)
{
    float scale = std::fabs(maxIn);
    if (scale < 0.1f) scale = 0.1f;
    if (cblen == 8) return scale * gain_sq3Tbl[index];
    if (cblen == 16) return scale * gain_sq4Tbl[index];
    if (cblen == 32) return scale * gain_sq5Tbl[index];
    return 0.0f;
}

// Builds a SUBL vector from a lag shorter than SUBL by repeating the last index samples. buffer
// points just past the end of the memory. The lag must be at least SUBL / 2, or the second copy
// would read past that end, and index + 5 samples must lie before buffer.
void createAugmentedVec(int index, const float* buffer, float* cbVec)
{
    static const float kFadeIn[5] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f};
    const int ilow = index - 5;
    std::memcpy(cbVec, buffer - index, index * sizeof(float));
    // The last five samples before the repeat fade towards the ones that precede the repeated
    // stretch, so the join at index has no sudden step. For lag 20 these are positions 15 to 19.
    for (int j = ilow, n = 0; j < index; j++, n++) {
        const float alfa = kFadeIn[n];
        cbVec[j] = (1.0f - alfa) * buffer[j - index] + alfa * buffer[j - 2 * index];
    }
    std::memcpy(cbVec + index, buffer - index, (SUBL - index) * sizeof(float));
}

// The index range is laid out in sections: plain vectors, augmented ones when cbveclen is SUBL,
// then the filtered form of each. With lMem 147 and a length of 40 they start at 0, 108, 128 and
// 236. lMem may not exceed CB_MEML, the size of the local buffers.
void getCBvec(float* cbvec, const float* mem, int index, int lMem, int cbveclen)
{
    const int plain = lMem - cbveclen + 1;
    int base_size = plain;
    if (cbveclen == SUBL) base_size += cbveclen / 2;

    if (index < plain) {
        // Index 0 is the newest cbveclen samples, and each step goes one sample further back.
        std::memcpy(cbvec, mem + lMem - index - cbveclen, cbveclen * sizeof(float));
        return;
    }
    if (index < base_size) {
        // For a length of 40, index 108 gives k = 40 and lag 20, and index 127 gives k = 78 and
        // lag 39.
        const int k = 2 * (index - plain) + cbveclen;
        createAugmentedVec(k / 2, mem + lMem, cbvec);
        return;
    }
    float padded[kPadFront + CB_MEML + kPadBack];
    PadMemory(padded, mem, lMem);
    const int j = index - base_size;
    if (j < plain) {
        // The vector starts at filtered sample lMem - j - cbveclen; the extra 1 is the filter's
        // offset into the padded memory.
        computepos_C(padded + lMem - j - cbveclen + 1, cbveclen, cbvec);
        return;
    }
    // The augmented vector of lag k/2 over the last k filtered samples. A
    // 23-sample vector has an odd k, so the two halves are read at k/2 and at
    // k, each within the samples filtered.
    float filtered[CB_MEML];
    // With lMem 85 and a length of 23, index 126 gives j = 63 and k = 23. Then ihigh is 11 and
    // ilow 6: six samples are copied, five faded and twelve copied from the start of the filtered
    // stretch.
    const int k = 2 * (j - plain) + cbveclen;
    computepos_C(padded + lMem - k + 1, k, filtered + lMem - k);
    static const float kFadeIn[5] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f};
    const int ihigh = k / 2, ilow = ihigh - 5;
    std::memcpy(cbvec, filtered + lMem - ihigh, ilow * sizeof(float));
    for (int n = ilow; n < ihigh; n++) {
        const float alfa = kFadeIn[n - ilow];
        cbvec[n] = (1.0f - alfa) * filtered[lMem - ihigh + n] + alfa * filtered[lMem - k + n];
    }
    std::memcpy(cbvec + ihigh, filtered + lMem - k + ihigh, (cbveclen - ihigh) * sizeof(float));
}

void iCBConstruct(float* decvector, const int* index, const int* gain_index, const float* mem, int lMem,
                  int veclen, int nStages)
{
    float gain[CB_NSTAGES];
    // Gains are decoded first and in order, since each is the scale of the next. A later gain can
    // be negative, hence the magnitudes.
    gain[0] = gaindequant(gain_index[0], 1.0f, 32);
    if (nStages > 1) gain[1] = gaindequant(gain_index[1], std::fabs(gain[0]), 16);
    if (nStages > 2) gain[2] = gaindequant(gain_index[2], std::fabs(gain[1]), 8);

    float cbvec[SUBL];
    getCBvec(cbvec, mem, index[0], lMem, veclen);
    // The first stage overwrites decvector and the others add to it, so the caller need not clear
    // it.
    for (int j = 0; j < veclen; j++) decvector[j] = gain[0] * cbvec[j];
    for (int k = 1; k < nStages; k++) {
        getCBvec(cbvec, mem, index[k], lMem, veclen);
        for (int j = 0; j < veclen; j++) decvector[j] += gain[k] * cbvec[j];
    }
}

void searchAugmentedCB(int low, int high, int stage, int startIndex, float* target, float* buffer,
                       float* max_measure, int* best_index, float* gain, float* energy, float* invenergy)
{
    float vec[SUBL];
    for (int lag = low; lag <= high; lag++) {
        // Lag 20 maps to startIndex itself, the first augmented index in getCBvec's numbering.
        const int idx = startIndex + lag - 20;
        createAugmentedVec(lag, buffer, vec);
        recursive_C(vec, SUBL, &energy[idx]);
        // A vector without energy cannot be chosen, in any stage.
        if (!(energy[idx] > 0.0f)) {
            invenergy[idx] = 0.0f;
            continue;
        }
        invenergy[idx] = 1.0f / (energy[idx] + ILBC_EPS);
        float cross;
        crossdot_C(target, vec, SUBL, &cross);
        const float ftmp = cross * invenergy[idx];
        const float measure = cross * ftmp;
        // The same tests as in StageBest, against the best of the plain vectors passed in; an
        // equal measure leaves the earlier choice in place.
        const bool better = stage == 0 ? cross > 0.0f && measure > *max_measure && ftmp < CB_MAXGAIN
                                       : measure > *max_measure && std::fabs(ftmp) < CB_MAXGAIN;
        if (better) {
            *max_measure = measure;
            *best_index = idx;
            *gain = ftmp;
        }
    }
}

// Searches stage by stage for the vectors that best match intarget, and writes nStages indices and
// gain indices. *nSearchFirst is the number of leading memory samples known to be zero, and is
// only read. mem and intarget are left unweighted, as the caller needs them for iCBConstruct.
void iCBSearch(iLBC_Enc_Inst_t* /*iLBCenc_inst*/, int* index, int* gain_index, float* intarget, float* mem,
               int lMem, int lTarget, int nStages, float* weightDenum, float* weightState, int block,
               int* nSearchFirst)
{
    const int plain = lMem - lTarget + 1;
    const int base_size = lTarget == SUBL ? plain + lTarget / 2 : plain;

    // Filter state, memory and target lie back to back, so one filter pass runs from the memory
    // straight into the target.
    float buf[LPC_FILTERORDER + CB_MEML + SUBL];
    std::memcpy(buf, weightState, LPC_FILTERORDER * sizeof(float));
    std::memcpy(buf + LPC_FILTERORDER, mem, lMem * sizeof(float));
    std::memcpy(buf + LPC_FILTERORDER + lMem, intarget, lTarget * sizeof(float));
    AllPoleFilter_InOutZero_C(buf + LPC_FILTERORDER, weightDenum, lMem + lTarget, LPC_FILTERORDER);
    const float* w = buf + LPC_FILTERORDER;
    const float* wEnd = w + lMem;

    float target[SUBL], cvec[SUBL] = {0}, aug_vec[SUBL];
    // The target is copied because each stage subtracts from it, while the weighted memory in w
    // has to stay as it is.
    std::memcpy(target, wEnd, lTarget * sizeof(float));
    const float tene = Dot(target, target, lTarget);

    float energy[2 * CB_MEML] = {0}, invenergy[2 * CB_MEML] = {0};
    float gains[CB_NSTAGES] = {0};
    const int augIndex = base_size - 20;

    for (int stage = 0; stage < nStages; stage++) {
        const int range = search_rangeTbl[block][stage];
        StageBest best;

        // Lags whose vectors lie wholly in the known-zero start of the memory
        // are left out; from L1 on a vector's first 16 samples lie in it, and
        // only the rest of it is multiplied with the target.
        int limit = range;
        int partFrom = range;
        // With lMem 147, 67 leading zeros and a length of 40, L1 is 56: that vector covers samples
        // 51 to 90, and its first 16 end at 66. From lag 80 on the whole vector is zero. This
        // holds only if weightState is zero too, otherwise the filter would ring into the zeros.
        const int L1 = lMem - *nSearchFirst - lTarget + 16;
        if (L1 < range && range > 44) {
            limit = std::min(range, lMem - *nSearchFirst);
            partFrom = L1;
        }
        // A larger lag would start before the memory.
        if (limit > plain) limit = plain;

        for (int lag = 0; lag < limit; lag++) {
            const float* v = w + lMem - lTarget - lag;
            const float cross = lag == 0 || lag < partFrom ? Dot(target, v, lTarget)
                                                            : Dot(target + 16, v + 16, lTarget - 16);
            // Energies depend on the memory alone, so stage 0 works them out and the later stages
            // reuse them.
            if (stage == 0) {
                // Along the lags one sample comes in at the front of the
                // vector and one leaves at its end.
                energy[lag] = lag == 0 ? Dot(v, v, lTarget) : energy[lag - 1] + v[0] * v[0] - v[lTarget] * v[lTarget];
                // Rounding in the running sum can leave a silent lag at or below zero; its inverse
                // is then 0 instead of a huge or negative number.
                invenergy[lag] = energy[lag] > 0.0f ? 1.0f / (energy[lag] + ILBC_EPS) : 0.0f;
            }
            if (lag == 0 && stage > 0) {
                const float ftmp = cross * invenergy[0];
                const float measure = cross * ftmp;
                if (measure > best.measure && std::fabs(ftmp) < CB_MAXGAIN) best.Take(0, measure, ftmp);
            } else {
                // Past stage 0 a lag without energy competes with no gain.
                best.Consider(stage, lag, cross, invenergy[lag], stage == 0 && !(energy[lag] > 0.0f));
            }
        }
        // Of the augmented vectors only the one of lag 20 is examined.
        if (lTarget == SUBL)
            searchAugmentedCB(20, 20, stage, augIndex, target, const_cast<float*>(wEnd), &best.measure, &best.index,
                              &best.gain, energy, invenergy);
        index[stage] = best.index;

        float gain = best.gain;
        if (stage == 0) {
            if (gain < 0.0f) gain = 0.0f;
            if (gain > CB_MAXGAIN) gain = CB_MAXGAIN;
            // The quantised gain replaces the exact one, so the next stage also works on the
            // quantisation error and is scaled by what the decoder has.
            gain = gainquant(gain, 1.0f, 32, &gain_index[stage]);
        } else if (stage == 1) {
            gain = gainquant(gain, std::fabs(gains[0]), 16, &gain_index[stage]);
        } else {
            gain = gainquant(gain, std::fabs(gains[1]), 8, &gain_index[stage]);
        }
        gains[stage] = gain;

        const float* vec;
        if (lTarget == SUBL && best.index >= augIndex) {
            // Turns the index back into a lag: with base_size 128, index 108 gives 20.
            createAugmentedVec(best.index - base_size + 40, wEnd, aug_vec);
            vec = aug_vec;
        } else {
            vec = w + lMem - lTarget - best.index;
        }
        for (int j = 0; j < lTarget; j++) {
            cvec[j] += gain * vec[j];
            target[j] -= gain * vec[j];
        }
    }

    // Raise the first gain while that brings the coded energy closer to the target's.
    const float cene = Dot(cvec, cvec, lTarget);
    // Later gains are scaled by the first, so raising its index lifts the decoded vector as a
    // whole. With a first gain of 0.5, coded energy 64 and target energy 100, entries below 0.625
    // pass, as 0.625 squared times 64 is 25. The climb also ends once the entry reached is twice
    // the first gain.
    int j = gain_index[0];
    for (int i = gain_index[0]; i < 32; i++) {
        if (gain_sq5Tbl_sq[i] * cene < gains[0] * tene * gains[0] && gain_sq5Tbl[j] < 2.0f * gains[0])
            j = i;
        else
            break;
    }
    gain_index[0] = j;
}
