/*
 * Keeps the settings record that modules share (status, place, sample rate) and extends it for the
 * buffer module with a queued length. A setting goes in as a pointer to a 32-bit value and comes
 * out as the address of the live member, so the record must outlive the pointers it hands out. The
 * virtual SetOpt and GetOpt are the entry points; the _com functions behind them handle the keys
 * common to both records. Setters write through AqeStore32, because another thread may be reading
 * the same member.
 */
#include "audio/aqe/AqeComPara.h"

#include "audio/engine/TrvAeTrace.h"

CComPara::CComPara() : m_status(1), m_place(AQE_MODULE), m_sampRate(AE_SAMPLE_RATE_16K)
{
    CM_INFO_TRACE_THIS("CComPara::CComPara(), end!");
}

CComPara::~CComPara()
{
    CM_INFO_TRACE("CComPara::~CComPara(), end!");
}

// Puts status and rate back to their constructor values but leaves m_place alone, so a place set
// earlier survives init().
AeResult CComPara::init_com()
{
    m_status = 1;
    m_sampRate = AE_SAMPLE_RATE_16K;
    return 0;
}

AeResult CComPara::init()
{
    return init_com();
}

AeResult CComPara::GetOpt_com(ParaType type, void*& lpValue)
{
    switch (type) {
    case STATUS:
        lpValue = &m_status;
        return 0;
    case PLACE:
        lpValue = &m_place;
        return 0;
    case SAMPLERATE:
        lpValue = &m_sampRate;
        return 0;
    default:
        return AQE_ERROR_FAILED;
    }
}

AeResult CComPara::SetOpt_com(ParaType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    // Read once, so the trace line and the store below use the same number.
    const int32_t value = AqeReadInt(lpValue);
    switch (type) {
    case STATUS:
        CM_INFO_TRACE_THIS("[AQE common:] CComPara::SetOpt_com, STATUS  before is   "
                           << m_status << ", after is  m_status:" << value);
        AqeStore32(m_status, &value);
        return 0;
    case PLACE:
        CM_INFO_TRACE_THIS("[AQE common:] CComPara::SetOpt_com, PLACE before is   "
                           << (int32_t)m_place << ", after is  m_place:" << value);
        AqeStore32(m_place, &value);
        return 0;
    case SAMPLERATE:
        CM_INFO_TRACE_THIS("[AQE common:] CComPara::SetOpt_com, SAMPLERATE before is   "
                           << (int32_t)m_sampRate << ", after is  m_sampRate:" << value);
        AqeStore32(m_sampRate, &value);
        return 0;
    default:
        return AQE_ERROR_FAILED;
    }
}

AeResult CComPara::GetOpt(ParaType type, void*& lpValue)
{
    // The result is dropped: an unknown key such as LEVEL yields 0 with lpValue untouched. A
    // caller has to preset the pointer to notice, as AqeParaValue does with nullptr.
    GetOpt_com(type, lpValue);
    return 0;
}

AeResult CComPara::SetOpt(ParaType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    SetOpt_com(type, lpValue);
    return 0;
}

AeResult CComPara::SetOpt(InfoType, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    return 0;
}

AeResult CComPara::GetOpt(InfoType, void*&)
{
    return 0;
}

void CComPara::paraTrace()
{
    CM_INFO_TRACE_THIS("AQE:  ParaTrace: CComPara: m_status="
                       << AqeField(m_status) << " m_place=" << (int32_t)AqeField(m_place)
                       << " m_sampRate=" << (int32_t)AqeField(m_sampRate));
}

CBuffer_Para::CBuffer_Para() : m_bufferLen(0) {}

CBuffer_Para::~CBuffer_Para() = default;

AeResult CBuffer_Para::init()
{
    m_bufferLen = 0;
    return init_com();
}

AeResult CBuffer_Para::SetOpt(ParaType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    // Unlike the base record, this one passes on the common handler's answer, so SetOpt(LEVEL,
    // ...) returns 20001 here and 0 there.
    return SetOpt_com(type, lpValue);
}

AeResult CBuffer_Para::GetOpt(ParaType type, void*& lpValue)
{
    return GetOpt_com(type, lpValue);
}

AeResult CBuffer_Para::SetOpt(InfoType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    if (type != BUFFER_LEN)
        return AQE_ERROR_FAILED;
    AqeStore32(m_bufferLen, lpValue);
    return 0;
}

AeResult CBuffer_Para::GetOpt(InfoType type, void*& lpValue)
{
    if (type != BUFFER_LEN)
        return AQE_ERROR_FAILED;
    lpValue = &m_bufferLen;
    return 0;
}

void CBuffer_Para::paraTrace()
{
    CM_INFO_TRACE_THIS("AQE:  ParaTrace: CBuffer_Para: m_status="
                       << AqeField(m_status) << " m_place=" << (int32_t)AqeField(m_place)
                       << " m_sampRate=" << (int32_t)AqeField(m_sampRate) << " m_bufferLen=" << AqeField(m_bufferLen));
}
