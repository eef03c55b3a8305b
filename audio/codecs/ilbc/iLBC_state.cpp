// The iLBC start state: all-pass filtered, scaled and noise-shaped scalar
// quantisation of the 57 or 58 residual samples coded without the codebook,
// their reconstruction, and the decoder's synthesis filter.
#include <cmath>
#include <cstring>

#include "audio/codecs/ilbc/iLBC_define.h"

namespace {
// The encoder's StateSearchW runs the residual through an all-pass filter, whose numerator is the
// reversed denominator, folds the filter's tail back onto the block, and codes the peak and then
// the scaled samples. StateConstructW undoes this for the decoder by feeding the levels backwards
// through the same filter and turning the result round again. Both sides take the peak from the
// same table entry, so their scales match. syntFilter_C stands apart and carries its history
// between calls in mem.
void ReversedNumerator(const float* syntDenum, float* numerator)
{
    for (int k = 0; k <= LPC_FILTERORDER; k++) numerator[k] = syntDenum[LPC_FILTERORDER - k];
}
}  // namespace

// fout must hold 2 * len values and len must be at least 1. The second half, the filter's tail, is
// added to the first before the search, and the caller goes on to use this folded signal.
// Comparing squares finds the peak of either sign.
void findmaxamplitude_C(float* fout, int len, float* maxVal)
{
    for (int k = 0; k < len; k++) fout[k] += fout[k + len];
    float best = fout[0];
    for (int k = 1; k < len; k++) {
        if (fout[k] * fout[k] > best * best) best = fout[k];
    }
    *maxVal = std::fabs(best);
}

void startstatescale_C(float* fout, int len, float scal)
{
    for (int k = 0; k < len; k++) fout[k] *= scal;
}

// Picks the nearest level of an ascending codebook. For eight levels, x + 4 gives a first guess
// that is off by one at most: x = 1.2 gives 5, and the midpoints around level 5 then choose 4, 5
// or 6.
void sort_sq(float* xq, int* index, float x, const float* cb, int cb_size)
{
    if (cb_size == 8) {
        const int i = static_cast<int>(x + 4.0f);
        int r;
        if (i <= 0) {
            r = 0;
        } else if (i <= 6) {
            if (x < (cb[i - 1] + cb[i]) * 0.5f)
                r = i - 1;
            else if (x < (cb[i] + cb[i + 1]) * 0.5f)
                r = i;
            else
                r = i + 1;
        } else {
            r = x > (cb[6] + cb[7]) * 0.5f ? 7 : 6;
        }
        *index = r;
        *xq = cb[r];
        return;
    }
    if (x <= cb[0]) {
        *index = 0;
        *xq = cb[0];
        return;
    }
    // x is above cb[0] here, so the walk ends at 1 or more and cb[i - 1] exists. A tie at the
    // midpoint goes to the lower level.
    int i = 0;
    while (x > cb[i] && i < cb_size - 1) i++;
    if (x > (cb[i] + cb[i - 1]) * 0.5f) {
        *index = i;
    } else {
        *index = i - 1;
    }
    *xq = cb[*index];
}

void AbsQuantW(iLBC_Enc_Inst_t* inst, float* in, float* syntDenum, float* weightDenum, int* out, int len,
               int state_first)
{
    float syntOutBuf[LPC_FILTERORDER + STATE_SHORT_LEN_30MS] = {0};
    float* syntOut = &syntOutBuf[LPC_FILTERORDER];
    // The block spans two subframes with their own filters. With SUBL 40 and 58 samples the switch
    // comes at 40 if state_first is set, else at 18.
    const int change = state_first ? SUBL : inst->state_short_len - SUBL;
    AllPoleFilter_InOutZero_C(in, weightDenum, change, LPC_FILTERORDER);
    for (int n = 0; n < len; n++) {
        if (n == change) {
            syntDenum += LPC_FILTERORDER + 1;
            weightDenum += LPC_FILTERORDER + 1;
            // The rest of the input has to be weighted before in[n] is quantised below, with the
            // same filter that now predicts it.
            AllPoleFilter_C(&in[n], weightDenum, len - n, LPC_FILTERORDER);
        }
        // Filtering a zero gives what the earlier quantised samples predict for this one. The
        // difference is quantised, then the chosen level is filtered in its place, so that its
        // error shapes the next predictions.
        syntOut[n] = 0.0f;
        OneTimeAllPoleFilter_C(&syntOut[n], weightDenum, LPC_FILTERORDER);
        float xq;
        int index;
        sort_sq(&xq, &index, in[n] - syntOut[n], state_sq3Tbl, 8);
        out[n] = index;
        syntOut[n] = state_sq3Tbl[index];
        OneTimeAllPoleFilter_C(&syntOut[n], weightDenum, LPC_FILTERORDER);
    }
}

