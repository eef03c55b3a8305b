// The iLBC speech codec (RFC 3951) at 8 kHz: encoder and decoder states,
// the frame drivers and the routines shared by the encoder and the decoder.
// All arithmetic is single-precision on samples in 16-bit scale; nothing
// allocates, nothing clips and no routine reports an error.
#pragma once

#include <cstdint>

#define BLOCKL_20MS 160
#define BLOCKL_30MS 240
#define BLOCKL_MAX 240
#define NSUB_20MS 4
#define NSUB_30MS 6
#define NSUB_MAX 6
#define NASUB_20MS 2
#define NASUB_30MS 4
#define NASUB_MAX 4
#define SUBL 40
#define STATE_LEN 80
#define STATE_SHORT_LEN_30MS 58
#define STATE_SHORT_LEN_20MS 57

#define LPC_FILTERORDER 10
#define LPC_LOOKBACK 60
#define LPC_N_20MS 1
#define LPC_N_30MS 2
#define LPC_N_MAX 2
#define LPC_ASYMDIFF 20
#define LSF_NSPLIT 3
#define LSF_NUMBER_OF_STEPS 4
#define LPC_HALFORDER (LPC_FILTERORDER / 2)

#define CB_NSTAGES 3
#define CB_EXPAND 2
#define CB_MEML 147
#define CB_FILTERLEN 8
#define CB_HALFFILTERLEN 4
#define CB_MAXGAIN 1.3f
#define ST_MEM_L_TBL 85

#define ENH_BLOCKL 80
#define ENH_BLOCKL_HALF (ENH_BLOCKL / 2)
#define ENH_HL 3
#define ENH_SLOP 2
#define ENH_PLOCSL 8
#define ENH_OVERHANG 2
#define ENH_UPS0 4
#define ENH_FL0 3
#define ENH_VECTL (ENH_BLOCKL + 2 * ENH_FL0)
#define ENH_CORRDIM (2 * ENH_SLOP + 1)
#define ENH_NBLOCKS (BLOCKL_MAX / ENH_BLOCKL)
#define ENH_NBLOCKS_EXTRA 5
#define ENH_NBLOCKS_TOT 8
#define ENH_BUFL (ENH_NBLOCKS_TOT * ENH_BLOCKL)
#define ENH_ALPHA0 0.05f

#define NO_OF_BYTES_20MS 38
#define NO_OF_BYTES_30MS 50
#define NO_OF_WORDS_20MS 19
#define NO_OF_WORDS_30MS 25

#define ILBC_EPS 2.220446e-16f

// Bits of each coded value sent in each of the three classes (columns 3 and
// 4 are always 0).
struct iLBC_ULP_Inst_t
{
    int lsf_bits[6][5];
    int start_bits[5];
    int startfirst_bits[5];
    int scale_bits[5];
    int state_bits[5];
    int extra_cb_index[CB_NSTAGES][5];
    int extra_cb_gain[CB_NSTAGES][5];
    int cb_index[NSUB_MAX][CB_NSTAGES][5];
    int cb_gain[NSUB_MAX][CB_NSTAGES][5];
};

struct iLBC_Enc_Inst_t
{
    int32_t bIsBestQuality;
    int32_t mode;
    int32_t blockl;
    int32_t nsub;
    int32_t nasub;
    int32_t no_of_bytes;
    int32_t no_of_words;
    int32_t lpc_n;
    int32_t state_short_len;
    const iLBC_ULP_Inst_t* ULP_inst;
    float anaMem[LPC_FILTERORDER];
    float lsfold[LPC_FILTERORDER];
    float lsfdeqold[LPC_FILTERORDER];
    float lpc_buffer[LPC_LOOKBACK + BLOCKL_MAX];
    float hpimem[4];
};

