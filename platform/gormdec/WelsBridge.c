/* C bridge over OpenH264's decoder for the H.264 decoder module; see
 * WelsBridge.h for why it is C. */
#include "platform/gormdec/WelsBridge.h"

#include <stdlib.h>
#include <string.h>
#include <wels/codec_api.h>

struct GormWelsDecoder
{
    ISVCDecoder* pWels;
};

/* OpenH264's concealment states have no bit of their own in the module's
 * set: a concealed or reference-less picture means references were lost. */
static unsigned MapState(DECODING_STATE s)
{
    const unsigned keep = dsFramePending | dsRefLost | dsBitstreamError | dsDepLayerLost | dsNoParamSets |
                          dsInvalidArgument | dsInitialOptExpected | dsOutOfMemory | dsDstBufNeedExpan;
    unsigned r = (unsigned)s & keep;
    if ((unsigned)s & (dsDataErrorConcealed | dsRefListNullPtrs))
        r |= dsRefLost;
    return r;
}

static void TakePicture(unsigned char* const pDst[3], const SBufferInfo* pInfo, GormWelsPicture* pPicture,
                        int* pbGot)
{
    *pbGot = pInfo->iBufferStatus == 1 && pDst[0] && pDst[1] && pDst[2];
    if (!*pbGot)
        return;
    for (int i = 0; i < 3; ++i)
        pPicture->pPlane[i] = pDst[i];
    pPicture->iStride[0] = pInfo->UsrData.sSystemBuffer.iStride[0];
    pPicture->iStride[1] = pInfo->UsrData.sSystemBuffer.iStride[1];
    pPicture->iWidth = pInfo->UsrData.sSystemBuffer.iWidth;
    pPicture->iHeight = pInfo->UsrData.sSystemBuffer.iHeight;
}

int GormWelsOpen(GormWelsDecoder** ppDecoder, int bSvc, int bConceal)
{
    GormWelsDecoder* d = (GormWelsDecoder*)calloc(1, sizeof(*d));
    if (!d)
        return 1;
    if (WelsCreateDecoder(&d->pWels) != 0 || !d->pWels) {
        free(d);
        return 1;
    }
    int quiet = WELS_LOG_QUIET;
    (*d->pWels)->SetOption(d->pWels, DECODER_OPTION_TRACE_LEVEL, &quiet);
    SDecodingParam param;
    memset(&param, 0, sizeof(param));
    /* Lost slices are filled from the reference picture along the motion
     * of their neighbours, and a lost key frame does not stop decoding: the
     * pictures after it are concealed from the pictures before. */
    param.eEcActiveIdc = bConceal ? ERROR_CON_SLICE_MV_COPY_CROSS_IDR : ERROR_CON_DISABLE;
    param.sVideoProperty.size = sizeof(param.sVideoProperty);
    param.sVideoProperty.eVideoBsType = bSvc ? VIDEO_BITSTREAM_SVC : VIDEO_BITSTREAM_AVC;
    if ((*d->pWels)->Initialize(d->pWels, &param) != 0) {
        WelsDestroyDecoder(d->pWels);
        free(d);
        return 1;
    }
    *ppDecoder = d;
    return 0;
}

void GormWelsClose(GormWelsDecoder* pDecoder)
{
    if (!pDecoder)
        return;
    (*pDecoder->pWels)->Uninitialize(pDecoder->pWels);
    WelsDestroyDecoder(pDecoder->pWels);
    free(pDecoder);
}

unsigned GormWelsDecode(GormWelsDecoder* pDecoder, const unsigned char* pSrc, int iLen, GormWelsPicture* pPicture,
                        int* pbGot)
{
    unsigned char* dst[3] = {NULL, NULL, NULL};
    SBufferInfo info;
    memset(&info, 0, sizeof(info));
    const DECODING_STATE s = (*pDecoder->pWels)->DecodeFrameNoDelay(pDecoder->pWels, pSrc, iLen, dst, &info);
    TakePicture(dst, &info, pPicture, pbGot);
    return MapState(s);
}

unsigned GormWelsFlush(GormWelsDecoder* pDecoder, GormWelsPicture* pPicture, int* pbGot)
{
    unsigned char* dst[3] = {NULL, NULL, NULL};
    SBufferInfo info;
    memset(&info, 0, sizeof(info));
    const DECODING_STATE s = (*pDecoder->pWels)->FlushFrame(pDecoder->pWels, dst, &info);
    TakePicture(dst, &info, pPicture, pbGot);
    return MapState(s);
}

int GormWelsQuery(GormWelsDecoder* pDecoder, int iItem, int* pValue)
{
    static const DECODER_OPTION kOptions[] = {
        DECODER_OPTION_VCL_NAL,          DECODER_OPTION_TEMPORAL_ID,      DECODER_OPTION_FRAME_NUM,
        DECODER_OPTION_IDR_PIC_ID,       DECODER_OPTION_LTR_MARKING_FLAG, DECODER_OPTION_LTR_MARKED_FRAME_NUM,
    };
    if (iItem < 0 || iItem >= (int)(sizeof(kOptions) / sizeof(kOptions[0])))
        return 1;
    int v = 0;
    if ((*pDecoder->pWels)->GetOption(pDecoder->pWels, kOptions[iItem], &v) != 0)
        return 1;
    *pValue = v;
    return 0;
}
