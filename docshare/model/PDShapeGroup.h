// Shape groups as the object factory creates them.
// Until their record bodies are read here, each carries its record
// through unchanged.
#pragma once

#include "docshare/model/PDObject.h"

class CPDShapeGroup : public CPDCarriedObject {
public:
    CPDShapeGroup() { SetObjectType(80); }
};
