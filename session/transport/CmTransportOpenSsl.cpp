// TLS transport: shared context, our BIO over the transport, handshake
// buffering, plaintext in and out.
#include "session/transport/CmTransportOpenSsl.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "toolkit/CmConfig.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmTrace.h"

namespace {

// Settings: "CaFile", a PEM file of further trusted certificates beside the
// system's store; "CheckIpAddress" (default TRUE), whether a peer dialed by
// address must carry that address in its certificate.
const char* const kTlsGroup = "Tls";

// Guards creation and release of the shared context, so two first connections at once cannot each
// make one. A null pointer means "not made yet" and is also the state after ResetContext.
std::mutex s_CtxMutex;
SSL_CTX* s_pSslCtx = nullptr;

std::once_flag s_BioOnce;
BIO_METHOD* s_pBioMethod = nullptr;
// The BIO type number (a source/sink type) and the control command that binds
// a BIO to its transport.
constexpr int kBioTypeNumber = 0x21;
// BioCtrl must handle this command, since it is how CreateBio hands over the transport pointer.
constexpr int kBioCtrlBindTransport = 106;

CCmTransportOpenSsl* TransportOf(BIO* aBio)
{
    return static_cast<CCmTransportOpenSsl*>(BIO_get_data(aBio));
}

// One call through to the transport; the retry flags tell OpenSSL when it
// would block.
template <class Buffer, class Call>
int BioTransfer(BIO* aBio, Buffer aBuf, int aLen, Call aCall, int aRetryFlag)
{
    // A zero length is refused along with a null buffer, so a return of -1 without retry flags
    // also covers "nothing to do".
    if (!aBuf || aLen <= 0) {
        CM_ASSERTE(aBuf && aLen > 0);
        return -1;
    }
    // Flags from an earlier blocked call would make OpenSSL take a later hard error for a retry,
    // so they are cleared before each transfer.
    BIO_clear_retry_flags(aBio);
    CCmTransportOpenSsl* pTransport = TransportOf(aBio);
    if (!pTransport)
        return -1;
    int nErr = 0;
    const int n = aCall(pTransport, aBuf, static_cast<DWORD>(aLen), nErr);
    // Only a positive count passes through. DoBioSend reports a full socket as 0 with EWOULDBLOCK,
    // which becomes -1 plus the retry flags here, and SSL_get_error then yields WANT_WRITE.
    // DoBioRecv on an empty buffer leads to WANT_READ in the same way. Any other error leaves the
    // flags clear and ends the connection's I/O.
    if (n > 0)
        return n;
    if (nErr == EWOULDBLOCK)
        BIO_set_flags(aBio, aRetryFlag | BIO_FLAGS_SHOULD_RETRY);
    return -1;
}

int BioWrite(BIO* aBio, const char* aBuf, int aLen)
{
    return BioTransfer(
        aBio, aBuf, aLen,
        [](CCmTransportOpenSsl* aTransport, const char* aData, DWORD aCount, int& aErr) {
            return aTransport->DoBioSend(aData, aCount, aErr);
        },
        BIO_FLAGS_WRITE);
}

int BioRead(BIO* aBio, char* aBuf, int aLen)
{
    return BioTransfer(
        aBio, aBuf, aLen,
        [](CCmTransportOpenSsl* aTransport, char* aData, DWORD aCount, int& aErr) {
            return aTransport->DoBioRecv(aData, aCount, aErr);
        },
        BIO_FLAGS_READ);
}

int BioPuts(BIO* aBio, const char* aStr)
{
    // A null or empty string gives length 0, which BioTransfer turns into -1.
    return BioWrite(aBio, aStr, aStr ? static_cast<int>(strlen(aStr)) : 0);
}

long BioCtrl(BIO* aBio, int aCmd, long aNum, void* aPtr)
{
    switch (aCmd) {
    case BIO_CTRL_GET_CLOSE:
        return BIO_get_shutdown(aBio);
    case BIO_CTRL_SET_CLOSE:
        BIO_set_shutdown(aBio, static_cast<int>(aNum));
        return 0;
    // Nothing is held back in this BIO, as BioWrite goes straight to the transport, so a flush has
    // no work. It must still report success, because OpenSSL flushes its handshake messages and
    // takes a result of 0 or less as not done.
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
        return 1;
    // The pointer is borrowed, not owned: the transport has to outlive the BIO. The init mark
    // comes last, because OpenSSL refuses reads and writes on a BIO that is not marked
    // initialised.
    case kBioCtrlBindTransport:
        BIO_set_shutdown(aBio, static_cast<int>(aNum));
        BIO_set_data(aBio, aPtr);
        BIO_set_init(aBio, 1);
        return 0;
    default:
        return 0;
    }
}

int BioCreate(BIO* aBio)
{
    // A new BIO stays unusable until the bind command supplies its transport.
    BIO_set_init(aBio, 0);
    BIO_set_data(aBio, nullptr);
    BIO_clear_flags(aBio, ~0);
    return 1;
}

// The transport is never freed through its BIO. The number field is
// never set, so there is nothing of it to clear.
int BioDestroy(BIO* aBio)
{
    if (!aBio)
        return 0;
    if (BIO_get_shutdown(aBio)) {
        BIO_set_data(aBio, nullptr);
        BIO_set_init(aBio, 0);
        BIO_clear_flags(aBio, ~0);
    }
    return 1;
}

BIO* CreateBio(CCmTransportOpenSsl* aTransport)
{
    // The method table is built once and kept for the life of the process, shared by all
    // connections. The pointer is published after the last callback is set; if the allocation
    // failed it stays null and CreateBio returns null.
    std::call_once(s_BioOnce, [] {
        BIO_METHOD* pMethod = BIO_meth_new(kBioTypeNumber | BIO_TYPE_SOURCE_SINK, "CmTransport_BIO");
        if (!pMethod)
            return;
        BIO_meth_set_write(pMethod, BioWrite);
        BIO_meth_set_read(pMethod, BioRead);
        BIO_meth_set_puts(pMethod, BioPuts);
        BIO_meth_set_ctrl(pMethod, BioCtrl);
        BIO_meth_set_create(pMethod, BioCreate);
        BIO_meth_set_destroy(pMethod, BioDestroy);
        s_pBioMethod = pMethod;
    });
    if (!s_pBioMethod)
        return nullptr;
    BIO* pBio = BIO_new(s_pBioMethod);
    if (!pBio)
        return nullptr;
    // The 0 is the close flag, which tells BioDestroy that the BIO does not own the transport.
    BIO_ctrl(pBio, kBioCtrlBindTransport, 0, aTransport);
    return pBio;
}

bool IsAddressText(const CCmString& aHost)
{
    // Sixteen bytes hold an IPv6 address, the larger of the two results; the bytes themselves are
    // discarded. inet_pton accepts only complete address text, so an IPv4 text with three parts
    // instead of four counts as a host name.
    unsigned char bytes[16];
    return inet_pton(AF_INET, aHost.c_str(), bytes) == 1 || inet_pton(AF_INET6, aHost.c_str(), bytes) == 1;
}

}  // namespace

