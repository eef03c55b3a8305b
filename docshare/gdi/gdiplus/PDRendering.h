// The rendering context of drawing records as the document model sees it:
// the device context and page it was built for, handed on unchanged.
#pragma once

#include "docshare/model/PDObject.h"

class CPDDrawing;

class CPDRendering {
public:
    CPDRendering(PDGraphicContext* pGC, CPDWbPage* pPage) : m_pGC(pGC), m_pPage(pPage) {}
    virtual ~CPDRendering() = default;
    CPDRendering(const CPDRendering&) = delete;
    CPDRendering& operator=(const CPDRendering&) = delete;

    PDGraphicContext* m_pGC;
    CPDWbPage* m_pPage;
    CPDDrawing* m_pDrawing = nullptr;
};
