// Picture records of arbitrary bytes drawn on a private Xvfb by every
// reader of packed DIBs and picture files: the texture, picture and
// processed-picture fills, the XML picture fill through the shipped drawing
// library (packed DIBs, and PNG, JPEG and GIF bytes through its decoder),
// the picture shape painters, the picture player and the union image.
// Bit counts 0, 2, 3, 33, headers that differ from the record, strides and
// palettes past the data, crops past 100 %, compressions 53, 54, 58, zero
// and huge boxes must draw what they can and refuse the rest without harm.
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptPictureFill.h"
#include "docshare/render/PDShapeDrawers.h"
#include "docshare/render/fuzz/PDPptFuzzInput.h"
#include "docshare/shapes/PDShapeFamily.h"
#include "platform/trvbase/TRVGtkLeaks.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kSide = 96;

// The module's X layer on a private Xvfb with the drawing library and the
// image engine loaded, once.
Display* TheDisplay()
{
    static bool loaded = false;
    Display* dpy = PDPptFuzzDisplay();
    if (!loaded) {
        loaded = true;
        PDPptFuzzLoadDrawingLibrary();
        PDSetPngBlit(&PDBlitArgb);
        InitImageEngine(nullptr);
        // The fills hand PNG pictures to the family's picture painters.
        PDPptInstallShapeDrawers(PDShapeFamilyDrawers());
    }
    return dpy;
}

// A memory context over a pixmap for one input.
struct Target {
    Target()
    {
        dpy = TheDisplay();
        hdc = CreateCompatibleDC(0, PDPptFuzzLoadDrawingLibrary());
        px = XCreatePixmap(dpy, DefaultRootWindow(dpy), kSide, kSide, unsigned(DefaultDepth(dpy, DefaultScreen(dpy))));
        SelectObject(hdc, ULONG(px));
    }
    ~Target()
    {
        DeleteDC(hdc);
        XFreePixmap(dpy, px);
    }
    Display* dpy;
    HDC hdc;
    Pixmap px;
};

}  // namespace

// Input: which reader, width and height (16 bits each), bit count,
// compression, a cut of the data size, the box (x, y, w, h as signed 8-bit
// values), a rotation step, colour type, crops, XML fill fields, then the
// picture's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Target t;
    PDPptFuzzBytes in(data, size);
    const uint8_t nReader = in.U8() % 9;
    tagPDPptPicture pic = {};
    pic.nPictureWidth = in.I16();
    pic.nPictureHeight = in.I16();
    pic.nPictureBitCount = in.U8();
    pic.nPictureCompression = in.U8();
    const uint8_t nCut = in.U8();
    const POINT pt = {int8_t(in.U8()), int8_t(in.U8())};
    const SIZE sz = {int8_t(in.U8()) * 2, int8_t(in.U8()) * 2};
    const float fRotation = int8_t(in.U8()) * 0.05f;
    const int32_t nColorType = in.U8() % 6;
    const float crops[4] = {float(int8_t(in.U8())), float(int8_t(in.U8())), float(int8_t(in.U8())),
                            float(int8_t(in.U8()))};
    tagPDPptXMLPicFill xml = {};
    xml.srcRect = {int8_t(in.U8()), int8_t(in.U8()), int8_t(in.U8()), int8_t(in.U8())};
    xml.dstFillType = in.U8() % 3;
    xml.dstFill.tile = {0, uint8_t(in.U8() % 4), in.U8(), in.U8(), int8_t(in.U8()), int8_t(in.U8())};
    xml.blipEffectType = in.U8() % 5;
    xml.Brightness = int8_t(in.U8());
    xml.Contrast = int8_t(in.U8());
    xml.Transparency = in.U8();
    xml.crTransparencyColor = uint32_t(in.I32());
    xml.RotateWithShape = in.U8() & 1;
    size_t nData = 0;
    const uint8_t* pData = in.Rest(&nData);
    // The bytes in a block of their own, so that reading past them is seen.
    std::vector<uint8_t> block(pData, pData + nData);
    pic.pPictureData = block.empty() ? nullptr : block.data();
    pic.nPictureDataSize = int32_t(nData > nCut ? nData - nCut : nData);

    const POINT centre = {pt.x + sz.cx / 2, pt.y + sz.cy / 2};
    const ULONG rgn = CreateRectRgn(0, 0, kSide, kSide);
    tagPDPptShapePicture shape = {};
    shape.nColorType = nColorType;
    shape.fBrightness = 0.5f + xml.Brightness / 256.0f;
    shape.fContrast = 0.5f + xml.Contrast / 256.0f;
    shape.fCropLeft = crops[0];
    shape.fCropTop = crops[1];
    shape.fCropRight = crops[2];
    shape.fCropBottom = crops[3];
    shape.crTransparencyColor = xml.crTransparencyColor;
    shape.bTransparentBackground = xml.RotateWithShape;
    shape.struPicture = pic;
    POINT c = centre;
    switch (nReader) {
    case 0: TextureWindowsRegion(t.hdc, rgn, pt, sz, &pic); break;
    case 1: PictureWindowsRegion(t.hdc, rgn, pt, sz, &pic); break;
    case 2: {
        const tagPDPptPictureParam param = {nColorType, shape.fBrightness, shape.fContrast, 0, 0.0f, 0, 0, 0, 0, 0};
        FillSolidPicture(t.hdc, rgn, pt, sz, fRotation, centre, &pic, &param);
        break;
    }
    case 3:
    case 4:
        // The drawing library's readers: packed DIBs and the formats its
        // decoder knows (compression 2), GIFs with frames (57), JPEG (55).
        xml.struPicture = pic;
        if (nReader == 4)
            xml.struPicture.nPictureCompression = pic.nPictureCompression % 2 ? 57 : 55;
        PictureXmlWindowsRegion(t.hdc, rgn, pt, sz, fRotation, centre, &xml, nullptr, 0, xml.dstFill.tile.flip & 1,
                                xml.dstFill.tile.flip >> 1);
        break;
    case 5:
        WindowsPlayPicture(t.hdc, &shape, pt, sz, nullptr, nullptr, nullptr, 0.0f, fRotation, &c,
                           uint8_t(xml.blipEffectType & 1), xml.dstFill.tile.flip & 1, xml.dstFill.tile.flip >> 1);
        break;
    case 6: WindowsPlayPictureEx(t.hdc, &shape, pt, sz, nullptr, nullptr, nullptr, 0.0f, fRotation, &c); break;
    case 7: PlayWindowsPicture(t.hdc, shape, pt, sz); break;
    default: {
        // The union image takes rows without a size: those the reader found.
        tagPDPptDibView v;
        uint8_t* p = nullptr;
        if (PDPptReadPackedDib(&pic, 0, &v) &&
            ConvertBitmapToUnionImage(v.nWidth, v.nHeight, uint8_t(v.nBitCount),
                                      reinterpret_cast<const RGBQUAD*>(v.pPalette), v.pRows, &p))
            PDFreeMem(p);
        break;
    }
    }
    SelectClipRgn(t.hdc, 0);
    DeleteObject(rgn);
    return 0;
}
