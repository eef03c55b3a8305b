// The JPEG module "oxjpeg.so". Its callers bind jpeg_std_error,
// jpeg_CreateCompress and the other libjpeg functions through its handle;
// the dynamic loader finds them in libjpeg-turbo (API version 62), which this
// library depends on, so libjpeg's code is used as it stands.
#include <cstdio>

#include <jpeglib.h>

static_assert(JPEG_LIB_VERSION == 62, "the JPEG module offers the libjpeg interface of version 62");

// The interface version the module was built for.
extern "C" __attribute__((visibility("default"))) int OxJpegLibVersion()
{
    return JPEG_LIB_VERSION;
}