struct iLBC_Dec_Inst_t
{
    int32_t mode;
    int32_t blockl;
    int32_t nsub;
    int32_t nasub;
    int32_t no_of_bytes;
    int32_t no_of_words;
    int32_t lpc_n;
    int32_t state_short_len;
    const iLBC_ULP_Inst_t* ULP_inst;
    float syntMem[LPC_FILTERORDER];
    float lsfdeqold[LPC_FILTERORDER];
    int32_t last_lag;
    int32_t prevLag;
    int32_t consPLICount;
    int32_t prevPLI;
    int32_t prev_enh_pl;
    float prevLpc[LPC_FILTERORDER + 1];
    float prevResidual[NSUB_MAX * SUBL];
    float per;
    uint32_t seed;
    float old_syntdenum[(LPC_FILTERORDER + 1) * NSUB_MAX];
    float hpomem[4];
    int32_t use_enhancer;
    float enh_buf[ENH_BUFL];
    float enh_period[ENH_NBLOCKS_TOT];
};

// Tables (RFC 3951 values unless noted).
extern const iLBC_ULP_Inst_t ULP_20msTbl;
extern const iLBC_ULP_Inst_t ULP_30msTbl;
extern const float hpi_zero_coefsTbl[3];
extern const float hpi_pole_coefsTbl[3];
extern const float hpo_zero_coefsTbl[3];
extern const float hpo_pole_coefsTbl[3];
extern const float lpc_winTbl[BLOCKL_MAX];
extern const float lpc_asymwinTbl[BLOCKL_MAX];
extern const float lpc_lagwinTbl[LPC_FILTERORDER + 1];
extern const float lsfCbTbl[64 * 3 + 128 * 3 + 128 * 4];
extern const int dim_lsfCbTbl[LSF_NSPLIT];
extern const int size_lsfCbTbl[LSF_NSPLIT];
extern const float lsfmeanTbl[LPC_FILTERORDER];
extern const float lsf_weightTbl_30ms[6];
extern const float lsf_weightTbl_20ms[4];
extern const float bwexpandTblMode0[LPC_FILTERORDER + 1];
extern const float bwexpandTblMode1[LPC_FILTERORDER + 1];
extern const float state_frgqTbl[64];
extern const float state_sq3Tbl[8];
extern const float gain_sq3Tbl[8];
extern const float gain_sq4Tbl[16];
extern const float gain_sq5Tbl[32];
extern const float gain_sq5Tbl_sq[32];
extern const float cbfiltersTbl[CB_FILTERLEN];
extern const float cbfiltersTblRes[CB_FILTERLEN];
extern const int search_rangeTbl[5][CB_NSTAGES];
extern const int memLfTbl[NASUB_MAX];
extern const float enh_plocsTbl[ENH_NBLOCKS_TOT];
extern const float polyphaserTbl[ENH_UPS0 * (2 * ENH_FL0 + 1)];
extern const float lpFilt_coefsTbl[7];
extern const float wt[2 * ENH_HL + 1];  // the surround weights of the enhancer

// Frame drivers.
void initILBC();
short initEncode(iLBC_Enc_Inst_t* iLBCenc_inst, int mode);
short initDecode(iLBC_Dec_Inst_t* iLBCdec_inst, int mode, int use_enhancer);
void iLBC_encode(unsigned char* bytes, float* block, iLBC_Enc_Inst_t* iLBCenc_inst);
void iLBC_decode(float* decblock, unsigned char* bytes, iLBC_Dec_Inst_t* iLBCdec_inst, int mode);
void Decode(iLBC_Dec_Inst_t* iLBCdec_inst, float* decresidual, int start, int idxForMax, int* idxVec,
            float* syntdenum, int* cb_index, int* gain_index, int* extra_cb_index, int* extra_gain_index,
            int state_first);
void hpInput(float* In, int len, float* Out, float* mem);
void hpOutput(float* In, int len, float* Out, float* mem);
void index_conv_enc(int* index);
void index_conv_dec(int* index);
void unpack(unsigned char** bitstream, int* index, int bitno, int* pos);

