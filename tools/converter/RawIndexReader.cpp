// Loading of a session's index file and the search for its key description.
#include "tools/converter/RawIndexReader.h"

#include <openssl/crypto.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "crypto/CmCryptoSettings.h"
#include "crypto/NewMultMediaEncrypt.h"
#include "tools/converter/FilePtr.h"
#include "tools/converter/RecordBytes.h"
#include "tools/converter/ToolLog.h"

namespace {

using rvntool::kIndexRecordHead;
using rvntool::kRecordingHeaderSize;
using rvntool::ReadDword;

// The loaded file's size is kept in 32 bits: a larger file would be taken
// as its size modulo 4 GiB, and its key searched in the cut part.
constexpr long long kMaxIndexFileSize = UINT32_MAX;
// The check cipher is set up as the modes set up theirs, with a 1 MiB
// working buffer.
constexpr DWORD kCipherBufferSize = 1048576;

// The two key-description forms: 17 to 19 without an IV, 20 and 21 with one.
bool EventHasIV(int event)
{
    return event == 20 || event == 21;
}

bool EventIsKey(int event)
{
    return event >= 17 && event <= 21;
}

}  // namespace

RawIndexReader::RawIndexReader(const char* path, BYTE sessionType)
    : m_strPath(path ? path : ""), m_bySessionType(sessionType), keyInfo(), m_dwSize(0)
{
}

int RawIndexReader::init()
{
    keyInfo.bEncryption = 0;
    keyInfo.dwMeetingKey = 0;
    keyInfo.dwSiteID = 0;
    keyInfo.dwConfID = 0;
    keyInfo.dwRandomNumLen = ENCRYPT_RANDOM_NUM_LEN;

    std::string why;
    rvntool::CFilePtr fp = rvntool::OpenInputFile(m_strPath, &why);
    if (!fp) {
        RVN_LOCATION();
        // The run's failure keeps the cause; the line of its own follows.
        rvntool::NoteFailure("error file input[" + m_strPath + "]: " + why + ".");
        rvntool::FailLine("error file input[" + m_strPath + "].");
        std::printf("%s: %s.\n", m_strPath.c_str(), why.c_str());
        return 1;
    }
    long long size = -1;
    if (fseeko(fp.get(), 0, SEEK_END) == 0)
        size = ftello(fp.get());
    if (size > kMaxIndexFileSize) {
        RVN_LOCATION();
        rvntool::FailLine("index file " + m_strPath + " holds " + std::to_string(size) +
                          " bytes, more than an index file can; not loaded.");
        return 1;
    }
    std::unique_ptr<BYTE[]> data;
    if (size > 0)
        data.reset(new (std::nothrow) BYTE[static_cast<size_t>(size)]);
    if (size < 0 || (size > 0 && !data) || fseeko(fp.get(), 0, SEEK_SET) != 0 ||
        std::fread(data.get(), 1, static_cast<size_t>(size), fp.get()) != static_cast<size_t>(size)) {
        RVN_FAIL("malloc failed while load index data");
        return 1;
    }
    m_pData = std::move(data);
    m_dwSize = static_cast<DWORD>(size);
    return 0;
}

bool RawIndexReader::getIndexData(std::unique_ptr<BYTE[]>& data, DWORD& length) const
{
    if (!m_pData || m_dwSize <= kRecordingHeaderSize)
        return false;
    const DWORD n = m_dwSize - kRecordingHeaderSize;
    std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[n]);
    if (!copy)
        return false;
    std::memcpy(copy.get(), m_pData.get() + kRecordingHeaderSize, n);
    data = std::move(copy);
    length = n;
    return true;
}

bool RawIndexReader::isKeyEvent(int event) const
{
    switch (m_bySessionType) {
    case RVN_SESSION_CAMERA:
        return event == 18 || event == 20;
    case RVN_SESSION_SVS:
        return event == 17 || event == 21;
    default:
        return false;
    }
}

