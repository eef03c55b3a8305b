// Palette colours of the viewer.
#include "appshare/viewer/XvImage.h"

namespace appshare {

void GetColorRGB(Display*, tagXPalette* pCTable, int index, XColor* pColor)
{
    if (!pColor)
        return;
    pColor->red = pColor->green = pColor->blue = 0;
    if (!pCTable || index < 0 || index >= 256 || pCTable->map[index] < 0)
        return;
    pColor->red = pCTable->pe[index].peRed;
    pColor->green = pCTable->pe[index].peGreen;
    pColor->blue = pCTable->pe[index].peBlue;
}

long XGetColorPixel(tagXPalette* pCTable, const XColor* pColor)
{
    if (!pCTable || !pColor)
        return 0;
    // The X base's nearest-colour search answers the entry's X pixel (its
    // map value) itself.
    return long(::XDither8(pCTable, uint8_t(pColor->red), uint8_t(pColor->green), uint8_t(pColor->blue)));
}

}  // namespace appshare
