// Encoding and decoding of meeting tickets over the conference cipher.
#include "crypto/MediaConfTicketFormat.h"

#include <openssl/crypto.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "crypto/CmCryptoSettings.h"
#include "crypto/MediaConfEncrypt.h"
#include "toolkit/CmByteStream.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace {

// Turns conference attributes into Base64 ticket text and back, in two layouts told apart by a
// version byte. Version 1 encrypts the attributes together with their MD5 digest using m_pEncrypt;
// version 2 uses m_pSecEncrypt and puts the key version, the IV and the ciphertext under an HMAC
// seal. Encoding runs through WriteAttributes and EncodeTicket, decoding through ReadHeader,
// ParseAttributes and the comparison of digest or seal. Initialize has to give the ciphers their
// keys first. The decoded records belong to the object and are replaced by the next decoding, so
// it holds one ticket at a time.
constexpr DWORD kHeaderLen = 13;
// Size of the attribute block when its four variable-length fields are empty, their length fields
// included. It must change together with the field lists in WriteAttributes and ParseAttributes.
constexpr DWORD kFixedAttributes = 56;
constexpr DWORD kMaxEncrypted = 8191;
constexpr DWORD kMaxText = 2047;
constexpr DWORD kAesBlock = 16;
constexpr DWORD kIVLen = 16;
constexpr DWORD kSealLen = 32;
constexpr DWORD kDigestLen = 16;
// Key version byte, IV and seal around the version-2 ciphertext.
constexpr DWORD kV2Overhead = 1 + kIVLen + kSealLen;
// First byte of the version-2 body, covered by the seal. It is separate from the ticket version in
// the header, which is 2 for this layout.
constexpr BYTE kV2KeyVersion = 3;

// Keeps the low 32 bits of the time. ParseAttributes works on the difference of two such values,
// which stays right across a wrap of the counter.
DWORD SystemNow()
{
    return static_cast<DWORD>(std::time(nullptr));
}

// One clock for all objects in the process, hence atomic: SetNowFunction may replace it while
// another thread is checking a ticket.
std::atomic<DWORD (*)()> g_pfnNow{SystemNow};

// Appends n bytes of value n, 1 <= n <= 16, up to the next whole block.
void AppendPadding(std::vector<BYTE>& aData)
{
    // A length that is already a multiple of 16 gets a full block more, so the last byte is a
    // count in every case: 56 bytes give n = 8, and 64 give n = 16.
    const BYTE n = static_cast<BYTE>(kAesBlock - aData.size() % kAesBlock);
    // The first n is the number of bytes, the second their value.
    aData.insert(aData.end(), n, n);
}

// For arrays made with new[]. Clearing the pointer makes a second call harmless, since delete[] on
// null does nothing.
void FreeArray(LPBYTE& aBuf)
{
    delete[] aBuf;
    aBuf = nullptr;
}

// A new array of aLen bytes from the stream, followed by a 0 byte.
bool ReadText(CCmByteStreamNetwork& aIs, DWORD aLen, LPBYTE& aOut)
{
    // The extra byte lets the text be used as a C string; the stored length does not count it.
    // aOut is set even if the stream holds fewer than aLen bytes, so ParseAttributes tests the
    // stream afterwards.
    LPBYTE p = new (std::nothrow) BYTE[aLen + 1];
    if (!p)
        return false;
    aIs.Read(p, aLen);
    p[aLen] = 0;
    aOut = p;
    return true;
}

}  // namespace

CAuthTicketFormat::CAuthTicketFormat()
    : m_Version(0), m_strPrinterNameID(0), m_dwServiceID(0), m_dwLength(0), m_pEncryptedAttributes(nullptr)
{
}

// This record owns the encrypted bytes that ReadHeader stores in it, unlike the attribute record
// below, which frees nothing itself.
CAuthTicketFormat::~CAuthTicketFormat()
{
    FreeArray(m_pEncryptedAttributes);
}

CAuthTicketAttributes::CAuthTicketAttributes()
    : m_pSerialNumber(0),
      m_dwMeetingPassLen(0),
      m_pMeetingpassword(nullptr),
      m_dwLiceseInfoLen(0),
      m_pLicenseInfo(nullptr),
      m_dwStartTime(0),
      m_dwMeetingNumber(0),
      m_dwConfID(0),
      m_dwSiteID(0),
      m_dwUserID(0),
      m_dwConferenceType(0),
      m_ClientType(0),
      m_dwTimeStamp(0),
      m_dwLifeTime(0),
      m_dwEncryption(0),
      m_HostIndicator(0),
      m_dwKDTUrlLen(0),
      m_pKDTUrl(nullptr),
      m_uCodec(0),
      m_dwRandomLen(0),
      m_pRandomNum(nullptr)
{
}

// Drops the pointers without freeing them, because the arrays belong to whoever filled the record
// in. For a decoded ticket FreeAttributes has freed them beforehand; for encoding, a caller may
// point the fields at its own memory.
CAuthTicketAttributes::~CAuthTicketAttributes()
{
    m_pMeetingpassword = nullptr;
    m_pLicenseInfo = nullptr;
    m_pKDTUrl = nullptr;
    m_pRandomNum = nullptr;
}

// A failed allocation leaves a null member instead of throwing, so the methods that use these
// members test them first and return CM_ERROR_NOT_INITIALIZED.
CMediaConfTicketFormat::CMediaConfTicketFormat()
    : m_pAuthTicketAttrib(nullptr),
      m_pAuthTicketFormat(new (std::nothrow) CAuthTicketFormat()),
      m_pEncrypt(new (std::nothrow) CMediaConfEncrypt()),
      m_pSecEncrypt(new (std::nothrow) CMediaConfEncrypt())
{
    CM_ASSERTE(m_pEncrypt);
    CM_ASSERTE(m_pSecEncrypt);
    CM_ASSERTE(m_pAuthTicketFormat);
}

