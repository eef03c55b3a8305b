// The shipped module copied alone into a folder (with the base class
// library it needs): its outside modules are not found beside it, and their
// functions fail. The program has no run path of its own, so nothing else
// leads the loader to them.
#include "appshare/viewer/tests/ModuleProbe.h"
#include "appshare/common/tests/ViewerTestSupport.h"

#include <cstring>

#include <jpeglib.h>

namespace {

using namespace appshare::test;

// A copy of the module alone in a folder (with the base class library it
// needs): the outside modules, asked for by bare name, are not found, and
// their functions fail.
TEST(RvnAsCliModule, WithoutItsOutsideModules)
{
    std::string dir = OXTestHome() + "/alone";
    std::string out;
    ASSERT_EQ(0, OXTestRun("mkdir -p " + dir + " && cp " + std::string(ASCLI_MODULE) + " " + TRVBASE_LIBRARY + " " +
                               dir + "/",
                           &out));
    Module m(dir + "/librvnascli.so");
    ASSERT_NE(nullptr, m.h) << dlerror();
    ASSERT_EQ(0, m.Get<PFN_INIT>("XAsInitModule")(nullptr));
    EXPECT_TRUE(appshare::test::ModuleTraceHas("XAsInitModule - Initialize GZip failed"));
    // Each is asked for by its bare name alone, never by a path.
    EXPECT_TRUE(appshare::test::ModuleTraceHas("XAsInitModule - GZip filename oxgzip.so"));
    EXPECT_TRUE(appshare::test::ModuleTraceHas("XAsInitModule - JPEG filename oxjpeg.so"));
    EXPECT_FALSE(appshare::test::ModuleTraceHas("filename /"));
    Bytes body = RunTool("gzip -c", Pattern(100));
    Bytes outBuf(100);
    uint32_t size = 100;
    EXPECT_NE(0, m.Get<PFN_GZIP>("TsGZipDecompress")(body.data(), outBuf.data(), uint32_t(body.size()), &size));
    auto readHeader = m.Get<int (*)(j_decompress_ptr, int)>("jpeg_read_header");
    jpeg_decompress_struct idle;
    std::memset(&idle, 0, sizeof(idle));
    EXPECT_EQ(0, readHeader(&idle, 1));
}

}  // namespace
