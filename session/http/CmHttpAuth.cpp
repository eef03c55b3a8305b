// Basic and Digest credentials; MD5 through OpenSSL's MD5_Init, MD5_Update
// and MD5_Final, and the client nonce from the C library's generator.

// OpenSSL 3 deprecates those MD5 calls: this file alone sees them and is quiet about using them.
#undef OPENSSL_NO_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED

#include "session/http/CmHttpAuth.h"

#include <openssl/md5.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "session/http/CmChannelInterface.h"
#include "session/http/CmHttpUrl.h"
#include "toolkit/CmBase64.h"
#include "toolkit/CmTrace.h"

// Answers an authentication challenge with the text of a credentials header.
// GetAuthenticatorFromScheme picks the class, GenerateCredentials spends one of its steps, and
// do_GenerateCredentials does the scheme's work: Basic encodes name and password, while Digest
// parses the challenge, computes HA1 and then the response through CCmMd5, and assembles the
// parameters. An authenticator keeps its remaining steps, and for Digest a nonce counter, between
// calls. An empty text reports failure on every path.
const CCmString CCmHttpBasicAuth::s_szBasicAuth("Basic");
const CCmString CCmHttpDigestAuth::s_szDigestAuth("Digest");

ACmHttpAuthenticator* ACmHttpAuthenticator::GetAuthenticatorFromScheme(const CCmString& aScheme)
{
    CM_INFO_TRACE("ACmHttpAuthenticator::GetAuthenticatorFromScheme aScheme = " << aScheme);
    // Only the first five characters are compared, so "basic" and a whole challenge such as "Basic
    // realm=..." both match. A failed allocation gives null, just as an unknown scheme does.
    if (aScheme.size() >= 5 && strncasecmp(aScheme.c_str(), "Basic", 5) == 0)
        return new (std::nothrow) CCmHttpBasicAuth();
    if (aScheme.size() >= 6 && strncasecmp(aScheme.c_str(), "Digest", 6) == 0)
        return new (std::nothrow) CCmHttpDigestAuth();
    return nullptr;
}

CCmString ACmHttpAuthenticator::GetSchemeFromChallenge(const CCmString& aChallenge)
{
    // Without a space, find gives npos and substr takes the whole challenge as the scheme.
    const CCmString strScheme = aChallenge.substr(0, aChallenge.find(' '));
    CM_INFO_TRACE("ACmHttpAuthenticator::GetSchemeFromChallenge aChallenge = " << aChallenge
                                                                               << " strScheme = " << strScheme);
    return strScheme;
}

CCmString CCmHttpAuthSteps::GenerateCredentials(ICmChannelHttpClient* aChannel, const char* aChallenge,
                                                const char* aUsername, const char* aPassword)
{
    // Stops before the decrement below: the count is unsigned and would wrap from 0 to its largest
    // value, making the authenticator look unfinished.
    if (HaveAuthenticateComplete()) {
        CM_ASSERTE(!HaveAuthenticateComplete());
        return CCmString();
    }
    CCmString strCredentials = do_GenerateCredentials(aChannel, aChallenge, aUsername, aPassword);
    // The step is spent even when the credentials came back empty. Basic and Digest both start
    // with one step, so a second challenge needs a new authenticator.
    --m_dwAuthSteps;
    return strCredentials;
}

CCmString CCmHttpBasicAuth::do_GenerateCredentials(ICmChannelHttpClient* aChannel, const char* aChallenge,
                                                   const char* aUsername, const char* aPassword)
{
    CM_ASSERTE_RETURN(aChannel && aChallenge, CCmString());
    CM_INFO_TRACE_THIS("CCmHttpBasicAuth::do_GenerateCredentials, Username="
                       << "****"
                       << " Password="
                       << "****");
    if (!aUsername || !*aUsername || strncasecmp(aChallenge, "Basic", 5) != 0)
        return CCmString();

    // User "ab" with password "c" gives "ab:c", in Base64 "YWI6Yw=="; a null password still leaves
    // the colon, as in "ab:".
    CCmString strPlain(aUsername);
    strPlain += ':';
    if (aPassword)
        strPlain += aPassword;
    CCmString strEncoded;
    CM_Base64Encode(reinterpret_cast<const unsigned char*>(strPlain.data()), static_cast<DWORD>(strPlain.size()),
                    strEncoded);
    return s_szBasicAuth + " " + strEncoded;
}

namespace {

// MD5 over several texts in a row; a call of the library that answers 0
// spoils the digest.
class CCmMd5
{
public:
    // A failure here or in a later update clears m_bGood for good: the remaining calls then do
    // nothing and Final answers FALSE, so a chain needs just one check at its end.
    CCmMd5() { m_bGood = MD5_Init(&m_Ctx) != 0; }

