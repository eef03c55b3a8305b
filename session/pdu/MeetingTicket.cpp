// Fills a ticket attribute record and lets the crypto layer's ticket format
// seal and encode it.
#include "session/pdu/MeetingTicket.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "crypto/MediaConfTicketFormat.h"
#include "toolkit/CmConfig.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTrace.h"

namespace {

constexpr DWORD kRandomLen = 5;
constexpr DWORD kMaxAddressLen = 255;
// No serial or meeting number goes with these tickets.
constexpr DWORD kPlaceholderNumber = 0;
constexpr DWORD kConferenceType = 14;
constexpr BYTE kClientType = 1;
constexpr DWORD kLifeTime = 158400;
constexpr BYTE kEncryption = 2;
constexpr BYTE kEnvelopeVersion = 0;
constexpr DWORD kPrintNameID = 1;
constexpr DWORD kServiceID = 0;

CCmString TicketKeyString()
{
    const char* env = std::getenv(MM_TICKET_KEY_ENV);
    if (env && *env)
        return env;
    char buf[256] = {};
    CCmString key = get_string_param(MM_TICKET_KEY_SECTION, MM_TICKET_KEY_KEY, buf, sizeof(buf))
                        ? CCmString(buf)
                        : CCmString(MM_TICKET_KEY_DEFAULT);
    OPENSSL_cleanse(buf, sizeof(buf));
    return key;
}

}  // namespace

void GetTicket(BYTE* pRandomNum, DWORD dwSiteID, DWORD dwConfID, DWORD dwUserID, BYTE* pSessionServerAddress,
               BYTE*& lpKey, DWORD& dwKeyLen)
{
    const size_t addressLen = pSessionServerAddress ? std::strlen(reinterpret_cast<char*>(pSessionServerAddress)) : 0;
    if (addressLen > kMaxAddressLen) {
        CM_ERROR_TRACE("GetTicket, no ticket: the server address has " << static_cast<uint64_t>(addressLen)
                                                                       << " bytes, at most " << kMaxAddressLen
                                                                       << " fit");
        return;
    }

    CCmComAutoPtr<CMediaConfTicketFormat> format(new (std::nothrow) CMediaConfTicketFormat);
    if (!format.Get()) {
        CM_ERROR_TRACE("GetTicket, no ticket: out of memory");
        return;
    }
    CAuthTicketAttributes attrib;
    attrib.m_pSerialNumber = kPlaceholderNumber;
    attrib.m_dwMeetingPassLen = kRandomLen;
    attrib.m_pMeetingpassword = pRandomNum;
    attrib.m_dwStartTime = static_cast<DWORD>(CCmTimeValue::GetTimeOfDay().GetSec());
    attrib.m_dwMeetingNumber = kPlaceholderNumber;
    attrib.m_dwConfID = dwConfID;
    attrib.m_dwSiteID = dwSiteID;
    attrib.m_dwUserID = dwUserID;
    attrib.m_dwConferenceType = kConferenceType;
    attrib.m_ClientType = kClientType;
    attrib.m_dwTimeStamp = static_cast<DWORD>(CCmTimeValue::GetTimeOfDay().GetSec());
    attrib.m_dwLifeTime = kLifeTime;
    attrib.m_dwEncryption = kEncryption;
    attrib.m_dwKDTUrlLen = static_cast<BYTE>(addressLen);
    attrib.m_pKDTUrl = pSessionServerAddress;
    attrib.m_dwRandomLen = kRandomLen;
    attrib.m_pRandomNum = pRandomNum;

    // Without a shared key only the version-1 keys are set up, which is all
    // a version-1 ticket needs; the result says so and is not looked at.
    CCmString keyString = TicketKeyString();
    format->Initialize(keyString.c_str(), nullptr);
    OPENSSL_cleanse(&keyString[0], keyString.size());

    LPBYTE lpKeyofTicketFormat = nullptr;
    DWORD dwTicketLen = 0;
    format->Encrypt(kEnvelopeVersion, kPrintNameID, kServiceID, &attrib, lpKeyofTicketFormat, dwTicketLen, nullptr,
                    0);
    if (!lpKeyofTicketFormat) {
        CM_ASSERTE(lpKeyofTicketFormat);
        return;
    }
    if (!lpKey) {
        lpKey = new (std::nothrow) BYTE[dwTicketLen + 1]();
        if (!lpKey) {
            CM_ERROR_TRACE("GetTicket, no ticket: out of memory");
            return;
        }
    }
    std::memcpy(lpKey, lpKeyofTicketFormat, dwTicketLen);
    dwKeyLen = dwTicketLen;
}
