// The audio mode's handler, its WAV reader and its VoIP record walker.
#include "tools/converter/audio/AudioConverter.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/convert/VoipUnpack.h"
#include "common/BigEndian.h"
#include "common/LittleEndian.h"
#include "tools/converter/CipherCheck.h"
#include "tools/converter/FilePtr.h"
#include "tools/converter/RawIndexReader.h"
#include "tools/converter/ToolLog.h"
#include "tools/converter/audio/VoipIndex.h"

namespace {

constexpr DWORD kCipherWorkBuffer = 1048576;
constexpr DWORD kClearPrefix = 17;
constexpr DWORD kFirstLengthAt = 23;
constexpr int kRequestRoom = 10;
constexpr DWORD kWindowMs = 1000;
constexpr int64_t kPcmBytesPerMs = 32;
constexpr size_t kSilencePiece = 19200000;  // 600 s of 16 kHz 16-bit mono
constexpr WORD kWavALaw = 6;
constexpr WORD kWavMuLaw = 7;
// Packets of a session deciphered to try its key before anything is written.
constexpr DWORD kKeyProbePackets = 64;
// A record time may stray this far outside the span of the index points
// around the record.
constexpr DWORD kIndexSpanSlackMs = 200;
// A record whose time is this far from the record before it, while the
// record after it is not, carries a damaged time.
constexpr DWORD kNeighbourJumpMs = 500;
constexpr DWORD kRecordHead = 10;

bool SameKey(const tagEncrypt_key_info& a, const tagEncrypt_key_info& b)
{
    return a.bEncryption == b.bEncryption && a.dwMeetingKey == b.dwMeetingKey && a.dwSiteID == b.dwSiteID &&
           a.dwConfID == b.dwConfID && a.dwRandomNumLen == b.dwRandomNumLen && a.byVersion == b.byVersion &&
           a.dwIVLen == b.dwIVLen && std::memcmp(a.pRandomNum, b.pRandomNum, sizeof(a.pRandomNum)) == 0 &&
           std::memcmp(a.iv, b.iv, sizeof(a.iv)) == 0;
}

DWORD Distance(DWORD a, DWORD b)
{
    return a > b ? a - b : b - a;
}

}  // namespace

SimpleWavReader::SimpleWavReader(IRVNAudioConvert* converter, const std::string& path, DWORD fileId)
    : m_pConverter(converter), m_strPath(path), m_dwFileId(fileId), m_fp(nullptr, std::fclose)
{
}

int SimpleWavReader::init()
{
    std::string why;
    m_fp.reset(rvntool::OpenInputFile(m_strPath, &why).release());
    if (!m_fp) {
        RVN_LOCATION();
        // A file that is there but no regular file is the run's refused
        // input, said as such.
        const std::string text = "error wav file path: " + m_strPath + " (" + why + ")";
        if (rvntool::InputRefusal().empty())
            rvntool::FailLine(text);
        else
            std::printf("%s\n", text.c_str());
        return -1;
    }
    return 0;
}

bool SimpleWavReader::ParseHeader(const BYTE* data, size_t size, CWavLayout& layout)
{
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    uint64_t pos = 12;
    while (pos + 8 <= size) {
        const BYTE* chunk = data + pos;
        const DWORD chunkSize = LeRead32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && pos + 8 + 16 <= size && chunkSize >= 16) {
            layout.formatTag = LeRead16(chunk + 8);
            const DWORD channels = LeRead16(chunk + 10);
            const DWORD rate = LeRead32(chunk + 12);
            const DWORD bits = LeRead16(chunk + 22);
            layout.bytesPerMs = static_cast<DWORD>(static_cast<uint64_t>(bits) * channels * rate / 8000);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return false;
            layout.headerLen = static_cast<size_t>(pos + 8);
            layout.dataSize = chunkSize;
            return true;
        }
        pos += 8 + static_cast<uint64_t>(chunkSize);
    }
    return false;
}