// The records handed out by Decrypt and the ticket text handed out by Encrypt live in members
// freed here, so a caller must be done with them or have copied them.
CMediaConfTicketFormat::~CMediaConfTicketFormat()
{
    CCmT120FuncTracer tracer("CMediaConfTicketFormat::~CMediaConfTicketFormat");
    delete m_pAuthTicketFormat;
    FreeAttributes();
    delete m_pEncrypt;
    delete m_pSecEncrypt;
}

// Acts on the whole process, not on one object. Null brings the system clock back.
void CMediaConfTicketFormat::SetNowFunction(PFN_NOW pfnNow)
{
    g_pfnNow.store(pfnNow ? pfnNow : SystemNow);
}

// Ends the life of a pAttrib returned earlier. The arrays are freed here because the destructor of
// the record does not do it.
void CMediaConfTicketFormat::FreeAttributes()
{
    if (!m_pAuthTicketAttrib)
        return;
    // Has to run while the pointer and the length are both still there; OPENSSL_cleanse is not
    // dropped by the optimizer the way a memset ahead of delete[] may be.
    if (m_pAuthTicketAttrib->m_pMeetingpassword)
        OPENSSL_cleanse(m_pAuthTicketAttrib->m_pMeetingpassword, m_pAuthTicketAttrib->m_dwMeetingPassLen);
    FreeArray(m_pAuthTicketAttrib->m_pMeetingpassword);
    FreeArray(m_pAuthTicketAttrib->m_pLicenseInfo);
    FreeArray(m_pAuthTicketAttrib->m_pKDTUrl);
    FreeArray(m_pAuthTicketAttrib->m_pRandomNum);
    delete m_pAuthTicketAttrib;
    m_pAuthTicketAttrib = nullptr;
}

// Sets up m_pEncrypt for version-1 tickets and m_pSecEncrypt for version-2 tickets. A missing
// built-in text is traced and the version-2 setup goes on, whereas a missing shared key ends the
// call with an error after the version-1 part has run.
CmResult CMediaConfTicketFormat::Initialize(const char* strConfigRN, const char* strBase64SharedKey)
{
    CCmT120FuncTracer tracer("CMediaConfTicketFormat::Initialize()");
    if (!m_pEncrypt) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::Initialize() Error for m_pEncrypt is NULL!");
        return CM_ERROR_NOT_INITIALIZED;
    }
    CCmString hardCodeRN;
    if (CCmCryptoSettings::GetTicketHardCodeRN(hardCodeRN) == CM_OK)
        m_pEncrypt->Initialize(0, strConfigRN, hardCodeRN.c_str(), 0, 0, 0, FALSE, nullptr, 1);
    else
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::Initialize() version-1 tickets are off: no built-in "
                            "random-number text is configured");
    // The cipher keeps digests of this text and not the text itself, so it is no longer needed
    // here.
    if (!hardCodeRN.empty())
        OPENSSL_cleanse(&hardCodeRN[0], hardCodeRN.size());

    if (!m_pSecEncrypt || !strBase64SharedKey) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::Initialize() Error for m_pSecEncrypt is NULL!");
        return CM_ERROR_NOT_INITIALIZED;
    }
    // The two random-number texts are null and the three numbers 0 because a version-2 master key
    // comes from the shared key alone.
    m_pSecEncrypt->Initialize(0, nullptr, nullptr, 0, 0, 0, FALSE, strBase64SharedKey, 2);
    return CM_OK;
}

// Appends the block to aOut in the field order that ParseAttributes reads back. Each variable
// field is a length followed by that many bytes, with no bytes at all for length 0. Order and
// field widths are the ticket format itself, so changing them here alone makes tickets unreadable.
CmResult CMediaConfTicketFormat::WriteAttributes(PAUTHTICKETATTRIB pAttrib, std::vector<BYTE>& aOut)
{
    const CAuthTicketAttributes& a = *pAttrib;
    // Length 0 with a null pointer is the ordinary empty field; a non-zero length with a null
    // pointer would make Write read through null.
    if ((a.m_dwMeetingPassLen && !a.m_pMeetingpassword) || (a.m_dwLiceseInfoLen && !a.m_pLicenseInfo) ||
        (a.m_dwKDTUrlLen && !a.m_pKDTUrl) || (a.m_dwRandomLen && !a.m_pRandomNum)) {
        CM_ERROR_TRACE("CMediaConfTicketFormat::WriteAttributes, a length is given without its bytes");
        return CM_ERROR_NULL_POINTER;
    }
    // Added in 64 bits because the lengths come from the caller: two of 0x80000000 would cancel
    // out in 32 bits, leaving 56 and passing the limit.
    const uint64_t len64 = static_cast<uint64_t>(kFixedAttributes) + a.m_dwMeetingPassLen + a.m_dwLiceseInfoLen +
                           a.m_dwKDTUrlLen + a.m_dwRandomLen;
    // No ticket carries more; the digest and the seal take less still.
    if (len64 > kMaxEncrypted) {
        CM_ERROR_TRACE("CMediaConfTicketFormat::WriteAttributes, attributes too long, length="
                       << static_cast<DWORD>(len64 > UINT32_MAX ? UINT32_MAX : len64));
        return CM_ERROR_FAILURE;
    }
    const DWORD dwLen = static_cast<DWORD>(len64);
    const size_t start = aOut.size();
    // Room for the digest and the padding too, so nothing after allocates.
    try {
        // A later reallocation would also leave a copy of the plain attributes behind, out of
        // reach of the callers' OPENSSL_cleanse. For a 56-byte block this reserves 88 bytes:
        // version 1 adds 16 of digest, making 72, and pads to 80.
        aOut.reserve(start + dwLen + kDigestLen + kAesBlock);
    } catch (const std::bad_alloc&) {
        return CM_ERROR_OUT_OF_MEMORY;
    }
    aOut.resize(start + dwLen);
    // The code relies on the stream writing into the vector's own storage, so aOut is given its
    // full size first and must not grow while mb is in use.
    CCmMessageBlock mb(dwLen, reinterpret_cast<const char*>(aOut.data() + start));
    CCmByteStreamNetwork os(mb);
    os << a.m_pSerialNumber << a.m_dwMeetingPassLen;
    if (a.m_dwMeetingPassLen)
        os.Write(a.m_pMeetingpassword, a.m_dwMeetingPassLen);
    os << a.m_dwLiceseInfoLen;
    if (a.m_dwLiceseInfoLen)
        os.Write(a.m_pLicenseInfo, a.m_dwLiceseInfoLen);
    os << a.m_dwStartTime << a.m_dwMeetingNumber << a.m_dwConfID << a.m_dwSiteID << a.m_dwUserID
       << a.m_dwConferenceType << a.m_ClientType << a.m_dwTimeStamp << a.m_dwLifeTime << a.m_dwEncryption
       << a.m_HostIndicator << a.m_dwKDTUrlLen;
    if (a.m_dwKDTUrlLen)
        os.Write(a.m_pKDTUrl, a.m_dwKDTUrlLen);
    os << a.m_uCodec << a.m_dwRandomLen;
    if (a.m_dwRandomLen)
        os.Write(a.m_pRandomNum, a.m_dwRandomLen);
    // Demands the exact length, which catches kFixedAttributes and the field list drifting apart,
    // for instance a field dropped above while the constant stays at 56.
    if (!os.IsGood() || mb.GetTopLevelLength() != dwLen)
        return CM_ERROR_FAILURE;
    return CM_OK;
}

