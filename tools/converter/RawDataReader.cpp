// Streaming of a session's data file into a session handler, and the split
// files of the split-camera mode.
#include "tools/converter/RawDataReader.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/converter/RecordBytes.h"
#include "tools/converter/ToolLog.h"

namespace {

using rvntool::kRecordingHeaderSize;

constexpr size_t kDataRecordHead = 10;
// No recorded PDU comes near this; a longer record is damage, not data.
constexpr size_t kMaxRecordPayload = 64u << 20;
constexpr size_t kSplitNameMax = 4096;

}  // namespace

void RawDataReader::CFreeDeleter::operator()(BYTE* p) const
{
    std::free(p);
}

RawDataReader::RawDataReader(const char* path)
    : m_strPath(path ? path : ""),
      m_llSize(-1),
      m_nMode(RVN_READER_NORMAL),
      m_nSplitCounter(1),
      m_bSplitNeedsHeader(true),
      m_bSplitWriteFailed(false),
      m_nPayloadCapacity(0)
{
}

int RawDataReader::init()
{
    m_fp.reset(std::fopen(m_strPath.c_str(), "rb"));
    if (!m_fp) {
        m_llSize = -1;
        RVN_LOCATION();
        std::printf("error file open %s\n", m_strPath.c_str());
        return 1;
    }
    m_llSize = -1;
    if (fseeko(m_fp.get(), 0, SEEK_END) == 0)
        m_llSize = ftello(m_fp.get());
    fseeko(m_fp.get(), 0, SEEK_SET);
    return m_llSize < 0 ? 1 : 0;
}

void RawDataReader::setMode(int mode, const char* prefix)
{
    m_nMode = mode;
    if (!prefix)
        return;
    m_strSplitName = std::string(prefix) + ".dat";
    if (m_strSplitName.size() >= kSplitNameMax) {
        std::printf("split file name %s is too long; no split file is written.\n", m_strSplitName.c_str());
        m_strSplitName.clear();
        return;
    }
    m_fpSplit.reset(std::fopen(m_strSplitName.c_str(), "wb"));
    if (!m_fpSplit)
        std::printf("cannot create split file %s\n", m_strSplitName.c_str());
}

int64_t RawDataReader::getCurrPos() const
{
    return m_fp ? static_cast<int64_t>(ftello(m_fp.get())) : -1;
}

int RawDataReader::readAll(ISessionHandler* handler)
{
    return read(handler, kRecordingHeaderSize, m_llSize - kRecordingHeaderSize);
}

void RawDataReader::writeSplit(const void* data, size_t size)
{
    if (m_nMode != RVN_READER_SPLIT || !m_fpSplit || size == 0)
        return;
    if (m_bSplitNeedsHeader) {
        static const BYTE kZeroHeader[kRecordingHeaderSize] = {};
        m_bSplitNeedsHeader = false;
        writeSplit(kZeroHeader, sizeof(kZeroHeader));
    }
    if (std::fwrite(data, 1, size, m_fpSplit.get()) != size && !m_bSplitWriteFailed) {
        m_bSplitWriteFailed = true;
        std::printf("write to split file failed; the split data is incomplete.\n");
    }
}

void RawDataReader::openNextSplit()
{
    m_bSplitNeedsHeader = true;
    if (m_fpSplit) {
        std::fflush(m_fpSplit.get());
        m_fpSplit.reset();
    }
    if (m_strSplitName.empty())
        return;
    char name[kSplitNameMax];
    const int written = std::snprintf(name, sizeof(name), "%s_%d_.dat", m_strSplitName.c_str(), m_nSplitCounter);
    ++m_nSplitCounter;
    if (written < 0 || static_cast<size_t>(written) >= sizeof(name)) {
        std::printf("split file name of %s is too long; records are not copied until the next split.\n",
                    m_strSplitName.c_str());
        return;
    }
    m_fpSplit.reset(std::fopen(name, "wb"));
    if (!m_fpSplit)
        std::printf("cannot create split file %s; records are not copied until the next split.\n", name);
}

bool RawDataReader::reservePayload(size_t size)
{
    if (size <= m_nPayloadCapacity)
        return true;
    BYTE* grown = static_cast<BYTE*>(std::realloc(m_pPayload.get(), size));
    if (!grown)
        return false;
    m_pPayload.release();
    m_pPayload.reset(grown);
    m_nPayloadCapacity = size;
    return true;
}

int RawDataReader::read(ISessionHandler* handler, int64_t offset, int64_t length)
{
    if (!m_fp || !handler || m_llSize <= offset)
        return 1;
    if (offset < 0 || fseeko(m_fp.get(), offset, SEEK_SET) != 0)
        return 1;
    rvntool::CProgress progress;
    int64_t pos = offset;
    while (pos - offset < length && pos < m_llSize) {
        progress.Show(static_cast<double>(pos - offset), static_cast<double>(length));

        BYTE head[kDataRecordHead];
        const size_t gotHead = std::fread(head, 1, sizeof(head), m_fp.get());
        if (gotHead < sizeof(head)) {
            std::printf("record head at %lld is cut short (%zu of %zu bytes); reading ends.\n",
                        static_cast<long long>(pos), gotHead, sizeof(head));
            break;
        }
        pos += static_cast<int64_t>(sizeof(head));
        writeSplit(head, sizeof(head));

        const DWORD payloadLen = rvntool::ReadDword(head);
        const DWORD timestamp = rvntool::ReadDword(head + 4);
        const WORD type = rvntool::ReadWord(head + 8);
        if (payloadLen == 0)
            continue;

        // Never more than the file still holds: a truncated last record is
        // delivered as far as it goes.
        const size_t toRead = static_cast<size_t>(std::min<int64_t>(payloadLen, m_llSize - pos));
        if (toRead > kMaxRecordPayload) {
            std::printf("record at %lld claims %u bytes, more than a record can hold; reading ends.\n",
                        static_cast<long long>(pos - static_cast<int64_t>(sizeof(head))), payloadLen);
            break;
        }
        if (!reservePayload(std::max<size_t>(toRead, 1))) {
            std::perror("malloc failed!");
            return 0;
        }
        BYTE* payload = m_pPayload.get();
        const size_t got = std::fread(payload, 1, toRead, m_fp.get());
        pos += static_cast<int64_t>(got);
        writeSplit(payload, got);
        if (got < payloadLen)
            std::printf("fread %d!=%d\n", static_cast<int>(got), static_cast<int>(payloadLen));
        // A record cut off right after its head has nothing to hand on.
        if (got == 0)
            break;

        const DWORD used = handler->consume(type, timestamp, payload, static_cast<DWORD>(got));
        if (m_nMode == RVN_READER_SPLIT && used == kSessionSplitHere)
            openNextSplit();
        if (used != got) {
            std::printf("session handler consumes only %d but actually there's %d bytes data.\n",
                        static_cast<int>(used), static_cast<int>(got));
        }
        if (got < payloadLen)
            break;
    }
    return 1;
}
