// The host's additional launch parameters (playback and home-page links,
// browser type and program, client build version) and their serialised form.
#pragma once

#include <cstdint>

#include "platform/trvbase/TRVStream.h"
#include "platform/trvbase/TRVString.h"

class CRVNAdditionParams {
public:
    CRVNAdditionParams() = default;
    virtual ~CRVNAdditionParams();
    CRVNAdditionParams(const CRVNAdditionParams&) = delete;
    CRVNAdditionParams& operator=(const CRVNAdditionParams&) = delete;

    // Each replaces its copy; a null or empty text leaves the field empty.
    void SetPlaybackURLs(const char* lpszUrl1, const char* lpszUrl2);
    void SetHomePageURLs(const char* lpszUrl);
    void SetClientBuildVersion(const char* lpszVersion);
    void SetBrowserExec(const char* lpszExec);
    void SetBrowserType(uint32_t dwType) { m_dwBrowserType = dwType; }
    uint32_t GetBrowserType() const { return m_dwBrowserType; }
    const char* GetBrowserExec() const { return m_lpszBrowserExec; }
    int GetURLs(TRVString& url1, TRVString& url2, TRVString& homePage) const;
    int GetClientBuildVersion(TRVString& version) const;

    // Each text as a 32-bit length and its bytes: playback link 1 and 2, the
    // home page link, the browser type, the browser program, the version.
    int SerializeTo(TRVDataStream& stream) const;
    // 0, with the fields read so far kept, when a length runs past the bytes
    // left or no buffer can be had.
    int SerializeFrom(TRVDataStream& stream);

private:
    char* m_lpszPlaybackURL1 = nullptr;
    char* m_lpszPlaybackURL2 = nullptr;
    char* m_lpszHomePageURL = nullptr;
    uint32_t m_dwPlaybackURL1Len = 0;
    uint32_t m_dwPlaybackURL2Len = 0;
    uint32_t m_dwHomePageURLLen = 0;
    uint32_t m_dwBrowserType = 0;
    char* m_lpszClientBuildVersion = nullptr;
    uint32_t m_dwClientBuildVersion = 0;
    char* m_lpszBrowserExec = nullptr;
    uint32_t m_dwBrowserExecLen = 0;
};
