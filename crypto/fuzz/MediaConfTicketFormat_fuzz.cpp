// Fuzzes the meeting-ticket decoders and the version reader with arbitrary
// ticket texts, under fixed keys and a fixed clock.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "crypto/CmCryptoSettings.h"
#include "crypto/MediaConfTicketFormat.h"
#include "crypto/tests/MediaConfTicketFormatTestPeer.h"

namespace {

// The URL-safe text of the 32 bytes 0x00..0x1f; the seed tickets are sealed with it.
constexpr const char* kSharedKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

DWORD FixedNow()
{
    return 1700000000;
}

CMediaConfTicketFormat& Formatter()
{
    static CMediaConfTicketFormat* s_format = [] {
        setenv(CM_CRYPTO_DEFAULT_IV_ENV, "000102030405060708090a0b0c0d0e0f", 1);
        setenv(CM_CRYPTO_TICKET_RN_ENV, "fuzz built-in random-number text", 1);
        CCmCryptoSettings::Reload();
        CMediaConfTicketFormatTestPeer::SetNowFunction(FixedNow);
        CMediaConfTicketFormat* format = new CMediaConfTicketFormat();
        format->AddReference();
        format->Initialize("fuzz configured random-number text", kSharedKey);
        return format;
    }();
    return *s_format;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Texts are NUL-terminated strings of the given length.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const DWORD len = static_cast<DWORD>(text.size());
    BYTE version = 0;
    CMediaConfTicketFormat::GetVersion(text.c_str(), len, version);
    CMediaConfTicketFormat::GetTicketTrimLen(text.c_str(), len);

    PAUTHTICKETFORMAT format = nullptr;
    PAUTHTICKETATTRIB attrib = nullptr;
    CMediaConfTicketFormat& formatter = Formatter();
    if (formatter.Decrypt(text.c_str(), len, format, attrib) == CM_OK) {
        if (!format || !attrib || (attrib->m_dwMeetingPassLen && !attrib->m_pMeetingpassword))
            std::abort();
    }
    formatter.DecryptV1(text.c_str(), len, format, attrib);
    formatter.DecryptV2(text.c_str(), len, format, attrib);
    return 0;
}
