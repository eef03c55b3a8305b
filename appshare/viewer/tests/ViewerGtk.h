// The viewer session tests' GTK: the display GDK runs on, and the main loop
// run until a condition holds.
#pragma once

#include "testing/MvxX11TestSupport.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>

namespace appshare {
namespace test {

// GDK on a display for the suite, DISPLAY set to it: GDK opens its display
// once per process, so the one another suite opened serves; else a private
// Xvfb of the size, kept for the rest of the process. False without either.
inline bool OpenGdkDisplay(int width, int height)
{
    if (GdkDisplay* display = gdk_display_get_default()) {
        setenv("DISPLAY", gdk_display_get_name(display), 1);
        return true;
    }
    static mvxtest::XvfbServer xvfb;
    if (!xvfb.Start(24, width, height, 0))
        return false;
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    return gtk_init_check(nullptr, nullptr);
}

// Runs the main loop until the condition holds, for some seconds at most.
inline bool LoopUntil(const std::function<bool()>& done, int seconds = 5)
{
    const gint64 until = g_get_monotonic_time() + gint64(seconds) * G_USEC_PER_SEC;
    for (;;) {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        gdk_flush();
        if (done())
            return true;
        if (g_get_monotonic_time() > until)
            return false;
        g_usleep(5000);
    }
}

}  // namespace test
}  // namespace appshare
