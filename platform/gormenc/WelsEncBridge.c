/* C bridge over OpenH264's encoder for the H.264 encoder module; see
 * WelsEncBridge.h for why it is C. */
#include "platform/gormenc/WelsEncBridge.h"

#include <stdlib.h>
#include <string.h>
#include <wels/codec_api.h>

/* Wraps one OpenH264 encoder behind a plain C handle, with pictures entering as three I420 planes
   and compressed layers leaving as pointers. GormWelsEncOpen must succeed before any other call,
   and GormWelsEncClose ends the handle's life. Opening and reconfiguring build their settings
   through the same translation, so both treat a configuration alike. Encoding and writing
   parameter sets share the handle's single sInfo record, so each such call replaces the previous
   result. Calls that report a result give 0 for success and 1 for failure. */
struct GormWelsEncoder
{
    ISVCEncoder* pWels;
    SFrameBSInfo sInfo;
};

/* Starts from the library's defaults and overrides them, so settings not assigned here keep
   default values. Nothing is carried over from a running encoder, so a reconfiguration needs a
   completely filled configuration too. */
static void ToParam(ISVCEncoder* pWels, const GormWelsConfig* c, SEncParamExt* p)
{
    memset(p, 0, sizeof(*p));
    (*pWels)->GetDefaultParams(pWels, p);
    p->iUsageType = c->bScreen ? SCREEN_CONTENT_REAL_TIME : CAMERA_VIDEO_REAL_TIME;
    p->iPicWidth = c->iPicWidth;
    p->iPicHeight = c->iPicHeight;
    p->fMaxFrameRate = c->fFrameRate;
    p->iSpatialLayerNum = c->iSpatialNum;
    p->iTemporalLayerNum = c->iTemporalNum;
    p->uiIntraPeriod = (unsigned)c->iIntraPeriod;
    p->eSpsPpsIdStrategy = c->bSpsPpsIdAddition ? INCREASING_ID : CONSTANT_ID;
    p->bPrefixNalAddingCtrl = c->bPrefixNal != 0;
    p->iPaddingFlag = c->bPadding ? 1 : 0;
    p->bEnableDenoise = c->bDenoise != 0;
    p->bEnableBackgroundDetection = c->bBackground != 0;
    p->bEnableAdaptiveQuant = c->bAdaptiveQuant != 0;
    p->bEnableLongTermReference = c->bLtr != 0;
    /* The reference count is forced to 0 when long-term references are off, whatever iLtrNum
       holds. */
    p->iLTRRefNum = c->bLtr ? c->iLtrNum : 0;
    p->iLtrMarkPeriod = c->uLtrMarkPeriod;
    p->iMultipleThreadIdc = 1;
    p->iTargetBitrate = c->iTargetBitrate;
    p->iMaxBitrate = UNSPECIFIED_BIT_RATE;
    /* Quality mode bounds the quantiser between 12 and iMaxQp; bitrate mode ignores iMaxQp and
       keeps the default bounds. Frame skipping is off in both. */
    if (c->bQuality) {
        p->iRCMode = RC_QUALITY_MODE;
        p->bEnableFrameSkip = false;
        p->iMaxQp = c->iMaxQp;
        p->iMinQp = 12;
    } else {
        p->iRCMode = RC_BITRATE_MODE;
        p->bEnableFrameSkip = false;
    }
    for (int i = 0; i < c->iSpatialNum && i < GORM_WELS_MAX_SPATIAL; ++i) {
        SSpatialLayerConfig* l = &p->sSpatialLayers[i];
        const GormWelsLayerConfig* s = &c->sLayer[i];
        l->iVideoWidth = s->iWidth;
        l->iVideoHeight = s->iHeight;
        l->fFrameRate = s->fFrameRate;
        l->iSpatialBitrate = s->iBitrate;
        l->iMaxSpatialBitrate = UNSPECIFIED_BIT_RATE;
        /* Only mode 1 uses iSliceNum: mode 1 with 4 gives four slices, while mode 0 with 4 still
           gives one. */
        l->sSliceArgument.uiSliceMode = s->iSliceMode == 1 ? SM_FIXEDSLCNUM_SLICE : SM_SINGLE_SLICE;
        l->sSliceArgument.uiSliceNum = s->iSliceMode == 1 ? (unsigned)s->iSliceNum : 1;
    }
}