// Puts the header in front of the body and encodes both. lpTicket points into the Base64 buffer of
// aCipher, so the text lasts until that cipher's next Base64 call, such as the next ticket encoded
// with it.
CmResult CMediaConfTicketFormat::EncodeTicket(CMediaConfEncrypt* aCipher, BYTE byVersion, DWORD dwPrinterNameID,
                                              DWORD dwServiceID, const std::vector<BYTE>& aBody, LPBYTE& lpTicket,
                                              DWORD& dwTicketLen)
{
    // A decoder takes no more than this behind the header.
    if (aBody.size() > kMaxEncrypted) {
        CM_ERROR_TRACE("CMediaConfTicketFormat::EncodeTicket, ticket too long, length="
                       << static_cast<DWORD>(aBody.size()));
        return CM_ERROR_INVALID_ARG;
    }
    std::vector<BYTE> ticket(kHeaderLen + aBody.size());
    CCmMessageBlock mb(static_cast<DWORD>(ticket.size()), reinterpret_cast<const char*>(ticket.data()));
    CCmByteStreamNetwork os(mb);
    // The version byte and three 4-byte values make up the 13 bytes of kHeaderLen; the body length
    // comes last and lets ReadHeader check the body against the text it got.
    os << byVersion << dwPrinterNameID << dwServiceID << static_cast<DWORD>(aBody.size());
    os.Write(aBody.data(), static_cast<DWORD>(aBody.size()));
    if (!os.IsGood())
        return CM_ERROR_FAILURE;
    // Both versions are written in the standard alphabet. DecryptV2 decodes with the URL-safe
    // flag, which maps "-" and "_" but passes "+" and "/" unchanged, so it reads this text as
    // well.
    return aCipher->Base64(ticket.data(), static_cast<DWORD>(ticket.size()), TRUE, lpTicket, dwTicketLen, FALSE);
}

// Version 2 takes the sealed layout; any other number is written into the header as given and
// encoded the version-1 way. Decrypt splits in the same manner, so the two must change together.
// The IV arguments are used for version 2 alone.
CmResult CMediaConfTicketFormat::Encrypt(BYTE byVersion, DWORD dwPrinterNameID, DWORD dwServiceID,
                                         PAUTHTICKETATTRIB pAttrib, LPBYTE& lpTicket, DWORD& dwTicketLen,
                                         LPBYTE lpIV, int iIVLength)
{
    CCmT120FuncTracer tracer("CMediaConfTicketFormat::Encrypt");
    if (byVersion == 2)
        return EncryptV2(byVersion, dwPrinterNameID, dwServiceID, pAttrib, lpTicket, dwTicketLen, lpIV, iIVLength,
                         kV2KeyVersion);
    return EncryptV1(byVersion, dwPrinterNameID, dwServiceID, pAttrib, lpTicket, dwTicketLen);
}

// Appends the digest of the attribute block, pads the whole and encrypts it. The padding lies
// behind the digest, so DecryptV1 can find the digest from the length of the parsed block. The try
// block around the body turns a failed vector allocation into an error code.
CmResult CMediaConfTicketFormat::EncryptV1(BYTE byVersion, DWORD dwPrinterNameID, DWORD dwServiceID,
                                           PAUTHTICKETATTRIB pAttrib, LPBYTE& lpTicket, DWORD& dwTicketLen)
