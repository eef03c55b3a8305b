// Name lookup of the IPv4 DNS manager: the hosts database first, then one DNS
// query through the system resolver, whose answer is decoded here into a
// hostent that lives in the caller's buffer. Nothing is kept between calls.
#pragma once

#include <netdb.h>

#include <cstddef>

#include "toolkit/CmDef.h"

// Status codes written to *h_errnop.
#define CM_DNS_STATUS_OK 0
#define CM_DNS_STATUS_HOST_NOT_FOUND 1
#define CM_DNS_STATUS_NO_RECOVERY 3
#define CM_DNS_STATUS_NO_DATA 4
#define CM_DNS_STATUS_ERANGE 34

// Query types: A, AAAA and PTR; inside an answer CNAME records are followed.
#define CM_DNS_TYPE_A 1
#define CM_DNS_TYPE_CNAME 5
#define CM_DNS_TYPE_PTR 12
#define CM_DNS_TYPE_AAAA 28

// Limits of the decoded result: answers are at most this long, a name at
// most this many characters, each table at most this many entries before
// its null entry, a name at most this many compression pointers.
#define CM_DNS_ANSWER_MAX 512
#define CM_DNS_NAME_MAX 256
#define CM_DNS_TABLE_ENTRIES 7
#define CM_DNS_POINTERS_MAX 32

// Run on the resolving thread right after res_init, before both resolvers
// ask: a test points the thread's resolver at a server of its own. A program
// sets none, so the system's servers answer.
typedef void (*CmDnsResolverSetUp)();
void CmDnsSetResolverSetUp(CmDnsResolverSetUp aSetUp);
void CmDnsRunResolverSetUp();

// The hosts database, else one query of type lookfor. 0 with *RESULT set to
// result; 1 for a null name or a buffer too short for the name; -1 when the
// query or its decoding failed. *h_errnop takes the status.
int gethostbyname_dns_r(const char* name, hostent* result, char* buf, size_t buflen, hostent** RESULT,
                        int* h_errnop, int lookfor);

// The query and the decoding of its answer into buf (the area behind the
// provisional name): 0 or -1.
int __dns_gethostbyx_r(const char* name, hostent* result, char* buf, size_t buflen, hostent** RESULT,
                       int* h_errnop, int lookfor);

// One domain name of a DNS message, starting at offset, written as dotted
// text to dest (maxlen characters and the terminating zero). The offset just
// behind the name as it stands in the message, or -1.
int __dns_decodename(const unsigned char* packet, size_t offset, unsigned char* dest, size_t maxlen,
                     const unsigned char* behindpacket);

// Decodes a DNS answer of aLen bytes into result, its tables and names in
// buf (aligned to 8 bytes inside it): what __dns_gethostbyx_r does after the
// query. 0 or -1, the status in *h_errnop.
int CmDnsDecodeAnswer(const unsigned char* aAnswer, int aLen, hostent* result, char* buf, size_t buflen,
                      hostent** RESULT, int* h_errnop, int lookfor);
