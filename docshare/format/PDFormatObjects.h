// Shape formats and settings: fill, line, shadow, 3-D, action and
// animation settings with the part objects that carry their bodies, in the
// current and early object forms.
#pragma once

#include "docshare/object/PDObject.h"
#include "docshare/object/PDResource.h"

#include <cstdint>

// ---------------------------------------------------------------- records

struct tagPDColorFill {
    tagPDColor Color;
    uint8_t Transparency;
};

struct tagPDPatternFill {
    uint8_t PatternType;
    tagPDColor ForegroundColor;
    tagPDColor BackgroundColor;
};

struct tagPDPatternFillEx {
    uint8_t PatternType;
    tagPDColor ForegroundColor;
    tagPDColor BackgroundColor;
    uint8_t Transparency;
    uint8_t bIsRotateByShape;
};

struct tagPDGradientFill {
    uint8_t GradientType;  // 1 one colour, 2 two colours, 3 preset
    uint8_t GradientStyle;
    uint8_t GradientVariants;
    union {
        struct {
            tagPDColor GradientColor;
            uint8_t GradientDegree;
        } GradientOneColor;
        struct {
            tagPDColor GradientColor1;
            tagPDColor GradientColor2;
        } GradientTwoColor;
        struct {
            uint8_t PresetGradientType;
        } GradientPreset;
    } PDGradient;
};

struct tagPDGradientFillEx {
    uint8_t GradientType;
    uint8_t GradientStyle;
    uint8_t GradientVariants;
    uint8_t PresetGradientType;
    tagPDColor StartColor;
    tagPDColor EndColor;
    uint8_t StartColorTransparency;
    uint8_t EndColorTransparency;
    uint8_t bIsRotateByShape;
    int32_t GradientCx;
    int32_t GradientCy;
    int32_t GradientAngle;
    int32_t GradientBorder;
};

struct tagPDTextureFill {
    uint32_t TextureBitmap;
};

struct tagPDTextureFillEx {
    uint32_t TextureBitmap;
    tagPDColor ForegroundColor;
    uint8_t Transparency;
    uint8_t bIsRotateByShape;
};

struct tagPDPictureFill {
    uint32_t PictureBitmap;
};

struct tagPDPictureFillEx {
    uint8_t PictureFillType;
    uint32_t PictureBitmap;
    uint8_t ColorType;
    uint8_t Brightless;
    uint8_t Contrast;
    tagPDColor TransparencyColor;
    uint8_t Transparency;
    uint8_t bIsRotateByShape_LockShape;
    int8_t Repeat;
    int32_t PictureWidth;
    int32_t PictureHeight;
    int32_t PictureRefPtX;
    int32_t PictureRefPtY;
    int8_t RectanglePoint;
    int32_t TileRepeatOffset;
    int8_t TileRepeatDirection;
};

struct tagPDHatchFill {
    int8_t HatchType;
    tagPDColor ForeColor;
    tagPDColor BgColor;
    uint8_t HatchSolid;
    int32_t Distance;
    int32_t DPDistance;
    int32_t Rotation;
};

// One gradient stop.
struct tagPDgs {
    tagPDColor Color;
    uint8_t Transparency;
    uint8_t Position;
};

// The XML gradient style whose mode is linear; every other style is a path.
constexpr uint8_t PD_XML_GRADIENT_LINEAR = 17;

struct tagPDXMLGradFill {
    uint8_t GradientType;
    uint8_t GradientStyle;
    uint8_t GradientVariants;
    uint8_t flip;
    uint8_t rotWithShape;
    tagPDRect tileRect;
    union {
        struct {
            int32_t ang;
            uint8_t scaled;
        } lin;
        struct {
            tagPDRect filltoRect;
            uint8_t pathType;
        } path;
    } gradientMode;
    uint16_t gsCount;
    tagPDgs* pGs;  // gsCount stops; those the fill format allocates are its own
};

struct tagXMLFillRect {
    int8_t l;
    int8_t r;
    int8_t t;
    int8_t b;
};

struct tagTile {
    uint8_t algn;
    uint8_t flip;
    uint8_t sx;
    uint8_t sy;
    int32_t tx;
    int32_t ty;
};

struct tagDuotone {
    tagPDColor clr1;
    tagPDColor clr2;
};

