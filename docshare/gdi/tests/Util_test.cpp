// Keys, rectangles, the bounded append, time, byte order, the debug trace
// file, module and library paths, and the viewer's core font on Xvfb.
#include "docshare/gdi/tests/GdiX11Fixture.h"

#include "imaging/DvModulePath.h"
#include "docshare/gdi/x11/XUtil.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <sstream>

namespace {

TEST(XUtil, KeysRectanglesAndStrings)
{
    struct Key {
        unsigned short keysym;
        int vk;
    } const kKeys[] = {{0x20, 32},    {0xFF50, 36}, {0xFFD8, 36}, {0xFF51, 37}, {0xFF52, 38}, {0xFF53, 39},
                       {0xFF54, 40},  {0xFF55, 33}, {0xFFDA, 33}, {0xFF56, 34}, {0xFFE0, 34}, {0xFF57, 35},
                       {0xFFDE, 35},  {0x41, 0}};
    // Several keysyms share one code, as 0xFF50 and 0xFFD8 both give 36; one without an entry,
    // such as 0x41, gives 0.
    for (const Key& k : kKeys)
        EXPECT_EQ(GetPDKey(k.keysym), k.vk) << std::hex << k.keysym;
    // A character that is given is the answer itself; with 0 in its place the key code decides,
    // and an unknown code gives 0.
    EXPECT_EQ(JvmKey2Xkey(65, 'A'), 'A');
    EXPECT_EQ(JvmKey2Xkey(33, 0), 0xFF52);
    EXPECT_EQ(JvmKey2Xkey(227, 0), 0xFF53);
    EXPECT_EQ(JvmKey2Xkey(127, 0), 0xFFFF);
    EXPECT_EQ(JvmKey2Xkey(5, 0), 0);

    // The corners are in reverse order and are still understood as a span from 0 to 10. The far
    // edge counts as inside: x = 10 hits and 11 misses.
    const RECT rc = {10, 20, 0, 0};
    EXPECT_EQ(PtInRect(&rc, {10, 10}), 1);
    EXPECT_EQ(PtInRect(&rc, {11, 10}), 0);
    // Rectangles that share just the corner (10,10) count as intersecting.
    EXPECT_EQ(IsRectIntersect({0, 0, 10, 10}, {10, 10, 20, 20}), 1);
    EXPECT_EQ(IsRectIntersect({0, 0, 10, 10}, {11, 0, 20, 20}), 0);

    // The result is the length the whole text would need, 2 + 3 = 5, so a result not below the
    // buffer size means the text was cut. Four bytes leave room for one more character and the
    // terminator.
    char buf[4] = {'d', 'e', 0, 'x'};
    EXPECT_EQ(pd_strncat(buf, "abc", 4), 5);
    EXPECT_STREQ(buf, "dea");
    char full[3] = {'a', 'b', 'c'};
    EXPECT_EQ(pd_strncat(full, "xy", 3), 5);
    EXPECT_EQ(full[2], 'c') << "no terminator: nothing written";
    EXPECT_EQ(pd_strncat(nullptr, "x", 3), 0);

    EXPECT_EQ(XAsGetMachineByteOrder(), 0);
    uint8_t bytes[4] = {1, 2, 3, 4};
    // Equal source and target orders leave the bytes alone; different ones reverse them. The call
    // to swap further down reverses them once more, which brings the 1 back to the front.
    XAsSwapByteOrder(bytes, 4, 0, 0);
    EXPECT_EQ(bytes[0], 1);
    XAsSwapByteOrder(bytes, 4, 1, 0);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(swap(bytes, 4), 4);
    EXPECT_EQ(bytes[0], 1);

    // A block of 0 bytes is malloc's own (a pointer that can be freed here).
    void* pEmpty = XAllocMem(0);
    EXPECT_NE(pEmpty, nullptr);
    XFreeMem(pEmpty);
    EXPECT_EQ(XAllocMem(-1), nullptr);
}

TEST(XUtil, UniversalTime)
{
    // Tokyo is nine hours ahead of UTC. On a machine set to UTC, local and universal time would
    // agree and the comparison would prove nothing.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    const time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ(st.wHour, utc.tm_hour);
    EXPECT_EQ(st.wMonth, utc.tm_mon + 1);
    EXPECT_EQ(st.wMilliseconds, 0);
    // The zone holds for the whole process, so it is taken back before other tests run.
    unsetenv("TZ");
    tzset();
}

TEST(XUtil, PathsOfTheModuleAndItsLibraries)
{
    char buf[kDvPathSize];
    EXPECT_EQ(PDTorvaModulePathName(nullptr, 10), -1);
    EXPECT_EQ(PDTorvaModulePathName(buf, sizeof(buf)), 0);
    ASSERT_GT(std::strlen(buf), 0u);
    // The closing slash lets a file name be appended directly.
    EXPECT_EQ(buf[std::strlen(buf) - 1], '/');

    // A null name opens the main program itself, through which the libraries loaded with it can be
    // found.
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(findlibpath(self, "libX11", buf, sizeof(buf)), 1);
    EXPECT_NE(std::strstr(buf, "libX11"), nullptr);
    // Here 0 means not found, whereas 0 was success for the module path. The buffer is emptied, so
    // the libX11 path from the call before does not linger.
    EXPECT_EQ(findlibpath(self, "no-such-library", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "");
    dlclose(self);
}

TEST(XUtil, DebugTraceOnlyIntoAnExistingFile)
{
    char dir[] = "/tmp/gdi-home-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const char* old = getenv("HOME");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    // This must come before the first trace call below, since the file name found then is kept.
    setenv("HOME", dir, 1);
    const std::string file = std::string(dir) + "/oxascli.tra";
    // The file name is looked up once; it does not exist yet.
    XSessionDebugTrace("lost %d", 1);
    struct stat st;
    EXPECT_NE(stat(file.c_str(), &st), 0) << "never created";
    std::ofstream(file).close();
    XSessionDebugTrace("kept %d", 2);
    XSessionDebugTrace(nullptr);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("XASCLI:"), std::string::npos);
    EXPECT_NE(text.str().find("===>kept 2\n"), std::string::npos);
    // A message traced while there was no file is dropped, not held back for later.
    EXPECT_EQ(text.str().find("lost"), std::string::npos);
    // A trace file that is a link is not written through.
    unlink(file.c_str());
    const std::string target = std::string(dir) + "/elsewhere";
    std::ofstream(target).close();
    ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
    XSessionDebugTrace("linked %d", 3);
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    unlink(file.c_str());
    unlink(target.c_str());
    // Only an empty directory can be removed, so the link and its target go first.
    rmdir(dir);
    if (old)
        setenv("HOME", saved.c_str(), 1);
}

TEST_F(GdiX11Fixture24, CoreFontOfTheViewer)
{
    char name[160];
    m_drawApp.m_dZoom = 1.5;
    // The zoom of 1.5 has no part in the name, as 18 stays 18. Slant is written i for font 0 and o
    // for font 1, and the 26 asked for below becomes 34.
    XAsMatchFontName(0, 18, 700, 1, name, sizeof(name));
    EXPECT_STREQ(name, "-adobe-utopia-bold-i-normal--18-*-*-*-p-*-iso8859-1");
    XAsMatchFontName(1, 18, 700, 1, name, sizeof(name));
    EXPECT_STREQ(name, "-adobe-courier-bold-o-normal--18*");
    XAsMatchFontName(1, 26, 400, 0, name, sizeof(name));
    EXPECT_STREQ(name, "-adobe-courier-medium-r-normal--34*");
    XFontStruct* font = GetMatchFont(&m_drawApp, 0, 12, 700, 1);
    ASSERT_NE(font, nullptr) << "the xfonts packages are installed";
    XFreeFont(m_dpy, font);
    font = GetMatchFont(&m_drawApp, 0, 0, -1, -1);
    ASSERT_NE(font, nullptr);
    XFreeFont(m_dpy, font);

    // Without an application given, the module's: its zoom sizes the font.
    m_drawApp.m_dZoom = 2.0;
    XFontStruct* given = GetMatchFont(&m_drawApp, 0, 12, 700, 0);
    PDGlobal::SetApp(&m_drawApp);
    XFontStruct* module = GetMatchFont(0, 12, 700, 0);
    // The module must not keep pointing at the fixture's application. Cleared, it also gives the
    // next call no zoom, hence the smaller ascent.
    PDGlobal::SetApp(nullptr);
    XFontStruct* none = GetMatchFont(0, 12, 700, 0);
    ASSERT_TRUE(given && module && none);
    EXPECT_EQ(module->ascent, given->ascent);
    EXPECT_LT(none->ascent, given->ascent);
    for (XFontStruct* f : {given, module, none})
        XFreeFont(m_dpy, f);
}

TEST(XUtil, NoCoreFontWithoutTheDisplay)
{
    // The null results below mean something only while no display is open, so that is checked
    // first.
    ASSERT_EQ(g_pDvDisplay, nullptr);
    EXPECT_EQ(GetMatchFont(nullptr, 0, 12, 700, 0), nullptr);
    EXPECT_EQ(GetMatchFont(0, 12, 700, 0), nullptr);
}

}  // namespace
