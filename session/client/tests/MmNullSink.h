// A session sink that takes every callback and does nothing with it; the
// benchmarks and fuzz targets override what they watch.
#pragma once

#include "session/client/MmClientSessionInterface.h"

class CMmNullSink : public IMmClientSessionSink
{
public:
    CmResult GetUserInfo(BYTE*&, DWORD&) override { return CM_ERROR_FAILURE; }
    void OnSessionJoin(CmResult, CmResult, CMmSID, CMmSID) override {}
    void OnSessionLeave(CmResult, CmResult, CMmSID) override {}
    void OnRosterChanged(MM_SESSION_CHANGE_TYPE, const CMmRosterInfo*, DWORD) override {}
    void OnChannelJoinConfirm(CmResult, CMmSID) override {}
    void OnChannelLeaveNotify(CmResult, CMmSID) override {}
    void OnChannelChanged(MM_SESSION_CHANGE_TYPE, CMmSID, CMmChannelInfo*, DWORD) override {}
    void OnChannelSubscribe(CMmSID, BOOL) override {}
    void OnReceiveCommand(CMmSID, DWORD, BYTE*) override {}
    void OnReceiveData(CMmSID, MM_SESSION_FLOW_TYPE, MM_SEESION_PRIORITY_TYPE, WORD, DWORD, BYTE*) override {}
    void OnReceiveRTCPData(CMmSID, MM_SESSION_TRAFFIC_TYPE, WORD, BYTE*) override {}
    void OnSessionStatus(CMmSID, DWORD) override {}
    void OnIndicateRR(DWORD) override {}
};
