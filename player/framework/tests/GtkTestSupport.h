// Test support for the player's GTK widgets: every test program runs on its
// own Xvfb (1280 x 1024, depth 24, no window manager) with GTK initialised,
// pumps the main loop, and compares window dumps (xwd, converted and
// compared by ImageMagick) with reviewed reference pictures.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gdk/gdkx.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testing/MvxX11TestSupport.h"

namespace pfwgtk {

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(mvxtest::XvfbServer::Available()) << "Xvfb is not installed";
        ASSERT_TRUE(m_server.Start(24, 1280, 1024, 0)) << "Xvfb did not start";
        setenv("DISPLAY", m_server.Display().c_str(), 1);
        // A fixed theme: the pictures must not depend on the user's settings.
        setenv("GTK2_RC_FILES", "/dev/null", 1);
        int argc = 0;
        ASSERT_TRUE(gtk_init_check(&argc, nullptr)) << "GTK could not open the display";
        // A steady text cursor: pictures must not depend on the blink phase.
        g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
    }
    void TearDown() override { m_server.Stop(); }

private:
    mvxtest::XvfbServer m_server;
};

inline ::testing::Environment* const g_xvfbEnvironment =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment());

// Runs the main loop for the given time, or until nothing is pending.
inline void Pump(int milliseconds = 0)
{
    gdk_flush();
    const gint64 end = g_get_monotonic_time() + gint64(milliseconds) * 1000;
    do {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        if (milliseconds > 0)
            g_usleep(2000);
    } while (g_get_monotonic_time() < end);
    gdk_flush();
    XSync(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), False);
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

inline int Run(const std::vector<std::string>& args, std::string* out = nullptr)
{
    std::vector<uint8_t> bytes;
    const int status = mvxtest::RunCapture(args, &bytes);
    if (out)
        out->assign(bytes.begin(), bytes.end());
    return status;
}

inline std::string XidOf(GtkWidget* widget)
{
    return std::to_string(static_cast<unsigned long>(GDK_WINDOW_XID(widget->window)));
}

// Dumps the window with xwd and compares it with the reference picture of
// that name: the number of differing pixels, or -1 when a tool failed. With
// RVN_UPDATE_REFS set, the picture becomes the reference (for review).
inline long CompareWithReference(GtkWidget* window, const std::string& refDir, const std::string& name)
{
    // The pointer away in a corner: no control is drawn highlighted.
    Run({"xdotool", "mousemove", "1279", "1023"});
    Pump(50);
    const std::string base = std::string(::testing::TempDir()) + "pfw_" + name + std::to_string(getpid());
    const std::string ref = refDir + "/" + name + ".png";
    if (Run({"xwd", "-silent", "-id", XidOf(window), "-out", base + ".xwd"}) != 0)
        return -1;
    if (Run({"convert", "xwd:" + base + ".xwd", "png:" + base + ".png"}) != 0)
        return -1;
    if (getenv("RVN_UPDATE_REFS"))
        Run({"cp", base + ".png", ref});
    std::string out;
    // compare prints the count on standard error; 2>&1 through a shell.
    Run({"sh", "-c", "compare -metric AE \"$0\" \"$1\" null: 2>&1", ref, base + ".png"}, &out);
    unlink((base + ".xwd").c_str());
    unlink((base + ".png").c_str());
    char* end = nullptr;
    const long diff = strtol(out.c_str(), &end, 10);
    return end == out.c_str() ? -1 : diff;
}

}  // namespace pfwgtk
