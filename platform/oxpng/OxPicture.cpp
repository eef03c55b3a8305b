// PNG through libpng's simplified reader, JPEG through libjpeg-turbo's BGRA
// output and GIF through giflib, whose frames are composed on one canvas
// with their disposal methods as browsers show them.
#include "platform/oxpng/OxPicture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace {

// Recognises a picture by its first bytes and decodes it into frames of ARGB words. PNG and JPEG
// give one frame by way of a BGRA byte buffer; GIF records are painted one after another onto a
// shared canvas, which is copied out after each image. Dimensions are checked before the matching
// pixel buffer is allocated. Decoders fill a local picture, and the caller's object is replaced
// only on success.
bool TooLarge(uint64_t w, uint64_t h)
{
    // The side limits come before the product, so the multiplication stays far below 64 bits:
    // 32767 * 32767 is about 1.07 billion.
    return w == 0 || h == 0 || w > 0x7FFF || h > 0x7FFF || w * h > kOxPictureMaxPixels;
}

// BGRA bytes in memory are the ARGB words of a little-endian machine; the
// decoders write bytes, the callers read words.
uint32_t Argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    // The casts widen before shifting; an alpha of 0xFF moved up 24 bits would not fit a signed
    // int. Values FF, 12, 34, 56 give 0xFF123456.
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

void BytesToWords(const std::vector<uint8_t>& bgra, std::vector<uint32_t>& out)
{
    out.resize(bgra.size() / 4);
    // Pixel i occupies bytes 4i to 4i + 3 in the order blue, green, red, alpha.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = Argb(bgra[4 * i + 3], bgra[4 * i + 2], bgra[4 * i + 1], bgra[4 * i]);
}

int DecodePng(const uint8_t* data, size_t size, OxPicture& pic)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return kOxPictureCorrupt;
    // The header has been read by now but no pixels, so an oversized picture costs no large
    // allocation.
    if (TooLarge(image.width, image.height)) {
        png_image_free(&image);
        return kOxPictureTooLarge;
    }
    // Set after the header is read, because that step fills in the file's own format. libpng then
    // converts palette, grey and 16-bit pictures to this layout.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> bgra(size_t(image.width) * image.height * 4);
    // A row stride of 0 means tightly packed rows, matching the buffer size above. On success
    // libpng releases its own state, so only the failure path frees it.
    if (!png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr)) {
        png_image_free(&image);
        return kOxPictureCorrupt;
    }
    pic.width = int(image.width);
    pic.height = int(image.height);
    pic.frames.resize(1);
    BytesToWords(bgra, pic.frames[0].argb);
    return kOxPictureOk;
}

// mgr must stay the first member: libjpeg keeps a pointer to it, and JpegFail casts that pointer
// back to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process; the jump
// goes back to DecodeJpegRows instead.
void JpegFail(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Swallows warnings and traces. libjpeg carries on after a warning, so data it can patch up still
// counts as decoded.
void JpegQuiet(j_common_ptr, int) {}

// No object with a destructor lives across the setjmp: the rows are a
// caller's vector sized before decoding starts.
int DecodeJpegRows(const uint8_t* data, size_t size, std::vector<uint8_t>& bgra, int* pw, int* ph)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    // The error manager has to be in place before the decompressor is created, since creation can
    // itself report an error.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    // A later fatal libjpeg error lands here with a non-zero value, and the decompressor is
    // released on this path too.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return kOxPictureCorrupt;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (TooLarge(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return kOxPictureTooLarge;
    }
    // Must come between reading the header, which picks a default colour space, and starting
    // decompression, which fixes it. The alpha byte is filled with 0xFF.
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    const size_t stride = size_t(cinfo.output_width) * 4;
    bgra.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        // output_scanline advances with each read, so it serves as both loop counter and row
        // index.
        JSAMPROW row = bgra.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    *pw = int(cinfo.output_width);
    *ph = int(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return kOxPictureOk;
}

int DecodeJpeg(const uint8_t* data, size_t size, OxPicture& pic)
{
    std::vector<uint8_t> bgra;
    int w = 0, h = 0;
    const int rc = DecodeJpegRows(data, size, bgra, &w, &h);
    if (rc != kOxPictureOk)
        return rc;
    pic.width = w;
    pic.height = h;
    pic.frames.resize(1);
    BytesToWords(bgra, pic.frames[0].argb);
    return kOxPictureOk;
}

