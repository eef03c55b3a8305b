// Linear prediction of the iLBC codec: analysis, conversions between
// prediction filters and line spectral frequencies (radians), split vector
// quantisation, stability check and per-sub-block interpolation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/codecs/ilbc/iLBC_define.h"

namespace {
// Ends a Newton run that keeps jumping without settling; the last estimate is then used.
const int kMaxNewtonSteps = 64;

// Search table of one split: every codebook entry once, ordered by the sum
// of its components; every eighth row (7, 15, ...) is a marker.
struct LsfSearchTable
{
    int rows;
    int dim;
    // Maps a sorted row back to its codebook position, which is the number the encoder puts out.
    int index[128];
    float comp[128][4];
    float sum[128];
};

struct LsfSearchTables
{
    LsfSearchTable split[LSF_NSPLIT];
    LsfSearchTables()
    {
        // The splits lie back to back in lsfCbTbl. This running offset must agree with the fixed
        // offsets in vq_opt_second and vq_opt_third: 64 * 3 = 192, then 192 + 128 * 3 = 576.
        int offset = 0;
        for (int s = 0; s < LSF_NSPLIT; s++) {
            LsfSearchTable& t = split[s];
            t.rows = size_lsfCbTbl[s];
            t.dim = dim_lsfCbTbl[s];
            int order[128];
            float sums[128];
            for (int r = 0; r < t.rows; r++) {
                order[r] = r;
                float sum = 0.0f;
                for (int d = 0; d < t.dim; d++) sum += lsfCbTbl[offset + r * t.dim + d];
                sums[r] = sum;
            }
            // A stable sort keeps entries with equal sums in codebook order, so the tables, and
            // with them the choice between equally good rows, do not depend on the sort's
            // implementation.
            std::stable_sort(order, order + t.rows, [&](int a, int b) { return sums[a] < sums[b]; });
            for (int r = 0; r < t.rows; r++) {
                t.index[r] = order[r];
                t.sum[r] = sums[order[r]];
                for (int d = 0; d < t.dim; d++) t.comp[r][d] = lsfCbTbl[offset + order[r] * t.dim + d];
            }
            offset += t.rows * t.dim;
        }
    }
};

const LsfSearchTables& SearchTables()
{
    // Built on the first call and constant afterwards, so all encoder instances can share it.
    static const LsfSearchTables tables;
    return tables;
}

float RowDistance(const LsfSearchTable& t, int row, const float* X)
{
    float d = 0.0f;
    for (int k = 0; k < t.dim; k++) {
        const float e = X[k] - t.comp[row][k];
        d += e * e;
    }
    // The factor puts the distance on the scale of a squared difference of sums. For three
    // components (e1 + e2 + e3)^2 is at most 3 * (e1^2 + e2^2 + e3^2), so a row whose sum alone is
    // too far off cannot be nearer. Errors of 0.1, 0.1 and 0.1 give 0.09 on both sides.
    return 3.0f * d;
}

// Ordered search: start at the marker nearest in component sum, then walk both
// ways while the sum alone cannot rule a row out.
void OrderedSearch(const LsfSearchTable& t, int splitOffset, float* Xq, int* index, const float* X)
{
    float a = 0.0f;
    for (int k = 0; k < t.dim; k++) a += X[k];
    // 64 rows give 7 markers, rows 7 to 55, and 128 rows give 15. Rows after the last marker are
    // reached by the walk.
    const int markers = t.rows / 8 - 1;
    int marker = 0;
    float minDiff = 1e37f;
    for (int i = 0; i < markers; i++) {
        const float diff = (a - t.sum[8 * i + 7]) * (a - t.sum[8 * i + 7]);
        if (diff < minDiff) {
            minDiff = diff;
            marker = i;
        }
    }
    const int m = 8 * marker + 7;
    int bestRow = m;
    // The walk needs a real distance to test against, so the marker row is scored first.
    float best = RowDistance(t, m, X);
    int down = m, up = m;
    bool downOn = true, upOn = true;
    // The two directions take turns, so a good row found on one side tightens the limit for the
    // other. Beyond a, the difference of sums only grows along the ordered rows, which is why one
    // failed test ends a side.
    while (downOn || upOn) {
        if (downOn) {
            down++;
            // The bounds test must come first, as it guards the read of t.sum. Here down means
            // towards higher row numbers.
            if (down >= t.rows || (a - t.sum[down]) * (a - t.sum[down]) > best) {
                downOn = false;
            } else {
                const float d = RowDistance(t, down, X);
                // Strictly less, so of two rows at the same distance the one met first stays.
                if (d < best) {
                    best = d;
                    bestRow = down;
                }
            }
        }
        if (upOn) {
            up--;
            if (up < 0 || (a - t.sum[up]) * (a - t.sum[up]) > best) {
                upOn = false;
            } else {
                const float d = RowDistance(t, up, X);
                if (d < best) {
                    best = d;
                    bestRow = up;
                }
            }
        }
    }
    *index = t.index[bestRow];
    // The values come from the codebook entry itself, the one SimplelsfDEQ looks up for the same
    // index.
    for (int k = 0; k < t.dim; k++) Xq[k] = lsfCbTbl[splitOffset + *index * t.dim + k];
}

// The quintic in cos(omega) of one coefficient set (e1 to e5 in e) and its
// first three derivatives, by Horner's rule.
inline float Five_step_polynomial(const float* e, float x)
{
    // Written out: 16x^5 + 8e1 x^4 + 4e2 x^3 + 2e3 x^2 + e4 x + e5. The three functions below are
    // its successive derivatives, so a change to one coefficient must be carried through all of
    // them.
    return ((((16.0f * x + 8.0f * e[0]) * x + 4.0f * e[1]) * x + 2.0f * e[2]) * x + e[3]) * x + e[4];
}
inline float Four_step_polynomial(const float* e, float x)
{
    return (((80.0f * x + 32.0f * e[0]) * x + 12.0f * e[1]) * x + 4.0f * e[2]) * x + e[3];
}
inline float Third_step_polynomial(const float* e, float x)
{
    return ((320.0f * x + 96.0f * e[0]) * x + 24.0f * e[1]) * x + 4.0f * e[2];
}
inline float Second_step_polynomial(const float* e, float x)
{
    return (960.0f * x + 192.0f * e[0]) * x + 24.0f * e[1];
}

// Newton's method, bounded: a vanishing derivative or a non-finite step keeps
// the last estimate.
template <typename F, typename D>
float Newton(F f, D df, float x)
{
    for (int step = 0; step < kMaxNewtonSteps; step++) {
        const float fx = f(x);
        const float dfx = df(x);
        // Tested before the division, so a flat spot gives back a usable estimate instead of an
        // infinity.
        if (dfx == 0.0f || !std::isfinite(fx) || !std::isfinite(dfx)) return x;
        const float next = x - fx / dfx;
        if (!std::isfinite(next)) return x;
        const double delta = static_cast<double>(next) - x;
        x = next;
        // Stops once a step is shorter than about 0.032: a step of 0.03 squares to 0.0009 and ends
        // the loop. The step has already been applied to x at this point.
        if (delta * delta < 0.001) return x;
    }
    return x;
}

// A root of the quintic's second derivative, from x.
float NewtonIterate3step(const float* e, float x)
{
    return Newton([e](float v) { return Third_step_polynomial(e, v); },
                  [e](float v) { return Second_step_polynomial(e, v); }, x);
}

// A root of the quintic itself, from x.
float NewtonIterate5step(const float* e, float x)
{
    return Newton([e](float v) { return Five_step_polynomial(e, v); },
                  [e](float v) { return Four_step_polynomial(e, v); }, x);
}

// Takes cos 5w + c0 cos 4w + c1 cos 3w + c2 cos 2w + c3 cos w + c4 and rewrites it in x = cos w
// with the Chebyshev polynomials, for example cos 2w = 2x^2 - 1. The angles come out in falling
// order, because the searches start from x = -1 and end with x = 1.
void computeLSF(const float* c, float* angles)
{
    const float e[5] = {c[0], c[1] - 5.0f, c[2] - 4.0f * c[0], c[3] - 3.0f * c[1] + 5.0f, c[0] - c[2] + c[4]};
    // The roots of the second derivative serve as starting points for the three inner roots of the
    // quintic; the ends of the cosine range serve for the outer two.
    const float r1 = NewtonIterate3step(e, -1.0f);
    const float r3 = NewtonIterate3step(e, 1.0f);
    // The third root needs no search: the roots of 320x^3 + ... + 4e3 multiply to -4e3 / 320, so
    // dividing by the two known ones gives it. A zero among those makes the quotient non-finite,
    // and the middle of the range is used instead.
    float r2 = -4.0f * e[2] / (320.0f * r1 * r3);
    if (!std::isfinite(r2)) r2 = 0.0f;
    const float starts[5] = {-1.0f, r1, r2, r3, 1.0f};
    for (int i = 0; i < 5; i++) angles[i] = torva_arcos(NewtonIterate5step(e, starts[i]));
}

// One synthesis and one weighting filter per sub-block from the previous and
// the new sets, each interpolated and turned into a filter by interp.
template <typename Interp>
void InterpolateFilters(Interp interp, float* syntdenum, float* weightdenum, float* qOld, float* q, float* uOld,
                        float* u, int mode, int nsub)
{
    const int L = LPC_FILTERORDER + 1;
    float lp[LPC_FILTERORDER + 1];
    for (int i = 0; i < nsub; i++) {
        float *q1, *q2, *u1, *u2;
        float w;
        // In 30 ms mode there are two new sets: sub-block 0 blends the old set with the first, and
        // the later ones blend the first with the second. Otherwise there is one new set, and each
        // sub-block blends it with the old one. The weight w belongs to the earlier set of the
        // pair.
        if (mode == 30) {
            w = lsf_weightTbl_30ms[i];
            q1 = i == 0 ? qOld : q;
            q2 = i == 0 ? q : q + LPC_FILTERORDER;
            u1 = i == 0 ? uOld : u;
            u2 = i == 0 ? u : u + LPC_FILTERORDER;
        } else {
            w = lsf_weightTbl_20ms[i];
            q1 = qOld;
            q2 = q;
            u1 = uOld;
            u2 = u;
        }
        interp(syntdenum + i * L, q1, q2, w, LPC_FILTERORDER);
        interp(lp, u1, u2, w, LPC_FILTERORDER);
        // The last argument selects the expansion table; bwexpand does not read the 0.4222f.
        bwexpand(weightdenum + i * L, lp, 0.4222f, L, 1);
    }
}
}  // namespace