// Index sets of one frame, as packed.
struct iLBC_FrameIndices
{
    int lsf_i[LSF_NSPLIT * LPC_N_MAX];
    int start;
    int state_first;
    int idxForMax;
    int idxVec[STATE_SHORT_LEN_30MS];
    int extra_cb_index[CB_NSTAGES];
    int extra_gain_index[CB_NSTAGES];
    int cb_index[CB_NSTAGES * NASUB_MAX];
    int gain_index[CB_NSTAGES * NASUB_MAX];
};
// Writes exactly the frame's bytes (last bit 0); reads them back, returning
// the empty-frame bit.
void iLBC_packFrame(unsigned char* bytes, const iLBC_FrameIndices& idx, int mode);
int iLBC_unpackFrame(iLBC_FrameIndices& idx, const unsigned char* bytes, int mode);

// Filters and classification.
void anaFilter_C(float* In, float* a, int len, float* Out, float* mem);
void AllPoleFilter_C(float* InOut, const float* Coef, int lengthInOut, int orderCoef);
void AllPoleFilter_InOutZero_C(float* InOut, const float* Coef, int lengthInOut, int orderCoef);
void OneTimeAllPoleFilter_C(float* InOut, const float* Coef, int orderCoef);
void ZeroPoleFilter_C(float* In, const float* ZeroCoef, const float* PoleCoef, int lengthInOut, int orderCoef,
                      float* Out);
void DownSample_C(const float* In, const float* Coef, int lengthIn, const float* state, float* Out);
int FrameClassify(iLBC_Enc_Inst_t* iLBCenc_inst, float* residual);
void firstfsseqEn_C(const float* pp, const float* sampEn_win, float* fsseqEn);
void middlesequence_C(const float* pp, const float* sampEn_win, const float* sampEn_winRes, float* fssqEn,
                      float* bsseqEn);
void lastsequence_C(const float* pp, const float* sampEn_winRes, float* bssqEn);

// Linear prediction and LSFs.
void LPCencode(float* syntdenum, float* weightdenum, int* lsf_index, float* data, iLBC_Enc_Inst_t* inst);
void SimpleAnalysis(float* lsf, float* data, iLBC_Enc_Inst_t* inst);
void SimplelsfQ(float* lsfdeq, int* index, float* lsf, int lpc_n);
// Quantises one LSF set split by split; the codebook, split count, dimension
// and size arguments are not consulted (the splits' search tables are fixed).
void SplitVQ(float* qX, int* index, float* X, const float* CB, int nsplit, const int* dim, const int* cbsize);
void vq_opt_fisrt(float* Xq, int* index, const float* X);
void vq_opt_second(float* Xq, int* index, const float* X);
void vq_opt_third(float* Xq, int* index, const float* X);
void window_C(float* z, const float* x, const float* y, int N);
void autocorr_opt(float* r, const float* x, int N, int order);
void levdurb(float* a, float* k, float* r, int order);
void bwexpand(float* out, const float* in, float coef, int length, int mode);
void a2lsf(float* freq, const float* a);
float torva_arcos(float x);
float torva_cos1(float x);
float torva_cos2(float x);
float torva_cos(float x);
void lsf2a(float* a_coef, float* freq);
void interpolate(float* out, const float* in1, const float* in2, float coef, int length);
int LSF_check(float* lsf, int dim, int NoAn);
void SimplelsfDEQ(float* lsfdeq, const int* index, int lpc_n);
// The sub-blocks' filters from the previous and the new sets (length not
// consulted); the state then keeps the new sets.
void SimpleInterpolateLSF(float* syntdenum, float* weightdenum, float* lsf, float* lsfdeq, float* lsfold,
                          float* lsfdeqold, int length, iLBC_Enc_Inst_t* inst);
