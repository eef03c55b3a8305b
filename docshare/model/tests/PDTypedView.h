// A bare view of one type for the model's and the engine's tests: the
// documents find it by its type and tell it nothing it keeps.
#pragma once

#include "docshare/object/PDView.h"

class PDTypedView : public CPDView {
public:
    explicit PDTypedView(int nType) : CPDView(nullptr) { m_nViewType = nType; }
};