void window_C(float* z, const float* x, const float* y, int N)
{
    // Two lengths are accepted, the lag window's and the analysis window's; for another N, z stays
    // untouched. z may be the same array as x, which SimpleAnalysis relies on for r.
    if (N != LPC_FILTERORDER + 1 && N != BLOCKL_MAX) return;
    for (int i = 0; i < N; i++) z[i] = x[i] * y[i];
}

void autocorr_opt(float* r, const float* x, int N, int order)
{
    for (int lag = 0; lag <= order; lag++) {
        // Four partial sums take every fourth product each. With N = 240 and lag 10 there are 230
        // products: 57 groups of four and two left for s0. Float addition depends on order, so
        // regrouping can change the last bits of r.
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
        const int n = N - lag;
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            s0 += x[i] * x[i + lag];
            s1 += x[i + 1] * x[i + 1 + lag];
            s2 += x[i + 2] * x[i + 2 + lag];
            s3 += x[i + 3] * x[i + 3 + lag];
        }
        for (; i < n; i++) s0 += x[i] * x[i + lag];
        r[lag] = (s0 + s1) + (s2 + s3);
    }
}

// Levinson-Durbin recursion: turns the autocorrelation r[0..order] into the filter a[0..order],
// with a[0] = 1, and the reflection coefficients k.
void levdurb(float* a, float* k, float* r, int order)
{
    a[0] = 1.0f;
    // Near silence there is nothing to predict and r[0] cannot serve as a divisor; the result is
    // the filter that passes its input unchanged.
    if (r[0] < ILBC_EPS) {
        for (int i = 0; i < order; i++) {
            k[i] = 0.0f;
            a[i + 1] = 0.0f;
        }
        return;
    }
    a[1] = k[0] = -r[1] / r[0];
    // alpha is the prediction error energy left so far. With r = 1, 0.5, 0.25, k[0] is -0.5 and
    // alpha 0.75; the next sum is 0.25 - 0.5 * 0.5 = 0, so the second coefficient is 0.
    float alpha = r[0] + r[1] * k[0];
    for (int m = 1; m < order; m++) {
        float sum = r[m + 1];
        for (int i = 0; i < m; i++) sum += a[i + 1] * r[m - i];
        k[m] = -sum / alpha;
        alpha += k[m] * sum;
        const int m_h = (m + 1) >> 1;
        // Updates a from both ends towards the middle in place. sum holds the new a[i + 1] until
        // a[m - i] has used the old one; for odd m the middle element is written twice with the
        // same value.
        for (int i = 0; i < m_h; i++) {
            sum = a[i + 1] + k[m] * a[m - i];
            a[m - i] += k[m] * a[i + 1];
            a[i + 1] = sum;
        }
        a[m + 1] = k[m];
    }
}