// Equal read and write offsets mean an empty receive buffer. Unread ciphertext lies between them,
// and the read offset never passes the write offset.
CCmTransportOpenSsl::CCmTransportOpenSsl(ICmReactor* pReactor)
    : CCmTransportTcp(pReactor), m_pSsl(nullptr), m_RecvBuffer(kRecvBufferSize), m_dwRead(0), m_dwWrite(0), m_Type(0)
{
}

CCmTransportOpenSsl::~CCmTransportOpenSsl()
{
    // The base destructor also calls Close_t, but by then the call resolves to the TCP version,
    // which knows nothing of m_pSsl. The connection object has to be released here, while the
    // socket is still open for the close alert.
    Close_t(CM_OK);
}

// Returns the existing context or builds one under the lock. The static pointer is set only at the
// end, so a failed attempt leaves it null and the next call tries again.
SSL_CTX* CCmTransportOpenSsl::GetContext_i(const void* aObject)
{
    std::lock_guard<std::mutex> guard(s_CtxMutex);
    if (s_pSslCtx)
        return s_pSslCtx;
    const SSL_METHOD* pMethod = TLS_client_method();
    if (!pMethod) {
        TraceOpenSslError("CCmTransportOpenSsl::InitSsl, SSLv23_method() failed!", aObject);
        return nullptr;
    }
    SSL_CTX* pCtx = SSL_CTX_new(pMethod);
    if (!pCtx) {
        TraceOpenSslError("CCmTransportOpenSsl::InitSsl, SSL_CTX_new() failed!", aObject);
        return nullptr;
    }
    // SendData may flatten a chain into a fresh string on each attempt, so a retried SSL_write can
    // come with the same bytes at another address. Without this mode OpenSSL would reject such a
    // retry as a bad write.
    SSL_CTX_set_mode(pCtx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Failing to load trusted certificates, here or from CaFile, is traced but does not stop the
    // context. Peer verification is switched on regardless and works with whatever was loaded.
    if (SSL_CTX_set_default_verify_paths(pCtx) != 1)
        TraceOpenSslError("CCmTransportOpenSsl::InitSsl, SSL_CTX_set_default_verify_paths() failed!", aObject);
    char szCaFile[512] = {0};
    if (get_string_param(kTlsGroup, "CaFile", szCaFile, sizeof(szCaFile)) &&
        SSL_CTX_load_verify_locations(pCtx, szCaFile, nullptr) != 1)
        TraceOpenSslError("CCmTransportOpenSsl::InitSsl, the CaFile setting cannot be loaded!", aObject);
    SSL_CTX_set_verify(pCtx, SSL_VERIFY_PEER, &CCmTransportOpenSsl::VerifyCallback);
    s_pSslCtx = pCtx;
    return s_pSslCtx;
}

void CCmTransportOpenSsl::ResetContext()
{
    std::lock_guard<std::mutex> guard(s_CtxMutex);
    // This drops only the reference held here. OpenSSL counts references, so connection objects
    // already made keep the old context until they are freed.
    if (s_pSslCtx)
        SSL_CTX_free(s_pSslCtx);
    s_pSslCtx = nullptr;
}

// Call this before the handshake: it builds the object, sets the peer name and attaches the BIO,
// in that order, and does no network I/O itself.
int CCmTransportOpenSsl::InitSsl(DWORD aType, const CCmString& aHost)
{
    CM_ASSERTE(!m_pSsl);
    m_Type = aType;
    CM_ASSERTE((m_Type & CCmConnectionManager::CTYPE_SSL) == CCmConnectionManager::CTYPE_SSL_DIRECT ||
               (m_Type & CCmConnectionManager::CTYPE_SSL) == CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY);
    // A second call starts over with a new object.
    if (m_pSsl) {
        SSL_free(m_pSsl);
        m_pSsl = nullptr;
    }
    SSL_CTX* pCtx = GetContext_i(this);
    if (!pCtx)
        return -1;
    m_pSsl = SSL_new(pCtx);
    if (!m_pSsl) {
        TraceOpenSslError("CCmTransportOpenSsl::InitSsl, SSL_new() failed!", this);
        return -1;
    }
    // The older server generation speaks TLS 1.0: allowed, never required,
    // and only on the connections made while the process talks to it; the
    // shared context keeps the library's defaults for every other one.
    if (IsKaven_RL()) {
        SSL_set_security_level(m_pSsl, 0);
        if (SSL_set_min_proto_version(m_pSsl, TLS1_VERSION) != 1 ||
            SSL_set_cipher_list(m_pSsl, "DEFAULT:@SECLEVEL=0") != 1) {
            TraceOpenSslError("CCmTransportOpenSsl::InitSsl, the older protocol settings failed!", this);
            return -1;
        }
    }
    if (!aHost.empty()) {
        X509_VERIFY_PARAM* pParam = SSL_get0_param(m_pSsl);
        bool bSet = true;
        // An address is compared with the certificate's IP entries and is not sent as a server
        // name, since the TLS server name extension carries host names only.
        if (IsAddressText(aHost)) {
            if (get_bool_param(kTlsGroup, "CheckIpAddress", 1))
                bSet = X509_VERIFY_PARAM_set1_ip_asc(pParam, aHost.c_str()) == 1;
        } else {
            // A wildcard must stand for a whole label: a pattern like *.a.b can match, x*.a.b
            // cannot.
            X509_VERIFY_PARAM_set_hostflags(pParam, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            // Two separate jobs: the first call sets the name that verification compares with the
            // certificate, the second sends the name in the handshake so that the server can
            // choose its certificate.
            bSet = SSL_set1_host(m_pSsl, aHost.c_str()) == 1 &&
                   SSL_set_tlsext_host_name(m_pSsl, aHost.c_str()) == 1;
        }
        if (!bSet) {
            TraceOpenSslError("CCmTransportOpenSsl::InitSsl, the peer name cannot be set!", this);
            return -1;
        }
    }
    BIO* pBio = CreateBio(this);
    if (!pBio) {
        TraceOpenSslError("CCmTransportOpenSsl::InitSsl, BIO_new() failed!", this);
        return -1;
    }
    // One BIO serves both directions. When both arguments are the same, OpenSSL takes over a
    // single reference, so SSL_free releases the BIO and nothing here frees it.
    SSL_set_bio(m_pSsl, pBio, pBio);
    return 0;
}

// Returns OpenSSL's own verdict unchanged and adds only traces. Returning 1 instead would let a
// failed certificate check pass.
int CCmTransportOpenSsl::VerifyCallback(int aOk, X509_STORE_CTX* aCtx)
{
    const int nErr = X509_STORE_CTX_get_error(aCtx);
    CM_INFO_TRACE("CCmTransportOpenSsl::VerifyCallback, error=" << nErr << " aOk=" << aOk);
    if (!aOk)
        CM_ERROR_TRACE("CCmTransportOpenSsl::VerifyCallback, reason=" << X509_verify_cert_error_string(nErr));
    return aOk;
}

void CCmTransportOpenSsl::TraceOpenSslError(const char* aFuncName, const void* pThis)
{
    CM_ASSERTE(aFuncName);
    char szErr[512];
    memset(szErr, 0, sizeof(szErr));
    // This removes the oldest entry from the thread's error queue and leaves later ones in place.
    // With an empty queue the code is 0 and the trace still gets a string.
    const unsigned long nErr = ERR_get_error();
    ERR_error_string_n(nErr, szErr, sizeof(szErr));
    CM_ERROR_TRACE((aFuncName ? aFuncName : "") << " err_str=" << szErr << " this=" << pThis);
}

// Appends behind any unread bytes, since ciphertext must reach OpenSSL in stream order. Example
// with a 16384-byte buffer, read offset 100 and write offset 300: the 200 unread bytes move to the
// front, and adding 16300 bytes grows the buffer to 16500.
void CCmTransportOpenSsl::PutBack(const char* aData, DWORD aLen)
{
    if (!aData || aLen == 0)
        return;
    if (m_dwRead > 0) {
        memmove(m_RecvBuffer.data(), m_RecvBuffer.data() + m_dwRead, m_dwWrite - m_dwRead);
        m_dwWrite -= m_dwRead;
        m_dwRead = 0;
    }
    if (m_RecvBuffer.size() - m_dwWrite < aLen)
        m_RecvBuffer.resize(m_dwWrite + aLen);
    memcpy(m_RecvBuffer.data() + m_dwWrite, aData, aLen);
    m_dwWrite += aLen;
}

int CCmTransportOpenSsl::RecvFromSocket()
{
    // OpenSSL takes what it needs as it goes, so the buffer is compacted
    // rather than ever filling up: a handshake of any size passes.
    if (m_dwRead == m_dwWrite) {
        m_dwRead = 0;
        m_dwWrite = 0;
    } else if (m_dwRead > 0 && m_RecvBuffer.size() - m_dwWrite <= 1460) {
        // Compaction happens only when little room is left at the end, which saves a move on most
        // reads. With 16384 bytes, read offset 14000 and write offset 15000, 1384 are free; moving
        // the 1000 unread bytes to the front frees 15384. The ranges may overlap, hence memmove.
        memmove(m_RecvBuffer.data(), m_RecvBuffer.data() + m_dwRead, m_dwWrite - m_dwRead);
        m_dwWrite -= m_dwRead;
        m_dwRead = 0;
    }
    const DWORD dwSpace = static_cast<DWORD>(m_RecvBuffer.size()) - m_dwWrite;
    // The buffer is full of unread data, so the socket is left alone and the caller is told that
    // more may wait.
    if (dwSpace == 0)
        return 2;
    const int n = Recv_i(m_RecvBuffer.data() + m_dwWrite, dwSpace);
    if (n <= 0)
        return n;
    m_dwWrite += static_cast<DWORD>(n);
    // A short read means the socket was drained at that moment. A read that filled the space may
    // have left bytes behind; Recv_i then posts a receive event if it finds some.
    return static_cast<DWORD>(n) < dwSpace ? 1 : 2;
}

// Hands over at most aLen bytes and may give fewer; OpenSSL asks again for the rest. An empty
// buffer is reported as would-block, not as end of stream, so OpenSSL keeps its state and resumes
// after the next RecvFromSocket.
int CCmTransportOpenSsl::DoBioRecv(char* aBuf, DWORD aLen, int& aErr)
{
    const DWORD dwHave = m_dwWrite - m_dwRead;
    if (dwHave == 0) {
        aErr = EWOULDBLOCK;
        return -1;
    }
    const DWORD dwCopy = dwHave < aLen ? dwHave : aLen;
    memcpy(aBuf, m_RecvBuffer.data() + m_dwRead, dwCopy);
    m_dwRead += dwCopy;
    // Once all is consumed both offsets return to 0, giving the next socket read the whole buffer
    // without a move.
    if (m_dwRead == m_dwWrite) {
        m_dwRead = 0;
        m_dwWrite = 0;
    }
    aErr = 0;
    return static_cast<int>(dwCopy);
}

int CCmTransportOpenSsl::DoBioSend(const char* aBuf, DWORD aLen, int& aErr)
{
    const int n = Send_i(aBuf, aLen);
    if (n > 0) {
        aErr = 0;
        return n;
    }
    if (n == 0) {
        aErr = EWOULDBLOCK;
        return 0;
    }
    // Send_i restores errno after its trace, so this is still the send's own error. A would-block
    // never gets here, as Send_i reports it as 0.
    aErr = errno;
    CM_ASSERTE(aErr != EWOULDBLOCK);
    return -1;
}

CmResult CCmTransportOpenSsl::Open_t()
{
    const CmResult rv = CCmTransportTcp::Open_t();
    // Plaintext that OpenSSL decrypted during the handshake, or ciphertext
    // read with its last records, waits for no readiness event.
    if (rv == CM_OK && m_pSsl && (BufferedLength() > 0 || SSL_pending(m_pSsl) > 0)) {
        // PutBack in this class fills m_RecvBuffer, not the string the base open checks, so the
        // base posts no event for these bytes. Without this one they would sit unread until the
        // peer sent something more.
        ICmEventQueue* pQueue = m_pThread ? m_pThread->GetEventQueue() : nullptr;
        CCmReceiveEvent* pEvent = pQueue ? new (std::nothrow) CCmReceiveEvent(this) : nullptr;
        if (pEvent)
            pQueue->PostEvent(pEvent, ICmEventQueue::EPRIORITY_NORMAL);
    }
    return rv;
}

int CCmTransportOpenSsl::OnInput(CM_HANDLE /*aFd*/)
{
    CM_ASSERTE(m_pSink);
    if (!m_pSsl) {
        CM_WARNING_TRACE_THIS("CCmTransportOpenSsl::OnInput, m_pSsl is NULL.");
        return CM_ERROR_NOT_INITIALIZED;
    }
    const int nRecv = RecvFromSocket();
    if (nRecv == -1)
        return -1;
    // Nothing new on the socket is no reason to stop while bytes are still held: the event posted
    // by Open_t arrives in just that state.
    if (nRecv == -2 && BufferedLength() == 0 && SSL_pending(m_pSsl) == 0)
        return -2;

    // Kept alive while the sink may release it.
    CCmComAutoPtr<CCmTransportOpenSsl> pKeep(this);
    char szPlain[kReadPieceSize];
    for (;;) {
        // SSL_get_error reads the queue: only this read's errors may be in it.
        ERR_clear_error();
        // One call returns data from a single record at most, and no more than the 8192-byte
        // piece, so a full 16384-byte record takes two rounds. The loop runs until OpenSSL asks
        // for more ciphertext, because data left inside it would raise no readiness event.
        const int nRead = SSL_read(m_pSsl, szPlain, sizeof(szPlain));
        const int nErr = SSL_get_error(m_pSsl, nRead);
        if (nErr == SSL_ERROR_NONE) {
            CM_ASSERTE(nRead > 0);
            // The block lies over the stack buffer without owning it, and the next round
            // overwrites it. A sink that needs the data after OnReceive returns must copy it.
            CCmMessageBlock mbPlain(static_cast<DWORD>(nRead), szPlain, CCmMessageBlock::DONT_DELETE,
                                    static_cast<DWORD>(nRead));
            if (m_pSink)
                m_pSink->OnReceive(mbPlain, this, nullptr);
            // The sink may have closed the transport in the callback, and Close_t frees and nulls
            // m_pSsl, so both pointers are checked again before the next read.
            if (!m_pSsl || !m_pSink)
                return 0;
            continue;
        }
        // The normal end of the loop: OpenSSL has taken all buffered ciphertext and needs the rest
        // of a record. A result of 2 from RecvFromSocket means the socket may hold more, so 0 is
        // returned instead of -2.
        if (nErr == SSL_ERROR_WANT_READ) {
            CM_ASSERTE(BufferedLength() == 0);
            return nRecv == 2 ? 0 : -2;
        }
        // Every other result ends the connection, including the peer's orderly close alert, which
        // SSL_get_error reports as its own code.
        CM_ERROR_TRACE_THIS("CCmTransportOpenSsl::OnInput , SSL_read() nErr = " << nErr);
        TraceOpenSslError("CCmTransportOpenSsl::OnInput, SSL_read() failed!", this);
        return -1;
    }
}

CmResult CCmTransportOpenSsl::SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara)
{
    if (aPara)
        aPara->m_dwHaveSent = 0;
    if (!m_pSsl) {
        CM_WARNING_TRACE_THIS("CCmTransportOpenSsl::SendData, m_pSsl is NULL.");
        return CM_ERROR_NOT_INITIALIZED;
    }
    const DWORD dwSend = aData.GetChainedLength();
    if (dwSend == 0)
        return CM_OK;
    // Declared outside the branch because pszSend may point into it until SSL_write returns. A
    // chain is flattened so that it goes out in one call; a single block is sent from its own
    // memory without a copy.
    CCmString strFlat;
    const char* pszSend = nullptr;
    if (aData.GetNext()) {
        strFlat = aData.FlattenChained();
        CM_ASSERTE(strFlat.size() == dwSend);
        pszSend = strFlat.data();
    } else {
        pszSend = aData.GetTopLevelReadPtr();
    }
    ERR_clear_error();
    const int nSend = SSL_write(m_pSsl, pszSend, static_cast<int>(dwSend));
    const int nErr = SSL_get_error(m_pSsl, nSend);
    if (nErr == SSL_ERROR_NONE) {
        CM_ASSERTE(nSend > 0);
        // Partial writes are not enabled on the context, so success means that OpenSSL accepted
        // the whole length, not just a first part.
        aData.AdvanceChainedReadPtr(static_cast<DWORD>(nSend));
        if (aPara)
            aPara->m_dwHaveSent = static_cast<DWORD>(nSend);
        return CM_OK;
    }
    if (nErr == SSL_ERROR_WANT_WRITE || nErr == SSL_ERROR_WANT_READ) {
        CM_ASSERTE(nSend <= 0);
        // OpenSSL may already hold an encrypted record of this data. The block is not advanced and
        // m_dwHaveSent stays 0, so after OnSend the caller must offer the same bytes again;
        // different data or a shorter length would break the retry.
        OweOnSend_i();
        return CM_ERROR_PARTIAL_DATA;
    }
    TraceOpenSslError("CCCmTransportOpenSsl::SendData, SSL_write() failed!", this);
    return CM_ERROR_NETWORK_SOCKET_ERROR;
}

CmResult CCmTransportOpenSsl::Close_t(CmResult aReason)
{
    if (m_pSsl) {
        // Best effort: the close alert goes out if the socket takes it; during
        // the handshake or without a socket it simply fails.
        SSL_shutdown(m_pSsl);
        // Errors left by the shutdown would stay in the thread's queue, where a later
        // SSL_get_error for another connection could read them.
        ERR_clear_error();
        SSL_free(m_pSsl);
        m_pSsl = nullptr;
    }
    // The socket is closed last, since SSL_shutdown writes its alert through the BIO to that
    // socket. A second call finds m_pSsl null and goes straight to the base.
    return CCmTransportTcp::Close_t(aReason);
}

CmResult CCmTransportOpenSsl::GetOption(DWORD aCommand, void* aArg)
{
    // Answers with the type given to InitSsl, or 0 before that call, where the base would report
    // plain TCP. All other options go to the base.
    if (aCommand == CM_OPT_TRANSPORT_TRAN_TYPE) {
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        *static_cast<DWORD*>(aArg) = m_Type;
        return CM_OK;
    }
    return CCmTransportTcp::GetOption(aCommand, aArg);
}