bool SimpleWavReader::readHeader(DWORD& durationMs)
{
    std::unique_ptr<BYTE[]> head(new (std::nothrow) BYTE[kWavHeaderMax]);
    if (!m_fp || !head)
        return false;
    std::rewind(m_fp.get());
    const size_t got = std::fread(head.get(), 1, kWavHeaderMax, m_fp.get());
    std::printf("read %dbytes wav header from %s\n", static_cast<int>(got), m_strPath.c_str());
    CWavLayout layout;
    if (!ParseHeader(head.get(), got, layout)) {
        RVN_LOCATION();
        rvntool::FailLine("wav[" + m_strPath + "]: no \"data\" chunk in its first " + std::to_string(kWavHeaderMax) +
                          " bytes, not a WAV file this tool reads");
        return false;
    }
    if (layout.formatTag != kWavALaw && layout.formatTag != kWavMuLaw) {
        RVN_LOCATION();
        rvntool::FailLine("wav[" + m_strPath + "]: format tag " + std::to_string(layout.formatTag) +
                          " is not G.711 (6 A-law, 7 mu-law)");
        return false;
    }
    // A file cut short holds less audio than its header claims.
    uint64_t dataSize = layout.dataSize;
    if (std::fseek(m_fp.get(), 0, SEEK_END) == 0) {
        const long end = std::ftell(m_fp.get());
        if (end >= 0 && static_cast<uint64_t>(end) >= layout.headerLen)
            dataSize = std::min<uint64_t>(dataSize, static_cast<uint64_t>(end) - layout.headerLen);
    }
    m_dwDuration = layout.bytesPerMs == 0 ? 0 : static_cast<DWORD>(dataSize / layout.bytesPerMs);
    m_pConverter->OnInitIndexWAV(reinterpret_cast<char*>(head.get()), static_cast<int>(layout.headerLen),
                                 m_dwFileId);
    durationMs = m_dwDuration;
    return true;
}

void SimpleWavReader::read(DWORD timestamp, DWORD offset, DWORD length)
{
    if (!m_fp)
        return;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[length]);
    if (!buffer) {
        RVN_LOCATION();
        std::printf("failed malloc %d\n", static_cast<int>(length));
        return;
    }
    // A seek that fails would read from wherever the last read ended.
    if (std::fseek(m_fp.get(), static_cast<long>(offset), SEEK_SET) != 0)
        return;
    // The converter is told of every read, also of one that found nothing.
    const size_t got = std::fread(buffer.get(), 1, length, m_fp.get());
    m_pConverter->OnDataIndication(RVN_SESSION_TEL, timestamp, buffer.get(), static_cast<int>(got));
}

VOIPSessionHandler::VOIPSessionHandler(IRVNAudioConvert* converter, const tagEncrypt_key_info& keyInfo)
    : m_pConverter(converter), m_keyInfo(keyInfo)
{
}

int VOIPSessionHandler::init()
{
    if (m_keyInfo.bEncryption == 0) {
        std::printf("There's no data encrypt in data file!\n");
        return 0;
    }
    m_pCipher.reset(new CNewMultMediaEncrypt());
    if (m_keyInfo.byVersion == 0) {
        // No key version: the cipher stays without a key, and every packet's
        // decryption fails and is reported.
        std::printf("Successfully get key from index file!\n");
        return 0;
    }
    const WORD randomLength = m_keyInfo.dwRandomNumLen > ENCRYPT_RANDOM_NUM_LEN ? WORD{ENCRYPT_RANDOM_NUM_LEN}
                                                                              : m_keyInfo.dwRandomNumLen;
    const bool withIV = m_keyInfo.byVersion >= 2;
    const int ivLength = m_keyInfo.dwIVLen > ENCRYPT_INFO_IV_LEN ? ENCRYPT_INFO_IV_LEN
                                                                 : static_cast<int>(m_keyInfo.dwIVLen);
    const CmResult rv =
        m_pCipher->InitialEx(m_keyInfo.pRandomNum, randomLength, m_keyInfo.dwConfID, m_keyInfo.dwSiteID,
                             m_keyInfo.dwMeetingKey, 0, kCipherWorkBuffer, withIV ? m_keyInfo.iv : nullptr,
                             withIV ? ivLength : 0, withIV ? m_keyInfo.byVersion : 1);
    if (rv != 0) {
        rvntool::FailLine("OnInitIndexVoIP done but got an error key for encrypt.");
        return 1;
    }
    std::string refusal;
    if (!KeyFindsIV(withIV, m_keyInfo.dwIVLen, refusal)) {
        rvntool::FailLine(refusal);
        return 1;
    }
    std::printf("Successfully get key from index file!\n");
    return 0;
}

