// G.722 sub-band ADPCM in the standard's integer arithmetic, so the code bytes
// interwork with every other G.722 implementation, and the engine's codec class.
#include "video/codec/MvxG722.h"

#include <cstring>
#include <new>

#include "video/platform/MvxTrace.h"

namespace {

// Filter taps shared by the split in EncodePair and the merge in DecodeByte. The even taps and the
// odd taps each add up to 4096, so a constant input of 1000 gives xl = (4096000 + 4096000) >> 14 =
// 500 and xh = 0, and the decoder's >> 11 brings 500 back to 1000.
const int32_t kQmf[24] = {3,    -11,  -11,  53,   12,   -156, 32,  362, -210, -805, 951, 3876,
                          3876, 951,  -805, -210, 362,  32,   -156, 12, 53,   -11,  -11, 3};

// Low band: decision levels, codes for negative and positive errors.
const int32_t kQ6[32] = {0,   35,  72,   110,  150,  190,  233,  276,  323,  370,  422,
                         473, 530, 587,  650,  714,  786,  858,  940,  1023, 1121, 1219,
                         1339, 1458, 1612, 1765, 1980, 2195, 2557, 2919, 0,    0};
// Indexed by the interval number, 1 to 30, that the search in EncodePair finds; entries 0 and 31
// are never reached.
const int32_t kIln[32] = {0,  63, 62, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19,
                          18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  0};
const int32_t kIlp[32] = {0,  61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47,
                          46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 0};

// Inverse quantisers of 6, 5 and 4 bits.
const int32_t kQm6[64] = {
    -136,  -136,  -136,  -136,  -24808, -21904, -19008, -16704, -14984, -13512, -12280,
    -11192, -10232, -9360, -8576, -7856,  -7192,  -6576,  -6000,  -5456,  -4944,  -4464,
    -4008,  -3576,  -3168, -2776, -2400,  -2032,  -1688,  -1360,  -1040,  -728,   24808,
    21904,  19008,  16704, 14984, 13512,  12280,  11192,  10232,  9360,   8576,   7856,
    7192,   6576,   6000,  5456,  4944,   4464,   4008,   3576,   3168,   2776,   2400,
    2032,   1688,   1360,  1040,  728,    432,    136,    -432,   -136};
// Reached with the low-band code shifted right by one, and kQm4 with it shifted by two, so each
// dropped bit merges neighbouring levels.
const int32_t kQm5[32] = {-280,  -280,  -23352, -17560, -14120, -11664, -9752, -8184,
                          -6864, -5712, -4696,  -3784,  -2960,  -2208,  -1520, -880,
                          23352, 17560, 14120,  11664,  9752,   8184,   6864,  5712,
                          4696,  3784,  2960,   2208,   1520,   880,    280,   -280};
const int32_t kQm4[16] = {0,     -20456, -12896, -8968, -6288, -4240, -2584, -1200,
                          20456, 12896,  8968,   6288,  4240,  2584,  1200,  0};
// Folds the sign out of the 4-bit code: 1 and 8 are the largest errors of either sign, and both
// pick entry 7 of kWl, which raises the scale by 3042.
const int32_t kRl42[16] = {0, 7, 6, 5, 4, 3, 2, 1, 7, 6, 5, 4, 3, 2, 1, 0};
const int32_t kWl[8] = {-60, -30, 58, 172, 334, 538, 1198, 3042};
const int32_t kIlb[32] = {2048, 2093, 2139, 2186, 2233, 2282, 2332, 2383, 2435, 2489, 2543,
                          2599, 2656, 2714, 2774, 2834, 2896, 2960, 3025, 3091, 3158, 3228,
                          3298, 3371, 3444, 3520, 3597, 3676, 3756, 3838, 3922, 4008};

// High band.
const int32_t kIhn[3] = {0, 1, 0};
const int32_t kIhp[3] = {0, 3, 2};
const int32_t kQm2[4] = {-7408, -1616, 7408, 1616};
// Codes 0 and 2 are the large errors and pick 798, which widens the step; 1 and 3 pick -214, which
// narrows it.
const int32_t kRh2[4] = {2, 1, 2, 1};
const int32_t kWh[3] = {0, -214, 798};

inline int32_t Sat16(int32_t v)
{
    return v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
}

inline int32_t LimitBand(int32_t v)
{
    return v > 16383 ? 16383 : (v < -16384 ? -16384 : v);
}

// The adaptive predictor of one band; the two state records lay their fields
// out differently, so the band is reached through pointers into either.
struct Band {
    // The next estimate s is the sum of sp, from the two poles, and sz, from the six zeros.
    int32_t* s;
    int32_t* sp;
    int32_t* sz;
    // Index 0 holds the current value and higher indexes the delayed ones; the coefficients in a
    // and b start at index 1.
    int32_t* r;
    int32_t* a;
    int32_t* ap;
    int32_t* p;
    int32_t* d;
    int32_t* b;
    int32_t* bp;
    int32_t* sg;
};

template <typename State>
Band LowBand(State* st, int32_t* sg)
{
    return Band{&st->sl, &st->spl, &st->szl, st->rlt, st->al, st->apl, st->plt, st->dlt, st->bl, st->bpl, sg};
}

template <typename State>
Band HighBand(State* st, int32_t* sg)
{
    return Band{&st->sh, &st->sph, &st->szh, st->rh, st->ah, st->aph, st->ph, st->dh, st->bh, st->bph, sg};
}

// Reconstruction, pole and zero adaptation, delays and the next estimate.
void Adapt(const Band& bd, int32_t d)
{
    bd.r[0] = Sat16(*bd.s + d);
    bd.p[0] = Sat16(*bd.sz + d);

    // The values are saturated to 16 bits, so the shift gives -1 for a negative one and 0
    // otherwise.
    int32_t sg0 = bd.p[0] >> 15;
    int32_t sg1 = bd.p[1] >> 15;
    int32_t sg2 = bd.p[2] >> 15;
    int32_t wd1 = Sat16(bd.a[1] * 4);
    int32_t wd2 = (sg0 == sg1) ? -wd1 : wd1;
    // Negating -32768 gives 32768, one more than 16 bits hold.
    if (wd2 > 32767)
        wd2 = 32767;
    // The second pole is worked out first, from the old a[1], because its new value sets the limit
    // of the first pole below. The factor 32512 / 32768 lets it fade by 1/128 per call.
    int32_t wd3 = ((sg0 == sg2) ? 128 : -128) + (wd2 >> 7) + ((bd.a[2] * 32512) >> 15);
    if (wd3 > 12288)
        wd3 = 12288;
    else if (wd3 < -12288)
        wd3 = -12288;
    bd.ap[2] = wd3;

    wd1 = (sg0 == sg1) ? 192 : -192;
    wd2 = (bd.a[1] * 32640) >> 15;
    bd.ap[1] = Sat16(wd1 + wd2);
    // The first pole may not pass 15360 - ap[2] in either direction, which keeps the recursive
    // part stable: with ap[2] at 12288 the limit is 3072.
    wd3 = Sat16(15360 - bd.ap[2]);
    if (bd.ap[1] > wd3)
        bd.ap[1] = wd3;
    else if (bd.ap[1] < -wd3)
        bd.ap[1] = -wd3;

    // A zero difference gives no push in either direction; the zeros then only fade by 1/256.
    wd1 = (d == 0) ? 0 : 128;
    bd.d[0] = d;
    bd.sg[0] = d >> 15;
    for (int i = 1; i < 7; i++) {
        bd.sg[i] = bd.d[i] >> 15;
        wd2 = (bd.sg[i] == bd.sg[0]) ? wd1 : -wd1;
        wd3 = (bd.b[i] * 32640) >> 15;
        bd.bp[i] = Sat16(wd2 + wd3);
    }

    // Runs from the oldest entry down so that no value is overwritten before it has moved.
    for (int i = 6; i > 0; i--) {
        bd.d[i] = bd.d[i - 1];
        bd.b[i] = bd.bp[i];
    }
    for (int i = 2; i > 0; i--) {
        bd.r[i] = bd.r[i - 1];
        bd.p[i] = bd.p[i - 1];
        bd.a[i] = bd.ap[i];
    }

    wd1 = (bd.a[1] * Sat16(bd.r[1] + bd.r[1])) >> 15;
    wd2 = (bd.a[2] * Sat16(bd.r[2] + bd.r[2])) >> 15;
    *bd.sp = Sat16(wd1 + wd2);

    int32_t sz = 0;
    for (int i = 6; i > 0; i--)
        sz += (bd.b[i] * Sat16(bd.d[i] + bd.d[i])) >> 15;
    *bd.sz = Sat16(sz);

    *bd.s = Sat16(*bd.sp + *bd.sz);
}

// Step size from the logarithmic scale factor; shift 8 for the low band, 10 for the high.
int32_t ScaleFactor(int32_t nb, int shift)
{
    // Five bits of nb pick the fraction from kIlb and the bits from 11 up pick the power of two.
    // For nb = 3042 and shift 8 the index is 47 & 31 = 15 and the shift 8 - 1 = 7, so 2834 >> 7 =
    // 22 and the step is 88. For nb = 0 the steps are 32 and, with shift 10, 8: the values the
    // resets set.
    int32_t wd1 = (nb >> 6) & 31;
    int32_t wd2 = shift - (nb >> 11);
    int32_t wd3 = (wd2 < 0) ? (kIlb[wd1] << -wd2) : (kIlb[wd1] >> wd2);
    return wd3 << 2;
}

int32_t LowScale(int32_t nb, int32_t code4)
{
    int32_t v = ((nb * 32512) >> 15) + kWl[kRl42[code4]];
    // At the top value 18432 ScaleFactor returns 16384, as it does for the high band at 22528, so
    // products with the step fit in 32 bits.
    return v < 0 ? 0 : (v > 18432 ? 18432 : v);
}

int32_t HighScale(int32_t nb, int32_t code)
{
    int32_t v = ((nb * 32512) >> 15) + kWh[kRh2[code]];
    return v < 0 ? 0 : (v > 22528 ? 22528 : v);
}

template <typename State>
void UpdateLow(State* st, int32_t* sg, int32_t code6)
{
    // Adapts on the top four bits alone, so a decoder in the 56K or 48K mode, which ignores one or
    // two low bits, keeps the same state as the encoder. The difference needs the old detl, so it
    // is taken before the step is updated.
    int32_t dlowt = (st->detl * kQm4[code6 >> 2]) >> 15;
    st->nbl = LowScale(st->nbl, code6 >> 2);
    st->detl = ScaleFactor(st->nbl, 8);
    Adapt(LowBand(st, sg), dlowt);
}

template <typename State>
void UpdateHigh(State* st, int32_t* sg, int32_t code2)
{
    int32_t dhigh = (st->deth * kQm2[code2]) >> 15;
    st->nbh = HighScale(st->nbh, code2);
    st->deth = ScaleFactor(st->nbh, 10);
    Adapt(HighBand(st, sg), dhigh);
}

int32_t EncodePair(g722Encoder_t* e, int32_t older, int32_t newer)
{
    for (int i = 23; i >= 2; i--)
        e->xin[i] = e->xin[i - 2];
    e->xin[1] = older;
    e->xin[0] = newer;
    int32_t even = 0;
    int32_t odd = 0;
    for (int i = 0; i < 12; i++) {
        even += kQmf[2 * i] * e->xin[2 * i];
        odd += kQmf[2 * i + 1] * e->xin[2 * i + 1];
    }
    // The band signals stay within about +-26000 for any 16-bit input; they are
    // not limited further, as in the reference implementations.
    int32_t xl = (even + odd) >> 14;
    int32_t xh = (even - odd) >> 14;

    int32_t el = Sat16(xl - e->sl);
    // ~el maps -1 to 0 and -32768 to 32767, so the magnitude fits in 16 bits.
    int32_t wd = (el >= 0) ? el : ~el;
    // Finds the first level above the magnitude, or ends at 30 when there is none. Right after a
    // reset, xl = 500 meets a top level of (2919 * 32) >> 12 = 22, so i = 30 and the code is
    // kIlp[30] = 32.
    int i = 1;
    for (; i < 30; i++) {
        if (wd < ((kQ6[i] * e->detl) >> 12))
            break;
    }
    int32_t ilow = (el < 0) ? kIln[i] : kIlp[i];
    UpdateLow(e, e->sgl, ilow);

    int32_t eh = Sat16(xh - e->sh);
    wd = (eh >= 0) ? eh : ~eh;
    int32_t mih = (wd >= ((564 * e->deth) >> 12)) ? 2 : 1;
    int32_t ihigh = (eh < 0) ? kIhn[mih] : kIhp[mih];
    UpdateHigh(e, e->sg, ihigh);

    return (ihigh << 6) | ilow;
}

void DecodeByte(g722Decoder_t* dec, unsigned char code, short* first, short* second)
{
    int32_t ilr = code & 0x3F;
    int32_t ih = code >> 6;

    int32_t wd2;
    switch (dec->mode) {
    case G722_DECODER_64K: wd2 = kQm6[ilr]; break;
    case G722_DECODER_56K: wd2 = kQm5[ilr >> 1]; break;
    case G722_DECODER_48K: wd2 = kQm4[ilr >> 2]; break;
    default: wd2 = 0; break;
    }
    // The output uses the estimate and step from before this code, so it has to come ahead of
    // UpdateLow, which replaces both.
    int32_t rl = LimitBand(dec->sl + ((dec->detl * wd2) >> 15));
    UpdateLow(dec, dec->sg, ilr);

    int32_t rh = LimitBand(dec->sh + ((dec->deth * kQm2[ih]) >> 15));
    UpdateHigh(dec, dec->sgh, ih);

    for (int i = 11; i > 0; i--) {
        dec->xd[i] = dec->xd[i - 1];
        dec->xs[i] = dec->xs[i - 1];
    }
    // The difference feeds the even taps and makes the earlier sample of the pair; the sum feeds
    // the odd taps and makes the later one.
    dec->xd[0] = rl - rh;
    dec->xs[0] = rl + rh;
    int32_t acca = 0;
    int32_t accb = 0;
    for (int i = 0; i < 12; i++) {
        acca += kQmf[2 * i] * dec->xd[i];
        accb += kQmf[2 * i + 1] * dec->xs[i];
    }
    *first = (short)Sat16(acca >> 11);
    *second = (short)Sat16(accb >> 11);
}

}  // namespace

