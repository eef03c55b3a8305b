// The head of an HTTP message: an ordered array of headers keyed by atoms
// with the merge rules for repeated headers, and the request and response
// heads built on it. Also the bounds every reader of HTTP bytes keeps.
#pragma once

#include <cstdint>
#include <vector>

#include "session/http/CmHttpAtom.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmString.h"

// What a peer can make the HTTP readers hold; going beyond any of these is a
// failure of the message, never a larger buffer.
constexpr DWORD CM_HTTP_MAX_LINE = 8 * 1024;               // one head or trailer line
constexpr DWORD CM_HTTP_MAX_HEAD = 64 * 1024;              // a whole head, or a whole trailer
constexpr DWORD CM_HTTP_MAX_HEADER_LINES = 256;            // header lines of one head or trailer
constexpr DWORD CM_HTTP_MAX_CHUNK_SIZE_LINE = 1024;        // a chunk-size line with its extensions
constexpr DWORD CM_HTTP_MAX_CHUNK = 64 * 1024 * 1024;      // the size one chunk-size line may announce
// A body the client channel collects in memory unless its user sets another
// bound: the answers its users read (the meeting controller's address, an
// SSM answer of a line or two, a proxy's 407 page of a few KiB) are all far
// smaller, and a peer that sends without end is stopped at this, not after
// tens of MiB per channel.
constexpr DWORD CM_HTTP_MAX_BODY = 1024 * 1024;

enum CCmHttpVersion
{
    HttpVersion_Unknow = 0,
    HttpVersion_0_9 = 9,
    HttpVersion_1_0 = 10,
    HttpVersion_1_1 = 11
};

class CCmHttpHeaderArray
{
public:
    struct CEntry
    {
        CCmHttpAtom m_atomHeader;
        CCmString m_strValue;
    };

    static const char* const s_szHttpHeaderNewLine;

    CCmHttpHeaderArray();
    virtual ~CCmHttpHeaderArray();

    BOOL PeekHeader(const CCmHttpAtom& aHeader);
    // FALSE, with aValue untouched, when there is no such header.
    BOOL GetHeader(const CCmHttpAtom& aHeader, CCmString& aValue);
    // An empty value removes the header unless aMerge is TRUE; a repeated
    // header is merged when aMerge is TRUE and the header allows it, else
    // replaced in place. Always TRUE.
    BOOL SetHeader(const CCmHttpAtom& aHeader, const CCmString& aValue, BOOL aMerge);
    BOOL CanAppendToHeader(const CCmHttpAtom& aHeader);
    BOOL HaveAllHeaders() const { return m_bHaveAllHeaders; }

    // One received line without its line end. FALSE for an empty line before
    // the first line, a first line the head cannot parse, or one header line
    // more than CM_HTTP_MAX_HEADER_LINES.
    BOOL ParseLine(const CCmString& aLine);
    // A line without a usable separator is skipped (TRUE); FALSE only when
    // the array has taken CM_HTTP_MAX_HEADER_LINES lines already.
    BOOL ParseHeaderLine(const char* aLine, CCmHttpAtom* aAtom, CCmString* aValue);

    // The Content-Length value as atoi reads it (white space, one sign, the
    // leading digits; none read as 0), or -1 when the header is absent or
    // its value is outside -2^31 to 2^31 - 1.
    int32_t GetContentLength();
    // CM_OK with the value read as above, a negative one wrapped to 32 bits
    // (-1 gives 0xFFFFFFFF); CM_ERROR_NOT_FOUND when absent;
    // CM_ERROR_FAILURE when the value is below -2^31 or above 2^32 - 1, and
    // when the parsed head had two that disagree (a message framed two ways
    // cannot be read safely).
    CmResult GetContentLengthChecked(DWORD& aLength);

    // Appends "name: value\r\n" per entry, in array order.
    void Flatten(CCmString& aFlattened);
    void LookupEntry(const CCmHttpAtom& aHeader, CEntry*& aEntry);

    virtual BOOL Clear();
    virtual BOOL ParseFirstLine_t(const char* aLine);

protected:
    BOOL m_bHaveAllHeaders;
    BOOL m_bHaveFirstLine;
    std::vector<CEntry> m_Headers;
    DWORD m_dwHeaderLines;
    // A parsed Content-Length line disagreed with an earlier one.
    BOOL m_bContentLengthConflict;
};

class CCmHttpRequestHead : public CCmHttpHeaderArray
{
public:
    CCmHttpRequestHead();
    ~CCmHttpRequestHead() override;

    // Only the ten method atoms of the atom list; FALSE leaves the method.
    BOOL SetMethod(const CCmHttpAtom& aAtom);
    CCmHttpAtom GetMethod() const { return m_atMethod; }
    void SetVersion(CCmHttpVersion aVersion) { m_nVersion = aVersion; }
    CCmHttpVersion GetVersion() const { return m_nVersion; }
    void SetRequestURI(const CCmString& aURI) { m_strRequestURI = aURI; }
    CCmString GetRequestURI() const { return m_strRequestURI; }

    // The request line and the header lines, without the empty line.
    CCmString Flatten();
    BOOL Clear() override;
    BOOL IsPersistent();
    DWORD GetLengthWithoutContentLength() const { return 0; }
    BOOL ParseFirstLine_t(const char* aLine) override;

private:
    CCmHttpAtom m_atMethod;
    CCmHttpVersion m_nVersion;
    CCmString m_strRequestURI;
};

class CCmHttpResponseHead : public CCmHttpHeaderArray
{
public:
    CCmHttpResponseHead();
    ~CCmHttpResponseHead() override;

    int32_t GetStatus() const { return m_nStatus; }
    CCmString GetStatusText() const { return m_strStatusText; }
    CCmHttpVersion GetVersion() const { return m_nVersion; }

    // 0 for the statuses that never have a body (204, 205, 304).
    int32_t GetContentLength();
    CmResult GetContentLengthChecked(DWORD& aLength);

    // The status line and the header lines, without the empty line.
    CCmString Flatten();
    BOOL Clear() override;
    BOOL IsPersistent();
    // The mark of a body that runs until the connection closes.
    DWORD GetLengthWithoutContentLength() const { return 0xFFFFFFFF; }
    BOOL ParseFirstLine_t(const char* aLine) override;
    // The statuses that never have a body: 204, 205 and 304.
    BOOL HasNoBody() const;

private:

    CCmHttpVersion m_nVersion;
    int32_t m_nStatus;
    CCmString m_strStatusText;
};
