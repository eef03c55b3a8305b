// The timer primitives: the tick source, the growable buffer and the
// one-shot time-out.
#include "docshare/gdi/x11/XTimerBase.h"

#include "base/OXTick.h"
#include "base/OXTrace.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kUnit[] = "XTimerBase.cpp";

PFN_XAS_TICK g_pfnTick = nullptr;

}  // namespace

void XAsSetTickSource(PFN_XAS_TICK pfnTick)
{
    g_pfnTick = pfnTick;
}

uint32_t XAsGetTick()
{
    return g_pfnTick ? g_pfnTick() : GetTickCount();
}

CXhDynamicMemory::~CXhDynamicMemory()
{
    std::free(m_lpBuffer);
}

int32_t CXhDynamicMemory::Realloc(int32_t lSize)
{
    // No block has a negative size: the request fails and the bytes held stay.
    if (lSize < 0)
        return 0;
    if (lSize == 0) {
        std::free(m_lpBuffer);
        m_lpBuffer = nullptr;
        m_lSize = 0;
        return 0;
    }
    uint8_t* p = static_cast<uint8_t*>(std::malloc(size_t(lSize)));
    if (!p)
        return 0;
    if (m_lSize > 0 && m_lpBuffer)
        std::memcpy(p, m_lpBuffer, size_t(lSize < m_lSize ? lSize : m_lSize));
    std::free(m_lpBuffer);
    m_lpBuffer = p;
    m_lSize = lSize;
    return lSize;
}

void CXAsTimeOut::SetTimeOut(IXAsTimeOutHandler* pHandler, unsigned long dwTimeOut)
{
    OX_ASSERT(kUnit, pHandler);
    const uint32_t now = XAsGetTick();
    if (m_pHandler && !(now + uint32_t(dwTimeOut) < m_dwStartTime + m_dwTimeOut))
        return;
    m_dwStartTime = now;
    m_dwTimeOut = uint32_t(dwTimeOut);
    m_pHandler = pHandler;
}

void CXAsTimeOut::UpdateTimeOut(IXAsTimeOutHandler* pHandler, unsigned long dwTimeOut)
{
    OX_ASSERT(kUnit, pHandler);
    m_dwStartTime = XAsGetTick();
    m_dwTimeOut = uint32_t(dwTimeOut);
    m_pHandler = pHandler;
}

void CXAsTimeOut::Tick()
{
    if (!m_pHandler)
        return;
    // Across the wrap of the tick count the elapsed time is counted up to
    // 0xFFFFFFFF, so it comes out 1 ms short there.
    const uint32_t now = XAsGetTick();
    const uint32_t elapsed = now < m_dwStartTime ? now + (0xFFFFFFFFu - m_dwStartTime) : now - m_dwStartTime;
    if (elapsed <= m_dwTimeOut)
        return;
    IXAsTimeOutHandler* pHandler = m_pHandler;
    m_pHandler = nullptr;
    pHandler->TimeOutHandler(this);
}