    // Returns the object itself for chaining. A null text adds nothing, like an empty one; the
    // length comes from strlen, so only text without embedded NULs can be hashed.
    CCmMd5& Update(const char* aText)
    {
        if (m_bGood && aText)
            m_bGood = MD5_Update(&m_Ctx, aText, std::strlen(aText)) != 0;
        return *this;
    }

    BOOL Final(HASH aHash) { return m_bGood && MD5_Final(aHash, &m_Ctx) != 0; }

private:
    MD5_CTX m_Ctx;
    BOOL m_bGood;
};

// A value between double quotes with its quotes and backslashes escaped.
void AppendQuoted(CCmString& aOut, const char* aName, const CCmString& aValue)
{
    aOut += aName;
    aOut += "=\"";
    // The value a"b is written as a\"b. ParseChallenge removes such escapes, so a realm or nonce
    // gets them back here. Line breaks are not handled; do_GenerateCredentials refuses them
    // beforehand.
    for (const char ch : aValue) {
        if (ch == '"' || ch == '\\')
            aOut += '\\';
        aOut += ch;
    }
    aOut += '"';
}

// Two lower-case hexadecimal digits per byte, high half first, then a NUL.
void HexOf(const unsigned char* aBytes, size_t aLen, char* aHex)
{
    static const char hexChar[] = "0123456789abcdef";
    for (size_t i = 0; i < aLen; ++i) {
        // The byte 0x3A becomes '3' and then 'a'. The output needs room for twice the length plus
        // the NUL.
        aHex[i * 2] = hexChar[(aBytes[i] >> 4) & 0xF];
        aHex[i * 2 + 1] = hexChar[aBytes[i] & 0xF];
    }
    aHex[aLen * 2] = '\0';
}

}  // namespace

void CvtHex(const HASH Bin, HASHHEX Hex)
{
    // The size is taken from the type because Bin, as an array parameter, is really a pointer and
    // sizeof(Bin) would give the pointer's size.
    HexOf(Bin, sizeof(HASH), Hex);
}

BOOL DigestCalcHA1(const char* pszAlg, const char* pszUserName, const char* pszRealm, const char* pszPassword,
                   const char* pszNonce, const char* pszCNonce, HASHHEX SessionKey)
{
    HASH ha1;
    if (!CCmMd5().Update(pszUserName).Update(":").Update(pszRealm).Update(":").Update(pszPassword).Final(ha1))
        return FALSE;
    if (pszAlg && strcasecmp(pszAlg, "md5-sess") == 0) {
        // The session form hashes the first digest as its 32 hexadecimal digits. Raw bytes could
        // contain a zero, at which Update would stop.
        HASHHEX ha1Hex;
        CvtHex(ha1, ha1Hex);
        if (!CCmMd5().Update(ha1Hex).Update(":").Update(pszNonce).Update(":").Update(pszCNonce).Final(ha1))
            return FALSE;
    }
    CvtHex(ha1, SessionKey);
    return TRUE;
}

BOOL DigestCalcResponse(const HASHHEX HA1, const char* pszNonce, const char* pszNonceCount, const char* pszCNonce,
                        const char* pszQop, const char* pszMethod, const char* pszDigestUri, HASHHEX Response)
{
    HASH ha2;
    if (!CCmMd5().Update(pszMethod).Update(":").Update(pszDigestUri).Final(ha2))
        return FALSE;
    HASHHEX ha2Hex;
    CvtHex(ha2, ha2Hex);

    // With a qop the hashed text is HA1:nonce:count:cnonce:qop:HA2, without one it is
    // HA1:nonce:HA2. Every text passed in must equal what the header carries, or the server
    // computes a different digest.
    CCmMd5 resp;
    resp.Update(HA1).Update(":").Update(pszNonce).Update(":");
    if (pszQop && *pszQop)
        resp.Update(pszNonceCount).Update(":").Update(pszCNonce).Update(":").Update(pszQop).Update(":");
    HASH digest;
    if (!resp.Update(ha2Hex).Final(digest))
        return FALSE;
    CvtHex(digest, Response);
    return TRUE;
}

void CCmHttpDigestAuth::MakeClientNonce(CCmString& aCnonce)
{
    // The index runs from 0 to 14 (a factor of 15 over the generator's
    // 2^31 values), so "f" never occurs.
    static const char hexChar[] = "0123456789abcdef";
    char szCnonce[17];
    for (int i = 0; i < 16; ++i)
        szCnonce[i] = hexChar[static_cast<int>(std::rand() * 15.0 / 2147483648.0)];
    szCnonce[16] = '\0';
    aCnonce = szCnonce;
}

