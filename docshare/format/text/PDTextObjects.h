// Text boxes, rulers and paragraphs as the object factory creates them.
// Until their record bodies are read here, each carries its record
// through unchanged.
#pragma once

#include "docshare/model/PDObject.h"

class CPDTextBox : public CPDCarriedObject {
public:
    CPDTextBox() { SetObjectType(90); }
};

class CPDRuler : public CPDCarriedObject {
public:
    CPDRuler() { SetObjectType(91); }
};

class CPDParagraph : public CPDCarriedObject {
public:
    CPDParagraph() { SetObjectType(92); }
};
