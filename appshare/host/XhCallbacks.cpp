// What the attendees' protocol engines send to the presenter: users joining
// and leaving and cache resets (the other callbacks of remote input and
// control stand beside their handlers), the messages the presenter does not
// act on, and the flush of the buffers. The protocol record's owner word is
// the engine's handle.
#include "appshare/host/XhAsce.h"

#include "appshare/common/AsTrace.h"
#include "base/OXTrace.h"
#include "platform/trvbase/TRVHandleTable.h"

namespace appshare {

namespace {

constexpr const char* kUnit = "xhcallback";
constexpr uint8_t kJoinAction = 2;
constexpr uint8_t kLeaveAction = 1;

// The engine the record's owner word names, or null.
std::shared_ptr<CXhAsce> OwningEngine(LPTsAsce pAsce)
{
    std::shared_ptr<const void> p = pAsce ? TRVHandleLookup(pAsce->param, kXhAsceHandleKind) : nullptr;
    return std::const_pointer_cast<CXhAsce>(std::static_pointer_cast<const CXhAsce>(p));
}

}  // namespace

std::shared_ptr<CXhAsce> XhEngineOf(LPTsAsce pAsce)
{
    std::shared_ptr<CXhAsce> engine = OwningEngine(pAsce);
    OX_ASSERT(kUnit, engine);
    return engine;
}

bool XhFlushOwnEngine(LPTsAsce pAsce)
{
    std::shared_ptr<CXhAsce> engine = OwningEngine(pAsce);
    if (!engine)
        return false;
    engine->TsFlushTShareBuffer();
    return true;
}

uint32_t XhTsAsceJoin(LPTsAsce pAsce, uint32_t shareID, uint8_t userIdentifyAndAction, uint8_t userNameLength,
                      uint8_t* userName, uint16_t, uint8_t*)
{
    XTorvaSessionTrace("ASCEJoin - shareID=%x, act=%x, nameLen=%d", shareID, userIdentifyAndAction, userNameLength);
    std::shared_ptr<CXhAsce> engine = XhEngineOf(pAsce);
    if (!engine)
        return 0;
    if (userIdentifyAndAction & kJoinAction) {
        // The join checks a new attendee itself; every joining attendee is
        // checked again here (a new one on the allowed node is granted twice).
        engine->TsAsceJoin(shareID, reinterpret_cast<const char*>(userName), userName ? userNameLength : 0);
        engine->CheckPreRemoteUser(shareID);
    } else if (userIdentifyAndAction & kLeaveAction) {
        engine->UserLeft(shareID);
    }
    return 0;
}

uint32_t XhTsClearCache(LPTsAsce pAsce, uint8_t action)
{
    std::shared_ptr<CXhAsce> engine = XhEngineOf(pAsce);
    return engine ? uint32_t(engine->TsClearCache(action)) : 0;
}

uint32_t XhTsUpdateLocalInfo(LPTsAsce, uint32_t, TSLocalInfo*)
{
    return 0;
}

uint32_t XhTsHostApplication(LPTsAsce, uint32_t, uint16_t, uint8_t, uint8_t*)
{
    return 0;
}

uint32_t XhTsUnhostApplication(LPTsAsce, uint32_t, uint16_t)
{
    return 0;
}

uint32_t XhTsCapibilityNegotiate(LPTsAsce, uint32_t, uint16_t, uint8_t*)
{
    return 0;
}

uint32_t XhTsClearBuffer(LPTsAsce, uint32_t)
{
    return 0;
}

uint32_t XhTsTransferClipboard(LPTsAsce, uint32_t, uint16_t, uint8_t, uint8_t*, uint32_t, uint32_t, uint8_t*, uint8_t)
{
    return 0;
}

int32_t XhTsTransferBinaryData(LPTsAsce, uint32_t, uint16_t, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*,
                               uint16_t)
{
    return 0;
}

}  // namespace appshare