void bwexpand(float* out, const float* in, float /*coef*/, int /*length*/, int mode)
{
    const float* tbl = mode == 0 ? bwexpandTblMode0 : mode == 1 ? bwexpandTblMode1 : nullptr;
    // For an unknown mode out is left as it was.
    if (tbl == nullptr) return;
    for (int i = 0; i <= LPC_FILTERORDER; i++) out[i] = in[i] * tbl[i];
}

// A polynomial around zero, giving about 1.0468 for x = 0.5, where the exact angle is 1.0472.
// Unlike a library arc cosine it yields a finite angle for a root slightly outside -1 to 1.
float torva_arcos(float x)
{
    const float b = x * x;
    return 1.5707964f - x * (1.0f + b * (0.16666667f + b * (0.0749999f + 0.10755555f * b)));
}

// Splits the filter into its symmetric and antisymmetric parts, whose roots lie on the unit circle
// and alternate for a stable filter. The angles of those roots are the line spectral frequencies.
void a2lsf(float* freq, const float* a)
{
    float p[LPC_HALFORDER], q[LPC_HALFORDER], c[LPC_HALFORDER], d[LPC_HALFORDER];
    for (int i = 0; i < LPC_HALFORDER; i++) {
        p[i] = a[i + 1] + a[LPC_FILTERORDER - i];
        q[i] = a[i + 1] - a[LPC_FILTERORDER - i];
    }
    // Divides out the fixed roots, z = -1 from the sum part and z = 1 from the difference part,
    // leaving two palindromic polynomials of degree ten.
    c[0] = p[0] - 1.0f;
    d[0] = q[0] + 1.0f;
    for (int i = 0; i < LPC_HALFORDER - 1; i++) {
        c[i + 1] = p[i + 1] - c[i];
        d[i + 1] = d[i] + q[i + 1];
    }
    // The centre coefficient stands alone while the others pair up into 2 cos terms, so after
    // dividing by two it counts half.
    c[4] *= 0.5f;
    d[4] *= 0.5f;
    float pa[5], qa[5];
    computeLSF(c, pa);
    computeLSF(d, qa);
    for (int i = 0; i < LPC_HALFORDER; i++) {
        // computeLSF delivers falling angles; reading them backwards and interleaving both parts
        // gives rising frequencies.
        freq[2 * i] = pa[4 - i];
        freq[2 * i + 1] = qa[4 - i];
    }
}

