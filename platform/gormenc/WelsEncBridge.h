/* Thin C bridge over OpenH264's encoder. OpenH264's C++ header declares
 * classes and enums under the same names as the engine's encoder interface,
 * so only WelsEncBridge.c sees OpenH264 and the module sees this header. */
#ifndef GORMENC_WELSENCBRIDGE_H
#define GORMENC_WELSENCBRIDGE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GormWelsEncoder GormWelsEncoder;

enum { GORM_WELS_MAX_SPATIAL = 4 };

typedef struct GormWelsLayerConfig
{
    int iWidth;
    int iHeight;
    float fFrameRate;
    int iBitrate;   /* bit/s */
    int iSliceMode; /* 0 one slice, 1 iSliceNum slices */
    int iSliceNum;
} GormWelsLayerConfig;

/* What the module asks of OpenH264; every size even and positive. */
typedef struct GormWelsConfig
{
    int iPicWidth;
    int iPicHeight;
    int iSpatialNum;
    int iTemporalNum;
    float fFrameRate;
    int bQuality;   /* quality-driven: QP bounded by iMaxQp, no frame skipping */
    int iMaxQp;
    int iTargetBitrate;
    int iIntraPeriod;
    int bScreen;
    int bLtr;
    int iLtrNum;
    unsigned uLtrMarkPeriod;
    int bPrefixNal;
    int bSpsPpsIdAddition;
    int bDenoise;
    int bBackground;
    int bAdaptiveQuant;
    int bPadding;
    GormWelsLayerConfig sLayer[GORM_WELS_MAX_SPATIAL];
} GormWelsConfig;

/* One layer of an encoded frame; the buffers belong to OpenH264 and stay
 * valid until the next call on the same encoder. */
typedef struct GormWelsLayer
{
    unsigned char uTemporalId;
    unsigned char uSpatialId;
    unsigned char uQualityId;
    unsigned char uLayerType; /* 1: video coding layer */
    int iNalCount;
    const int* pNalLen;
    unsigned char* pBuf;
} GormWelsLayer;

enum { GORM_WELS_MAX_LAYERS = 128 };

/* eFrameType: 0 invalid, 1 IDR, 2 I, 3 P, 4 skipped, 5 mixed (the module's
 * VIDEO_FRAME_TYPE values). */
typedef struct GormWelsFrame
{
    int eFrameType;
    int iTemporalId;
    int iLayerNum;
    GormWelsLayer sLayer[GORM_WELS_MAX_LAYERS];
} GormWelsFrame;

/* 0 on success. */
int GormWelsEncOpen(GormWelsEncoder** ppEncoder, const GormWelsConfig* pConfig);
/* Applies a new configuration to a running encoder; 0 on success. */
int GormWelsEncReconfigure(GormWelsEncoder* pEncoder, const GormWelsConfig* pConfig);
void GormWelsEncClose(GormWelsEncoder* pEncoder);
/* Encodes one I420 picture of the configured size; 0 on success. */
int GormWelsEncEncode(GormWelsEncoder* pEncoder, const unsigned char* const pPlane[3], const int iStride[3],
                      unsigned uTimeStamp, GormWelsFrame* pFrame);
/* The parameter sets alone; 0 on success. */
int GormWelsEncParameterSets(GormWelsEncoder* pEncoder, GormWelsFrame* pFrame);
/* The next picture becomes an IDR; 0 on success. */
int GormWelsEncForceIdr(GormWelsEncoder* pEncoder);
/* Long-term-reference feedback of the far end; 0 on success. */
int GormWelsEncLtrRecover(GormWelsEncoder* pEncoder, unsigned uType, unsigned uIdrPicId, int iLastCorrect,
                          int iCurrent);
int GormWelsEncLtrMarked(GormWelsEncoder* pEncoder, unsigned uType, unsigned uIdrPicId, int iLtrFrameNum);

#ifdef __cplusplus
}
#endif

#endif
