// Free helpers the toolkit exports: reverse case-insensitive search,
// transport addresses, IPv4 and ticks; and the rules of its XML element
// lookup, URL form encoding and local address, whose C functions stand in
// toolkit/CmUtilExports.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/CmDef.h"

extern "C" {

// Last occurrence of `little` in `big`, ignoring case; null when either is
// null or empty, when `little` is the longer, or when there is none.
CM_OS_EXPORT const char* CM_strcaserstr(const char* big, const char* little);

// Splits "protocol://host:port" (at most 64 characters) and resolves the host
// to a dotted IPv4 address. 1 on success. On failure the outputs written
// before it keep what was written: the protocol once "://" is found, the
// host address once it is known (an empty host is taken as an address).
CM_OS_EXPORT unsigned char transport_address_parse(const char* transport_address, char* protocol_type,
                                                   int max_protocol_len, char* host_ip, int max_host_ip_len,
                                                   unsigned short* port);

// Dotted IPv4 address of the local host name, looked up on every call into a
// buffer of the calling thread ("127.0.0.1" on failure).
CM_OS_EXPORT char* get_local_ip_address();

// First IPv4 address of a host name in dotted form; `ip_address` must hold 16
// bytes and is left unchanged when the name does not resolve. resolve_2_ip
// reports failures, resolve_to_ip does not.
CM_OS_EXPORT void resolve_to_ip(const char* lpszHostName, char* lpszIPAddress);
CM_OS_EXPORT void resolve_2_ip(const char* host_name, char* ip_address);

// True for a text of digits, dots, blanks and tabs only, so also for the
// empty text; no structure is checked.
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

// The rules behind the toolkit's XML and URL functions (CmUtilExports.h), for
// the runtimes that carry their own lookups and encoders over them by other
// rules (rvntool's T.120 runtime, the conference reader's library).
//
// How an element's text is taken: no longer than the limit into a buffer of
// limit + 1 bytes, leaving the buffer as it was (xml_get_string and
// get_string_from_XML) or first filling it with the default cut to limit
// characters; or only when shorter than the limit, into a buffer of limit
// bytes, leaving the buffer as it was or first filling it with the default
// cut to limit - 1 characters.
enum class CmXmlTextRule { kAtMostLimit, kAtMostLimitDefaultFirst, kBelowLimit, kBelowLimitDefaultFirst };
// `def` when an argument is null or no text is taken.
const char* CmXmlElementText(const char* src, const char* tag, long limit, char* dest, const char* def,
                             CmXmlTextRule rule);

// Where URL encoding stops: before the first byte met once the text holds
// max_len or more characters, the last text written whole, so that the
// buffer needs max_len + 3 bytes (url_string_encode; a max_len of 0 gives the
// empty text); or, in a buffer of max_len bytes, as soon as fewer places than
// an escape and the terminator need remain, whatever the byte.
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