void VOIPSessionHandler::startProbe(DWORD packets)
{
    m_dwProbeLimit = packets;
    m_dwProbed = 0;
    m_dwProbedGood = 0;
}

bool VOIPSessionHandler::probeOne(BYTE* packet, DWORD length)
{
    LPBYTE out = nullptr;
    DWORD outLen = 0;
    if (m_pCipher->MultiMediaDataDecrypt(packet, length, out, outLen, kClearPrefix) != 0 || !out)
        return false;
    // Another key's deciphering leaves other bytes than the sender's zero
    // padding, so it does not cipher back to what the recording holds.
    return CVoipUnpack::RecordPlays(out, outLen) &&
           rvntool::CiphersBack(*m_pCipher, packet, length, out, outLen, kClearPrefix);
}

DWORD VOIPSessionHandler::consume(WORD type, DWORD timestamp, BYTE* data, DWORD length)
{
    if ((type & 0x40) == 0 || !data)
        return 0;
    if (length == 0 || data[0] != 'H') {
        std::printf("error pdu type[%d]", length == 0 ? -1 : data[0]);
        noteLoss(timestamp, "record", "records", "no VoIP packets (first byte not H); left out");
        return 0;
    }
    // Each packet stands behind its 32-bit big-endian length; the first
    // length at byte 23. A length running past the payload ends the walk.
    DWORD pos = kFirstLengthAt;
    while (pos <= length && length - pos >= 4) {
        const DWORD n = BeRead32(data + pos);
        if (n > length - pos - 4) {
            noteLoss(timestamp, "record", "records", "a packet length running past the record; the rest left out");
            break;
        }
        readOnePack(timestamp, data + pos + 4, n);
        pos += 4 + n;
    }
    if (m_dwProbeLimit != 0 && m_dwProbed >= m_dwProbeLimit)
        return kSessionStop;
    return pos > length ? 0 : pos;
}

void VOIPSessionHandler::noteLoss(DWORD timestamp, const char* one, const char* many, const char* why) const
{
    if (m_dwProbeLimit == 0 && m_pSource)
        rvntool::NoteLoss(*m_pSource, one, many, why, timestamp);
}

DWORD VOIPSessionHandler::readOnePack(DWORD timestamp, BYTE* packet, DWORD length)
{
    if (length == 0)
        return 0;
    if (m_dwProbeLimit != 0) {
        // Packets whose ciphered part is empty tell nothing of the key.
        if (m_pCipher && length > kClearPrefix && m_dwProbed < m_dwProbeLimit) {
            ++m_dwProbed;
            m_dwProbedGood += probeOne(packet, length) ? 1 : 0;
        }
        return length;
    }
    BYTE* bytes = packet;
    DWORD size = length;
    if (m_pCipher) {
        LPBYTE out = nullptr;
        DWORD outLen = 0;
        if (m_pCipher->MultiMediaDataDecrypt(packet, length, out, outLen, kClearPrefix) != 0 || !out) {
            std::printf("decrpt error for timestamp[%u] dataLen[%u]!\n", timestamp, length);
            noteLoss(timestamp, "VoIP packet", "VoIP packets", "could not be deciphered; left out");
            return length;
        }
        bytes = out;
        size = outLen;
        // The sender's cipher pads with zero bytes: a packet that does not
        // cipher back to itself was changed on the way.
        if (length > kClearPrefix && !rvntool::CiphersBack(*m_pCipher, packet, length, out, outLen, kClearPrefix))
            noteLoss(timestamp, "VoIP packet", "VoIP packets",
                     "damaged (deciphered, they do not cipher back to the recorded bytes); played as they came");
    }
    if (!CVoipUnpack::RecordPlays(bytes, size))
        noteLoss(timestamp, "VoIP packet", "VoIP packets", "no packet form or RTP packet that reads; left out");
    m_pConverter->OnDataIndication(RVN_SESSION_VOIP, timestamp, reinterpret_cast<char*>(bytes),
                                   static_cast<int>(size));
    return length;
}

AudioConverter::AudioConverter(const rvn_audio_rawdata_s& config, const std::string& prefix)
    : m_config(config), m_strPrefix(prefix)
{
}

AudioConverter::~AudioConverter()
{
    std::printf("Cleaning audio converter\n");
    MMDestroyAudioConvert(m_pConverter);
    m_pConverter = nullptr;
}

