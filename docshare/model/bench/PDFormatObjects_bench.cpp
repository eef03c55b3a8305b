// Reading and writing 100,000 shape-format and text records (fill, line
// with arrowheads, shadow, animation settings, ruler, paragraph with two
// runs and its text, text box in turn) through the
// object factory, against copying the same bytes, in the same run.
#include "docshare/format/PDFormatObjects.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/PDObjectFactory.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Records() serializes seven sample objects in rotation into one byte string, and both benchmarks
// prepare it outside their loops. The reading benchmark walks that string record by record,
// letting the factory create each object, which then reads itself and writes itself to a second
// archive. The copying benchmark writes the whole string in a single call. Both report bytes per
// second over the same length, so their rates compare directly.
constexpr int kRecords = 100000;

std::vector<uint8_t> Records(CPDDocument& oDoc)
{
    CPDFillFormat fill;
    fill.SetPDDocument(&oDoc);
    fill.GetPDFillFormatStru().FillType = PD_FILL_COLOR;
    fill.GetPDFillFormatStru().PDFillElement.Color = {{1, 2, 3}, 4};
    CPDStrokeLineFormat line;
    line.SetPDDocument(&oDoc);
    line.GetPDStrokeLineFormatStru().FillStyle = 1;
    line.GetPDStrokeLineFormatStru().LineArrowhead = 1;
    line.SetLineArrowhead(tagPDLineArrowhead{1, 2, 3, 4, 5, 6});
    CPDShadowFormat shadow;
    shadow.SetPDDocument(&oDoc);
    shadow.GetShadowFormatStru().XMLShadow.valid = 1;
    CPDAnimationSettings anim;
    anim.SetPDDocument(&oDoc);
    anim.SetPDAnimationSettingsStru(tagPDAnimationSettings{});
    CPDRuler ruler;
    ruler.SetPDDocument(&oDoc);
    const tagPDRulerLevel levels[] = {{1, 2}, {3, 4}};
    const tagPDTabStop stops[] = {{1, 720}};
    ruler.SetExtraData(levels, 2, stops, 1);
    CPDParagraph para;
    para.SetPDDocument(&oDoc);
    // The second run starts at 5, where the first one's 5 characters end, and 5 + 6 = 11
    // characters of two bytes make up the 22 bytes of text.
    const tagPDTextRun runs[] = {{0, 5, {0, 0, 0}, 20}, {5, 6, {255, 0, 0}, 21}};
    // Handed over through SetExtraData and not freed here, unlike the stack arrays of runs, levels
    // and stops.
    auto* pText = static_cast<unsigned char*>(PDAllocMem(22));
    std::memset(pText, 'a', 22);
    para.SetExtraData(runs, 2, pText, 22);
    CPDTextBox box;
    box.SetPDDocument(&oDoc);
    tagPDTextBox boxRec = {{72, 72, 72, 72}, 0, 0, 0, 0, 0, 3};
    box.SetPDTextBoxStru(boxRec);
    auto* pIds = static_cast<unsigned char*>(PDAllocMem(12));
    std::memset(pIds, 1, 12);
    box.SetExtraData(pIds, 12);
    CPDIDObject* const objects[] = {&fill, &line, &shadow, &anim, &ruler, &para, &box};
    CPDMemArchive ar;
    for (int i = 0; i < kRecords; ++i) {
        // 100,000 is 7 * 14285 + 5, so the first five kinds occur 14286 times and the last two
        // 14285 times.
        CPDIDObject* p = objects[i % 7];
        p->SetObjectID(static_cast<uint32_t>(i));
        // The result is not looked at here; a record left out shows up later as a wrong count in
        // BM_ReadWriteFormats.
        p->SerializeToArchive(ar, PD_POLICY_CURRENT);
    }
    return PDTestBytes(ar);
}

void BM_ReadWriteFormats(benchmark::State& state)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    std::vector<uint8_t> bytes = Records(*pDoc);
    for (auto _ : state) {
        CPDMemArchive in(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        CPDMemArchive out;
        // Room for the whole output up front keeps buffer growth out of the timing.
        out.Reserve(static_cast<DWORD>(bytes.size()));
        int nDone = 0;
        while (in.Remaining() > 0) {
            std::unique_ptr<CPDIDObject> p(CPDObjectFactory::CreateObject(in, *pDoc, PD_POLICY_CURRENT, nullptr));
            // The order matters, since both calls work on the same archive: the factory picks the
            // class, then the object reads its body. A failure at any step leaves the loop, which
            // could otherwise spin on a record that is not consumed, and the short count is
            // reported below.
            if (!p || !p->SerializeFromArchive(in, PD_POLICY_CURRENT, nullptr) ||
                !p->SerializeToArchive(out, PD_POLICY_CURRENT))
                break;
            ++nDone;
        }
        if (nDone != kRecords || out.GetArchiveSize() != bytes.size())
            state.SkipWithError("records did not read and write back");
    }
    // The input length counts once an iteration, although the bytes are both read and written.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadWriteFormats)->Unit(benchmark::kMillisecond);

void BM_CopySameBytes(benchmark::State& state)
{
    PDTestUseHome();
    std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
    std::vector<uint8_t> bytes = Records(*pDoc);
    for (auto _ : state) {
        CPDMemArchive out;
        out.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
        // Keeps the compiler from dropping a copy whose result is not used.
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

