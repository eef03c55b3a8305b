// Conference information of a recording.
#include "player/framework/rvn_conf_info.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

// Keeps a conference's ids, lock state and four texts, each text an owned heap copy with its
// length beside it. The constructor shortens the name and groups the key, the getters copy texts
// out, and SerializeTo and SerializeFrom carry the stored forms through a stream. A null pointer
// means no text; CopyOut and WriteText test the pointer before using the length, because Cleanup
// leaves the lengths standing. Init overwrites the pointers without freeing them, so texts already
// held must go through Cleanup first.
void CConfInfo::Init()
{
    m_dwConfID = 0;
    m_dwConfNameLen = m_dwConfKeyLen = m_dwConfPassLen = m_dwUserNameLen = 0;
    m_lpszConfName = m_lpszConfKey = m_lpszConfPass = m_lpszUserName = nullptr;
    m_bConflocked = 0;
    m_dwSiteID = m_dwUserID = 0;
}

void CConfInfo::Cleanup()
{
    delete[] m_lpszConfName;
    delete[] m_lpszConfKey;
    delete[] m_lpszConfPass;
    delete[] m_lpszUserName;
    // Null pointers make a second call harmless, such as the destructor's after an explicit
    // Cleanup.
    m_lpszConfName = m_lpszConfKey = m_lpszConfPass = m_lpszUserName = nullptr;
}

// Gives an owned array of dwLen + 1 zeroed bytes, so the copy ends in a terminator even if the
// source has none. Length 0 gives an empty text, not null; null means the allocation failed.
char* CConfInfo::CopyText(const char* lpszText, uint32_t dwLen)
{
    char* copy = new (std::nothrow) char[size_t(dwLen) + 1]();
    if (copy && dwLen)
        std::memcpy(copy, lpszText, dwLen);
    return copy;
}

// With a null lpszOut this only measures; otherwise lpszOut needs room for the length plus a
// terminator. The length modulo 3 picks the layout: "12345" becomes "012 345", "123456" becomes
// "123 456 " and "1234567" becomes "123 4567 ". The trailing space counts in the length.
void CConfInfo::GroupKey(const char* lpszKey, char* lpszOut, uint32_t* pdwLen)
{
    std::string key = lpszKey ? lpszKey : "";
    std::string out;
    size_t len = key.size();
    size_t r = len % 3;
    if (r == 2) {
        out = "0" + key.substr(0, 2);
        for (size_t i = 2; i < len; i += 3)
            out += " " + key.substr(i, 3);
    } else {
        size_t i = 0;
        size_t groups = len / 3;
        for (size_t g = 0; g < groups; ++g) {
            // With one character over, the last group takes four.
            size_t take = (r == 1 && g + 1 == groups) ? 4 : 3;
            out += key.substr(i, take) + " ";
            i += take;
        }
        // A lone character forms no group in the loop above, so it is added here.
        if (r == 1 && groups == 0)
            out = key + " ";
    }
    if (lpszOut)
        std::memcpy(lpszOut, out.c_str(), out.size() + 1);
    *pdwLen = uint32_t(out.size());
}

