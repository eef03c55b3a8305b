// The flat render records of the presentation renderer: a shape's fill,
// line, shadow and 3-D formats as 32-bit integers, COLORREF colours
// (0x00BBGGRR), fractions, radians and device pixels, built per drawing
// call from the document's format objects. The shapes hand them to the
// renderer's drawers by pointer; a fill record owns at most one heap block
// (PDPptFillOwnedBlock).
#pragma once

#include <cstdint>

// A bitmap resolved from its document id into one block: a packed DIB when
// nPictureCompression is 0, else the stored data as they were.
struct tagPDPptPicture {
    int32_t bNewCreated;
    uint32_t BitmapID;
    uint32_t dwMagic1;
    uint32_t dwMagic2;
    int32_t nPictureWidth;
    int32_t nPictureHeight;
    int32_t nPictureBitCount;
    int32_t nPictureCompression;
    int32_t nPictureDataSize;
    uint8_t* pPictureData;
};
typedef tagPDPptPicture PDPptPicture;

struct tagPDPptColorFill {
    int32_t nColorType;
    int32_t nColorScheme;
    uint32_t crForeColor;
    float fTransparency;
};

struct tagPDPptPatternFill {
    int32_t nPattern;
    uint32_t crForeColor;
    uint32_t crBackColor;
};

struct tagPDPptGradientFill {
    int32_t nGradientColorType;
    int32_t nGradientStyle;
    int32_t nGradientVariants;
    union {
        struct {
            int32_t nColorType;
            int32_t nColorScheme;
            uint32_t crForeColor;
            float fGradientDegree;
        } GradientOneColor;
        struct {
            int32_t nColorType;
            int32_t nColorScheme;
            uint32_t crForeColor;
            int32_t nBackColorType;
            int32_t nBackColorScheme;
            uint32_t crBackColor;
        } GradientTwoColor;
        struct {
            int32_t nPresetGradientType;
        } GradientPreset;
    } PDPptGradient;
};

struct tagPDPptTextureFill {
    int32_t nPresetTextureType;
    tagPDPptPicture struPicture;
};

struct tagPDPptPictureFill {
    tagPDPptPicture struPicture;
};

struct tagPDPptHatchFill {
    int32_t nHatchType;
    uint32_t crForeColor;
    uint32_t crBgColor;
    int32_t bHatchSolid;
    int32_t nDistance;
    int32_t nRotation;
};

struct tagPDPptGradientFillEx {
    int32_t nGradientColorType;
    int32_t nGradientStyle;
    int32_t nGradientVariants;
    int32_t nPresetGradientType;
    int32_t nStartColorType;
    int32_t nStartColorScheme;
    uint32_t crStartColor;
    float fGradientDegree;
    int32_t ncrEndColorType;
    int32_t ncrEndColorScheme;
    uint32_t crEndColor;
    float fForeColorTransparency;
    float fBackColorTransparency;
    int32_t cx;
    int32_t cy;
    int32_t nAngle;
    int32_t nBorder;
    int32_t nRotateByShape;
};

struct tagPDPptTextureFillEx {
    int32_t nPresetTextureType;
    tagPDPptPicture struPicture;
    int32_t nForeColorType;
    int32_t nForeColorScheme;
    uint32_t crForeColor;
    float fTransparency;
    int32_t nRotateByShape;
};

struct tagPDPptPatternFillEx {
    int32_t nPattern;
    uint32_t crForeColor;
    uint32_t crBackColor;
    float fTransparency;
    int32_t nRotateByShape;
};

struct tagPDPptPictureFillEx {
    int32_t nPictureFillType;
    tagPDPptPicture struPicture;
    int32_t nColorType;
    float fBrightless;
    float fContrast;
    uint32_t crTransparencyColor;
    float fTransparency;
    int32_t nRotateByShape_LockShape;
    int32_t nRepeat;
    int32_t nPictureWidth;
    int32_t nPictureHeight;
    int32_t nPictureRefPtX;
    int32_t nPictureRefPtY;
    int32_t nRectanglePoint;
    int32_t nTileRepeatOffset;
    int32_t nTileRepeatDirection;
};

// Ordered left, right, top, bottom.
struct tagPDPptFillRect {
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
};

struct tagPDPptgs {
    uint32_t Color;
    float Transparency;
    int32_t Position;
};

// The gradient style whose mode is linear; every other style is a path.
constexpr int32_t PD_PPT_XML_GRADIENT_LINEAR = 17;

