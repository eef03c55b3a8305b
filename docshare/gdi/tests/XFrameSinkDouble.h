// A frame sink for tests: the frames and notices that leave the drawing layer
// go to the test's own functions (each optional) while it is installed, and
// the sink that stood before comes back when it goes.
#pragma once

#include "docshare/gdi/x11/XFrameOutput.h"

#include <cstdint>

class CXFrameSinkDouble final : public IXFrameSink {
public:
    typedef void (*PFN_Frame)(const uint8_t* buffer, int stride, int height, int bitCount, int fullscreen);
    typedef void (*PFN_Notice)(int code, int size, uint8_t* data);

    explicit CXFrameSinkDouble(PFN_Frame pfFrame, PFN_Notice pfNotice = nullptr)
        : m_pfFrame(pfFrame), m_pfNotice(pfNotice), m_pSaved(g_pXFrameSink)
    {
        g_pXFrameSink = this;
    }
    ~CXFrameSinkDouble() { g_pXFrameSink = m_pSaved; }
    CXFrameSinkDouble(const CXFrameSinkDouble&) = delete;
    CXFrameSinkDouble& operator=(const CXFrameSinkDouble&) = delete;

    void OnFrame(const uint8_t* buffer, int stride, int height, int bitCount, int fullscreen) override
    {
        if (m_pfFrame)
            m_pfFrame(buffer, stride, height, bitCount, fullscreen);
    }
    void OnUiNotice(int code, int size, uint8_t* data) override
    {
        if (m_pfNotice)
            m_pfNotice(code, size, data);
    }
    void OnFrameHeld(int) override {}

private:
    PFN_Frame m_pfFrame;
    PFN_Notice m_pfNotice;
    IXFrameSink* m_pSaved;
};
