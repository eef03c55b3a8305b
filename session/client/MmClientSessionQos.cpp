// The session's QoS settings: parameter sets and options applied to a bound
// data transport at once or kept until it binds, their reset, and the
// network reports of the data transports passed to the sink.
#include "session/client/MmClientSession.h"

#include <algorithm>

#include "session/client/MmDataTransportProxy.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {

// Routes QoS settings by application data type: a flow type is first mapped to that type and
// refused if the session does not carry it. If the matching data transport is bound, the setting
// goes straight to it; otherwise it waits in m_QosControlParms or m_OptionsQos.
// SetQosControlParaToTpt later moves a waiting parameter set to the transport of the same type,
// followed by the waiting options. ClearQosParam drops what waits for one type and resets its
// transport, while ForgetQos does away with everything for the session.
constexpr size_t kMinOptionBytes = 16;

// 0 when the flow is not one the session carries.
DWORD CarriedAppType(DWORD flow_type, DWORD session_types)
{
    const DWORD app_type = FlowTypeMatch::AppDataType(flow_type);
    // A bit test against the mask of types the session carries. With app_type 4, a mask of 6 gives
    // 4 and a mask of 3 gives 0; an app_type of 0 gives 0 with any mask.
    return (app_type & session_types) ? app_type : 0;
}

} // namespace

// Accepts a parameter set for the session's own user. CM_OK means either applied to the bound
// transport or stored for later, and the caller cannot tell which from the result.
CmResult CMmClientSession::SetQosParam(const MmQosControlPara& qos_param, const CMmSID& user_id)
{
    CM_INFO_TRACE_THIS("CMmClientSession::SetQosParam, sess_type: " << m_cSessionType << ", m_app_type: "
                                                                    << m_dwAppDataType
                                                                    << ", sess_status: " << m_dwSessionStatus);
    // The second test matters before the session has a user id: an id of 0 would equal m_UserID
    // and pass the first one.
    if (user_id != m_UserID || m_UserID == 0) {
        CM_ERROR_TRACE_THIS("CMmClientSession::SetQosParam, user_id: " << user_id.GetBuffer() << ", sess_status: "
                                                                       << m_dwSessionStatus
                                                                       << ", data_tpts: " << m_data_tpts.size());
        return CM_ERROR_FAILURE;
    }
    const DWORD app_type = CarriedAppType(qos_param.m_dwFlowType, m_dwAppDataType);
    if (app_type == 0) {
        CM_ERROR_TRACE_THIS("CMmClientSession::SetQosParam, flow_type: " << qos_param.m_dwFlowType << ", app_type: "
                                                                         << m_dwAppDataType
                                                                         << ", data_tpts: " << m_data_tpts.size());
        return CM_ERROR_FAILURE;
    }
    CsQosParamSets set;
    set.m_QosParam = qos_param;
    // The caller's flow type is overwritten with the mapped type, because the duplicate check
    // below, ClearQosParam and SetQosControlParaToTpt all compare this field with an application
    // data type.
    set.m_QosParam.m_dwFlowType = app_type;
    set.m_sevr_id = m_UserID;
    set.m_confer_id = m_dwConfID;
    CMmDataTransportProxy* p_tpt = GetDataTptByAppDataType(app_type);
    CM_ASSERTE_RETURN(p_tpt, CM_ERROR_FAILURE);
    if (p_tpt->HasBinded()) {
        p_tpt->SetQosControlPara(set, m_cSessionType);
        return CM_OK;
    }
    CM_WARNING_TRACE_THIS("CMmClientSession::SetQosParam, tpt: " << (const void*)p_tpt);
    // At most one set per type may wait. A second one is refused and the first stays, until
    // ClearQosParam removes it or the transport takes it over.
    for (const CsQosParamSets& saved : m_QosControlParms) {
        if (saved.m_QosParam.m_dwFlowType == app_type) {
            CM_WARNING_TRACE_THIS("CMmClientSession::SetQosParam, flow_type: " << qos_param.m_dwFlowType);
            return CM_ERROR_FAILURE;
        }
    }
    m_QosControlParms.push_back(set);
    return CM_OK;
}

// Unlike SetQosParam, this takes no user id and does not look for duplicates: options for the same
// type and option number queue up in call order.
CmResult CMmClientSession::SetQosOption(DWORD flow_type, DWORD opt_type, void* val_opt, DWORD val_buf_len)
{
    CM_ASSERTE_RETURN(val_opt, CM_ERROR_FAILURE);
    CM_INFO_TRACE_THIS("CMmClientSession::SetQosOption, sess_type: " << m_cSessionType << ", flow_type: " << flow_type
                                                                     << ", opt_type: " << opt_type);
    const DWORD app_type = CarriedAppType(flow_type, m_dwAppDataType);
    if (app_type == 0) {
        CM_ERROR_TRACE_THIS("CMmClientSession::SetQosOption, flow_type: " << flow_type);
        return CM_ERROR_FAILURE;
    }
    CMmDataTransportProxy* p_tpt = GetDataTptByAppDataType(app_type);
    CM_ASSERTE_RETURN(p_tpt, CM_ERROR_FAILURE);
    if (p_tpt->HasBinded()) {
        p_tpt->SetQosOption(m_cSessionType, opt_type, val_opt);
        return CM_OK;
    }
    CM_WARNING_TRACE_THIS("CMmClientSession::SetQosOption, error, " << app_type << ", m_app_type: "
                                                                    << m_dwAppDataType);
    QosOptItem item;
    item.m_app_type = app_type;
    item.m_qos_opt_type = opt_type;
    // The bytes are copied by length, so the value may contain zero bytes and the caller's buffer
    // is no longer needed after the return.
    item.m_val.assign(static_cast<const char*>(val_opt), val_buf_len);
    m_OptionsQos.push_back(item);
    return CM_OK;
}

