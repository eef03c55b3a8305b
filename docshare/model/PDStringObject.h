// String objects, font descriptors, fonts and font descriptions as the
// object factory creates them.
// Until their record bodies are read here, each carries its record
// through unchanged.
#pragma once

#include "docshare/model/PDObject.h"

class CPDFontDescriptor : public CPDCarriedObject {
public:
    CPDFontDescriptor() { SetObjectType(36); }
};

class CPDFont : public CPDCarriedObject {
public:
    CPDFont() { SetObjectType(37); }
};

class CPDFontDesc : public CPDCarriedObject {
public:
    CPDFontDesc() { SetObjectType(38); }
};

class CPDStringObject : public CPDCarriedObject {
public:
    CPDStringObject() { SetObjectType(48); }
};
