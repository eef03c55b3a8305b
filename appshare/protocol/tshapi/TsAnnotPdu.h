// The annotation PDUs (113 to 118, 121 to 127, 155): marks drawn over the
// shared desktop, carried for the owner and not interpreted. All but the
// highlight begin with pduSize, the size of their fixed record, which the
// stroke kinds also use as the offset of their points.
#pragma once

#include "appshare/protocol/tshapi/TsWire.h"

#include <cstdint>

namespace appshare {

// The font of a text annotation, handed to its callback; faceName, the face
// name's 16-bit characters (not terminated), runs on past the record's end.
struct tagTSAnnotFontAttribute {
    int16_t Ascent;
    int16_t Descent;
    int16_t Height;
    uint8_t CharSet;
    int16_t Leading;
    int16_t AveCharWidth;
    int16_t RealAveCharWidth;
    int16_t MaxCharWidth;
    uint16_t Weight;
    uint8_t Style;
    int16_t Orientation;

    uint16_t faceName[1];
};
typedef tagTSAnnotFontAttribute TSAnnotFontAttribute;

// Records that lead with pduSize set it to their fixed size when written.
template <class D>
struct TSAnnotRecord : TSRecord<D> {
    uint32_t SerializeTo(TSMemArchive& ar)
    {
        static_cast<D&>(*this).pduSize = TSRecord<D>::GetPDUSize();
        return TSRecord<D>::SerializeTo(ar);
    }
};

// Stroke kinds carry at most this many points.
constexpr uint16_t kTSMaxAnnotationPoints = 1999;

// Type 113: pointCount points follow the record.
struct TSHilightAnnotationPDU : TSRecord<TSHilightAnnotationPDU> {
    TSShareDataHeader shareDataHeader;
    uint32_t objectID;
    TSPen pen;
    uint16_t pointCount;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.objectID);
        v(s.pen);
        v(s.pointCount);
    }
};

// Types 114 and 123: pointCount points follow at offset pduSize.
template <class D>
struct TSStrokeAnnotation : TSAnnotRecord<D> {
    uint32_t pduSize;
    TSShareDataHeader shareDataHeader;
    uint32_t objectID;
    uint8_t flag;
    TSPen pen;
    uint16_t pointCount;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.pduSize);
        v(s.shareDataHeader);
        v(s.objectID);
        v(s.flag);
        v(s.pen);
        v(s.pointCount);
    }
};
struct TSFreehandAnnotationPDU : TSStrokeAnnotation<TSFreehandAnnotationPDU> {};
struct TSNewHilightAnnotationPDU : TSStrokeAnnotation<TSNewHilightAnnotationPDU> {};

// Types 115, 121 and 122: a line, a check mark or a cross.
template <class D>
struct TSLineLayoutAnnotation : TSAnnotRecord<D> {
    uint32_t pduSize;
    TSShareDataHeader shareDataHeader;
    uint32_t objectID;
    uint8_t flag;
    TSPen pen;
    int16_t startX;
    int16_t startY;
    int16_t endX;
    int16_t endY;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.pduSize);
        v(s.shareDataHeader);
        v(s.objectID);
        v(s.flag);
        v(s.pen);
        v(s.startX);
        v(s.startY);
        v(s.endX);
        v(s.endY);
    }
};
struct TSLineAnnotationPDU : TSLineLayoutAnnotation<TSLineAnnotationPDU> {};
struct TSCheckAnnotationPDU : TSLineLayoutAnnotation<TSCheckAnnotationPDU> {};
struct TSXMarkAnnotationPDU : TSLineLayoutAnnotation<TSXMarkAnnotationPDU> {};

// Types 116 and 117: an ellipse or a rectangle in its bounds.
template <class D>
struct TSBoxAnnotation : TSAnnotRecord<D> {
    uint32_t pduSize;
    TSShareDataHeader shareDataHeader;
    uint32_t objectID;
    uint8_t flag;
    TSPen pen;
    int16_t destLeft;
    int16_t destTop;
    int16_t destRight;
    int16_t destBottom;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.pduSize);
        v(s.shareDataHeader);
        v(s.objectID);
        v(s.flag);
        v(s.pen);
        v(s.destLeft);
        v(s.destTop);
        v(s.destRight);
        v(s.destBottom);
    }
};
struct TSEllipseAnnotationPDU : TSBoxAnnotation<TSEllipseAnnotationPDU> {};
struct TSRectAnnotationPDU : TSBoxAnnotation<TSRectAnnotationPDU> {};

