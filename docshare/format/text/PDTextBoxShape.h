// What a text box asks of the shape it belongs to and of that shape's group:
// the group's text animation word and step counters, its animation state,
// and the shape's rotation, centroid and shadow. The text box takes the
// shape's implementation of this as its shape is set.
#pragma once

#include "docshare/format/PDFormatObjects.h"

class IPDTextBoxShape {
public:
    virtual ~IPDTextBoxShape() = default;

    // Whether the shape belongs to a group; every question below is about
    // that group and has no meaning without it.
    virtual bool HasShapeGroup() = 0;
    virtual bool HasAnimationSettings() = 0;
    virtual tagPDTextAnimation GetPDTextAnimation() = 0;
    virtual uint8_t GetAfterEffect() = 0;
    // Both counted from 1 once a step has begun; 0 before.
    virtual DWORD GetCurrentAnimatingStep() = 0;
    virtual DWORD GetCurrentAnimatingChildStep() = 0;
    virtual bool IsAnimating() = 0;
    virtual bool IsAnimatingOver() = 0;
    virtual bool HasTextBoxAnimation() = 0;
    virtual bool HasCompletedAllAnimatingSteps() = 0;
    virtual bool IsAnimationTriggedByTimer() = 0;

    // A fill or an outline of the shape is drawn.
    virtual bool IsVisibleFrame() = 0;
    // Tenths of a degree.
    virtual int32_t GetShapeRotation() = 0;
    virtual tagPDPoint GetShapeCentroid() = 0;
    // The shape's position and size as a rectangle, twips.
    virtual tagPDRect GetShapeRect() = 0;
    // Null when the shape has no shadow format.
    virtual const tagPDShadowFormat* GetShadowFormat() = 0;
};
