// Annotation objects as the object factory creates them.
// Until their record bodies are read here, each carries its record
// through unchanged.
#pragma once

#include "docshare/model/PDObject.h"

class CPDAnnotLine : public CPDCarriedObject {
public:
    CPDAnnotLine() { SetObjectType(64); }
};

class CPDAnnotRect : public CPDCarriedObject {
public:
    CPDAnnotRect() { SetObjectType(65); }
};

class CPDAnnotEllipse : public CPDCarriedObject {
public:
    CPDAnnotEllipse() { SetObjectType(66); }
};

class CPDAnnotCheckMark : public CPDCarriedObject {
public:
    CPDAnnotCheckMark() { SetObjectType(67); }
};

class CPDAnnotXCheckMark : public CPDCarriedObject {
public:
    CPDAnnotXCheckMark() { SetObjectType(68); }
};

class CPDAnnotFreeHand : public CPDCarriedObject {
public:
    CPDAnnotFreeHand() { SetObjectType(69); }
};

class CPDAnnotHilight : public CPDCarriedObject {
public:
    CPDAnnotHilight() { SetObjectType(70); }
};

class CPDAnnotText : public CPDCarriedObject {
public:
    CPDAnnotText() { SetObjectType(71); }
};
