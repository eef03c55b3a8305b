// Entry points of libplayerframe and the launch parameters.
#include "player/framework/rvn_pfw.h"

#include <cstring>
#include <new>

#include "platform/trvbase/TRVString.h"
#include "player/framework/pfw_mgr.h"
#include "player/framework/pfw_source_info.h"
#include "player/framework/rvn_addition_params.h"
#include "player/framework/rvn_base64.h"
#include "player/framework/rvnpfwlog.h"

namespace {

// A decimal launch item; 0 when absent, not a number or beyond max.
uint32_t Decimal(const char* lpszText, uint32_t dwMax = UINT32_MAX)
{
    uint32_t value = 0;
    // The limit is tested before the caller narrows the value: a port of 70000 gives 0 here, where
    // a plain cast would make it 4464.
    if (lpszText && TRVString(lpszText).ToULong(&value, 10) && value <= dwMax)
        return value;
    if (lpszText && *lpszText)
        RVNPFWLOG("RVN2_SetControlParams, launch item \"%s\" is not a number up to %u", lpszText, dwMax);
    return 0;
}

// Bytes given with a stated length: never more than the text holds.
uint32_t BoundedLength(const char* lpszText, uint32_t dwLen)
{
    // A stated 10 with 6 characters held gives 6, and a null text gives 0, so a reader going by
    // the length stays inside the text.
    size_t held = lpszText ? std::strlen(lpszText) : 0;
    return dwLen <= held ? dwLen : uint32_t(held);
}

// The Base64 text decoded as a C string, or null.
unsigned char* DecodeText(const char* lpszText)
{
    if (!lpszText || !*lpszText)
        return nullptr;
    unsigned char* out = nullptr;
    uint32_t outLen = 0;
    if (CRVNBase64Algorithm::Decode(reinterpret_cast<unsigned char*>(const_cast<char*>(lpszText)),
                                    uint32_t(std::strlen(lpszText)), out, outLen) != 0)
        return nullptr;
    // The caller owns the array and frees it with delete[].
    return out;
}

CRVNPfwMgrUnix* Mgr(void* handle)
{
    // The cast holds only for a handle from RVNNewInstance, which hands out this same pointer type
    // as void*.
    return static_cast<CRVNPfwMgrUnix*>(handle);
}

}  // namespace

void* RVNNewInstance(uintptr_t notify, uintptr_t data)
{
    CRVNPfwMgrUnix* mgr = new (std::nothrow) CRVNPfwMgrUnix();
    if (!mgr)
        return nullptr;
    // The container is set before OnCreate, so a notice sent while the player is being built has a
    // receiver.
    mgr->SetContainer(reinterpret_cast<OnCCNotifyContainer>(notify), reinterpret_cast<void*>(data));
    mgr->OnCreate();
    return mgr;
}

void RVNDeleteInstance(void* handle)
{
    if (!handle)
        return;
    Mgr(handle)->OnDestroy();
    delete Mgr(handle);
}

void RVNOnSetContainer(void* handle, OnCCNotifyContainer notify, void* data)
{
    if (handle)
        Mgr(handle)->SetContainer(notify, data);
}

