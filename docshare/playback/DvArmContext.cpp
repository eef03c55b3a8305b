/*
 * Keeps the strings of the conference context and the path of the library. Each string setter goes
 * through one helper that frees the old copy before it takes a new one, so the destructor releases
 * the fields just by setting them to null.
 */
#include "docshare/playback/DvArmContext.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDUtil.h"

#include <cstring>
#include <cwchar>

CDvArmContext::~CDvArmContext()
{
    SetUserName(nullptr);
    SetUserPassword(nullptr);
    SetClientInfo(nullptr);
    SetServerAddress(nullptr);
    SetConferenceName(nullptr);
}

wchar_t* CDvArmContext::DuplicateString(const wchar_t* p)
{
    if (p == nullptr || *p == L'\0')
        return nullptr;
    const size_t nChars = std::wcslen(p) + 1;
    auto* pCopy = static_cast<wchar_t*>(PDAllocMem(static_cast<DWORD>(nChars * sizeof(wchar_t))));
    if (pCopy)
        std::memcpy(pCopy, p, nChars * sizeof(wchar_t));
    return pCopy;
}

void CDvArmContext::Replace(wchar_t*& pField, const wchar_t* p)
{
    PDFreeMem(pField);
    pField = nullptr;
    if (p)
        pField = DuplicateStringW(p);
}

void CDvArmModule::SetArmPath(const wchar_t* lpszPath)
{
    if (!lpszPath)
        return;
    // The field holds 255 elements, so at most 254 characters are copied and the last one stays
    // for the terminator.
    const size_t nMax = sizeof(m_chArmPath) / sizeof(m_chArmPath[0]) - 1;
    size_t n = 0;
    for (; n < nMax && lpszPath[n]; ++n)
        m_chArmPath[n] = lpszPath[n];
    m_chArmPath[n] = 0;
    LoadArmModule();
}