int AudioConverter::init()
{
    m_pause.load_pause_ts(m_strPrefix.c_str());
    const bool made = MMCreateAudioConvert(m_pConverter) == 1 && m_pConverter;
    // Its engine has started the toolkit, which ignores SIGPIPE from then on.
    rvntool::ReinstallStopHandlers();
    if (!made) {
        RVN_FAIL("the audio converter cannot be created.");
        return RVN_EXIT_FAILED;
    }
    if (!m_config.wavFiles.empty() && !initWav()) {
        RVN_DIAG("init_wav failed! mission terminal.");
        return RVN_EXIT_FAILED;
    }
    if (!m_config.voipFiles.empty()) {
        const int rv = initVoip();
        if (rv != RVN_EXIT_OK) {
            RVN_DIAG("init_voip failed! mission terminal.");
            return rv;
        }
    }
    m_pConverter->OnInitFinished();
    return RVN_EXIT_OK;
}

bool AudioConverter::initWav()
{
    const int n = static_cast<int>(m_config.wavFiles.size());
    std::unique_ptr<WAVSessionInfo[]> spans(new (std::nothrow) WAVSessionInfo[static_cast<size_t>(n)]);
    if (!spans) {
        RVN_LOCATION();
        std::printf("malloc failed for %d.\n", n * static_cast<int>(sizeof(WAVSessionInfo)));
        return false;
    }
    m_pConverter->OnInitWAVCount(n);
    for (int i = 0; i < n; ++i) {
        const rvn_audio_wav_rawdata& source = m_config.wavFiles[static_cast<size_t>(i)];
        std::unique_ptr<SimpleWavReader> reader(
            new SimpleWavReader(m_pConverter, source.path, static_cast<DWORD>(i + 1)));
        DWORD duration = 0;
        if (reader->init() != 0 || !reader->readHeader(duration))
            return false;
        std::printf("duration:[%u]\n", duration);
        spans[static_cast<size_t>(i)] = WAVSessionInfo{source.offset, source.offset + duration};
        m_wavReaders.push_back(std::move(reader));
    }
    m_pConverter->OnInitWAVDuration(spans.get(), n);
    return true;
}

int AudioConverter::initVoip()
{
    // One key description for every source, as the converter fills it.
    tagEncrypt_key_info keyInfo{};
    const DWORD total = static_cast<DWORD>(static_cast<uint64_t>(m_config.recordingEnd - m_config.recordingStart));
    for (size_t i = 0; i < m_config.voipFiles.size(); ++i) {
        const rvn_audio_voip_rawdata& source = m_config.voipFiles[i];
        const DWORD fileId = static_cast<DWORD>(i + 1);
        rvntool::CVoipIndexDigest digest;
        // After the first index the converter holds its key already.
        if (rvntool::ReadVoipIndex(source.idxPath, total, i == 0, digest) != 0) {
            RVN_LOCATION();
            std::printf("init index data reader for file[%u] failed.\n", fileId);
            return RVN_EXIT_FAILED;
        }
        if (digest.block.empty()) {
            RVN_LOCATION();
            rvntool::FailLine("get index data failed fileid[" + std::to_string(fileId) + "]: the VoIP index " +
                              source.idxPath + " holds no index record.");
            return RVN_EXIT_FAILED;
        }
        std::printf("index %s: %u records, %u points of them for the plan\n", source.idxPath.c_str(), digest.records,
                    digest.keptPoints);
        if (!m_pConverter->OnInitIndexVoIP(reinterpret_cast<char*>(digest.block.data()),
                                           static_cast<int>(digest.block.size()), fileId, keyInfo)) {
            RVN_LOCATION();
            rvntool::FailLine("no usable key description in " + source.idxPath + ".");
            return RVN_EXIT_NO_KEY;
        }
        VoipSource voip;
        voip.files = &source;
        // A record before the index's first point by more than the gate lets
        // through is never handed over: the session's files can stay closed
        // until then.
        if (digest.firstOffset == rvntool::kRecordingHeaderSize)
            voip.wake = digest.firstTime > kIndexSpanSlackMs ? digest.firstTime - kIndexSpanSlackMs : 0;
        if (!openReader(voip))
            return RVN_EXIT_FAILED;
        if (!m_voipSources.empty() && SameKey(m_voipSources.back().handler->keyInfo(), keyInfo)) {
            voip.handler = m_voipSources.back().handler;
        } else {
            voip.handler = std::make_shared<VOIPSessionHandler>(m_pConverter, keyInfo);
            if (voip.handler->init() != 0)
                return RVN_EXIT_NO_KEY;
        }
        if (!keyDeciphers(voip, source.datPath))
            return RVN_EXIT_NO_KEY;
        voip.reader.reset();
        m_voipSources.push_back(std::move(voip));
    }
    return RVN_EXIT_OK;
}

