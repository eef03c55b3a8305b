// Requests of the sharing X server extension, written into the display's
// output buffer the way extension libraries do.
#include "appshare/host/XRelayClient.h"

#include <X11/Xlibint.h>

#include <cstring>

namespace appshare {

char g_szXRelayExtensionName[7] = "XRelay";
int g_nXRelayMajorOpcode = 0;
int g_nXRelayFirstEvent = 0;
int g_nXRelayFirstError = 0;
int X_XRelayOpenConnection = 0;
int X_XRelayCloseConnection = 0;

namespace {

void Put16(uint8_t* p, uint16_t v, bool msbFirst)
{
    p[msbFirst ? 1 : 0] = uint8_t(v);
    p[msbFirst ? 0 : 1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v, bool msbFirst)
{
    for (int i = 0; i < 4; ++i)
        p[msbFirst ? 3 - i : i] = uint8_t(v >> (8 * i));
}

// The client's byte order as it announced it to the server.
bool ClientMsbFirst()
{
    const uint16_t probe = 1;
    uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

// Places the request at the end of the display's output buffer as its last
// request, then sends it.
int SendRequest(Display* dpy, const uint8_t* bytes, int size)
{
    if (!dpy || g_nXRelayMajorOpcode == 0)
        return -1;
    LockDisplay(dpy);
    void* req = _XGetRequest(dpy, bytes[0], size_t(size));
    if (req)
        std::memcpy(req, bytes, size_t(size));
    UnlockDisplay(dpy);
    SyncHandle();
    XFlush(dpy);
    return req ? 0 : -1;
}

}  // namespace

void XRelayEncodeOpenConnection(uint8_t opcode, uint32_t addr, uint32_t port, bool msbFirst,
                                uint8_t out[kXRelayOpenConnectionSize])
{
    std::memset(out, 0, kXRelayOpenConnectionSize);
    out[0] = opcode;
    out[1] = kXRelayOpenConnectionMinor;
    Put16(out + 2, kXRelayOpenConnectionSize / 4, msbFirst);
    Put32(out + 4, addr, msbFirst);
    Put32(out + 8, port, msbFirst);
}

void XRelayEncodeCloseConnection(uint8_t opcode, bool msbFirst, uint8_t out[kXRelayCloseConnectionSize])
{
    std::memset(out, 0, kXRelayCloseConnectionSize);
    out[0] = opcode;
    out[1] = kXRelayCloseConnectionMinor;
    Put16(out + 2, kXRelayCloseConnectionSize / 4, msbFirst);
}

int XRelayQueryExtension(Display* dpy)
{
    if (g_nXRelayMajorOpcode && g_nXRelayFirstEvent && g_nXRelayFirstError)
        return 1;
    if (!dpy)
        return 0;
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(dpy, g_szXRelayExtensionName, &opcode, &event, &error))
        return 0;
    g_nXRelayMajorOpcode = opcode;
    g_nXRelayFirstEvent = event;
    g_nXRelayFirstError = error;
    X_XRelayOpenConnection = opcode;
    X_XRelayCloseConnection = opcode;
    return 1;
}

int XRelayOpenConnection(Display* dpy, uint32_t ip_addr, uint32_t port)
{
    uint8_t req[kXRelayOpenConnectionSize];
    XRelayEncodeOpenConnection(uint8_t(X_XRelayOpenConnection), ip_addr, port, ClientMsbFirst(), req);
    return SendRequest(dpy, req, kXRelayOpenConnectionSize);
}

int XRelayCloseConnection(Display* dpy)
{
    uint8_t req[kXRelayCloseConnectionSize];
    XRelayEncodeCloseConnection(uint8_t(X_XRelayCloseConnection), ClientMsbFirst(), req);
    return SendRequest(dpy, req, kXRelayCloseConnectionSize);
}

}  // namespace appshare
