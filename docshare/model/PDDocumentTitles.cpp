// The page titles of a document and its information texts.
#include "docshare/model/PDDocument.h"

#include <cstring>
#include <cwchar>
#include <new>

// Keeps page titles as heap copies owned by the list, and information texts as plain items. Both
// AddPageTitle forms go through StorePageTitle, which allocates the copy that ClearAllPageTitles
// later frees. Lookups return pointers to what the lists hold, so callers must not use them after
// a clear.
bool CPDDocument::ClearAllPageTitles()
{
    for (tagPDPageTitleItem& t : m_aPageTitlesItem)
        delete[] t.lpszPageTitle;
    m_aPageTitlesItem.clear();
    return true;
}

bool CPDDocument::AddPageTitle(int nPageNo, wchar_t* lpszTitle)
{
    // Changes the caller's own buffer, and only the last character of code 11; earlier ones stay.
    // The const form makes the same change in the stored copy.
    if (wchar_t* pTab = lpszTitle ? std::wcsrchr(lpszTitle, 11) : nullptr)
        *pTab = L'-';
    return StorePageTitle(nPageNo, lpszTitle, false);
}

bool CPDDocument::AddPageTitle(int nPageNo, const wchar_t* lpszTitle)
{
    return StorePageTitle(nPageNo, lpszTitle, true);
}

bool CPDDocument::StorePageTitle(int nPageNo, const wchar_t* lpszTitle, bool bMarkCopy)
{
    // A null title makes an entry without text, which lookups pass over.
    wchar_t* pCopy = nullptr;
    if (lpszTitle) {
        const size_t n = std::wcslen(lpszTitle);
        pCopy = new (std::nothrow) wchar_t[n + 1];
        if (!pCopy)
            return false;
        std::wmemcpy(pCopy, lpszTitle, n + 1);
        if (wchar_t* pTab = bMarkCopy ? std::wcsrchr(pCopy, 11) : nullptr)
            *pTab = L'-';
    }
    try {
        m_aPageTitlesItem.push_back({pCopy, uint16_t(nPageNo)});
    } catch (const std::bad_alloc&) {
        // The list did not take the entry, so the copy has no other owner.
        delete[] pCopy;
        return false;
    }
    return true;
}

const wchar_t* CPDDocument::GetPageTitle(int nPageNo) const
{
    if (nPageNo < 0)
        return nullptr;
    // The first entry with text wins, so a later title for the same page does not replace it.
    for (const tagPDPageTitleItem& t : m_aPageTitlesItem)
        if (t.nPageNo == nPageNo && t.lpszPageTitle)
            return t.lpszPageTitle;
    return nullptr;
}

bool CPDDocument::AddInfoTextItem(const tagPDInfoTextItem& item)
{
    try {
        m_aInfoTextItems.push_back(item);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const tagPDInfoTextItem* CPDDocument::GetInfoTextItemAt(int nIndex) const
{
    return nIndex >= 0 && size_t(nIndex) < m_aInfoTextItems.size() ? &m_aInfoTextItems[size_t(nIndex)] : nullptr;
}

const tagPDInfoTextItem* CPDDocument::GetInfoTextItemByIndex(uint8_t nIndex) const
{
    // Compares the number stored in the item, not its position in the list.
    for (const tagPDInfoTextItem& t : m_aInfoTextItems)
        if (t.nIndex == nIndex)
            return &t;
    return nullptr;
}

bool CPDDocument::ClearAllInfoTextItems()
{
    m_aInfoTextItems.clear();
    return true;
}
