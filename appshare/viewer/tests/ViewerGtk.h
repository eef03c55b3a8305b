// The viewer session tests' wait on GTK: the main loop run until a
// condition holds.
#pragma once

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <functional>

namespace appshare {
namespace test {

// Runs the main loop until done() holds (true) or five seconds pass (false).
inline bool PumpUntil(const std::function<bool()>& done)
{
    const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!done()) {
        if (g_get_monotonic_time() > end)
            return false;
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        gdk_flush();
        g_usleep(2000);
    }
    return true;
}

}  // namespace test
}  // namespace appshare
