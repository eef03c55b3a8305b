// The process display under a private Xvfb: its life cycle, the shared-memory
// pool and its segments, and the behaviour without an X server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <string>
#include <vector>

#include "video/platform/MvxUnixDisplay.h"
#include "video/platform/MvxUnixVideoRenderer.h"
#include "video/platform/tests/MvxX11Fixture.h"

namespace {

using DisplayTest = X11FixtureT<24>;

using mvxtest::OwnSegments;
using mvxtest::Segment;

TEST_F(DisplayTest, InitializeOnceUninitializeQuietly)
{
    CMvxUnixDisplay* display = GetRenderDisplay();
    X11RenderInitialize();
    EXPECT_EQ(display, GetRenderDisplay());
    EXPECT_EQ(1u, m_sink.Matching("X11RenderInitialize()").size());
    EXPECT_EQ(1, display->ShmExtension());
    EXPECT_NE(0, display->ShmEventType());
    // Xvfb offers no XVideo adaptor, and nothing chose a format.
    EXPECT_FALSE(IsSupportXvideo());
    EXPECT_EQ(1, display->CheckXvExtension());
    EXPECT_EQ(0u, display->GetXvFormat());

    X11RenderUninitialize();
    EXPECT_EQ(nullptr, GetRenderDisplay());
    m_sink.Clear();
    X11RenderUninitialize();
    EXPECT_TRUE(m_sink.Lines().empty());
}

TEST_F(DisplayTest, StandardStreamsStayOpen)
{
    // Opening the display leaves the process's output streams where they were.
    X11RenderUninitialize();
    struct stat outBefore, errBefore, outAfter, errAfter;
    ASSERT_EQ(0, fstat(1, &outBefore));
    ASSERT_EQ(0, fstat(2, &errBefore));
    X11RenderInitialize();
    ASSERT_EQ(0, fstat(1, &outAfter));
    ASSERT_EQ(0, fstat(2, &errAfter));
    EXPECT_EQ(outBefore.st_ino, outAfter.st_ino);
    EXPECT_EQ(outBefore.st_dev, outAfter.st_dev);
    EXPECT_EQ(errBefore.st_ino, errAfter.st_ino);
    EXPECT_EQ(errBefore.st_dev, errAfter.st_dev);
}

TEST_F(DisplayTest, SharedMemoryPool)
{
    CMvxUnixDisplay* display = GetRenderDisplay();
    const size_t before = OwnSegments().size();

    struct Case
    {
        int request;
        int created;
    } const kCases[] = {{100000, 172800}, {500000, 691200}, {800000, 800000}};
    XShmSegmentInfo infos[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kCases[i].request);
        m_sink.Clear();
        ASSERT_NE(nullptr, display->AttachXShm(kCases[i].request, &infos[i]));
        EXPECT_TRUE(m_sink.Contains(",shmSize = " + std::to_string(kCases[i].created) +
                                    ",querySize = " + std::to_string(kCases[i].request) + ",bCreate = 1"));
    }
    // Private to this user, and listed by the kernel while attached.
    std::vector<Segment> segments = OwnSegments();
    ASSERT_EQ(before + 3, segments.size());
    for (const Segment& segment : segments)
        EXPECT_EQ("600", segment.perms.substr(segment.perms.size() - 3));

    // A returned segment is lent again when it is large enough.
    const int firstId = infos[0].shmid;
    display->DetachXShm(&infos[0]);
    EXPECT_EQ(-1, infos[0].shmid);
    EXPECT_EQ(nullptr, infos[0].shmaddr);
    m_sink.Clear();
    XShmSegmentInfo reused;
    ASSERT_NE(nullptr, display->AttachXShm(150000, &reused));
    EXPECT_EQ(firstId, reused.shmid);
    EXPECT_TRUE(m_sink.Contains("bCreate = 0"));
    XShmSegmentInfo fresh;
    ASSERT_NE(nullptr, display->AttachXShm(200000, &fresh));
    EXPECT_NE(firstId, fresh.shmid);
    EXPECT_EQ(4, display->ShmPoolSize());

    // Unknown records change nothing; a null record lends without a line.
    XShmSegmentInfo unknown = {};
    unknown.shmid = 123456789;
    display->DetachXShm(&unknown);
    EXPECT_EQ(123456789, unknown.shmid);
    display->DetachXShm(&reused);
    m_sink.Clear();
    void* anonymous = display->AttachXShm(1000, nullptr);
    EXPECT_NE(nullptr, anonymous);
    EXPECT_FALSE(m_sink.Contains("AttachXShm"));