try {
    CCmT120FuncTracer tracer("CMediaConfTicketFormat::EncryptV1");
    CM_ASSERTE(m_pEncrypt);
    if (!m_pEncrypt || !pAttrib) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV1() Error for m_pEncrypt is NULL");
        return CM_ERROR_NOT_INITIALIZED;
    }
    std::vector<BYTE> plain;
    CmResult rv = WriteAttributes(pAttrib, plain);
    if (rv == CM_ERROR_OUT_OF_MEMORY) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV1() too low memory to duplicatechained mbattribute UserId="
                            << pAttrib->m_dwUserID << " ConfId=" << pAttrib->m_dwConfID);
        return rv;
    }
    if (rv != CM_OK)
        return rv;
    LPBYTE lpDigest = nullptr;
    // The digest input may be 2,048 bytes at most, a tighter limit than the one in
    // WriteAttributes: next to the 56 fixed bytes, the variable fields may total 1,992 bytes.
    if (m_pEncrypt->MD5(plain.data(), static_cast<DWORD>(plain.size()), lpDigest) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV1() m_pEncrypt encrypt error UserId="
                            << pAttrib->m_dwUserID << " ConfId=" << pAttrib->m_dwConfID);
        return CM_ERROR_FAILURE;
    }
    plain.insert(plain.end(), lpDigest, lpDigest + kDigestLen);
    AppendPadding(plain);

    LPBYTE lpCipher = nullptr;
    DWORD dwCipher = 0;
    // The input is already whole blocks, so the zero-padding of the cipher adds nothing to it.
    rv = m_pEncrypt->Encrypt(plain.data(), static_cast<DWORD>(plain.size()), lpCipher, dwCipher);
    // Comes before the test of rv so that the plain attributes are wiped after a failed encryption
    // too.
    OPENSSL_cleanse(plain.data(), plain.size());
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV1() m_pEncrypt Ek data error UserId="
                            << pAttrib->m_dwUserID << " ConfId=" << pAttrib->m_dwConfID);
        return CM_ERROR_FAILURE;
    }
    const std::vector<BYTE> body(lpCipher, lpCipher + dwCipher);
    if (EncodeTicket(m_pEncrypt, byVersion, dwPrinterNameID, dwServiceID, body, lpTicket, dwTicketLen) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV1() m_pEncrypt Base64 error UserId="
                            << pAttrib->m_dwUserID << " ConfId=" << pAttrib->m_dwConfID);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
} catch (const std::bad_alloc&) {
    // Only the copies of the body and the ticket can throw; pAttrib was checked before them.
    CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV1() too low memory to duplicatechained mbattribute UserId="
                        << pAttrib->m_dwUserID << " ConfId=" << pAttrib->m_dwConfID);
    return CM_ERROR_OUT_OF_MEMORY;
}

// Encrypts first and seals afterwards. The body is the key version (1 byte), the IV (16), the
// ciphertext and an HMAC over all of these (32). With empty variable fields the 56-byte block pads
// to 64, the body has 1 + 16 + 64 + 32 = 113 bytes and the ticket 126 before Base64.
CmResult CMediaConfTicketFormat::EncryptV2(BYTE byVersion, DWORD dwPrinterNameID, DWORD dwServiceID,
                                           PAUTHTICKETATTRIB pAttrib, LPBYTE& lpTicket, DWORD& dwTicketLen,
                                           LPBYTE lpIV, int iIVLength, BYTE byKeyVersion)
try {
    CCmT120FuncTracer tracer("CMediaConfTicketFormat::Encrypt2");
    CM_ASSERTE(m_pSecEncrypt);
    if (!m_pSecEncrypt || !pAttrib) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV2() Error for m_pSecEncrypt is NULL");
        return CM_ERROR_NOT_INITIALIZED;
    }
    if (!lpIV || iIVLength == 0) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV2() Error for IV is NULL");
        return CM_ERROR_NOT_INITIALIZED;
    }
    // The decoder reads exactly 16 bytes of IV; any other length would make
    // a ticket nobody can read.
    if (iIVLength != static_cast<int>(kIVLen)) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV2() IV must be 16 bytes, iIVLength=" << iIVLength);
        return CM_ERROR_INVALID_ARG;
    }
    std::vector<BYTE> plain;
    CmResult rv = WriteAttributes(pAttrib, plain);
    if (rv == CM_ERROR_OUT_OF_MEMORY)
        throw std::bad_alloc();  // reported below with the other allocations
    if (rv != CM_OK)
        return rv;
    AppendPadding(plain);

    // The cipher keeps its IV between calls and DecryptV2 stores one in the same object, so it has
    // to be set anew for each ticket before Encrypt.
    m_pSecEncrypt->SetIV(lpIV, iIVLength);
    LPBYTE lpCipher = nullptr;
    DWORD dwCipher = 0;
    rv = m_pSecEncrypt->Encrypt(plain.data(), static_cast<DWORD>(plain.size()), lpCipher, dwCipher);
    OPENSSL_cleanse(plain.data(), plain.size());
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV2() m_pSecEncrypt Ek data error UserId="
                            << pAttrib->m_dwUserID << " ConfId=" << pAttrib->m_dwConfID);
        return CM_ERROR_FAILURE;
    }
    std::vector<BYTE> body;
    // Counts the seal in, so that adding it below does not reallocate.
    body.reserve(1 + kIVLen + dwCipher + kSealLen);
    body.push_back(byKeyVersion);
    // The IV travels unencrypted, because the decoder needs it before it can decrypt anything.
    body.insert(body.end(), lpIV, lpIV + kIVLen);
    body.insert(body.end(), lpCipher, lpCipher + dwCipher);

    LPBYTE lpSeal = nullptr;
    int iSealLen = 0;
    // The seal must cover exactly the bytes in front of it, so this runs after they are all in
    // place. Its input limit of 2,048 bytes leaves room for 2,016 bytes of ciphertext, that is, at
    // most 1,959 bytes in the variable fields.
    if (m_pSecEncrypt->HMacSha256(body.data(), static_cast<DWORD>(body.size()), lpSeal, iSealLen) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV2() m_pSecEncrypt HMacSha256 error UserId="
                            << pAttrib->m_dwUserID << " ConfId=" << pAttrib->m_dwConfID);
        return CM_ERROR_FAILURE;
    }
    // The insert below copies 32 bytes whatever was returned, so a shorter result would be read
    // past its end.
    if (iSealLen != static_cast<int>(kSealLen)) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV2() m_pSecEncrypt HMacSha256 error UserId="
                            << pAttrib->m_dwUserID << " ConfId=" << pAttrib->m_dwConfID
                            << " dwBufLen= " << iSealLen);
        return CM_ERROR_FAILURE;
    }
    body.insert(body.end(), lpSeal, lpSeal + kSealLen);
    if (EncodeTicket(m_pSecEncrypt, byVersion, dwPrinterNameID, dwServiceID, body, lpTicket, dwTicketLen) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV2() m_pSecEncrypt Base64 error UserId="
                            << pAttrib->m_dwUserID << " ConfId=" << pAttrib->m_dwConfID);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
} catch (const std::bad_alloc&) {
    // Only the attribute block, the body and the ticket allocate; pAttrib was checked before them.
    CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::EncryptV2() too low memory to duplicatechained mbattribute UserId="
                        << pAttrib->m_dwUserID << " ConfId=" << pAttrib->m_dwConfID);
    return CM_ERROR_OUT_OF_MEMORY;
}

