// Where the toolkit's settings live and how they are read: the home directory,
// its configuration file (an INI file, read on every call), the readers over it,
// and the running program's name.
#pragma once

#include <cstdio>

#include "toolkit/CmDef.h"

class CCmString;

// Size of the caller buffer get_config_file_name writes.
#define CM_CONFIG_FILE_NAME_LEN 512

extern "C" {

// The home directory: the variable named by the home-directory setting when it is
// set and not empty, else "$HOME/.torva/". Never null; valid until the calling
// thread's next call.
CM_OS_EXPORT char* get_torva_home_dir(void);
// Names the environment variable that holds the home directory (cut to 511 characters).
CM_OS_EXPORT void set_torva_home_env(const char* home_env);
// The same, but ignores a null name and one longer than 510 characters.
CM_OS_EXPORT void init_config(const char* cur_env);
// Writes "<home>/conf/<file name>" into file_name (CM_CONFIG_FILE_NAME_LEN bytes);
// the empty string when the path does not fit.
CM_OS_EXPORT void get_config_file_name(char* file_name);

// 1 and the key's value (cut to len - 1 characters) in ret_str when key_name
// stands in the first section named app_name of f, else 0.
CM_OS_EXPORT unsigned char read_init_file(FILE* f, const char* app_name, const char* key_name, char* ret_str,
                                          DWORD len);
// The value from file_name, or default_str; both cut to len - 1 characters.
// Returns the length of what ret_str holds.
CM_OS_EXPORT DWORD get_string_from_profile(const char* app_name, const char* key_name, const char* default_str,
                                           char* ret_str, DWORD len, const char* file_name);
// Reads the configuration file; one trailing ";" is dropped. True when a
// non-empty value was found.
CM_OS_EXPORT unsigned char get_string_param(const char* group, const char* item_key, char* item_value, DWORD len);
// Only "TRUE" in any case is true; default_value when the key is absent.
CM_OS_EXPORT unsigned char get_bool_param(const char* group, const char* item_key, unsigned char default_value);
CM_OS_EXPORT int get_int_param(const char* group, const char* item_key);
CM_OS_EXPORT DWORD get_uint32_param(const char* group, const char* item_key);
CM_OS_EXPORT unsigned short get_uint16_param(const char* group, const char* item_key);
CM_OS_EXPORT unsigned char is_comment_line(const char* cur_str);
// Cuts trailing blanks in place and returns the first non-blank character.
CM_OS_EXPORT char* trim_string(char* str);

// The program path as started (first string of the command line), empty when unreadable.
CM_OS_EXPORT const char* get_exec_name(void);
// The program path's text after its last "/".
CM_OS_EXPORT const char* get_process_name(void);

// Sleeps the full time, resuming after signals.
CM_OS_EXPORT void ms_sleep(DWORD ms);
// Re-reads the trace's settings from the configuration file.
CM_OS_EXPORT void refresh_trace_config(void);
}

// Replaces the configuration file's name ("torva.cfg" at load).
CM_OS_EXPORT void set_torva_config_file_name(const CCmString& file);

// What an integer profile reader answers for a value that does not begin
// with a number: 0 (the toolkit's get_int_from_profile, CmUtilExports.h) or
// the default (the conference reader's).
enum class CmProfileNumberRule { kZeroWhenNoNumber, kDefaultWhenNoNumber };
// The key's value in file_name (not the configuration file) read as "%d";
// default_value when the file cannot be opened or the key is absent.
int CmProfileInt(const char* app_name, const char* key_name, int default_value, const char* file_name,
                 CmProfileNumberRule rule);
