// The reader library's utility functions, all exported by librvnarm: XML
// value lookup, URL encoding, the local address, profile reading and
// writing, file names, registry stand-ins and a Base64 codec. get_tick_count
// and the profile readers other than get_int_from_profile are the toolkit's
// (toolkit/CmUtilMisc.h, toolkit/CmConfig.h), carried by the same library;
// the functions below that share a name with one of the toolkit's
// (toolkit/CmUtilExports.h) follow the reader's rules, over the toolkit's
// rule modes. They are the library t120_util, which only the reader's
// library, its tests and fuzzers take, never beside the toolkit's own.
#pragma once

#include <cstdint>

#include "t120/T120Export.h"
#include "toolkit/CmConfig.h"
#include "toolkit/CmUtilMisc.h"

// Looks the element "<tag>...</tag>" up in src. dest (max_len + 1 bytes)
// first gets the default, cut to max_len characters; the element's text,
// without the blanks, tabs and line ends around it, replaces it when it has
// at most max_len characters. Returns dest when the text was taken, else
// def. A negative max_len takes nothing and leaves dest alone; a null
// argument gives def.
T120_C_EXPORT const char* xml_get_string(const char* src, const char* tag, int16_t max_len, char* dest,
                                         const char* def);
// The number at the start of an element's text of at most 64 characters,
// read as "%u" by the unsigned 32-bit form and as "%d" by the others; def
// when nothing is taken or no number begins it. The 16-bit forms keep the
// number's low 16 bits.
T120_C_EXPORT uint32_t xml_get_uint32(const char* src, const char* tag, uint32_t def);
T120_C_EXPORT int32_t xml_get_int32(const char* src, const char* tag, int32_t def);
T120_C_EXPORT uint16_t xml_get_uint16(const char* src, const char* tag, uint16_t def);
T120_C_EXPORT int16_t xml_get_int16(const char* src, const char* tag, int16_t def);

// Form-encodes src into dest (max_len bytes): letters and digits as they
// are, a space as "+", every other byte as "%" and two lower-case hex
// digits. The walk stops once the text holds max_len - 3 characters, so an
// escape and the terminator always fit ("abc" with max_len 4 gives "a").
T120_C_EXPORT char* url_string_encode(const char* src, char* dest, int32_t max_len);

// The local host's dotted IPv4 address, worked out on the first call and
// kept for the process, also when that call found none ("0.0.0.0").
T120_C_EXPORT char* get_local_ip();

// The key's value in file_name read as "%d"; default_value when the file
// cannot be opened, the key is missing or the value does not begin with a
// number.
T120_C_EXPORT int32_t get_int_from_profile(const char* app_name, const char* key_name, int32_t default_value,
                                           const char* file_name);

// There is no registry on this platform: both return the default.
T120_C_EXPORT const char* reg_get_string(const char* param_name, int32_t max_size, const char* def);
T120_C_EXPORT int32_t reg_get_int(const char* param_name, int32_t def);
// Nothing to find out on this platform.
T120_C_EXPORT void get_module_path();

// False only when the file does not exist.
T120_C_EXPORT bool is_file_exist(const char* f);
// Sets key_name in section app_name, adding the key or the section as
// needed and keeping every other line's bytes; true when the file was
// written. The file holds either its old content or the whole new one,
// never a part: a write that fails leaves it as it was.
T120_C_EXPORT bool write_init_file(const char* file_name, const char* app_name, const char* key_name,
                                   const char* key_value);
T120_C_EXPORT bool set_string_to_profile(const char* app_name, const char* key_name, const char* key_value,
                                         const char* file_name);

// The part after the last backslash, else after the last slash, else the
// whole path; "" for a null path.
T120_C_EXPORT const char* get_file_name(const char* path);

// Base64, standard alphabet with "=" fill. The encoder needs
// x64_calc_encode_buf_size bytes and the decoder x64_calc_decode_buf_size;
// both refuse (return 0) or cut rather than overrun a smaller buffer.
T120_C_EXPORT int32_t x64_calc_encode_buf_size(const unsigned char* data, int32_t data_len);
T120_C_EXPORT int32_t x64_calc_decode_buf_size(int32_t data_len);
T120_C_EXPORT int32_t x64_encode(const unsigned char* data, int32_t data_len, char* buf, int32_t buf_len);
T120_C_EXPORT void x64_init_decode_table();
T120_C_EXPORT int32_t x64_decode(const char* buf, int32_t buf_len, unsigned char* data, int32_t len);
