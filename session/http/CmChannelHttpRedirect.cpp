// The client channel following a redirection, and the path resolution it uses.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "session/http/CmChannelHttpClient.h"
#include "toolkit/CmTrace.h"

namespace {

// A channel follows at most this many redirections in its life.
const DWORD kMaxRedirections = 9;

// The casts are needed because isspace is undefined for negative char values. Text made only of
// spaces becomes empty, as the second loop stops at begin.
void TrimSpace(CCmString& aText)
{
    size_t begin = 0;
    while (begin < aText.size() && isspace(static_cast<unsigned char>(aText[begin])))
        ++begin;
    size_t end = aText.size();
    while (end > begin && isspace(static_cast<unsigned char>(aText[end - 1])))
        --end;
    aText = aText.substr(begin, end - begin);
}

bool HasPrefixNoCase(const CCmString& aText, const char* aPrefix)
{
    // A text shorter than the prefix cannot match, because its terminator differs from the prefix
    // character at that place.
    return strncasecmp(aText.c_str(), aPrefix, strlen(aPrefix)) == 0;
}

} // namespace

// Joins a directory and a path and resolves "." and "..": base "/a/b" with input "../c" becomes
// "/a/b/../c" and then "/a/c". Returns the address of OutPutPath, or null with OutPutPath empty
// when there is no input or ".." climbs above the top.
CCmString* ParsePath(const char* pBasePath, const char* pInputPath, CCmString& OutPutPath)
{
    CM_INFO_TRACE("ParsePath base path = " << CmHttpUrlForTrace(pBasePath ? pBasePath : "")
                  << " input path = " << CmHttpUrlForTrace(pInputPath ? pInputPath : ""));
    OutPutPath.clear();
    if (!pInputPath)
        return nullptr;
    CCmString text;
    // An input that starts with a slash ignores the base. An empty base still gets its slash, so
    // "x" from the root directory becomes "/x".
    if (pInputPath[0] != '/') {
        text = pBasePath ? pBasePath : "";
        TrimSpace(text);
        if (text != "/" && text != "\\")
            text += "/";
    }
    text += pInputPath;
    TrimSpace(text);
    // Done before splitting, so that "..\\" is recognised as a parent step too.
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }

    const bool absolute = !text.empty() && text[0] == '/';
    std::vector<CCmString> segments;
    size_t pos = absolute ? 1 : 0;
    // With "/" alone, pos equals the size and the loop still runs once, adding one empty segment;
    // the result is "/".
    bool more = pos <= text.size();
    while (more) {
        size_t end = text.find('/', pos);
        more = end != CCmString::npos;
        if (!more)
            end = text.size();
        const CCmString segment = text.substr(pos, end - pos);
        pos = end + 1;
        if (segment == ".") {
            // A final "." leaves an empty segment, which keeps the trailing slash: "/a/." becomes
            // "/a/".
            if (!more)
                segments.push_back(CCmString());
            continue;
        }
        if (segment == "..") {
            // Nothing is left to remove, as in "/../x", so the path is refused instead of being
            // cut off at the root.
            if (segments.empty()) {
                CM_ERROR_TRACE("ParsePath can not access path");
                return nullptr;
            }
            segments.pop_back();
            continue;
        }
        // Empty segments are kept, so "/a//b" and "/a/" come out unchanged.
        segments.push_back(segment);
    }
    if (absolute)
        OutPutPath = "/";
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0)
            OutPutPath += "/";
        OutPutPath += segments[i];
    }
    CM_INFO_TRACE("ParsePath get bind path = " << CmHttpUrlForTrace(OutPutPath));
    return &OutPutPath;
}

