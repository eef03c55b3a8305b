// One QoS parameter set of a session's flow, as the session keeps it until
// the data transport of the flow is bound and hands it on.
#pragma once

#include "session/client/MmClientSessionInterface.h"

namespace _NEWCS_ {

struct CsQosParamSets
{
    // The caller's parameters, with the application data type of the flow
    // (2, 4 or 8) in m_dwFlowType.
    MmQosControlPara m_QosParam;
    DWORD m_sevr_id = 0;   // the session's own user id
    DWORD m_confer_id = 0; // the session's conference id
};

} // namespace _NEWCS_
