// The document's zoom context: the part of the document object that the
// drawing layer reads on every twip conversion (zoom factor and view origin).
#pragma once

#include <cstdint>

class CDvZoomContext {
public:
    int32_t m_nOrgX = 0;
    int32_t m_nOrgY = 0;
    double m_zoomFactor = 1.0;
    int32_t m_lFitToWindow = -1;
};

class CDvApp;

class CPDDocument {
public:
    explicit CPDDocument(CDvApp* = nullptr) {}

    double GetDocZoomFactor() const { return m_ZoomContext.m_zoomFactor; }
    // Negative factors are ignored; the zoom stays within 0.25 ... 4.0.
    void SetDocZoomFactor(double factor)
    {
        if (factor < 0)
            return;
        m_ZoomContext.m_zoomFactor = factor < 0.25 ? 0.25 : (factor > 4.0 ? 4.0 : factor);
    }

    CDvZoomContext m_ZoomContext;
};
