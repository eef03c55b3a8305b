// The toolkit's C functions whose names the conference reader's library
// (librvnarm) defines by rules of its own: XML element readers, URL form
// encoding, the local address and the integer profile reader. They are a
// library of their own (toolkit_util_exports), which libmedialink,
// libsoundcore and libfeeder take whole beside the toolkit; librvnarm carries
// the toolkit without them.
#pragma once

#include <cstdint>

#include "toolkit/CmDef.h"

extern "C" {

// Text of the first element "<tag>...</tag>" in `src`, trimmed of blanks,
// tabs and line ends, copied into `dest` (which holds max_len + 1 bytes).
// Returns `dest`, or `def` (leaving `dest` unchanged) when the element is
// missing or its text is longer than `max_len`.
CM_OS_EXPORT const char* xml_get_string(const char* src, const char* tag, unsigned short max_len, char* dest,
                                        const char* def);
CM_OS_EXPORT const char* get_string_from_XML(const char* src, const char* tag, int max_len, char* buf,
                                             const char* def);

// Number at the start of an element's text, or `def` when the element is
// missing, longer than the reader's limit, or does not begin with a number.
CM_OS_EXPORT unsigned short xml_get_int16(const char* src, const char* tag, unsigned short def);
CM_OS_EXPORT unsigned short xml_get_uint16(const char* src, const char* tag, unsigned short def);
CM_OS_EXPORT uint32_t xml_get_int32(const char* src, const char* tag, uint32_t def);
CM_OS_EXPORT uint32_t xml_get_uint32(const char* src, const char* tag, uint32_t def);
CM_OS_EXPORT int get_int32_from_XML(const char* src, const char* tag, uint32_t def);
CM_OS_EXPORT uint32_t get_uint32_from_XML(const char* src, const char* tag, uint32_t def);
CM_OS_EXPORT double get_double_from_XML(const char* src, const char* tag, double def);

// Form-encodes `src` into `dest`; encoding stops before the first byte met
// once `dest` holds `max_len` or more characters. An escape begun below
// `max_len` is completed, so `dest` must hold `max_len` + 3 bytes. A negative
// `max_len` gives the empty text.
CM_OS_EXPORT char* url_string_encode(const char* src, char* dest, int max_len);

// Dotted IPv4 address of the local host name, looked up once per process
// ("0.0.0.0", and the assertion "host", when that failed).
CM_OS_EXPORT char* get_local_ip();

// The key's value in file_name read as "%d": 0 when it does not begin with a
// number, default_value when the file cannot be opened or the key is absent.
CM_OS_EXPORT int get_int_from_profile(const char* app_name, const char* key_name, int default_value,
                                      const char* file_name);

}  // extern "C"
