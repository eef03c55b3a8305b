// The host's additional launch parameters.
#include "player/framework/rvn_addition_params.h"

#include <cstring>
#include <new>

namespace {

// Holds five heap texts, each beside its byte length, and a browser type number, and moves them to
// and from a stream. SetText and ReadText change pointer and length together: null and 0, or a
// zero-terminated copy and its size without the terminator. The stream carries no field names, so
// SerializeTo and SerializeFrom must go through the fields in the same order.
void SetText(char*& text, uint32_t& len, const char* value)
{
    // The old text is freed before value is read, so value must not point into it.
    delete[] text;
    text = nullptr;
    len = 0;
    size_t n = value ? std::strlen(value) : 0;
    // The length has to fit 32 bits with its terminator counted in.
    if (!n || n > UINT32_MAX - 1)
        return;
    text = new (std::nothrow) char[n + 1];
    if (!text)
        return;
    std::memcpy(text, value, n + 1);
    len = uint32_t(n);
}

void WriteText(TRVDataStream& s, const char* text, uint32_t len)
{
    s << len;
    if (text && len)
        s.Write8(text, len);
}

bool ReadText(TRVDataStream& s, char*& text, uint32_t& len)
{
    uint32_t n = 0;
    s >> n;
    delete[] text;
    text = nullptr;
    len = 0;
    // Tested before allocating: a length of 1000 with 20 bytes left fails here, the field already
    // emptied.
    if (!s.IsOk() || n > s.GetRemaining())
        return false;
    if (!n)
        return true;
    // No terminator comes from the stream; the zeroed extra byte supplies it, so 3 bytes are read
    // into a buffer of 4.
    text = new (std::nothrow) char[size_t(n) + 1]();
    if (!text)
        return false;
    s.Read8(text, n);
    len = n;
    return s.IsOk() != 0;
}

}  // namespace

CRVNAdditionParams::~CRVNAdditionParams()
{
    delete[] m_lpszPlaybackURL1;
    delete[] m_lpszPlaybackURL2;
    delete[] m_lpszHomePageURL;
    delete[] m_lpszClientBuildVersion;
    delete[] m_lpszBrowserExec;
}

void CRVNAdditionParams::SetPlaybackURLs(const char* lpszUrl1, const char* lpszUrl2)
{
    SetText(m_lpszPlaybackURL1, m_dwPlaybackURL1Len, lpszUrl1);
    SetText(m_lpszPlaybackURL2, m_dwPlaybackURL2Len, lpszUrl2);
}

void CRVNAdditionParams::SetHomePageURLs(const char* lpszUrl)
{
    SetText(m_lpszHomePageURL, m_dwHomePageURLLen, lpszUrl);
}

void CRVNAdditionParams::SetClientBuildVersion(const char* lpszVersion)
{
    SetText(m_lpszClientBuildVersion, m_dwClientBuildVersion, lpszVersion);
}

void CRVNAdditionParams::SetBrowserExec(const char* lpszExec)
{
    SetText(m_lpszBrowserExec, m_dwBrowserExecLen, lpszExec);
}

int CRVNAdditionParams::GetURLs(TRVString& url1, TRVString& url2, TRVString& homePage) const
{
    url1 = m_lpszPlaybackURL1;
    url2 = m_lpszPlaybackURL2;
    homePage = m_lpszHomePageURL;
    return 1;
}

int CRVNAdditionParams::GetClientBuildVersion(TRVString& version) const
{
    version = m_lpszClientBuildVersion;
    return 1;
}

int CRVNAdditionParams::SerializeTo(TRVDataStream& stream) const
{
    WriteText(stream, m_lpszPlaybackURL1, m_dwPlaybackURL1Len);
    WriteText(stream, m_lpszPlaybackURL2, m_dwPlaybackURL2Len);
    WriteText(stream, m_lpszHomePageURL, m_dwHomePageURLLen);
    stream << m_dwBrowserType;
    WriteText(stream, m_lpszBrowserExec, m_dwBrowserExecLen);
    WriteText(stream, m_lpszClientBuildVersion, m_dwClientBuildVersion);
    return 1;
}

int CRVNAdditionParams::SerializeFrom(TRVDataStream& stream)
{
    // Stops at the first text that fails; the fields after it keep the values they had before the
    // call.
    if (!ReadText(stream, m_lpszPlaybackURL1, m_dwPlaybackURL1Len) ||
        !ReadText(stream, m_lpszPlaybackURL2, m_dwPlaybackURL2Len) ||
        !ReadText(stream, m_lpszHomePageURL, m_dwHomePageURLLen))
        return 0;
    stream >> m_dwBrowserType;
    if (!ReadText(stream, m_lpszBrowserExec, m_dwBrowserExecLen) ||
        !ReadText(stream, m_lpszClientBuildVersion, m_dwClientBuildVersion))
        return 0;
    return 1;
}
