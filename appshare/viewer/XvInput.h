// What a live viewer sends the presenter: requests for remote, input and
// annotation control, its remote-control privilege, highlight strokes, and,
// while it holds control, its mouse and keyboard; and the presenter's
// answers about input control and cached packets.
#pragma once

#include "appshare/viewer/XvDrawState.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace appshare {

// Pointer flags of the protocol.
constexpr uint8_t kTsPointerMove = 0x01;
constexpr uint8_t kTsPointerLeft = 0x02;
constexpr uint8_t kTsPointerRight = 0x04;
constexpr uint8_t kTsPointerMiddle = 0x08;
constexpr uint8_t kTsPointerDown = 0x10;
// Key flags of the protocol: 0 down, 12 up; 32 marks the extended keys.
constexpr uint8_t kTsKeyUp = 12;
constexpr uint8_t kTsKeyExtended = 32;

// Requests; each answers 0. The ones without an id send the viewer's share
// id.
int XRequestRemoteControl(tagXvAsce* pXvAsce);
int XRequestQkRemoteControl(tagXvAsce* pXvAsce, uint32_t id);
int XStopQkRemoteControl(tagXvAsce* pXvAsce, uint32_t id);
int XStopRemoteControl(tagXvAsce* pXvAsce);
int XRequestInput(tagXvAsce* pXvAsce);
int XRequestAnnoRemoteControl(tagXvAsce* pXvAsce);
int XStopAnnoRemoteControl(tagXvAsce* pXvAsce);
int XRespondUserPrivilege(tagXvAsce* pXvAsce, uint32_t privilege);
// The stroke goes out under the viewer's share id; objectID is not used.
int XHilightAnnotation(tagXvAsce* pXvAsce, uint32_t objectID, TSPen pen, uint16_t pointCount,
                       const TSPoint16* pointList);

// Local input while holding control. state is X's modifier and button state
// before the event; positions are in window coordinates (the clip offsets
// are added). Wheel buttons (4, 5) and unknown buttons send nothing.
int XHandleShadowMouseButtonEvent(tagXvAsce* pXvAsce, unsigned state, unsigned button, int x, int y);
int XHandleShadowMouseMoveEvent(tagXvAsce* pXvAsce, unsigned state, int x, int y);
// extFlag is kTsKeyExtended for the extended keys, else 0.
int XHandleShadowKeyPressEvent(tagXvAsce* pXvAsce, KeySym keysym, unsigned extFlag);
int XHandleShadowKeyReleaseEvent(tagXvAsce* pXvAsce, KeySym keysym, unsigned extFlag);
// The view lost the focus: an Alt still down is released at the presenter.
int XHandleShadowFocusOutEvent(tagXvAsce* pXvAsce);
// Whether an Alt sent down has not been sent up (one for the process).
bool XvIsAltHeld();

// Asks the presenter to share an application of its list (control command
// 7, 21), or to stop when it is shared (7, 22); nothing for an unknown id.
int XvShareRemoteApplication(tagXvAsce* pXvAsce, uint32_t id);
// Sends the name of each program of the id (binary data of type 2).
int XvShareRemoteProgram(tagXvAsce* pXvAsce, uint32_t id);

// The presenter's callbacks.
uint32_t XShadowInputControl(LPTsAsce pAsce, uint8_t action);
// The presenter's control commands about this viewer: control granted (1,
// 1, own id) or taken (1, 2, own id), annotation granted (5, 1, own id or
// 0) or taken (5, 2, own id); the answers to requests (133 to 136) and
// acknowledged strokes (6) go to the view session as they are.
uint32_t XShadowControlCommand(LPTsAsce pAsce, uint32_t shareID, uint8_t command, uint8_t param1, uint32_t param2);
uint32_t XShadowRequestCachePdu(LPTsAsce pAsce, uint32_t cachePduId, uint16_t cacheIndex);

}  // namespace appshare