struct tagPDPptXMLGradFill {
    int32_t GradientType;
    int32_t GradientStyle;
    int32_t GradientVariants;
    int32_t flip;
    int32_t rotWithShape;
    tagPDPptFillRect tileRect;
    union {
        struct {
            int32_t ang;
            int32_t scaled;
        } lin;
        struct {
            tagPDPptFillRect filltoRect;
            int32_t pathType;
        } path;
    } gradientMode;
    int32_t gsCount;
    tagPDPptgs* pGs;
};

struct tagPptTile {
    uint8_t algn;
    uint8_t flip;
    uint8_t sx;
    uint8_t sy;
    int32_t tx;
    int32_t ty;
};

struct tagPptDuotone {
    uint32_t clr1;
    uint32_t clr2;
};

struct tagPDPptXMLPicFill {
    int32_t FillType;
    int32_t PicType;
    tagPDPptPicture struPicture;
    uint32_t crTransparencyColor;
    uint8_t Transparency;
    int8_t Brightness;
    int8_t Contrast;
    int32_t RotateWithShape;
    tagPDPptFillRect srcRect;
    int32_t dstFillType;  // 1 stretch, else tile
    union {
        tagPDPptFillRect stretch;
        tagPptTile tile;
    } dstFill;
    uint8_t blipEffectType;  // 3 threshold, 4 duotone
    union {
        tagPptDuotone blipDuotone;
        float thresh;
    } BlipEffect;
    int32_t reserve0;
    int32_t reserve1;
};

// Fill types of the record; -2 (and 5 for the drawers) is no fill.
enum : int32_t {
    PD_PPT_FILL_NONE = -2,
    PD_PPT_FILL_SOLID = 1,
    PD_PPT_FILL_PATTERN = 2,
    PD_PPT_FILL_GRADIENT = 3,
    PD_PPT_FILL_TEXTURE = 4,
    PD_PPT_FILL_BACKGROUND = 5,
    PD_PPT_FILL_PICTURE = 6,
    PD_PPT_FILL_HATCH = 7,
    PD_PPT_FILL_GRADIENT_EX = 9,
    PD_PPT_FILL_TEXTURE_EX = 10,
    PD_PPT_FILL_PATTERN_EX = 11,
    PD_PPT_FILL_PICTURE_EX = 12,
    PD_PPT_FILL_XML_GRADIENT = 13,
    PD_PPT_FILL_XML_PICTURE = 14,
};

struct tagPDPptFillFormat {
    int32_t nType;
    union {
        tagPDPptColorFill struColorFill;
        tagPDPptPatternFill struPatternFill;
        tagPDPptGradientFill struGradientFill;
        tagPDPptTextureFill struTextureFill;
        tagPDPptPictureFill struPictureFill;
        tagPDPptHatchFill struHatchFill;
        tagPDPptGradientFillEx struGradientFillEx;
        tagPDPptTextureFillEx struTextureFillEx;
        tagPDPptPatternFillEx struPatternFillEx;
        tagPDPptPictureFillEx struPictureFillEx;
        tagPDPptXMLGradFill struPptXMLGradFill;
        tagPDPptXMLPicFill struPptXMLPicFill;
    } PDPptFillElement;
};
typedef tagPDPptFillFormat PDPptFillFormat;

// The heap block a fill record owns by its type (the picture of types 4,
// 6, 10, 12 and 14, the stops of type 13); null for the others.
inline void* PDPptFillOwnedBlock(const tagPDPptFillFormat& f)
{
    const auto& e = f.PDPptFillElement;
    switch (f.nType) {
    case PD_PPT_FILL_TEXTURE: return e.struTextureFill.struPicture.pPictureData;
    case PD_PPT_FILL_PICTURE: return e.struPictureFill.struPicture.pPictureData;
    case PD_PPT_FILL_TEXTURE_EX: return e.struTextureFillEx.struPicture.pPictureData;
    case PD_PPT_FILL_PICTURE_EX: return e.struPictureFillEx.struPicture.pPictureData;
    case PD_PPT_FILL_XML_PICTURE: return e.struPptXMLPicFill.struPicture.pPictureData;
    case PD_PPT_FILL_XML_GRADIENT: return e.struPptXMLGradFill.pGs;
    default: return nullptr;
    }
}

