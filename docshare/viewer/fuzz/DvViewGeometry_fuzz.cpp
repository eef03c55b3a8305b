// The page view's geometry from arbitrary values: screen metrics (zero,
// negative, huge), page sizes 0 to 65535 twips, drawing areas of any size,
// any fit type and origin. The fit zoom, when taken, is positive and at most
// 4.0; the clamped origin lies on the page; the view information is 24
// bytes whatever the zoom. Then a page view without a display (96 dots per
// inch) takes the same page, output size, fit, origin and a laser pointer
// anywhere in 32 bits, rotations included, and the module's commands with
// output sizes and origins anywhere.
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/viewer/DvModuleCommand.h"
#include "docshare/viewer/DvViewGeometry.h"
#include "docshare/viewer/DvWbView.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Reader {
    const uint8_t* p;
    size_t n;
    template <typename T>
    T Get()
    {
        T v{};
        const size_t k = n < sizeof(T) ? n : sizeof(T);
        if (k == 0)
            return v;
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
};

void CheckGeometry(Reader& in)
{
    const tagDvScreenMetrics m = {in.Get<int32_t>(), in.Get<int32_t>(), in.Get<int32_t>(), in.Get<int32_t>()};
    const uint32_t pageW = in.Get<uint16_t>(), pageH = in.Get<uint16_t>();
    const int32_t drawW = in.Get<int32_t>(), drawH = in.Get<int32_t>(), fit = in.Get<int32_t>();
    double zoom = -1;
    if (DvFitZoom(m, pageW, pageH, drawW, drawH, fit, &zoom)) {
        if (!(zoom > 0 && zoom <= DV_MAX_FIT_ZOOM))
            abort();
    } else if (zoom != -1) {
        abort();
    }
    const int64_t org = in.Get<int64_t>() >> 2, page = in.Get<int32_t>(), draw = in.Get<int32_t>();
    const int64_t clamped = DvClampOrigin(org, page, draw);
    if (page > draw ? clamped > page - draw : clamped != 0)
        abort();
    uint8_t bytes[24];
    DvViewInfoBytes(pageW, pageH, in.Get<double>(), org, clamped, fit, bytes);
    (void)DvPixelsToTwipsX(m, org);
    (void)DvPixelsToTwipsY(m, org);
}

void RunView(Reader& in)
{
    CDvApp app{0};
    CPDDocument doc;
    if (!doc.NewDocumentHeader())
        return;
    doc.SetPageCount(1);
    auto* pItem = new tagPDPageOffsetItem;
    pItem->nPageNo = 0;
    pItem->bReady = 1;
    const uint16_t w = in.Get<uint16_t>(), h = in.Get<uint16_t>();
    pItem->rtPageFrame = {0, 0, w, h};
    doc.AddPageOffsetItem(pItem);
    auto* pPage = new CPDWbPage(&doc);
    pPage->SetPDPageHeader(new CPDWbPageHeader, 1);
    pPage->SetPageNo(0);
    pPage->GetPDPageHeader()->SetPageFrame({0, 0, w, h});
    // 0, 90, 180, 270 and angles off a quarter turn, which leave the page
    // upright.
    pPage->GetPDPageHeader()->SetDocumentRotationDegree(in.Get<uint8_t>() % 4 * 90 + in.Get<uint8_t>() % 3);
    doc.SetCurrentPage(pPage, 0);
    doc.m_nCurPagePos = doc.m_nFocusPagePos = 0;
    doc.m_ZoomContext.m_lFitToWindow = in.Get<int8_t>();
    doc.SetDocZoomFactor(in.Get<double>());
    doc.m_ZoomContext.m_nOrgX = in.Get<int32_t>();
    doc.m_ZoomContext.m_nOrgY = in.Get<int32_t>();
    app.m_pActiveDoc = &doc;
    DvSetApp(&app);
    doc.SetApp(&app);
    {
        CDvWbView view;
        view.SetApp(&app);
        app.m_pWbView = &view;
        doc.AddView(&view);
        view.SetMasterDoc(&doc);
        view.OnResize(in.Get<uint16_t>(), in.Get<uint16_t>(), 0);
        view.CalculatePage(doc.m_ZoomContext.m_lFitToWindow);
        view.AdjustViewInfo();
        for (int i = 0; i < 4 && in.n; ++i) {
            const int32_t x = in.Get<int32_t>(), y = in.Get<int32_t>();
            view.DrawLaserPointer(x, y, in.Get<uint8_t>() & 1);
            view.PanLaserPointer(x, y);
        }
        // The module's commands: output sizes anywhere in 32 bits, view
        // origins, ticks.
        for (int i = 0; i < 4 && in.n; ++i) {
            const uint32_t w = in.Get<uint32_t>(), h = in.Get<uint32_t>();
            const int16_t origin[2] = {in.Get<int16_t>(), in.Get<int16_t>()};
            DvOnModuleCommand(&app, DV_MODULE_CMD_OUTPUT_SIZE, w, h);
            DvOnModuleCommand(&app, DV_MODULE_CMD_VIEW_ORIGIN, reinterpret_cast<uintptr_t>(origin), 0);
            DvOnModuleCommand(&app, DV_MODULE_CMD_TICK, 0, 0);
        }
        delete g_outputRGB;
        g_outputRGB = nullptr;
        app.m_pWbView = nullptr;
    }
    DvSetApp(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in = {data, size};
    CheckGeometry(in);
    RunView(in);
    return 0;
}
