// The utility functions of rvntool's T.120 runtime that the toolkit does not
// already provide, and those the tool has by rules of its own (the XML
// lookups, URL encoding, the local address); toolkit/CmConfig.h,
// toolkit/CmUtilMisc.h and toolkit/CmBase64.h hold the profile readers,
// Base64, the other address helpers and ticks the tool shares with the
// libraries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rvntool {

// The tool's home directory: the variable named by the home setting
// ("TORVA_MS_HOME" at start) when set and not empty, else the default home,
// which is the user's private "~/.torva/" unless set_def_torva_home_dir
// named another. Never null; valid until the next call.
const char* get_torva_home_dir();
// A null or empty name is ignored; longer names are cut to 511 characters.
void set_torva_home_env(const char* name);
// A null name or one longer than 511 characters is ignored.
void init_config(const char* name);
void set_def_torva_home_dir(const char* dir);

// The number after the last "-" of the process name (as atoi reads it);
// 0 when the name has none.
int get_instance_num();
// "<home>[/]conf/torva.cfg", or "torva-<n>.cfg" for instance number n,
// into buf (512 bytes); empty when it does not fit.
void get_config_file_name(char* buf);
// Values of the configuration file, read anew on every call. One trailing
// ";" is dropped; true when the value is not empty.
bool get_string_param(const char* section, const char* key, char* value, uint32_t size);
int get_int_param(const char* section, const char* key);
uint16_t get_uint16_param(const char* section, const char* key);
uint32_t get_uint32_param(const char* section, const char* key);
// Only "TRUE" in any case is true; def when the key is missing or empty.
bool get_bool_param(const char* section, const char* key, bool def);
// "<home>/bin/<process name>", built once.
const char* get_process_start_cmd();

// end - start when that is positive as a signed 32-bit number, else 0.
uint32_t calculate_tick_delta(uint32_t start, uint32_t end);

// The first two characters as hexadecimal digits, high first (a character
// that is no digit adds nothing); 0 when fewer than two remain.
uint8_t hex2dec(const char* text, int remaining);
// Base64 whose characters may be percent-escaped; data holds three bytes
// per four characters of the unescaped text. Returns the bytes written.
int xbase64_n_url_decode(const char* src, int src_len, uint8_t* data, int data_len);

// Splits [protocol://]host[:port] or [protocol://][v6-host]:port without
// resolving anything; 0, or -1 without an address or host buffer or with an
// unclosed bracket. protocol_type and port may be null.
int transport_address_parse_v6(const char* transport_address, char* protocol_type, int protocol_len, char* host,
                               int host_len, uint16_t* port);
// The host of "protocol://host:port", not resolved.
bool transport_address_parse_hostname(const char* transport_address, char* host_name, int len);

// The text of the first element "<tag>...</tag>" of src, trimmed of blanks,
// tabs and line ends, taken only when shorter than the buffer (a text of
// buf_len characters or more gives the default). get_string_from_XML first
// copies the default into buf (cut to buf_len - 1 characters) and returns buf
// or def; xml_get_string leaves dest alone unless a text is taken. A null
// source, tag or buffer is asserted and gives def.
const char* get_string_from_XML(const char* src, const char* tag, int buf_len, char* buf, const char* def);
const char* xml_get_string(const char* src, const char* tag, int len, char* dest, const char* def);
// Numbers of an element whose text is shorter than 64 characters (256 for
// the double), read with "%u", "%d" or "%f" (into a float); def otherwise.
// The 16-bit forms cut the number read to 16 bits.
uint32_t get_uint32_from_XML(const char* src, const char* tag, uint32_t def);
int32_t get_int32_from_XML(const char* src, const char* tag, int32_t def);
double get_double_from_XML(const char* src, const char* tag, double def);
uint32_t xml_get_uint32(const char* src, const char* tag, uint32_t def);
int32_t xml_get_int32(const char* src, const char* tag, int32_t def);
uint16_t xml_get_uint16(const char* src, const char* tag, uint16_t def);
int16_t xml_get_int16(const char* src, const char* tag, int16_t def);

// Form-encodes src into dest (size bytes): the walk stops once the text
// holds size - 3 characters, so an escape always fits. A null source or
// destination is asserted and gives null.
char* url_string_encode(const char* src, char* dest, int size);

// The local host's dotted IPv4 address, once one is found; until then each
// call asks the resolver again ("0.0.0.0", and the assertion "host", when it
// finds none).
class T120_Local_Address
{
public:
    // Writes the address into out (16 bytes); false when there is none.
    typedef bool (*Resolver)(char* out);
    explicit T120_Local_Address(Resolver resolve) : m_resolve(resolve) {}
    char* get();

private:
    Resolver m_resolve;
    char m_local_ip[64] = {};
};
// Over the process's one T120_Local_Address and the host's resolver.
char* get_local_ip();

// The tool's timer ring: 4096 slots to start with, and a clean-up that ends
// a manager's service for good. Called at start-up, before the first timer.
void InstallT120Timers();

// Appends each non-empty word of text between characters of delim.
void get_vector_from_string(const char* text, const char* delim, std::vector<std::string>& words);

}  // namespace rvntool
