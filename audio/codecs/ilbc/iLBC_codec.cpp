// The iLBC frame drivers: state set-up, the per-frame encoder and decoder,
// the high-pass pre- and post-filters and the bit layout of a coded frame.
#include <cstring>

#include "audio/codecs/ilbc/iLBC_define.h"

namespace {
// Turns blocks of samples into coded iLBC frames and back. The encoder high-passes the block,
// derives its filters and residual, codes a start state of two sub-blocks, then predicts the rest
// forwards and backwards from samples it has already decoded. The decoder unpacks the fields and
// rebuilds the residual in the same order, or conceals the frame, before synthesis and the output
// filter. Both ends share the memory helpers and the field order, so a change to either affects
// both. Filter memories and history live in the instance, which must be initialised first and
// serves one stream.
const int kLpcLen = LPC_FILTERORDER + 1;

// Fills in the sizes that depend on the frame length. A mode other than 20 or 30 returns false
// with the outputs untouched, so the init functions can give up before they reset anything.
bool SetMode(int mode, int32_t& blockl, int32_t& nsub, int32_t& nasub, int32_t& no_of_bytes, int32_t& no_of_words,
             int32_t& lpc_n, int32_t& state_short_len, const iLBC_ULP_Inst_t*& ulp)
{
    if (mode == 30) {
        blockl = BLOCKL_30MS;
        nsub = NSUB_30MS;
        nasub = NASUB_30MS;
        lpc_n = LPC_N_30MS;
        no_of_bytes = NO_OF_BYTES_30MS;
        no_of_words = NO_OF_WORDS_30MS;
        state_short_len = STATE_SHORT_LEN_30MS;
        ulp = &ULP_30msTbl;
        return true;
    }
    if (mode == 20) {
        blockl = BLOCKL_20MS;
        nsub = NSUB_20MS;
        nasub = NASUB_20MS;
        lpc_n = LPC_N_20MS;
        no_of_bytes = NO_OF_BYTES_20MS;
        no_of_words = NO_OF_WORDS_20MS;
        state_short_len = STATE_SHORT_LEN_20MS;
        ulp = &ULP_20msTbl;
        return true;
    }
    return false;
}

// Second-order section y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2; mem holds
// x1, x2, y1, y2.
void SecondOrder(const float* In, int len, float* Out, float* mem, const float* b, const float* a)
{
    float x1 = mem[0], x2 = mem[1], y1 = mem[2], y2 = mem[3];
    for (int i = 0; i < len; i++) {
        const float x = In[i];
        // a[0] is not read and counts as 1. The input is read before Out[i] is written, so
        // filtering in place works.
        const float y = b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2;
        Out[i] = y;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
    // Saved for the next call, so that the filter runs on across block borders without a click.
    mem[0] = x1;
    mem[1] = x2;
    mem[2] = y1;
    mem[3] = y2;
}

// Visits the coded values of a frame in the order of the bit stream, class
// by class, with the number of bits of each in that class and in the classes
// after it.
template <typename Visit>
void VisitFrame(const iLBC_ULP_Inst_t& ulp, int lpc_n, int state_short_len, int nasub, iLBC_FrameIndices& idx,
                Visit visit)
{
    // Counts the bits of a value that are still to come in later classes, which is how far its
    // current share sits above bit 0.
    auto rest = [](const int* bits, int cls) {
        int n = 0;
        for (int c = cls + 1; c < 3; c++) n += bits[c];
        return n;
    };
    // A value's top bits go in the earliest class that has bits for it and the lower ones follow
    // in later classes. A share can be 0 bits, so the visitor has to cope with that.
    for (int cls = 0; cls < 3; cls++) {
        auto field = [&](int& value, const int* bits) { visit(value, bits[cls], rest(bits, cls)); };
        // The order of these field calls is the stream format for packing and unpacking alike;
        // moving one makes frames unreadable to other iLBC decoders.
        for (int k = 0; k < LSF_NSPLIT * lpc_n; k++) field(idx.lsf_i[k], ulp.lsf_bits[k]);
        field(idx.start, ulp.start_bits);
        field(idx.state_first, ulp.startfirst_bits);
        field(idx.idxForMax, ulp.scale_bits);
        for (int k = 0; k < state_short_len; k++) field(idx.idxVec[k], ulp.state_bits);
        for (int k = 0; k < CB_NSTAGES; k++) field(idx.extra_cb_index[k], ulp.extra_cb_index[k]);
        for (int k = 0; k < CB_NSTAGES; k++) field(idx.extra_gain_index[k], ulp.extra_cb_gain[k]);
        for (int i = 0; i < nasub; i++)
            for (int k = 0; k < CB_NSTAGES; k++) field(idx.cb_index[i * CB_NSTAGES + k], ulp.cb_index[i][k]);
        for (int i = 0; i < nasub; i++)
            for (int k = 0; k < CB_NSTAGES; k++) field(idx.gain_index[i * CB_NSTAGES + k], ulp.cb_gain[i][k]);
    }
}

// The packing counterpart of SetMode; here any mode but 30 is laid out as 20.
void Layout(int mode, const iLBC_ULP_Inst_t*& ulp, int& lpc_n, int& ssl, int& nasub, int& bytes)
{
    const bool m30 = mode == 30;
    ulp = m30 ? &ULP_30msTbl : &ULP_20msTbl;
    lpc_n = m30 ? LPC_N_30MS : LPC_N_20MS;
    ssl = m30 ? STATE_SHORT_LEN_30MS : STATE_SHORT_LEN_20MS;
    nasub = m30 ? NASUB_30MS : NASUB_20MS;
    bytes = m30 ? NO_OF_BYTES_30MS : NO_OF_BYTES_20MS;
}

// The codebook memory for the start-state extension: the decoded scalar part
// (reversed when the extension precedes it) at the end, zeros before.
void StateExtensionMemory(float* mem, const float* scalar, int ssl, bool reversed)
{
    std::memset(mem, 0, (CB_MEML - ssl) * sizeof(float));
    // The newest end of the memory must be the sample next to the part being predicted. When the
    // extension comes first that is scalar[0], so the order is turned round.
    for (int k = 0; k < ssl; k++) mem[CB_MEML - ssl + k] = reversed ? scalar[ssl - 1 - k] : scalar[k];
}

// Memory for the backward sub-blocks: the decoded samples from the start of
// the start-state block, reversed, zeros before; returns how many were copied.
int BackwardMemory(float* mem, const float* decresidual, int start, int nsub)
{
    // Counts all samples from the start-state block to the end of the frame. With 4 sub-blocks of
    // 40 and start 2 that is 120, leaving 27 zeros in a memory of 147; with 6 sub-blocks it is
    // 200, cut to 147.
    int gotten = SUBL * (nsub + 1 - start);
    if (gotten > CB_MEML) gotten = CB_MEML;
    // The first sample of the start-state block lands at the very end, next to the first sample of
    // the reversed target.
    for (int k = 0; k < gotten; k++) mem[CB_MEML - 1 - k] = decresidual[(start - 1) * SUBL + k];
    std::memset(mem, 0, (CB_MEML - gotten) * sizeof(float));
    return gotten;
}

// Drops the oldest SUBL samples and appends the block just decoded, so the next sub-block can be
// predicted from it. The ranges overlap, hence memmove.
void ShiftMemory(float* mem, const float* block)
{
    std::memmove(mem, mem + SUBL, (CB_MEML - SUBL) * sizeof(float));
    std::memcpy(mem + CB_MEML - SUBL, block, SUBL * sizeof(float));
}
}  // namespace

void initILBC()
{
    // Building the split quantiser's search tables on first use is enough;
    // touching them here moves that work out of the first frame.
    float q[LPC_FILTERORDER];
    int idx[LSF_NSPLIT];
    float x[LPC_FILTERORDER];
    std::memcpy(x, lsfmeanTbl, sizeof(x));
    SplitVQ(q, idx, x, lsfCbTbl, LSF_NSPLIT, dim_lsfCbTbl, size_lsfCbTbl);
}

// Returns the bytes per coded frame, or -1 for an unsupported mode.
short initEncode(iLBC_Enc_Inst_t* inst, int mode)
{
    if (!SetMode(mode, inst->blockl, inst->nsub, inst->nasub, inst->no_of_bytes, inst->no_of_words, inst->lpc_n,
                 inst->state_short_len, inst->ULP_inst))
        return -1;
    inst->mode = mode;
    std::memset(inst->anaMem, 0, sizeof(inst->anaMem));
    // Both LSF histories start at the mean, so the first frame is interpolated from a neutral
    // spectrum and not from zeros.
    std::memcpy(inst->lsfold, lsfmeanTbl, sizeof(inst->lsfold));
    std::memcpy(inst->lsfdeqold, lsfmeanTbl, sizeof(inst->lsfdeqold));
    std::memset(inst->lpc_buffer, 0, sizeof(inst->lpc_buffer));
    std::memset(inst->hpimem, 0, sizeof(inst->hpimem));
    return static_cast<short>(inst->no_of_bytes);
}

// Returns the samples per decoded frame, or -1 for an unsupported mode.
short initDecode(iLBC_Dec_Inst_t* inst, int mode, int use_enhancer)
{
    if (!SetMode(mode, inst->blockl, inst->nsub, inst->nasub, inst->no_of_bytes, inst->no_of_words, inst->lpc_n,
                 inst->state_short_len, inst->ULP_inst))
        return -1;
    inst->mode = mode;
    std::memset(inst->syntMem, 0, sizeof(inst->syntMem));
    std::memcpy(inst->lsfdeqold, lsfmeanTbl, sizeof(inst->lsfdeqold));
    std::memset(inst->old_syntdenum, 0, sizeof(inst->old_syntdenum));
    // A leading 1 with zeros behind it passes a signal through unchanged. With the enhancer on,
    // the first frame uses these for its delayed sub-blocks.
    for (int i = 0; i < NSUB_MAX; i++) inst->old_syntdenum[i * kLpcLen] = 1.0f;
    inst->last_lag = 20;
    inst->prevLag = 120;
    inst->per = 0.0f;
    inst->consPLICount = 0;
    inst->prevPLI = 0;
    std::memset(inst->prevLpc, 0, sizeof(inst->prevLpc));
    inst->prevLpc[0] = 1.0f;
    std::memset(inst->prevResidual, 0, sizeof(inst->prevResidual));
    inst->seed = 777;
    std::memset(inst->hpomem, 0, sizeof(inst->hpomem));
    inst->use_enhancer = use_enhancer;
    std::memset(inst->enh_buf, 0, sizeof(inst->enh_buf));
    for (int i = 0; i < ENH_NBLOCKS_TOT; i++) inst->enh_period[i] = 40.0f;
    inst->prev_enh_pl = 0;
    return static_cast<short>(inst->blockl);
}

void hpInput(float* In, int len, float* Out, float* mem)
{
    float energy = 0.0f;
    for (int i = 0; i < len; i++) energy += In[i] * In[i];
    // The limit is on the sum over the whole block: a lone sample of 3 gives 9 and is silenced, a
    // lone 4 gives 16 and is filtered. Silencing also clears the filter memory, so the tail of the
    // previous block is cut off.
    if (energy < 10.0f) {
        std::memset(Out, 0, len * sizeof(float));
        std::memset(mem, 0, 4 * sizeof(float));
        return;
    }
    SecondOrder(In, len, Out, mem, hpi_zero_coefsTbl, hpi_pole_coefsTbl);
}

void hpOutput(float* In, int len, float* Out, float* mem)
{
    SecondOrder(In, len, Out, mem, hpo_zero_coefsTbl, hpo_pole_coefsTbl);
}

// Folds the second- and third-stage indices of the first coded sub-block into 7 bits: 108 to 171
// become 44 to 107, and 236 to 255 become 108 to 127. It can be undone only if the search leaves
// 44 to 107 and 172 to 235 unused in these stages, since those values would collide. The first
// stage keeps its full index.
void index_conv_enc(int* index)
{
    for (int k = 1; k < CB_NSTAGES; k++) {
        if (index[k] >= 108 && index[k] < 172)
            index[k] -= 64;
        else if (index[k] >= 236)
            index[k] -= 128;
    }
}

// Undoes index_conv_enc: a received 44 becomes 108 again and 108 becomes 236. It has to run before
// the indices reach iCBConstruct.
void index_conv_dec(int* index)
{
    for (int k = 1; k < CB_NSTAGES; k++) {
        if (index[k] >= 44 && index[k] < 108)
            index[k] += 64;
        else if (index[k] >= 108 && index[k] < 128)
            index[k] += 128;
    }
}

// Reads bitno bits, highest first, and appends them to the value. bitstream and pos carry the
// place from call to call, with pos counting the bits already used in the current byte.
void unpack(unsigned char** bitstream, int* index, int bitno, int* pos)
{
    *index = 0;
    while (bitno > 0) {
        // The step to the next byte waits until another bit is wanted, so reading the last bit of
        // a frame leaves the pointer inside it.
        if (*pos == 8) {
            *pos = 0;
            (*bitstream)++;
        }
        const int bitsLeft = 8 - *pos;
        const int take = bitno < bitsLeft ? bitno : bitsLeft;
        // From pos 6, a 5-bit read takes the two lowest bits of this byte and then the top three
        // of the next.
        const int bits = (**bitstream >> (bitsLeft - take)) & ((1 << take) - 1);
        *index = (*index << take) | bits;
        *pos += take;
        bitno -= take;
    }
}

void iLBC_packFrame(unsigned char* bytes, const iLBC_FrameIndices& in, int mode)
{
    const iLBC_ULP_Inst_t* ulp;
    int lpc_n, ssl, nasub, nbytes;
    Layout(mode, ulp, lpc_n, ssl, nasub, nbytes);
    // Bits are only ever set below, so the bytes have to start at zero.
    std::memset(bytes, 0, nbytes);
    // VisitFrame takes a non-const reference, as unpacking writes through it, so packing works on
    // a copy.
    iLBC_FrameIndices idx = in;
    int bit = 0;
    VisitFrame(*ulp, lpc_n, ssl, nasub, idx, [&](int& value, int bits, int restBits) {
        // For the value 45 (101101) split into 4 and 2 bits, the first class has 2 bits to follow
        // and sends 1011, the second sends 01. Bits above the field's total width are dropped
        // without notice.
        const int part = (value >> restBits) & ((1 << bits) - 1);
        for (int b = bits - 1; b >= 0; b--, bit++) {
            if ((part >> b) & 1) bytes[bit >> 3] |= static_cast<unsigned char>(0x80 >> (bit & 7));
        }
    });
    // The last bit, the empty-frame flag, stays 0.
}

// Fills idx from the frame and returns its last bit, the empty-frame flag. Field values are not
// range-checked here; iLBC_decode checks start.
int iLBC_unpackFrame(iLBC_FrameIndices& idx, const unsigned char* bytes, int mode)
{
    const iLBC_ULP_Inst_t* ulp;
    int lpc_n, ssl, nasub, nbytes;
    Layout(mode, ulp, lpc_n, ssl, nasub, nbytes);
    // Values are built by shifting bits in from the right across the classes, so they must begin
    // at zero.
    std::memset(&idx, 0, sizeof(idx));
    int bit = 0;
    VisitFrame(*ulp, lpc_n, ssl, nasub, idx, [&](int& value, int bits, int) {
        for (int b = 0; b < bits; b++, bit++) value = (value << 1) | ((bytes[bit >> 3] >> (7 - (bit & 7))) & 1);
    });
    // Position 7 of the last byte is its lowest bit, the final one of the frame. unpack only reads
    // through the pointer, so the cast does not lead to a write.
    unsigned char* p = const_cast<unsigned char*>(bytes) + nbytes - 1;
    int pos = 7;
    int last = 0;
    unpack(&p, &last, 1, &pos);
    return last;
}

// Codes one block of inst->blockl samples into inst->no_of_bytes bytes. Blocks must come in stream
// order, because filter memories and LSF history carry over in inst.
void iLBC_encode(unsigned char* bytes, float* block, iLBC_Enc_Inst_t* inst)
{
    float data[BLOCKL_MAX], residual[BLOCKL_MAX], reverseResidual[BLOCKL_MAX];
    float decresidual[BLOCKL_MAX], reverseDecresidual[BLOCKL_MAX];
    float mem[CB_MEML], weightState[LPC_FILTERORDER];
    float syntdenum[NSUB_MAX * kLpcLen], weightdenum[NSUB_MAX * kLpcLen];
    iLBC_FrameIndices idx;
    std::memset(&idx, 0, sizeof(idx));
    std::memset(decresidual, 0, sizeof(decresidual));

    hpInput(block, inst->blockl, data, inst->hpimem);
    LPCencode(syntdenum, weightdenum, idx.lsf_i, data, inst);
    // Each sub-block has its own filter, but anaMem runs on through them and into the next frame,
    // so the residual has no breaks.
    for (int n = 0; n < inst->nsub; n++)
        anaFilter_C(&data[n * SUBL], &syntdenum[n * kLpcLen], SUBL, &residual[n * SUBL], inst->anaMem);

    // start counts from 1: the start state covers sub-blocks start and start + 1, hence the start
    // - 1 in the offsets.
    const int start = FrameClassify(inst, residual);
    const int ssl = inst->state_short_len;
    // The part of the two sub-blocks that is not scalar coded: 80 - 57 = 23 samples for 20 ms
    // frames and 80 - 58 = 22 for 30 ms.
    const int diff = STATE_LEN - ssl;

    // Put the scalar part at the end of the block with less energy at its edge.
    float en1 = 0.0f, en2 = 0.0f;
    const int blockStart = (start - 1) * SUBL;
    recursive_C(&residual[blockStart], diff, &en1);
    recursive_C(&residual[blockStart + STATE_LEN - diff], diff, &en2);
    int state_first, start_pos;
    // With more energy in the first diff samples the scalar part begins at the block's start and
    // the quieter tail is left to the codebook. Otherwise, and on a tie, the first diff samples
    // are left to it.
    if (en1 > en2) {
        state_first = 1;
        start_pos = blockStart;
    } else {
        state_first = 0;
        start_pos = blockStart + diff;
    }

    StateSearchW(inst, &residual[start_pos], &syntdenum[(start - 1) * kLpcLen], &weightdenum[(start - 1) * kLpcLen],
                 &idx.idxForMax, idx.idxVec, ssl, state_first);
    // The encoder decodes its own choice, so that what follows is predicted from the samples the
    // decoder will have and not from the exact residual.
    StateConstructW(idx.idxForMax, idx.idxVec, &syntdenum[(start - 1) * kLpcLen], &decresidual[start_pos], ssl);

    // The rest of the start-state block.
    int nSearchFirst = ST_MEM_L_TBL - ssl;
    // Cleared before each search, since iCBSearch's skipping of leading zeros depends on it.
    std::memset(weightState, 0, sizeof(weightState));
    if (state_first) {
        StateExtensionMemory(mem, &decresidual[start_pos], ssl, false);
        // The samples after the scalar part lie in the second sub-block, so that one's weighting
        // filter is used; the other branch takes the first one's.
        iCBSearch(inst, idx.extra_cb_index, idx.extra_gain_index, &residual[start_pos + ssl],
                  mem + CB_MEML - ST_MEM_L_TBL, ST_MEM_L_TBL, diff, CB_NSTAGES, &weightdenum[start * kLpcLen],
                  weightState, 0, &nSearchFirst);
        iCBConstruct(&decresidual[start_pos + ssl], idx.extra_cb_index, idx.extra_gain_index,
                     mem + CB_MEML - ST_MEM_L_TBL, ST_MEM_L_TBL, diff, CB_NSTAGES);
    } else {
        // The codebook can only continue a signal, so the samples before the scalar part are coded
        // in reverse, outwards from it, and turned back once decoded.
        for (int k = 0; k < diff; k++) reverseResidual[k] = residual[start_pos - 1 - k];
        StateExtensionMemory(mem, &decresidual[start_pos], ssl, true);
        iCBSearch(inst, idx.extra_cb_index, idx.extra_gain_index, reverseResidual, mem + CB_MEML - ST_MEM_L_TBL,
                  ST_MEM_L_TBL, diff, CB_NSTAGES, &weightdenum[(start - 1) * kLpcLen], weightState, 0,
                  &nSearchFirst);
        iCBConstruct(reverseDecresidual, idx.extra_cb_index, idx.extra_gain_index, mem + CB_MEML - ST_MEM_L_TBL,
                     ST_MEM_L_TBL, diff, CB_NSTAGES);
        for (int k = 0; k < diff; k++) decresidual[start_pos - 1 - k] = reverseDecresidual[k];
    }

    // Runs on from the forward into the backward sub-blocks and selects the index slot, memory
    // length and search range. Decode has to count in the same way.
    int subcount = 0;
    // With 6 sub-blocks and start 2, three follow the start state and one precedes it.
    const int Nfor = inst->nsub - start - 1;
    if (Nfor > 0) {
        std::memset(mem, 0, (CB_MEML - STATE_LEN) * sizeof(float));
        std::memcpy(mem + CB_MEML - STATE_LEN, decresidual + blockStart, STATE_LEN * sizeof(float));
        for (int sub = 0; sub < Nfor; sub++) {
            const int pos = (start + 1 + sub) * SUBL;
            // Each decoded sub-block fills 40 more samples: 67 zeros remain at first, then 27,
            // then -13. The negative count puts the skip limits beyond the last lag, so nothing is
            // left out.
            nSearchFirst = CB_MEML - STATE_LEN - SUBL * sub;
            std::memset(weightState, 0, sizeof(weightState));
            iCBSearch(inst, idx.cb_index + subcount * CB_NSTAGES, idx.gain_index + subcount * CB_NSTAGES,
                      &residual[pos], mem + CB_MEML - memLfTbl[subcount], memLfTbl[subcount], SUBL, CB_NSTAGES,
                      &weightdenum[(start + 1 + sub) * kLpcLen], weightState, subcount + 1, &nSearchFirst);
            // Built from the unweighted memory exactly as in Decode; using the search's weighted
            // vectors would let the two ends drift apart.
            iCBConstruct(&decresidual[pos], idx.cb_index + subcount * CB_NSTAGES,
                         idx.gain_index + subcount * CB_NSTAGES, mem + CB_MEML - memLfTbl[subcount],
                         memLfTbl[subcount], SUBL, CB_NSTAGES);
            ShiftMemory(mem, &decresidual[pos]);
            subcount++;
        }
    }

    const int Nback = start - 1;
    if (Nback > 0) {
        for (int n = 0; n < Nback * SUBL; n++) {
            reverseResidual[n] = residual[blockStart - 1 - n];
            reverseDecresidual[n] = decresidual[blockStart - 1 - n];
        }
        // Must come after the forward loop, because the memory takes in the sub-blocks decoded
        // there.
        const int gotten = BackwardMemory(mem, decresidual, start, inst->nsub);
        for (int sub = 0; sub < Nback; sub++) {
            nSearchFirst = CB_MEML - gotten - SUBL * sub;
            std::memset(weightState, 0, sizeof(weightState));
            // Reversed sub-block 0 is the one just before the start state, so the weighting
            // filters are taken in falling order: with start 3 that is filter 1, then filter 0.
            iCBSearch(inst, idx.cb_index + subcount * CB_NSTAGES, idx.gain_index + subcount * CB_NSTAGES,
                      &reverseResidual[sub * SUBL], mem + CB_MEML - memLfTbl[subcount], memLfTbl[subcount], SUBL,
                      CB_NSTAGES, &weightdenum[(start - 2 - sub) * kLpcLen], weightState, subcount + 1,
                      &nSearchFirst);
            iCBConstruct(&reverseDecresidual[sub * SUBL], idx.cb_index + subcount * CB_NSTAGES,
                         idx.gain_index + subcount * CB_NSTAGES, mem + CB_MEML - memLfTbl[subcount],
                         memLfTbl[subcount], SUBL, CB_NSTAGES);
            ShiftMemory(mem, &reverseDecresidual[sub * SUBL]);
            subcount++;
        }
    }

    idx.start = start;
    idx.state_first = state_first;
    // Only now, since the iCBConstruct calls above need the unfolded indices.
    index_conv_enc(idx.cb_index);
    iLBC_packFrame(bytes, idx, inst->mode);
}

// Rebuilds the residual of a whole frame from its indices, in the encoder's order: scalar part,
// its extension, forward sub-blocks, backward sub-blocks. The caller must have checked start and
// run index_conv_dec, because offsets into decresidual and the memory are formed from them
// directly.
void Decode(iLBC_Dec_Inst_t* inst, float* decresidual, int start, int idxForMax, int* idxVec, float* syntdenum,
            int* cb_index, int* gain_index, int* extra_cb_index, int* extra_gain_index, int state_first)
{
    float reverseDecresidual[BLOCKL_MAX], mem[CB_MEML];
    const int ssl = inst->state_short_len;
    const int diff = STATE_LEN - ssl;
    const int blockStart = (start - 1) * SUBL;
    // Mirrors the encoder's choice: the scalar part is at the front of the block when state_first
    // is set, otherwise diff samples in.
    const int start_pos = state_first ? blockStart : blockStart + diff;

    StateConstructW(idxForMax, idxVec, &syntdenum[(start - 1) * kLpcLen], &decresidual[start_pos], ssl);
    if (state_first) {
        StateExtensionMemory(mem, &decresidual[start_pos], ssl, false);
        iCBConstruct(&decresidual[start_pos + ssl], extra_cb_index, extra_gain_index, mem + CB_MEML - ST_MEM_L_TBL,
                     ST_MEM_L_TBL, diff, CB_NSTAGES);
    } else {
        StateExtensionMemory(mem, &decresidual[start_pos], ssl, true);
        iCBConstruct(reverseDecresidual, extra_cb_index, extra_gain_index, mem + CB_MEML - ST_MEM_L_TBL,
                     ST_MEM_L_TBL, diff, CB_NSTAGES);
        for (int k = 0; k < diff; k++) decresidual[start_pos - 1 - k] = reverseDecresidual[k];
    }

    int subcount = 0;
    const int Nfor = inst->nsub - start - 1;
    if (Nfor > 0) {
        // Only the start state is known at this point, so it fills the newest STATE_LEN samples
        // and the older ones are zero.
        std::memset(mem, 0, (CB_MEML - STATE_LEN) * sizeof(float));
        std::memcpy(mem + CB_MEML - STATE_LEN, decresidual + blockStart, STATE_LEN * sizeof(float));
        for (int sub = 0; sub < Nfor; sub++) {
            const int pos = (start + 1 + sub) * SUBL;
            iCBConstruct(&decresidual[pos], cb_index + subcount * CB_NSTAGES, gain_index + subcount * CB_NSTAGES,
                         mem + CB_MEML - memLfTbl[subcount], memLfTbl[subcount], SUBL, CB_NSTAGES);
            ShiftMemory(mem, &decresidual[pos]);
            subcount++;
        }
    }

    const int Nback = start - 1;
    if (Nback > 0) {
        // The returned count is of use only to the encoder's search, so it is dropped here.
        BackwardMemory(mem, decresidual, start, inst->nsub);
        for (int sub = 0; sub < Nback; sub++) {
            iCBConstruct(&reverseDecresidual[sub * SUBL], cb_index + subcount * CB_NSTAGES,
                         gain_index + subcount * CB_NSTAGES, mem + CB_MEML - memLfTbl[subcount], memLfTbl[subcount],
                         SUBL, CB_NSTAGES);
            ShiftMemory(mem, &reverseDecresidual[sub * SUBL]);
            subcount++;
        }
        // Turns the backward part round again: reversed sample 0 goes to the place just before the
        // start-state block.
        for (int i = 0; i < SUBL * Nback; i++) decresidual[SUBL * Nback - i - 1] = reverseDecresidual[i];
    }
}

// Decodes one frame into inst->blockl samples. mode 1 means a received frame; any other mode, or
// null bytes, is treated as a loss and concealed. This mode is not the frame length, which is
// inst->mode.
void iLBC_decode(float* decblock, unsigned char* bytes, iLBC_Dec_Inst_t* inst, int mode)
{
    float decresidual[BLOCKL_MAX] = {0}, data[BLOCKL_MAX];
    float syntdenum[kLpcLen * NSUB_MAX], weightdenum[kLpcLen * NSUB_MAX];
    float lsfdeq[LPC_FILTERORDER * LPC_N_MAX];
    float PLCresidual[BLOCKL_MAX], PLClpc[kLpcLen];

    if (mode == 1 && bytes != nullptr) {
        iLBC_FrameIndices idx;
        const int lastBit = iLBC_unpackFrame(idx, bytes, inst->mode);
        // The start state needs two sub-blocks, so start can be at most 3 of 4 or 5 of 6. A value
        // outside that would index beyond the residual, so such a frame is concealed like a lost
        // one, as is one with the empty-frame flag set.
        if (idx.start < 1 || (inst->mode == 20 && idx.start > 3) || (inst->mode == 30 && idx.start > 5) ||
            lastBit == 1)
            mode = 0;
        if (mode == 1) {
            index_conv_dec(idx.cb_index);
            SimplelsfDEQ(lsfdeq, idx.lsf_i, inst->lpc_n);
            LSF_check(lsfdeq, LPC_FILTERORDER, inst->lpc_n);
            DecoderInterpolateLSF(syntdenum, weightdenum, lsfdeq, LPC_FILTERORDER, inst);
            Decode(inst, decresidual, idx.start, idx.idxForMax, idx.idxVec, syntdenum, idx.cb_index,
                   idx.gain_index, idx.extra_cb_index, idx.extra_gain_index, idx.state_first);
            // Run for good frames as well, to give the concealment a residual and the last
            // sub-block's filter to work from. The residual to use is then read back from
            // prevResidual.
            doThePLC(PLCresidual, PLClpc, 0, decresidual, syntdenum + kLpcLen * (inst->nsub - 1), inst->last_lag,
                     inst);
            std::memcpy(decresidual, inst->prevResidual, inst->blockl * sizeof(float));
        }
    } else {
        mode = 0;
    }
    // Also reached by a received frame that was turned down above, which is why this is a separate
    // test and not an else.
    if (mode == 0) {
        const float zeros[BLOCKL_MAX] = {0};
        float one[kLpcLen] = {0};
        one[0] = 1.0f;
        // A lost frame has no residual or filter to hand in, so zeros and a pass-through filter
        // fill the arguments and the output draws on the history in inst.
        doThePLC(PLCresidual, PLClpc, 1, zeros, one, inst->last_lag, inst);
        std::memcpy(decresidual, inst->prevResidual, inst->blockl * sizeof(float));
        // Without new LSFs there is nothing to interpolate, so each sub-block gets the same
        // filter.
        for (int i = 0; i < inst->nsub; i++) std::memcpy(syntdenum + i * kLpcLen, inst->prevLpc, sizeof(PLClpc));
    }

    if (inst->use_enhancer == 1) {
        inst->last_lag = enhancerInterface(data, decresidual, inst);
        // The enhanced signal lags by one sub-block in 20 ms frames and by two in 30 ms ones, and
        // the filters must lag with it. With 4 sub-blocks, the first uses the previous frame's
        // filter 3 and the second uses this frame's filter 0.
        const int delayed = inst->mode == 20 ? 1 : 2;
        for (int i = 0; i < inst->nsub; i++) {
            const float* a = i < delayed ? inst->old_syntdenum + (i + inst->nsub - delayed) * kLpcLen
                                         : syntdenum + (i - delayed) * kLpcLen;
            syntFilter_C(data + i * SUBL, a, SUBL, inst->syntMem);
        }
    } else {
        // Lag for the next concealment from the end of the residual buffer.
        const float* target = &decresidual[BLOCKL_MAX - ENH_BLOCKL];
        float energy;
        int lag = 20;
        float maxcc = xCorrCoef_C(&energy, target, target - lag, ENH_BLOCKL);
        for (int ilag = 21; ilag < 120; ilag++) {
            const float cc = xCorrCoef_rest_C(&energy, target, target - ilag, ENH_BLOCKL);
            // Only a strictly better match replaces the lag, so on a tie the shortest one stays.
            // Lags 20 to 119 are tried.
            if (cc > maxcc) {
                maxcc = cc;
                lag = ilag;
            }
        }
        inst->last_lag = lag;
        std::memcpy(data, decresidual, inst->blockl * sizeof(float));
        for (int i = 0; i < inst->nsub; i++)
            syntFilter_C(data + i * SUBL, syntdenum + i * kLpcLen, SUBL, inst->syntMem);
    }

    hpOutput(data, inst->blockl, decblock, inst->hpomem);
    // Saved after synthesis, because the delayed sub-blocks above still read the previous frame's
    // filters.
    std::memcpy(inst->old_syntdenum, syntdenum, inst->nsub * kLpcLen * sizeof(float));
    // Tells the next call whether this frame was concealed, counting received frames that were
    // turned down.
    inst->prev_enh_pl = mode == 0 ? 1 : 0;
}
