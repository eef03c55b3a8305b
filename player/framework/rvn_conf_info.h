// Conference information of a recording (init-data blob 5003).
#pragma once

#include <cstdint>

#include "platform/trvbase/TRVStream.h"

constexpr uint32_t RVN_CONF_MAX_TEXT = 4096;

class CConfInfo {
public:
    CConfInfo() { Init(); }
    // The name loses a trailing "." and the conference id; the key is
    // grouped by three for display. Texts over 4096 characters stay empty.
    CConfInfo(uint32_t dwConfID, const char* lpszName, const char* lpszKey, const char* lpszPass, uint8_t bLocked,
              uint32_t dwSiteID, uint32_t dwUserID, const char* lpszUserName);
    virtual ~CConfInfo() { Cleanup(); }
    CConfInfo(const CConfInfo&) = delete;
    CConfInfo& operator=(const CConfInfo&) = delete;

    void Init();
    // Frees the texts; the lengths stay.
    void Cleanup();

    uint32_t GetConfID() const { return m_dwConfID; }
    uint32_t GetConfKeyLen() const { return m_dwConfKeyLen; }
    uint32_t GetConfNameLen() const { return m_dwConfNameLen; }
    uint32_t GetHostNameLen() const { return m_dwUserNameLen; }
    uint8_t IsLocked() const { return m_bConflocked; }
    uint32_t GetSiteID() const { return m_dwSiteID; }
    uint32_t GetUserID() const { return m_dwUserID; }
    // False when the text is longer than dwRoom, out is null or there is no
    // text; the terminator is copied only when the text is shorter than room.
    bool GetConfKey(uint32_t dwRoom, char* lpszOut) const;
    bool GetConfName(uint32_t dwRoom, char* lpszOut) const;
    bool GetConfPass(uint32_t dwRoom, char* lpszOut) const;
    bool GetHostName(uint32_t dwRoom, char* lpszOut) const;
    void SetHostName(const char* lpszName);

    bool SerializeTo(TRVDataStream& stream) const;
    // False for a stream that is not ready or bytes that are not a whole
    // record; the object is unchanged then.
    bool SerializeFrom(TRVDataStream& stream);

    // The display grouping of a meeting key.
    static void GroupKey(const char* lpszKey, char* lpszOut, uint32_t* pdwLen);

private:
    static char* CopyText(const char* lpszText, uint32_t dwLen);

    uint32_t m_dwConfID;
    uint32_t m_dwConfNameLen;
    char* m_lpszConfName;
    uint32_t m_dwConfKeyLen;
    char* m_lpszConfKey;
    uint32_t m_dwConfPassLen;
    char* m_lpszConfPass;
    uint8_t m_bConflocked;
    uint32_t m_dwSiteID;
    uint32_t m_dwUserID;
    uint32_t m_dwUserNameLen;
    char* m_lpszUserName;
};
