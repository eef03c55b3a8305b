// The object factory of the document model: a new, empty object of the
// class a record's class code names, bound to the document. The caller owns
// what it gets.
#pragma once

#include "docshare/object/PDObject.h"

#include <cstdint>

class CPDDocument;
class CPDWbPage;

class CPDObjectFactory {
public:
    static CPDIDObject* CreateIDObject(CPDDocument& oDoc, uint16_t nObjectType, uint8_t nShapeType,
                                       uint8_t nAutoShapeType, CPDWbPage* pPage);
    // The object for the record at the position, which is left at the
    // record's first byte; null for the codes without an object.
    static CPDIDObject* CreateObject(CPDArchive& arFile, CPDDocument& oDoc, uint8_t nReadPolicy, CPDWbPage* pPage);
    static CPDIDObject* CreateShapeObject(uint8_t nShapeType, uint8_t nAutoSHapeType);
    static CPDIDObject* CreatePptxShapeObject(uint8_t nShapeType, uint8_t nAutoSHapeType);
    // Classes of higher layers (the animation engine's) come from the makers
    // the document's application lends (IPDApp::GetObjectMakers), or the
    // module's application for a document without one; a code without a
    // class or maker stays a placeholder that carries its record.
    // The older factory: one-byte codes without a document; null for every
    // code it does not know (no placeholder).
    static CPDObject* CreateObject(uint8_t ObjectType, uint8_t ShapeType, uint8_t AutoShapeType);
};
