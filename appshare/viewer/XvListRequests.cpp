// The viewer's request for the host's program list and the lists the host
// sends back.
#include "appshare/viewer/XvListRequests.h"

#include "appshare/protocol/stream/XhStream.h"
#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/common/AsTrace.h"
#include "appshare/viewer/XvDrawState.h"
#include "appshare/common/XvLists.h"

namespace appshare {

namespace {

// Asks the host for its program list and refills the session's program and application lists from
// the binary data that comes back. Request and answer are separate: the request returns once the
// command is handed to the engine, and the callback later finds the record from the engine, reads
// the payload into the matching list and then notifies the session.
constexpr uint8_t kCmdApplication = 7;
constexpr uint8_t kCmdProgramList = 1;

}  // namespace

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
    // The check above keeps the length within the received section and within int32_t: 500 bytes
    // announced in a section of 400 are refused, 400 in 400 are read.
    CXhRStream stream(binaryData, int32_t(binaryDataLength));
    IXvViewerSession* session = pXvAsce->param;
    if (binaryDataType == kXvBinaryProgramList) {
        if (pXvAsce->pRemoteProg)
            pXvAsce->pRemoteProg->SerializeFrom(stream);
        // Notified after the list is read, so the session finds the new entries.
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