// Cuts one file-name suffix, which would not decode as Base64. The comparison minds upper and
// lower case, and a single call removes at most one suffix: "abcd.wav" of length 8 gives 4. A null
// ticket gives the length back unchanged.
DWORD CMediaConfTicketFormat::GetTicketTrimLen(const char* strTicket, DWORD dwTicketLen)
{
    CCmT120FuncTracer tracer("CMediaConfTicketFormat::GetTicketTrimLen");
    if (!strTicket)
        return dwTicketLen;
    // The suffix is looked for within the given length: a caller's buffer
    // need not hold a NUL after the ticket.
    const char* end = strTicket + dwTicketLen;
    // The length tests keep end - 4 and end - 3 from pointing in front of the text.
    if (dwTicketLen >= 4 && (std::memcmp(end - 4, ".wav", 4) == 0 || std::memcmp(end - 4, ".smi", 4) == 0))
        return dwTicketLen - 4;
    if (dwTicketLen >= 3 && (std::memcmp(end - 3, ".sa", 3) == 0 || std::memcmp(end - 3, ".rm", 3) == 0))
        return dwTicketLen - 3;
    return dwTicketLen;
}

// Reads the version without needing an initialized object: Base64 uses no key, so a temporary
// cipher will do. The byte is what the text says, as digest and seal are checked in Decrypt alone.
// byVersion is left alone on failure.
CmResult CMediaConfTicketFormat::GetVersion(const char* strTicket, DWORD dwTicketLen, BYTE& byVersion)
{
    CCmT120FuncTracer tracer("CMediaConfTicketFormat::GetVersion");
    if (!strTicket) {
        CM_ERROR_TRACE("CMediaConfTicketFormat::GetVersion() Error for strTicket is NULL");
        return CM_ERROR_NOT_INITIALIZED;
    }
    const DWORD dwLen = GetTicketTrimLen(strTicket, dwTicketLen);
    CMediaConfEncrypt cipher;
    LPBYTE lpDecoded = nullptr;
    DWORD dwDecoded = 0;
    if (cipher.Base64(reinterpret_cast<LPBYTE>(const_cast<char*>(strTicket)), dwLen, FALSE, lpDecoded, dwDecoded,
                      TRUE) != CM_OK ||
        dwDecoded == 0) {
        CM_ERROR_TRACE("CMediaConfTicketFormat::GetVersion, Error to Base64 decode");
        return CM_ERROR_FAILURE;
    }
    // Copied out by value, since lpDecoded points into the buffer of the local cipher and ends
    // with it.
    byVersion = lpDecoded[0];
    return CM_OK;
}

// Decodes once to learn the version, then lets DecryptV1 or DecryptV2 decode again from the text.
// On success pFormat and pAttrib point to records this object owns, which the next decoding
// changes or frees; on failure both keep the caller's values.
CmResult CMediaConfTicketFormat::Decrypt(const char* strTicket, DWORD dwTicketLen, PAUTHTICKETFORMAT& pFormat,
                                         PAUTHTICKETATTRIB& pAttrib)
{
    CCmT120FuncTracer tracer("CMediaConfTicketFormat::Decrypt");
    CM_ASSERTE(m_pEncrypt);
    if (!m_pEncrypt || !strTicket) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::Decrypt() Error for m_pEncrypt is NULL");
        return CM_ERROR_NOT_INITIALIZED;
    }
    const DWORD dwLen = GetTicketTrimLen(strTicket, dwTicketLen);
    LPBYTE lpDecoded = nullptr;
    DWORD dwDecoded = 0;
    if (m_pEncrypt->Base64(reinterpret_cast<LPBYTE>(const_cast<char*>(strTicket)), dwLen, FALSE, lpDecoded,
                           dwDecoded, TRUE) != CM_OK ||
        dwDecoded == 0) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::Decrypt, Error to Base64 decode");
        return CM_ERROR_FAILURE;
    }
    // Has to be saved before the versioned routines run, as the next Base64 call on m_pEncrypt
    // releases lpDecoded.
    const BYTE byVersion = lpDecoded[0];
    CM_INFO_TRACE_THIS("CMediaConfTicketFormat::Decrypt, ticketVersion " << byVersion);
    if (byVersion == 2)
        return DecryptV2(strTicket, dwLen, pFormat, pAttrib);
    return DecryptV1(strTicket, dwLen, pFormat, pAttrib);
}