struct tagPDXMLPicFill {
    uint8_t FillType;
    uint8_t PicType;
    uint32_t PictrueID;
    tagPDColor TransparencyColor;
    uint8_t Transparency;
    int8_t Brightness;
    int8_t Contrast;
    uint8_t RotateWithShape;
    tagXMLFillRect srcRect;
    uint8_t dstFillType;  // 1 stretch, else tile
    union {
        tagXMLFillRect stretch;
        tagTile tile;
    } dstFill;
    int8_t effectType;  // 0 none, 3 threshold, 4 duotone
    union {
        tagDuotone duotone;
        uint32_t thresh;
    } BlipEffect;
    int32_t reserve0;  // kept in memory only
    int32_t reserve1;
};

struct tagPDFillFormat {
    uint8_t FillType;  // 0 no fill
    union {
        tagPDColorFill Color;
        tagPDPatternFill Pattern;
        tagPDGradientFill Gradient;
        tagPDTextureFill Texture;
        tagPDPictureFill Picture;
        tagPDHatchFill Hatch;
        tagPDGradientFillEx GradientEx;
        tagPDTextureFillEx TextureEx;
        tagPDPatternFillEx PatternEx;
        tagPDPictureFillEx PictureEx;
        tagPDXMLGradFill XMLGradFill;
        tagPDXMLPicFill XMLPicFill;
    } PDFillElement;
};
typedef tagPDFillFormat PDFillFormat;

// Fill types that have a fill object.
enum : uint8_t {
    PD_FILL_NONE = 0,
    PD_FILL_COLOR = 1,
    PD_FILL_PATTERN = 2,
    PD_FILL_GRADIENT = 3,
    PD_FILL_TEXTURE = 4,
    PD_FILL_PICTURE = 6,
    PD_FILL_HATCH = 7,
    PD_FILL_GRADIENT_EX = 9,
    PD_FILL_TEXTURE_EX = 10,
    PD_FILL_PATTERN_EX = 11,
    PD_FILL_PICTURE_EX = 12,
    PD_FILL_XML_GRADIENT = 13,
    PD_FILL_XML_PICTURE = 14,
};

struct tagPDStrokeLineFormat {
    uint8_t FillStyle;       // 0 no line, 1 colour, 2 pattern
    uint8_t LineDashStyle;   // 9: the dash part gives the dash
    uint8_t LineStyle;       // 6: the extended arrowhead part gives the heads
    uint16_t LineWeight;
    union {
        tagPDPatternFill FillPattern;
        tagPDColorFill FillColor;
    } PDLineFillPattern;
    uint8_t LineArrowhead;
    uint16_t LineJoinStyle;
    uint16_t LineCapStyle;
};
typedef tagPDStrokeLineFormat PDStrokeLineFormat;

constexpr uint8_t PD_LINE_DASH_CUSTOM = 9;
constexpr uint8_t PD_LINE_STYLE_ARROWHEAD_EX = 6;

struct tagPDLineArrowhead {
    uint8_t BeginArrowheadStyle;
    uint8_t BeginArrowheadLength;
    uint8_t BeginArrowheadWidth;
    uint8_t EndArrowheadStyle;
    uint8_t EndArrowheadLength;
    uint8_t EndArrowheadWidth;
};

struct tagPDLineArrowheadEx {
    uint8_t BeginStyle;
    uint32_t BeginWidth;
    uint8_t BeginCenter;
    uint8_t EndStyle;
    uint32_t EndWidth;
    uint8_t EndCenter;
};

struct tagPDLineDash {
    uint8_t Type;
    int32_t Dots1;
    int32_t DotsLength1;
    int32_t Dots2;
    int32_t DotsLength2;
    int32_t Distance;
};

struct tagPDShadowFormatXML {
    uint16_t ExtLength;
    uint8_t valid;
    uint8_t shadowType;
    uint8_t algn;
    uint8_t blurRad;
    int16_t dist;
    int16_t dir;
    int16_t sx;
    int16_t sy;
    int16_t kx;
    int16_t ky;
    uint8_t rotWithShape;
    tagPDColor shadowColor;
    uint8_t transparency;
    uint32_t reserver1;
    uint32_t reserver2;
    uint32_t reserver3;
};

struct tagPDShadowFormat {
    uint8_t ShadowType;
    uint8_t Transparency;
    uint8_t Obscured;
    tagPDColor ShadowColor;
    int16_t OffsetShadowX;
    int16_t OffsetShadowY;
    tagPDShadowFormatXML XMLShadow;
};
typedef tagPDShadowFormat PDShadowFormat;

struct tagPDThreeDFormat {
    uint8_t ThreeDType;
    uint32_t Depth;
    int16_t RotationX;
    int16_t RotationY;
    uint8_t LightingDirection;
    uint8_t LightingSoftness;
    uint8_t Material;
    uint8_t ExtrusionColorType;
    uint8_t ExtrusionDirection;
    tagPDColor ExtrusionColor;
    uint8_t Perspective;
};
typedef tagPDThreeDFormat PDThreeDFormat;