BOOL CCmHttpDigestAuth::ParseChallenge(const char* aChallenge, CCmString& strRealm, CCmString& strNonce,
                                       CCmString& strOpaque, WORD& nAlgorithm, WORD& nQop)
{
    // A challenge that names no algorithm means MD5; ALGO_SPECIFIED stays clear, which later keeps
    // the algorithm parameter out of the answer.
    nAlgorithm = ALGO_MD5;
    nQop = 0;
    CM_ASSERTE_RETURN(aChallenge, FALSE);
    const size_t nLen = std::strlen(aChallenge);
    CM_INFO_TRACE_THIS("CCmHttpDigestAuth::ParseChallenge aChallenge = " << aChallenge);
    // Seven is the length of "Digest " with its space, so the parameters begin at offset 7. The
    // scheme word is not checked here; do_GenerateCredentials has done that.
    if (nLen > MAX_CHALLENGE_LEN || nLen <= 7)
        return FALSE;

    // The cast matters: isspace is undefined for negative values, which bytes above 127 become
    // where char is signed.
    auto isSpace = [](char aCh) { return isspace(static_cast<unsigned char>(aCh)) != 0; };
    const char* p = aChallenge + 7;
    const char* const pEnd = aChallenge + nLen;
    for (;;) {
        while (p < pEnd && (*p == ',' || isSpace(*p)))
            ++p;
        // The only successful exit: the text must end between two parameters. Every other end of
        // input returns FALSE.
        if (p == pEnd)
            return TRUE;

        const char* pName = p;
        while (p < pEnd && !isSpace(*p) && *p != '=')
            ++p;
        if (p == pEnd)
            return FALSE;
        const CCmString strName(pName, p);
        // Accepts spaces around the equals sign, as in realm = "x".
        while (p < pEnd && (isSpace(*p) || *p == '='))
            ++p;
        if (p == pEnd)
            return FALSE;

        CCmString strValue;
        if (*p == '"') {
            for (++p; p < pEnd && *p != '"'; ++p) {
                // Steps onto the escaped character and copies it as it is, so \" does not close
                // the value. A backslash at the very end leaves p at pEnd, which is refused below
                // as unterminated.
                if (*p == '\\' && ++p == pEnd)
                    break;
                strValue += *p;
            }
            if (p == pEnd)
                return FALSE;
            // Moves past the closing quote, which would otherwise start the next name.
            ++p;
        }
        else {
            const char* pValue = p;
            while (p < pEnd && !isSpace(*p) && *p != ',')
                ++p;
            strValue.assign(pValue, static_cast<size_t>(p - pValue));
        }

        // Names matching none of the words below, such as "stale" or "domain", are read and
        // ignored.
        auto is = [&strName](const char* aWord) { return strcasecmp(strName.c_str(), aWord) == 0; };
        if (is("realm")) {
            strRealm += strValue;
        }
        else if (is("nonce")) {
            strNonce += strValue;
        }
        else if (is("opaque")) {
            strOpaque += strValue;
        }
        else if (is("algorithm")) {
            // Replaces the MD5 default, so an unknown algorithm leaves neither MD5 bit set and
            // do_GenerateCredentials gives up.
            nAlgorithm = ALGO_SPECIFIED;
            if (strcasecmp(strValue.c_str(), "MD5") == 0)
                nAlgorithm |= ALGO_MD5;
            else if (strcasecmp(strValue.c_str(), "MD5-sess") == 0)
                nAlgorithm |= ALGO_MD5_SESS;
        }
        else if (is("qop")) {
            size_t i = 0;
            // Whole words are compared, so "auth-int" does not count as "auth"; "auth, auth-int"
            // sets both bits, giving 3. A trailing separator yields an empty word that matches
            // nothing.
            while (i < strValue.size()) {
                while (i < strValue.size() && (isSpace(strValue[i]) || strValue[i] == ','))
                    ++i;
                const size_t nStart = i;
                while (i < strValue.size() && !isSpace(strValue[i]) && strValue[i] != ',')
                    ++i;
                const CCmString strToken = strValue.substr(nStart, i - nStart);
                if (strcasecmp(strToken.c_str(), "auth") == 0)
                    nQop |= QOP_AUTH;
                else if (strcasecmp(strToken.c_str(), "auth-int") == 0)
                    nQop |= QOP_AUTH_INT;
            }
        }
    }
}

