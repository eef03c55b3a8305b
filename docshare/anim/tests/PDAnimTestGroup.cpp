// The recording shape group's text numbering (shared by the tests and the
// fuzz targets, which do not link the test framework).
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "docshare/common/pdcommon/PDMem.h"

#include <algorithm>

DWORD PDAnimTestGroup::GetWordCount()
{
    DWORD n = 0;
    for (DWORD w : m_aWords)
        n += w;
    return n;
}

DWORD PDAnimTestGroup::GetCharacterCount()
{
    DWORD n = 0;
    for (DWORD c : m_aChars)
        n += c;
    return n;
}

int32_t PDAnimTestGroup::Locate(const std::vector<DWORD>& aCounts, int32_t& n)
{
    for (size_t p = 0; p < aCounts.size(); ++p) {
        if (n < int32_t(aCounts[p]))
            return int32_t(p);
        n -= int32_t(aCounts[p]);
    }
    return -1;
}

PDColor* PDAnimTestGroup::GetCurColor(uint32_t& nCount, uint16_t, PDAnimObject*)
{
    nCount = uint32_t(m_aColors.size());
    auto* p = static_cast<PDColor*>(PDAllocMem(DWORD(sizeof(PDColor) * m_aColors.size() + 1)));
    if (p)
        std::copy(m_aColors.begin(), m_aColors.end(), p);
    return p;
}
