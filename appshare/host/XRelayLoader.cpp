// The extension loader, its input device and the window helpers.
#include "appshare/host/XRelayLoader.h"

#include "appshare/common/AsTrace.h"
#include "base/OXTrace.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

namespace appshare {

namespace {

constexpr char kUnit[] = "XRelayLoader.cpp";
constexpr char kExtensionName[] = "XRelay";
constexpr char kInputDeviceName[] = "XRelayInput";

}  // namespace

const XRelayXQueries& XRelayDefaultQueries()
{
    static const XRelayXQueries queries = {XQueryExtension, XGetExtensionVersion, XListInputDevices, XOpenDevice,
                                           XCloseDevice};
    return queries;
}

int CXRelayLoader::Load(Display* dpy)
{
    OX_ASSERT(kUnit, dpy);
    if (!dpy)
        return 0;
    m_pDisplay = dpy;
    m_bLoaded = m_queries.queryExtension(dpy, kExtensionName, &m_MajorOpcode, &m_FirstEvent, &m_FirstError) ? 1 : 0;
    XTorvaSessionTrace("XRelayLoader.Load - loaded=%d, major opcode=%d, first event=%d, first error=%d", m_bLoaded,
                       m_MajorOpcode, m_FirstEvent, m_FirstError);
    XExtensionVersion* version = m_queries.getExtensionVersion(dpy, kExtensionName);
    if (version && version != reinterpret_cast<XExtensionVersion*>(NoSuchExtension)) {
        XTorvaSessionTrace("Version=%d, %d, %d", version->present, version->major_version, version->minor_version);
        XFree(version);
    }
    return m_bLoaded;
}

int CXRelayInputDevice::Load(Display* dpy)
{
    OX_ASSERT(kUnit, dpy);
    if (!dpy)
        return 0;
    if (m_bLoaded)
        return 1;
    m_pDisplay = dpy;
    int count = 0;
    XDeviceInfo* devices = m_queries.listInputDevices(dpy, &count);
    if (!devices || count <= 0) {
        if (devices)
            XFreeDeviceList(devices);
        return 0;
    }
    XTorvaSessionTrace("List Input device info num of device=%d", count);
    for (int i = 0; i < count; ++i) {
        const char* name = devices[i].name ? devices[i].name : "";
        XTorvaSessionTrace("Device %d - name=%s, id=%d", i, name, int(devices[i].id));
        if (std::strcmp(name, kInputDeviceName) != 0)
            continue;
        // Every device of that name is opened; the last that opens is kept
        // (one kept before it is closed, not left open on the server).
        if (XDevice* device = m_queries.openDevice(dpy, devices[i].id)) {
            if (m_pDevice && m_pDevice != device)
                m_queries.closeDevice(dpy, m_pDevice);
            m_pDevice = device;
            m_bLoaded = 1;
            XTorvaSessionTrace("Open XRelayInput device succeeded");
        } else {
            XTorvaSessionTrace("Open XRelayInput device failed");
        }
    }
    XFreeDeviceList(devices);
    return m_bLoaded;
}

int CXRelayInputDevice::Unload()
{
    if (!m_bLoaded)
        return 1;
    OX_ASSERT(kUnit, m_pDevice);
    XTorvaSessionTrace("CXRelayInputDevice::Unload input device");
    if (m_pDevice && m_pDisplay) {
        m_queries.closeDevice(m_pDisplay, m_pDevice);
        XSync(m_pDisplay, False);
    }
    m_pDevice = nullptr;
    m_pDisplay = nullptr;
    m_bLoaded = 0;
    return 1;
}

void XhEnumFrameWindows(Display* display, XhEnumFrameWindowsCallbackProc callback, void* lpData, int* xConnection)
{
    if (!display || !callback)
        return;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, RootWindow(display, DefaultScreen(display)), &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i)
        if (children[i])
            callback(display, children[i], lpData, xConnection);
    if (children)
        XFree(children);
}

Window XhTryChildren(Display* display, Window window, Atom atom)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], atom, 0, 0, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            type != None)
            found = children[i];
        if (data)
            XFree(data);
    }
    for (unsigned int i = 0; i < count && !found; ++i)
        found = XhTryChildren(display, children[i], atom);
    if (children)
        XFree(children);
    return found;
}

Window XhClientWindow(Display* display, Window window)
{
    const Atom wmState = XInternAtom(display, "WM_STATE", True);
    if (wmState == None)
        return window;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &items,
                                      &after, &data);
    if (data)
        XFree(data);
    if (rc == Success && type != None)
        return window;
    return XhTryChildren(display, window, wmState);
}

int XhSendCloseWindowEvent(Display* display, Window window)
{
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Atom* list = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &list, &count))
        return 1;
    bool listed = false;
    for (int i = 0; i < count; ++i)
        listed = listed || list[i] == deleteWindow;
    if (list)
        XFree(list);
    if (!listed)
        return 2;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

int XhServerGenerationOfRelease(int release)
{
    if (release <= 0)
        return 0;
    int first = release;
    while (first >= 10)
        first /= 10;
    return first == 1 || first >= 4 ? 4 : 3;
}

bool XhQueryRootPointer(Display* display, int& x, int& y, Window* child)
{
    if (!display)
        return false;
    Window root = 0, over = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &over, &rx, &ry, &wx, &wy, &mask))
        return false;
    x = rx;
    y = ry;
    if (child)
        *child = over;
    return true;
}

int GetXServerVersionByLocal(Display* display)
{
    if (!display) {
        XTorvaSessionTrace("Fail to get x version");
        return 0;
    }
    const int release = VendorRelease(display);
    XTorvaSessionTrace("x version is %d", release);
    if (release <= 0) {
        XTorvaSessionTrace("Fail to run VendorRelease");
        return 0;
    }
    return XhServerGenerationOfRelease(release);
}

}  // namespace appshare
