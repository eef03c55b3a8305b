// The document's runtime fonts: the PFR subsets its shared font objects carry
// gathered into one growing PFR font per face (font module), each handed to
// the document's font space as a memory typeface stream, added once and
// reloaded after every change.
#pragma once

#include "docshare/format/fonts/PfrBuffer.h"
#include "docshare/object/PDList.h"
#include "docshare/object/PDObject.h"
#include "docshare/object/PDStringObject.h"

#include <cstdint>

class CFFSpace;
class CPDDocument;
class CPDDoc;
class CPfr;

// One face (name, weight, character set, glyph-index mode): the union of the
// subsets merged so far and the face's complete PFR bytes.
class CPDFontModule : public CPDObject {
public:
    CPDFontModule();
    ~CPDFontModule() override;
    CPDFontModule(const CPDFontModule&) = delete;
    CPDFontModule& operator=(const CPDFontModule&) = delete;

    uint32_t GetStreamPos() const { return m_StreamPos; }
    void SetStreamPos(uint32_t pos) { m_StreamPos = pos; }

    CPDFontDesc m_FontDesc;
    CEnhanceBuf m_Buff;
    uint32_t m_StreamPos = 0;
    CPfr* m_pPfr = nullptr;
    uint8_t m_bMergedNewData = 0;
};

class CPDRuntimeFont : public CPDObject {
public:
    CPDRuntimeFont();
    ~CPDRuntimeFont() override;
    CPDRuntimeFont(const CPDRuntimeFont&) = delete;
    CPDRuntimeFont& operator=(const CPDRuntimeFont&) = delete;

    // The document whose shared font objects are merged and whose font
    // space receives the faces.
    void SetDoc(CPDDocument* pDoc) { m_pDoc = pDoc; }
    CPDDocument* GetDoc() const { return m_pDoc; }
    void SetCurrentFontDesc(CPDFontDesc* pDesc) { m_pCurrentFontDesc = pDesc; }
    CPDFontDesc* GetCurrentFontDesc() const { return m_pCurrentFontDesc; }
    void SetPfr(void* hPfr) { m_hPfr = hPfr; }

    // The list owns the description from now on.
    void AddFontDesc(CPDFontDesc* pDesc);
    CPDFontDesc* PositionFontDesc(const wchar_t* lpszFaceName, int32_t nWeight, uint8_t nCharSet,
                                  uint8_t nGlyphIndex);
    void Reset();
    // Drops the parsed PFR of every module; bytes and stream handles stay.
    void DeletePfr();
    // Merges the subset of the shared font object; true when the face holds it.
    bool FFMergeFont(DWORD dwFontObjectID);
    // Hands every changed module to the font space; true when one was handled.
    bool FFSetupFont();

    int GetModuleCount() const { return m_ModuleList.GetCount(); }
    // The module at a list index, or null.
    CPDFontModule* GetModuleAt(int nIndex) const;

private:
    void DeleteAll();
    // The document's font space, made on first need; null without one.
    CFFSpace* FontSpace() const;

    CPDObList m_ModuleList{10};
    CPDFontDesc* m_pCurrentFontDesc = nullptr;
    CPDObList m_FontDescList{10};
    CPDDocument* m_pDoc = nullptr;
    void* m_hPfr = nullptr;
};
