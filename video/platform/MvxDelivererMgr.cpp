// The guarded receiver list behind every picture producer.
#include "video/platform/MvxDelivererMgr.h"

#include <algorithm>

// Keeps a list of video receivers and hands pictures to them in registration order. The list owns
// one reference per receiver: appending takes it, removing or clearing gives it back, and
// destruction clears what is left. A delivery or enumeration works on a referenced copy, so a
// receiver that unregisters during the pass stays alive until its turn is over.
CDelivererMgr::~CDelivererMgr()
{
    ClearAll();
}

void CDelivererMgr::AppendVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lckDeliverers);
    if (!pVideoDeliverer ||
        std::find(m_listDeliverers.begin(), m_listDeliverers.end(), pVideoDeliverer) != m_listDeliverers.end())
        return;
    pVideoDeliverer->AddRef();
    m_listDeliverers.push_back(pVideoDeliverer);
}

void CDelivererMgr::RemoveVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lckDeliverers);
    DelivererList::iterator it = std::find(m_listDeliverers.begin(), m_listDeliverers.end(), pVideoDeliverer);
    if (it == m_listDeliverers.end())
        return;
    m_listDeliverers.erase(it);
    // Released after the erase, so a Release that calls back into this list no longer finds the
    // entry.
    pVideoDeliverer->Release();
}

std::vector<IMvxVideoDeliverer*> CDelivererMgr::Snapshot()
{
    std::vector<IMvxVideoDeliverer*> copy = m_listDeliverers;
    for (IMvxVideoDeliverer* d : copy)
        d->AddRef();
    return copy;
}

void CDelivererMgr::EnumVideoDeliverer(LPENUMVIDEODELIVERERCALLBACK lpCallback, void* lpContext)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lckDeliverers);
    if (!lpCallback)
        return;
    std::vector<IMvxVideoDeliverer*> list = Snapshot();
    size_t i = 0;
    for (; i < list.size(); ++i) {
        uint32_t stop = lpCallback(list[i], lpContext);
        list[i]->Release();
        // With three receivers and a stop from the second, i is 2 after the break, and the loop
        // below releases only the third.
        if (stop != 0) {
            ++i;
            break;
        }
    }
    for (; i < list.size(); ++i)
        list[i]->Release();
}

void CDelivererMgr::ClearAll()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lckDeliverers);
    DelivererList list;
    // Emptied first, so a Release that re-enters the manager sees no entries.
    list.swap(m_listDeliverers);
    for (IMvxVideoDeliverer* d : list)
        d->Release();
}

bool CDelivererMgr::HasDeliverer()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lckDeliverers);
    return !m_listDeliverers.empty();
}

void CDelivererMgr::DoDeliverImage(IMvxVideoSample* pSample)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lckDeliverers);
    std::vector<IMvxVideoDeliverer*> list = Snapshot();
    for (IMvxVideoDeliverer* d : list) {
        d->DeliverImage(pSample);
        d->Release();
    }
}
