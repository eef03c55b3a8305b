// Priority generators of the SVC encoder's output.
#include "video/platform/MvxPriorityGenerator.h"

#include <cstring>

#include "video/platform/MvxTrace.h"

namespace {

// The encoder module's SVCEncodingParam is a byte-packed record in host byte
// order; these are the offsets of the fields read here.
const size_t kOffTemporalLayerNum = 12;
const size_t kOffSpatialLayerNum = 16;
const size_t kOffFrameRate = 24;
// Layer n has its frame rate at 51 + n * 168 + 8, for example 227 for layer 1.
const size_t kOffSpatialLayers = 51;
const size_t kSpatialLayerConfigSize = 168;
const size_t kOffLayerFrameRate = 8;

template <typename T>
T ReadField(const unsigned char* pRecord, size_t offset)
{
    // Copied with memcpy because fields of the packed record, such as those of the layers from
    // offset 51, need not be aligned for their type.
    T value;
    memcpy(&value, pRecord + offset, sizeof(value));
    return value;
}

// How many temporal levels a layer running at 1/ratio of the encode rate
// lacks: each halving of the rate drops one level.
int DeltaTemporalLevel(float fRatio)
{
    // The limits lie half a unit under 2, 4, 8 and 16, so an inexact quotient still counts: 30
    // over 15 gives 2.0 and -1, 30 over 7.5 gives 4.0 and -2.
    if (fRatio > 15.5f)
        return -4;
    if (fRatio > 7.5f)
        return -3;
    if (fRatio > 3.5f)
        return -2;
    if (fRatio > 1.5f)
        return -1;
    return 0;
}

} // namespace

CMvxPriorityGeneratorSVC::CMvxPriorityGeneratorSVC()
{
    xReset();
}

CMvxPriorityGeneratorSVC::~CMvxPriorityGeneratorSVC()
{
    xReset();
}

// Until SetEncodeParam succeeds, temporal id 0 is the only one known: it gets priority 0, and a
// higher id gets 15.
void CMvxPriorityGeneratorSVC::xReset()
{
    m_MaxDependencyID = 0;
    memset(m_MaxTemporalID, 0, sizeof(m_MaxTemporalID));
    m_nMaxPriority = 14;
    m_nMinPriority = 0;
}

uint32_t CMvxPriorityGeneratorSVC::QueryInterface(const KBIID& iid, void** ppvObject)
{
    // The cast selects the base whose virtual table the caller expects, as the object has several
    // bases; other ids, and a null ppvObject, go on to CKbUnknown.
    if (ppvObject && KbIsEqualIID(iid, MVXIID_IMvxPriorityGenerator))
        return GetInterface(static_cast<IMvxPriorityGenerator*>(this), ppvObject);
    return CKbUnknown::QueryInterface(iid, ppvObject);
}

int32_t CMvxPriorityGeneratorSVC::SetEncodeParam(void* pParam)
{
    MVX_ASSERTE_RETURN(pParam, MVX_E_POINTER);
    const unsigned char* pRecord = static_cast<const unsigned char*>(pParam);
    int32_t nTemporalLayers = ReadField<int32_t>(pRecord, kOffTemporalLayerNum);
    int32_t nSpatialLayers = ReadField<int32_t>(pRecord, kOffSpatialLayerNum);
    float fFrameRate = ReadField<float>(pRecord, kOffFrameRate);
    // The record holds four layers; any other count would read past it.
    if (nSpatialLayers < 1 || nSpatialLayers > kMaxSpatialLayers) {
        MVX_ERROR_TRACE("CMvxPriorityGeneratorSVC::SetEncodeParam(), spatial_layer_num = "
                        << nSpatialLayers << ",this=" << static_cast<void*>(this));
        return MVX_E_INVALIDARG;
    }

    // Nothing is stored before the checks pass, so a rejected record leaves the earlier
    // configuration in force. Clearing the table drops the layers of a larger earlier one.
    m_MaxDependencyID = static_cast<uint8_t>(nSpatialLayers - 1);
    memset(m_MaxTemporalID, 0, sizeof(m_MaxTemporalID));
    for (int nDid = 0; nDid < nSpatialLayers; ++nDid) {
        float fLayerRate =
            ReadField<float>(pRecord, kOffSpatialLayers + nDid * kSpatialLayerConfigSize + kOffLayerFrameRate);
        // With 4 temporal layers at 30 frames per second, a layer at 15 has ratio 2 and highest id
        // 4 - 1 - 1 = 2.
        float fRatio = fFrameRate / fLayerRate;
        // 8-bit arithmetic: a negative sum wraps high and is then limited.
        uint8_t nMaxTid =
            static_cast<uint8_t>(static_cast<uint8_t>(nTemporalLayers) + DeltaTemporalLevel(fRatio) - 1);
        // One temporal layer with ratio 4 gives 1 - 2 - 1 = -2, held as 254 and cut to 1 here.
        if (nMaxTid > static_cast<uint32_t>(nTemporalLayers))
            nMaxTid = static_cast<uint8_t>(nTemporalLayers);
        m_MaxTemporalID[nDid] = nMaxTid;
    }
    return MVX_S_OK;
}