struct tagPDPptLineFormat {
    int32_t nDashStyle;  // -2: not a solid-colour line
    int32_t nStyle;
    uint32_t crForeColor;
    uint32_t crBackColor;
    int32_t nPattern;  // -2: not a pattern line
    float fTransparency;
    float fWeight;  // pixels
    int32_t bObscured;
    int32_t nBeginArrowheadStyle;  // -2: none
    int32_t nBeginArrowheadLength;
    int32_t nBeginArrowheadWidth;
    int32_t nEndArrowheadStyle;
    int32_t nEndArrowheadLength;
    int32_t nEndArrowheadWidth;
};
typedef tagPDPptLineFormat PDPptLineFormat;

// The line record's fields, then a custom dash. For line style 6 the
// arrowhead lengths carry the centred flags and the widths are pixels.
struct tagPDPptLineFormatEx {
    int32_t nDashStyle;
    int32_t nStyle;
    uint32_t crForeColor;
    uint32_t crBackColor;
    int32_t nPattern;
    float fTransparency;
    float fWeight;
    int32_t bObscured;
    int32_t nBeginArrowheadStyle;
    int32_t nBeginArrowheadLength;
    int32_t nBeginArrowheadWidth;
    int32_t nEndArrowheadStyle;
    int32_t nEndArrowheadLength;
    int32_t nEndArrowheadWidth;
    int32_t LineDashType;
    int32_t LineDashDots1;
    int32_t LineDashDotsLen1;
    int32_t LineDashDots2;
    int32_t LineDashDotsLen2;
    int32_t LineDashDistance;
};
typedef tagPDPptLineFormatEx PDPptLineFormatEx;

struct tagPDPptShadowFormatXML {
    uint16_t ExtLength;
    uint8_t valid;
    uint8_t shadowType;  // '0' outer, any other inner
    uint8_t algn;
    int32_t blurRad;
    int32_t dist;  // pixels
    float dir;     // radians
    float sx;
    float sy;
    float kx;
    float ky;
    uint8_t rotWithShape;
    uint32_t shadowColor;
    float transparency;
    uint32_t reserver1;
    uint32_t reserver2;
    uint32_t reserver3;
};
typedef tagPDPptShadowFormatXML PDPptShadowFormatXML;

struct tagPDPptShadowFormat {
    int32_t nType;  // -2: none
    float fOffsetX;
    float fOffsetY;
    uint32_t crForeColor;
    float fTransparency;
    int32_t bObscured;
    tagPDPptShadowFormatXML XMLShadow;
};
typedef tagPDPptShadowFormat PDPptShadowFormat;

struct tagPDPptThreeDFormat {
    int32_t nPresetThreeDFormat;  // 0: none
    float fDepth;
    float fRotationX;
    float fRotationY;
    int32_t nPresetLightingDirection;
    int32_t nPresetLightingSoftness;
    int32_t nPresetMaterial;
    int32_t nExtrusionColorType;
    uint32_t crExtrusionColor;
    int32_t nPresetExtrusionDirection;
    int32_t bPerspective;
};
typedef tagPDPptThreeDFormat PDPptThreeDFormat;

// A picture shape's picture as its drawers take it: colour mode (1 keeps
// the colours, 2 greyscale, 3 black and white, 4 washout), brightness and
// contrast (0.5 neutral), crops in device pixels of the destination, the
// colour drawn transparent and the picture (compression 2: a whole PNG or
// GIF file, otherwise a packed DIB).
struct tagPDPptShapeContentType {
    int32_t nNative;
};
typedef tagPDPptShapeContentType PDPptShapeContentType;

struct tagPDPptShapePicture {
    PDPptShapeContentType ContentType;
    int32_t nColorType;
    float fBrightness;
    float fContrast;
    float fCropLeft;
    float fCropRight;
    float fCropTop;
    float fCropBottom;
    uint32_t crTransparencyColor;
    int32_t bTransparentBackground;
    tagPDPptPicture struPicture;
};
typedef tagPDPptShapePicture PDPptShapePicture;

// A media shape's clip, a sound or a video (nMediaType says which), as its
// drawers take it: its format, its length in milliseconds and its data.
struct tagPDPptMediaSound {
    int32_t nSoundFormat;
    int32_t nTimeLength;
    uint32_t nDataSize;
    uint8_t* pStream;
};

struct tagPDPptMediaVideo {
    int32_t nVideoFormat;
    int32_t nTimeLength;
    uint32_t nDataSize;
    uint8_t* pStream;
};

struct tagPDPptShapeMedia {
    PDPptShapeContentType ContentType;
    int32_t nMediaType;
    union {
        tagPDPptMediaSound struSound;
        tagPDPptMediaVideo struVideo;
    };
};
typedef tagPDPptShapeMedia PDPptShapeMedia;
