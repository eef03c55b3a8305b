// The part of a shape the animation engine animates, as the text model's
// animated parts name it.
#pragma once

#include <cstdint>

// A whole group (-1), a whole text box (-3), or a paragraph and, with a
// character index of 0 or more, a unit.
struct tagPDAnimObject {
    void* pShapeGroup;
    int32_t nParagraphIndex;
    int32_t nTextUnitIndex;
    int32_t nCharIndexFrom;
    int32_t nCharIndexTo;
};
typedef tagPDAnimObject PDAnimObject;