// Works out the new URL from the Location header, then reconnects to it. Every check comes before
// DropConnection_i, so a refusal leaves the connection and m_pUrl as they were. aStatus serves
// only the traces.
CmResult CCmChannelHttpClient::ProcessRedirection_i(int32_t aStatus)
{
    CCmString location;
    if (!m_ResponseHeader.GetHeader(CCmHttpAtomList::Location, location) || location.empty()) {
        CM_ERROR_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i, no Location. aStatus=" << aStatus);
        return CM_ERROR_FAILURE;
    }
    // Counted before the comparison: the ninth redirection is followed and the tenth fails. One
    // that is refused further down has used up its count as well.
    if (++m_dwRedirectionCount > kMaxRedirections) {
        CM_ERROR_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i, redirection limit reached. aStatus="
                            << aStatus << " strLocation" << CmHttpUrlForTrace(location));
        return CM_ERROR_FAILURE;
    }
    TrimSpace(location);
    // A header holding only spaces passes the first check and becomes empty only after trimming;
    // location[0] below relies on this test.
    if (location.empty()) {
        CM_ERROR_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i, strLocation is empty" << location);
        return CM_ERROR_FAILURE;
    }

    const CCmString currentScheme = m_pUrl.Get() ? m_pUrl->GetScheme() : CCmString();
    CCmString newText;
    // A complete URL is used as it stands, without path resolution or escaping of spaces.
    if (HasPrefixNoCase(location, "http://") || HasPrefixNoCase(location, "https://") ||
        HasPrefixNoCase(location, "file://")) {
        newText = location;
    } else {
        CM_INFO_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i,  location = "
                           << CmHttpUrlForTrace(location) << " have not host info, will append it");
        CCmString text = (currentScheme.empty() ? CCmString(CCmHttpUrl::s_pszSchemeHttp) : currentScheme) + "://";
        CCmString path = location;
        // A colon without a leading slash is read as a host with its port: "host:8080/a" splits
        // into "host:8080" and "/a". Without any slash there is no path to split off and the
        // redirection fails.
        if (location[0] != '/' && location.find(':') != CCmString::npos) {
            const size_t slash = location.find('/');
            if (slash == CCmString::npos) {
                CM_ERROR_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i, invalid location location = "
                                    << CmHttpUrlForTrace(location) << " have not host info, will append it");
                return CM_ERROR_FAILURE;
            }
            text += location.substr(0, slash);
            path = location.substr(slash);
        } else {
            if (!m_pUrl.Get()) {
                CM_ERROR_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i can not get host info");
                return CM_ERROR_FAILURE;
            }
            char port[64] = {0};
            if (xtoa_trv<unsigned short>(m_pUrl->GetPort(), port, static_cast<int>(sizeof(port))) != 0) {
                CM_ERROR_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i get port failed, port = "
                                    << m_pUrl->GetPort());
                return CM_ERROR_FAILURE;
            }
            // The current host is kept and its port always written out, so a redirection stays on
            // a non-default port.
            text += m_pUrl->GetHostName() + ":" + port;
        }

        // The directory of the current request, its query left out.
        CCmString uri = m_RequestHeader.GetRequestURI();
        // Through a proxy the request URI is an absolute URL, which does not start with a slash;
        // the directory then comes from m_pUrl.
        if ((uri.empty() || uri[0] != '/') && m_pUrl.Get())
            uri = m_pUrl->GetPath();
        // Cut before searching for the last slash, since a query may contain slashes: "/a/b?x=/c"
        // must give the directory "/a".
        uri = uri.substr(0, uri.find('?'));
        const size_t lastSlash = uri.rfind('/');
        if (lastSlash == CCmString::npos) {
            CM_ERROR_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i, redirect url is invalid, url = "
                                << CmHttpUrlForTrace(uri));
            return CM_ERROR_FAILURE;
        }
        CM_INFO_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i, redirect location path = "
                           << CmHttpUrlForTrace(uri));
        // The new query is set aside so ParsePath does not rewrite dots or backslashes in it. From
        // "/a/b", the location "../c?y=/d" resolves as "/a/../c" to "/c", and "?y=/d" is added
        // back.
        const size_t query = path.find('?');
        const CCmString queryText = query == CCmString::npos ? CCmString() : path.substr(query);
        path = path.substr(0, query);
        CCmString resolved;
        if (!ParsePath(uri.substr(0, lastSlash).c_str(), path.c_str(), resolved)) {
            CM_ERROR_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i can not bind path failed");
            return CM_ERROR_FAILURE;
        }
        text += resolved + queryText;
        // Only spaces are escaped; the other characters pass through unchanged.
        for (char c : text) {
            if (c == ' ')
                newText += "%20";
            else
                newText += c;
        }
        CM_INFO_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i new location = " << CmHttpUrlForTrace(newText));
    }

    CCmComAutoPtr<CCmHttpUrl> pNewUrl(new CCmHttpUrl);
    if (!pNewUrl->Init(newText)) {
        CM_ERROR_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i, wrong strLocation = "
                            << CmHttpUrlForTrace(newText) << " aStatus=" << aStatus);
        return CM_ERROR_FAILURE;
    }
    // Compares the scheme in use with the parsed one: https to http or file is refused, while http
    // to https goes on.
    if (currentScheme == CCmHttpUrl::s_pszSchemeHttps && pNewUrl->GetScheme() != CCmHttpUrl::s_pszSchemeHttps) {
        // What went encrypted never continues in the clear.
        CM_ERROR_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i, refused from https to "
                            << CmHttpUrlForTrace(newText) << " aStatus=" << aStatus);
        return CM_ERROR_FAILURE;
    }

    // The first step that changes the channel. The old connection belongs to the old URL, so it
    // goes before m_pUrl is replaced.
    DropConnection_i();
    if (pNewUrl->GetHostName().empty())
        CM_WARNING_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i url host is empty");
    m_pUrl = pNewUrl.Get();
    // Must follow the new m_pUrl, from which the request line and Host are set again. The method
    // itself is kept, so a POST is repeated as a POST whatever the status was.
    SetRequestMethod_i(m_RequestHeader.GetMethod());
    CM_INFO_TRACE_THIS("CCmChannelHttpClient::ProcessRedirection_i, strLocation" << CmHttpUrlForTrace(location)
                       << " aStatus=" << aStatus);
    // The plain open: a derived channel keeps the proxy it goes through.
    return CCmChannelHttpClient::AsyncOpen(m_pChannelSink);
}