// Fills m_pAuthTicketFormat from the first 13 decoded bytes and keeps a copy of the body in it.
// aCipher does the Base64 step and nothing else here. The fields are overwritten before they are
// checked, so the record means something only after CM_OK.
CmResult CMediaConfTicketFormat::ReadHeader(CMediaConfEncrypt* aCipher, const char* aName, const char* strTicket,
                                            DWORD dwTicketLen, BOOL bURLSafe)
{
    const DWORD dwLen = GetTicketTrimLen(strTicket, dwTicketLen);
    LPBYTE lpDecoded = nullptr;
    DWORD dwDecoded = 0;
    if (aCipher->Base64(reinterpret_cast<LPBYTE>(const_cast<char*>(strTicket)), dwLen, FALSE, lpDecoded, dwDecoded,
                        bURLSafe) != CM_OK) {
        CM_ERROR_TRACE_THIS(aName << ", Error to Base64 decode");
        return CM_ERROR_FAILURE;
    }
    // Also protects the subtraction further down: with 10 decoded bytes, 10 - 13 would wrap to
    // 4,294,967,293 and let any body length through.
    if (dwDecoded < kHeaderLen) {
        CM_ERROR_TRACE_THIS(aName << "() ticket shorter than its header, length=" << dwDecoded);
        return CM_ERROR_FAILURE;
    }
    CAuthTicketFormat& f = *m_pAuthTicketFormat;
    CCmMessageBlock mb(dwDecoded, reinterpret_cast<const char*>(lpDecoded), 0, dwDecoded);
    CCmByteStreamNetwork is(mb);
    is >> f.m_Version >> f.m_strPrinterNameID >> f.m_dwServiceID >> f.m_dwLength;
    if (!is.IsGood())
        return CM_ERROR_FAILURE;
    if (f.m_dwLength == 0 || f.m_dwLength > kMaxEncrypted) {
        CM_ERROR_TRACE_THIS(aName << "() m_pAuthTicketFormat->m_dwLength " << f.m_dwLength);
        return CM_ERROR_FAILURE;
    }
    // The declared length may fall short of the decoded bytes but not exceed them: a ticket of 126
    // bytes may declare up to 113.
    if (f.m_dwLength > dwDecoded - kHeaderLen) {
        CM_ERROR_TRACE_THIS(aName << "() m_pAuthTicketFormat->m_dwLength " << f.m_dwLength
                                  << " beyond the ticket's " << dwDecoded - kHeaderLen << " bytes");
        return CM_ERROR_FAILURE;
    }
    // The length is at most 8,191 by now, so adding 1 cannot overflow.
    LPBYTE lpAttr = new (std::nothrow) BYTE[f.m_dwLength + 1];
    if (!lpAttr) {
        CM_ERROR_TRACE_THIS(aName << "() too low memory to allocate m_pAuthTicketFormat->m_pEncryptedAttributes");
        return CM_ERROR_OUT_OF_MEMORY;
    }
    // A copy is needed because lpDecoded belongs to the cipher and goes with its next Base64 call,
    // while DecryptV2 still reads the body for decryption and for the seal.
    std::memcpy(lpAttr, lpDecoded + kHeaderLen, f.m_dwLength);
    lpAttr[f.m_dwLength] = 0;
    FreeArray(f.m_pEncryptedAttributes);
    f.m_pEncryptedAttributes = lpAttr;
    return CM_OK;
}

// Reads the fields that WriteAttributes wrote into a new record and checks the ticket's age on the
// way. aBlockLen returns how many bytes the fields cover, which DecryptV1 needs to locate the
// digest. After an error the partly filled record stays in the object until the next parse or the
// destructor, and the callers do not hand it out.
CmResult CMediaConfTicketFormat::ParseAttributes(const char* aName, const BYTE* aData, DWORD aLen, DWORD& aBlockLen)
{
    // From here on a pAttrib from an earlier Decrypt points to freed memory, even if this parse
    // fails.
    FreeAttributes();
    m_pAuthTicketAttrib = new (std::nothrow) CAuthTicketAttributes();
    if (!m_pAuthTicketAttrib) {
        CM_ERROR_TRACE_THIS(aName << "() too low memory to allocate CAuthTicketAttributes");
        return CM_ERROR_OUT_OF_MEMORY;
    }
    CAuthTicketAttributes& a = *m_pAuthTicketAttrib;
    CCmMessageBlock mb(aLen, reinterpret_cast<const char*>(aData), 0, aLen);
    CCmByteStreamNetwork is(mb);
    is >> a.m_pSerialNumber >> a.m_dwMeetingPassLen;
    // The length comes out of the ticket, so it is checked before anything is allocated for it:
    // 2,047 passes, 2,048 does not.
    if (!is.IsGood() || a.m_dwMeetingPassLen > kMaxText) {
        CM_ERROR_TRACE_THIS(aName << "() malformed attributes, m_dwMeetingPassLen=" << a.m_dwMeetingPassLen);
        return CM_ERROR_FAILURE;
    }
    if (a.m_dwMeetingPassLen && !ReadText(is, a.m_dwMeetingPassLen, a.m_pMeetingpassword)) {
        CM_ERROR_TRACE_THIS(aName << "() too low memory to allocate m_pAuthTicketFormat->m_pMeetingpassword "
                                     "m_pAuthTicketAttrib->m_dwMeetingPassLen="
                                  << a.m_dwMeetingPassLen);
        return CM_ERROR_OUT_OF_MEMORY;
    }
    is >> a.m_dwLiceseInfoLen;
    // A ticket with licence bytes is refused, so m_pLicenseInfo stays null in a decoded record and
    // the licence term in aBlockLen is 0.
    if (!is.IsGood() || a.m_dwLiceseInfoLen != 0) {
        CM_ERROR_TRACE_THIS(aName << "() licence information is not supported, m_dwLiceseInfoLen="
                                  << a.m_dwLiceseInfoLen);
        return CM_ERROR_FAILURE;
    }
    is >> a.m_dwStartTime >> a.m_dwMeetingNumber >> a.m_dwConfID >> a.m_dwSiteID >> a.m_dwUserID >>
        a.m_dwConferenceType >> a.m_ClientType >> a.m_dwTimeStamp >> a.m_dwLifeTime >> a.m_dwEncryption >>
        a.m_HostIndicator >> a.m_dwKDTUrlLen;
    if (is.IsGood() && a.m_dwKDTUrlLen && !ReadText(is, a.m_dwKDTUrlLen, a.m_pKDTUrl)) {
        CM_ERROR_TRACE_THIS(aName << "() too low memory to allocate m_pAuthTicketFormat->m_dwKDTUrl UserId="
                                  << a.m_dwUserID << " ConfId=" << a.m_dwConfID);
        return CM_ERROR_OUT_OF_MEMORY;
    }
    is >> a.m_uCodec;
    // Judges the reads since the last test together, and does so before the time stamp and the
    // lifetime are used.
    if (!is.IsGood()) {
        CM_ERROR_TRACE_THIS(aName << "() malformed attributes: fields beyond the decrypted bytes");
        return CM_ERROR_FAILURE;
    }

    // The difference is taken unsigned and read as signed, so a time stamp 10 seconds ahead of the
    // clock gives -10 and passes. The lifetime counts in steps of four seconds: a value of 900
    // allows an age of up to 3,600 seconds, and 3,601 is expired.
    const DWORD now = g_pfnNow.load()();
    const int32_t age = static_cast<int32_t>(now - a.m_dwTimeStamp);
    const int32_t limit = static_cast<int32_t>(4u * a.m_dwLifeTime);
    if (age > limit) {
        CM_ERROR_TRACE_THIS(aName << "() Ticket Expired! current time=" << now << " m_pAuthTicketAttrib->m_dwTimeStamp "
                                  << a.m_dwTimeStamp << " m_pAuthTicketAttrib->m_dwLifeTime " << a.m_dwLifeTime
                                  << " m_pAuthTicketAttrib->m_dwSiteID=" << a.m_dwSiteID
                                  << " UserId=" << a.m_dwUserID << " ConfId=" << a.m_dwConfID);
        return CM_ERROR_INVALID_ARG;
    }

    is >> a.m_dwRandomLen;
    if (!is.IsGood() || a.m_dwRandomLen > kMaxText) {
        CM_ERROR_TRACE_THIS(aName << "() malformed attributes, m_dwRandomLen=" << a.m_dwRandomLen);
        return CM_ERROR_FAILURE;
    }
    if (a.m_dwRandomLen && !ReadText(is, a.m_dwRandomLen, a.m_pRandomNum)) {
        CM_ERROR_TRACE_THIS(aName << "() too low memory to allocate m_pAuthTicketFormat->m_pRandomNum "
                                     "m_pAuthTicketAttrib->m_dwRandomLen "
                                  << a.m_dwRandomLen << " UserId=" << a.m_dwUserID << " ConfId=" << a.m_dwConfID);
        return CM_ERROR_OUT_OF_MEMORY;
    }
    // ReadText reports a failed allocation, not a short read, so the stream has to be tested once
    // more.
    if (!is.IsGood()) {
        CM_ERROR_TRACE_THIS(aName << "() malformed attributes: random number beyond the decrypted bytes");
        return CM_ERROR_FAILURE;
    }
    // Adds up the same terms as WriteAttributes. An 8-byte password and a 16-byte random number
    // with no URL give 56 + 8 + 16 = 80.
    aBlockLen = kFixedAttributes + a.m_dwMeetingPassLen + a.m_dwLiceseInfoLen + a.m_dwKDTUrlLen + a.m_dwRandomLen;
    return CM_OK;
}

