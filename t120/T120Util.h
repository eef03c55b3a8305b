// Free functions of the conference reader's library that the toolkit does
// not already export: profile writing, file names, registry stand-ins and a
// Base64 codec. The XML lookup (xml_get_string and the number getters), URL
// encoding, get_tick_count, get_local_ip and the profile readers are the
// toolkit's (toolkit/CmUtilMisc.h, toolkit/CmConfig.h), carried by the same
// library.
#pragma once

#include <cstdint>

#include "t120/T120Export.h"
#include "toolkit/CmConfig.h"
#include "toolkit/CmUtilMisc.h"

// There is no registry on this platform: both return the default.
T120_C_EXPORT const char* reg_get_string(const char* param_name, int32_t max_size, const char* def);
T120_C_EXPORT int32_t reg_get_int(const char* param_name, int32_t def);
// Nothing to find out on this platform.
T120_C_EXPORT void get_module_path();

// False only when the file does not exist.
T120_C_EXPORT bool is_file_exist(const char* f);
// Sets key_name in section app_name, adding the key or the section as
// needed and keeping every other line's bytes; true when the file was
// written.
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