// Undoes both kinds of settings for one flow type, on the transport and in the waiting lists.
CmResult CMmClientSession::ClearQosParam(DWORD flow_type, const CMmSID& user_id)
{
    CM_INFO_TRACE_THIS("CMmClientSession::ClearQosParam, sess_type: " << m_cSessionType << ", flow_type: "
                                                                      << flow_type
                                                                      << ", sess_status: " << m_dwSessionStatus);
    if (user_id != m_UserID || m_UserID == 0) {
        CM_ERROR_TRACE_THIS("CMmClientSession::ClearQosParam, user_id: " << user_id.GetBuffer());
        return CM_ERROR_FAILURE;
    }
    const DWORD app_type = CarriedAppType(flow_type, m_dwAppDataType);
    if (app_type == 0) {
        CM_ERROR_TRACE_THIS("CMmClientSession::ClearQosParam, flow_type: " << flow_type);
        return CM_ERROR_FAILURE;
    }
    // A missing transport is just logged, since settings may still be waiting for it and have to
    // be dropped below.
    if (CMmDataTransportProxy* p_tpt = GetDataTptByAppDataType(app_type))
        p_tpt->QosControlReSet(m_cSessionType);
    else
        CM_ERROR_TRACE_THIS("CMmClientSession::ClearQosParam, Not Find");
    // Stopping at the first match is enough, because SetQosParam lets one set per type into the
    // list. Leaving the loop also means the erased iterator is not advanced.
    for (auto it = m_QosControlParms.begin(); it != m_QosControlParms.end(); ++it) {
        if (it->m_QosParam.m_dwFlowType == app_type) {
            CM_INFO_TRACE_THIS("CMmClientSession::ClearQosParam, Find");
            m_QosControlParms.erase(it);
            break;
        }
    }
    // Several options can wait for one type, so the whole list is walked. The iterator comes from
    // erase after a removal and is advanced by hand otherwise.
    for (auto it = m_OptionsQos.begin(); it != m_OptionsQos.end();) {
        if (it->m_app_type == app_type) {
            CM_ERROR_TRACE_THIS("CMmClientSession::ClearQosParam, QosOpt");
            it = m_OptionsQos.erase(it);
        } else {
            ++it;
        }
    }
    return CM_OK;
}

void CMmClientSession::SetQosControlParaToTpt(CMmDataTransportProxy* p_tpt)
{
    if (!p_tpt || m_QosControlParms.empty())
        return;
    const DWORD app_type = p_tpt->GetAppDataType();
    for (auto it = m_QosControlParms.begin(); it != m_QosControlParms.end(); ++it) {
        if (it->m_QosParam.m_dwFlowType == app_type) {
            // Copied before the erase destroys the element, and erased before the call, so the
            // entry is already off the list while the transport works on it and cannot be applied
            // a second time.
            const CsQosParamSets set = *it;
            m_QosControlParms.erase(it);
            p_tpt->SetQosControlPara(set, m_cSessionType);
            break;
        }
    }
    for (auto it = m_OptionsQos.begin(); it != m_OptionsQos.end();) {
        if (it->m_app_type == app_type) {
            // The QoS side reads the value during the call only; the copy is
            // padded so that an option read wider than the bytes given stays
            // inside it.
            CCmString value = it->m_val;
            // A 4-byte value grows to 16 bytes, the added 12 being zero; a 20-byte value keeps its
            // size. An empty value also becomes 16 bytes, so taking the address of its first
            // element below is valid.
            if (value.size() < kMinOptionBytes)
                value.resize(kMinOptionBytes, '\0');
            // Read before the erase, which ends the life of the item.
            const DWORD opt_type = it->m_qos_opt_type;
            it = m_OptionsQos.erase(it);
            p_tpt->SetQosOption(m_cSessionType, opt_type, &value[0]);
        } else {
            ++it;
        }
    }
}

// Unregisters this session type from each data transport it holds and empties both waiting lists,
// so nothing is applied by a later bind.
void CMmClientSession::ForgetQos()
{
    for (CMmDataTransportProxy* p : m_data_tpts) {
        if (p)
            p->UnRegisterQosControl(m_cSessionType);
    }
    m_QosControlParms.clear();
    m_OptionsQos.clear();
}

void CMmClientSession::OnMcsUplinkNetFeedBack(const UpLinkNetFeedBackInfo& info)
{
    if (m_pSink)
        m_pSink->OnUplinkNetFeedBack(info);
}

void CMmClientSession::OnMcsDownLinkStatus(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype)
{
    CM_ASSERTE_RETURN_VOID(m_pSink);
    m_pSink->OnDownLinkStatusEx(dwDelay, dwLossRate, flowtype);
}

} // namespace _NEWCS_