CCmString CCmHttpDigestAuth::do_GenerateCredentials(ICmChannelHttpClient* aChannel, const char* aChallenge,
                                                    const char* aUsername, const char* aPassword)
{
    CM_ASSERTE_RETURN(aChannel && aChallenge, CCmString());
    CM_INFO_TRACE_THIS("CCmHttpDigestAuth::do_GenerateCredentials,"
                       << " aChannel = " << static_cast<const void*>(aChannel) << " aChallenge = " << aChallenge
                       << " Username="
                       << "****"
                       << " Password="
                       << "****");
    if (!aUsername || !*aUsername || strncasecmp(aChallenge, "Digest", 6) != 0)
        return CCmString();
    CCmComAutoPtr<CCmHttpUrl> pUrl;
    CCmString strMethod;
    if (aChannel->GetUrl(pUrl.ParaOut()) != CM_OK || !pUrl.Get() || aChannel->GetRequestMethod(strMethod) != CM_OK)
        return CCmString();
    // The URI is part of the hash, and a CONNECT request names a host and port where other methods
    // name a path.
    const CCmString strUri =
        strcasecmp(strMethod.c_str(), "CONNECT") == 0 ? pUrl->GetNameAndPort(TRUE) : pUrl->GetPath();

    CCmString strRealm, strNonce, strOpaque;
    WORD nAlgorithm = 0;
    WORD nQop = 0;
    if (!ParseChallenge(aChallenge, strRealm, strNonce, strOpaque, nAlgorithm, nQop)) {
        CM_ERROR_TRACE_THIS("CCmHttpDigestAuth::::do_GenerateCredentials, ParseChallenge() failed!");
        return CCmString();
    }
    // DigestCalcResponse hashes the method and URI but no message body, so auth-int cannot be
    // answered; an offer of both is reduced to auth.
    nQop &= static_cast<WORD>(~QOP_AUTH_INT);
    if (!(nAlgorithm & (ALGO_MD5 | ALGO_MD5_SESS))) {
        CM_ERROR_TRACE_THIS("CCmHttpDigestAuth::::do_GenerateCredentials, unsupported algorithm requested by "
                            "Digest authentication");
        return CCmString();
    }
    // A line break in a value would end the header line early.
    const CCmString strUser(aUsername);
    // The password is not in this list because it enters only the hash, never the header.
    for (const CCmString* pValue : std::initializer_list<const CCmString*>{&strUser, &strRealm, &strNonce, &strOpaque, &strUri}) {
        if (pValue->find_first_of("\r\n") != CCmString::npos) {
            CM_ERROR_TRACE_THIS("CCmHttpDigestAuth::do_GenerateCredentials, a line break in a value");
            return CCmString();
        }
    }

    // Counted after the checks, so a refused challenge uses up no number. The first answer carries
    // "00000001": eight digits, which with the NUL fill the nine bytes.
    ++m_dwExtra;
    char szNonceCount[9];
    std::snprintf(szNonceCount, sizeof(szNonceCount), "%08x", m_dwExtra);
    CCmString strCnonce;
    MakeClientNonce(strCnonce);

    const char* pszQop = nQop ? "auth" : "";
    HASHHEX ha1;
    HASHHEX response;
    if (!DigestCalcHA1((nAlgorithm & ALGO_MD5) ? "MD5" : "MD5-sess", aUsername, strRealm.c_str(),
                       aPassword ? aPassword : "", strNonce.c_str(), strCnonce.c_str(), ha1) ||
        !DigestCalcResponse(ha1, strNonce.c_str(), szNonceCount, strCnonce.c_str(), pszQop, strMethod.c_str(),
                            strUri.c_str(), response)) {
        CM_ERROR_TRACE_THIS("CCmHttpDigestAuth::do_GenerateCredentials, MD5 is not available");
        return CCmString();
    }

    CCmString strAuth;
    strAuth.reserve(256);
    strAuth = s_szDigestAuth + " ";
    AppendQuoted(strAuth, "username", strUser);
    strAuth += ", ";
    AppendQuoted(strAuth, "realm", strRealm);
    strAuth += ", ";
    AppendQuoted(strAuth, "nonce", strNonce);
    strAuth += ", ";
    AppendQuoted(strAuth, "uri", strUri);
    if (nAlgorithm & ALGO_SPECIFIED)
        strAuth += (nAlgorithm & ALGO_MD5_SESS) ? ", algorithm=MD5-sess" : ", algorithm=MD5";
    strAuth += ", ";
    AppendQuoted(strAuth, "response", CCmString(response));
    if (!strOpaque.empty()) {
        strAuth += ", ";
        AppendQuoted(strAuth, "opaque", strOpaque);
    }
    // DigestCalcResponse hashed these values under the same condition, since nQop also chose
    // pszQop. The count and client nonce must be the very texts used there.
    if (nQop) {
        strAuth += ", qop=auth, nc=";
        strAuth += szNonceCount;
        strAuth += ", ";
        AppendQuoted(strAuth, "cnonce", strCnonce);
    }
    return strAuth;
}
