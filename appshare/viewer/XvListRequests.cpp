// The viewer's requests about the host's applications and programs and the
// lists the host sends back.
#include "appshare/viewer/XvListRequests.h"

#include "appshare/host/XhStream.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/viewer/AsTrace.h"
#include "appshare/viewer/XvDrawState.h"
#include "appshare/viewer/XvLists.h"

#include <cstring>

namespace appshare {

namespace {

constexpr uint8_t kCmdApplication = 7;
constexpr uint8_t kCmdProgramList = 1;
constexpr uint8_t kCmdShareApplication = 21;
constexpr uint8_t kCmdUnshareApplication = 22;

}  // namespace

int XvShareRemoteApplication(tagXvAsce* pXvAsce, uint32_t id)
{
    CXTsApplicationList* list = pXvAsce ? pXvAsce->pRemoteApp : nullptr;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const CXTsApplication* app = (*list)[i];
        if (!app || app->GetID() != id)
            continue;
        const bool shared = app->GetFlag() != 0;
        XTorvaSessionTrace(shared ? "Z.Iror request unshare remote application id=%x, name=%s"
                                  : "Z.Iror request share remote application id=%x, name=%s",
                           id, app->GetName() ? app->GetName() : "");
        TSAPI_ControlCommand(&pXvAsce->tsAsce, kCmdApplication, shared ? kCmdUnshareApplication : kCmdShareApplication,
                             id);
        break;
    }
    return 0;
}

int XvShareRemoteProgram(tagXvAsce* pXvAsce, uint32_t id)
{
    CXTsProgramList* list = pXvAsce ? pXvAsce->pRemoteProg : nullptr;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const CXTsApplication* prog = (*list)[i];
        if (!prog || prog->GetID() != id)
            continue;
        const char* name = prog->GetName() ? prog->GetName() : "";
        XTorvaSessionTrace("Z.Iror request share remote program id=%x, name=%s", id, name);
        const uint32_t n = uint32_t(std::strlen(name) + 1);
        TSAPI_TransferBinaryData(&pXvAsce->tsAsce, kXvBinaryStartProgram, 0, 0, n, n,
                                 reinterpret_cast<const uint8_t*>(name), 0);
    }
    return 0;
}

int XvRequestRemoteProgramList(tagXvAsce* pXvAsce)
{
    if (!pXvAsce)
        return 0;
    XTorvaSessionTrace("Z.Iror request remote program list");
    TSAPI_ControlCommand(&pXvAsce->tsAsce, kCmdApplication, kCmdProgramList, pXvAsce->shareID);
    return 0;
}

int32_t XShadowTransferBinaryData(LPTsAsce pAsce, uint32_t, uint16_t binaryDataType, uint32_t, uint32_t,
                                  uint32_t binaryDataLength, uint32_t thisSectionSize, uint8_t* binaryData,
                                  uint16_t)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce || (binaryDataType != kXvBinaryProgramList && binaryDataType != kXvBinaryApplicationList))
        return 0;
    // The host sends a list whole in its one section.
    if (!binaryData || binaryDataLength > thisSectionSize || binaryDataLength > uint32_t(INT32_MAX)) {
        XTorvaSessionTrace("XShadowTransferBinaryData - list of %u bytes in a section of %u refused",
                           binaryDataLength, thisSectionSize);
        return 0;
    }
    CXhRStream stream(binaryData, int32_t(binaryDataLength));
    IXvViewerSession* session = pXvAsce->param;
    if (binaryDataType == kXvBinaryProgramList) {
        if (pXvAsce->pRemoteProg)
            pXvAsce->pRemoteProg->SerializeFrom(stream);
        if (session)
            session->UpdateRemoteProgramList();
    } else {
        if (pXvAsce->pRemoteApp)
            pXvAsce->pRemoteApp->SerializeFrom(stream);
        if (session)
            session->UpdateRemoteApplicationList();
    }
    return 0;
}

}  // namespace appshare
