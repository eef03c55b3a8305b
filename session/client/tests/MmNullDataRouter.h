// A data-link router that takes every data callback and does nothing: test
// and benchmark routers override only the callbacks they look at.
#pragma once

#include "session/client/MmDataTransport.h"

namespace _NEWCS_ {

class CMmNullDataRouter : public IMmDataLinkRouter
{
public:
    void OnMCSRVN2DataReceive(CCmMessageBlock*, IMmDataTptOwner*) override {}
    void OnMCSVoipDataCombinedReceive(CCmMessageBlock*, IMmDataTptOwner*, CMmDataTransport*) override {}
    void OnMcsSvcCmdRecv(CCmMessageBlock*, IMmDataTptOwner*) override {}
    void OnMcsSvcEngineDataRecv(CCmMessageBlock*, IMmDataTptOwner*) override {}
    void OnMcsRoomlinkDataRecv(CCmMessageBlock*, IMmDataTptOwner*) override {}
    void OnMcsMediaStreamingDataRecv(CCmMessageBlock*, IMmDataTptOwner*) override {}
    void OnMcsDownLinkReport(CCmMessageBlock*, BYTE, IMmDataTptOwner*) override {}
    void OnSendData(IMmDataTptOwner*, BYTE) override {}
    void OnDataConnInfoToMcs(const MmStConnInfo&, BYTE, IMmDataTptOwner*) override {}
};

} // namespace _NEWCS_
