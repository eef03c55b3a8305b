// The shipped librvnascli.so from the outside: set-up that leaves the
// working directory and the caller's string alone, the gzip forwarders
// against the gzip command line and Python's zlib, the JPEG forwarders
// against djpeg and beside gdk-pixbuf's own JPEG decoding in the same
// process. The program carries the output folder as its run path: the
// sanitizer runtime loads on the module's behalf, and the loader then does
// not consult the module's own $ORIGIN.
#include "appshare/viewer/tests/ModuleProbe.h"
#include "appshare/common/tests/ViewerTestSupport.h"

#include "base/tests/OXTestSupport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using namespace appshare::test;

// A test picture made by ffmpeg.
std::string MakeJpeg()
{
    const std::string path = OXTestHome() + "/picture.jpg";
    std::string out;
    EXPECT_EQ(0, OXTestRun("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=1 -frames:v 1 -q:v 3 " + path +
                               " 2>&1",
                           &out))
        << out;
    return path;
}

// Decodes through the module's exported libjpeg functions: RGB rows.
Bytes DecodeWithModule(const Module& m, const std::string& path, int* w, int* h)
{
    auto stdError = m.Get<jpeg_error_mgr* (*)(jpeg_error_mgr*)>("jpeg_std_error");
    auto create = m.Get<void (*)(j_decompress_ptr, int, size_t)>("jpeg_CreateDecompress");
    auto header = m.Get<int (*)(j_decompress_ptr, int)>("jpeg_read_header");
    auto start = m.Get<int (*)(j_decompress_ptr)>("jpeg_start_decompress");
    auto read = m.Get<JDIMENSION (*)(j_decompress_ptr, JSAMPARRAY, JDIMENSION)>("jpeg_read_scanlines");
    auto finish = m.Get<int (*)(j_decompress_ptr)>("jpeg_finish_decompress");
    auto destroy = m.Get<void (*)(j_decompress_ptr)>("jpeg_destroy_decompress");
    Bytes pixels;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    std::memset(&cinfo, 0, sizeof(cinfo));
    cinfo.err = stdError(&err);
    if (!cinfo.err)
        return pixels;
    create(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    FILE* f = std::fopen(path.c_str(), "rb");
    // The source manager of the module's own libjpeg, reached by its handle.
    void* lib = dlopen("libjpeg.so.62", RTLD_NOW | RTLD_NOLOAD);
    auto src = reinterpret_cast<void (*)(j_decompress_ptr, FILE*)>(dlsym(lib, "jpeg_stdio_src"));
    src(&cinfo, f);
    header(&cinfo, 1);
    cinfo.out_color_space = JCS_RGB;
    start(&cinfo);
    *w = int(cinfo.output_width);
    *h = int(cinfo.output_height);
    pixels.resize(size_t(*w) * size_t(*h) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* row = pixels.data() + size_t(cinfo.output_scanline) * size_t(*w) * 3;
        read(&cinfo, &row, 1);
    }
    finish(&cinfo);
    destroy(&cinfo);
    std::fclose(f);
    dlclose(lib);
    return pixels;
}

// djpeg's binary PPM: its pixels.
Bytes PpmPixels(const Bytes& ppm)
{
    // "P6\n<w> <h>\n255\n"
    size_t pos = 0;
    int fields = 0;
    while (pos < ppm.size() && fields < 4) {
        while (pos < ppm.size() && std::isspace(ppm[pos]))
            ++pos;
        while (pos < ppm.size() && !std::isspace(ppm[pos]))
            ++pos;
        ++fields;
    }
    return Bytes(ppm.begin() + std::ptrdiff_t(pos + 1), ppm.end());
}

// First, and a suite of its own (a process of its own under CTest): the
// module brings libjpeg into the process.
TEST(RvnAsCliJpeg, BesideGdkPixbuf)
{
    const std::string jpeg = MakeJpeg();
    // Nothing of libjpeg in the process before the module comes.
    ASSERT_EQ(nullptr, dlopen("libjpeg.so.62", RTLD_NOW | RTLD_NOLOAD));
    // Loaded into the global scope, as a host may load it.
    Module m(ASCLI_MODULE, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(nullptr, m.h);

    // gdk-pixbuf's JPEG decoding works with the module loaded and its JPEG
    // module not yet loaded: its libjpeg calls do not land in the forwarders.
    typedef void* (*PFN_PIXBUF_FILE)(const char*, void**);
    typedef int (*PFN_PIXBUF_INT)(void*);
    typedef unsigned char* (*PFN_PIXBUF_PIXELS)(void*);
    auto fromFile = reinterpret_cast<PFN_PIXBUF_FILE>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_new_from_file"));
    ASSERT_NE(nullptr, fromFile);
    void* pixbuf = fromFile(jpeg.c_str(), nullptr);
    ASSERT_NE(nullptr, pixbuf);
    auto width = reinterpret_cast<PFN_PIXBUF_INT>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_width"));
    auto height = reinterpret_cast<PFN_PIXBUF_INT>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_height"));
    auto stride = reinterpret_cast<PFN_PIXBUF_INT>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_rowstride"));
    auto pixels = reinterpret_cast<PFN_PIXBUF_PIXELS>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_pixels"));
    EXPECT_EQ(64, width(pixbuf));
    EXPECT_EQ(48, height(pixbuf));

    // Without its JPEG module the forwarders do nothing and answer 0.
    auto readHeader = m.Get<int (*)(j_decompress_ptr, int)>("jpeg_read_header");
    jpeg_decompress_struct idle;
    std::memset(&idle, 0, sizeof(idle));
    EXPECT_EQ(0, readHeader(&idle, 1));

    ASSERT_EQ(0, m.Get<PFN_INIT>("XAsInitModule")(nullptr));
    int w = 0, h = 0;
    const Bytes ours = DecodeWithModule(m, jpeg, &w, &h);
    ASSERT_EQ(64, w);
    ASSERT_EQ(48, h);
    // The same pixels as djpeg's and as gdk-pixbuf's.
    std::string out;
    const Bytes reference = PpmPixels(RunTool("djpeg -pnm", OXTestReadFile(jpeg)));
    EXPECT_EQ(reference, ours);
    Bytes theirs;
    for (int y = 0; y < h; ++y)
        theirs.insert(theirs.end(), pixels(pixbuf) + y * stride(pixbuf), pixels(pixbuf) + y * stride(pixbuf) + w * 3);
    EXPECT_EQ(reference, theirs);
    reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "g_object_unref"))(pixbuf);
}

