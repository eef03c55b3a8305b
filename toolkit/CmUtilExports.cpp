// The toolkit's XML element readers, URL form encoding, local address and
// integer profile reader as C functions, over the rules of CmUtilMisc.h and
// CmConfig.h.
#include "toolkit/CmUtilExports.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/CmConfig.h"
#include "toolkit/CmTrace.h"
#include "toolkit/CmUtilMisc.h"

namespace {

// Which lookup a typed reader goes through: xml_get_string for the xml_get_
// readers, get_string_from_XML for the _from_XML ones.
enum class Lookup { kXmlGet, kFromXml };

bool LookupText(Lookup how, const char* src, const char* tag, unsigned short max_len, char* buf)
{
    const char* r = how == Lookup::kXmlGet ? xml_get_string(src, tag, max_len, buf, nullptr)
                                           : get_string_from_XML(src, tag, max_len, buf, nullptr);
    return r == buf;
}

// The integer readers look their element up with at most 64 characters.
bool ReadSignedElement(Lookup how, const char* src, const char* tag, int32_t* out)
{
    char buf[65];
    return LookupText(how, src, tag, 64, buf) && CmReadSigned32(buf, out);
}

bool ReadUnsignedElement(Lookup how, const char* src, const char* tag, uint32_t* out)
{
    char buf[65];
    return LookupText(how, src, tag, 64, buf) && CmReadUnsigned32(buf, out);
}

}  // namespace

extern "C" {

const char* xml_get_string(const char* src, const char* tag, unsigned short max_len, char* dest, const char* def)
{
    CM_ASSERTE_RETURN(src, def);
    CM_ASSERTE_RETURN(tag, def);
    CM_ASSERTE_RETURN(dest, def);
    return CmXmlElementText(src, tag, max_len, dest, def, CmXmlTextRule::kAtMostLimit);
}

const char* get_string_from_XML(const char* src, const char* tag, int max_len, char* buf, const char* def)
{
    CM_ASSERTE_RETURN(src, def);
    CM_ASSERTE_RETURN(tag, def);
    CM_ASSERTE_RETURN(buf, def);
    return CmXmlElementText(src, tag, max_len, buf, def, CmXmlTextRule::kAtMostLimit);
}

unsigned short xml_get_int16(const char* src, const char* tag, unsigned short def)
{
    CM_ASSERTE_RETURN(src, def);
    CM_ASSERTE_RETURN(tag, def);
    int32_t v = 0;
    if (!ReadSignedElement(Lookup::kXmlGet, src, tag, &v))
        return def;
    return static_cast<unsigned short>(static_cast<uint32_t>(v) & 0xFFFFu);
}

unsigned short xml_get_uint16(const char* src, const char* tag, unsigned short def)
{
    return xml_get_int16(src, tag, def);
}

uint32_t xml_get_int32(const char* src, const char* tag, uint32_t def)
{
    CM_ASSERTE_RETURN(src, def);
    CM_ASSERTE_RETURN(tag, def);
    int32_t v = 0;
    return ReadSignedElement(Lookup::kXmlGet, src, tag, &v) ? static_cast<uint32_t>(v) : def;
}

uint32_t xml_get_uint32(const char* src, const char* tag, uint32_t def)
{
    CM_ASSERTE_RETURN(src, def);
    CM_ASSERTE_RETURN(tag, def);
    uint32_t v = 0;
    return ReadUnsignedElement(Lookup::kXmlGet, src, tag, &v) ? v : def;
}

int get_int32_from_XML(const char* src, const char* tag, uint32_t def)
{
    int32_t v = 0;
    return ReadSignedElement(Lookup::kFromXml, src, tag, &v) ? v : static_cast<int32_t>(def);
}

uint32_t get_uint32_from_XML(const char* src, const char* tag, uint32_t def)
{
    CM_ASSERTE_RETURN(src, def);
    CM_ASSERTE_RETURN(tag, def);
    uint32_t v = 0;
    return ReadUnsignedElement(Lookup::kFromXml, src, tag, &v) ? v : def;
}

double get_double_from_XML(const char* src, const char* tag, double def)
{
    CM_ASSERTE_RETURN(src, def);
    CM_ASSERTE_RETURN(tag, def);
    char buf[257];
    if (!LookupText(Lookup::kFromXml, src, tag, 256, buf))
        return def;
    // Read at single precision and widened, as callers of this reader have
    // always had it: "0.1" gives 0.10000000149011612.
    char* end = nullptr;
    const float v = std::strtof(buf, &end);
    return end == buf ? def : static_cast<double>(v);
}

char* url_string_encode(const char* src, char* dest, int max_len)
{
    CM_ASSERTE_RETURN(src, dest);
    CM_ASSERTE_RETURN(dest, dest);
    return CmUrlEncode(src, dest, max_len, CmUrlRoom::kThisByte);
}

char* get_local_ip()
{
    // Looked up once for the process; later calls return it unchanged even
    // when that first attempt failed.
    static char* const s_address = [] {
        static char buf[64] = "0.0.0.0";
        char resolved[16];
        const bool host = CmResolveLocalHost(resolved);
        CM_ASSERTE(host);
        if (host)
            std::memcpy(buf, resolved, std::strlen(resolved) + 1);
        return buf;
    }();
    return s_address;
}

int get_int_from_profile(const char* app_name, const char* key_name, int default_value, const char* file_name)
{
    return CmProfileInt(app_name, key_name, default_value, file_name, CmProfileNumberRule::kZeroWhenNoNumber);
}

}  // extern "C"
