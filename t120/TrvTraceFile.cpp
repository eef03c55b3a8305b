// Binary trace image, its process registry, record bodies and archive file.
#include "t120/TrvTraceFile.h"

#include "base/OXConfig.h"
#include "base/OXTick.h"
#include "common/BigEndian.h"
#include "common/LittleEndian.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr char kMgrName[] = "TrvTraceManager";
constexpr uint32_t kMgrSize = CTrvTraceMgrFile::kSlots * 4;
constexpr uint32_t kRecordHeader = 12;
constexpr uint32_t kRingHeader = 12;
constexpr uint32_t kDescriptorOffset = 32;
constexpr uint32_t kDescriptorSize = 20;
constexpr uint32_t kNameSlot = 64;
constexpr uint32_t kDefaultTraceSize = 32768;
constexpr uint32_t kDefaultLogSize = 1024;
constexpr uint32_t kMinCutSize = 1024;

// Header offsets of the image.
enum : uint32_t {
    kHdrPid = 4,
    kHdrSize = 8,
    kHdrUsedEnd = 12,
    kHdrTimeSec = 16,
    kHdrTimeMs = 20,
    kHdrTickCreated = 24,
    kHdrTickChanged = 28,
};

uint32_t CurrentThreadId()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

// Writes the 12-byte record header before a body already at buffer + 12.
void PutRecordHeader(uint8_t* buffer, uint16_t length, uint8_t level, uint8_t event, uint16_t format)
{
    BSWriteUShort(buffer, 0, length);
    buffer[2] = level;
    buffer[3] = event;
    BSWriteULong(buffer, 4, MyGetTickCount());
    BSWriteUShort(buffer, 8, static_cast<uint16_t>(CurrentThreadId() & 0xFFFF));
    BSWriteUShort(buffer, 10, format);
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int CreatePrivateFile(const char* path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

bool MyBSIsLittleEndian()
{
    const uint16_t probe = 0x55AA;
    uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 0xAA;
}

uint16_t MyBSLittelEndianSwap(uint16_t value)
{
    uint8_t bytes[2];
    LeWrite16(bytes, value);
    return BeRead16(bytes);
}

uint32_t MyBSLittelEndianSwap(uint32_t value)
{
    uint8_t bytes[4];
    LeWrite32(bytes, value);
    return BeRead32(bytes);
}

uint16_t MyBSBigEndianSwap(uint16_t value)
{
    return value;
}

uint32_t MyBSBigEndianSwap(uint32_t value)
{
    return value;
}

uint16_t MyBSSwap(uint16_t value)
{
    static const bool little = MyBSIsLittleEndian();
    return little ? MyBSLittelEndianSwap(value) : MyBSBigEndianSwap(value);
}

uint32_t MyBSSwap(uint32_t value)
{
    static const bool little = MyBSIsLittleEndian();
    return little ? MyBSLittelEndianSwap(value) : MyBSBigEndianSwap(value);
}

void BSWriteUShort(uint8_t* base, uint32_t offset, uint16_t value)
{
    const uint16_t stored = MyBSSwap(value);
    std::memcpy(base + offset, &stored, sizeof(stored));
}

void BSWriteULong(uint8_t* base, uint32_t offset, uint32_t value)
{
    const uint32_t stored = MyBSSwap(value);
    std::memcpy(base + offset, &stored, sizeof(stored));
}

uint16_t BSReadUShort(const uint8_t* base, uint32_t offset)
{
    uint16_t stored = 0;
    std::memcpy(&stored, base + offset, sizeof(stored));
    return MyBSSwap(stored);
}

uint32_t BSReadULong(const uint8_t* base, uint32_t offset)
{
    uint32_t stored = 0;
    std::memcpy(&stored, base + offset, sizeof(stored));
    return MyBSSwap(stored);
}

// --- CTrvMapFile -------------------------------------------------------------

CTrvMapFile::~CTrvMapFile()
{
    Cleanup();
}

int CTrvMapFile::Open(const char* file_name, uint32_t file_size)
{
    if (!file_name || file_size == 0)
        return 0;
    Cleanup();
    const size_t name_len = std::strlen(file_name);
    m_file_name = new (std::nothrow) char[name_len + 1];
    m_data_buffer = new (std::nothrow) uint8_t[file_size];
    if (!m_file_name || !m_data_buffer) {
        Cleanup();
        return 0;
    }
    std::memcpy(m_file_name, file_name, name_len + 1);
    m_file_size = file_size;
    return 1;
}

uint8_t* CTrvMapFile::Lock(uint32_t)
{
    return m_data_buffer;
}

void CTrvMapFile::Close()
{
    if (!m_file_name || !m_data_buffer)
        return;
    const int fd = CreatePrivateFile(m_file_name);
    if (fd < 0)
        return;
    WriteAll(fd, m_data_buffer, m_file_size);
    ::close(fd);
}

void CTrvMapFile::Cleanup()
{
    delete[] m_data_buffer;
    delete[] m_file_name;
    m_data_buffer = nullptr;
    m_file_name = nullptr;
    m_file_size = 0;
}

// --- CTrvTraceMgrFile ----------------------------------------------------------

bool CTrvTraceMgrFile::Open()
{
    if (m_bOpen)
        return true;
    const int created = CTrvMapFile::Open(kMgrName, kMgrSize);
    if (!created)
        return false;
    std::memset(m_data_buffer, 0, kMgrSize);
    m_bOpen = true;
    return true;
}

bool CTrvTraceMgrFile::Add(const TrvTraceMgrItem* pItem)
{
    if (!pItem || !Open())
        return false;
    int32_t free_slot = -1;
    for (uint32_t i = 0; i < kSlots; ++i) {
        const uint32_t pid = BSReadULong(m_data_buffer, i * 4);
        if (pid != 0 && !IsProcessAlive(pid))
            BSWriteULong(m_data_buffer, i * 4, 0);
        if (free_slot < 0 && BSReadULong(m_data_buffer, i * 4) == 0)
            free_slot = static_cast<int32_t>(i);
    }
    if (free_slot < 0)
        return false;
    BSWriteULong(m_data_buffer, static_cast<uint32_t>(free_slot) * 4, pItem->pid);
    return true;
}

uint32_t CTrvTraceMgrFile::GetList(uint32_t*, uint32_t)
{
    // Another process's registry block cannot be opened here.
    return 0;
}

bool CTrvTraceMgrFile::IsProcessAlive(uint32_t)
{
    return false;
}

// --- CTrvTraceFormator ---------------------------------------------------------

bool CTrvTraceFormator::AddField(int kind, uint32_t value, const uint8_t* data, uint32_t length)
{
    if (m_count >= kMaxFields)
        return false;
    const int index = m_count++;
    m_values[index] = value;
    m_pointers[index] = data;
    m_lengths[index] = length;
    if (index >= kSerialisedFields)
        return true;
    m_format = static_cast<uint16_t>(m_format | (kind << (2 * index)));
    const uint32_t grown = static_cast<uint32_t>(m_size) + (kind == 1 ? 4u : 2u + length);
    m_size = static_cast<uint16_t>(grown > 0xFFFF ? 0xFFFF : grown);
    return true;
}

CTrvTraceFormator& CTrvTraceFormator::AddULong(uint32_t value)
{
    AddField(1, value, nullptr, 0);
    return *this;
}

CTrvTraceFormator& CTrvTraceFormator::AddBytes(const void* data, uint32_t length)
{
    // A string field carries a 16-bit length; longer data cannot be a record.
    if (!data || length > 0xFFFF)
        length = data ? 0xFFFF : 0;
    AddField(2, 0, static_cast<const uint8_t*>(data), length);
    return *this;
}

CTrvTraceFormator& CTrvTraceFormator::AddString(const char* text)
{
    return AddBytes(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

void CTrvTraceFormator::SerializeTo(uint8_t* buffer) const
{
    uint32_t pos = 0;
    for (int i = 0; i < m_count && i < kSerialisedFields; ++i) {
        const int kind = (m_format >> (2 * i)) & 3;
        if (kind == 1) {
            BSWriteULong(buffer, pos, m_values[i]);
            pos += 4;
        } else if (kind != 0) {
            BSWriteUShort(buffer, pos, static_cast<uint16_t>(m_lengths[i]));
            if (m_lengths[i] > 0)
                std::memcpy(buffer + pos + 2, m_pointers[i], m_lengths[i]);
            pos += 2 + m_lengths[i];
        }
    }
}

// --- CTrvTraceFile -------------------------------------------------------------

CTrvTraceFile::CTrvTraceFile() : m_mgr_map_file(new (std::nothrow) CTrvTraceMgrFile)
{
    if (m_mgr_map_file)
        m_mgr_map_file->Open();
}

CTrvTraceFile::CTrvTraceFile(uint32_t type, uint8_t version, uint32_t static_size, uint32_t dynamic_size,
                             uint32_t log_size)
{
    if (type >= kAreas)
        return;
    m_mgr_map_file = new (std::nothrow) CTrvTraceMgrFile;
    if (!m_mgr_map_file || !m_mgr_map_file->Open())
        return;
    if (SetUpArea(type, version, static_size, dynamic_size ? dynamic_size : kDefaultTraceSize,
                  log_size ? log_size : kDefaultLogSize)) {
        m_bOpen = true;
        m_bWrite = true;
    }
}

CTrvTraceFile::~CTrvTraceFile()
{
    delete m_mgr_map_file;
}

bool CTrvTraceFile::SetUpArea(uint32_t type, uint8_t version, uint32_t static_size, uint32_t trace_size,
                              uint32_t log_size)
{
    char name[32];
    const uint32_t pid = static_cast<uint32_t>(getpid());
    std::snprintf(name, sizeof(name), "TrvTraceFile_%u", pid);
    if (!CTrvMapFile::Open(name, kImageSize))
        return false;
    const TrvTraceMgrItem item = {pid};
    if (!m_mgr_map_file->Add(&item)) {
        Close();
        return false;
    }
    uint8_t* image = m_data_buffer;
    std::memset(image, 0, kImageSize);
    image[0] = static_cast<uint8_t>(kThreadTableOffset);
    image[1] = 3;
    image[2] = static_cast<uint8_t>(kAreas);
    image[3] = static_cast<uint8_t>(kThreadEntries);
    BSWriteULong(image, kHdrPid, pid);
    BSWriteULong(image, kHdrSize, kImageSize);
    BSWriteULong(image, kHdrUsedEnd, kFirstAreaOffset);
    timeval now;
    gettimeofday(&now, nullptr);
    BSWriteULong(image, kHdrTimeSec, static_cast<uint32_t>(now.tv_sec));
    BSWriteULong(image, kHdrTimeMs, static_cast<uint32_t>(now.tv_usec / 1000));
    BSWriteULong(image, kHdrTickCreated, MyGetTickCount());

    const uint32_t descriptor = kDescriptorOffset + type * kDescriptorSize;
    if (image[descriptor] == 1) {
        m_dwStartOffset = BSReadULong(image, descriptor + 4);
        m_dwStaticSize = BSReadULong(image, descriptor + 8);
        m_dwLogSize = BSReadULong(image, descriptor + 12);
        m_dwTraceSize = BSReadULong(image, descriptor + 16);
        return true;
    }
    const uint32_t used_end = BSReadULong(image, kHdrUsedEnd);
    const uint64_t room = kImageSize - used_end;
    if (room < uint64_t(static_size) + log_size + trace_size) {
        if (room >= uint64_t(static_size) + log_size + kMinCutSize) {
            trace_size = static_cast<uint32_t>(room - static_size - log_size);
        } else {
            trace_size = 0;
            if (room < uint64_t(static_size) + log_size) {
                if (room >= uint64_t(static_size) + kMinCutSize) {
                    log_size = static_cast<uint32_t>(room - static_size);
                } else {
                    log_size = 0;
                    if (room < static_size)
                        static_size = 0;
                }
            }
        }
    }
    m_dwStartOffset = used_end;
    m_dwStaticSize = static_size;
    m_dwLogSize = log_size;
    m_dwTraceSize = trace_size;

    image[descriptor] = 1;
    image[descriptor + 1] = version;
    BSWriteULong(image, descriptor + 4, m_dwStartOffset);
    BSWriteULong(image, descriptor + 8, m_dwStaticSize);
    BSWriteULong(image, descriptor + 12, m_dwLogSize);
    BSWriteULong(image, descriptor + 16, m_dwTraceSize);
    const uint32_t log_ring = m_dwStartOffset + m_dwStaticSize;
    const uint32_t trace_ring = log_ring + m_dwLogSize;
    if (m_dwLogSize >= kRingHeader)
        BSWriteULong(image, log_ring, m_dwLogSize - kRingHeader);
    if (m_dwTraceSize >= kRingHeader)
        BSWriteULong(image, trace_ring, m_dwTraceSize - kRingHeader);
    BSWriteULong(image, kHdrUsedEnd, trace_ring + m_dwTraceSize);
    UpdateLastModifiedTick(image);
    return true;
}

bool CTrvTraceFile::Open(uint32_t)
{
    return false;
}

uint32_t CTrvTraceFile::ThreadEntry(uint32_t tid, bool create) const
{
    uint32_t free_entry = 0;
    for (uint32_t i = 0; i < kThreadEntries; ++i) {
        const uint32_t entry = kThreadTableOffset + i * kThreadEntrySize;
        const uint32_t owner = BSReadULong(m_data_buffer, entry);
        if (owner == tid)
            return entry;
        if (owner == 0 && free_entry == 0)
            free_entry = entry;
    }
    return create ? free_entry : 0;
}

void CTrvTraceFile::FuncEnter(const char* str)
{
    if (!IsWritable())
        return;
    const uint32_t tid = CurrentThreadId();
    const uint32_t entry = ThreadEntry(tid, true);
    if (entry == 0)
        return;
    BSWriteULong(m_data_buffer, entry, tid);
    const uint8_t depth = m_data_buffer[entry + 4];
    if (depth < kMaxDepth) {
        char* slot = reinterpret_cast<char*>(m_data_buffer + entry + 8 + depth * kNameSlot);
        std::memset(slot, 0, kNameSlot);
        if (str)
            std::strncpy(slot, str, kNameSlot - 1);
        m_data_buffer[entry + 4] = static_cast<uint8_t>(depth + 1);
    } else {
        BSWriteUShort(m_data_buffer, entry + 6, static_cast<uint16_t>(BSReadUShort(m_data_buffer, entry + 6) + 1));
    }
}

void CTrvTraceFile::FuncLeave()
{
    if (!IsWritable())
        return;
    const uint32_t entry = ThreadEntry(CurrentThreadId(), false);
    if (entry == 0)
        return;
    const uint16_t overflow = BSReadUShort(m_data_buffer, entry + 6);
    if (overflow > 0) {
        BSWriteUShort(m_data_buffer, entry + 6, static_cast<uint16_t>(overflow - 1));
        return;
    }
    uint8_t depth = m_data_buffer[entry + 4];
    if (depth > 0)
        --depth;
    m_data_buffer[entry + 4] = depth;
    if (depth == 0)
        BSWriteULong(m_data_buffer, entry, 0);
}

uint8_t* CTrvTraceFile::LockStatic()
{
    return (IsWritable() && m_dwStaticSize > 0) ? m_data_buffer + m_dwStartOffset : nullptr;
}

bool CTrvTraceFile::StaticRoom(uint32_t offset, uint32_t size) const
{
    return IsWritable() && m_dwStaticSize > 0 && offset < m_dwStaticSize && size <= m_dwStaticSize - offset;
}

bool CTrvTraceFile::WriteStaticByte(uint32_t offset, uint8_t b)
{
    if (!StaticRoom(offset, 1))
        return false;
    m_data_buffer[m_dwStartOffset + offset] = b;
    UpdateLastModifiedTick(m_data_buffer);
    return true;
}

bool CTrvTraceFile::WriteStaticByteOr(uint32_t offset, uint8_t b)
{
    if (!StaticRoom(offset, 1))
        return false;
    return WriteStaticByte(offset, static_cast<uint8_t>(m_data_buffer[m_dwStartOffset + offset] | b));
}

bool CTrvTraceFile::WriteStaticByteUpd(uint32_t offset, int8_t c)
{
    if (!StaticRoom(offset, 1))
        return false;
    return WriteStaticByte(offset, static_cast<uint8_t>(m_data_buffer[m_dwStartOffset + offset] + c));
}

bool CTrvTraceFile::WriteStaticWord(uint32_t offset, uint16_t w)
{
    if (!StaticRoom(offset, 2))
        return false;
    BSWriteUShort(m_data_buffer, m_dwStartOffset + offset, w);
    UpdateLastModifiedTick(m_data_buffer);
    return true;
}

bool CTrvTraceFile::WriteStaticWordUpd(uint32_t offset, int16_t s)
{
    if (!StaticRoom(offset, 2))
        return false;
    return WriteStaticWord(offset,
                           static_cast<uint16_t>(BSReadUShort(m_data_buffer, m_dwStartOffset + offset) + s));
}

bool CTrvTraceFile::WriteStaticDWord(uint32_t offset, uint32_t dw)
{
    if (!StaticRoom(offset, 4))
        return false;
    BSWriteULong(m_data_buffer, m_dwStartOffset + offset, dw);
    UpdateLastModifiedTick(m_data_buffer);
    return true;
}

bool CTrvTraceFile::WriteStaticDWordUpd(uint32_t offset, int32_t i)
{
    if (!StaticRoom(offset, 4))
        return false;
    return WriteStaticDWord(offset,
                            BSReadULong(m_data_buffer, m_dwStartOffset + offset) + static_cast<uint32_t>(i));
}

bool CTrvTraceFile::WriteStaticString(uint32_t offset, const char* str)
{
    const char* text = str ? str : "";
    const uint32_t size = static_cast<uint32_t>(std::strlen(text)) + 1;
    if (!StaticRoom(offset, size))
        return false;
    std::memcpy(m_data_buffer + m_dwStartOffset + offset, text, size);
    UpdateLastModifiedTick(m_data_buffer);
    return true;
}

bool CTrvTraceFile::WriteTrace(uint32_t area, uint8_t level, uint8_t event, const CTrvTraceFormator& formator)
{
    if (!IsWritable())
        return false;
    uint32_t ring;
    if (area == 0 && m_dwTraceSize > kRingHeader)
        ring = m_dwStartOffset + m_dwStaticSize + m_dwLogSize;
    else if (area == 1 && m_dwLogSize > kRingHeader)
        ring = m_dwStartOffset + m_dwStaticSize;
    else
        return false;
    const uint32_t length = kRecordHeader + formator.GetSize();
    if (length > kMaxRecord)
        return false;
    formator.SerializeTo(m_trace_buffer + kRecordHeader);
    PutRecordHeader(m_trace_buffer, static_cast<uint16_t>(length), level, event, formator.GetFormat());

    uint8_t* image = m_data_buffer;
    const uint32_t capacity = BSReadULong(image, ring);
    uint32_t head = BSReadULong(image, ring + 4);
    uint32_t tail = BSReadULong(image, ring + 8);
    // A corrupt ring header would send the copies outside the image.
    if (capacity != (ring == m_dwStartOffset + m_dwStaticSize ? m_dwLogSize : m_dwTraceSize) - kRingHeader ||
        head >= capacity || tail >= capacity || length >= capacity)
        return false;
    uint8_t* data = image + ring + kRingHeader;
    uint32_t room = (head < tail ? tail : capacity + tail) - head - 1;
    while (room < length) {
        uint32_t dropped = (static_cast<uint32_t>(data[tail]) << 8) | data[(tail + 1) % capacity];
        if (dropped == 0 || dropped >= kMaxRecord)
            dropped = 1;
        tail = (tail + dropped) % capacity;
        room += dropped;
    }
    const uint32_t first = capacity - head < length ? capacity - head : length;
    std::memcpy(data + head, m_trace_buffer, first);
    std::memcpy(data, m_trace_buffer + first, length - first);
    head = (head + length) % capacity;
    BSWriteULong(image, ring + 4, head);
    BSWriteULong(image, ring + 8, tail);
    UpdateLastModifiedTick(image);
    return true;
}

uint32_t CTrvTraceFile::GetFileSize() const
{
    return m_bOpen ? BSReadULong(m_data_buffer, kHdrUsedEnd) : 0;
}

bool CTrvTraceFile::GetTraceBuffer(uint8_t* lpBuffer, uint32_t dwSize) const
{
    // A closed image has no used part: its zero bytes fit any room.
    const uint32_t used = GetFileSize();
    if ((!lpBuffer && dwSize > 0) || used > dwSize || used > m_file_size)
        return false;
    if (used > 0)
        std::memcpy(lpBuffer, m_data_buffer, used);
    return true;
}

void CTrvTraceFile::UpdateLastModifiedTick(uint8_t* lpData)
{
    if (lpData)
        BSWriteULong(lpData, kHdrTickChanged, MyGetTickCount());
}

// --- CTrvTraceArchive ----------------------------------------------------------

CTrvTraceArchive::CTrvTraceArchive(const char* file_path)
{
    if (!file_path)
        return;
    const int fd = CreatePrivateFile(file_path);
    if (fd < 0)
        return;
    m_fp = fdopen(fd, "wb");
    if (!m_fp) {
        ::close(fd);
        return;
    }
    uint8_t header[22];
    std::memcpy(header, "TRVARC", 6);
    timeval now;
    gettimeofday(&now, nullptr);
    BSWriteULong(header, 6, static_cast<uint32_t>(getpid()));
    BSWriteULong(header, 10, static_cast<uint32_t>(now.tv_sec));
    BSWriteULong(header, 14, static_cast<uint32_t>(now.tv_usec / 1000));
    BSWriteULong(header, 18, MyGetTickCount());
    std::fwrite(header, 1, sizeof(header), m_fp);
}

CTrvTraceArchive::~CTrvTraceArchive()
{
    if (m_fp)
        std::fclose(m_fp);
}

int CTrvTraceArchive::WriteTrace(uint8_t type, uint8_t level, uint8_t event, const CTrvTraceFormator& formator)
{
    const uint32_t length = kRecordHeader + formator.GetSize();
    if (!m_fp || length > CTrvTraceFile::kMaxRecord)
        return 1;
    m_trace_buffer[0] = type;
    formator.SerializeTo(m_trace_buffer + 1 + kRecordHeader);
    PutRecordHeader(m_trace_buffer + 1, static_cast<uint16_t>(length), level, event, formator.GetFormat());
    if (std::fwrite(m_trace_buffer, 1, length + 1, m_fp) != length + 1)
        return 1;
    std::fflush(m_fp);
    return 0;
}

// --- Free functions -------------------------------------------------------------

bool InitTimer()
{
    return true;
}

uint32_t MyGetTickCount()
{
    return GetTickCount();
}

void FindFile(char* achFile)
{
    if (!achFile)
        return;
    achFile[0] = '\0';
    char home[kOXConfigPathSize];
    const char* dir = GetTorvaHomeDir();
    const char* format = "%s/logs/trvtrc.dat";
    if (!dir) {
        if (!OXGetFallbackHome(home, sizeof(home), 1))
            return;
        dir = home;
        format = "%s/trvtrc.dat";
    }
    const int n = std::snprintf(achFile, kOXConfigPathSize, format, dir);
    if (n < 0 || static_cast<size_t>(n) >= kOXConfigPathSize)
        achFile[0] = '\0';
}