// Either set-up makes the folder of the file it is given the current
// directory, and traces each outside module's name and outcome in turn.
TEST(RvnAsCliModule, SetUpMovesToTheWorkFilesFolder)
{
    char before[4096], after[4096];
    ASSERT_NE(nullptr, getcwd(before, sizeof(before)));
    Module m(ASCLI_MODULE);
    ASSERT_NE(nullptr, m.h) << dlerror();
    const struct Case {
        const char* entry;
        const char* given;
        const char* left;  // the caller's string afterwards
        const char* cwd;   // null: unchanged
    } kCases[] = {
        {"XAsInitModule", "/usr/share/doc/x.txt", "/usr/share/doc", "/usr/share/doc"},
        {"XAsInitModule", "x.txt", "x.txt", nullptr},
        {"XAsInitModule", "/no/such/folder/x.txt", "/no/such/folder", nullptr},
        {"XAsInitRAModule", "/usr/share/doc/x.txt", "/usr/share/doc", "/usr/share/doc"},
        {"XAsInitRAModule", "x.txt", "x.txt", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.given);
        std::string work = c.given;
        const size_t from = appshare::test::ModuleTraceTexts().size();
        EXPECT_EQ(0, m.Get<PFN_INIT>(c.entry)(&work[0]));
        ASSERT_NE(nullptr, getcwd(after, sizeof(after)));
        EXPECT_STREQ(c.cwd ? c.cwd : before, after);
        EXPECT_STREQ(c.left, work.c_str());
        ASSERT_EQ(0, chdir(before));
        std::vector<std::string> steps;
        for (const std::string& t : appshare::test::ModuleTraceTextsSince(from)) {
            EXPECT_EQ(std::string::npos, t.find("cannot change")) << t;
            for (const char* step : {" - GZip filename ", " - Initialize GZip ", " - JPEG filename ",
                                     " - Initialize JPEG "})
                if (t.compare(0, std::strlen(c.entry), c.entry) == 0 &&
                    t.compare(std::strlen(c.entry), std::strlen(step), step) == 0)
                    steps.push_back(step);
        }
        EXPECT_EQ((std::vector<std::string>{" - GZip filename ", " - Initialize GZip ", " - JPEG filename ",
                                            " - Initialize JPEG "}),
                  steps);
    }
    EXPECT_TRUE(appshare::test::ModuleTraceHas("XAsInitModule - Initialize GZip succeeded"));
    EXPECT_TRUE(appshare::test::ModuleTraceHas("XAsInitModule - Initialize JPEG succeeded"));
    EXPECT_TRUE(appshare::test::ModuleTraceHas("XAsInitRAModule - Initialize GZip succeeded"));
}

