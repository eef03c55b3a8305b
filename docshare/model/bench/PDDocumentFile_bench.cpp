// A 300-page annotated document file (five annotations a page) loaded into
// a document and saved again, beside a plain read and write of the same
// bytes in the same run, each in processor seconds. Counters: the copy's
// median time (ref_ms), the median of the iterations' ratios of load and
// save over it (ratio), the file's size (kB) and the process's peak
// resident memory (kB). Both ways write a file that is not there yet (the outputs of
// the iteration before are removed untimed), so neither waits on the disk
// for a file it replaces. A run that loads or saves less than the whole
// document, saves other bytes than it loaded, or copies nothing, times no
// work: it says so and exits 1; so does one whose load and save take more
// than kGoal times the copy. Each run prints both times side by side and
// whether the goal was met. Run by hand.
#include "docshare/common/bench/PDBenchPair.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 300;
// Load and save together take at most this many times the plain copy.
constexpr double kGoal = 3.0;
// Iterations of one run: the run is judged once, on the median of them.
constexpr int kIterations = 400;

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

[[noreturn]] void Fail(const char* lpszWhat)
{
    std::fprintf(stderr, "docshare_model_file_bench: %s\n", lpszWhat);
    std::exit(1);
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
        Fail("the document file is not written");
    return s_path;
}

long FileBytes(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n;
}

std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::vector<unsigned char> bytes(size_t(FileBytes(path)));
    FILE* f = std::fopen(path.c_str(), "rb");
    const size_t n = f ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
    if (f)
        std::fclose(f);
    bytes.resize(n);
    return bytes;
}

long FileKB(const std::string& path)
{
    return FileBytes(path) / 1024;
}

// The file's bytes read and written again whole, through stdio: what
// loading and saving cannot beat.
bool PlainCopy(const std::string& path, const std::string& out)
{
    std::vector<unsigned char> bytes(size_t(FileKB(path) + 1) * 1024);
    FILE* in = std::fopen(path.c_str(), "rb");
    const size_t n = in ? std::fread(bytes.data(), 1, bytes.size(), in) : 0;
    if (in)
        std::fclose(in);
    FILE* f = std::fopen(out.c_str(), "wb");
    const bool bCopied = f && n > 0 && std::fwrite(bytes.data(), 1, n, f) == n;
    if (f)
        std::fclose(f);
    benchmark::DoNotOptimize(n);
    return bCopied;
}

// Loading and saving, with the plain copy of the same file timed beside it
// in each iteration: "ratio" is load and save over the copy.
void BM_LoadAndSave(benchmark::State& state)
{
    const std::string& path = FilePath();
    const std::string saved = path + ".saved";
    const std::string copied = path + ".copied";
    const std::wstring out = Wide(saved);
    bool bWhole = true;
    bool bCopied = true;
    PDBenchRunPair(
        state, 0,
        [&] {
            std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
            const bool bLoaded = pDoc->Load(Wide(path).c_str()) && pDoc->GetAnnotationPageCount() == kPages;
            bWhole = bWhole && bLoaded && pDoc->SaveAs(out.c_str()) == 1;
        },
        [&] { bCopied = PlainCopy(path, copied) && bCopied; },
        [&] {
            unlink(saved.c_str());
            unlink(copied.c_str());
        });
    if (!bWhole)
        Fail("the document does not load with its annotation pages or does not save");
    // The save writes the document as it was loaded: the same bytes.
    if (FileBytes(saved) != FileBytes(path) || ReadAll(saved) != ReadAll(path))
        Fail("the saved document differs from the loaded one");
    if (!bCopied)
        Fail("the plain copy copied nothing");
    state.counters["file_kB"] = double(FileKB(path));
    state.counters["peak_kB"] = double(PeakKB());
    const double dRef = state.counters["ref_ms"].value;
    const double dRatio = state.counters["ratio"].value;
    std::printf("load+save %.3f ms, plain copy %.3f ms: %.2f times (goal at most %.1f: %s)\n", dRatio * dRef, dRef,
                dRatio, kGoal, dRatio <= kGoal ? "met" : "not met");
    std::fflush(stdout);
    if (!(dRatio > 0) || dRatio > kGoal)
        Fail("load and save take more than the goal's times the plain copy");
}
BENCHMARK(BM_LoadAndSave)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);

}  // namespace
