// The module commands that reach the viewer's page view: the player layer's
// periodic tick, an expose of the output window, a new view origin and the
// output size (which creates or resizes the RGB frame buffer).
#pragma once

#include <cstdint>

class CDvApp;

constexpr uint32_t DV_MODULE_CMD_TICK = 10;
constexpr uint32_t DV_MODULE_CMD_EXPOSE = 20;
// lParam points to two signed 16-bit values: the origin's x and y.
constexpr uint32_t DV_MODULE_CMD_VIEW_ORIGIN = 22;
// lParam is the width, wParam the height; a size above 32767 a side or
// 2^26 pixels is refused and the output keeps its size.
constexpr uint32_t DV_MODULE_CMD_OUTPUT_SIZE = 23;

// Runs one module command on the application's page view; nothing without
// an application or view, or for another command.
void DvOnModuleCommand(CDvApp* pApp, uint32_t nCmd, uintptr_t lParam, uintptr_t wParam);

// Before a picture is taken (converting): a frame of the shown page's
// running slide animation at the instant (DvAnimFrames.cpp).
void DvAnimateForPicture(CDvApp* pApp);
// The shown page's animation played again from its events (see
// CDvWbView::ReplayAnimation).
void DvReplayAnimation(CDvApp* pApp);
