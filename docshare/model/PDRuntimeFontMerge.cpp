// The runtime fonts' merging and set-up, defined with the document whose
// shared font objects they merge and whose font space receives the faces.
#include "docshare/format/fonts/PDRuntimeFont.h"

#include "docshare/format/fonts/FFSpace.h"
#include "docshare/format/fonts/PfrResource.h"
#include "docshare/model/PDDocument.h"

#include <memory>
#include <new>

namespace {

// Merges a document's shared font data into one module per face and hands the faces to the font
// space. FFMergeFont either adds glyphs to the modules whose descriptor matches, marking them as
// changed, or starts a new module and delivers its bytes at once. FFSetupFont later writes the
// changed modules back to bytes and reloads or adds their faces, so several merges into a face
// cost a single reload. The mark m_bMergedNewData carries the pending work from one call to the
// other.
constexpr uint8_t kMemoryDelivery = 2;

FFDELIVERYSPECS MemorySpecs(const uint8_t* p, uint32_t n)
{
    // Only the pointer and the length are stored; no bytes are copied here.
    FFDELIVERYSPECS specs;
    specs.mem.pMem = p;
    specs.mem.nSize = n;
    return specs;
}

}  // namespace

CFFSpace* CPDRuntimeFont::FontSpace() const { return m_pDoc ? m_pDoc->GetFFSpace() : nullptr; }

bool CPDRuntimeFont::FFMergeFont(DWORD dwFontObjectID)
{
    if (!m_pDoc)
        return false;
    auto* pFont = dynamic_cast<CPDFont*>(m_pDoc->GetSharingObjectByID(dwFontObjectID));
    if (!pFont)
        return false;
    auto* pDesc = dynamic_cast<CPDFontDesc*>(m_pDoc->GetSharingObjectByID(pFont->GetPDFontStru().FontDescID));
    if (!pDesc)
        return false;
    const uint8_t* pData = pFont->GetFontData();
    const uint32_t nData = pFont->GetFontDataSize();

    // The loop does not stop at the first match: each module of the same font either has the
    // subset already or receives it.
    bool bPresent = false;
    for (DWORD pos = m_ModuleList.GetHeadPosition(); pos;) {
        auto* pModule = static_cast<CPDFontModule*>(m_ModuleList.GetNext(pos));
        if (!pModule->m_FontDesc.IsSameFont(pDesc))
            continue;
        if (pDesc->IsSubsetOf(&pModule->m_FontDesc)) {
            bPresent = true;
            continue;
        }
        // The parsed PFR is built on the first merge and kept. Bytes left over after the read
        // count as a failure.
        if (!pModule->m_pPfr) {
            std::unique_ptr<CPfr> pPfr(new (std::nothrow) CPfr);
            uint32_t nRead = 0;
            if (!pPfr || pPfr->ReadContent(pModule->m_Buff.GetBuffer(), pModule->m_Buff.GetCount(), nRead) != 0 ||
                nRead != pModule->m_Buff.GetCount())
                return false;
            pModule->m_pPfr = pPfr.release();
        }
        uint32_t nSize = 0;
        if (!pData || pModule->m_pPfr->MergeExtractData2(pData, nData, &pDesc->GetSubset(), nSize) != 0)
            return false;
        // The subset grows only after the merge has succeeded; otherwise a failed merge would make
        // the next call report these glyphs as present.
        pModule->m_FontDesc.AddSubset(pDesc->GetSubset());
        pModule->m_bMergedNewData = 1;
        bPresent = true;
    }
    if (bPresent)
        return true;

    // Without a font space no module is started, and the call still reports success.
    CFFSpace* pSpace = FontSpace();
    if (!pSpace)
        return true;
    // A face starts only from bytes that read as a whole resource: a later
    // subset could not be merged into anything else.
    std::unique_ptr<CPfr> pPfr(new (std::nothrow) CPfr);
    uint32_t nRead = 0;
    if (!pPfr || !pData || pPfr->ReadContent(pData, nData, nRead) != 0 || nRead != nData)
        return false;
    auto* pModule = new (std::nothrow) CPDFontModule;
    if (!pModule)
        return false;
    pModule->m_FontDesc.SetPDFontDescStru(pDesc->GetPDFontDescStru());
    pModule->m_FontDesc.SetFaceName(pDesc->GetFaceNameW().c_str());
    pModule->m_FontDesc.SetSubset(pDesc->GetSubset());
    if (!pModule->m_Buff.AppendDataFromBuffer(pData, nData)) {
        delete pModule;
        return false;
    }
    // From here the list holds the module, so the failure paths that delete it must come earlier.
    m_ModuleList.AddTail(pModule);
    pModule->m_pPfr = pPfr.release();
    pSpace->FFSetCurGlyphindex(pDesc->GetPDFontDescStru().cGlyphIndex);
    pModule->SetStreamPos(pSpace->FFAddFont(kMemoryDelivery, MemorySpecs(pData, nData)));
    pModule->m_bMergedNewData = 0;
    return true;
}

bool CPDRuntimeFont::FFSetupFont()
{
    if (!m_pDoc)
        return false;
    // True means that a changed module was found; false means either a failure or nothing to do.
    bool bHandled = false;
    for (DWORD pos = m_ModuleList.GetHeadPosition(); pos;) {
        auto* pModule = static_cast<CPDFontModule*>(m_ModuleList.GetNext(pos));
        if (!pModule->m_bMergedNewData)
            continue;
        bHandled = true;
        CEnhanceBuf oOut(16384, 4096);
        uint32_t nWritten = 0;
        // A module whose PFR was dropped since the merge has nothing new to write.
        if (!pModule->m_pPfr || pModule->m_pPfr->WriteContent(oOut, nullptr, nWritten) != 0)
            return false;
        pModule->m_Buff.Reset();
        if (!pModule->m_Buff.AppendDataFromBuffer(oOut.GetBuffer(), oOut.GetCount()))
            return false;
        CFFSpace* pSpace = FontSpace();
        const FFDELIVERYSPECS specs = MemorySpecs(pModule->m_Buff.GetBuffer(), pModule->m_Buff.GetCount());
        // A stream position marks a face the space already knows, which is reloaded in place. A
        // module with neither position nor space keeps its mark, so a later call tries again.
        if (pModule->GetStreamPos()) {
            if (pSpace)
                pSpace->FFReloadFont(kMemoryDelivery, specs, pModule->GetStreamPos());
            pModule->m_bMergedNewData = 0;
        } else if (pSpace) {
            pModule->SetStreamPos(pSpace->FFAddFont(kMemoryDelivery, specs));
            pModule->m_bMergedNewData = 0;
        }
    }
    return bHandled;
}
