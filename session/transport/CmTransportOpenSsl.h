// The TLS client transport: a TCP transport whose bytes pass through an
// OpenSSL connection object. Ciphertext read from the socket is kept in a
// receive buffer that OpenSSL reads through a BIO of our own; OpenSSL's
// records go through the same BIO to the socket. Users see plaintext under
// the ordinary transport contract. The TLS connector drives the handshake
// before it hands the transport over.
#pragma once

#include <openssl/ssl.h>

#include <vector>

#include "session/transport/CmTransportTcp.h"

class CCmTransportOpenSsl : public CCmTransportTcp
{
public:
    enum : DWORD
    {
        kRecvBufferSize = 16384,
        kReadPieceSize = 8192
    };

    explicit CCmTransportOpenSsl(ICmReactor* pReactor);
    ~CCmTransportOpenSsl() override;

    int OnInput(CM_HANDLE aFd = CM_INVALID_HANDLE) override;
    CmResult Open_t() override;
    CmResult Close_t(CmResult aReason) override;
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) override;
    CmResult GetOption(DWORD aCommand, void* aArg) override;
    // Ciphertext that arrived before the handshake: OpenSSL reads it first.
    void PutBack(const char* aData, DWORD aLen) override;

    // Makes the connection object for connection type aType (4 or 8) and
    // the peer aHost (a name is checked against the certificate's names, an
    // address text against its IP entries; empty: no name check). With the
    // server-generation flag set, this connection alone also accepts
    // TLS 1.0 and security level 0. 0 or -1.
    int InitSsl(DWORD aType, const CCmString& aHost);
    SSL* GetSslPtr() { return m_pSsl; }
    // Reads ciphertext into the receive buffer: 1 when the read left space,
    // 2 when it filled the space, -2 when nothing waits, -1 on an error or
    // the peer's close.
    int RecvFromSocket();
    // Copies buffered ciphertext for OpenSSL: the count, or -1 with aErr
    // EWOULDBLOCK when the buffer is empty.
    int DoBioRecv(char* aBuf, DWORD aLen, int& aErr);
    // Writes a record to the socket: the count, 0 with aErr EWOULDBLOCK,
    // -1 with aErr errno.
    int DoBioSend(const char* aBuf, DWORD aLen, int& aErr);
    // Bytes of ciphertext waiting for OpenSSL.
    DWORD BufferedLength() const { return m_dwWrite - m_dwRead; }

    // A level-0 trace of aFuncName with the oldest queued OpenSSL error.
    static void TraceOpenSslError(const char* aFuncName, const void* pThis);
    static int VerifyCallback(int aOk, X509_STORE_CTX* aCtx);
    // Frees the shared context; the next InitSsl makes a new one from the
    // settings of that moment. The server-generation flag is read by each
    // InitSsl for its own connection.
    static void ResetContext();

private:
    // The shared context, made on first use; aObject is the transport that
    // asks, named by the traces of a failure.
    static SSL_CTX* GetContext_i(const void* aObject);

    SSL* m_pSsl;
    std::vector<char> m_RecvBuffer;
    DWORD m_dwRead;
    DWORD m_dwWrite;
    DWORD m_Type;
};