// Undoes EncryptV1: decrypt, parse, then compare a fresh digest of the parsed block with the one
// stored right behind it. The out pointers are set after that comparison has succeeded.
CmResult CMediaConfTicketFormat::DecryptV1(const char* strTicket, DWORD dwTicketLen, PAUTHTICKETFORMAT& pFormat,
                                           PAUTHTICKETATTRIB& pAttrib)
{
    static const char kName[] = "CMediaConfTicketFormat::DecryptV1";
    CCmT120FuncTracer tracer(kName);
    CM_ASSERTE(m_pEncrypt);
    if (!m_pEncrypt || !strTicket || !m_pAuthTicketFormat) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::DecryptV1() Error for m_pEncrypt is NULL");
        return CM_ERROR_NOT_INITIALIZED;
    }
    CmResult rv = ReadHeader(m_pEncrypt, kName, strTicket, dwTicketLen, FALSE);
    if (rv != CM_OK)
        return rv;
    LPBYTE lpPlain = nullptr;
    DWORD dwPlain = 0;
    if (m_pEncrypt->Decrypt(m_pAuthTicketFormat->m_pEncryptedAttributes, m_pAuthTicketFormat->m_dwLength, lpPlain,
                            dwPlain) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::DecryptV1() Error to DecryptoEx attribute");
        return CM_ERROR_FAILURE;
    }
    // Keeps dwPlain - kDigestLen below from wrapping when the plain text is shorter than a digest.
    if (dwPlain < kDigestLen) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::DecryptV1() malformed attributes, length=" << dwPlain);
        return CM_ERROR_FAILURE;
    }
    DWORD dwBlock = 0;
    // Withholding the last 16 bytes from the parser guarantees that a digest fits behind the
    // block. A 56-byte block comes back as 80 bytes: the parser sees 64, the digest sits at
    // offsets 56 to 71, and the 8 padding bytes behind it play no part.
    rv = ParseAttributes(kName, lpPlain, dwPlain - kDigestLen, dwBlock);
    if (rv != CM_OK)
        return rv;

    const CAuthTicketAttributes& a = *m_pAuthTicketAttrib;
    LPBYTE lpDigest = nullptr;
    // lpPlain stays valid across this call, because the cipher keeps digests and decrypted data in
    // separate buffers.
    if (m_pEncrypt->MD5(lpPlain, dwBlock, lpDigest) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::DecryptV1() Error to MD5 attribute UserId="
                            << a.m_dwUserID << " ConfId=" << a.m_dwConfID);
        return CM_ERROR_FAILURE;
    }
    // The block lies within the parsed bytes, so its digest follows it inside
    // the decrypted bytes.
    const BYTE* lpMD5String = lpPlain + dwBlock;
    // CRYPTO_memcmp takes the same time wherever the first difference lies, which a plain memcmp
    // does not promise.
    if (CRYPTO_memcmp(lpDigest, lpMD5String, kDigestLen) != 0) {
        DWORD i = 0;
        // Needs no bound: a difference within the 16 bytes has just been found, so i stops at 15
        // at the latest.
        while (lpDigest[i] == lpMD5String[i])
            ++i;
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::DecryptV1() Error, invalid ticket lpEncryptOutData[i]="
                            << lpDigest[i] << " lpMD5String[i]=" << lpMD5String[i]);
        return CM_ERROR_FAILURE;
    }
    pFormat = m_pAuthTicketFormat;
    pAttrib = m_pAuthTicketAttrib;
    return CM_OK;
}