// Fits angles from 0 to pi / 2; torva_cos2 covers the upper half through cos(x) = -cos(pi - x).
float torva_cos1(float x)
{
    const float b = x * x;
    return ((-0.0012712094f * b + 0.041487746f) * b - 0.49991244f) * b + 0.9999933f;
}

float torva_cos2(float x)
{
    const float y = 3.1415927f - x;
    const float b = y * y;
    return -(((-0.0012712094f * b + 0.041487746f) * b - 0.49991244f) * b + 0.9999933f);
}

float torva_cos(float x)
{
    return x < 1.5707964f ? torva_cos1(x) : torva_cos2(x);
}

// Overwrites freq: radians become cycles per sample, and bad values may be replaced. Callers that
// still need their set must pass a copy.
void lsf2a(float* a_coef, float* freq)
{
    for (int i = 0; i < LPC_FILTERORDER; i++) freq[i] *= 0.15915494f;
    if (freq[0] <= 0.0f || freq[LPC_FILTERORDER - 1] >= 0.5f) {
        if (freq[0] <= 0.0f) freq[0] = 0.022f;
        if (freq[LPC_FILTERORDER - 1] >= 0.5f) freq[LPC_FILTERORDER - 1] = 0.499f;
        const float step = (freq[LPC_FILTERORDER - 1] - freq[0]) / static_cast<float>(LPC_FILTERORDER - 1);
        // One end out of range discards the eight inner values too, and they are spread evenly. If
        // both ends are out, the step is (0.499 - 0.022) / 9 = 0.053.
        for (int i = 1; i < LPC_FILTERORDER - 1; i++) freq[i] = freq[i - 1] + step;
    }
    float cs[LPC_FILTERORDER];
    for (int i = 0; i < LPC_FILTERORDER; i++) {
        const float w = 6.2831855f * freq[i];
        // The first two and last two frequencies are taken to lie in the lower and upper half
        // without a test, which relies on rising order.
        cs[i] = i < 2 ? torva_cos1(w) : i >= 8 ? torva_cos2(w) : torva_cos(w);
    }
    float g[2][6];
    for (int grp = 0; grp < 2; grp++) {
        float x[5];
        for (int i = 0; i < 5; i++) x[i] = cs[2 * i + grp];
        // Elementary symmetric sums of the five cosines.
        float S[6] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 5; i++) {
            // j runs downwards so that S[j - 1] does not yet contain x[i]; upwards, a cosine would
            // be multiplied with itself. After cosines a and b, S[1] = a + b and S[2] = ab.
            for (int j = i + 1; j >= 1; j--) S[j] += S[j - 1] * x[i];
        }
        float* h = g[grp];
        // Coefficients of the product of five factors 1 - 2x z^-1 + z^-2. The product is
        // palindromic, so six of the eleven are enough.
        h[0] = 1.0f;
        h[1] = -2.0f * S[1];
        h[2] = 4.0f * S[2] + 5.0f;
        h[3] = -8.0f * S[3] + 4.0f * h[1];
        h[4] = 16.0f * S[4] + 3.0f * h[2] - 5.0f;
        h[5] = -32.0f * S[5] - 2.0f * h[1] + 2.0f * h[3];
    }
    a_coef[0] = 1.0f;
    for (int k = 1; k <= 5; k++) {
        // Multiplies the roots removed in a2lsf back in, 1 + z^-1 for P and 1 - z^-1 for Q. Half
        // the sum gives the filter's first half; the symmetry of P and the antisymmetry of Q give
        // the second.
        const float P = g[0][k] + g[0][k - 1];
        const float Q = g[1][k] - g[1][k - 1];
        a_coef[k] = (P + Q) * 0.5f;
        a_coef[11 - k] = (P - Q) * 0.5f;
    }
}

