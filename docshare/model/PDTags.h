// Tags and tool tips as the object factory creates them.
// Until their record bodies are read here, each carries its record
// through unchanged.
#pragma once

#include "docshare/model/PDObject.h"

class CPDTags : public CPDCarriedObject {
public:
    CPDTags() { SetObjectType(98); }
};
