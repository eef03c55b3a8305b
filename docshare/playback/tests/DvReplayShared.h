// What dvreplay and dvlive share: the document-view interface's answers for
// every document seen so far as JSON, the frames the output sends written as
// PNG files as they come, and the mapped output window they paint on.
#pragma once

#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDDocument.h"
#include "docshare/playback/RDOutput.h"
#include "docshare/viewer/DvApp.h"

#include <X11/Xlib.h>
#include <nlohmann/json.hpp>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace dvreplay {

using json = nlohmann::ordered_json;

// What the document-view interface answers for every document seen so far.
inline json Answers(IRVNDocView& view, CDvApp& app, std::vector<uint32_t>& aSeen)
{
    auto seen = [&](uint32_t id) {
        for (uint32_t s : aSeen)
            if (s == id)
                return;
        aSeen.push_back(id);
    };
    for (int i = 0; i < app.GetDocumentCount(); ++i)
        if (CPDDocument* pDoc = app.GetDocAt(i))
            seen(pDoc->GetDocID());
    json docs = json::array();
    for (uint32_t id : aSeen) {
        json d = {{"id", id}, {"exists", view.RVN_IsDocExist(id)}};
        if (d["exists"] == 1) {
            d["pos"] = static_cast<int64_t>(view.RVN_GetCurrentPagePos(id));
            d["page_id"] = static_cast<uint64_t>(view.RVN_GetActivePageID(id));
            auto* pDoc = dynamic_cast<CPDDocument*>(app.GetDocByDocID(id));
            const DWORD nCount = pDoc ? pDoc->GetPageCount() : 0;
            d["page_count"] = nCount == 0xFFFFFFFF ? -1 : static_cast<int64_t>(nCount);
            if (const wchar_t* pTitle = app.GetItemTextByData(id))
                d["title"] = std::string(pTitle, pTitle + std::wcslen(pTitle));
            json pages = json::array();
            const int nPages = nCount == 0xFFFFFFFF ? 0 : static_cast<int>(std::min<DWORD>(nCount, 64));
            for (int p = 0; p < nPages; ++p)
                pages.push_back({view.RVN_IsPageExist(id, p), view.RVN_IsPageReady(id, p)});
            d["pages"] = pages;
        }
        docs.push_back(d);
    }
    return {{"active", static_cast<uint64_t>(view.RVN_GetActiveDocID())}, {"docs", docs}};
}

// One 32-bit frame of the output (blue, green, red, unused per pixel) as an
// RGB PNG; false when the file cannot be written.
inline bool WritePng(const std::string& strPath, const uint8_t* pRows, int nStride, int nWidth, int nHeight)
{
    FILE* f = std::fopen(strPath.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool bOk = png && info;
    std::vector<uint8_t> row(size_t(nWidth) * 3);
    if (bOk && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(nWidth), png_uint_32(nHeight), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        for (int y = 0; y < nHeight; ++y) {
            const uint8_t* p = pRows + size_t(y) * size_t(nStride);
            for (int x = 0; x < nWidth; ++x) {
                row[size_t(x) * 3] = p[x * 4 + 2];
                row[size_t(x) * 3 + 1] = p[x * 4 + 1];
                row[size_t(x) * 3 + 2] = p[x * 4];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
    } else {
        bOk = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(f) == 0 && bOk;
}

// The frames the output sends, written as they come.
inline std::string g_strFrames;
inline json g_frameNames = json::array();
inline int g_nFrames = 0;
inline bool g_bFrameFailed = false;

inline void OnContainerNotice(uint32_t nCode, uintptr_t value, void*)
{
    if (nCode != 900 || g_strFrames.empty())
        return;
    const auto* pFrame = reinterpret_cast<const rgb_t*>(value);
    if (!pFrame || !pFrame->buffer || pFrame->bits_per_pixel != 32 || !g_outputRGB)
        return;
    char achName[32];
    std::snprintf(achName, sizeof(achName), "frame-%04d.png", g_nFrames++);
    if (!WritePng(g_strFrames + "/" + achName, pFrame->buffer, int(pFrame->rowstride), g_outputRGB->m_nWidth,
                  int(pFrame->height)))
        g_bFrameFailed = true;
    g_frameNames.push_back(achName);
}

// The output window on the display, mapped before anything draws.
inline Window MakeOutputWindow(Display* dpy, int nWidth, int nHeight)
{
    const int screen = DefaultScreen(dpy);
    Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, unsigned(nWidth), unsigned(nHeight), 0,
                                     BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XSelectInput(dpy, win, StructureNotifyMask);
    XMapWindow(dpy, win);
    XEvent ev;
    do
        XNextEvent(dpy, &ev);
    while (ev.type != MapNotify || ev.xmap.window != win);
    XSelectInput(dpy, win, NoEventMask);
    return win;
}


// The module entry's set-up of the drawing layer on a new output window of
// the display, its frames written as they come.
inline Window StartModuleOutput(Display* dpy, int nWidth, int nHeight)
{
    const Window win = MakeOutputWindow(dpy, nWidth, nHeight);
    XvInitialize(dpy, win);
    XSetFrameOutput(win, RDFrameSink());
    g_pfCCNotify = &OnContainerNotice;
    return win;
}

// And its end, after the application went: the frame buffer, the X layer
// and the display.
inline void EndModuleOutput(Display* dpy)
{
    delete g_outputRGB;
    g_outputRGB = nullptr;
    XSetFrameOutput(0, nullptr);
    if (dpy) {
        XvUnInitialize(&stru_XvAsce);
        XCloseDisplay(dpy);
    }
}

} // namespace dvreplay
