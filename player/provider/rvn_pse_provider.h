// The recording provider and the two reader libraries as the engine loads
// and calls them: the provider's object and the engine's sink for it, the
// join record, and the C entry points bound by name.
#pragma once

#include <cstdint>
#include <string>

#include "common/RvnSessionType.h"
#include "platform/trvbase/TRVString.h"

class IRVNARM;
class IMmSessionReader;

// What the user reads for the data of a session (data) type, which the
// provider and the engine share.
inline std::string RVNSessionDataName(uint32_t dwType)
{
    switch (dwType) {
    case APPSVR_PROTOCOLTYPE_CHAT:
        return "chat";
    case APPSVR_PROTOCOLTYPE_APPSHARE:
        return "application sharing";
    case APPSVR_PROTOCOLTYPE_TELEPHONY:
        return "telephone audio";
    case APPSVR_PROTOCOLTYPE_DOCSHARE:
    case APPSVR_PROTOCOLTYPE_RVN2_CACHE:
        return "shared documents";
    case APPSVR_PROTOCOLTYPE_AUDIO:
        return "voice";
    case APPSVR_PROTOCOLTYPE_VIDEO:
        return "camera video";
    case APPSVR_PROTOCOLTYPE_SECOND_VIDEO:
        return "second camera video";
    case APPSVR_PROTOCOLTYPE_RVN2_CONF:
        return "conference data";
    default:
        return "session " + std::to_string(dwType) + " data";
    }
}

// The provider's join record, filled by the engine. The provider copies
// what it keeps during the join call.
struct tagRVNSessionInfo {
    char* pszAddr = nullptr;
    uint16_t wPort = 0;
    uint8_t cEncryptType = 0;
    uint8_t* lpTicket = nullptr;
    uint32_t dwTicketLen = 0;
    uint8_t* lpRandomNum = nullptr;
    uint32_t dwRandomNumLen = 0;
    uint32_t dwSiteID = 0;
    uint32_t dwRecordID = 0;
    TRVString strReserved;
};

class IRVNProvider {
public:
    virtual uint32_t JoinRVNProvider(tagRVNSessionInfo& info, int bLocal) = 0;
    virtual uint32_t LeaveRVNProvider(uint32_t dwReason) = 0;
    virtual uint32_t SendRVNData(uint32_t dwLen, uint8_t* lpData) = 0;
    // The bytes are valid only during the call.
    virtual uint32_t DownloadRequest(uint32_t dwLen, uint8_t* lpData) = 0;
    virtual uint32_t PlayRequest(uint32_t dwLen, uint8_t* lpData) = 0;
    virtual uint32_t RVNSave(char* szFileName) = 0;
    virtual uint32_t SetRVNOpt(uint32_t dwOption, void* pValue) = 0;
    virtual uint32_t GetRVNOpt(uint32_t dwOption, void*& pValue) = 0;
    virtual ~IRVNProvider() {}
};

class IRVNProviderSink {
public:
    virtual ~IRVNProviderSink() {}
    virtual void OnRVNProviderJoin(uint32_t dwResult) = 0;
    virtual void OnRVNProviderLeave(uint32_t dwReason) = 0;
    virtual void OnReceiveRVNCommand(uint32_t dwLen, uint8_t* lpData) = 0;
    virtual void OnPlayRVNData(uint32_t dwLen, uint8_t* lpData) = 0;
    virtual void OnRVNProviderStatus(uint32_t dwStatus) = 0;
    virtual void OnRVNDownloadNotify(uint32_t dwDownloadId) = 0;
    virtual void OnRVNSave(uint32_t dwResult) = 0;
};

// A provider status beside the file layer's and the session's: the provider
// met something the user must hear of (data missing or damaged) and plays
// on; the engine takes the texts one by one with GetRVNOpt.
constexpr uint32_t RVN_PROVIDER_STATUS_PROBLEM = 3090;
// GetRVNOpt option: pValue becomes the oldest problem text not yet taken (a
// C string that stays the provider's until the next call), null when none
// is left.
constexpr uint32_t RVN_PROVIDER_OPT_PROBLEM = 5;
// GetRVNOpt option, asked while the provider hands raw data to the engine:
// pValue points at a uint32_t that becomes 1 when those data end where the
// container cuts their file short (the provider has told of the cut), so
// the record they end inside is the cut's; 0 otherwise.
constexpr uint32_t RVN_PROVIDER_OPT_CUT = 6;

// The provider's notice callback for its HTTP proxy layer, of the type the
// provider calls it with: a flag and the notice's text.
typedef void (*RVNHttpProxyNotifyFn)(int nFlag, const void* pData);

// Entry points of "libfeeder.so".
typedef uint32_t (*CreateRVNProviderFn)(IRVNProviderSink* pSink, IRVNProvider** ppProvider);
typedef void (*DestroyRVNProviderFn)(IRVNProvider* pProvider);
typedef void (*RVNTpHeartBeatFn)();
typedef void (*RVNTpCleanupFn)();
typedef uint32_t (*RVNSetHttpProxyServerAddressFn)(const char* szAddr, uint16_t wPort, uint32_t dwType);
typedef uint32_t (*RVNRegisterHttpProxyNotifactionFn)(RVNHttpProxyNotifyFn pfn);
typedef uint32_t (*RVNSetHttpProxyUsernameAndPasswordFn)(const char* szUser, const char* szPassword);
typedef uint32_t (*RVNSetBrowserTypeFn)(uint32_t dwType);

// Entry points of "librvnarm.so" and "librvnsess.so".
typedef int32_t (*CreateRVNARMInstFn)(IRVNARM** ppArm);
typedef void (*DeleteRVNARMInstFn)(IRVNARM* pArm);
typedef int32_t (*CreateMmSessionReaderFn)(IMmSessionReader** ppReader);
typedef int32_t (*DestroyMmSessionReaderFn)(IMmSessionReader** ppReader);
