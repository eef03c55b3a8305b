// The client side of the sharing X server extension's protocol: whether the
// server has the extension, and the requests that open and close the
// extension's stream to the host's listening socket.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace appshare {

// The extension's name in the server's query (at most 6 characters).
extern char g_szXRelayExtensionName[7];
extern int g_nXRelayMajorOpcode;
extern int g_nXRelayFirstEvent;
extern int g_nXRelayFirstError;
// The first byte of the open and close requests: the major opcode, once
// the query found the extension.
extern int X_XRelayOpenConnection;
extern int X_XRelayCloseConnection;

constexpr uint8_t kXRelayOpenConnectionMinor = 10;
constexpr uint8_t kXRelayCloseConnectionMinor = 11;
constexpr int kXRelayOpenConnectionSize = 32;
constexpr int kXRelayCloseConnectionSize = 24;

// The requests' bytes, multi-byte fields in the byte order given (true: most
// significant byte first, as the client announced to the server).
void XRelayEncodeOpenConnection(uint8_t opcode, uint32_t addr, uint32_t port, bool msbFirst,
                                uint8_t out[kXRelayOpenConnectionSize]);
void XRelayEncodeCloseConnection(uint8_t opcode, bool msbFirst, uint8_t out[kXRelayCloseConnectionSize]);

// 1 when the server has the extension (asked once; a known opcode answers
// at once), else 0.
int XRelayQueryExtension(Display* dpy);
// Write the request and flush it; 0, or -1 (nothing sent) while no query
// has found the extension: a request without its opcode would reach
// another part of the server.
int XRelayOpenConnection(Display* dpy, uint32_t ip_addr, uint32_t port);
int XRelayCloseConnection(Display* dpy);

}  // namespace appshare
