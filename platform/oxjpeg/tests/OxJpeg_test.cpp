// The module opens by its path and every libjpeg entry point the image
// engine binds resolves through its handle, at interface version 62.
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Opens the module, looks up a list of libjpeg names through its handle and checks which library
// file each address belongs to, then asks the module for its interface version.
TEST(OxJpeg, EntryPointsResolveThroughTheModule)
{
    void* h = dlopen(MODULE_PATH, RTLD_LAZY);
    ASSERT_NE(nullptr, h) << dlerror();
    const char* const kNames[] = {"jpeg_std_error",        "jpeg_CreateCompress",    "jpeg_destroy_compress",
                                  "jpeg_stdio_dest",       "jpeg_set_defaults",      "jpeg_set_quality",
                                  "jpeg_start_compress",   "jpeg_write_scanlines",   "jpeg_finish_compress",
                                  "jpeg_CreateDecompress", "jpeg_destroy_decompress", "jpeg_read_header",
                                  "jpeg_start_decompress", "jpeg_read_scanlines",    "jpeg_finish_decompress"};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        Dl_info info;
        // dlsym on a handle also searches the libraries the module depends on, which is how names
        // it does not define are found.
        void* p = dlsym(h, name);
        ASSERT_NE(nullptr, p);
        ASSERT_NE(0, dladdr(p, &info));
        // dladdr names the file holding the address, so a copy of the function from elsewhere
        // would fail here.
        EXPECT_NE(nullptr, strstr(info.dli_fname, "libjpeg")) << info.dli_fname;
    }
    auto version = reinterpret_cast<int (*)()>(dlsym(h, "OxJpegLibVersion"));
    ASSERT_NE(nullptr, version);
    EXPECT_EQ(62, version());
    dlclose(h);
}

}  // namespace