void interpolate(float* out, const float* in1, const float* in2, float coef, int /*length*/)
{
    const float invcoef = 1.0f - coef;
    for (int i = 0; i < LPC_FILTERORDER; i++) out[i] = coef * in1[i] + invcoef * in2[i];
}

// Pushes neighbours closer than eps apart and returns 1 if a value changed. 1.00 and 1.01 become
// 0.9805 and 1.0295; a swapped pair 1.02 and 1.00 is put in order as 0.9805 and 1.0395.
int LSF_check(float* lsf, int dim, int NoAn)
{
    const float eps = 0.039f, eps2 = 0.0195f, maxlsf = 3.14f, minlsf = 0.01f;
    int change = 0;
    // Moving a pair can narrow the gap to the neighbour below, which has already been checked,
    // hence a second pass.
    for (int n = 0; n < 2; n++) {
        for (int m = 0; m < NoAn; m++) {
            for (int k = 0; k < dim - 1; k++) {
                const int pos = m * dim + k;
                if (lsf[pos + 1] - lsf[pos] < eps) {
                    if (lsf[pos + 1] < lsf[pos]) {
                        const float lo = lsf[pos + 1], hi = lsf[pos];
                        lsf[pos] = lo - eps2;
                        lsf[pos + 1] = hi + eps2;
                    } else {
                        lsf[pos] -= eps2;
                        lsf[pos + 1] += eps2;
                    }
                    change = 1;
                }
                if (lsf[pos] < minlsf) {
                    lsf[pos] = minlsf;
                    change = 1;
                }
                if (lsf[pos] > maxlsf) {
                    lsf[pos] = maxlsf;
                    change = 1;
                }
            }
        }
    }
    return change;
}

