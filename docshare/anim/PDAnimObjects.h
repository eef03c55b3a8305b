// The animation engine's timeline, sequences, effects and behaviours as
// the object factory creates them.
// Until their record bodies are read here, each carries its record
// through unchanged.
#pragma once

#include "docshare/model/PDObject.h"

class CPDTimeLine : public CPDCarriedObject {
public:
    CPDTimeLine() { SetObjectType(128); }
};

class CPDSequence : public CPDCarriedObject {
public:
    CPDSequence() { SetObjectType(129); }
};

class CPDEffect : public CPDCarriedObject {
public:
    CPDEffect() { SetObjectType(130); }
};

class CPDAnimationBehavior : public CPDCarriedObject {
public:
    CPDAnimationBehavior() { SetObjectType(131); }
};

class CPDMotionEffect : public CPDCarriedObject {
public:
    CPDMotionEffect() { SetObjectType(132); }
};

class CPDColorEffect : public CPDCarriedObject {
public:
    CPDColorEffect() { SetObjectType(133); }
};

class CPDScaleEffect : public CPDCarriedObject {
public:
    CPDScaleEffect() { SetObjectType(134); }
};

class CPDRotationEffect : public CPDCarriedObject {
public:
    CPDRotationEffect() { SetObjectType(135); }
};

class CPDPropertyEffect : public CPDCarriedObject {
public:
    CPDPropertyEffect() { SetObjectType(136); }
};

class CPDCommandEffect : public CPDCarriedObject {
public:
    CPDCommandEffect() { SetObjectType(137); }
};

class CPDFilterEffect : public CPDCarriedObject {
public:
    CPDFilterEffect() { SetObjectType(138); }
};

class CPDSetEffect : public CPDCarriedObject {
public:
    CPDSetEffect() { SetObjectType(139); }
};
