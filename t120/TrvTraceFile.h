// Binary trace image of one process (header, per-thread call stacks and up
// to four areas of counters, a log ring and a trace ring), the registry of
// processes keeping one, the record body builder and a plain archive file.
// All numbers in images and files are big-endian.
#pragma once

#include <cstdint>
#include <cstdio>

// Byte order of the stored numbers: MyBSSwap turns a number into the value
// whose bytes in memory are its big-endian form, and back, through the
// reversing swap on a little-endian host and the plain one on a big-endian
// host (MyBSIsLittleEndian decides, once).
bool MyBSIsLittleEndian();
uint16_t MyBSLittelEndianSwap(uint16_t value);
uint32_t MyBSLittelEndianSwap(uint32_t value);
uint16_t MyBSBigEndianSwap(uint16_t value);
uint32_t MyBSBigEndianSwap(uint32_t value);
uint16_t MyBSSwap(uint16_t value);
uint32_t MyBSSwap(uint32_t value);

// Big-endian access at a byte offset of an image or record.
void BSWriteUShort(uint8_t* base, uint32_t offset, uint16_t value);
void BSWriteULong(uint8_t* base, uint32_t offset, uint32_t value);
uint16_t BSReadUShort(const uint8_t* base, uint32_t offset);
uint32_t BSReadULong(const uint8_t* base, uint32_t offset);

// A named memory block held on the heap (not shared between processes on
// this platform, so opening an existing block never succeeds).
class CTrvMapFile
{
public:
    CTrvMapFile() = default;
    virtual ~CTrvMapFile();

    CTrvMapFile(const CTrvMapFile&) = delete;
    CTrvMapFile& operator=(const CTrvMapFile&) = delete;

    // 1 for a new block of file_size bytes (not cleared); 0 when the name
    // is null, the size is 0 (open an existing block) or memory is short.
    int Open(const char* file_name, uint32_t file_size);
    uint8_t* Lock(uint32_t dwMilliseconds);
    void Unlock() {}
    // Writes the whole block to a file of the block's name (created 0600 or
    // truncated, never through a symbolic link); the block stays.
    void Close();
    void Cleanup();

    uint8_t* GetBuffer() const { return m_data_buffer; }
    uint32_t GetSize() const { return m_file_size; }

protected:
    char* m_file_name = nullptr;
    uint32_t m_file_size = 0;
    uint8_t* m_data_buffer = nullptr;
};

struct TrvTraceMgrItem
{
    uint32_t pid;
};

// Registry "TrvTraceManager": 100 process-id slots, 0 for a free one.
class CTrvTraceMgrFile : public CTrvMapFile
{
public:
    static constexpr uint32_t kSlots = 100;

    bool Open();
    bool IsOpen() const { return m_bOpen; }
    bool Add(const TrvTraceMgrItem* pItem);
    uint32_t GetList(uint32_t* pTable, uint32_t size);
    // No process of this platform can be asked about: always false.
    static bool IsProcessAlive(uint32_t pid);

private:
    bool m_bOpen = false;
};

// Body of one record: up to 16 fields of which the first 8 are serialised,
// each a 32-bit number or a length-prefixed byte string.
class CTrvTraceFormator
{
public:
    static constexpr int kMaxFields = 16;
    static constexpr int kSerialisedFields = 8;

    CTrvTraceFormator& AddULong(uint32_t value);
    // The bytes must stay valid until the record is written.
    CTrvTraceFormator& AddBytes(const void* data, uint32_t length);
    CTrvTraceFormator& AddString(const char* text);

    uint16_t GetFormat() const { return m_format; }
    // Bytes SerializeTo writes; 0xFFFF once the body has grown past what a
    // record can hold.
    uint16_t GetSize() const { return m_size; }
    uint16_t GetCount() const { return m_count; }
    void SerializeTo(uint8_t* buffer) const;

private:
    bool AddField(int kind, uint32_t value, const uint8_t* data, uint32_t length);

    uint16_t m_count = 0;
    uint16_t m_format = 0;
    uint16_t m_size = 0;
    uint32_t m_values[kMaxFields] = {};
    const uint8_t* m_pointers[kMaxFields] = {};
    uint32_t m_lengths[kMaxFields] = {};
};

