// Error-trace BIO of the crypto wrapper: OpenSSL's error reports and the
// wrapper's own error texts end up in the toolkit trace.
#include "crypto/CmBioErrorTrace.h"

#include <openssl/bio.h>
#include <openssl/err.h>

#include <cstring>
#include <mutex>

#include "toolkit/CmString.h"
#include "toolkit/CmTrace.h"

namespace {

// The source/sink type number that OpenSSL's own file BIO uses too.
constexpr int kBioErrorTraceType = 0x402;

BIO_METHOD* BuildMethods()
{
    BIO_METHOD* methods = BIO_meth_new(kBioErrorTraceType, "CM_ERRTRACE_BIO");
    if (!methods)
        return nullptr;
    if (!BIO_meth_set_write(methods, CCmBioErrorTrace::BIO_write) ||
        !BIO_meth_set_read(methods, CCmBioErrorTrace::BIO_read) ||
        !BIO_meth_set_puts(methods, CCmBioErrorTrace::BIO_puts) ||
        !BIO_meth_set_gets(methods, CCmBioErrorTrace::BIO_gets) ||
        !BIO_meth_set_ctrl(methods, CCmBioErrorTrace::BIO_ctrl) ||
        !BIO_meth_set_create(methods, CCmBioErrorTrace::BIO_new) ||
        !BIO_meth_set_destroy(methods, CCmBioErrorTrace::BIO_free)) {
        BIO_meth_free(methods);
        return nullptr;
    }
    return methods;
}

}  // namespace

// Kept for the life of the process: BIOs made from it may outlive any owner.
BIO_METHOD* CCmBioErrorTrace::s_Methods = nullptr;

BIO* CCmBioErrorTrace::Create()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { s_Methods = BuildMethods(); });
    return s_Methods ? ::BIO_new(s_Methods) : nullptr;
}

void CCmBioErrorTrace::Destory(BIO* pBio)
{
    if (pBio)
        ::BIO_free(pBio);
}

int CCmBioErrorTrace::BIO_write(BIO* /*pBio*/, const char* aBuf, int aLen)
{
    if (aLen <= 0 || !aBuf)
        return 0;
    CM_ERROR_TRACE("CCmBioErrorTrace::BIO_write, str=" << CCmString(aBuf, static_cast<size_t>(aLen)));
    return aLen;
}

int CCmBioErrorTrace::BIO_puts(BIO* pBio, const char* aStr)
{
    // A direct caller's null text writes nothing rather than be measured.
    if (!aStr)
        return 0;
    return BIO_write(pBio, aStr, static_cast<int>(std::strlen(aStr)));
}

int CCmBioErrorTrace::BIO_read(BIO* /*pBio*/, char* /*aBuf*/, int /*aLen*/)
{
    CM_ASSERTE(!"CCmBioErrorTrace::BIO_read");
    return -1;
}

int CCmBioErrorTrace::BIO_gets(BIO* /*pBio*/, char* /*aBuf*/, int /*aLen*/)
{
    CM_ASSERTE(!"CCmBioErrorTrace::BIO_read");
    return -1;
}

long CCmBioErrorTrace::BIO_ctrl(BIO* pBio, int aCmd, long aNum, void* /*aPtr*/)
{
    switch (aCmd) {
    case BIO_CTRL_GET_CLOSE:
        return BIO_get_shutdown(pBio);
    case BIO_CTRL_SET_CLOSE:
        BIO_set_shutdown(pBio, static_cast<int>(aNum));
        return 0;
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
        return 1;
    default:
        return 0;
    }
}

int CCmBioErrorTrace::BIO_new(BIO* pBio)
{
    BIO_set_init(pBio, 1);
    BIO_set_data(pBio, nullptr);
    BIO_clear_flags(pBio, ~0);
    return 1;
}

int CCmBioErrorTrace::BIO_free(BIO* pBio)
{
    if (!pBio)
        return 0;
    if (BIO_get_shutdown(pBio)) {
        BIO_set_data(pBio, nullptr);
        BIO_set_init(pBio, 0);
        BIO_clear_flags(pBio, ~0);
    }
    return 1;
}

CCmClearErrorGuard::~CCmClearErrorGuard()
{
    ERR_clear_error();
}