extern "C" {

// Also sets channels to 1, so a caller with interleaved stereo must set the step again, as
// Initialize does.
void g722_reset_encoder(g722Encoder_t* pEncoder)
{
    if (!pEncoder)
        return;
    memset(pEncoder, 0, sizeof(*pEncoder));
    pEncoder->detl = 32;
    pEncoder->deth = 8;
    pEncoder->frameSampleSize = 320;
    pEncoder->channels = 1;
}

void g722_reset_decoder(g722Decoder_t* pDecoder)
{
    if (!pDecoder)
        return;
    memset(pDecoder, 0, sizeof(*pDecoder));
    pDecoder->detl = 32;
    pDecoder->deth = 8;
    pDecoder->mode = G722_DECODER_64K;
    pDecoder->channels = 1;
}

// frame_size counts 16-bit samples of all channels together; the result is the number of bytes
// written for this channel, one per pair. The returns 1 and 3 report null arguments, which
// EncodeFrame rules out beforehand.
int g722_encode(short* pcm, unsigned char* data, int frame_size, g722Encoder_t* encoder)
{
    if (!encoder)
        return 1;
    if (!pcm || !data)
        return 3;
    int step = encoder->channels;
    // Whole pairs of this channel only: a trailing odd sample is not coded and
    // never read past.
    int pairs = step > 0 ? frame_size / (2 * step) : 0;
    for (int k = 0; k < pairs; k++) {
        // With two channels the codes land in every second byte, leaving the gaps for the other
        // channel's call.
        data[k * step] = (unsigned char)EncodePair(encoder, pcm[0], pcm[step]);
        pcm += 2 * step;
    }
    encoder->frameCnt++;
    return pairs;
}

int g722_decode(unsigned char* data, short* pcm, int /*mode*/, int enc_size, g722Decoder_t* decoder)
{
    if (!decoder)
        return 1;
    if (!data || !pcm)
        return 3;
    int step = decoder->channels;
    // Interleaved code comes in whole groups of one byte per channel; a
    // dangling byte would send the later channel past the buffer.
    int bytes = step > 0 ? enc_size / step : 0;
    int j = 0;
    for (int k = 0; k < bytes; k++) {
        DecodeByte(decoder, data[k * step], &pcm[j], &pcm[j + step]);
        j += 2 * step;
    }
    // Counts the interleaved slots of all channels: 320 bytes of stereo code give 160 groups and j
    // = 640.
    return j;
}

}  // extern "C"

