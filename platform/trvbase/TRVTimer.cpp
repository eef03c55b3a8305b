// Timer of the base class library over g_timeout_add.
#include "platform/trvbase/TRVTimer.h"

#include <glib.h>

TRVTimer::~TRVTimer()
{
    Stop();
}

bool TRVTimer::Start(uint32_t dwPeriod, int bOneShot)
{
    Stop();
    if (dwPeriod == 0)
        return false;
    m_dwPeriod = dwPeriod;
    m_bOneShot = bOneShot;
    m_nSource = g_timeout_add(dwPeriod, reinterpret_cast<GSourceFunc>(&TRVTimer::OnTimeout), this);
    return m_nSource != 0;
}

void TRVTimer::Stop()
{
    if (m_nSource) {
        g_source_remove(m_nSource);
        m_nSource = 0;
    }
}

int TRVTimer::OnTimeout(void* pData)
{
    TRVTimer* self = static_cast<TRVTimer*>(pData);
    unsigned int source = self->m_nSource;
    if (self->m_bOneShot) {
        // The source ends with this call whatever Notify does.
        self->m_nSource = 0;
        self->Notify();
        return G_SOURCE_REMOVE;
    }
    self->Notify();
    // Stop removed this source, or Start replaced it with a new one; either
    // way this source must not stay (g_source_remove already marked it).
    return self->m_nSource == source ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}
