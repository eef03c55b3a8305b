// What the tests' applications lend their documents to draw with unless a
// test gives one its own (PDAppDouble::m_pPresentation): the renderer,
// transitions and drawers the tests set for the test program.
#pragma once

#include "docshare/model/PDPPTRender.h"

inline tagPDPresentation& PDTestPresentation()
{
    static tagPDPresentation s_presentation;
    return s_presentation;
}
