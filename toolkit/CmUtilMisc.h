// Free helpers the toolkit exports: reverse case-insensitive search, simple
// XML element lookup, URL form encoding, transport addresses, IPv4 and ticks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/CmDef.h"

extern "C" {

// Last occurrence of `little` in `big`, ignoring case; null when either is
// null or empty, when `little` is the longer, or when there is none.
CM_OS_EXPORT const char* CM_strcaserstr(const char* big, const char* little);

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

// Form-encodes `src` into `dest`, a buffer of `max_len` bytes including the
// terminator; encoding stops before the first byte whose text would not fit.
CM_OS_EXPORT char* url_string_encode(const char* src, char* dest, int max_len);

// Splits "protocol://host:port" (at most 64 characters) and resolves the host
// to a dotted IPv4 address. 1 on success; 0 leaves every output untouched.
CM_OS_EXPORT unsigned char transport_address_parse(const char* transport_address, char* protocol_type,
                                                   int max_protocol_len, char* host_ip, int max_host_ip_len,
                                                   unsigned short* port);

// Dotted IPv4 address of the local host name. get_local_ip() looks it up once
// per process ("0.0.0.0" when that failed); get_local_ip_address() looks it up
// on every call ("127.0.0.1" on failure) into a buffer of the calling thread.
CM_OS_EXPORT char* get_local_ip();
CM_OS_EXPORT char* get_local_ip_address();

// First IPv4 address of a host name in dotted form; `ip_address` must hold 16
// bytes and is left unchanged when the name does not resolve. resolve_2_ip
// reports failures, resolve_to_ip does not.
CM_OS_EXPORT void resolve_to_ip(const char* lpszHostName, char* lpszIPAddress);
CM_OS_EXPORT void resolve_2_ip(const char* host_name, char* ip_address);

// True for a non-empty text of digits, dots, blanks and tabs only.
CM_OS_EXPORT unsigned char is_ip_address(const char* lpsz);

// Dotted IPv4 text (or a host name, resolved) to a number, first part most
// significant; missing parts count as 0. id_2_ip is the inverse, in a buffer
// of the calling thread that its next call overwrites.
CM_OS_EXPORT uint32_t ip_2_id(const char* ip_address);
CM_OS_EXPORT char* id_2_ip(uint32_t ip_address);

// Wall-clock milliseconds cut to 32 bits, and the distance between two such
// ticks across one wrap.
CM_OS_EXPORT uint32_t get_tick_count();
CM_OS_EXPORT uint32_t calculate_tick_interval(uint32_t start, uint32_t end);

}  // extern "C"

// The rules behind the C functions above, for a runtime that carries its own
// lookups and encoders over them by other rules (rvntool's T.120 runtime).
//
// How an element's text is taken: no longer than the limit into a buffer of
// limit + 1 bytes (xml_get_string and get_string_from_XML); or only when
// shorter than the limit, into a buffer of limit bytes, leaving the buffer
// as it was or first filling it with the default cut to limit - 1
// characters.
enum class CmXmlTextRule { kAtMostLimit, kBelowLimit, kBelowLimitDefaultFirst };
// `def` when an argument is null or no text is taken.
const char* CmXmlElementText(const char* src, const char* tag, long limit, char* dest, const char* def,
                             CmXmlTextRule rule);

// Where URL encoding into a buffer of max_len bytes stops: before the first
// byte whose text would not fit (url_string_encode), or as soon as fewer
// places than an escape and the terminator need remain, whatever the byte.
enum class CmUrlRoom { kThisByte, kEscapeAlways };
char* CmUrlEncode(const char* src, char* dest, int max_len, CmUrlRoom room);

// Numbers at the start of a text as "%ld" and "%lu" read them into a 32-bit
// long: leading blanks and a sign allowed, trailing text ignored; the signed
// form saturates at the 32-bit range, the unsigned one negates a leading
// minus modulo 2^32 and saturates a magnitude beyond 32 bits. False when no
// number begins the text (out unchanged).
bool CmReadSigned32(const char* text, int32_t* out);
bool CmReadUnsigned32(const char* text, uint32_t* out);

// The first IPv4 address of the local host name in dotted form into out (16
// bytes); false when the name cannot be read or resolved.
bool CmResolveLocalHost(char* out);

// Where the parts of a transport address lie inside the text; the host is
// not resolved, so the split can be checked without a resolver.
struct CmTransportAddressParts
{
    const char* pProtocol;
    size_t nProtocolLen;
    const char* pHost;
    size_t nHostLen;
    const char* pPort;  // up to the end of the text
};

// Finds "://" and the ":" after it; false when either is missing or the text
// is longer than 64 characters.
bool CmSplitTransportAddress(const char* transport_address, CmTransportAddressParts* parts);
