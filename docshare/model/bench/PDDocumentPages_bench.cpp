// A session's document of 1000 pages: announce every page, deliver every
// page's block, load 100 pages picked at random. The document keeps the
// pages in its page file and one page in memory; the comparison keeps every
// record in memory and reads pages from there. Both run in the same
// process; the counters give the resident memory each held once all pages
// had arrived (kB) and the process's peak. Run by hand.
#include "docshare/object/PDArchive.h"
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
#include <memory>
#include <random>
#include <vector>

namespace {

// Both benchmarks replay the same prepared records and the same list of page numbers, made before
// their loops so that neither the time nor the held memory includes them. Each iteration samples
// resident memory, fills its store, samples again, and only then loads pages. The page-file run
// goes through announced items and entity ids, while the in-memory run copies the records and
// parses each page itself. The held figure reported is that of the last iteration.
constexpr int kPages = 1000;
constexpr int kLoads = 100;

// Takes the second field of statm, the resident pages, and scales it by the page size: 2560 pages
// of 4096 bytes give 2560 * 4 = 10240 kB. An unreadable file gives 0.
long ResidentKB()
{
    long nPages = 0;
    long nResident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &nPages, &nResident) != 2)
            nResident = 0;
        std::fclose(f);
    }
    return nResident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakKB()
{
    struct rusage ru = {};
    getrusage(RUSAGE_SELF, &ru);
    // On Linux this is in kilobytes and covers the whole process so far, so it never falls, and
    // the benchmark that runs later also reports the peak of the earlier one.
    return ru.ru_maxrss;
}

// Page records of a few kilobytes each: font descriptions with large
// subsets, some raw and some stored compressed.
const std::vector<std::vector<uint8_t>>& Records()
{
    static std::vector<std::vector<uint8_t>> s_records;
    // Built on the first call and kept, so both benchmarks get identical bytes and the returned
    // reference stays valid until the process exits.
    if (!s_records.empty())
        return s_records;
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    // The fixed seed makes every run generate the same records.
    std::mt19937 rng(7);
    for (int n = 0; n < kPages; ++n) {
        CPDWbPage page(pDoc.get());
        page.SetPageNo(n);
        // 16 descriptions of 120 random 16-bit values come to 3840 bytes of subset data a page.
        for (int k = 0; k < 16; ++k) {
            auto* pDesc = new CPDFontDesc;
            CPDWordArray a;
            for (int c = 0; c < 120; ++c)
                a.Add(static_cast<uint16_t>(rng()));
            pDesc->AddSubset(a);
            page.AddObject(pDesc, PD_OBJSET_FONTDESC, 0);
        }
        CPDMemArchive ar;
        page.SerializeToArchive(ar, PD_POLICY_DOCUMENT);
        s_records.push_back(PDTestBytes(ar));
    }
    return s_records;
}

std::vector<int> PagesToLoad()
{
    std::mt19937 rng(11);
    std::vector<int> pages;
    for (int i = 0; i < kLoads; ++i)
        pages.push_back(static_cast<int>(rng() % kPages));
    return pages;
}

void BM_PageFile(benchmark::State& state)
{
    PDTestUseHome();
    const std::vector<std::vector<uint8_t>>& records = Records();
    const std::vector<int> pages = PagesToLoad();
    long nHeld = 0;
    for (auto _ : state) {
        // Sampled before the document exists, so its own memory counts as held.
        const long nBefore = ResidentKB();
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
        pDoc->SetPageCount(kPages);
        for (int n = 0; n < kPages; ++n) {
            auto* p = new tagPDPageOffsetItem;
            p->nPageNo = static_cast<uint16_t>(n);
            // This id ties the item to its block: the delivery loop below passes the same 1000 +
            // n, so the items have to be added first.
            p->dwEntityID = 1000u + n;
            p->pPageHeader = new CPDWbPageHeader;
            pDoc->AddPageOffsetItem(p);
        }
        for (int n = 0; n < kPages; ++n) {
            CPDDataBlock block;
            block.Alloc(static_cast<DWORD>(records[n].size()));
            block.Write(0, records[n].data(), static_cast<DWORD>(records[n].size()));
            if (!pDoc->UpdateSharedDataBlock(1000u + n, block.GetHandle()))
                state.SkipWithError("a page was not filed");
        }
        // Taken before the first LoadPage, so memory used for loading pages is left out.
        nHeld = ResidentKB() - nBefore;
        for (int n : pages) {
            CPDWbPage* pPage = pDoc->LoadPage(n, 0);
            if (!pPage || pPage->GetPageNo() != n)
                state.SkipWithError("a page did not load");
        }
    }
    state.counters["held_kB"] = static_cast<double>(nHeld);
    state.counters["peak_kB"] = static_cast<double>(PeakKB());
}

void BM_InMemoryRecords(benchmark::State& state)
{
    PDTestUseHome();
    const std::vector<std::vector<uint8_t>>& records = Records();
    const std::vector<int> pages = PagesToLoad();
    long nHeld = 0;
    for (auto _ : state) {
        const long nBefore = ResidentKB();
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
        // A deep copy of all records, made after the first sample; referring to the shared ones
        // would show almost no held memory.
        std::vector<std::vector<uint8_t>> held(kPages);
        for (int n = 0; n < kPages; ++n)
            held[n] = records[n];
        nHeld = ResidentKB() - nBefore;
        // Declared after the document it is built on, so it is destroyed first. Each assignment in
        // the loop frees the page before it.
        std::unique_ptr<CPDWbPage> pPage;
        for (int n : pages) {
            pPage = std::make_unique<CPDWbPage>(pDoc.get());
            CPDMemArchive ar(held[n].data(), static_cast<DWORD>(held[n].size()), 0);
            if (!pPage->SerializeFromArchive(ar, PD_POLICY_DOCUMENT) || pPage->GetPageNo() != n)
                state.SkipWithError("a page did not load");
        }
    }
    state.counters["held_kB"] = static_cast<double>(nHeld);
    state.counters["peak_kB"] = static_cast<double>(PeakKB());
}

}  // namespace

BENCHMARK(BM_PageFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InMemoryRecords)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
