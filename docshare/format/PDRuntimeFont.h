// The document's embedded-font renderer as the document model reaches it:
// bound to its document, it hands the document's font resources to the font
// space and merges shared fonts into them. The font subsystem implements it.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

class CPDDocument;

class CPDRuntimeFont {
public:
    CPDRuntimeFont() = default;
    CPDRuntimeFont(const CPDRuntimeFont&) = delete;
    CPDRuntimeFont& operator=(const CPDRuntimeFont&) = delete;

    void SetDoc(CPDDocument* pDoc) { m_pDoc = pDoc; }
    CPDDocument* GetDoc() const { return m_pDoc; }
    // Called before a page is loaded and after font data arrives.
    void FFSetupFont();
    // Merges the embedded font of the shared font object; non-zero when merged.
    int FFMergeFont(DWORD dwFontObjectID);
    // Drops the font resources held by the font modules.
    void DeletePfr();

private:
    CPDDocument* m_pDoc = nullptr;
};