    // Lent segments get a warning; the pool is empty and nothing is left
    // once every side has let go.
    display->DetachXShm(&fresh);
    m_sink.Clear();
    display->ReleaseXShm();
    EXPECT_EQ(0, display->ShmPoolSize());
    EXPECT_EQ(3u, m_sink.Matching("ReleaseXShm() shmStatus == TYPE_SHM_ATTACH").size());
    X11RenderUninitialize();
    for (const void* lent : {static_cast<const void*>(infos[1].shmaddr), static_cast<const void*>(infos[2].shmaddr),
                             static_cast<const void*>(anonymous)})
        shmdt(lent);
    // The server lets go of a closed connection's segments on its own time.
    for (int i = 0; i < 200 && OwnSegments().size() != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(before, OwnSegments().size());
}

TEST_F(DisplayTest, OneFailedAttachLeavesSharedMemoryOnForLaterViews)
{
    CMvxUnixDisplay* display = GetRenderDisplay();
    // The server refuses one attach: the X library calls the handler that
    // the attach installed.
    XErrorEvent refused = {};
    refused.display = display->GetDisplay();
    refused.error_code = BadAccess;
    XErrorShm(display->GetDisplay(), &refused);

    // The next view's attach is tried afresh and succeeds.
    XShmSegmentInfo info = {};
    void* mapped = display->AttachXShm(4096, &info);
    ASSERT_NE(nullptr, mapped);
    EXPECT_NE(-1, info.shmid);
    display->DetachXShm(&info);
    display->ReleaseXShm();
    EXPECT_EQ(0, display->ShmPoolSize());
}

TEST_F(DisplayTest, ResourcesHeldAtCloseAreReported)
{
    GetRenderDisplay()->AddRef();
    X11RenderUninitialize();
    EXPECT_TRUE(m_sink.Contains("CMvxUnixDisplay::CloseDisplay() memory leak 1"));
}

TEST_F(DisplayTest, UninitializeWaitsForLiveViews)
{
    Window host = MakeHostWindow(320, 180);
    tagViewInfo record = {};
    record.window = host;
    IMvxVideoRenderer* renderer = nullptr;
    ASSERT_EQ(uint32_t(MVX_S_OK), CreateVideoRenderer(&record, &renderer));
    EXPECT_EQ(1, GetDisplayRef());
    X11RenderUninitialize();
    EXPECT_NE(nullptr, GetRenderDisplay());
    EXPECT_TRUE(m_sink.Contains("X11RenderUninitialize() views still alive, ref = 1"));
    renderer->Release();
    EXPECT_EQ(0, GetDisplayRef());
    X11RenderUninitialize();
    EXPECT_EQ(nullptr, GetRenderDisplay());
}

TEST(DisplayWithoutServer, RendererWorksWithoutDrawing)
{
    const char* previous = getenv("DISPLAY");
    const std::string saved = previous ? previous : "";
    setenv("DISPLAY", "", 1);
    {
        RecordingTraceSink sink;
        EXPECT_FALSE(IsSupportXvideo());
        ASSERT_NE(nullptr, GetRenderDisplay());
        EXPECT_EQ(nullptr, GetRenderDisplay()->GetDisplay());
        EXPECT_TRUE(sink.Contains("CMvxUnixDisplay::OpenDisplay() Open display failed"));
        X11RenderHeartBeat();

        tagViewInfo record = {};
        record.window = 42;
        IMvxVideoRenderer* renderer = nullptr;
        ASSERT_EQ(uint32_t(MVX_S_OK), CreateVideoRenderer(&record, &renderer));
        MMD_BMP_RENDER_STRUCT picture = {&record, 1.0f, 0, 0, 0, 1, 1};
        EXPECT_EQ(uint32_t(MVX_E_FAIL), renderer->AddRenderPicture(1, &picture));
        EXPECT_EQ(uint32_t(MVX_E_FAIL), renderer->RemovePicture(1));
        EXPECT_EQ(uint32_t(MVX_S_OK), renderer->ReDraw());
        EXPECT_EQ(uint32_t(MVX_S_OK), renderer->ClearStream());
        renderer->Release();
        X11RenderUninitialize();
        EXPECT_EQ(nullptr, GetRenderDisplay());
    }
    if (previous)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace
