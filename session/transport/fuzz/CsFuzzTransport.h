// The base transport under the receive-loop fuzz targets: takes whatever is
// sent, answers no option and closes without a word.
#pragma once

#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmMessageBlock.h"

class CsFuzzTransport : public ICmTransport
{
public:
    DWORD AddReference() override { return 1; }
    DWORD ReleaseReference() override { return 1; }
    CmResult OpenWithSink(ICmTransportSink*) override { return CM_OK; }
    ICmTransportSink* GetSink() override { return nullptr; }
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* = nullptr) override
    {
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return CM_OK;
    }
    CmResult SetOption(DWORD, void*) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult GetOption(DWORD, void*) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult Disconnect(CmResult) override { return CM_OK; }
};