// The sound of an action or animation (CPDSoundEffect reads and writes it).
typedef tagPDSoundEffect tagSoundEffect;

struct tagPDActionSetting {
    uint8_t ActionType;  // 255: not set
    uint32_t HyperLinkURL;
    uint8_t extraAction;  // bit 1: highlight when clicked
    uint32_t Param;
    uint32_t Reserved;
    tagSoundEffect SoundEffect;
};

struct tagPDActionSettings {
    tagPDActionSetting ActionForMouseClick;
    tagPDActionSetting ActionForMouseOver;
};

struct tagPDTextAnimation {
    uint8_t TextLevelEffect;       // 16 all at once, 1..5 by outline level
    uint8_t TextUnitEffect;        // 0 paragraphs, 1 words, 2 letters
    uint8_t AnimateTextInReverse;
    uint8_t AnimateBackground;
};

struct tagPDChartAnimation {
    uint8_t ChartUnitEffect;
    uint8_t AnimateGrid;
};

struct tagPDAnimationSettings {
    uint32_t AnimationOrder;
    uint8_t AdvanceMode;  // 2: starts by time
    uint32_t AdvanceTime;
    uint16_t EntryEffect;
    tagSoundEffect SoundEffect;
    uint8_t PlaySettingsFlag;
    uint8_t AfterEffect;  // 1: hides itself once animated
    tagPDColor DimColor;
    union {
        tagPDTextAnimation TextEffect;
        tagPDChartAnimation ChartAnimation;
    } AdditionalAnimation;
};
typedef tagPDAnimationSettings PDAnimationSettings;

// ---------------------------------------------------------------- helpers

// A body being read: reads stop at its end, and a field that would pass it
// marks the body bad instead of taking foreign bytes.
class PDBodyIn {
public:
    PDBodyIn(CPDArchive& ar, int64_t nEnd);
    template <typename T>
    PDBodyIn& operator>>(T& v)
    {
        if (Room(sizeof(T)))
            m_ar >> v;
        return *this;
    }
    PDBodyIn& operator>>(tagPDColor& c) { return *this >> c.red >> c.green >> c.blue; }
    // Whether n more bytes lie in the body; false marks the body bad.
    bool Room(int64_t n);
    bool AtEnd() { return m_ar.Tell() >= m_nEnd; }
    bool Ok() const { return m_bOk; }
    void Fail() { m_bOk = false; }
    CPDArchive& Archive() { return m_ar; }
    int64_t End() const { return m_nEnd; }

private:
    CPDArchive& m_ar;
    int64_t m_nEnd;
    bool m_bOk = true;
};

// Body fields of the shape formats, little-endian, field by field.
namespace pdformat {
void WriteColor(CPDArchive& ar, const tagPDColor& c);
// An embedded record in the current form: given the owner's document when
// it has none, then written as a complete object.
bool WriteEmbedded(CPDIDObject& oPart, CPDDoc* pDoc, CPDArchive& ar);
// Reads an embedded record in the current form; it must end inside the body.
bool ReadEmbedded(CPDIDObject& oPart, CPDDoc* pDoc, PDBodyIn& in);
// The early header of a record, its object size checked against the
// archive; the end of the record, or -1 when the header is bad.
int64_t ReadEarlyHeader(CPDObjectHeader& oHeader, CPDArchive& ar);
}  // namespace pdformat

// A part object: type 0, id 0, a reader and writer of one of its owner's
// records. The current body is a header with a 1-byte size field (or the
// width the part asks) and the fields; the early body is the fields alone.
class CPDFormatPart : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDFormatPart() = default;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;
    // The early body inside its owner's body.
    bool ReadEarly(PDBodyIn& in)
    {
        ReadCore(in);
        return in.Ok();
    }
    virtual void WriteCore(CPDArchive& ar) = 0;
    virtual void ReadCore(PDBodyIn& in) = 0;

protected:
    virtual uint8_t HeaderSizeWidth() const { return 1; }
};

// ---------------------------------------------------------------- fill

class CPDFillFormat;

// The fill object of one fill type: it reads and writes one member of its
// fill format's record.
class CPDFill : public CPDFormatPart {
public:
    explicit CPDFill(CPDFillFormat& oFormat) : m_oFillFormat(oFormat) {}

protected:
    tagPDFillFormat& Rec();
    CPDFillFormat& m_oFillFormat;
};

