// Interface of the video-processing module "libgormvp.so" (colour-space
// conversion and scaling). Both the engine and the module include this header;
// the records are plain native structs because both sides are built together.
#pragma once

#include <cstdint>

// Version value every caller passes to the module's factory pair.
#define GORMVP_INTERFACE_VERSION 0x8101

enum vResult : int32_t
{
    vRet_Success = 0,
    vRet_Failed = -1,
    vRet_InvalidParam = -2,
    vRet_MemAllocErr = -3,
    vRet_NotSupported = -4,
    vRet_UnexpectedError = -5,
    vRet_NotInitialized = -6
};

enum vMethods : int32_t
{
    vMethods_Unknown = 0,
    vMethods_ColorSpaceConvert = 1,
    vMethods_Downsample = 5
};

// Pixel layouts; bit 31 marks a bottom-up picture and is ORed onto the RGB
// family's codes.
enum vVideoFormat : int32_t
{
    vVideoFormat_Unknown = 0,
    vVideoFormat_RGB = 1,
    vVideoFormat_RGBA = 2,
    vVideoFormat_BGR = 5,
    vVideoFormat_BGRA = 6,
    vVideoFormat_ABGR = 7,
    vVideoFormat_ARGB = 8,
    vVideoFormat_YUY2 = 20,
    vVideoFormat_I420 = 23,
    vVideoFormat_YV12 = 24,
    vVideoFormat_VFlip = INT32_MIN
};

enum vBufferProperty : int32_t
{
    vBuf_HostMem = 0
};

struct vRect
{
    int32_t top;
    int32_t left;
    int32_t width;
    int32_t height;
};

// One picture: up to three planes with their row sizes in bytes. A packed
// picture uses plane 0 only. The destination's Rect gives the output size.
struct vPixMap
{
    unsigned char* pPixel[3];
    int32_t nSizeInBits;
    int32_t nStride[3];
    vRect Rect;
    vVideoFormat eFormat;
    vBufferProperty eProperty;
};

// Slot order is the contract between the engine and the module: the
// destructor pair first, then the operations.
class IGormVP
{
public:
    virtual ~IGormVP() {}
    virtual vResult Init(int32_t iType, void* pParam) = 0;
    virtual vResult Uninit(int32_t iType) = 0;
    virtual vResult Flush(int32_t iType) = 0;
    virtual vResult Process(int32_t iMethod, vPixMap* pSrc, vPixMap* pDst) = 0;
    virtual vResult Get(int32_t iType, void* pParam) = 0;
    virtual vResult Set(int32_t iType, void* pParam) = 0;
    virtual vResult SpecialFeature(int32_t iType, void* pIn, void* pOut) = 0;
};

typedef int32_t (*CREATEVPINTERFACE)(void** ppInterface, int32_t iVersion);
typedef int32_t (*DESTROYVPINTERFACE)(void* pInterface, int32_t iVersion);

// ---- Parameters of IGormVP::Get/Set (added by the module's side) ----
// vParam_ScaleFilter: int32_t, the scaling filter of vMethods_Downsample:
// 0 nearest, 1 linear across, 2 bilinear, 3 box (the default; Init restores it).
enum vParamType : int32_t
{
    vParam_ScaleFilter = 1
};
