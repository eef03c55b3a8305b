// The RTSP client's message builder: turns its requests into RTSP/1.0 text
// through the message model and decodes the streaming server's responses
// through the parser, remembering the session id, CSeq, server port and
// transport kind of the last response it decoded. One builder exists per
// streaming server and ticket.
#pragma once

#include <string>

#include "toolkit/CmDef.h"

// The request buffer the RTSP client encodes into; an encoder refuses a
// request whose text and terminating zero byte would not fit.
#define RTSP_REQUEST_BUFFER_SIZE 8192

// What DESCRIBE tells the server about the client.
typedef struct tag_ClientInfoEx
{
    DWORD dwRequiredVersion;
    DWORD dwClientVersion;
    DWORD dwFeatures;
} ClientInfoEx;

class CRtspClientMessage
{
public:
    CRtspClientMessage();
    // The host of the request URL and the first aLengthOfUrl bytes of aUrl
    // (the ticket) as its path.
    CRtspClientMessage(const char* lpcHostAddr, const char* szUrl, DWORD dwLengthOfUrl);

    void SetHostAddr(const char* lpcHostAddr);
    void SetUrl(const char* lpcUrl, DWORD dwLengthOfUrl);

    // Each encoder writes the request and a zero byte into lpData (which
    // holds dwBufSize bytes) and its length, without the zero, into
    // dwDataLen. CM_OK; CM_ERROR_NULL_POINTER for a missing buffer, OPTIONS
    // URL or SETUP client address; CM_ERROR_INVALID_ARG for a SETUP that asks
    // for no transport; CM_ERROR_FAILURE for an empty text or one that does
    // not fit. Nothing is written on failure.
    CmResult EncodeOptions(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq, const char* szUrl,
                           const char* ping, const char* report, DWORD dwBufSize = RTSP_REQUEST_BUFFER_SIZE);
    CmResult EncodeDescribe(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq, ClientInfoEx& ClientInfo,
                            const char* szSdpInfo, const char* szUrl, DWORD dwBufSize = RTSP_REQUEST_BUFFER_SIZE);
    CmResult EncodeSetup(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq, DWORD uClientUdpPort,
                         const char* szClientIP, const char* szUrl, BOOL bHasTcp, DWORD uClientTcpPort,
                         DWORD dwBufSize = RTSP_REQUEST_BUFFER_SIZE);
    // SETUP without a path of its own names the stream that the last
    // session description gave a control URL for, else the presentation.
    CmResult EncodePlay(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq, const std::string& strSessionId,
                        const char* szUrl, DWORD dwBufSize = RTSP_REQUEST_BUFFER_SIZE);
    CmResult EncodePause(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq, const std::string& strSessionId,
                         DWORD dwBufSize = RTSP_REQUEST_BUFFER_SIZE);
    CmResult EncodeTeardown(char*& lpData, DWORD& dwDataLen, const DWORD& dwCseq, const std::string& strSessionId,
                            DWORD dwBufSize = RTSP_REQUEST_BUFFER_SIZE);

    // The status code of a complete response at the start of the text, else
    // 0; dwByteDecoded the bytes the parser used (also for an incomplete one).
    DWORD DecodeResponse(const void* szResponseData, DWORD dwDataLen, DWORD& dwByteDecoded);
    // The same, and the Ping value of a complete response (empty when none).
    DWORD DecodePingResponse(const void* szResponseData, DWORD dwDataLen, DWORD& dwByteDecoded, std::string& ping);

    DWORD GetServerPort() const;
    // The Session header of the last decoded response up to its ";", empty
    // when it had none or one no request may carry back.
    const std::string& GetSessionId() const;
    DWORD GetCseq() const;
    BOOL IsTransportUdp() const;

    // The request-URI form of a path: bytes that may not stand in an RFC 3986
    // path (controls, space, "%", "?", "#", the other delimiters and bytes
    // from 0x80) become "%XX"; the rest, "/" included, stays as it is.
    static std::string EscapePath(const std::string& aPath);
    // The leading decimal number of a header value (32 bits wrap), 0 when
    // it starts otherwise.
    static DWORD LeadingNumber(const std::string& aText);
    // The session id a Session header value names: the text before its
    // first ";" without blanks around it; empty when that is empty, longer
    // than 256 bytes or holds anything but visible ASCII.
    static std::string SessionIdOf(const std::string& aValue);
    // The control URL of the first media of a session description (empty
    // when it has none, or names the whole presentation with "*").
    static std::string FirstMediaControl(const std::string& aSdp);
    // Where a control URL points: an absolute "rtsp://" URL as it stands,
    // a relative one below aContentBase when that is an absolute URL, else
    // below the presentation at aHost and aPath. False (outputs untouched)
    // for a URL that a request line cannot carry.
    static bool ResolveControl(const std::string& aControl, const std::string& aContentBase,
                               const std::string& aHost, const std::string& aPath, std::string& aOutHost,
                               std::string& aOutPath);

private:
    template <class Request>
    CmResult EncodeSessionRequest(char*& lpData, DWORD& dwDataLen, DWORD dwCseq, const std::string& strSessionId,
                                  const char* szUrl, DWORD dwBufSize);
    DWORD Decode(const void* szResponseData, DWORD dwDataLen, DWORD& dwByteDecoded, std::string* pPing);

    std::string m_stHost;
    std::string m_stUrl;
    // The stream SETUP names, from the last session description.
    std::string m_strSetupHost;
    std::string m_strSetupPath;
    DWORD m_ServerPort;
    // The status code of an answer; not filled in.
    DWORD m_StatusCode;
    std::string m_strSessionId;
    DWORD m_dwCseq;
    BOOL m_bIsUdp;
};