class CPDFillFormat : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDFillFormat();
    ~CPDFillFormat() override;

    tagPDFillFormat& GetPDFillFormatStru() { return m_struPDFillFormat; }
    // Copies the record; an XML gradient's stops are copied, never shared.
    void SetPDFillFormatStru(const tagPDFillFormat& rec);
    CPDFillFormat* Clone();
    // Replaces the fill object by the one of the type; null (and none held)
    // for a type without one.
    CPDFill* CreateFillObject(uint8_t nType);
    CPDFill* GetFillObject() const { return m_pFill; }

    DWORD GetSerializeSize() override { return 68; }
    bool Compare(CPDObject* pObject) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

    // Frees the XML gradient stops this format owns.
    void FreeStops();
    // Owns the stops and puts them in the record (none when null).
    void AdoptStops(tagPDgs* pStops, uint16_t nCount);

private:
    CPDFill* FillForWrite();
    void SetFillType(uint8_t nType);

    CPDFill* m_pFill = nullptr;
    uint8_t m_nFillKind = 0;
    tagPDgs* m_pStops = nullptr;
    tagPDFillFormat m_struPDFillFormat = {};
};

// ---------------------------------------------------------------- line

class CPDLineArrowhead : public CPDFormatPart {
public:
    DWORD GetSerializeSize() override { return 18; }
    bool operator==(const CPDLineArrowhead& o) const;
    tagPDLineArrowhead m_struArrowHead = {};

    void WriteCore(CPDArchive& ar) override;
    void ReadCore(PDBodyIn& in) override;
};

class CPDLineArrowheadEx : public CPDFormatPart {
public:
    DWORD GetSerializeSize() override { return 24; }
    bool operator==(const CPDLineArrowheadEx& o) const;
    tagPDLineArrowheadEx m_struArrowHeadEx = {};

    void WriteCore(CPDArchive& ar) override;
    void ReadCore(PDBodyIn& in) override;
};

class CPDLineDash : public CPDFormatPart {
public:
    DWORD GetSerializeSize() override { return 33; }
    bool operator==(const CPDLineDash& o) const;
    tagPDLineDash m_struLineDash = {};

    void WriteCore(CPDArchive& ar) override;
    void ReadCore(PDBodyIn& in) override;
};

class CPDStrokeLineFormat : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDStrokeLineFormat();
    ~CPDStrokeLineFormat() override;

    tagPDStrokeLineFormat& GetPDStrokeLineFormatStru() { return m_struPDStrokeLineFormat; }
    void SetPDStrokeLineFormatStru(const tagPDStrokeLineFormat& rec) { m_struPDStrokeLineFormat = rec; }
    tagPDLineArrowhead* GetLineArrowhead() { return m_pLineArrowhead ? &m_pLineArrowhead->m_struArrowHead : nullptr; }
    tagPDLineArrowheadEx* GetLineArrowheadEx()
    {
        return m_pLineArrowheadEx ? &m_pLineArrowheadEx->m_struArrowHeadEx : nullptr;
    }
    tagPDLineDash* GetLineDash() { return m_pLineDash ? &m_pLineDash->m_struLineDash : nullptr; }
    void SetLineArrowhead(const tagPDLineArrowhead& rec);
    void SetLineArrowhead(const tagPDLineArrowheadEx& rec);
    void SetLineDash(const tagPDLineDash& rec);
    CPDStrokeLineFormat* Clone();

    DWORD GetSerializeSize() override;
    bool IntializeIDObject(CPDDoc& oDoc) override;
    bool Compare(CPDObject* pObject) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

private:
    void WriteHead(CPDArchive& ar);
    void ReadHead(PDBodyIn& in);
    // The arrowhead part the style selects, and the dash part, for writing:
    // null when not held.
    CPDFormatPart* HeadPart();
    CPDFormatPart* NewHeadPart();
    CPDFormatPart* NewDashPart();
    // The flags of the parts the record announces but that are not held
    // are cleared before writing.
    void ClearUnheldFlags();

    tagPDStrokeLineFormat m_struPDStrokeLineFormat = {};
    CPDLineArrowhead* m_pLineArrowhead = nullptr;
    CPDLineArrowheadEx* m_pLineArrowheadEx = nullptr;
    CPDLineDash* m_pLineDash = nullptr;
};

// ---------------------------------------------------------------- shadow, 3-D

class CPDShadowFormat : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDShadowFormat() { SetObjectType(86); }

    tagPDShadowFormat& GetShadowFormatStru() { return m_struPDShadowFormat; }
    void SetShadowFormatStru(const tagPDShadowFormat& rec) { m_struPDShadowFormat = rec; }
    CPDShadowFormat* Clone();

    DWORD GetSerializeSize() override { return 60; }
    bool Compare(CPDObject* pObject) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

    tagPDShadowFormat m_struPDShadowFormat = {};