void vq_opt_fisrt(float* Xq, int* index, const float* X)
{
    OrderedSearch(SearchTables().split[0], 0, Xq, index, X);
}

void vq_opt_second(float* Xq, int* index, const float* X)
{
    OrderedSearch(SearchTables().split[1], 64 * 3, Xq, index, X);
}

void vq_opt_third(float* Xq, int* index, const float* X)
{
    OrderedSearch(SearchTables().split[2], 64 * 3 + 128 * 3, Xq, index, X);
}

// Cuts the ten frequencies into parts of 3, 3 and 4, each searched on its own. The searches use
// the tables of SearchTables(), not the codebook arguments.
void SplitVQ(float* qX, int* index, float* X, const float* /*CB*/, int /*nsplit*/, const int* /*dim*/,
             const int* /*cbsize*/)
{
    vq_opt_fisrt(qX, &index[0], X);
    vq_opt_second(qX + 3, &index[1], X + 3);
    vq_opt_third(qX + 6, &index[2], X + 6);
}

void SimplelsfQ(float* lsfdeq, int* index, float* lsf, int lpc_n)
{
    for (int k = 0; k < lpc_n; k++)
        SplitVQ(lsfdeq + k * LPC_FILTERORDER, index + k * LSF_NSPLIT, lsf + k * LPC_FILTERORDER, lsfCbTbl,
                LSF_NSPLIT, dim_lsfCbTbl, size_lsfCbTbl);
}

void SimpleAnalysis(float* lsf, float* data, iLBC_Enc_Inst_t* inst)
{
    // Old samples that stay in front of the new block. With a lookback of 60 and BLOCKL_MAX of
    // 240, a block of 160 keeps 140 and fills places 140 to 299.
    const int keep = LPC_LOOKBACK + BLOCKL_MAX - inst->blockl;
    std::memcpy(inst->lpc_buffer + keep, data, inst->blockl * sizeof(float));
    float temp[BLOCKL_MAX], r[LPC_FILTERORDER + 1], lp[LPC_FILTERORDER + 1], lp2[LPC_FILTERORDER + 1];
    float k[LPC_FILTERORDER];
    for (int n = 0; n < inst->lpc_n; n++) {
        // The last set is taken from the newest BLOCKL_MAX samples with the asymmetric window; an
        // earlier one starts at the front of the buffer, lookback included.
        if (n < inst->lpc_n - 1)
            window_C(temp, lpc_winTbl, inst->lpc_buffer, BLOCKL_MAX);
        else
            window_C(temp, lpc_asymwinTbl, inst->lpc_buffer + LPC_LOOKBACK, BLOCKL_MAX);
        autocorr_opt(r, temp, BLOCKL_MAX, LPC_FILTERORDER);
        // The lag window must be applied before the recursion, and the bandwidth expansion after
        // it, before the roots are searched.
        window_C(r, r, lpc_lagwinTbl, LPC_FILTERORDER + 1);
        levdurb(lp, k, r, LPC_FILTERORDER);
        bwexpand(lp2, lp, 0.9025f, LPC_FILTERORDER + 1, 0);
        a2lsf(lsf + n * LPC_FILTERORDER, lp2);
    }
    // Drops the oldest blockl samples, so the buffer starts with the history that the next call
    // expects.
    std::memmove(inst->lpc_buffer, inst->lpc_buffer + LPC_LOOKBACK + BLOCKL_MAX - keep, keep * sizeof(float));
}

