// Colour conversions between RGB, HSL, HSV and YUV with the module's exact
// coefficients, colour adjustments, in-between colours of gradients and
// colour animations, and the average colour of a DIB.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"

#include <cstdint>

struct ImgaeColorRGB {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// HSL components in 0..1 (hue 1 is a full turn).
void RGBToHSL(uint8_t red, uint8_t green, uint8_t blue, double* hue, double* sat, double* lum);
double HuetoRGB(double m1, double m2, double h);
void HSLToRGB(double hue, double sat, double lum, uint8_t* red, uint8_t* green, uint8_t* blue);
// Hue in degrees (-1 for black and greys), saturation 0..1, value 0..255.
void RGBToHSV(uint8_t red, uint8_t green, uint8_t blue, float* h, float* s, float* v);
void HSVToRGB(float h, float s, float v, uint8_t* red, uint8_t* green, uint8_t* blue);
void RGBToYUV(uint8_t red, uint8_t green, uint8_t blue, float* y, float* u, float* v);
void YUVToRGB(float y, float u, float v, uint8_t* red, uint8_t* green, uint8_t* blue);
// Each HSL component x becomes x + x x percent, clamped to 0..1.
void AdjustHSL(uint8_t red, uint8_t green, uint8_t blue, double hue_percent, double sat_percent, double lum_percent,
               uint8_t* adjusted_red, uint8_t* adjusted_green, uint8_t* adjusted_blue);
// The colour at fPercent from start to end by blend method nMethod (0, 1,
// 32, 33, 48, 49, 50, 64, 80, 81, 96, 97); other methods leave pGradColor.
void GradientColor(const ImgaeColorRGB* pStartColor, const ImgaeColorRGB* pEndColor, float fPercent, int nMethod,
                   ImgaeColorRGB* pGradColor);
void GrayScaleColor8(uint8_t r, uint8_t g, uint8_t b, uint8_t* gr, uint8_t* gg, uint8_t* gb);
// 0x00BBGGRR average of every pixel (sums in 64 bits); 0 for an empty
// picture, an unsupported depth or compressed (run-length, JPEG, PNG) data.
uint32_t AverageDIBColor(const BITMAPINFO* pSrcBmi, const uint8_t* pSrcBits);
// The average colour of an image record: not computed, the call does nothing.
void AverageImageColor();
