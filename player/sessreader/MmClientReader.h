// The session data reader: decodes one recorded client-session PDU at a time
// and hands its payloads or command to the sink, deciphering flagged
// payloads with the library's one media cipher.
#pragma once

#include "crypto/NewMultMediaEncrypt.h"
#include "player/sessreader/MmSessionReader.h"
#include "toolkit/CmDef.h"

class CCmString;

class CMmClientReader : public IMmSessionReader {
public:
    CMmClientReader() = default;
    CMmClientReader(const CMmClientReader&) = delete;
    CMmClientReader& operator=(const CMmClientReader&) = delete;
    ~CMmClientReader() override = default;

    int32_t Initlize(IMmSessionReaderSink* pSink) override;
    int32_t HandleMmSessionData(uint32_t dwSession, uint8_t* lpData, uint32_t dwLen) override;

    // The cipher every reader of this library deciphers with.
    static CNewMultMediaEncrypt& Cipher();

private:
    // Hands the payload on, deciphered past its clear bytes when flagged;
    // false when it does not decipher.
    bool Deliver(uint32_t dwSession, const CCmString& data, DWORD dwLen, bool bEnciphered, DWORD dwClear);
    template <typename Pdu>
    int32_t HandleCombined(uint32_t dwSession, Pdu& pdu, BYTE cCount, bool bEnciphered);

    IMmSessionReaderSink* m_pSink = nullptr;

    // The library's one cipher, shared by every reader.
    static CNewMultMediaEncrypt s_MmEncryHandle;
};