tagEncrypt_key_info* RawIndexReader::readForKey()
{
    const BYTE* const file = m_pData.get();
    const uint64_t size = file ? m_dwSize : 0;
    m_nUnknownCipher = -1;
    // 64-bit positions: no length read from the file can wrap them.
    uint64_t pos = kRecordingHeaderSize;
    while (pos + kIndexRecordHead <= size) {
        const BYTE* record = file + pos;
        const DWORD recordLen = ReadDword(record);
        const DWORD timestamp = ReadDword(record + 10);
        const DWORD payloadSize = ReadDword(record + 14);
        const int version = record[18] & 0xF0;
        const int event = (record[18] & 0x0F) + 16;
        std::printf("time[%u] event[%u] index payload_size[%u] \n", timestamp, event, payloadSize);
        if (recordLen == 0)
            return nullptr;
        const uint64_t next = pos + recordLen;
        if (!isKeyEvent(event)) {
            pos = next;
            continue;
        }

        uint64_t at = pos + kIndexRecordHead;
        if (m_bySessionType == RVN_SESSION_SVS && at + 4 <= size)
            at += 4 + static_cast<uint64_t>(ReadDword(file + at));
        const int32_t keyLen = at + 4 <= size ? static_cast<int32_t>(ReadDword(file + at)) : 0;
        if (at + 4 > size || (keyLen > 0 && at + 4 + static_cast<uint64_t>(keyLen) > size))
            return nullptr;
        int length = keyLen;
        if (keyLen <= 0 || !decodeEncryptInfo(event, file + at + 4, length)) {
            std::printf("current key is invalid.\n");
            pos = next;
            continue;
        }
        if (version != 0x40 && version != 0x20) {
            std::printf("version is %d which !=%d\n", version, 0x20);
            pos = next;
            continue;
        }
        if (keyInfo.bEncryption != 2 && keyInfo.bEncryption != 6) {
            if (keyInfo.bEncryption != 0)
                m_nUnknownCipher = keyInfo.bEncryption;
            keyInfo.bEncryption = 0;
            std::printf("no encrypt!\n");
            return &keyInfo;
        }
        if (encryptEngineInitial(event)) {
            std::printf("Successfully get key from index file!\n");
            return &keyInfo;
        }
        std::printf("OnInitIndexVoIP done but got an error key for encrypt.\n");
        pos = next;
    }
    return nullptr;
}

bool RawIndexReader::decodeEncryptInfo(int event, const BYTE* data, int& length)
{
    if (!EventIsKey(event))
        return false;
    keyInfo.dwRandomNumLen = ENCRYPT_RANDOM_NUM_LEN;
    if (!EventHasIV(event)) {
        keyInfo.dwIVLen = 0;
        keyInfo.byVersion = 1;
        return CEncrypt_info::decode_encrypt_info(data, length, keyInfo.bEncryption, keyInfo.dwMeetingKey,
                                                  keyInfo.dwSiteID, keyInfo.dwConfID, keyInfo.dwRandomNumLen,
                                                  keyInfo.pRandomNum) != FALSE;
    }
    keyInfo.dwIVLen = ENCRYPT_INFO_IV_LEN;
    keyInfo.byVersion = 2;
    return CEncrypt_info::decode_encrypt_IV_info(data, length, keyInfo.bEncryption, keyInfo.dwMeetingKey,
                                                 keyInfo.dwSiteID, keyInfo.dwConfID, keyInfo.dwRandomNumLen,
                                                 keyInfo.pRandomNum, keyInfo.dwIVLen, keyInfo.iv) != FALSE;
}

bool RawIndexReader::encryptEngineInitial(int event)
{
    if (!EventIsKey(event))
        return false;
    const bool withIV = EventHasIV(event);
    CNewMultMediaEncrypt cipher;
    if (cipher.InitialEx(keyInfo.pRandomNum, keyInfo.dwRandomNumLen, keyInfo.dwConfID, keyInfo.dwSiteID,
                         keyInfo.dwMeetingKey, 0, kCipherBufferSize, withIV ? keyInfo.iv : nullptr,
                         withIV ? static_cast<int>(keyInfo.dwIVLen) : 0, withIV ? 2 : 1) != CM_OK)
        return false;
    if (KeyFindsIV(withIV, keyInfo.dwIVLen, m_strKeyRefusal))
        return true;
    std::printf("%s\n", m_strKeyRefusal.c_str());
    return false;
}

