// What the animation engine, which lies above the document model, makes for
// it: the objects of its class codes and the timeline of a shape effect's
// player. A document's application lends it (IPDApp::GetObjectMakers);
// without one those codes stay placeholders and the effects play no frames.
#pragma once

#include <cstdint>

class CPDIDObject;
class IPDEffectTimeLine;

class IPDObjectMakers {
public:
    // A new, empty object of the class code, owned by the caller; null for a
    // code that is not the engine's.
    virtual CPDIDObject* MakeObject(uint16_t nObjectType) = 0;
    // A timeline for a new effect player, owned by the caller; null when
    // none can be had.
    virtual IPDEffectTimeLine* MakeEffectTimeLine() = 0;

protected:
    ~IPDObjectMakers() = default;
};