bool AudioConverter::openReader(VoipSource& source)
{
    std::unique_ptr<RawDataReader> reader(new RawDataReader(source.files->datPath.c_str()));
    if (reader->init() != 0)
        return false;
    reader->setRecordPoints(
        RawIndexReader(source.files->idxPath.c_str(), RVN_SESSION_VOIP_FILES).streamRecordPoints());
    // The windows show the progress; each read covers one window only.
    reader->setShowProgress(false);
    source.reader = std::move(reader);
    return true;
}

bool AudioConverter::keyDeciphers(VoipSource& source, const std::string& path)
{
    if (!source.handler->encrypted())
        return true;
    source.handler->startProbe(kKeyProbePackets);
    source.reader->read(source.handler.get(), rvntool::kRecordingHeaderSize,
                        source.reader->getDataSize() - rvntool::kRecordingHeaderSize);
    source.handler->endProbe();
    const DWORD tried = source.handler->probed();
    const DWORD good = source.handler->probedGood();
    if (tried == 0 || good > tried / 2)
        return true;
    RVN_LOCATION();
    rvntool::FailLine("the key from the index file does not decipher " + path + ": " + std::to_string(tried - good) +
                      " of its first " + std::to_string(tried) + " packets refused.");
    return false;
}

// Between a source's reader and its session handler: records up to the
// window's end go through, the first later one stops the reading (the next
// window starts with it), and a record whose time cannot be right is dropped
// with a line: it would hold back or misplace everything after it.
class AudioConverter::CTimeGate : public ISessionHandler
{
public:
    CTimeGate(VoipSource& source, DWORD until) : m_source(source), m_dwUntil(until)
    {
        source.handler->setSource(&source.reader->path());
    }

    DWORD consume(WORD type, DWORD timestamp, BYTE* data, DWORD length) override
    {
        const int64_t start = m_source.reader->getCurrPos() - kRecordHead - length;
        if (!plausible(start, timestamp))
            return length;
        if (timestamp > m_dwUntil) {
            m_llResume = start;
            m_dwResumeTime = timestamp;
            return kSessionStop;
        }
        m_source.anyTaken = true;
        m_source.lastTime = timestamp;
        return m_source.handler->consume(type, timestamp, data, length);
    }

    // Where the next window starts reading and the time of the record
    // there; -1 when the file was read to its end.
    int64_t resume() const { return m_llResume; }
    DWORD resumeTime() const { return m_dwResumeTime; }

private:
    bool plausible(int64_t start, DWORD timestamp)
    {
        // The index points around the record bound its time.
        rvntool::CRecordPoint before, after;
        if (m_source.reader->pointBefore(before)) {
            const DWORD from = before.timestamp;
            const bool bounded = m_source.reader->pointAfter(after) && after.timestamp >= from;
            if (timestamp + kIndexSpanSlackMs < from || (bounded && timestamp > after.timestamp + kIndexSpanSlackMs)) {
                report(start, timestamp, "outside the span of the index points around it");
                return false;
            }
        }
        // Where the index says nothing, the records around it do.
        if (m_source.anyTaken && Distance(timestamp, m_source.lastTime) > kNeighbourJumpMs) {
            DWORD following = 0;
            if (m_source.reader->peekRecordTime(m_source.reader->getCurrPos(), following) &&
                Distance(following, m_source.lastTime) <= kNeighbourJumpMs) {
                report(start, timestamp, "far from the records before and after it");
                return false;
            }
        }
        return true;
    }

    void report(int64_t start, DWORD timestamp, const char* why) const
    {
        std::printf("VoIP record at %lld has the time %u, %s: dropped.\n", static_cast<long long>(start), timestamp,
                    why);
        rvntool::NoteLoss(m_source.reader->path(), "record", "records",
                          "a time that cannot be right (damaged); left out", m_source.lastTime);
    }

    VoipSource& m_source;
    DWORD m_dwUntil;
    int64_t m_llResume = -1;
    DWORD m_dwResumeTime = 0;
};

