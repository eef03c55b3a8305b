// Text and flag helpers of the client session: cutting values out of the
// meeting controller's answer and out of address-and-port texts in place,
// writing numbers as decimal text, and questions about an encryption type.
// Everything works on the caller's bytes; nothing is allocated or locked.
#pragma once

#include "session/pdu/MmSessionPduTypes.h"
#include "toolkit/CmDef.h"

class ConSecOptBase
{
public:
    // Bytes before the first NUL; 0 for null.
    static unsigned int get_content_len(const char* pcon);
    // Decimal digits of val, most significant first, without a NUL; the
    // count written, or 0 (nothing written) when they do not all fit.
    static int streamnumber(char* outputptr, int outputlen, uint32_t val);
    // Leading digits (at most conlen) as a wrapping 32-bit value; nextseg
    // is the first byte not read (pcon itself when no digit was there).
    static int32_t retrieve_number(const char* pcon, int conlen, const char*& nextseg);
    // First occurrence of substr in par, or null.
    static const char* consearch(const char* par, int parlen, const char* substr, int sublen);
    // Moves the cursor past the key and the digits after it.
    static bool key_number(const char*& pcon, int& conlen, const char* keycon, int keylen, int32_t& outputval);
    // The value after the key up to the end marker (not consumed), in place.
    static bool key_strcontent(const char*& pcon, int& conlen, const char*& outputptr, int& outputlen,
                               const char* keycon, int keylen, const char* pend, int lenend);
    // Address before the first colon and the port after it; bytes consumed.
    static int split_ipaddr_port(const char* pcon, int lencon, const char*& outaddr, int& outaddrlen,
                                 uint16_t& portval);
};

namespace _NEWCS_ {

class EncryptFlagCheckOpt
{
public:
    // Non-zero (2) for the types that encrypt payloads: 2, 3, 6, 7.
    static BYTE IsEncrypted(MM_SESSION_ENCRYPTION_TYPE type) { return static_cast<BYTE>(type & 2); }
    static bool IsConnPattSSL(MM_SESSION_ENCRYPTION_TYPE type) { return type == 4; }
    static bool CheckEncryFlag(MM_SESSION_ENCRYPTION_TYPE type) { return type == 0 || type == 2 || type == 4 || type == 6; }
};

} // namespace _NEWCS_