/* *ppEncoder is written only on success; each failure path frees what was built so far and returns
   1. */
int GormWelsEncOpen(GormWelsEncoder** ppEncoder, const GormWelsConfig* pConfig)
{
    GormWelsEncoder* e = (GormWelsEncoder*)calloc(1, sizeof(*e));
    if (!e)
        return 1;
    if (WelsCreateSVCEncoder(&e->pWels) != 0 || !e->pWels) {
        free(e);
        return 1;
    }
    int quiet = WELS_LOG_QUIET;
    (*e->pWels)->SetOption(e->pWels, ENCODER_OPTION_TRACE_LEVEL, &quiet);
    SEncParamExt param;
    ToParam(e->pWels, pConfig, &param);
    if ((*e->pWels)->InitializeExt(e->pWels, &param) != 0) {
        WelsDestroySVCEncoder(e->pWels);
        free(e);
        return 1;
    }
    /* EncodeFrame is later given I420 pictures, so the input format is set to match. */
    int fmt = videoFormatI420;
    (*e->pWels)->SetOption(e->pWels, ENCODER_OPTION_DATAFORMAT, &fmt);
    *ppEncoder = e;
    return 0;
}

/* Applies the new settings to the existing encoder object, so the handle stays valid. */
int GormWelsEncReconfigure(GormWelsEncoder* pEncoder, const GormWelsConfig* pConfig)
{
    SEncParamExt param;
    ToParam(pEncoder->pWels, pConfig, &param);
    return (*pEncoder->pWels)->SetOption(pEncoder->pWels, ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &param) != 0;
}

/* Accepts null. The library object must be uninitialised and destroyed before the handle that
   holds its pointer is freed. */
void GormWelsEncClose(GormWelsEncoder* pEncoder)
{
    if (!pEncoder)
        return;
    (*pEncoder->pWels)->Uninitialize(pEncoder->pWels);
    WelsDestroySVCEncoder(pEncoder->pWels);
    free(pEncoder);
}

/* Fixes the numbers callers see independently of the library's enum; an unlisted type becomes 0. */
static int TypeOf(EVideoFrameType t)
{
    switch (t) {
    case videoFrameTypeIDR: return 1;
    case videoFrameTypeI: return 2;
    case videoFrameTypeP: return 3;
    case videoFrameTypeSkip: return 4;
    case videoFrameTypeIPMixed: return 5;
    default: return 0;
    }
}

/* Copies pointers, not bytes: pNalLen and pBuf still refer to the encoder's memory, so the caller
   must use or copy them before the next call on this encoder. */
static void TakeFrame(const SFrameBSInfo* s, GormWelsFrame* f)
{
    f->eFrameType = TypeOf(s->eFrameType);
    /* The first layer's temporal id stands for the whole frame; a frame without layers gets 0. */
    f->iTemporalId = s->iLayerNum > 0 ? s->sLayerInfo[0].uiTemporalId : 0;
    /* Caps the count at the size of the caller's array; layers beyond it are not passed on. */
    f->iLayerNum = s->iLayerNum < GORM_WELS_MAX_LAYERS ? s->iLayerNum : GORM_WELS_MAX_LAYERS;
    for (int i = 0; i < f->iLayerNum; ++i) {
        const SLayerBSInfo* l = &s->sLayerInfo[i];
        GormWelsLayer* o = &f->sLayer[i];
        o->uTemporalId = l->uiTemporalId;
        o->uSpatialId = l->uiSpatialId;
        o->uQualityId = l->uiQualityId;
        o->uLayerType = l->uiLayerType;
        o->iNalCount = l->iNalCount;
        o->pNalLen = l->pNalLengthInByte;
        o->pBuf = l->pBsBuf;
    }
}