void LSFinterpolate2a_enc(float* a, float* lsf1, float* lsf2, float coef, int32_t /*length*/)
{
    // The blend goes into a local array because lsf2a changes its input.
    float lsftmp[LPC_FILTERORDER];
    interpolate(lsftmp, lsf1, lsf2, coef, LPC_FILTERORDER);
    lsf2a(a, lsftmp);
}

void SimpleInterpolateLSF(float* syntdenum, float* weightdenum, float* lsf, float* lsfdeq, float* lsfold,
                          float* lsfdeqold, int /*length*/, iLBC_Enc_Inst_t* inst)
{
    // Synthesis filters come from the dequantised sets, weighting filters from the unquantised
    // ones.
    InterpolateFilters(LSFinterpolate2a_enc, syntdenum, weightdenum, lsfdeqold, lsfdeq, lsfold, lsf, inst->mode,
                       inst->nsub);
    // The newest set becomes the old one for the next block. The copies must follow the
    // interpolation, which still reads the previous sets.
    const int last = (inst->lpc_n - 1) * LPC_FILTERORDER;
    std::memcpy(lsfold, lsf + last, LPC_FILTERORDER * sizeof(float));
    std::memcpy(lsfdeqold, lsfdeq + last, LPC_FILTERORDER * sizeof(float));
}

void LPCencode(float* syntdenum, float* weightdenum, int* lsf_index, float* data, iLBC_Enc_Inst_t* inst)
{
    float lsf[LPC_FILTERORDER * LPC_N_MAX], lsfdeq[LPC_FILTERORDER * LPC_N_MAX];
    SimpleAnalysis(lsf, data, inst);
    SimplelsfQ(lsfdeq, lsf_index, lsf, inst->lpc_n);
    // The spacing check runs on the dequantised sets before they become filters; the indices
    // already chosen stay as they are.
    LSF_check(lsfdeq, LPC_FILTERORDER, inst->lpc_n);
    SimpleInterpolateLSF(syntdenum, weightdenum, lsf, lsfdeq, inst->lsfold, inst->lsfdeqold, LPC_FILTERORDER + 1,
                         inst);
}

// Each index must be below the size of its split. Index 5 in the second split reads from 192 + 5 *
// 3 = 207.
void SimplelsfDEQ(float* lsfdeq, const int* index, int lpc_n)
{
    for (int n = 0; n < lpc_n; n++) {
        int pos = 0, cbpos = 0;
        for (int s = 0; s < LSF_NSPLIT; s++) {
            for (int j = 0; j < dim_lsfCbTbl[s]; j++)
                lsfdeq[n * LPC_FILTERORDER + pos + j] =
                    lsfCbTbl[cbpos + index[n * LSF_NSPLIT + s] * dim_lsfCbTbl[s] + j];
            pos += dim_lsfCbTbl[s];
            cbpos += size_lsfCbTbl[s] * dim_lsfCbTbl[s];
        }
    }
}

void LSFinterpolate2a_dec(float* a, float* lsf1, float* lsf2, float coef, int length)
{
    LSFinterpolate2a_enc(a, lsf1, lsf2, coef, length);
}

// Here the dequantised sets serve both filter kinds, so a single old set is kept; it is replaced
// only after the interpolation has read it.
void DecoderInterpolateLSF(float* syntdenum, float* weightdenum, float* lsfdeq, int /*length*/,
                           iLBC_Dec_Inst_t* inst)
{
    InterpolateFilters(LSFinterpolate2a_dec, syntdenum, weightdenum, inst->lsfdeqold, lsfdeq, inst->lsfdeqold,
                       lsfdeq, inst->mode, inst->nsub);
    std::memcpy(inst->lsfdeqold, lsfdeq + (inst->lpc_n - 1) * LPC_FILTERORDER, LPC_FILTERORDER * sizeof(float));
}