// A read cursor over the caller's bytes; pos never passes size.
struct GifSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int GifRead(GifFileType* gif, GifByteType* buf, int n)
{
    GifSource* src = static_cast<GifSource*>(gif->UserData);
    const size_t left = src->size - src->pos;
    // Near the end fewer bytes are given than asked: with 10 left and 20 wanted, 10 are copied and
    // the next call returns 0. giflib treats the short count as a read error.
    const size_t take = n < 0 ? 0 : (size_t(n) < left ? size_t(n) : left);
    std::memcpy(buf, src->data + src->pos, take);
    src->pos += take;
    return int(take);
}

// Draws one frame's rows onto the canvas; indexes outside the colour map
// and the transparent index leave the canvas as it is.
void PaintFrame(const GifFileType* gif, const GifImageDesc& d, const std::vector<uint8_t>& raster, int transparent,
                std::vector<uint32_t>& canvas)
{
    // A frame's own colour map takes precedence over the file's; with neither, nothing is painted.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map)
        return;
    for (int y = 0; y < d.Height; ++y) {
        // Frame positions are relative to the canvas, and parts that stick out are skipped pixel
        // by pixel.
        const int cy = d.Top + y;
        if (cy < 0 || cy >= gif->SHeight)
            continue;
        for (int x = 0; x < d.Width; ++x) {
            const int cx = d.Left + x;
            if (cx < 0 || cx >= gif->SWidth)
                continue;
            const int idx = raster[size_t(y) * size_t(d.Width) + size_t(x)];
            if (idx == transparent || idx >= map->ColorCount)
                continue;
            const GifColorType& c = map->Colors[idx];
            canvas[size_t(cy) * size_t(gif->SWidth) + size_t(cx)] = Argb(0xFF, c.Red, c.Green, c.Blue);
        }
    }
}

// Clears to fully transparent rather than to the file's background colour, clipped to the canvas:
// left 90 and width 20 on a canvas 100 wide clear columns 90 to 99.
void ClearArea(const GifFileType* gif, const GifImageDesc& d, std::vector<uint32_t>& canvas)
{
    for (int y = d.Top < 0 ? 0 : d.Top; y < d.Top + d.Height && y < gif->SHeight; ++y)
        for (int x = d.Left < 0 ? 0 : d.Left; x < d.Left + d.Width && x < gif->SWidth; ++x)
            canvas[size_t(y) * size_t(gif->SWidth) + size_t(x)] = 0;
}

// The frame's index rows in display order (interlaced frames come in four
// passes).
bool ReadRaster(GifFileType* gif, const GifImageDesc& d, std::vector<uint8_t>& raster)
{
    raster.assign(size_t(d.Width) * size_t(d.Height), 0);
    static const int kStart[] = {0, 4, 2, 1};
    // With 10 rows the passes deliver 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9. Each
    // line is stored at its display position as it arrives.
    static const int kStep[] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int p = 0; p < passes; ++p) {
        const int start = d.Interlace ? kStart[p] : 0;
        const int step = d.Interlace ? kStep[p] : 1;
        for (int y = start; y < d.Height; y += step)
            if (DGifGetLine(gif, raster.data() + size_t(y) * size_t(d.Width), d.Width) != GIF_OK)
                return false;
    }
    return true;
}