int32_t CMvxPriorityGeneratorSVC::GetNalPrioirty(uint8_t did, uint8_t tid, uint8_t /*qid*/)
{
    if (did >= kMaxDependencyIds)
        return m_nMaxPriority + 1;
    uint8_t nMaxTid = m_MaxTemporalID[did];
    MVX_INFO_TRACE("CMvxPriorityGeneratorSVC:: GetNalPrioirty() tid = " << tid << " did = " << did
                   << " m_MaxTemporalID[" << did << "] = " << nMaxTid);
    if (tid > nMaxTid)
        return m_nMaxPriority + 1;
    if (tid == 0 || m_nMinPriority == m_nMaxPriority)
        return m_nMinPriority;
    float fMin = static_cast<float>(m_nMinPriority);
    float fMax = static_cast<float>(m_nMaxPriority);
    // Spreads the ids evenly over the 15 priorities from 0 to 14 and drops the fraction. With a
    // highest id of 3, ids 1, 2 and 3 give 3.75, 7.5 and 11.25, so 3, 7 and 11.
    int32_t nPriority = static_cast<int32_t>(fMin + (fMax + 1.0f - fMin) * tid / (nMaxTid + 1.0f));
    if (nPriority < m_nMinPriority)
        nPriority = m_nMinPriority;
    if (nPriority > m_nMaxPriority)
        nPriority = m_nMaxPriority;
    return nPriority;
}

int32_t CMvxPriorityGeneratorSVC::GetTemporalLayerNum(uint32_t spatial_id, uint32_t& iTLayerNum)
{
    // Set first so that the caller has a defined count even when the call fails.
    iTLayerNum = 1;
    if (spatial_id <= m_MaxDependencyID && spatial_id < kMaxDependencyIds) {
        iTLayerNum = m_MaxTemporalID[spatial_id] + 1u;
        return MVX_S_OK;
    }
    MVX_ERROR_TRACE("CMvxPriorityGeneratorSVC::GetTemporalLayerNum()"
                    << ", spatial_id = " << spatial_id
                    << ", m_MaxDependencyID = " << static_cast<uint32_t>(m_MaxDependencyID));
    return MVX_E_INVALIDARG;
}

uint32_t CMvxPriorityGeneratorDS::QueryInterface(const KBIID& iid, void** ppvObject)
{
    if (ppvObject && KbIsEqualIID(iid, MVXIID_IMvxPriorityGeneratorDS))
        return GetInterface(static_cast<IMvxPriorityGeneratorDS*>(this), ppvObject);
    return CMvxPriorityGeneratorSVC::QueryInterface(iid, ppvObject);
}

int32_t CMvxPriorityGeneratorDS::GetNalPrioirtybyFrameIdc(const GORM_FRAME_IDC& eFrameIdc)
{
    switch (eFrameIdc) {
    case FRAMEIDC_IDR:
        return 0;
    case FRAMEIDC_I:
        return 1;
    case FRAMEIDC_LTR:
        return 2;
    case FRAMEIDC_T0:
        return 3;
    case FRAMEIDC_T1:
    case FRAMEIDC_T2:
    case FRAMEIDC_T3:
    case FRAMEIDC_T4:
        // Needs the T values of the enumeration to be consecutive: the distance from FRAMEIDC_T0
        // is the temporal id, looked up for dependency id 0. Ids above the configured highest give
        // 15, like the default case.
        return GetNalPrioirty(0, static_cast<uint8_t>(eFrameIdc - FRAMEIDC_T0), 0);
    default:
        return 15;
    }
}
