// Start, end and cache reset of an engine record.
#include "appshare/protocol/tshapi/TsAsce.h"

#include <cstdarg>
#include <cstring>

namespace appshare {

namespace {

// Longer names are cut to this many characters.
constexpr size_t kUserNameKept = 65;

void StoreUserName(LPTsAsce pAsce, const char* userName)
{
    std::memset(pAsce->g_userName, 0, sizeof(pAsce->g_userName));
    if (userName)
        std::memcpy(pAsce->g_userName, userName, strnlen(userName, kUserNameKept));
}

void AttachBuffers(LPTsAsce pAsce, uint8_t* lpDataBuffer, uint32_t dataBufferSize, uint8_t* lpDataBufferP0,
                   uint32_t dataBufferSizeP0, uint8_t* lpDataBufferP1, uint32_t dataBufferSizeP1,
                   uint8_t* lpDataBufferEx, uint32_t dataBufferSizeEx)
{
    pAsce->g_commBuffer = lpDataBuffer;
    pAsce->g_commBufferSize = dataBufferSize;
    pAsce->g_commDataSize = 0;
    pAsce->g_commPacketPointer = nullptr;
    pAsce->g_commBufferP0 = lpDataBufferP0;
    pAsce->g_commBufferSizeP0 = dataBufferSizeP0;
    pAsce->g_commDataSizeP0 = 0;
    pAsce->g_commPacketPointerP0 = nullptr;
    pAsce->g_commBufferP1 = lpDataBufferP1;
    pAsce->g_commBufferSizeP1 = dataBufferSizeP1;
    pAsce->g_commDataSizeP1 = 0;
    pAsce->g_commPacketPointerP1 = nullptr;
    pAsce->g_commBufferEx = lpDataBufferEx;
    pAsce->g_commBufferSizeEx = dataBufferSizeEx;
    pAsce->g_commDataSizeEx = 0;
    pAsce->g_commLastSendSizeEx = 0;
    pAsce->g_commPacketPointerEx = nullptr;
    pAsce->g_bOnSendingData = 0;
    pAsce->g_bOnSendingDataP0 = 0;
    pAsce->g_bOnSendingDataP1 = 0;
    pAsce->g_bOnSendingDataEx = 0;
}

}  // namespace

int32_t TShareInitialize(LPTsAsce pAsce, const tagTShareRegistration* pRegInfo, uint8_t* lpDataBuffer,
                         uint32_t dataBufferSize, uint8_t* lpDataBufferP0, uint32_t dataBufferSizeP0,
                         uint8_t* lpDataBufferP1, uint32_t dataBufferSizeP1, uint8_t* lpDataBufferEx,
                         uint32_t dataBufferSizeEx, uint32_t shareID, uint8_t userIdentify, const char* userName)
{
    TSTestLittleEndian();
    pAsce->g_pfnRegCallBack = pRegInfo ? *pRegInfo : tagTShareRegistration{};
    StoreUserName(pAsce, userName);
    pAsce->g_userIdentify = userIdentify;
    AttachBuffers(pAsce, lpDataBuffer, dataBufferSize, lpDataBufferP0, dataBufferSizeP0, lpDataBufferP1,
                  dataBufferSizeP1, lpDataBufferEx, dataBufferSizeEx);
    pAsce->g_localASCEInfo.shareID = shareID;
    TShInitASCEInfo(&pAsce->g_localASCEInfo);
    pAsce->g_remoteASCEInfo = tagTShASCEInfo{};
    TShInitASCEInfo(&pAsce->g_remoteASCEInfo);
    pAsce->g_pictureQuality = 0;
    CacheClearAll(&pAsce->g_localASCEInfo.unifiedCache);
    CacheClearAll(&pAsce->g_remoteASCEInfo.unifiedCache);
    g_GlobalCtrl.Initialize();
    pAsce->g_rcvState.Initialize();
    return 0;
}

int32_t TShareFinalize(LPTsAsce pAsce)
{
    TShFinalASCEInfo(&pAsce->g_localASCEInfo);
    TShFinalASCEInfo(&pAsce->g_remoteASCEInfo);
    pAsce->g_remoteASCEInfo = tagTShASCEInfo{};
    g_GlobalCtrl.Initialize();
    pAsce->g_rcvState.Initialize();
    AttachBuffers(pAsce, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    return 0;
}

int32_t TShareClearLocalCache(LPTsAsce pAsce)
{
    TShReInitASCEInfo(&pAsce->g_remoteASCEInfo);
    TShReInitASCEInfo(&pAsce->g_localASCEInfo);
    return 0;
}

uint32_t TSAPI_GetShareID(LPTsAsce pAsce)
{
    return pAsce->g_localASCEInfo.shareID;
}

tagTShASCEInfo* TShGetRemoteASCEInfo(LPTsAsce pAsce, uint32_t)
{
    return pAsce->g_remoteASCEInfo.shareID ? &pAsce->g_remoteASCEInfo : nullptr;
}

void TShDebugTrace(const tagTsAsce* pAsce, const char* lpszFormat, ...)
{
    if (!pAsce || !TShEngineOwner().HasTrace())
        return;
    va_list args;
    va_start(args, lpszFormat);
    TShEngineOwner().TraceV(lpszFormat, args);
    va_end(args);
}

namespace {

constexpr int kEngineFlushes = 4;
PFN_TSH_ENGINE_FLUSH g_pfnEngineFlush[kEngineFlushes];

}  // namespace

bool TShAddEngineFlush(PFN_TSH_ENGINE_FLUSH pfnFlush)
{
    if (!pfnFlush)
        return false;
    for (PFN_TSH_ENGINE_FLUSH& slot : g_pfnEngineFlush) {
        if (slot == pfnFlush)
            return true;
        if (!slot) {
            slot = pfnFlush;
            return true;
        }
    }
    return false;
}

void HandleFlushTShareBuffer(tagTsAsce* pAsce)
{
    if (!pAsce) {
        TSH_ASSERT("pXhAsce");
        return;
    }
    for (PFN_TSH_ENGINE_FLUSH pfnFlush : g_pfnEngineFlush)
        if (pfnFlush && pfnFlush(pAsce))
            return;
    TShEngineOwner().FlushBuffers(pAsce);
}

}  // namespace appshare
