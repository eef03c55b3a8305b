// A 300-page annotated document file (five annotations a page) loaded into
// a document and saved again, beside a plain read and write of the same
// bytes in the same run. Counters: the copy's time (ref_ms), load and save
// over it (ratio), the file's size (kB) and the process's peak resident
// memory (kB). Run by hand.
#include "docshare/common/bench/PDBenchPair.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDObjectTable.h"
#include "docshare/model/PDStringObject.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 300;

long PeakKB()
{
    struct rusage ru = {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// The document file, written once.
const std::string& FilePath()
{
    static std::string s_path;
    if (!s_path.empty())
        return s_path;
    const std::string home = PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    pDoc->SetPageCount(kPages);
    for (int n = 0; n < kPages; ++n) {
        auto* pItem = new tagPDPageOffsetItem;
        pItem->nPageNo = uint16_t(n);
        pDoc->AddPageOffsetItem(pItem);
        CPDWbPage page(pDoc.get());
        page.SetPageNo(n);
        for (int k = 0; k < 16; ++k) {
            auto* pDesc = new CPDFontDesc;
            CPDWordArray a;
            for (int c = 0; c < 120; ++c)
                a.Add(uint16_t(n * 131 + k * 17 + c));
            pDesc->AddSubset(a);
            page.AddObject(pDesc, PD_OBJSET_FONTDESC, 0);
        }
        CPDMemArchive ar;
        page.SerializeToArchive(ar, PD_POLICY_DOCUMENT);
        const std::vector<uint8_t> record = PDTestBytes(ar);
        CPDDataBlock block;
        block.Alloc(DWORD(record.size()));
        block.Write(0, record.data(), DWORD(record.size()));
        pDoc->SavePageContentDataBlock(&block, n);
        auto* pAnnot = new CPDAnnotationPage(pDoc.get(), DWORD(n));
        pDoc->AddAnnotationPage(pAnnot);
        for (int k = 0; k < 5; ++k) {
            auto* pLine = new CPDAnnotLine;
            pLine->SetPDAnnotLineStru({1, {int16_t(100 * k), 0}, {int16_t(100 * k + 900), 900}, 15, {255, 0, 0}});
            pAnnot->AddAnnotationObject(pLine);
        }
    }
    s_path = home + "/bench300.dkx";
    if (!pDoc->SaveAs(Wide(s_path).c_str()))
        std::fprintf(stderr, "the document did not save\n");
    return s_path;
}

long FileKB(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n / 1024;
}

// The file's bytes read and written again whole, through stdio: what
// loading and saving cannot beat.
void PlainCopy(const std::string& path, const std::string& out)
{
    std::vector<unsigned char> bytes(size_t(FileKB(path) + 1) * 1024);
    FILE* in = std::fopen(path.c_str(), "rb");
    const size_t n = in ? std::fread(bytes.data(), 1, bytes.size(), in) : 0;
    if (in)
        std::fclose(in);
    FILE* f = std::fopen(out.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, n, f);
        std::fclose(f);
    }
    benchmark::DoNotOptimize(n);
}

// Loading and saving, with the plain copy of the same file timed beside it
// in each iteration: "ratio" is load and save over the copy.
void BM_LoadAndSave(benchmark::State& state)
{
    const std::string& path = FilePath();
    const std::wstring out = Wide(path + ".saved");
    PDBenchRunPair(
        state, 0,
        [&] {
            std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
            benchmark::DoNotOptimize(pDoc->Load(Wide(path).c_str()));
            benchmark::DoNotOptimize(pDoc->SaveAs(out.c_str()));
        },
        [&] { PlainCopy(path, path + ".copied"); });
    state.counters["file_kB"] = double(FileKB(path));
    state.counters["peak_kB"] = double(PeakKB());
}
BENCHMARK(BM_LoadAndSave)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
