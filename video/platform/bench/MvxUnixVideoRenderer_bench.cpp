// Cost of one 1280 x 720 I420 frame through the renderer into a window of
// the same size on a private Xvfb: conversion, scaling, the put to the
// window's pixel format and the copy to the window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/platform/MvxUnixVideoRenderer.h"
#include "video/platform/tests/MvxUnixVideoRendererTestPeer.h"
#include "testing/MvxX11TestSupport.h"

namespace {

DWORD g_now = 0;
DWORD BenchClock()
{
    // Every frame arrives 40 ms after the last and draws in no time, so
    // none is dropped.
    return g_now;
}

void BM_RenderI420_1280x720(benchmark::State& state)
{
    if (!mvxtest::XvfbServer::Available()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    mvxtest::XvfbServer server;
    if (!server.Start(24)) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    Display* host = XOpenDisplay(server.Display().c_str());
    if (!host) {
        state.SkipWithError("no connection to Xvfb");
        return;
    }
    Window window = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 1280, 720, 0, 0, 0);
    XMapWindow(host, window);
    XSync(host, False);

    X11RenderInitialize();
    tagViewInfo record = {};
    record.window = window;
    IMvxVideoRenderer* renderer = nullptr;
    CreateVideoRenderer(&record, &renderer);
    auto* impl = static_cast<CMvxUnixVideoRenderer*>(renderer);
    CMvxUnixVideoRendererTestPeer::SetClock(impl, BenchClock);
    X11RenderHeartBeat();
    // Follow the host window's size before measuring.
    renderer->ReDraw();

    const int width = 1280, height = 720;
    std::vector<uint8_t> frame(size_t(width) * height * 3 / 2);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 7);
    MvxVideoFormat format = {MvxI420, uint32_t(width), uint32_t(height), 30.0f, 0};
    for (auto _ : state) {
        g_now += 40;
        CMvxMutexGuardT<CMvxMutex> guard(CMvxUnixVideoRendererTestPeer::GetRenderLock(impl));
        benchmark::DoNotOptimize(impl->DeliverImage(frame.data(), uint32_t(frame.size()), &format));
    }
    state.SetItemsProcessed(state.iterations());

    renderer->Release();
    X11RenderUninitialize();
    XCloseDisplay(host);
}
BENCHMARK(BM_RenderI420_1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