int GormWelsEncEncode(GormWelsEncoder* pEncoder, const unsigned char* const pPlane[3], const int iStride[3],
                      unsigned uTimeStamp, GormWelsFrame* pFrame)
{
    /* The picture size comes from the encoder's current parameters, so it follows a
       reconfiguration. The caller's planes must already have that size, as nothing here checks
       them. */
    SEncParamExt param;
    memset(&param, 0, sizeof(param));
    (*pEncoder->pWels)->GetOption(pEncoder->pWels, ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &param);
    SSourcePicture pic;
    memset(&pic, 0, sizeof(pic));
    pic.iColorFormat = videoFormatI420;
    pic.iPicWidth = param.iPicWidth;
    pic.iPicHeight = param.iPicHeight;
    for (int i = 0; i < 3; ++i) {
        /* The cast drops const because the library's picture record holds non-const pointers. */
        pic.pData[i] = (unsigned char*)pPlane[i];
        pic.iStride[i] = iStride[i];
    }
    pic.uiTimeStamp = uTimeStamp;
    memset(&pEncoder->sInfo, 0, sizeof(pEncoder->sInfo));
    if ((*pEncoder->pWels)->EncodeFrame(pEncoder->pWels, &pic, &pEncoder->sInfo) != 0)
        return 1;
    TakeFrame(&pEncoder->sInfo, pFrame);
    return 0;
}

/* Needs no picture, but overwrites sInfo just as encoding does, so take the previous frame's data
   first. */
int GormWelsEncParameterSets(GormWelsEncoder* pEncoder, GormWelsFrame* pFrame)
{
    memset(&pEncoder->sInfo, 0, sizeof(pEncoder->sInfo));
    if ((*pEncoder->pWels)->EncodeParameterSets(pEncoder->pWels, &pEncoder->sInfo) != 0)
        return 1;
    TakeFrame(&pEncoder->sInfo, pFrame);
    return 0;
}

/* Produces no output itself; the request affects a later GormWelsEncEncode call. */
int GormWelsEncForceIdr(GormWelsEncoder* pEncoder)
{
    return (*pEncoder->pWels)->ForceIntraFrame(pEncoder->pWels, true) != 0;
}

int GormWelsEncLtrRecover(GormWelsEncoder* pEncoder, unsigned uType, unsigned uIdrPicId, int iLastCorrect,
                          int iCurrent)
{
    SLTRRecoverRequest r;
    /* Zeroes any member of the library's record that is not assigned below. */
    memset(&r, 0, sizeof(r));
    r.uiFeedbackType = uType;
    r.uiIDRPicId = uIdrPicId;
    r.iLastCorrectFrameNum = iLastCorrect;
    r.iCurrentFrameNum = iCurrent;
    return (*pEncoder->pWels)->SetOption(pEncoder->pWels, ENCODER_LTR_RECOVERY_REQUEST, &r) != 0;
}

/* Passes on the receiver's answer about a marked long-term reference; like the recovery request,
   it goes in as an option and yields no frame. */
int GormWelsEncLtrMarked(GormWelsEncoder* pEncoder, unsigned uType, unsigned uIdrPicId, int iLtrFrameNum)
{
    SLTRMarkingFeedback m;
    memset(&m, 0, sizeof(m));
    m.uiFeedbackType = uType;
    m.uiIDRPicId = uIdrPicId;
    m.iLTRFrameNum = iLtrFrameNum;
    return (*pEncoder->pWels)->SetOption(pEncoder->pWels, ENCODER_LTR_MARKING_FEEDBACK, &m) != 0;
}