bool AudioConverter::readVoipUntil(VoipSource& source, DWORD until)
{
    // A session that is not due yet costs no read.
    if (source.ended || until < source.wake || (source.waiting && source.nextTime > until))
        return true;
    if (!source.reader && !openReader(source))
        return false;
    CTimeGate gate(source, until);
    if (source.reader->read(&gate, source.next, source.reader->getDataSize() - source.next) == 0) {
        RVN_DIAG("error occurs while handling voip files.\n");
        return false;
    }
    source.next = gate.resume();
    source.ended = source.next < 0;
    source.waiting = !source.ended;
    source.nextTime = gate.resumeTime();
    if (source.ended)
        source.reader.reset();
    return true;
}

void AudioConverter::reportLostSenders()
{
    constexpr int kListed = 10;
    tagLostSender lost[kListed] = {};
    const int count = m_pConverter->GetLostSenders(lost, kListed);
    for (int i = 0; i < count && i < kListed; ++i)
        rvntool::Warn("more than " + std::to_string(VOIP_MAX_SENDERS) + " VoIP senders talk at once at " +
                      std::to_string(lost[i].dwTime) + " ms: the audio of sender " +
                      std::to_string(lost[i].dwLostUserID) + " is left out from there on (sender " +
                      std::to_string(lost[i].dwUserID) + " takes its place)");
    if (count > kListed)
        rvntool::Warn("and " + std::to_string(count - kListed) + " more VoIP sender" + (count - kListed == 1 ? " is" : "s are") + " left out the same way");
}

bool AudioConverter::writeOutput()
{
    char* pcm = nullptr;
    int size = 0;
    m_pConverter->GetRawDataBuffer(pcm, size);
    if (!pcm || size <= 0)
        return true;
    if (!rvntool::WriteOutput(m_out.get(), pcm, static_cast<size_t>(size), m_strOutName))
        return false;
    std::printf("#### write PCM data: len=%d\n", size);
    return true;
}

bool AudioConverter::convertUpTo(DWORD windowStart, DWORD windowEnd, bool skipPauses)
{
    // A window between two index points far apart would collect more PCM
    // than the converter holds: it goes in pieces of a window each, from
    // where the last window's play stopped (a window past the index's end
    // starts at its last point, long played).
    DWORD piece = std::max(windowStart, m_dwPlayedTo);
    do {
        piece = windowEnd - piece > kWindowMs ? piece + kWindowMs : windowEnd;
        std::printf("OnDataFinished for %d - %d\n", static_cast<int>(windowStart), static_cast<int>(piece));
        m_pConverter->OnDataFinished(windowStart, piece, m_pause.getPauseVector(), skipPauses);
        if (!writeOutput())
            return false;
    } while (piece < windowEnd);
    m_dwPlayedTo = std::max(m_dwPlayedTo, windowEnd);
    return true;
}

