// GoogleTest fixture of the X11 renderer tests: one private Xvfb per test
// program and suite, the process display around every test, a host window
// on a second connection, and a recording trace sink.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "video/platform/MvxUnixDisplay.h"
#include "video/platform/tests/MvxTraceRecorder.h"
#include "testing/MvxX11TestSupport.h"

// Runs X11 renderer tests against a virtual X server whose screen depth is the template argument.
// SetUpTestSuite starts the server once for the suite, and SetUp points DISPLAY at it before
// X11RenderInitialize runs. The host window and the renderer use separate connections, so requests
// of one must be synced before the other, or xwd, can rely on them: MakeHostWindow syncs its own
// connection, Dump the renderer's. TearDown shuts the renderer down, closes the host connection
// and then puts DISPLAY back.
template <int Depth>
class X11FixtureT : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!mvxtest::XvfbServer::Available())
            return;
        s_server.reset(new mvxtest::XvfbServer());
        if (!s_server->Start(Depth))
            s_server.reset();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        if (!mvxtest::XvfbServer::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(s_server) << "Xvfb did not start";
        ASSERT_TRUE(mvxtest::ProgramOnPath("xwd")) << "xwd is not installed";
        const char* previous = getenv("DISPLAY");
        m_previousDisplay = previous ? previous : "";
        // An unset variable and an empty one both leave m_previousDisplay empty; this flag keeps
        // them apart for TearDown.
        m_hadDisplay = previous != nullptr;
        setenv("DISPLAY", s_server->Display().c_str(), 1);
        m_host = XOpenDisplay(s_server->Display().c_str());
        ASSERT_NE(nullptr, m_host);
        X11RenderInitialize();
        ASSERT_NE(nullptr, GetRenderDisplay());
        ASSERT_NE(nullptr, GetRenderDisplay()->GetDisplay());
    }

    void TearDown() override
    {
        X11RenderUninitialize();
        // GoogleTest calls TearDown even when SetUp failed or skipped, so there may be no
        // connection to close.
        if (m_host)
            XCloseDisplay(m_host);
        m_host = nullptr;
        if (m_hadDisplay)
            setenv("DISPLAY", m_previousDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

    // A mapped top-level window of the host's own connection.
    Window MakeHostWindow(int width, int height)
    {
        Window window = XCreateSimpleWindow(m_host, DefaultRootWindow(m_host), 0, 0, unsigned(width),
                                            unsigned(height), 0, 0, 0);
        XMapWindow(m_host, window);
        XSync(m_host, False);
        return window;
    }

    // Waits until the process display's requests have reached the server.
    static void SyncRenderDisplay()
    {
        CMvxUnixDisplay* display = GetRenderDisplay();
        display->Lock();
        XSync(display->GetDisplay(), False);
        display->UnLock();
    }

    bool Dump(Window window, mvxtest::XwdImage* pImage)
    {
        SyncRenderDisplay();
        return mvxtest::DumpWindow(s_server->Display(), window, pImage);
    }

    const std::string& DisplayName() const { return s_server->Display(); }

    // One pointer per Depth. It stays null when Xvfb is not installed, which SetUp skips on, or
    // did not start, which SetUp fails on.
    static std::unique_ptr<mvxtest::XvfbServer> s_server;
    Display* m_host = nullptr;
    RecordingTraceSink m_sink;

private:
    std::string m_previousDisplay;
    bool m_hadDisplay = false;
};

template <int Depth>
std::unique_ptr<mvxtest::XvfbServer> X11FixtureT<Depth>::s_server;
