// Fan-out of pictures: the receiver and provider interfaces every picture
// producer of the engine offers, and the guarded list of receivers that the
// producers inherit.
#pragma once

#include <vector>

#include "video/platform/KbUnknown.h"
#include "video/platform/MvxInterfaceIds.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxVideoSample.h"

class IMvxVideoDeliverer : public IKbUnknown
{
public:
    // The sample is lent for the call; a receiver that keeps it adds a reference.
    virtual uint32_t DeliverImage(IMvxVideoSample* pSample) = 0;

protected:
    ~IMvxVideoDeliverer() = default;
};

// Non-zero stops the enumeration.
typedef uint32_t (*LPENUMVIDEODELIVERERCALLBACK)(IMvxVideoDeliverer* pDeliverer, void* lpContext);

class IMvxVideoProvider : public IKbUnknown
{
public:
    virtual uint32_t AppendVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer) = 0;
    virtual uint32_t RemoveVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer) = 0;
    virtual uint32_t EnumVideoDeliverer(LPENUMVIDEODELIVERERCALLBACK lpCallback, void* lpContext) = 0;

protected:
    ~IMvxVideoProvider() = default;
};

// Every operation holds the list's recursive lock, deliveries included, so a
// receiver may register or remove receivers from inside DeliverImage; the
// pass in progress walks a snapshot and so stays sound.
class CDelivererMgr
{
public:
    CDelivererMgr() = default;
    virtual ~CDelivererMgr();

    CDelivererMgr(const CDelivererMgr&) = delete;
    CDelivererMgr& operator=(const CDelivererMgr&) = delete;

    // Once per deliverer, with one reference held while it is listed.
    void AppendVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer);
    void RemoveVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer);
    void EnumVideoDeliverer(LPENUMVIDEODELIVERERCALLBACK lpCallback, void* lpContext);
    void ClearAll();
    bool HasDeliverer();
    void DoDeliverImage(IMvxVideoSample* pSample);

protected:
    // The deliverers in registration order, each referenced for the caller,
    // taken under the lock; the caller releases them.
    std::vector<IMvxVideoDeliverer*> Snapshot();

    typedef std::vector<IMvxVideoDeliverer*> DelivererList;
    DelivererList m_listDeliverers;
    CMvxMutex m_lckDeliverers;
};
