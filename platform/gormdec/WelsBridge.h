/* Thin C bridge over OpenH264's decoder. OpenH264's C++ header declares
 * classes and enums under the same names as the engine's decoder interface,
 * so only WelsBridge.c sees OpenH264 and the module sees this header. */
#ifndef GORMDEC_WELSBRIDGE_H
#define GORMDEC_WELSBRIDGE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GormWelsDecoder GormWelsDecoder;

/* One decoded I420 picture; the planes belong to OpenH264 and stay valid
 * until the next call on the same decoder. */
typedef struct GormWelsPicture
{
    const unsigned char* pPlane[3];
    int iStride[2]; /* luma, chroma row sizes in bytes */
    int iWidth;
    int iHeight;
} GormWelsPicture;

/* What GormWelsQuery reads about the last decoded access unit. */
enum GormWelsItem
{
    GORM_WELS_VCL_NAL = 0,
    GORM_WELS_TEMPORAL_ID,
    GORM_WELS_FRAME_NUM,
    GORM_WELS_IDR_PIC_ID,
    GORM_WELS_LTR_MARKING_FLAG,
    GORM_WELS_LTR_MARKED_FRAME_NUM
};

/* 0 on success; bSvc picks the scalable bit-stream type, bConceal turns
 * error concealment on. */
int GormWelsOpen(GormWelsDecoder** ppDecoder, int bSvc, int bConceal);
void GormWelsClose(GormWelsDecoder* pDecoder);

/* Decoding results are bit sets with the values of the module's
 * DECODING_STATE; *pbGot tells whether *pPicture was filled. */
unsigned GormWelsDecode(GormWelsDecoder* pDecoder, const unsigned char* pSrc, int iLen, GormWelsPicture* pPicture,
                        int* pbGot);
/* Hands out the next picture the decoder held back for display order. */
unsigned GormWelsFlush(GormWelsDecoder* pDecoder, GormWelsPicture* pPicture, int* pbGot);
/* 0 on success. */
int GormWelsQuery(GormWelsDecoder* pDecoder, int iItem, int* pValue);

#ifdef __cplusplus
}
#endif

#endif
