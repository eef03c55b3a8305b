// Fan-out of pictures: the receiver and provider interfaces every picture
// producer of the engine offers, and the guarded list of receivers that the
// producers inherit.
#pragma once

#include <vector>

#include "video/platform/KbUnknown.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxVideoSample.h"

// 131D8D30-10D6-459F-A956-9BF682932B08
inline constexpr KBIID MVXIID_IMvxVideoDeliverer =
    {0x131D8D30, 0x10D6, 0x459F, {0xA9, 0x56, 0x9B, 0xF6, 0x82, 0x93, 0x2B, 0x08}};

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

// C89B50BF-76BC-4C04-8EB8-25B7D198A796
inline constexpr KBIID MVXIID_IMvxVideoProvider =
    {0xC89B50BF, 0x76BC, 0x4C04, {0x8E, 0xB8, 0x25, 0xB7, 0xD1, 0x98, 0xA7, 0x96}};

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
