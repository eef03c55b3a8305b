// Order-10 prediction filters, the enhancer's 2:1 down-sampler and the
// encoder's choice of the start-state position.
#include "audio/codecs/ilbc/iLBC_define.h"

namespace {
// Frame classification windows.
const float ssqEn_win[NSUB_MAX - 1] = {0.8f, 0.9f, 1.0f, 0.9f, 0.8f};
// At each index this ramp and sampEn_winRes add up to one, so one fades in over five samples as
// the other fades out.
const float sampEn_win[5] = {1.0f / 6.0f, 2.0f / 6.0f, 3.0f / 6.0f, 4.0f / 6.0f, 5.0f / 6.0f};
const float sampEn_winRes[5] = {5.0f / 6.0f, 4.0f / 6.0f, 3.0f / 6.0f, 2.0f / 6.0f, 1.0f / 6.0f};

float SumOfSquares(const float* x, int n)
{
    float s;
    recursive_C(x, n, &s);
    return s;
}
}  // namespace

// Laying mem and In end to end in x lets the taps reach back without a special case: at n = 0,
// p[-1] is mem[9], the newest old input, and p[-10] is mem[0].
void anaFilter_C(float* In, float* a, int len, float* Out, float* mem)
{
    float x[LPC_FILTERORDER + SUBL];
    for (int k = 0; k < LPC_FILTERORDER; k++) x[k] = mem[k];
    for (int n = 0; n < SUBL; n++) x[LPC_FILTERORDER + n] = In[n];
    for (int n = 0; n < SUBL; n++) {
        const float* p = &x[LPC_FILTERORDER + n];
        Out[n] = a[0] * p[0] + a[1] * p[-1] + a[2] * p[-2] + a[3] * p[-3] + a[4] * p[-4] + a[5] * p[-5] +
                 a[6] * p[-6] + a[7] * p[-7] + a[8] * p[-8] + a[9] * p[-9] + a[10] * p[-10];
    }
    // The history kept for the next call is the last ten inputs, not outputs.
    for (int k = 0; k < LPC_FILTERORDER; k++) mem[k] = In[len - LPC_FILTERORDER + k];
}

// Works in place, so the ten values before InOut must be earlier outputs: they are the filter's
// memory. Coef[0] is taken as 1 and not read.
void AllPoleFilter_C(float* InOut, const float* Coef, int lengthInOut, int /*orderCoef*/)
{
    for (int n = 0; n < lengthInOut; n++) {
        float* p = &InOut[n];
        const float sum = Coef[1] * p[-1] + Coef[2] * p[-2] + Coef[3] * p[-3] + Coef[4] * p[-4] + Coef[5] * p[-5] +
                          Coef[6] * p[-6] + Coef[7] * p[-7] + Coef[8] * p[-8] + Coef[9] * p[-9] +
                          Coef[10] * p[-10];
        *p -= sum;
    }
}

// The same recursion from a zero state, so nothing before InOut is read: sample 0 passes unchanged
// and sample 3 uses three taps.
void AllPoleFilter_InOutZero_C(float* InOut, const float* Coef, int lengthInOut, int /*orderCoef*/)
{
    for (int n = 0; n < lengthInOut; n++) {
        float sum = 0.0f;
        const int taps = n < LPC_FILTERORDER ? n : LPC_FILTERORDER;
        for (int k = 1; k <= taps; k++) sum += Coef[k] * InOut[n - k];
        InOut[n] -= sum;
    }
}

void OneTimeAllPoleFilter_C(float* InOut, const float* Coef, int orderCoef)
{
    AllPoleFilter_C(InOut, Coef, 1, orderCoef);
}

// Out must not overlap In, because later steps still read older inputs. In needs ten readable
// samples in front of it, as n - k goes down to -10.
void ZeroPoleFilter_C(float* In, const float* ZeroCoef, const float* /*PoleCoef*/, int lengthInOut,
                      int /*orderCoef*/, float* Out)
{
    // The poles are the zeros reversed (an all-pass filter); the input's second
    // half is zero and earlier outputs count as zero.
    const int inEnd = lengthInOut / 2 + LPC_FILTERORDER;
    for (int n = 0; n < lengthInOut; n++) {
        float acc = 0.0f;
        for (int k = 0; k <= LPC_FILTERORDER; k++) {
            if (n - k < inEnd) acc += ZeroCoef[k] * In[n - k];
        }
        const int taps = n < LPC_FILTERORDER ? n : LPC_FILTERORDER;
        for (int k = 1; k <= taps; k++) acc -= ZeroCoef[LPC_FILTERORDER - k] * Out[n - k];
        Out[n] = acc;
    }
}

