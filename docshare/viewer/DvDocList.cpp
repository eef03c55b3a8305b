// The viewer's list of shared documents and the lookup by document id.
#include "docshare/viewer/DvApp.h"

#include <new>

int CDvApp::AddDocument(CPDDocument* pDoc)
{
    if (!pDoc)
        return 0;
    try {
        m_aDocs.push_back(pDoc);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

CPDDocument* CDvApp::GetDocAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetDocumentCount())
        return nullptr;
    return m_aDocs[static_cast<size_t>(nIndex)];
}

CPDDoc* CDvApp::GetDocByDocID(DWORD dwDocID) const
{
    if (m_pInfoDoc && m_pInfoDoc->GetDocID() == dwDocID)
        return m_pInfoDoc;
    if (m_pZpDoc && m_pZpDoc->GetDocID() == dwDocID)
        return m_pZpDoc;
    for (CPDDocument* pDoc : m_aDocs)
        if (pDoc && pDoc->GetDocID() == dwDocID)
            return pDoc;
    return nullptr;
}
