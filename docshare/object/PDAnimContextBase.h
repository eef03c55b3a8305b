// What the object layer knows of a page's animation context: the model's
// context (docshare/model/PDAnimContext.h) derives from it, so that a view
// is handed one with an animation event without the object layer knowing
// its fields; the view that plays the event casts it back.
#pragma once

#include "docshare/object/PDObject.h"

class CPDAnimContextBase : public CPDObject {
public:
    CPDAnimContextBase(const CPDAnimContextBase&) = delete;
    CPDAnimContextBase& operator=(const CPDAnimContextBase&) = delete;

protected:
    CPDAnimContextBase() = default;
};