// Reads record by record, so that each frame's size is checked before its
// rows are allocated. Frames read whole before damage are kept.
int ComposeGif(GifFileType* gif, bool bAllFrames, OxPicture& pic)
{
    std::vector<uint32_t> canvas(size_t(gif->SWidth) * size_t(gif->SHeight), 0);
    std::vector<OxPictureFrame> frames;
    std::vector<uint8_t> raster;
    uint64_t pixels = 0;
    GraphicsControlBlock gcb;
    // A control block applies to the next image only, so these defaults return after each frame;
    // otherwise a delay or transparent index would leak into the following one.
    auto resetGcb = [&gcb] {
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        gcb.DelayTime = 0;
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    };
    resetGcb();
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) {
            break;
        }
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK) {
                break;
            }
            // ext[0] is the length of the data block and the data starts behind it; a control
            // block carries 4 bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
                DGifExtensionToGCB(ext[0], ext + 1, &gcb);
            bool ok = true;
            // The remaining sub-blocks must be consumed until giflib returns null, or the next
            // record type would be read from the middle of the extension.
            while (ext && ok)
                ok = DGifGetExtensionNext(gif, &ext) == GIF_OK;
            if (!ok)
                break;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) {
            break;
        }
        const GifImageDesc d = gif->Image;
        if (d.Width <= 0 || d.Height <= 0 || TooLarge(uint64_t(d.Width), uint64_t(d.Height))) {
            break;
        }
        // A running budget over the whole file: each frame counts its stored canvas and its own
        // raster. A 100 x 100 canvas with a 50 x 50 frame adds 12500, which bounds the memory many
        // small frames can take.
        pixels += canvas.size() + uint64_t(d.Width) * uint64_t(d.Height);
        if (pixels > kOxPictureMaxPixels)
            break;
        if (!ReadRaster(gif, d, raster)) {
            break;
        }
        // Taken before painting, and only for the mode that needs it, since it copies the whole
        // canvas.
        const std::vector<uint32_t> before = gcb.DisposalMode == DISPOSE_PREVIOUS ? canvas : std::vector<uint32_t>();
        PaintFrame(gif, d, raster, gcb.TransparentColor, canvas);
        OxPictureFrame frame;
        frame.argb = canvas;
        // GIF delays count hundredths of a second, so 5 becomes 50 ms.
        frame.delayMs = uint32_t(gcb.DelayTime > 0 ? gcb.DelayTime : 0) * 10;
        frames.push_back(std::move(frame));
        // Disposal happens after the canvas was copied into the frame: it prepares the ground for
        // the next image and does not alter this one.
        if (gcb.DisposalMode == DISPOSE_BACKGROUND)
            ClearArea(gif, d, canvas);
        else if (gcb.DisposalMode == DISPOSE_PREVIOUS)
            canvas = before;
        resetGcb();
        if (!bAllFrames)
            break;
    }
    // Damage after at least one whole frame still counts as success; only a file that gave no
    // frame is an error.
    if (frames.empty())
        return kOxPictureCorrupt;
    pic.width = gif->SWidth;
    pic.height = gif->SHeight;
    pic.frames.swap(frames);
    return kOxPictureOk;
}

int DecodeGif(const uint8_t* data, size_t size, bool bAllFrames, OxPicture& pic)
{
    // giflib keeps a pointer to this cursor, so it must live until the file is closed.
    GifSource src{data, size, 0};
    int err = 0;
    GifFileType* gif = DGifOpen(&src, GifRead, &err);
    if (!gif)
        return kOxPictureCorrupt;
    // Stands unless the canvas size passes the check, which has to happen before ComposeGif
    // allocates the canvas.
    int rc = kOxPictureTooLarge;
    if (!TooLarge(uint64_t(gif->SWidth), uint64_t(gif->SHeight)))
        rc = ComposeGif(gif, bAllFrames, pic);
    DGifCloseFile(gif, &err);
    return rc;
}

}  // namespace

// The leading bytes alone choose the decoder. bAllFrames matters only for GIF, and on failure
// *pOut keeps its old content.
int OxDecodePicture(const uint8_t* data, size_t size, OxPicture* pOut, bool bAllFrames)
{
    // Four bytes at least, so the three-byte JPEG test below stays inside the data; the longer
    // signatures check the size themselves.
    if (!data || !pOut || size < 4)
        return kOxPictureUnknown;
    OxPicture pic;
    int rc = kOxPictureUnknown;
    if (size >= 8 && png_sig_cmp(const_cast<uint8_t*>(data), 0, 8) == 0)
        rc = DecodePng(data, size, pic);
    else if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        rc = DecodeJpeg(data, size, pic);
    else if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        rc = DecodeGif(data, size, bAllFrames, pic);
    if (rc == kOxPictureOk)
        *pOut = std::move(pic);
    return rc;
}
