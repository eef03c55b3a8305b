// Small X pieces of the presenting side: whether the X server carries the
// sharing extension, the extension's input device, and walks and queries of
// the window tree (top-level windows, the client inside a window manager's
// frame, the polite close request, the server's generation).
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>

namespace appshare {

// The Xlib queries of the loader and the input device; tests put their own
// (Debian's servers carry neither the extension nor its device).
struct XRelayXQueries {
    Bool (*queryExtension)(Display*, const char*, int*, int*, int*);
    XExtensionVersion* (*getExtensionVersion)(Display*, const char*);
    XDeviceInfo* (*listInputDevices)(Display*, int*);
    XDevice* (*openDevice)(Display*, XID);
    int (*closeDevice)(Display*, XDevice*);
};
// Xlib's own functions.
const XRelayXQueries& XRelayDefaultQueries();

class CXRelayLoader {
public:
    explicit CXRelayLoader(const XRelayXQueries& queries = XRelayDefaultQueries()) : m_queries(queries) {}
    ~CXRelayLoader() { Unload(); }
    CXRelayLoader(const CXRelayLoader&) = delete;
    CXRelayLoader& operator=(const CXRelayLoader&) = delete;

    // Whether the server has the extension "XRelay"; the codes of the query
    // are kept.
    int Load(Display* dpy);
    int Unload() { return 0; }
    int IsLoaded() const { return m_bLoaded; }
    int GetMajorOpcode() const { return m_MajorOpcode; }
    int GetFirstEvent() const { return m_FirstEvent; }
    int GetFirstError() const { return m_FirstError; }

private:
    XRelayXQueries m_queries;
    int m_bLoaded = 0;
    Display* m_pDisplay = nullptr;
    int m_MajorOpcode = 0;
    int m_FirstEvent = 0;
    int m_FirstError = 0;
};

class CXRelayInputDevice {
public:
    explicit CXRelayInputDevice(const XRelayXQueries& queries = XRelayDefaultQueries()) : m_queries(queries) {}
    ~CXRelayInputDevice() { Unload(); }
    CXRelayInputDevice(const CXRelayInputDevice&) = delete;
    CXRelayInputDevice& operator=(const CXRelayInputDevice&) = delete;

    // Opens the device "XRelayInput" when the server lists it; 1 at once
    // when it is open already.
    int Load(Display* dpy);
    // Closes the device; 1.
    int Unload();
    int IsLoaded() const { return m_bLoaded; }
    XDevice* GetDevice() const { return m_pDevice; }

private:
    XRelayXQueries m_queries;
    int m_bLoaded = 0;
    Display* m_pDisplay = nullptr;
    XDevice* m_pDevice = nullptr;
};

typedef int (*XhEnumFrameWindowsCallbackProc)(Display* display, Window window, void* lpData, int* xConnection);

// Calls the callback for every child of the default screen's root, bottom
// to top; nothing when the tree cannot be read.
void XhEnumFrameWindows(Display* display, XhEnumFrameWindowsCallbackProc callback, void* lpData, int* xConnection);
// The application window below a frame: the window itself when it carries
// WM_STATE (or no client ever made that atom), else the first descendant
// that does, else 0.
Window XhClientWindow(Display* display, Window window);
// The first child carrying the property, else the first such window found
// in the children's trees, one after another; 0 when there is none.
Window XhTryChildren(Display* display, Window window, Atom atom);
// Asks the window to close itself through the window manager protocol: 0
// sent, 1 its protocols unreadable, 2 WM_DELETE_WINDOW not among them.
int XhSendCloseWindowEvent(Display* display, Window window);
// Where the pointer is on the default screen's root, and the root's child it
// is over (0 for none) when asked; false when the query fails (x and y
// unchanged).
bool XhQueryRootPointer(Display* display, int& x, int& y, Window* child = nullptr);
// The server generation from its vendor release: 4, 3, or 0 when unknown.
int GetXServerVersionByLocal(Display* display);
// The same from a release number.
int XhServerGenerationOfRelease(int release);

}  // namespace appshare
