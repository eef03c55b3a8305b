// Fuzzes the XML element lookups and the typed readers over arbitrary text
// and tags; the lookup writes into exact-size heap buffers so overruns show.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "toolkit/CmUtilExports.h"
#include "toolkit/CmUtilMisc.h"

// Input: one byte of max_len, then the tag up to the first newline, then the
// document text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned short maxLen = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t nl = rest.find('\n');
    const std::string tag = nl == std::string::npos ? rest : rest.substr(0, nl);
    const std::string src = nl == std::string::npos ? std::string() : rest.substr(nl + 1);

    static const char kDef[] = "def";
    std::unique_ptr<char[]> dest(new char[maxLen + 1u]);
    const char* r = xml_get_string(src.c_str(), tag.c_str(), maxLen, dest.get(), kDef);
    if (r == dest.get() && std::strlen(r) > maxLen)
        __builtin_trap();
    r = get_string_from_XML(src.c_str(), tag.c_str(), maxLen, dest.get(), kDef);
    if (r == dest.get() && std::strlen(r) > maxLen)
        __builtin_trap();

    xml_get_int16(src.c_str(), tag.c_str(), 1);
    xml_get_uint16(src.c_str(), tag.c_str(), 2);
    xml_get_int32(src.c_str(), tag.c_str(), 3);
    xml_get_uint32(src.c_str(), tag.c_str(), 4);
    get_int32_from_XML(src.c_str(), tag.c_str(), 5);
    get_uint32_from_XML(src.c_str(), tag.c_str(), 6);
    get_double_from_XML(src.c_str(), tag.c_str(), 7.0);
    CM_strcaserstr(src.c_str(), tag.c_str());
    return 0;
}
