// Packet loss concealment of the iLBC decoder: remembers the last good
// residual and filter, and invents a residual for a lost frame from pitch
// repetition and noise, fading out over long losses.
#include <cmath>
#include <cstring>

#include "audio/codecs/ilbc/iLBC_define.h"

// A good frame refreshes the history in inst and writes no output; a lost one extends that history
// into PLCresidual. doThePLC picks the pitch lag with compCorr, which scores a lag by correlating
// the last sRange samples of a buffer with those lag samples earlier, and mixes repetition and
// noise by that score. The invented residual or its noise part then becomes the history for the
// next loss, so calls must follow frame order, good frames included.
void compCorr(float* cc, float* gc, float* pm, const float* buffer, int lag, int bLen, int sRange)
{
    if (bLen - sRange - lag < 0) sRange = bLen - lag;
    float ftmp1 = 0.0f, ftmp2 = 0.0f, ftmp3 = 0.0f;
    for (int i = 0; i < sRange; i++) {
        const float x = buffer[bLen - sRange + i];
        const float y = buffer[bLen - sRange + i - lag];
        ftmp1 += x * y;
        ftmp2 += y * y;
        ftmp3 += x * x;
    }
    if (ftmp2 > 0.0f) {
        *cc = ftmp1 * ftmp1 / ftmp2;
        *gc = std::fabs(ftmp1 / ftmp2);
        *pm = std::fabs(ftmp1) / (std::sqrt(ftmp2) * std::sqrt(ftmp3));
    } else {
        *cc = 0.0f;
        *gc = 0.0f;
        *pm = 0.0f;
    }
}

void doThePLC(float* PLCresidual, float* /*PLClpc*/, int PLI, const float* decresidual, const float* lpc, int inlag,
              iLBC_Dec_Inst_t* inst)
{
    const int blockl = inst->blockl;
    if (PLI != 1) {
        inst->prevPLI = PLI;
        std::memcpy(inst->prevResidual, decresidual, blockl * sizeof(float));
        std::memcpy(inst->prevLpc, lpc, (LPC_FILTERORDER + 1) * sizeof(float));
        inst->consPLICount = 0;
        return;
    }

    inst->consPLICount += 1;
    int lag;
    float max_per;
    // prevPLI still describes the previous frame here. The first loss of a run tries the seven
    // lags from inlag - 3 to inlag + 3; later ones keep the stored lag and score, as their history
    // is itself invented.
    if (inst->prevPLI != 1) {
        float maxcc, gain;
        lag = inlag - 3;
        compCorr(&maxcc, &gain, &max_per, inst->prevResidual, lag, blockl, 60);
        for (int i = inlag - 2; i <= inlag + 3; i++) {
            float cc, per;
            compCorr(&cc, &gain, &per, inst->prevResidual, i, blockl, 60);
            if (cc > maxcc) {
                maxcc = cc;
                lag = i;
                max_per = per;
            }
        }
    } else {
        lag = inst->prevLag;
        max_per = inst->per;
    }
    inst->prevPLI = 1;

    const int lost = inst->consPLICount * blockl;
    // With blockl 240, losses one to six in a row give 1.0, 0.9, 0.7, 0.7, 0.5 and 0.
    const float use_gain = lost > 1280 ? 0.0f : lost > 960 ? 0.5f : lost > 640 ? 0.7f : lost > 320 ? 0.9f : 1.0f;

    // A max_per of 0.36 has the root 0.6 and gives a pitchfact of about 0.67.
    const float ftmp = std::sqrt(max_per);
    float pitchfact;
    if (ftmp > 0.7f)
        pitchfact = 1.0f;
    else if (ftmp > 0.4f)
        pitchfact = (ftmp - 0.4f) / (0.7f - 0.4f);
    else
        pitchfact = 0.0f;

    const int use_lag = lag < 80 ? 2 * lag : lag;
    float randvec[BLOCKL_MAX];
    float energy = 0.0f;
    for (int i = 0; i < blockl; i++) {
        inst->seed = (inst->seed * 69069u + 1u) & 0x7fffffffu;
        const int randlag = 50 + static_cast<int>(inst->seed % 70u);
        int pick = i - randlag;
        // randlag is 50 to 119, so pick is either a noise sample already written or one of the
        // last 119 of the history.
        randvec[i] = pick < 0 ? inst->prevResidual[blockl + pick] : randvec[pick];

        pick = i - use_lag;
        float rep;
        if (pick < 0)
            rep = blockl + pick >= 0 ? inst->prevResidual[blockl + pick] : 0.0f;
        else
            rep = PLCresidual[pick];
        const float f = i < 80 ? 1.0f : i < 160 ? 0.95f : 0.9f;
        // rep can be a sample this loop has already scaled, so the fading compounds with each
        // repetition.
        PLCresidual[i] = f * use_gain * (pitchfact * rep + (1.0f - pitchfact) * randvec[i]);
        energy += PLCresidual[i] * PLCresidual[i];
    }
    inst->prevLag = lag;
    inst->per = max_per;
    // A root mean square below 30: noise only.
    if (energy < 900.0f * static_cast<float>(blockl))
        std::memcpy(inst->prevResidual, randvec, blockl * sizeof(float));
    else
        std::memcpy(inst->prevResidual, PLCresidual, blockl * sizeof(float));
}