private:
    void WriteBase(CPDArchive& ar);
    bool m_bExtendedRead = false;
    void ReadBase(PDBodyIn& in);
};

class CPDThreeDFormat : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDThreeDFormat() { SetObjectType(87); }

    tagPDThreeDFormat& GetPDThreeDFormatStru() { return m_struPDThreeDFormat; }
    void SetPDThreeDFormatStru(const tagPDThreeDFormat& rec) { m_struPDThreeDFormat = rec; }
    CPDThreeDFormat* Clone();

    DWORD GetSerializeSize() override { return 36; }
    bool Compare(CPDObject* pObject) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

    tagPDThreeDFormat m_struPDThreeDFormat = {};

private:
    void WriteBody(CPDArchive& ar);
    void ReadBody(PDBodyIn& in);
};

// ---------------------------------------------------------------- settings

class CPDActionSetting : public CPDFormatPart {
public:
    CPDActionSetting() : m_oSoundEffect(m_struActionSetting.SoundEffect) {}
    bool IntializeIDObject(CPDDoc& oDoc) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool operator==(const CPDActionSetting& o) const;

    tagPDActionSetting m_struActionSetting = {};
    CPDSoundEffect m_oSoundEffect;

    // The 14 leading bytes, then (early form only) the sound's 5 bytes.
    void WriteCore(CPDArchive& ar) override;
    void ReadCore(PDBodyIn& in) override;

private:
    void WriteFields(CPDArchive& ar);
    void ReadFields(PDBodyIn& in);
};

class CPDActionSettings : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDActionSettings() { SetObjectType(84); }

    void SetPDActionSettingsStru(const tagPDActionSettings& rec);
    DWORD GetSerializeSize() override { return 68; }
    bool IntializeIDObject(CPDDoc& oDoc) override;
    bool Compare(CPDObject* pObject) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

    CPDActionSetting m_oMouseClickAction;
    CPDActionSetting m_oMouseOverAction;
};

class CPDAnimationSettings;

// The additional animation of animation settings: reads and writes the
// owner's AdditionalAnimation.
class CPDAnimationSetting : public CPDFormatPart {
public:
    explicit CPDAnimationSetting(CPDAnimationSettings& oOwner) : m_oAnimationSeetings(oOwner) {}
    // The bytes of the body from the archive; false when it ends before them.
    bool ReadCoreData_Early(CPDArchive& ar)
    {
        PDBodyIn in(ar, static_cast<int64_t>(ar.GetArchiveSize()));
        return ReadEarly(in);
    }

protected:
    CPDAnimationSettings& m_oAnimationSeetings;
};

class CPDTextAnimation : public CPDAnimationSetting {
public:
    explicit CPDTextAnimation(CPDAnimationSettings& oOwner) : CPDAnimationSetting(oOwner) {}
    void WriteCoreData_Early(CPDArchive& ar);

    void WriteCore(CPDArchive& ar) override { WriteCoreData_Early(ar); }
    void ReadCore(PDBodyIn& in) override;
};

class CPDCharAnimation : public CPDAnimationSetting {
public:
    explicit CPDCharAnimation(CPDAnimationSettings& oOwner) : CPDAnimationSetting(oOwner) {}
    void WriteCoreData_Early(CPDArchive& ar);

    void WriteCore(CPDArchive& ar) override { WriteCoreData_Early(ar); }
    void ReadCore(PDBodyIn& in) override;
};

class CPDAnimationSettings : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDAnimationSettings() : m_oSoundEffect(m_struPDAnimationSettings.SoundEffect) { SetObjectType(85); }
    ~CPDAnimationSettings() override;

    tagPDAnimationSettings& GetPDAnimationSettingsStru() { return m_struPDAnimationSettings; }
    // Copies the record and holds a new text animation object.
    void SetPDAnimationSettingsStru(const tagPDAnimationSettings& rec);
    CPDAnimationSetting* GetAnimationSetting() const { return m_pAnimationSeting; }

    DWORD GetSerializeSize() override { return 48; }
    bool IntializeIDObject(CPDDoc& oDoc) override;
    bool Compare(CPDObject* pObject) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;

    tagPDAnimationSettings m_struPDAnimationSettings = {};
    CPDSoundEffect m_oSoundEffect;

private:
    CPDTextAnimation* NewTextAnimation();
    void WriteLead(CPDArchive& ar);
    void ReadLead(PDBodyIn& in);
    void WriteTail(CPDArchive& ar);
    void ReadTail(PDBodyIn& in);

    CPDAnimationSetting* m_pAnimationSeting = nullptr;
};
