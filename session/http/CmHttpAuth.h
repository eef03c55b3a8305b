// Authenticators: they turn one WWW-Authenticate or Proxy-Authenticate
// challenge, a user name and a password into the value of the matching
// Authorization or Proxy-Authorization header, with Basic or Digest (MD5 and
// MD5-sess, with or without qop "auth").
#pragma once

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"

class ICmChannelHttpClient;

class ACmHttpAuthenticator : public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    ~ACmHttpAuthenticator() override {}

    // The header value, or an empty text when no credentials can be made.
    virtual CCmString GenerateCredentials(ICmChannelHttpClient* aChannel, const char* aChallenge,
                                          const char* aUsername, const char* aPassword) = 0;
    virtual BOOL AreCredentialsReusable() = 0;
    // No generation left: a further challenge means the credentials failed.
    virtual BOOL HaveAuthenticateComplete() = 0;
    virtual BOOL AllowFirstTryWithoutUserName() = 0;
    virtual const char* GetAuthenticateScheme() = 0;
    virtual DWORD GetAuthStep() = 0;

    // A new authenticator (no reference yet) for a scheme word, or a whole
    // challenge, that begins with "Basic" or "Digest" in any letter case;
    // null for any other.
    static ACmHttpAuthenticator* GetAuthenticatorFromScheme(const CCmString& aScheme);
    // The text before the first space of the challenge.
    static CCmString GetSchemeFromChallenge(const CCmString& aChallenge);
};

// Counts the generations ("steps") an authenticator may still make.
class CCmHttpAuthSteps : public ACmHttpAuthenticator
{
public:
    explicit CCmHttpAuthSteps(DWORD aSteps) : m_dwAuthSteps(aSteps), m_dwAuthStepsMax(aSteps) {}

    CCmString GenerateCredentials(ICmChannelHttpClient* aChannel, const char* aChallenge, const char* aUsername,
                                  const char* aPassword) override;
    BOOL HaveAuthenticateComplete() override { return m_dwAuthSteps == 0; }
    DWORD GetAuthStep() override { return m_dwAuthStepsMax - m_dwAuthSteps; }

    virtual CCmString do_GenerateCredentials(ICmChannelHttpClient* aChannel, const char* aChallenge,
                                             const char* aUsername, const char* aPassword) = 0;

protected:
    DWORD m_dwAuthSteps;
    DWORD m_dwAuthStepsMax;
};

class CCmHttpBasicAuth : public CCmHttpAuthSteps
{
public:
    static const CCmString s_szBasicAuth;

    CCmHttpBasicAuth() : CCmHttpAuthSteps(1) {}

    BOOL AreCredentialsReusable() override { return TRUE; }
    BOOL AllowFirstTryWithoutUserName() override { return FALSE; }
    const char* GetAuthenticateScheme() override { return s_szBasicAuth.c_str(); }

    CCmString do_GenerateCredentials(ICmChannelHttpClient* aChannel, const char* aChallenge, const char* aUsername,
                                     const char* aPassword) override;
};

class CCmHttpDigestAuth : public CCmHttpAuthSteps
{
public:
    static const CCmString s_szDigestAuth;

    // Bits of nAlgorithm and nQop.
    enum
    {
        ALGO_SPECIFIED = 1,
        ALGO_MD5 = 2,
        ALGO_MD5_SESS = 4,
        QOP_AUTH = 1,
        QOP_AUTH_INT = 2
    };
    // Longer challenges are refused.
    enum { MAX_CHALLENGE_LEN = 32767 };

    CCmHttpDigestAuth() : CCmHttpAuthSteps(1), m_dwExtra(0) {}

    BOOL AreCredentialsReusable() override { return FALSE; }
    BOOL AllowFirstTryWithoutUserName() override { return FALSE; }
    const char* GetAuthenticateScheme() override { return s_szDigestAuth.c_str(); }

    CCmString do_GenerateCredentials(ICmChannelHttpClient* aChannel, const char* aChallenge, const char* aUsername,
                                     const char* aPassword) override;

    // Reads the parameters after the scheme word. The outputs are appended
    // to (a parameter given twice yields both values joined); quoted values
    // may hold backslash-escaped characters. FALSE for a challenge without
    // parameters or longer than MAX_CHALLENGE_LEN, an unterminated quoted
    // value, or a name without a value.
    BOOL ParseChallenge(const char* aChallenge, CCmString& strRealm, CCmString& strNonce, CCmString& strOpaque,
                        WORD& nAlgorithm, WORD& nQop);

protected:
    // The client nonce: 16 hexadecimal digits from the C library's generator.
    virtual void MakeClientNonce(CCmString& aCnonce);

private:
    DWORD m_dwExtra;
};

// A digest as 16 bytes, and as 32 lower-case hexadecimal digits and a NUL.
typedef unsigned char HASH[16];
typedef char HASHHEX[33];

void CvtHex(const HASH Bin, HASHHEX Hex);
// H(A1) of RFC 2617, in its session form when pszAlg is "md5-sess" in any
// letter case. FALSE when an MD5 call of the library fails.
BOOL DigestCalcHA1(const char* pszAlg, const char* pszUserName, const char* pszRealm, const char* pszPassword,
                   const char* pszNonce, const char* pszCNonce, HASHHEX SessionKey);
// The request-digest; nonce count, client nonce and qop take part only when
// pszQop is not empty.
BOOL DigestCalcResponse(const HASHHEX HA1, const char* pszNonce, const char* pszNonceCount, const char* pszCNonce,
                        const char* pszQop, const char* pszMethod, const char* pszDigestUri, HASHHEX Response);
