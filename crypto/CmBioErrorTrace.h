// The OpenSSL BIO that turns every error text written to it into a toolkit
// trace line, and the guard that leaves the thread's OpenSSL error queue empty.
#pragma once

#include <openssl/bio.h>

#include "toolkit/CmDef.h"

class CM_OS_EXPORT CCmBioErrorTrace
{
public:
    // A new BIO over the trace methods; null when OpenSSL cannot make one.
    static BIO* Create();
    static void Destory(BIO* pBio);

    // The BIO's callbacks. Each write becomes one error-level trace line;
    // the BIO cannot be read.
    static int BIO_write(BIO* pBio, const char* aBuf, int aLen);
    static int BIO_read(BIO* pBio, char* aBuf, int aLen);
    static int BIO_puts(BIO* pBio, const char* aStr);
    static int BIO_gets(BIO* pBio, char* aBuf, int aLen);
    static long BIO_ctrl(BIO* pBio, int aCmd, long aNum, void* aPtr);
    static int BIO_new(BIO* pBio);
    static int BIO_free(BIO* pBio);

private:
    // The process-wide method table, built by the first Create; null when
    // OpenSSL cannot build it.
    static BIO_METHOD* s_Methods;
};

// Clears the calling thread's OpenSSL error queue when the scope ends, so no
// error of one operation is reported by the next.
class CM_OS_EXPORT CCmClearErrorGuard
{
public:
    CCmClearErrorGuard() {}
    ~CCmClearErrorGuard();

    CCmClearErrorGuard(const CCmClearErrorGuard&) = delete;
    CCmClearErrorGuard& operator=(const CCmClearErrorGuard&) = delete;
};