CG722Codec::CG722Codec()
    : m_G722Encoder1(), m_G722Encoder2(), m_G722Decoder1(), m_G722Decoder2(), m_InputFormat{1, 16000, 1, 16},
      m_pEncData(nullptr), m_uEncLen(0), m_pDecData(nullptr), m_uDecLen(0), m_Property{{64000, 16000, 1}}
{
    MVX_INFO_TRACE("CG722Codec::CG722Codec new instance");
    // The step sizes stay zero until Initialize, which has to run before the first frame.
    m_G722Encoder1.channels = m_G722Encoder2.channels = 1;
    m_G722Decoder1.channels = m_G722Decoder2.channels = 1;
}

CG722Codec::~CG722Codec()
{
    MVX_INFO_TRACE("CG722Codec::~CG722Codec delete instance");
    Uninitialize();
}

int CG722Codec::Initialize()
{
    // A reset clears the interleave step, which belongs to the configured format.
    int32_t channels = m_G722Encoder1.channels;
    g722_reset_encoder(&m_G722Encoder1);
    g722_reset_encoder(&m_G722Encoder2);
    g722_reset_decoder(&m_G722Decoder1);
    g722_reset_decoder(&m_G722Decoder2);
    m_G722Encoder1.channels = m_G722Encoder2.channels = channels;
    m_G722Decoder1.channels = m_G722Decoder2.channels = channels;
    return 0;
}

