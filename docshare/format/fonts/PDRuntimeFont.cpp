// Runtime fonts: merging shared font subsets into one PFR per face and
// handing the faces to the document's font space.
#include "docshare/format/fonts/PDRuntimeFont.h"

#include "docshare/common/pdcommon/PDWideFunc.h"
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/format/fonts/PfrResource.h"
#include "docshare/object/PDDoc.h"

#include <memory>
#include <new>

CPDFontModule::CPDFontModule() : m_Buff(32, 32) {}

CPDFontModule::~CPDFontModule()
{
    delete m_pPfr;
    m_pPfr = nullptr;
}

CPDRuntimeFont::CPDRuntimeFont() = default;

CPDRuntimeFont::~CPDRuntimeFont()
{
    DeletePfr();
    DeleteAll();
}

void CPDRuntimeFont::DeleteAll()
{
    while (!m_FontDescList.IsEmpty())
        delete m_FontDescList.RemoveHead();
    while (!m_ModuleList.IsEmpty())
        delete m_ModuleList.RemoveHead();
}

void CPDRuntimeFont::AddFontDesc(CPDFontDesc* pDesc)
{
    if (pDesc)
        m_FontDescList.AddTail(pDesc);
}

CPDFontDesc* CPDRuntimeFont::PositionFontDesc(const wchar_t* lpszFaceName, int32_t nWeight, uint8_t nCharSet,
                                              uint8_t nGlyphIndex)
{
    for (DWORD pos = m_FontDescList.GetHeadPosition(); pos;) {
        auto* p = static_cast<CPDFontDesc*>(m_FontDescList.GetNext(pos));
        const tagPDFontDesc& s = p->GetPDFontDescStru();
        if (_wcscasecmp(p->GetFaceNameW().c_str(), lpszFaceName) == 0 && s.lfWeight == nWeight &&
            s.tmCharSet == nCharSet && s.cGlyphIndex == nGlyphIndex)
            return p;
    }
    return nullptr;
}

void CPDRuntimeFont::Reset()
{
    DeleteAll();
    m_pCurrentFontDesc = nullptr;
    m_pDoc = nullptr;
    m_hPfr = nullptr;
}

void CPDRuntimeFont::DeletePfr()
{
    for (DWORD pos = m_ModuleList.GetHeadPosition(); pos;) {
        auto* p = static_cast<CPDFontModule*>(m_ModuleList.GetNext(pos));
        delete p->m_pPfr;
        p->m_pPfr = nullptr;
    }
}

CPDFontModule* CPDRuntimeFont::GetModuleAt(int nIndex) const
{
    const DWORD pos = m_ModuleList.FindIndex(nIndex);
    return pos ? static_cast<CPDFontModule*>(m_ModuleList.GetAt(pos)) : nullptr;
}

// FFMergeFont and FFSetupFont, which reach the document's shared objects
// and font space, are defined with the document (model/PDRuntimeFontMerge.cpp).