// Type 118: the face name (numOfFontNameChars bytes) and the text
// (numOfChars bytes) follow; the font travels in its own field order.
struct TSTextAnnotationPDU : TSAnnotRecord<TSTextAnnotationPDU> {
    uint32_t pduSize;
    TSShareDataHeader shareDataHeader;
    uint32_t objectID;
    uint8_t flag;
    TSColor color;
    int16_t startX;
    int16_t startY;
    TSAnnotFontAttribute fontAttri;
    // Written 0, ignored when read.
    uint16_t reserved;
    uint16_t numOfFontNameChars;
    uint16_t numOfChars;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.pduSize);
        v(s.shareDataHeader);
        v(s.objectID);
        v(s.flag);
        v(s.color);
        v(s.startX);
        v(s.startY);
        v(s.fontAttri.Ascent);
        v(s.fontAttri.AveCharWidth);
        v(s.fontAttri.CharSet);
        v(s.fontAttri.Descent);
        v(s.fontAttri.Height);
        v(s.fontAttri.Leading);
        v(s.fontAttri.MaxCharWidth);
        v(s.fontAttri.Orientation);
        v(s.fontAttri.RealAveCharWidth);
        v(s.fontAttri.Style);
        v(s.fontAttri.Weight);
        v(s.reserved);
        v(s.numOfFontNameChars);
        v(s.numOfChars);
    }

    uint64_t GetTotalSize() const { return GetPDUSize() + uint64_t(numOfFontNameChars) + numOfChars; }
    uint32_t SerializeTo(TSMemArchive& ar)
    {
        reserved = 0;
        return TSAnnotRecord<TSTextAnnotationPDU>::SerializeTo(ar);
    }
};

// Type 124: a pointer with a label of numOfChars bytes behind the record.
struct TSPointerAnnotationPDU : TSAnnotRecord<TSPointerAnnotationPDU> {
    uint32_t pduSize;
    TSShareDataHeader shareDataHeader;
    uint8_t action;
    uint32_t pointerID;
    uint32_t param;
    TSColor color;
    int16_t posX;
    int16_t posY;
    uint8_t PointShapeID;
    uint16_t numOfChars;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.pduSize);
        v(s.shareDataHeader);
        v(s.action);
        v(s.pointerID);
        v(s.param);
        v(s.color);
        v(s.posX);
        v(s.posY);
        v(s.PointShapeID);
        v(s.numOfChars);
    }
};

// Type 125: the laser pointer's position.
struct TSLaserPointerAnnotationPDU : TSAnnotRecord<TSLaserPointerAnnotationPDU> {
    uint32_t pduSize;
    TSShareDataHeader shareDataHeader;
    uint8_t action;
    int16_t posX;
    int16_t posY;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.pduSize);
        v(s.shareDataHeader);
        v(s.action);
        v(s.posX);
        v(s.posY);
    }
};

// Type 126: deletes annotations; the same layout, unsigned.
struct TSDelAnnotationPDU : TSAnnotRecord<TSDelAnnotationPDU> {
    uint32_t pduSize;
    TSShareDataHeader shareDataHeader;
    uint8_t action;
    uint16_t posX;
    uint16_t posY;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.pduSize);
        v(s.shareDataHeader);
        v(s.action);
        v(s.posX);
        v(s.posY);
    }
};

// Type 127.
struct TSReplyAnnotationPDU : TSAnnotRecord<TSReplyAnnotationPDU> {
    uint32_t pduSize;
    TSShareDataHeader shareDataHeader;
    uint32_t nodeId;
    uint8_t objectType;
    uint32_t objectId;
    uint32_t wParam;
    uint32_t lParam;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.pduSize);
        v(s.shareDataHeader);
        v(s.nodeId);
        v(s.objectType);
        v(s.objectId);
        v(s.wParam);
        v(s.lParam);
    }
};

// Type 155: undo or redo in the share ShareID.
struct TSUndoRedoAnnotationPDU : TSAnnotRecord<TSUndoRedoAnnotationPDU> {
    uint32_t pduSize;
    TSShareDataHeader shareDataHeader;
    uint8_t action;
    uint8_t state;
    uint32_t ShareID;
    uint32_t wParam;
    uint32_t lParam;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.pduSize);
        v(s.shareDataHeader);
        v(s.action);
        v(s.state);
        v(s.ShareID);
        v(s.wParam);
        v(s.lParam);
    }
};

static_assert(TSHilightAnnotationPDU::GetPDUSize() == 15 && TSFreehandAnnotationPDU::GetPDUSize() == 20 &&
                  TSLineAnnotationPDU::GetPDUSize() == 26 && TSEllipseAnnotationPDU::GetPDUSize() == 26 &&
                  TSTextAnnotationPDU::GetPDUSize() == 46 && TSPointerAnnotationPDU::GetPDUSize() == 27 &&
                  TSLaserPointerAnnotationPDU::GetPDUSize() == 13 && TSDelAnnotationPDU::GetPDUSize() == 13 &&
                  TSReplyAnnotationPDU::GetPDUSize() == 25 && TSUndoRedoAnnotationPDU::GetPDUSize() == 22,
              "fixed sizes of the annotations");

}  // namespace appshare