// Addresses in the module's lines are printed whole (64 bits here), not cut
// to the 32 bits a %x would keep; a null one reads "(nil)".
TEST(RvnAsCliModule, PointersAreTracedWhole)
{
    Module m(ASCLI_MODULE);
    ASSERT_NE(nullptr, m.h) << dlerror();
    // The layout of the attachment interface: one function pointer.
    struct {
        void* pfnGetNodeController;
    } arm{nullptr};
    ASSERT_GT(reinterpret_cast<uintptr_t>(&arm), uintptr_t(0xFFFFFFFFu));
    const size_t from = appshare::test::ModuleTraceTexts().size();
    EXPECT_EQ(0, m.Get<int (*)(void*)>("XAsSetArmInterface")(&arm));
    EXPECT_EQ(1, m.Get<int (*)(void*)>("XAsDestroyInstance")(nullptr));
    // The player's entry points with an unknown handle and the same address.
    m.Get<void (*)(void*, void*, void*)>("RVNOnSetContainer")(nullptr, nullptr, &arm);
    m.Get<void (*)(void*)>("RVNDeleteInstance")(nullptr);
    const std::vector<std::string> added = appshare::test::ModuleTraceTextsSince(from);
    for (const std::string prefix :
         {"XAsSetArmInterface - 0x", "RVNOnSetContainer - hModuleHandle=(nil) pCCNotifyContainer=(nil) data=0x"}) {
        SCOPED_TRACE(prefix);
        uintptr_t traced = 0;
        for (const std::string& t : added)
            if (t.compare(0, prefix.size(), prefix) == 0)
                traced = uintptr_t(std::stoull(t.substr(prefix.size()), nullptr, 16));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&arm), traced);
    }
    for (const char* line : {"XAsDestroyInstance - instance=(nil)\n", "RVNDeleteInstance - instance=(nil)\n"})
        EXPECT_NE(added.end(), std::find(added.begin(), added.end(), line)) << line;
}

TEST(RvnAsCliModule, GzipForwarders)
{
    Module m(ASCLI_MODULE);
    ASSERT_NE(nullptr, m.h);
    ASSERT_EQ(0, m.Get<PFN_INIT>("XAsInitModule")(nullptr));
    const Bytes data = Pattern(100000);
    Bytes packed(data.size() + 1024);
    uint32_t n = uint32_t(packed.size());
    Bytes in = data;
    ASSERT_EQ(0, m.Get<PFN_GZIP>("Compress")(in.data(), packed.data(), uint32_t(in.size()), &n));
    packed.resize(n);
    EXPECT_EQ(data, RunTool("gzip -dc", packed));

    for (const char* command :
         {"gzip -c", "python3 -c 'import sys, zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read()))'"}) {
        SCOPED_TRACE(command);
        Bytes body = RunTool(command, data);
        Bytes out(data.size());
        uint32_t size = uint32_t(out.size());
        ASSERT_EQ(0, m.Get<PFN_GZIP>("TsGZipDecompress")(body.data(), out.data(), uint32_t(body.size()), &size));
        EXPECT_EQ(data, out);
    }
}

}  // namespace