int CG722Codec::Uninitialize()
{
    delete[] m_pEncData;
    m_pEncData = nullptr;
    m_uEncLen = 0;
    delete[] m_pDecData;
    m_pDecData = nullptr;
    m_uDecLen = 0;
    return 0;
}

int CG722Codec::GetDecodeFormat(MvxAudioSampleFormat* pSourceAudioFormat)
{
    if (!pSourceAudioFormat)
        return -2;
    *pSourceAudioFormat = m_InputFormat;
    return 0;
}

int CG722Codec::GetPayLoadType()
{
    // 9 is the static RTP payload type of G.722.
    return 9;
}

int CG722Codec::GetPropertyArray(CMvxAudioCodecPropertyArray* pPropertyArray)
{
    if (!pPropertyArray)
        return -2;
    memset(pPropertyArray->szName, 0, sizeof(pPropertyArray->szName));
    strcpy(pPropertyArray->szName, "G.722");
    pPropertyArray->bSupportVBR = false;
    pPropertyArray->uPayloadType = 9;
    pPropertyArray->nSupportFormatNum = 1;
    // Points into this object, so it is valid only while the codec lives and shows later
    // SetProperty changes.
    pPropertyArray->pProperty = m_Property;
    return 0;
}

int CG722Codec::SetProperty(CMvxAudioCodecProperty* pProperty)
{
    if (!pProperty)
        return -2;
    if (pProperty->nBps != 0 && pProperty->nBps != 64000 && pProperty->nBps != 128000)
        return -2;
    if (pProperty->nSamplerate != 16000)
        return -2;
    if (pProperty->nChannels < 0 || pProperty->nChannels > 2)
        return -2;
    int32_t channels = pProperty->nChannels ? pProperty->nChannels : 1;
    m_InputFormat = MvxAudioSampleFormat{1, 16000, channels, 16};
    m_Property[0].nChannels = channels;
    // All four records change together, since Initialize reads the step from one of them and
    // restores it to all.
    m_G722Encoder1.channels = m_G722Encoder2.channels = channels;
    m_G722Decoder1.channels = m_G722Decoder2.channels = channels;
    return 0;
}

