// The framework's description of the recording to open: an owned deep copy
// of a tagRVNPSESessionInfo, and its serialised form.
#pragma once

#include <cstdint>

#include "platform/trvbase/TRVStream.h"
#include "player/framework/rvn_pfw_interface.h"

class CRVNSourceInfo {
public:
    // Local, not ready, a zero-filled address buffer.
    CRVNSourceInfo();
    // A local source with a non-empty path of at most 1024 characters keeps
    // it and is ready; anything else keeps nothing.
    CRVNSourceInfo(RVNBOOL bLocal, const char* lpszPath);
    // With a non-empty address, a deep copy under the limits; a local source
    // keeps only the path and the port.
    CRVNSourceInfo(RVNBOOL bLocal, const tagRVNPSESessionInfo& info);
    CRVNSourceInfo(RVNBOOL bLocal, const char* lpszAddr, uint16_t wPort, uint8_t cEncryptType,
                   uint32_t dwTicketLen, const uint8_t* lpTicket, uint32_t dwRandomLen, const uint8_t* lpRandom,
                   uint32_t dwSiteID, uint32_t dwRecordID, uint32_t dwOptionLen, const uint8_t* lpOption);
    // Copies take the other's session info when it is ready; their ready
    // flag stays clear and their local flag is their own.
    CRVNSourceInfo(const CRVNSourceInfo& other);
    CRVNSourceInfo& operator=(const CRVNSourceInfo& other);
    virtual ~CRVNSourceInfo();

    void CopyFrom(const CRVNSourceInfo& other);
    RVNBOOL IsLocal() const { return m_bLocal; }
    RVNBOOL IsReady() const { return m_bReady; }
    tagRVNPSESessionInfo& GetSessionInfo() { return m_SessionInfo; }
    const tagRVNPSESessionInfo& GetSessionInfo() const { return m_SessionInfo; }

    bool SerializeTo(TRVDataStream& stream) const;
    // Reads a whole record or nothing: lengths at or over the limits, or
    // beyond the bytes left, fail and leave the object unchanged.
    bool SerializeFrom(TRVDataStream& stream);

    friend bool operator==(const CRVNSourceInfo& a, const CRVNSourceInfo& b);

private:
    void Reset();
    void Free();
    bool SetAddress(const char* lpszAddr);
    void CopyRemote(const tagRVNPSESessionInfo& info);

    tagRVNPSESessionInfo m_SessionInfo;
    RVNBOOL m_bReady = 0;
    RVNBOOL m_bLocal = 1;
};