// Turns the launch texts into a source, sets the proxies, opens the recording and then passes on
// the addition items. An unusable number becomes 0 and does not stop the launch; only a null
// handle or a failed allocation of the source ends the call early.
void RVN2_SetControlParams(void* handle, const char* lpszControlType, const char* lpszReserved0,
                           const char* lpszReserved1, const char* lpszReserved2, const char* lpszReserved3,
                           const char* lpszReserved4, const char* lpszReserved5, const char* lpszReserved6,
                           const char* lpszReserved7, const char* lpszReserved8, const char* lpszReserved9,
                           const char* lpszReserved10, const char* lpszReserved11, const char* proxy_ip,
                           const char* proxy_port, const char* proxy_ips, const char* proxy_ports,
                           const char* browser_exec, const char* homepage_url, const char* playback_url1,
                           const char* playback_url2, const char* client_build_version)
{
    if (!handle)
        return;
    CRVNPfwMgrUnix* mgr = Mgr(handle);
    int32_t runMode = int32_t(Decimal(lpszControlType));
    uint16_t port = uint16_t(Decimal(lpszReserved1, UINT16_MAX));
    uint8_t encrypt = uint8_t(Decimal(lpszReserved2, UINT8_MAX));
    uint32_t ticketLen = BoundedLength(lpszReserved3, Decimal(lpszReserved4));
    uint32_t randomLen = BoundedLength(lpszReserved5, Decimal(lpszReserved6));
    uint32_t siteID = Decimal(lpszReserved7);
    uint32_t recordID = Decimal(lpszReserved8);
    int32_t bLocal = int32_t(Decimal(lpszReserved9));
    uint32_t optionTextLen = Decimal(lpszReserved10);
    // A port counts only with its address; the 0 set otherwise makes the proxy step below skip it.
    uint16_t proxyPort = proxy_ip ? uint16_t(Decimal(proxy_port, UINT16_MAX)) : 0;
    uint16_t proxyPort2 = proxy_ips ? uint16_t(Decimal(proxy_ports, UINT16_MAX)) : 0;

    unsigned char* option = nullptr;
    uint32_t optionLen = 0;
    // BoundedLength returns less than the stated length when the text is too short. A stated 12
    // with 10 characters compares 12 with 10 and is dropped before Decode could read past the
    // text; a null text compares with 0.
    if (optionTextLen) {
        // A stated length beyond the text, or one that is no multiple of 4,
        // drops the options.
        if (optionTextLen > BoundedLength(lpszReserved11, optionTextLen) ||
            CRVNBase64Algorithm::Decode(reinterpret_cast<unsigned char*>(const_cast<char*>(lpszReserved11)),
                                        optionTextLen, option, optionLen) != 0) {
            RVNPFWLOG("RVN2_SetControlParams, option packet of %u characters dropped", optionTextLen);
            option = nullptr;
            optionLen = 0;
        }
    }
    CRVNSourceInfo* source = new (std::nothrow) CRVNSourceInfo(
        bLocal, lpszReserved0, port, encrypt, ticketLen, reinterpret_cast<const uint8_t*>(lpszReserved3), randomLen,
        reinterpret_cast<const uint8_t*>(lpszReserved5), siteID, recordID, optionLen, option);
    // Freed before the null test so that a failed allocation does not leak it. source is used
    // after this, so it must not depend on this array.
    delete[] option;
    if (!source)
        return;

    // The proxies go in before OpenURL, so they are known when opening starts.
    if (proxy_ip && proxyPort)
        mgr->SetProxyAddr(proxy_ip, proxyPort, 1);
    if (proxy_ips && proxyPort2)
        mgr->SetProxyAddr(proxy_ips, proxyPort2, 2);
    mgr->OpenURL(runMode, bLocal, source->GetSessionInfo());

    // These four items arrive as Base64, and one that is absent or cannot be decoded is passed on
    // as null. browser_exec is taken as plain text.
    unsigned char* homepage = DecodeText(homepage_url);
    unsigned char* url1 = DecodeText(playback_url1);
    unsigned char* url2 = DecodeText(playback_url2);
    unsigned char* version = DecodeText(client_build_version);
    CRVNAdditionParams params;
    params.SetPlaybackURLs(reinterpret_cast<char*>(url1), reinterpret_cast<char*>(url2));
    params.SetHomePageURLs(reinterpret_cast<char*>(homepage));
    params.SetClientBuildVersion(reinterpret_cast<char*>(version));
    params.SetBrowserExec(browser_exec);
    // AdditionInfo reads params after these arrays are gone, so params must hold its own copies of
    // the texts.
    delete[] homepage;
    delete[] url1;
    delete[] url2;
    delete[] version;
    mgr->AdditionInfo(params, TRVString(), 0);
    delete source;
}

void RVN2_SetControlParams2(void* handle, int32_t bLocal, const char* path)
{
    if (!handle)
        return;
    CRVNSourceInfo* source = new (std::nothrow) CRVNSourceInfo(bLocal, path);
    if (!source)
        return;
    // The run mode is fixed at 1 here, and source must outlive the call because the session info
    // comes from it.
    Mgr(handle)->OpenURL(1, bLocal, source->GetSessionInfo());
    delete source;
}
