// Shapes (class code 81) as the object factory creates them, one class per
// kind chosen by shape type and autoshape type. Until their record bodies
// are read here, each carries its record through unchanged.
#pragma once

#include "docshare/model/PDObject.h"

// Shape types of the record's first body byte.
constexpr uint8_t PD_SHAPE_GENERAL = 0;
constexpr uint8_t PD_SHAPE_AUTOSHAPE = 1;
constexpr uint8_t PD_SHAPE_PICTURE = 13;
constexpr uint8_t PD_SHAPE_MEDIA = 16;
// Bytes of the shape core that stands before a kind's own part.
constexpr DWORD PD_SHAPE_CORE_SIZE = 24;

class CPDShape : public CPDCarriedObject {
public:
    CPDShape() { SetObjectType(PD_OBJ_SHAPE); }
};

class CPDShapeGeneral : public CPDShape {};
class CPDShapeAutoShape : public CPDShape {};
class CPDShapeAutoBoxedShape : public CPDShape {};
class CPDShapeAutoPolyline : public CPDShape {};
class CPDShapeAutoFreeform : public CPDShape {};
class CPDShapePicture : public CPDShape {};
class CPDShapeMedia : public CPDShape {};
