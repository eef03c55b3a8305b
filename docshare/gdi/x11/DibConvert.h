// Row converters between the 15-, 16-, 24- and 32-bit pixel formats of DIBs
// and X images, reached through three tables: units in little-endian order,
// destination units byte-swapped, source units byte-swapped. An empty slot
// is a null pointer.
#pragma once

// Gives pixel converters one shared signature, so code can pick a slot by pixel formats and byte
// order and call it without knowing which routine it holds. Width and height apply to both sides,
// while each side has its own line size in bytes, because padded rows differ with pixel size:
// three pixels take 12 bytes in a DWORD-aligned 24-bit row but 8 in a 16-bit one. A caller chooses
// a table, then a slot, and must test that slot for null before calling it.
typedef void (*DibConvertFn)(int width, int height, const void* srcbits, int srclinebytes, void* dstbits,
                             int dstlinebytes);

// The slots share one type, so a table filled by position must follow this order exactly; two
// swapped entries would still compile and run the wrong conversion.
struct dib_conversions {
    DibConvertFn Convert_5x5_asis;
    DibConvertFn Convert_555_reverse;
    DibConvertFn Convert_555_to_565_asis;
    DibConvertFn Convert_555_to_565_reverse;
    DibConvertFn Convert_555_to_888_asis;
    DibConvertFn Convert_555_to_888_reverse;
    DibConvertFn Convert_555_to_0888_asis;
    DibConvertFn Convert_555_to_0888_reverse;
    DibConvertFn Convert_5x5_to_any0888;
    DibConvertFn Convert_565_reverse;
    DibConvertFn Convert_565_to_555_asis;
    DibConvertFn Convert_565_to_555_reverse;
    DibConvertFn Convert_565_to_888_asis;
    DibConvertFn Convert_565_to_888_reverse;
    DibConvertFn Convert_565_to_0888_asis;
    DibConvertFn Convert_565_to_0888_reverse;
    DibConvertFn Convert_888_asis;
    DibConvertFn Convert_888_reverse;
    DibConvertFn Convert_888_to_555_asis;
    DibConvertFn Convert_888_to_555_reverse;
    DibConvertFn Convert_888_to_565_asis;
    DibConvertFn Convert_888_to_565_reverse;
    DibConvertFn Convert_888_to_0888_asis;
    DibConvertFn Convert_888_to_0888_reverse;
    DibConvertFn Convert_rgb888_to_any0888;
    DibConvertFn Convert_bgr888_to_any0888;
    DibConvertFn Convert_0888_asis;
    DibConvertFn Convert_0888_reverse;
    DibConvertFn Convert_0888_any;
    DibConvertFn Convert_0888_to_555_asis;
    DibConvertFn Convert_0888_to_555_reverse;
    DibConvertFn Convert_0888_to_565_asis;
    DibConvertFn Convert_0888_to_565_reverse;
    DibConvertFn Convert_any0888_to_5x5;
    DibConvertFn Convert_0888_to_888_asis;
    DibConvertFn Convert_0888_to_888_reverse;
    DibConvertFn Convert_any0888_to_rgb888;
    DibConvertFn Convert_any0888_to_bgr888;
};

extern const dib_conversions dib_normal;
extern const dib_conversions dib_dst_byteswap;
extern const dib_conversions dib_src_byteswap;