int CG722Codec::EncodeFrame(void* rawdata, int nLen, void** pEnc, int& nOutLen)
{
    if (!pEnc)
        return -2;
    // No samples, no frame: refused like an empty payload on decoding, which
    // also keeps the second channel's offset off a null buffer.
    if (!rawdata || nLen <= 0) {
        nOutLen = 0;
        *pEnc = nullptr;
        return -2;
    }
    // The buffer only grows, and m_uEncLen records the input size it serves. Four PCM bytes make
    // one code byte, so 1280 bytes need 320.
    if ((uint32_t)nLen > m_uEncLen) {
        delete[] m_pEncData;
        m_uEncLen = 0;
        m_pEncData = new (std::nothrow) unsigned char[nLen / 4 + 128];
        if (!m_pEncData)
            return -201;
        m_uEncLen = (uint32_t)nLen;
    }
    if (!m_pEncData) {
        m_pEncData = new (std::nothrow) unsigned char[128];
        if (!m_pEncData)
            return -201;
    }
    short* pcm = static_cast<short*>(rawdata);
    int written = g722_encode(pcm, m_pEncData, nLen / 2, &m_G722Encoder1);
    // The second channel starts one sample and one byte further in, with its own predictor state;
    // the two byte counts add up.
    if (m_InputFormat.nChannels == 2)
        written += g722_encode(pcm + 1, m_pEncData + 1, nLen / 2, &m_G722Encoder2);
    nOutLen = written;
    *pEnc = m_pEncData;
    return 0;
}

int CG722Codec::DecodeFrame(void* pEnc, int nLen, void** pDec, int& nOutLen)
{
    if (!pDec)
        return -2;
    // An empty payload holds no frame; refusing it also keeps the second
    // channel's offset off a null buffer.
    if (!pEnc || nLen <= 0) {
        nOutLen = 0;
        *pDec = nullptr;
        return -2;
    }
    if ((uint32_t)nLen > m_uDecLen || !m_pDecData) {
        delete[] m_pDecData;
        m_uDecLen = 0;
        m_pDecData = new (std::nothrow) short[((size_t)nLen + 64) * 2];
        if (!m_pDecData)
            return -201;
        m_uDecLen = (uint32_t)nLen;
    }
    unsigned char* code = static_cast<unsigned char*>(pEnc);
    int samples = g722_decode(code, m_pDecData, 0, nLen, &m_G722Decoder1);
    // The first call's count already covers the slots of both channels, so this one is not added.
    if (m_InputFormat.nChannels == 2)
        g722_decode(code + 1, m_pDecData + 1, 0, nLen, &m_G722Decoder2);
    nOutLen = 2 * samples;
    *pDec = m_pDecData;
    return 0;
}
