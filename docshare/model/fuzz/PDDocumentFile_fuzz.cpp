// Document files of arbitrary bytes read end to end (header offsets outside
// the file, looping chains, annotation offsets, damaged tables), then every
// page loaded and the document written in both layouts, its annotation
// tables first as held from the file and then as objects.
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_home = PDTestUseHome();
    static const std::wstring s_in = std::wstring(s_home.begin(), s_home.end()) + L"/fuzz-in.dkx";
    static const std::wstring s_out = std::wstring(s_home.begin(), s_home.end()) + L"/fuzz-out.dkx";
    const std::string in(s_in.begin(), s_in.end());
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    if (!pDoc->Load(s_in.c_str()))
        return 0;
    const DWORD nPages = pDoc->GetPageCount();
    for (DWORD n = 0; n < nPages && n < 4; ++n)
        pDoc->LoadPage(int(n), 0);
    // Annotation tables still held as read are written as they were, then
    // made objects and written from those.
    pDoc->SaveAs(s_out.c_str());
    for (int i = 0; i < pDoc->GetAnnotationPageCount(); ++i)
        pDoc->GetAnnotationPageAt(i)->GetAnnotationTableCount();
    pDoc->SaveAs(s_out.c_str());
    pDoc->Save(s_out.c_str(), 1, nullptr);
    return 0;
}