// Undoes EncryptV2. In the body, offset 0 is the key version, 1 to 16 the IV, 17 onwards the
// ciphertext, and the last 32 bytes are the seal. Both decryption and seal work on the copy
// ReadHeader left in m_pAuthTicketFormat, so that copy must not be replaced in between.
CmResult CMediaConfTicketFormat::DecryptV2(const char* strTicket, DWORD dwTicketLen, PAUTHTICKETFORMAT& pFormat,
                                           PAUTHTICKETATTRIB& pAttrib)
{
    static const char kName[] = "CMediaConfTicketFormat::DecryptV2";
    CCmT120FuncTracer tracer(kName);
    CM_ASSERTE(m_pSecEncrypt);
    if (!m_pSecEncrypt || !strTicket || !m_pAuthTicketFormat) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::DecryptV2() Error for m_pSecEncrypt is NULL");
        return CM_ERROR_NOT_INITIALIZED;
    }
    CmResult rv = ReadHeader(m_pSecEncrypt, kName, strTicket, dwTicketLen, TRUE);
    if (rv != CM_OK)
        return rv;
    const DWORD L = m_pAuthTicketFormat->m_dwLength;
    // The overhead is 49 bytes and at least one block must follow, so valid lengths are 65, 81, 97
    // and so on. The first comparison has to come first, since L - 49 would wrap for a shorter
    // body.
    if (L < kV2Overhead + kAesBlock || (L - kV2Overhead) % kAesBlock != 0) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::DecryptV2() m_pAuthTicketFormat->m_dwLength " << L);
        return CM_ERROR_FAILURE;
    }
    LPBYTE lpAttr = m_pAuthTicketFormat->m_pEncryptedAttributes;
    // Replaces whatever IV the last ticket left in the cipher; without it the first block would
    // decrypt wrongly.
    m_pSecEncrypt->SetIV(lpAttr + 1, kIVLen);
    LPBYTE lpPlain = nullptr;
    DWORD dwPlain = 0;
    if (m_pSecEncrypt->Decrypt(lpAttr + 1 + kIVLen, L - kV2Overhead, lpPlain, dwPlain) != CM_OK || dwPlain == 0) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::DecryptV2() Error to DecryptoEx attribute");
        return CM_ERROR_FAILURE;
    }
    const BYTE padding = lpPlain[dwPlain - 1];
    // With a single block of 16 bytes, a count of 20 would make dwPlain - padding wrap below and
    // send the loop outside the buffer.
    if (padding > kAesBlock) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::DecryptV2() Error to padding_len");
        return CM_ERROR_FAILURE;
    }
    // Each padding byte has to repeat the count. A 56-byte block decrypts to 64 bytes, of which
    // offsets 56 to 63 must all be 8.
    for (DWORD i = dwPlain - padding; i < dwPlain; ++i) {
        if (lpPlain[i] != padding) {
            CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::DecryptV2() Error to padding_len: padding data is wrong");
            return CM_ERROR_FAILURE;
        }
    }
    DWORD dwBlock = 0;
    rv = ParseAttributes(kName, lpPlain, dwPlain - padding, dwBlock);
    if (rv != CM_OK)
        return rv;

    const CAuthTicketAttributes& a = *m_pAuthTicketAttrib;
    LPBYTE lpSeal = nullptr;
    int iSealLen = 0;
    // Takes the same bytes EncryptV2 sealed, everything in front of the seal: for L = 113 these
    // are 81 bytes, and the stored seal fills offsets 81 to 112.
    if (m_pSecEncrypt->HMacSha256(lpAttr, L - kSealLen, lpSeal, iSealLen) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::DecryptV2() Error to HMacSHA256 attribute UserId="
                            << a.m_dwUserID << " ConfId=" << a.m_dwConfID);
        return CM_ERROR_FAILURE;
    }
    // The comparison below reads 32 bytes of lpSeal, so the length is settled first.
    if (iSealLen != static_cast<int>(kSealLen)) {
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::DecryptV2() Error to HMacSHA256 attribute UserId="
                            << a.m_dwUserID << " ConfId=" << a.m_dwConfID << " dwHMACOutDataLen= " << iSealLen);
        return CM_ERROR_FAILURE;
    }
    const BYTE* lpHMacSha256String = lpAttr + L - kSealLen;
    if (CRYPTO_memcmp(lpSeal, lpHMacSha256String, kSealLen) != 0) {
        DWORD i = 0;
        // Ends by itself, as the comparison above found a difference within the 32 bytes.
        while (lpSeal[i] == lpHMacSha256String[i])
            ++i;
        CM_ERROR_TRACE_THIS("CMediaConfTicketFormat::DecryptV2() Error, invalid ticket lpEncryptOutData["
                            << i << "]=" << lpSeal[i] << " lpHMacSha256String[" << i << "]=" << lpHMacSha256String[i]);
        return CM_ERROR_FAILURE;
    }
    // Handed out after the seal has matched, so a caller does not get attributes from a ticket
    // that failed it.
    pFormat = m_pAuthTicketFormat;
    pAttrib = m_pAuthTicketAttrib;
    return CM_OK;
}
