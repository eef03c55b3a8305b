// The participant record.
#include "docshare/viewer/DvUser.h"

#include <utility>

CDvUser::CDvUser()
{
    m_nAuxObjectDataID = PD_NO_OBJECT;
    m_dwUserType = 8;
    m_nDesktopXRes = 800;
    m_nDesktopYRes = 600;
    m_nDesktopXSize = 800;
    m_nDesktopYSize = 600;
    m_nColorBitCount = 16;
}

bool CDvUser::SerializeToArchive(CPDArchive& ar)
{
    ar << DV_USER_RECORD_SIZE << DV_USER_RECORD_VERSION << GetUserType() << GetNodeID() << GetUserID()
       << uint32_t(GetOsType()) << GetOsVersion() << GetDesktopXResolution() << GetDesktopYResolution()
       << GetDesktopXSize() << GetDesktopYSize() << GetColorNumber();
    return true;
}

bool CDvUser::SerializeFromArchive(CPDArchive& ar)
{
    uint32_t nSize = 0;
    uint16_t nVersion = 0;
    ar >> nSize >> nVersion;
    if (nSize != DV_USER_RECORD_SIZE || nVersion != DV_USER_RECORD_VERSION || ar.Remaining() < nSize - 6)
        return false;
    uint32_t nOsType = 0;
    ar >> m_dwUserType >> m_dwNodeId >> m_dwUserId >> nOsType >> m_osVersion >> m_nDesktopXRes >> m_nDesktopYRes >>
        m_nDesktopXSize >> m_nDesktopYSize >> m_nColorBitCount;
    m_osType = DvOsType(nOsType);
    return true;
}

void DvSwap(void* pData, int size)
{
    auto* p = static_cast<uint8_t*>(pData);
    for (int i = 0; i < size / 2; ++i)
        std::swap(p[i], p[size - 1 - i]);
}