void DownSample_C(const float* In, const float* Coef, int lengthIn, const float* state, float* Out)
{
    const int delay = 3;
    auto x = [&](int m) -> float {
        if (m >= 0) return m < lengthIn ? In[m] : 0.0f;
        return state[6 + m];  // x[-1] = state[5], x[-2] = state[4], x[-3] = state[3]
    };
    int j = 0;
    // For lengthIn = 80, pos runs from 3 to 79 and gives 39 outputs; the one after the loop stands
    // for pos 81, so Out needs 40 places.
    for (int pos = delay; pos < lengthIn; pos += 2, j++) {
        float o = 0.0f;
        for (int t = 0; t < 7; t++) o += Coef[t] * x(pos - t);
        Out[j] = o;
    }
    // One more output beyond the end, the missing input taken as zero.
    Out[j] = Coef[2] * In[lengthIn - 1] + Coef[3] * In[lengthIn - 2] + Coef[4] * In[lengthIn - 3] +
             Coef[5] * In[lengthIn - 4] + Coef[6] * In[lengthIn - 5];
}

void firstfsseqEn_C(const float* pp, const float* sampEn_win, float* fsseqEn)
{
    float s = 0.0f;
    for (int l = 0; l < 5; l++) s += sampEn_win[l] * pp[l] * pp[l];
    *fsseqEn += s + SumOfSquares(pp + 5, SUBL - 5);
}

// The forward energy fades in over the first five samples and the backward energy fades out over
// the last five; the samples between count fully in both and are summed once.
void middlesequence_C(const float* pp, const float* sampEn_win, const float* sampEn_winRes, float* fssqEn,
                      float* bsseqEn)
{
    float front = 0.0f, back = 0.0f;
    for (int l = 0; l < 5; l++) {
        front += sampEn_win[l] * pp[l] * pp[l];
        back += sampEn_winRes[l] * pp[SUBL - 5 + l] * pp[SUBL - 5 + l];
    }
    const float inner = SumOfSquares(pp + 5, SUBL - 10);
    *fssqEn += front + inner + SumOfSquares(pp + SUBL - 5, 5);
    *bsseqEn += back + inner + SumOfSquares(pp, 5);
}

void lastsequence_C(const float* pp, const float* sampEn_winRes, float* bssqEn)
{
    float s = 0.0f;
    for (int l = 0; l < 5; l++) s += sampEn_winRes[l] * pp[SUBL - 5 + l] * pp[SUBL - 5 + l];
    *bssqEn += s + SumOfSquares(pp, SUBL - 5);
}

// The result pos names the pair of sub-blocks pos - 1 and pos, so it lies between 1 and nsub - 1.
// The energy accumulators must start at zero because the helpers add to them.
int FrameClassify(iLBC_Enc_Inst_t* iLBCenc_inst, float* residual)
{
    float fssqEn[NSUB_MAX] = {0}, bssqEn[NSUB_MAX] = {0};
    const int nsub = iLBCenc_inst->nsub;
    firstfsseqEn_C(residual, sampEn_win, &fssqEn[0]);
    for (int n = 1; n < nsub - 1; n++)
        middlesequence_C(residual + n * SUBL, sampEn_win, sampEn_winRes, &fssqEn[n], &bssqEn[n]);
    lastsequence_C(residual + (nsub - 1) * SUBL, sampEn_winRes, &bssqEn[nsub - 1]);

    // The shorter frame has fewer pairs and starts one weight in, so that its middle pair still
    // gets the weight 1.0.
    int l = iLBCenc_inst->mode == 20 ? 1 : 0;
    float max_ssqEn = (fssqEn[0] + bssqEn[1]) * ssqEn_win[l];
    int pos = 1;
    for (int n = 2; n < nsub; n++) {
        l++;
        const float e = (fssqEn[n - 1] + bssqEn[n]) * ssqEn_win[l];
        // In 30 ms mode, energy 10 at pos 1 scores 8 and energy 9 at pos 3 scores 9, so the later
        // pair wins. A tie keeps the earlier pair.
        if (e > max_ssqEn) {
            max_ssqEn = e;
            pos = n;
        }
    }
    return pos;
}
