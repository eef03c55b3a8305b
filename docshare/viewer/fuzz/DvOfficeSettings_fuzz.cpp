// Office settings requests and queries of any bytes: taken only whole, a
// query's path kept to 255 bytes, and a request taken writes an answer that
// reads back as the same request.
#include "docshare/viewer/DvOfficeSettings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DvOfficeSettings s;
    if (DvReadOfficeSettings(data, size, s) == 0) {
        if (s.strOffice.size() + s.strClasses.size() + s.strJava.size() + 16 > size)
            abort();
        CPDMemArchive ar;
        DvWriteOfficeSettings(ar, s);
        DvOfficeSettings back;
        if (DvReadOfficeSettings(ar.GetBuffer(), ar.GetArchiveSize(), back) != 0 || back.strOffice != s.strOffice ||
            back.strClasses != s.strClasses || back.strJava != s.strJava || back.nQuality != s.nQuality)
            abort();
    }
    int32_t flag = 0;
    std::string path;
    if (DvReadOfficeQuery(data, size, flag, path) == 0 && path.size() > 255)
        abort();
    return 0;
}
