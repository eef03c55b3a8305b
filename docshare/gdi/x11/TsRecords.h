// The small colour, point, rectangle and brush records that the GDI core
// draws with and the sharing protocol carries, kept free of X so that code
// without a display can use them. Each tells its wire size (GetPDUSize),
// reads itself from its little-endian wire form (SerializeFrom, from bytes
// the caller checked; it returns the record) and appends itself to the
// sharing engine's write archive (SerializeTo; it answers the archive's
// byte count afterwards). The sharing engine's wire layer defines the two.
#pragma once

#include <cstdint>

// Colour of the X layer: c1 red, c2 green, c3 blue.
struct tagTSColor {
    uint8_t c1;
    uint8_t c2;
    uint8_t c3;

    tagTSColor& SerializeFrom(const uint8_t* lpData);
    template <class Archive>
    uint32_t SerializeTo(Archive& ar) const;
    static constexpr uint32_t GetPDUSize() { return 3; }
};
typedef tagTSColor TSColor;

// Colour-table entry of DIBs and brushes, red first.
struct tagTSColorRGB {
    uint8_t red;
    uint8_t green;
    uint8_t blue;

    tagTSColorRGB& SerializeFrom(const uint8_t* lpData);
    template <class Archive>
    uint32_t SerializeTo(Archive& ar) const;
    static constexpr uint32_t GetPDUSize() { return 3; }
};
typedef tagTSColorRGB TSColorRGB;

// 16-bit point and rectangle of the X layer (X coordinates are 16 bits).
struct tagTSPoint16 {
    int16_t x;
    int16_t y;

    tagTSPoint16& SerializeFrom(const uint8_t* lpData);
    template <class Archive>
    uint32_t SerializeTo(Archive& ar) const;
    static constexpr uint32_t GetPDUSize() { return 4; }
};
typedef tagTSPoint16 TSPoint16;

struct tagTSRect16 {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;

    tagTSRect16& SerializeFrom(const uint8_t* lpData);
    template <class Archive>
    uint32_t SerializeTo(Archive& ar) const;
    static constexpr uint32_t GetPDUSize() { return 8; }
};
typedef tagTSRect16 TSRect16;

struct tagTSBrush {
    uint8_t originX;
    uint8_t originY;
    uint8_t style;
    uint8_t hatch;
    tagTSColorRGB color;
    // The 8 rows of an 8 x 8 pattern, as they stand.
    uint8_t pattern[8];

    tagTSBrush& SerializeFrom(const uint8_t* lpData);
    template <class Archive>
    uint32_t SerializeTo(Archive& ar) const;
    static constexpr uint32_t GetPDUSize() { return 15; }
};
typedef tagTSBrush TSBrush;