void LSFinterpolate2a_enc(float* a, float* lsf1, float* lsf2, float coef, int32_t length);
void LSFinterpolate2a_dec(float* a, float* lsf1, float* lsf2, float coef, int length);
void DecoderInterpolateLSF(float* syntdenum, float* weightdenum, float* lsfdeq, int length,
                           iLBC_Dec_Inst_t* inst);

// Start state.
void StateSearchW(iLBC_Enc_Inst_t* inst, float* residual, float* syntDenum, float* weightDenum, int* idxForMax,
                  int* idxVec, int len, int state_first);
void findmaxamplitude_C(float* fout, int len, float* maxVal);
void startstatescale_C(float* fout, int len, float scal);
void AbsQuantW(iLBC_Enc_Inst_t* inst, float* in, float* syntDenum, float* weightDenum, int* out, int len,
               int state_first);
void sort_sq(float* xq, int* index, float x, const float* cb, int cb_size);
void StateConstructW(int idxForMax, const int* idxVec, const float* syntDenum, float* out, int len);
void syntFilter_C(float* Out, const float* a, int len, float* mem);

// Codebook.
void iCBSearch(iLBC_Enc_Inst_t* iLBCenc_inst, int* index, int* gain_index, float* intarget, float* mem, int lMem,
               int lTarget, int nStages, float* weightDenum, float* weightState, int block, int* nSearchFirst);
void iCBConstruct(float* decvector, const int* index, const int* gain_index, const float* mem, int lMem,
                  int veclen, int nStages);
void getCBvec(float* cbvec, const float* mem, int index, int lMem, int cbveclen);
float gainquant(float in, float maxIn, int cblen, int* index);
float gaindequant(int index, float maxIn, int cblen);
void createAugmentedVec(int index, const float* buffer, float* cbVec);
// The augmented vectors of lags low to high built from the end buffer, as
// candidates startIndex + lag - 20: their energies stored, the running best
// (max_measure, best_index, gain) updated by the stage's rule.
void searchAugmentedCB(int low, int high, int stage, int startIndex, float* target, float* buffer,
                       float* max_measure, int* best_index, float* gain, float* energy, float* invenergy);
// Kernels: the sum of squares and the dot product of len samples (four
// interleaved partial sums), and the expansion filter's outputs, output n
// being samples n to n + 7 of pp with cbfiltersTblRes (nLen of them, or a
// whole memory of lMem).
void recursive_C(const float* pp, int len, float* energy);
void crossdot_C(const float* target, const float* pp, int len, float* crossdot);
void computepos_C(const float* pp, int nLen, float* pos);
void do_cb_filtering_C(float* cbvectors, const float* tempbuff2, int lMem);

// Enhancer.
int enhancerInterface(float* out, float* in, iLBC_Dec_Inst_t* iLBCdec_inst);
float xCorrCoef_C(float* energe, const float* target, const float* regressor, int subl);
float xCorrCoef_rest_C(float* energe, const float* target, const float* regressor, int subl);
void mycorr1_C(float* corr, const float* seq1, int dim1, const float* seq2, int dim2);
void enh_upsample(float* useq1, const float* seq1, int dim1, int hfl);
// Kernels of the smoothing, over one 80-sample block: the weighted sum of the
// 2 hl + 1 segments; the energies of the current segment and of the surround
// and their cross product; C times the surround with its squared error added
// to errs; and A times the surround plus B times the current segment.
void createshape_C(const float* sseq, float* surround, int hl);
void computeinnerproducts_C(const float* psseq, const float* surround, float* w00, float* w11, float* w10);
void computeoutput_C(const float* psseq, const float* surround, float* odata, float C, float* errs);
void createsmoothedfrequence_C(float* odata, const float* psseq, const float* surround, float A, float B);

// Loss concealment.
void doThePLC(float* PLCresidual, float* PLClpc, int PLI, const float* decresidual, const float* lpc, int inlag,
              iLBC_Dec_Inst_t* iLBCdec_inst);
void compCorr(float* cc, float* gc, float* pm, const float* buffer, int lag, int bLen, int sRange);
