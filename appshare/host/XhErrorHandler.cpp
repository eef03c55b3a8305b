// The presenting side's X error handler.
#include "appshare/host/XhErrorHandler.h"

namespace appshare {

int XError = 0;
XErrorHandler DefaultErrorHandler = nullptr;

int XhErrorHandler(Display* dpy, XErrorEvent* pEvent)
{
    if (!pEvent)
        return 0;
    XError = pEvent->error_code;
    switch (pEvent->error_code) {
    case BadWindow:
    case BadMatch:
    case BadDrawable:
        return pEvent->error_code;
    default:
        if (DefaultErrorHandler)
            DefaultErrorHandler(dpy, pEvent);
        return 0;
    }
}

}  // namespace appshare