void StateSearchW(iLBC_Enc_Inst_t* inst, float* residual, float* syntDenum, float* weightDenum, int* idxForMax,
                  int* idxVec, int len, int state_first)
{
    float tmpbuf[LPC_FILTERORDER + 2 * STATE_SHORT_LEN_30MS] = {0};
    float foutbuf[LPC_FILTERORDER + 2 * STATE_SHORT_LEN_30MS] = {0};
    float numerator[LPC_FILTERORDER + 1];
    ReversedNumerator(syntDenum, numerator);
    float* tmp = &tmpbuf[LPC_FILTERORDER];
    float* fout = &foutbuf[LPC_FILTERORDER];
    std::memcpy(tmp, residual, len * sizeof(float));
    // The zeros after the first len samples let the filter ring out, which yields the tail that is
    // folded back next.
    ZeroPoleFilter_C(tmp, numerator, syntDenum, 2 * len, LPC_FILTERORDER, fout);
    float maxVal;
    findmaxamplitude_C(fout, len, &maxVal);
    // The floor keeps the logarithm finite for a silent block.
    if (maxVal < 10.0f) maxVal = 10.0f;
    float dtmp;
    sort_sq(&dtmp, idxForMax, static_cast<float>(std::log10(static_cast<double>(maxVal))), state_frgqTbl, 64);
    const float qmax = static_cast<float>(std::pow(10.0, static_cast<double>(state_frgqTbl[*idxForMax])));
    // Scales by the quantised peak, which the decoder knows too: with 900, the factor is 0.005 and
    // a sample of 900 becomes 4.5.
    startstatescale_C(fout, len, 4.5f / qmax);
    AbsQuantW(inst, fout, syntDenum, weightDenum, idxVec, len, state_first);
}

void StateConstructW(int idxForMax, const int* idxVec, const float* syntDenum, float* out, int len)
{
    const float maxVal =
        static_cast<float>(std::pow(10.0, static_cast<double>(state_frgqTbl[idxForMax]))) / 4.5f;
    float tmpbuf[LPC_FILTERORDER + 2 * STATE_LEN] = {0};
    float foutbuf[LPC_FILTERORDER + 2 * STATE_LEN] = {0};
    float numerator[LPC_FILTERORDER + 1];
    ReversedNumerator(syntDenum, numerator);
    float* tmp = &tmpbuf[LPC_FILTERORDER];
    float* fout = &foutbuf[LPC_FILTERORDER];
    for (int k = 0; k < len; k++) tmp[k] = maxVal * state_sq3Tbl[idxVec[len - 1 - k]];
    ZeroPoleFilter_C(tmp, numerator, syntDenum, 2 * len, LPC_FILTERORDER, fout);
    // Folds the tail as the encoder does and restores the time order: for len 58, out[0] is
    // fout[57] + fout[115].
    for (int k = 0; k < len; k++) out[k] = fout[len - 1 - k] + fout[2 * len - 1 - k];
}

// Works in place, with a[0] taken as 1. mem holds the last LPC_FILTERORDER outputs, oldest first,
// and is refilled from Out at the end, so len must be at least LPC_FILTERORDER.
void syntFilter_C(float* Out, const float* a, int len, float* mem)
{
    // The first samples take their history from mem, the rest from the output.
    for (int n = 0; n < len; n++) {
        float sum = 0.0f;
        for (int k = 1; k <= LPC_FILTERORDER; k++) {
            const int idx = n - k;
            sum += a[k] * (idx >= 0 ? Out[idx] : mem[LPC_FILTERORDER + idx]);
        }
        Out[n] -= sum;
    }
    std::memcpy(mem, &Out[len - LPC_FILTERORDER], LPC_FILTERORDER * sizeof(float));
}