namespace {

// True when the name ends in a dot and decimal digits of the value aNumber
// (leading zeros allowed).
bool EndsInNumber(const std::string& strName, uint32_t aNumber)
{
    const size_t dot = strName.rfind('.');
    if (dot == std::string::npos || dot + 1 == strName.size())
        return false;
    uint64_t value = 0;
    for (size_t i = dot + 1; i < strName.size(); ++i) {
        const char c = strName[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint64_t(c - '0');
        // Testing after each digit keeps value within 32 bits before the next multiplication, so a
        // long run of digits cannot wrap round to a match.
        if (value > UINT32_MAX)
            return false;
    }
    return value == aNumber;
}

}  // namespace

CConfInfo::CConfInfo(uint32_t dwConfID, const char* lpszName, const char* lpszKey, const char* lpszPass,
                     uint8_t bLocked, uint32_t dwSiteID, uint32_t dwUserID, const char* lpszUserName)
{
    Init();
    m_dwConfID = dwConfID;
    m_bConflocked = bLocked;
    m_dwSiteID = dwSiteID;
    m_dwUserID = dwUserID;

    if (lpszName) {
        std::string name = lpszName;
        // With id 42, "Weekly.0042" becomes "Weekly", while "Weekly.43" stays whole. The size
        // limit below applies to the shortened name.
        if (EndsInNumber(name, dwConfID))
            name.resize(name.rfind('.'));
        if (name.size() <= RVN_CONF_MAX_TEXT) {
            m_lpszConfName = CopyText(name.c_str(), uint32_t(name.size()));
            if (!m_lpszConfName)
                return;
            m_dwConfNameLen = uint32_t(name.size());
        }
    }
    if (lpszKey) {
        uint32_t len = 0;
        // The first call only measures, since grouping lengthens the key and the limit applies to
        // the grouped text.
        GroupKey(lpszKey, nullptr, &len);
        if (len <= RVN_CONF_MAX_TEXT) {
            m_lpszConfKey = new (std::nothrow) char[size_t(len) + 1]();
            if (!m_lpszConfKey)
                return;
            GroupKey(lpszKey, m_lpszConfKey, &len);
            m_dwConfKeyLen = len;
        }
    }
    if (lpszPass && std::strlen(lpszPass) <= RVN_CONF_MAX_TEXT) {
        m_dwConfPassLen = uint32_t(std::strlen(lpszPass));
        m_lpszConfPass = CopyText(lpszPass, m_dwConfPassLen);
        if (!m_lpszConfPass) {
            m_dwConfPassLen = 0;
            return;
        }
    }
    SetHostName(lpszUserName);
}

namespace {

bool CopyOut(const char* text, uint32_t len, uint32_t room, char* out)
{
    // An empty text that is present succeeds, unlike a missing one. A caller who wants a
    // terminator passes the length plus one as room.
    if (!out || !text || len > room)
        return false;
    std::memcpy(out, text, len);
    if (len < room)
        out[len] = 0;
    return true;
}

}  // namespace

bool CConfInfo::GetConfKey(uint32_t dwRoom, char* lpszOut) const
{
    return CopyOut(m_lpszConfKey, m_dwConfKeyLen, dwRoom, lpszOut);
}

bool CConfInfo::GetConfName(uint32_t dwRoom, char* lpszOut) const
{
    return CopyOut(m_lpszConfName, m_dwConfNameLen, dwRoom, lpszOut);
}

bool CConfInfo::GetConfPass(uint32_t dwRoom, char* lpszOut) const
{
    return CopyOut(m_lpszConfPass, m_dwConfPassLen, dwRoom, lpszOut);
}

bool CConfInfo::GetHostName(uint32_t dwRoom, char* lpszOut) const
{
    return CopyOut(m_lpszUserName, m_dwUserNameLen, dwRoom, lpszOut);
}

// A null name keeps the current one, but a name over the limit clears it. The length is set only
// once the copy exists.
void CConfInfo::SetHostName(const char* lpszName)
{
    if (!lpszName)
        return;
    delete[] m_lpszUserName;
    m_lpszUserName = nullptr;
    m_dwUserNameLen = 0;
    size_t len = std::strlen(lpszName);
    if (len > RVN_CONF_MAX_TEXT)
        return;
    m_lpszUserName = CopyText(lpszName, uint32_t(len));
    if (m_lpszUserName)
        m_dwUserNameLen = uint32_t(len);
}

namespace {

// A length and its bytes; a text freed by Cleanup is written as empty.
void WriteText(TRVDataStream& s, const char* text, uint32_t len)
{
    uint32_t n = text ? len : 0;
    s << n;
    s.Write8(text, n);
}

// A length bounded by the bytes left, and the text zero-filled with a
// spare byte.
bool ReadText(TRVDataStream& s, std::string& text)
{
    uint32_t len = 0;
    s >> len;
    // Checking against the bytes left before the assign keeps a corrupt length from causing a huge
    // allocation.
    if (!s.IsOk() || len > s.GetRemaining())
        return false;
    text.assign(len, '\0');
    s.Read8(&text[0], len);
    return s.IsOk() != 0;
}

}  // namespace

bool CConfInfo::SerializeTo(TRVDataStream& stream) const
{
    if (!stream.IsOk())
        return false;
    // The order and widths here must match SerializeFrom, which has no tags to find fields by.
    stream << m_dwConfID;
    WriteText(stream, m_lpszConfName, m_dwConfNameLen);
    WriteText(stream, m_lpszConfKey, m_dwConfKeyLen);
    WriteText(stream, m_lpszConfPass, m_dwConfPassLen);
    stream << m_bConflocked << m_dwSiteID << m_dwUserID;
    WriteText(stream, m_lpszUserName, m_dwUserNameLen);
    return stream.IsOk();
}

bool CConfInfo::SerializeFrom(TRVDataStream& stream)
{
    if (!stream.IsOk())
        return false;
    // Everything is read into locals first, so a short record leaves the object as it was.
    uint32_t id = 0, site = 0, user = 0;
    uint8_t locked = 0;
    std::string name, key, pass, userName;
    stream >> id;
    if (!ReadText(stream, name) || !ReadText(stream, key) || !ReadText(stream, pass))
        return false;
    stream >> locked >> site >> user;
    // The stream check inside ReadText also covers the lock state and the two ids read just
    // before.
    if (!ReadText(stream, userName))
        return false;
    char* texts[4] = {CopyText(name.data(), uint32_t(name.size())), CopyText(key.data(), uint32_t(key.size())),
                      CopyText(pass.data(), uint32_t(pass.size())),
                      CopyText(userName.data(), uint32_t(userName.size()))};
    // All four copies must exist before the old texts are freed. Deleting the null entries is
    // harmless.
    if (!texts[0] || !texts[1] || !texts[2] || !texts[3]) {
        for (char* t : texts)
            delete[] t;
        return false;
    }
    Cleanup();
    m_dwConfID = id;
    // Texts are stored as read, because they were shortened and grouped before being written.
    // Grouping "123 456 " again would give "012 3 4 56 ".
    m_lpszConfName = texts[0];
    m_dwConfNameLen = uint32_t(name.size());
    m_lpszConfKey = texts[1];
    m_dwConfKeyLen = uint32_t(key.size());
    m_lpszConfPass = texts[2];
    m_dwConfPassLen = uint32_t(pass.size());
    m_bConflocked = locked;
    m_dwSiteID = site;
    m_dwUserID = user;
    m_lpszUserName = texts[3];
    m_dwUserNameLen = uint32_t(userName.size());
    return true;
}