bool KeyFindsIV(bool withIV, DWORD ivLength, std::string& refusal)
{
    // Without an IV of its own the cipher falls back to the configured default
    // one; without that every payload would fail to decrypt.
    if (withIV && ivLength == CM_CRYPTO_AES_IV_LEN)
        return true;
    BYTE iv[CM_CRYPTO_AES_IV_LEN];
    const CmResult rv = CCmCryptoSettings::GetDefaultAesIV(iv);
    OPENSSL_cleanse(iv, sizeof(iv));
    if (rv == CM_ERROR_INVALID_ARG) {
        refusal = "the key description carries no 16-byte IV and the configured default IV (environment "
                  "variable " CM_CRYPTO_DEFAULT_IV_ENV " or key " CM_CRYPTO_DEFAULT_IV_KEY " of section "
                  "[" CM_CRYPTO_SETTINGS_SECTION "] in torva.cfg) is malformed: it must be 32 hexadecimal "
                  "digits.";
    } else if (rv != CM_OK) {
        refusal = "the key description carries no 16-byte IV and no default IV is configured: set the "
                  "environment variable " CM_CRYPTO_DEFAULT_IV_ENV " or the key " CM_CRYPTO_DEFAULT_IV_KEY
                  " of section [" CM_CRYPTO_SETTINGS_SECTION "] in torva.cfg.";
    }
    return rv == CM_OK;
}

namespace rvntool {

bool ReadIndexHead(const BYTE* head, DWORD& recordLength, CRecordPoint& point)
{
    recordLength = ReadDword(head);
    point.offset = ReadDword(head + 4);
    point.timestamp = ReadDword(head + 10);
    return recordLength >= kIndexRecordHead;
}

}  // namespace rvntool

namespace {

// Reads the points of an index file from the file, one record head at a
// time through a buffer of the file's own.
class CIndexPointFile : public rvntool::IRecordPointSource
{
public:
    explicit CIndexPointFile(const std::string& path) : m_strPath(path) { Rewind(); }

    void Rewind() override
    {
        m_fp.reset();
        m_fp = rvntool::OpenInputFile(m_strPath);
        m_buffer.Attach(m_fp.get());
        m_bEnd = !m_fp || fseeko(m_fp.get(), kRecordingHeaderSize, SEEK_SET) != 0;
    }

    bool Next(rvntool::CRecordPoint& point) override
    {
        BYTE head[kIndexRecordHead];
        while (!m_bEnd && std::fread(head, 1, sizeof(head), m_fp.get()) == sizeof(head)) {
            DWORD length = 0;
            rvntool::CRecordPoint read;
            // A length shorter than the head leads nowhere: its point is the
            // last.
            if (!rvntool::ReadIndexHead(head, length, read) || !skip(length - kIndexRecordHead))
                m_bEnd = true;
            if (read.offset >= kRecordingHeaderSize) {
                point = read;
                return true;
            }
        }
        m_bEnd = true;
        return false;
    }

private:
    // Past a record's body. Most records are a head alone, and short bodies
    // are read past: a seek is a system call each time, a read from the
    // buffer is not.
    bool skip(DWORD bytes)
    {
        BYTE scratch[256];
        if (bytes > sizeof(scratch))
            return fseeko(m_fp.get(), static_cast<off_t>(bytes), SEEK_CUR) == 0;
        return std::fread(scratch, 1, bytes, m_fp.get()) == bytes;
    }

    std::string m_strPath;
    rvntool::CFileBuffer m_buffer;  // before m_fp: it outlives the file
    rvntool::CFilePtr m_fp;
    bool m_bEnd = true;
};

}  // namespace

std::vector<rvntool::CRecordPoint> RawIndexReader::getRecordPoints() const
{
    std::vector<rvntool::CRecordPoint> points;
    const BYTE* const file = m_pData.get();
    const uint64_t size = file ? m_dwSize : 0;
    uint64_t pos = kRecordingHeaderSize;
    while (pos + kIndexRecordHead <= size) {
        DWORD recordLen = 0;
        rvntool::CRecordPoint point;
        const bool more = rvntool::ReadIndexHead(file + pos, recordLen, point);
        if (point.offset >= kRecordingHeaderSize)
            points.push_back(point);
        if (!more)
            break;
        pos += recordLen;
    }
    return points;
}

std::unique_ptr<rvntool::IRecordPointSource> RawIndexReader::streamRecordPoints() const
{
    return std::unique_ptr<rvntool::IRecordPointSource>(new CIndexPointFile(m_strPath));
}

void RawIndexReader::releaseData()
{
    m_pData.reset();
    m_dwSize = 0;
}
