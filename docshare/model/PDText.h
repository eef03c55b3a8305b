// Text runs as the object factory creates them.
// Until their record bodies are read here, each carries its record
// through unchanged.
#pragma once

#include "docshare/model/PDObject.h"

class CPDText : public CPDCarriedObject {
public:
    CPDText() { SetObjectType(5); }
    // Scale factors of the drawing that shows the run, set by its table.
    double m_dXFactor = 1.0;
    double m_dYFactor = 1.0;
};
