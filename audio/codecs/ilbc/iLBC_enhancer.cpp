// The iLBC decoder's pitch enhancer: pitch estimation on a down-sampled
// history, pitch-synchronous segments around each 80-sample block and
// smoothing of the block towards them under an energy constraint.
#include <cmath>
#include <cstring>

#include "audio/codecs/ilbc/iLBC_define.h"

namespace {
const int kFilterTaps = 2 * ENH_FL0 + 1;

float EnhDot(const float* a, const float* b, int n)
{
    float s;
    crossdot_C(a, b, n, &s);
    return s;
}

void NearestNeighbor(int* index, const float* array, float value, int arlength)
{
    int best = 0;
    float bestDist = std::fabs(array[0] - value);
    for (int i = 1; i < arlength; i++) {
        const float d = std::fabs(array[i] - value);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    *index = best;
}

// Block whose centre in enh_plocsTbl lies nearest to value (40 + 80 k).
int NearestLocation(float value)
{
    const int k = static_cast<int>((value - 40.0f) / 80.0f);
    if (value - 40.0f < 0.0f || k < 0) return 0;
    if (k >= ENH_NBLOCKS_TOT - 1) return ENH_NBLOCKS_TOT - 1;
    return value <= (enh_plocsTbl[k] + enh_plocsTbl[k + 1]) * 0.5f ? k : k + 1;
}

// The segment's period is not consulted: the search slop alone bounds it.
void refiner(float* seg, float* updStartPos, const float* idata, int idatal, int centerStartPos, float estSegPos,
             float /*period*/)
{
    const int rounded = static_cast<int>(estSegPos - 0.5f);
    int start = rounded - ENH_SLOP;
    if (start < 0) start = 0;
    int end = rounded + ENH_SLOP;
    if (end + ENH_BLOCKL >= idatal) end = idatal - ENH_BLOCKL - 1;
    int corrdim = end - start + 1;
    if (corrdim > ENH_CORRDIM) corrdim = ENH_CORRDIM;
    if (corrdim < 1) corrdim = 1;

    float corrVec[ENH_CORRDIM] = {0};
    mycorr1_C(corrVec, idata + start, corrdim + ENH_BLOCKL - 1, idata + centerStartPos, ENH_BLOCKL);
    float corrVecUps[ENH_CORRDIM * ENH_UPS0] = {0};
    enh_upsample(corrVecUps, corrVec, corrdim, ENH_FL0);
    int tloc = 0;
    float maxv = corrVecUps[0];
    const int searched = ENH_UPS0 * corrdim < 20 ? ENH_UPS0 * corrdim : 20;
    for (int i = 1; i < searched; i++) {
        if (corrVecUps[i] > maxv) {
            tloc = i;
            maxv = corrVecUps[i];
        }
    }
    *updStartPos = static_cast<float>(start) + static_cast<float>(tloc) / ENH_UPS0 + 1.0f;
    int tloc2 = tloc / ENH_UPS0;
    if (tloc > tloc2 * ENH_UPS0) tloc2++;
    const int st = start + tloc2 - ENH_FL0;
    float vect[ENH_VECTL];
    for (int i = 0; i < ENH_VECTL; i++) {
        const int p = st + i;
        vect[i] = p >= 0 && p < idatal ? idata[p] : 0.0f;
    }
    const int fraction = tloc2 * ENH_UPS0 - tloc;
    mycorr1_C(seg, vect, ENH_VECTL, polyphaserTbl + kFilterTaps * fraction, kFilterTaps);
}

void getsseq(float* sseq, const float* idata, int idatal, int centerStartPos, const float* period,
             const float* plocs, int periodl, int hl)
{
    float blockStartPos[2 * ENH_HL + 1];
    int lagBlock[2 * ENH_HL + 1];
    lagBlock[hl] = NearestLocation(static_cast<float>(centerStartPos) + 39.5f);
    blockStartPos[hl] = static_cast<float>(centerStartPos);
    std::memcpy(sseq + ENH_BLOCKL * hl, idata + centerStartPos, ENH_BLOCKL * sizeof(float));

    for (int q = hl - 1; q >= 0; q--) {
        blockStartPos[q] = blockStartPos[q + 1] - period[lagBlock[q + 1]];
        lagBlock[q] = NearestLocation(blockStartPos[q] + ENH_BLOCKL_HALF - period[lagBlock[q + 1]]);
        if (blockStartPos[q] - ENH_OVERHANG >= 0) {
            refiner(sseq + q * ENH_BLOCKL, blockStartPos + q, idata, idatal, centerStartPos, blockStartPos[q],
                    period[lagBlock[q + 1]]);
        } else {
            std::memset(sseq + q * ENH_BLOCKL, 0, ENH_BLOCKL * sizeof(float));
        }
    }

    float plocs2[ENH_NBLOCKS_TOT];
    for (int i = 0; i < periodl; i++) plocs2[i] = plocs[i] - period[i];
    for (int q = hl + 1; q <= 2 * hl; q++) {
        NearestNeighbor(&lagBlock[q], plocs2, blockStartPos[q - 1] + ENH_BLOCKL_HALF, periodl);
        blockStartPos[q] = blockStartPos[q - 1] + period[lagBlock[q]];
        if (blockStartPos[q] + ENH_BLOCKL + ENH_OVERHANG < idatal) {
            refiner(sseq + ENH_BLOCKL * q, blockStartPos + q, idata, idatal, centerStartPos, blockStartPos[q],
                    period[lagBlock[q]]);
        } else {
            std::memset(sseq + q * ENH_BLOCKL, 0, ENH_BLOCKL * sizeof(float));
        }
    }
}

void smath(float* odata, const float* sseq, int hl, float alpha0)
{
    float surround[ENH_BLOCKL];
    createshape_C(sseq, surround, hl);
    const float* cur = sseq + hl * ENH_BLOCKL;
    float w00, w11, w10;
    computeinnerproducts_C(cur, surround, &w00, &w11, &w10);
    if (std::fabs(w11) < 1.0f) w11 = 1.0f;
    const float C = std::sqrt(w00 / w11);
    float errs = 0.0f;
    computeoutput_C(cur, surround, odata, C, &errs);
    if (errs > alpha0 * w00) {
        if (w00 < 1.0f) w00 = 1.0f;
        const float denom = (w11 * w00 - w10 * w10) / (w00 * w00);
        float A, B;
        if (denom > 0.0001f) {
            A = std::sqrt((alpha0 - alpha0 * alpha0 / 4.0f) / denom);
            B = 1.0f - alpha0 / 2.0f - A * w10 / w00;
        } else {
            A = 0.0f;
            B = 1.0f;
        }
        createsmoothedfrequence_C(odata, cur, surround, A, B);
    }
}

void enhancer(float* odata, const float* idata, int idatal, int centerStartPos, float alpha0, const float* period,
              const float* plocs, int periodl)
{
    float sseq[(2 * ENH_HL + 1) * ENH_BLOCKL];
    getsseq(sseq, idata, idatal, centerStartPos, period, plocs, periodl, ENH_HL);
    smath(odata, sseq, ENH_HL, alpha0);
}
}  // namespace

void createshape_C(const float* sseq, float* surround, int hl)
{
    // The current segment's weight is 0: it is left out.
    std::memset(surround, 0, ENH_BLOCKL * sizeof(float));
    for (int k = 0; k <= 2 * hl; k++) {
        if (k == hl) continue;
        const float* ps = sseq + k * ENH_BLOCKL;
        for (int i = 0; i < ENH_BLOCKL; i++) surround[i] += ps[i] * wt[k];
    }
}

void computeinnerproducts_C(const float* psseq, const float* surround, float* w00, float* w11, float* w10)
{
    *w00 = EnhDot(psseq, psseq, ENH_BLOCKL);
    *w11 = EnhDot(surround, surround, ENH_BLOCKL);
    *w10 = EnhDot(surround, psseq, ENH_BLOCKL);
}

void computeoutput_C(const float* psseq, const float* surround, float* odata, float C, float* errs)
{
    for (int i = 0; i < ENH_BLOCKL; i++) {
        odata[i] = C * surround[i];
        const float err = psseq[i] - odata[i];
        *errs += err * err;
    }
}

void createsmoothedfrequence_C(float* odata, const float* psseq, const float* surround, float A, float B)
{
    for (int i = 0; i < ENH_BLOCKL; i++) odata[i] = A * surround[i] + B * psseq[i];
}

float xCorrCoef_C(float* energe, const float* target, const float* regressor, int subl)
{
    const float c = EnhDot(target, regressor, subl);
    const float e = EnhDot(regressor, regressor, subl);
    *energe = e;
    return c > 0.0f && e > 0.0f ? c * c / e : 0.0f;
}

float xCorrCoef_rest_C(float* energe, const float* target, const float* regressor, int subl)
{
    const float c = EnhDot(target, regressor, subl);
    const float e = *energe + regressor[0] * regressor[0] - regressor[subl] * regressor[subl];
    *energe = e;
    return c > 0.0f && e > 0.0f ? c * c / e : 0.0f;
}

void mycorr1_C(float* corr, const float* seq1, int dim1, const float* seq2, int dim2)
{
    for (int i = 0; i <= dim1 - dim2; i++) corr[i] = dim2 == 7 || dim2 == 80 ? EnhDot(seq1 + i, seq2, dim2) : 0.0f;
}

void enh_upsample(float* useq1, const float* seq1, int dim1, int /*hfl*/)
{
    for (int p = 2; p <= 6; p++) {
        for (int j = 0; j < ENH_UPS0; j++) {
            const float* row = polyphaserTbl + j * kFilterTaps;
            float acc = 0.0f;
            for (int m = 0; m <= 4; m++) {
                const int d = p - m;
                if (d < 0 || d > 4 || m >= dim1) continue;
                acc += seq1[m] * row[1 + d];
            }
            useq1[4 * (p - 2) + j] = acc;
        }
    }
}

int enhancerInterface(float* out, float* in, iLBC_Dec_Inst_t* inst)
{
    float* enh_buf = inst->enh_buf;
    float* enh_period = inst->enh_period;
    const int blockl = inst->blockl;
    std::memmove(enh_buf, &enh_buf[blockl], (ENH_BUFL - blockl) * sizeof(float));
    std::memcpy(&enh_buf[ENH_BUFL - blockl], in, blockl * sizeof(float));

    const int plc_blockl = inst->mode == 30 ? ENH_BLOCKL : 40;
    const int ioffset = inst->mode == 20 ? 1 : 0;
    const int shift = 3 - ioffset;
    std::memmove(enh_period, &enh_period[shift], (ENH_NBLOCKS_TOT - shift) * sizeof(float));

    const float* lpState = enh_buf + (ENH_NBLOCKS_EXTRA + ioffset) * ENH_BLOCKL - 126;
    float downsampled[(ENH_NBLOCKS * ENH_BLOCKL + 120) / 2];
    const int inLen = ENH_NBLOCKS * ENH_BLOCKL + 120 - ioffset * ENH_BLOCKL;
    DownSample_C(enh_buf + (ENH_NBLOCKS_EXTRA + ioffset) * ENH_BLOCKL - 120, lpFilt_coefsTbl, inLen, lpState,
                 downsampled);

    int lag = 0;
    for (int iblock = 0; iblock < ENH_NBLOCKS - ioffset; iblock++) {
        const float* target = downsampled + 60 + iblock * ENH_BLOCKL_HALF;
        float energy;
        lag = 10;
        float maxcc = xCorrCoef_C(&energy, target, target - lag, ENH_BLOCKL_HALF);
        for (int ilag = 11; ilag < 60; ilag++) {
            const float cc = xCorrCoef_rest_C(&energy, target, target - ilag, ENH_BLOCKL_HALF);
            if (cc > maxcc) {
                maxcc = cc;
                lag = ilag;
            }
        }
        enh_period[iblock + ENH_NBLOCKS_EXTRA + ioffset] = static_cast<float>(lag * 2);
    }

    if (inst->prev_enh_pl == 1) {
        const int inlag = static_cast<int>(enh_period[ENH_NBLOCKS_EXTRA + ioffset]);
        float energy;
        lag = inlag - 1;
        float maxcc = xCorrCoef_C(&energy, in, in + lag, plc_blockl);
        for (int ilag = inlag; ilag <= inlag + 1; ilag++) {
            const float cc = xCorrCoef_C(&energy, in, in + ilag, plc_blockl);
            if (cc > maxcc) {
                maxcc = cc;
                lag = ilag;
            }
        }
        enh_period[ENH_NBLOCKS_EXTRA + ioffset - 1] = static_cast<float>(lag);

        // Mix the forward concealment with a backward prediction from the new frame.
        float plc_pred[ENH_BLOCKL];
        const float* old = &enh_buf[ENH_BUFL - 1 - blockl];  // newest sample before the new frame
        const int n = lag < plc_blockl ? lag : plc_blockl;
        for (int i = 0; i < n; i++) plc_pred[plc_blockl - n + i] = in[lag - n + i];
        for (int i = 0; i < plc_blockl - n; i++) plc_pred[plc_blockl - n - 1 - i] = old[-i];

        float eOld = 0.0f, ePred = 0.0f;
        for (int i = 0; i < plc_blockl; i++) {
            eOld += old[-i] * old[-i];
            ePred += plc_pred[i] * plc_pred[i];
        }
        const float rmsPred = std::sqrt(ePred / static_cast<float>(plc_blockl));
        const float rmsOld = std::sqrt(eOld / static_cast<float>(plc_blockl));
        if (rmsPred > 2.0f * rmsOld && rmsPred > 0.0f) {
            const float f = 2.0f * rmsOld / rmsPred;
            for (int i = 0; i < plc_blockl - 10; i++) plc_pred[i] *= f;
            for (int i = plc_blockl - 10; i < plc_blockl; i++)
                plc_pred[i] *= static_cast<float>(i - plc_blockl + 10) * (1.0f - f) / 10.0f + f;
        }
        float* dst = &enh_buf[ENH_BUFL - 1 - blockl];
        for (int i = 0; i < plc_blockl; i++) {
            const float w = static_cast<float>(i + 1) / static_cast<float>(plc_blockl + 1);
            dst[-i] = dst[-i] * w + (1.0f - w) * plc_pred[plc_blockl - 1 - i];
        }
    }

    if (inst->mode == 20) {
        for (int iblock = 0; iblock < 2; iblock++)
            enhancer(out + iblock * ENH_BLOCKL, enh_buf, ENH_BUFL, (5 + iblock) * ENH_BLOCKL + 40, ENH_ALPHA0,
                     enh_period, enh_plocsTbl, ENH_NBLOCKS_TOT);
    } else {
        for (int iblock = 0; iblock < 3; iblock++)
            enhancer(out + iblock * ENH_BLOCKL, enh_buf, ENH_BUFL, (4 + iblock) * ENH_BLOCKL, ENH_ALPHA0,
                     enh_period, enh_plocsTbl, ENH_NBLOCKS_TOT);
    }
    return lag * 2;
}