int AudioConverter::start()
{
    const DWORD total = static_cast<DWORD>(static_cast<uint64_t>(m_config.recordingEnd - m_config.recordingStart));
    const bool any = m_config.recordingEnd > m_config.recordingStart;
    std::printf("%" PRId64 ", %" PRId64 ". offset 0 to %d\n", m_config.recordingStart, m_config.recordingEnd,
                static_cast<int>(total));
    if (!any) {
        RVN_FAIL("the recording's end does not lie after its start: nothing to convert.");
        return RVN_EXIT_FAILED;
    }
    const bool haveVoip = !m_voipSources.empty();
    const bool haveWav = !m_wavReaders.empty();
    // Pauses are skipped only for recordings of VoIP alone.
    const bool skipPauses = haveVoip && !haveWav;
    tagReqAudioFileInfo requests[kRequestRoom] = {};
    rvntool::CProgress progress;
    uint64_t cur = 0;
    while (cur < total) {
        progress.Show(static_cast<double>(cur), static_cast<double>(total));
        const DWORD from = static_cast<DWORD>(cur);
        const DWORD to = static_cast<DWORD>(std::min<uint64_t>(cur + kWindowMs, total));
        DWORD ws = 0xFFFFFFFF;
        DWORD we = 0;
        if (haveVoip) {
            // The plan gives the window's span on the index points; each
            // session is read on, in order, to its end.
            DWORD realFrom = from, realTo = to;
            int count = kRequestRoom;
            m_pConverter->NotifyRequestData(RVN_SESSION_VOIP, from, to, realFrom, realTo, requests, count);
            std::printf("VOIP NotifyRequest[%d] [%d]-[%d] ==> [%d][%d]\n", static_cast<int>(total),
                        static_cast<int>(from), static_cast<int>(to), static_cast<int>(realFrom),
                        static_cast<int>(realTo));
            ws = realFrom;
            we = realTo;
            for (VoipSource& source : m_voipSources)
                if (!readVoipUntil(source, we))
                    return RVN_EXIT_FAILED;
        }
        if (haveWav) {
            DWORD realFrom = from, realTo = to;
            int count = kRequestRoom;
            // The telephone plan covers at least what the VoIP plan does: the
            // next window starts after both, and WAV audio in a stretch the
            // VoIP plan leapt over (a VoIP recording that begins later) would
            // otherwise never be read.
            const DWORD wavTo = haveVoip ? std::max(to, we) : to;
            m_pConverter->NotifyRequestData(RVN_SESSION_TEL, from, wavTo, realFrom, realTo, requests, count);
            std::printf("WAV NotifyRequest[%d] [%d]-[%d]==> [%d][%d]\n", static_cast<int>(total),
                        static_cast<int>(from), static_cast<int>(wavTo), static_cast<int>(realFrom),
                        static_cast<int>(realTo));
            for (int i = 0; i < count && i < kRequestRoom; ++i) {
                const tagReqAudioFileInfo& r = requests[i];
                if (r.dwFileId == 0 || r.dwFileId > m_wavReaders.size())
                    continue;
                const DWORD timestamp = i == 0 ? realFrom : m_config.wavFiles[r.dwFileId - 1].offset;
                m_wavReaders[r.dwFileId - 1]->read(timestamp, r.dwOffset, r.dwLength);
            }
            ws = std::min(ws, realFrom);
            we = std::max(we, realTo);
        }
        if (!m_out) {
            m_strOutName = m_strPrefix + "_" + std::to_string(static_cast<int32_t>(ws)) + ".pcm";
            m_out = rvntool::OpenOutputFile(m_strOutName);
            std::printf("Preparing starting output pcm file[%s] for the conversion...\n", m_strOutName.c_str());
            if (!m_out) {
                rvntool::OutputFailed("creating", m_strOutName, errno);
                return RVN_EXIT_OUTPUT;
            }
        }
        // A window whose plan runs past the recording's end (the index's
        // next point lies beyond it) plays only up to the end: the output
        // ends there.
        const DWORD playTo = std::min(we, total);
        if (playTo >= ws && !convertUpTo(ws, playTo, skipPauses))
            return RVN_EXIT_OUTPUT;
        // The converter's real end lies at or after the window's start; a
        // plan that would not move on goes to the next window.
        const uint64_t next = static_cast<uint64_t>(we) + 1;
        cur = next > cur ? next : static_cast<uint64_t>(to) + 1;
    }
    // The read-back lag is read out: the output holds the recording to its
    // end.
    m_pConverter->OnDataEnd(total, m_pause.getPauseVector(), skipPauses);
    if (!writeOutput())
        return RVN_EXIT_OUTPUT;
    std::printf("progress 100%%\n");
    std::fflush(stdout);
    if (!rvntool::CloseOutput(m_out, m_strOutName))
        return RVN_EXIT_OUTPUT;
    reportLostSenders();
    return RVN_EXIT_OK;
}

bool WriteSilentAudio(const std::string& prefix, int64_t lengthMs)
{
    const std::string name = prefix + "_0.pcm";
    rvntool::CFilePtr out = rvntool::OpenOutputFile(name);
    if (!out) {
        rvntool::OutputFailed("creating", name, errno);
        return false;
    }
    int64_t left = lengthMs > 0 ? lengthMs * kPcmBytesPerMs : 0;
    std::unique_ptr<char, void (*)(void*)> zeros(static_cast<char*>(std::calloc(kSilencePiece, 1)), std::free);
    if (!zeros) {
        rvntool::FailLine("no memory for the silence of " + name);
        return false;
    }
    while (left > 0) {
        const size_t piece = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(kSilencePiece)));
        if (!rvntool::WriteOutput(out.get(), zeros.get(), piece, name))
            return false;
        left -= static_cast<int64_t>(piece);
    }
    return rvntool::CloseOutput(out, name);
}
