// The process display under a private Xvfb: its life cycle, the shared-memory
// pool and its segments, and the behaviour without an X server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "video/platform/MvxUnixDisplay.h"
#include "video/platform/MvxUnixVideoRenderer.h"
#include "video/platform/tests/MvxUnixDisplayTestPeer.h"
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

// What the process has open, by descriptor, as the names /proc gives.
std::set<std::string> OpenNames()
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec)
            names.insert(target.string());
    }
    return names;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where a display's checks once put the process's standard error and output.
const char* const kFixedNames[] = {"/tmp/xverror.log", "/tmp/xvinfo.log"};

bool Exists(const char* name)
{
    struct stat st;
    return lstat(name, &st) == 0;
}

// At the first line of the extension checks it writes a message of the
// host's own to standard error, and notes where the standard streams and
// the process's files were at that moment.
class ChecksWitness : public RecordingTraceSink
{
public:
    int32_t Trace(uint32_t level, const char* text, int32_t length) override
    {
        if (!m_bSeen && text && std::strstr(text, "CheckXrenderExtension() find Xrender extension")) {
            m_bSeen = true;
            std::fputs("the host's own message\n", stderr);
            std::fflush(stderr);
            m_outOpen = fstat(1, &m_out) == 0;
            m_errOpen = fstat(2, &m_err) == 0;
            m_names = OpenNames();
            for (int i = 0; i < 2; ++i)
                m_existed[i] = Exists(kFixedNames[i]);
        }
        return RecordingTraceSink::Trace(level, text, length);
    }

    bool m_bSeen = false;
    bool m_outOpen = false;
    bool m_errOpen = false;
    struct stat m_out = {};
    struct stat m_err = {};
    std::set<std::string> m_names;
    bool m_existed[2] = {};
};

TEST_F(DisplayTest, ChecksLeaveTheStandardStreamsToTheHost)
{
    // The fixture's opening of the display left both streams open.
    ASSERT_NE(-1, fcntl(1, F_GETFD)) << "standard output was closed";
    ASSERT_NE(-1, fcntl(2, F_GETFD)) << "standard error was closed";
    X11RenderUninitialize();
    bool existed[2];
    for (int i = 0; i < 2; ++i)
        existed[i] = Exists(kFixedNames[i]);

    // Standard error goes into a pipe of the test's for the opening.
    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    std::fflush(stderr);
    const int savedErr = dup(2);
    ASSERT_LE(0, savedErr);
    ASSERT_EQ(2, dup2(pipeFds[1], 2));
    close(pipeFds[1]);
    struct stat outBefore, errBefore;
    ASSERT_EQ(0, fstat(1, &outBefore));
    ASSERT_EQ(0, fstat(2, &errBefore));
    const std::set<std::string> namesBefore = OpenNames();
    {
        ChecksWitness witness;
        X11RenderInitialize();
        std::fflush(stderr);
        dup2(savedErr, 2);
        close(savedErr);
        ASSERT_TRUE(witness.m_bSeen) << "the checks wrote no line";
        ASSERT_TRUE(witness.m_outOpen);
        ASSERT_TRUE(witness.m_errOpen);
        EXPECT_TRUE(SameFile(outBefore, witness.m_out)) << "standard output was moved during the checks";
        EXPECT_TRUE(SameFile(errBefore, witness.m_err)) << "standard error was moved during the checks";
        for (const std::string& name : witness.m_names)
            EXPECT_TRUE(namesBefore.count(name) || name.rfind("/tmp/", 0) != 0) << name << " was opened";
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(existed[i], witness.m_existed[i]) << kFixedNames[i] << " during the checks";
    }
    CMvxTrace::instance()->SetTraceSink(&m_sink);

    std::string said;
    char buf[256];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof(buf))) > 0)
        said.append(buf, size_t(n));
    close(pipeFds[0]);
    EXPECT_EQ("the host's own message\n", said);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(existed[i], Exists(kFixedNames[i])) << kFixedNames[i];
    // Both streams still take output after the opening.
    EXPECT_NE(-1, fcntl(1, F_GETFD));
    EXPECT_NE(-1, fcntl(2, F_GETFD));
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
    EXPECT_EQ(4, CMvxUnixDisplayTestPeer::ShmPoolSize(*display));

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
    EXPECT_EQ(0, CMvxUnixDisplayTestPeer::ShmPoolSize(*display));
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

// One refused attach turns new segments off for the rest of the process;
// the segments already in the pool are still lent. The flag is never
// cleared, so the refusal runs in a process of its own.
TEST_F(DisplayTest, OneFailedAttachRefusesEveryLaterNewSegment)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CMvxUnixDisplay* display = GetRenderDisplay();
            XShmSegmentInfo pooled = {};
            if (!display->AttachXShm(4096, &pooled))
                std::_Exit(2);
            const int pooledId = pooled.shmid;
            display->DetachXShm(&pooled);

            // The server refuses an attach: the X library calls the handler
            // that the attach installed.
            XErrorEvent refused = {};
            refused.display = display->GetDisplay();
            refused.error_code = BadAccess;
            XErrorShm(display->GetDisplay(), &refused);

            XShmSegmentInfo lent = {};
            if (!display->AttachXShm(4096, &lent) || lent.shmid != pooledId)
                std::_Exit(3);
            XShmSegmentInfo fresh = {};
            if (display->AttachXShm(4096, &fresh))
                std::_Exit(4);
            display->DetachXShm(&lent);
            display->ReleaseXShm();
            std::_Exit(CMvxUnixDisplayTestPeer::ShmPoolSize(*display) == 0 ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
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
    EXPECT_EQ(1, CMvxUnixDisplayTestPeer::DisplayRef());
    X11RenderUninitialize();
    EXPECT_NE(nullptr, GetRenderDisplay());
    EXPECT_TRUE(m_sink.Contains("X11RenderUninitialize() views still alive, ref = 1"));
    renderer->Release();
    EXPECT_EQ(0, CMvxUnixDisplayTestPeer::DisplayRef());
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
        // No segment and no format check without a display.
        XShmSegmentInfo info = {};
        EXPECT_EQ(nullptr, GetRenderDisplay()->AttachXShm(4096, &info));
        EXPECT_EQ(2, GetRenderDisplay()->CheckXvFormat(0, 0x32595559));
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