class CTrvTraceFile : public CTrvMapFile
{
public:
    static constexpr uint32_t kImageSize = 327680;
    static constexpr uint32_t kThreadTableOffset = 112;
    static constexpr uint32_t kThreadEntrySize = 4104;
    static constexpr uint32_t kThreadEntries = 4;
    static constexpr uint32_t kAreas = 4;
    static constexpr uint32_t kFirstAreaOffset = kThreadTableOffset + kThreadEntries * kThreadEntrySize;
    static constexpr uint32_t kMaxRecord = 1024;
    static constexpr uint32_t kMaxDepth = 64;

    // Opens the registry only; the object stays closed.
    CTrvTraceFile();
    // Sets up area `type` (0 to 3) of a new image.
    CTrvTraceFile(uint32_t type, uint8_t version, uint32_t static_size, uint32_t dynamic_size, uint32_t log_size);
    ~CTrvTraceFile() override;

    // Another process's image cannot be reached on this platform.
    bool Open(uint32_t pid);
    bool IsOpen() const { return m_bOpen; }
    bool IsWritable() const { return m_bOpen && m_bWrite; }

    void FuncEnter(const char* str);
    void FuncLeave();

    uint8_t* LockStatic();
    void UnlockStatic() {}
    bool WriteStaticByte(uint32_t offset, uint8_t b);
    bool WriteStaticByteOr(uint32_t offset, uint8_t b);
    bool WriteStaticByteUpd(uint32_t offset, int8_t c);
    bool WriteStaticWord(uint32_t offset, uint16_t w);
    bool WriteStaticWordUpd(uint32_t offset, int16_t s);
    bool WriteStaticDWord(uint32_t offset, uint32_t dw);
    bool WriteStaticDWordUpd(uint32_t offset, int32_t i);
    bool WriteStaticString(uint32_t offset, const char* str);

    // Area 0 writes to the trace ring, area 1 to the log ring.
    bool WriteTrace(uint32_t area, uint8_t level, uint8_t event, const CTrvTraceFormator& formator);

    uint32_t GetFileSize() const;
    // Copies the used part of the image when it fits in dwSize bytes, none
    // of a closed one; false when it does not fit or the buffer is missing
    // with room claimed.
    bool GetTraceBuffer(uint8_t* lpBuffer, uint32_t dwSize) const;
    void Save2File() {}
    void UpdateLastModifiedTick(uint8_t* lpData);

    uint32_t GetStartOffset() const { return m_dwStartOffset; }
    uint32_t GetStaticSize() const { return m_dwStaticSize; }
    uint32_t GetLogSize() const { return m_dwLogSize; }
    uint32_t GetTraceSize() const { return m_dwTraceSize; }

private:
    bool SetUpArea(uint32_t type, uint8_t version, uint32_t static_size, uint32_t trace_size, uint32_t log_size);
    bool StaticRoom(uint32_t offset, uint32_t size) const;
    uint32_t ThreadEntry(uint32_t tid, bool create) const;

    CTrvTraceMgrFile* m_mgr_map_file = nullptr;
    uint8_t m_trace_buffer[kMaxRecord] = {};
    bool m_bOpen = false;
    bool m_bWrite = false;
    uint32_t m_dwStartOffset = 0;
    uint32_t m_dwStaticSize = 0;
    uint32_t m_dwLogSize = 0;
    uint32_t m_dwTraceSize = 0;
};

// Streams records into a plain file: a 22-byte header ("TRVARC", process
// id, creation time in seconds and milliseconds, tick), then per record one
// type byte followed by the 12-byte record header and the body.
class CTrvTraceArchive
{
public:
    // Creates the file 0600 (or truncates it), never through a symbolic link.
    explicit CTrvTraceArchive(const char* file_path);
    virtual ~CTrvTraceArchive();

    CTrvTraceArchive(const CTrvTraceArchive&) = delete;
    CTrvTraceArchive& operator=(const CTrvTraceArchive&) = delete;

    bool IsOpen() const { return m_fp != nullptr; }
    // 0 when written; 1 without a file or for a record above 1024 bytes.
    int WriteTrace(uint8_t type, uint8_t level, uint8_t event, const CTrvTraceFormator& formator);

private:
    FILE* m_fp = nullptr;
    uint8_t m_trace_buffer[CTrvTraceFile::kMaxRecord + 1] = {};
};

bool InitTimer();
uint32_t MyGetTickCount();
// The default archive path: "trvtrc.dat" in the "logs" folder of the home
// directory (the private fallback home when none is set); achFile holds
// 512 bytes and is empty when no such folder can be had.
void FindFile(char* achFile);
