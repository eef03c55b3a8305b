// Drawing records and drawing-data objects as the object factory creates
// them.
// Those whose record bodies are not read here yet carry their record
// through unchanged.
#pragma once

#include "docshare/format/data/PDBitmapMatrix.h"
#include "docshare/format/data/PDBrush.h"
#include "docshare/format/data/PDPathRegion.h"
#include "docshare/format/data/PDPen.h"
#include "docshare/format/data/PDVector.h"
#include "docshare/model/PDObject.h"

class CPDVectorDraw : public CPDCarriedObject {
public:
    CPDVectorDraw() { SetObjectType(8); }
};

class CPDRegionDraw2 : public CPDCarriedObject {
public:
    CPDRegionDraw2() { SetObjectType(9); }
};

class CPDClipDraw : public CPDCarriedObject {
public:
    CPDClipDraw() { SetObjectType(10); }
};

class CPDGraphicsMode : public CPDCarriedObject {
public:
    CPDGraphicsMode() { SetObjectType(11); }
};

class CPDBitmapDraw : public CPDCarriedObject {
public:
    CPDBitmapDraw() { SetObjectType(12); }
};


