// Reader of a recorded session's index file (.idx): the whole file in
// memory, and the search for the session's key description.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/convert/EncryptInfo.h"
#include "tools/converter/RecordBytes.h"
#include "toolkit/CmDef.h"

// Session types of the recording files.
enum
{
    RVN_SESSION_CAMERA = 16,
    RVN_SESSION_SVS = 17,
    RVN_SESSION_VOIP_FILES = 18,  // apart from the converter's session kinds
    RVN_SESSION_RL = 19,
};

// An index record begins with a 19-byte head: length, data offset, flag,
// timestamp, payload size (little-endian) and a type byte whose high nibble
// is the record version and whose low nibble is the event number less 16.
// Camera indexes carry their key in events 18 and 20, shared-screen indexes
// in 17 and 21 behind a skipped block; events 20 and 21 add an IV.
class RawIndexReader
{
public:
    RawIndexReader(const char* path, BYTE sessionType);

    // Loads the file whole: 0, or 1 when it cannot be opened or read or is
    // not a regular file.
    int init();
    // A new copy of everything after the 72-byte header.
    bool getIndexData(std::unique_ptr<BYTE[]>& data, DWORD& length) const;
    // The first key description that decodes and initialises a media payload
    // cipher, with bEncryption 0 when the session is not encrypted; null when
    // there is none. Valid while the reader lives.
    tagEncrypt_key_info* readForKey();
    bool decodeEncryptInfo(int event, const BYTE* data, int& length);
    bool encryptEngineInitial(int event);
    // Why the last key description that decoded could not be used, when the
    // configuration is to blame; empty otherwise.
    const std::string& keyRefusal() const { return m_strKeyRefusal; }
    // The cipher byte of the key description readForKey took as clear
    // because it names no cipher the video modes know (neither 0 nor 2 or
    // 6); -1 when it named none of those.
    int unknownCipher() const { return m_nUnknownCipher; }
    const std::string& path() const { return m_strPath; }
    // The data offsets and times the index records name, in index order, as
    // far as the records can be walked; offsets inside the header are left
    // out. They are only claims: the data reader checks each before use.
    std::vector<rvntool::CRecordPoint> getRecordPoints() const;
    // The index file's points read from the file as they are asked for, so
    // that a long recording's index is not held whole.
    std::unique_ptr<rvntool::IRecordPointSource> streamRecordPoints() const;
    // Lets go of the loaded file once the key is read and nothing else of
    // it is needed: getIndexData and getRecordPoints then give nothing.
    void releaseData();

private:
    bool isKeyEvent(int event) const;

    std::string m_strPath;
    BYTE m_bySessionType;
    tagEncrypt_key_info keyInfo;
    std::unique_ptr<BYTE[]> m_pData;
    DWORD m_dwSize;
    std::string m_strKeyRefusal;
    int m_nUnknownCipher = -1;
};

// Whether a media payload cipher keyed by a key description finds its IV: the
// description's own 16-byte one (withIV), or else the configured default IV.
// Without one, refusal receives a line naming the setting that is missing or
// malformed.
bool KeyFindsIV(bool withIV, DWORD ivLength, std::string& refusal);
