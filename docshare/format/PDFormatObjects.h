// Shape formats and settings as the object factory creates them.
// Until their record bodies are read here, each carries its record
// through unchanged.
#pragma once

#include "docshare/model/PDObject.h"

class CPDFillFormat : public CPDCarriedObject {
public:
    CPDFillFormat() { SetObjectType(82); }
};

class CPDStrokeLineFormat : public CPDCarriedObject {
public:
    CPDStrokeLineFormat() { SetObjectType(83); }
};

class CPDActionSettings : public CPDCarriedObject {
public:
    CPDActionSettings() { SetObjectType(84); }
};

class CPDAnimationSettings : public CPDCarriedObject {
public:
    CPDAnimationSettings() { SetObjectType(85); }
};

class CPDShadowFormat : public CPDCarriedObject {
public:
    CPDShadowFormat() { SetObjectType(86); }
};

class CPDThreeDFormat : public CPDCarriedObject {
public:
    CPDThreeDFormat() { SetObjectType(87); }
};
