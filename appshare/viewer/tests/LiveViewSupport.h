// A connected support-edition viewer over the conference double, for the
// tests and probes that drive its window on a live display.
#pragma once

#include "appshare/viewer/XViewSession.h"
#include "appshare/viewer/XmAsApi.h"
#include "appshare/common/tests/ArmDouble.h"
#include "appshare/viewer/tests/ViewerGtk.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <functional>
#include <memory>

namespace appshare {
namespace test {

// A support-edition desktop viewer in box (shown in its toplevel), enrolled
// and attached through the double (g_armDouble); null when no viewer came
// or its view window was not shown.
inline std::unique_ptr<CXViewSession> OpenLiveViewer(Display* dpy, GtkWidget* top, GtkWidget* box)
{
    auto session = std::make_unique<CXViewSession>(box, XmDesktopSharingSession, 5);
    session->SetSessionContext(&kArmDoubleContext);
    gtk_widget_show_all(top);
    session->Enroll("server", "node", 0x22, 3, 0x99);
    session->GetArmClient()->ApeAttachConfirm(0x51, 0, 5);
    ARMSessionResource resource = {1, "c_session_id", 1, 0x700, 0};
    session->GetArmClient()->ApeEnrollConfirm(0x51, 0, 1, &resource);
    if (!session->GetViewer() || !session->GetSessionWindow() || !LoopUntil([&] {
            XWindowAttributes a;
            return XGetWindowAttributes(dpy, session->GetViewWindow(), &a) && a.map_state == IsViewable;
        }))
        return nullptr;
    return session;
}

// The presenter's desktop size as its engine announces it.
inline void AnnounceDesktop(tagXvAsce* v, int width, int height)
{
    TSLocalInfo info{};
    info.sizeDesktop.width = int16_t(width);
    info.sizeDesktop.height = int16_t(height);
    XShadowUpdateLocalInfo(&v->tsAsce, 0, &info);
}

// A block drawn into the output as an order would, its area invalid.
inline void FillOutput(Display* dpy, CXViewSession& session, int x, int y, int w, int h, unsigned long pixel)
{
    tagXvAsce* v = session.GetViewer();
    GC gc = XCreateGC(dpy, v->pxOutput, 0, nullptr);
    XSetForeground(dpy, gc, pixel);
    XFillRectangle(dpy, v->pxOutput, gc, x, y, unsigned(w), unsigned(h));
    XFreeGC(dpy, gc);
    XvAddUpdateRegion(v, x, y, w, h);
    const XRectangle rc = {short(x), short(y), uint16_t(w), uint16_t(h)};
    session.InvalidateAsView(&rc);
}

}  // namespace test
}  // namespace appshare
