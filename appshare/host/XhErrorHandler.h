// The X error handler a presenting session installs while it shares. Xlib
// calls it without a context, so the code it keeps and the handler it
// passes on to are the process's.
#pragma once

#include <X11/Xlib.h>

namespace appshare {

// Stores the code in XError; BadWindow, BadMatch and BadDrawable are
// swallowed (the code is returned), any other error goes to
// DefaultErrorHandler and 0 is returned.
int XhErrorHandler(Display* dpy, XErrorEvent* pEvent);

// The code of the last error the handler saw.
extern int XError;
// The handler installed before the presenting side's.
extern XErrorHandler DefaultErrorHandler;

}  // namespace appshare
