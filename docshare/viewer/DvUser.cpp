// The participant record.
#include "docshare/viewer/DvUser.h"

#include <utility>

bool CDvUser::SerializeToArchive(CPDArchive& ar)
{
    ar << DV_USER_RECORD_SIZE << DV_USER_RECORD_VERSION << GetUserType() << GetNodeID() << GetUserID()
       << uint32_t(GetOsType()) << GetOsVersion() << GetDesktopXResolution() << GetDesktopYResolution()
       << GetDesktopXSize() << GetDesktopYSize() << GetColorNumber();
    return true;
}

bool CDvUser::SerializeFromArchive(CPDArchive& ar)
{
    if (ar.Remaining() < 6)
        return false;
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

bool CDvUser::operator==(const CDvUser& o) const
{
    return m_dwUserType == o.m_dwUserType && m_dwNodeId == o.m_dwNodeId && m_dwUserId == o.m_dwUserId &&
           m_osType == o.m_osType && m_osVersion == o.m_osVersion && m_nDesktopXRes == o.m_nDesktopXRes &&
           m_nDesktopYRes == o.m_nDesktopYRes && m_nDesktopXSize == o.m_nDesktopXSize &&
           m_nDesktopYSize == o.m_nDesktopYSize && m_nColorBitCount == o.m_nColorBitCount;
}

void DvSwap(void* pData, int size)
{
    auto* p = static_cast<uint8_t*>(pData);
    for (int i = 0; i < size / 2; ++i)
        std::swap(p[i], p[size - 1 - i]);
}
