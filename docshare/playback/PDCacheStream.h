// The player's cache of shared data blocks: an append-only private temporary
// file of entries (a u32 length, little-endian, then the bytes), named by
// their file offsets, behind one memory window that gathers appends and
// serves reads.
#pragma once

#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/object/PDArchive.h"

#include <cstdint>
#include <memory>
#include <string>

class CPDDataBlock;

// A temporary file of this process in the run's private folder
// (PDRunTempDir): created new, 0600, never through a link, under a name
// nobody can guess.
class CPDTempFile {
public:
    CPDTempFile() = default;
    virtual ~CPDTempFile() = default;
    CPDTempFile(const CPDTempFile&) = delete;
    CPDTempFile& operator=(const CPDTempFile&) = delete;

    // A new empty file (the previous name is forgotten), named after nUnique,
    // the process and 64 random bits; false when the folder or the file
    // cannot be had, or when the path is not UTF-8 (the name is held wide).
    virtual bool Create(unsigned long nUnique);
    // Removes the file of the name, if any, and forgets the name.
    virtual bool Delete();
    // True without a name, when the file cannot be opened or when it holds
    // nothing.
    virtual bool IsEmpty() const;
    // Whether the file of the name opens for reading and writing; one that
    // had gone is made again, empty (0600, never through a link).
    virtual bool IsExist() const;
    // The name in UTF-8; empty without one.
    std::string GetPath() const { return m_lpszTempFile.toUTF8(); }

private:
    PDUTF16String m_lpszTempFile;
};

// A file archive over a new temporary file, removed by Clear and on
// destruction.
class CPDTempFileArchive : public CPDFileArchive {
public:
    CPDTempFileArchive();
    ~CPDTempFileArchive() override;
    void Clear();
    // A new empty file after Clear; false when it cannot be made.
    bool Reopen();
    const CPDTempFile& GetTempFile() const { return m_oTempFile; }

private:
    CPDTempFile m_oTempFile;
};

// Window states: empty, a copy of file bytes, appended entries not saved.
constexpr uint8_t PD_CACHE_WINDOW_EMPTY = 0x21;
constexpr uint8_t PD_CACHE_WINDOW_FILE = 0x11;
constexpr uint8_t PD_CACHE_WINDOW_UNSAVED = 0x12;

class CPDCacheStream {
public:
    static constexpr uint32_t kWindowSize = 5140000;

    explicit CPDCacheStream(CPDArchive& arFile) : m_oArchive(arFile) {}
    virtual ~CPDCacheStream();
    CPDCacheStream(const CPDCacheStream&) = delete;
    CPDCacheStream& operator=(const CPDCacheStream&) = delete;

    // Makes the window (false when it cannot be had) or saves it; the window
    // then maps nothing.
    virtual bool Initialize();
    // Saves the window and lets it go.
    virtual void UInitialize();
    // Appends one entry: its offset, or -1 (no window, the source short of
    // the bytes, or offsets past 2 GiB).
    virtual int32_t Write(CPDDataBlock& oDataBlock);
    virtual int32_t Write(CPDArchive& arFile, uint32_t nDataSize);
    // The entry's bytes into the archive, or a new block of them.
    virtual bool Read(int32_t objectOffset, CPDArchive& arFile);
    virtual bool Read(int32_t objectOffset, CPDDataBlock& oDataBlock);
    // The entry's bytes inside the window and their count; null (count 0)
    // when the entry is not wholly there. Valid until the next operation.
    virtual const uint8_t* Read(int32_t objectOffset, uint32_t& nDataSize);

    // For a new, empty file: no window, no entries.
    void Restart();

    bool InitWriteStreamMem();
    bool SaveStreamMem();
    // Loads the entry at nOffset into the window; the bytes loaded.
    uint32_t GetStreamMem(int32_t nOffset);
    uint32_t GetStreamMem(int32_t nOffset, uint32_t nSize);

    uint8_t GetWindowState() const { return m_nStreamMemFlag; }
    int32_t GetWindowOffset() const { return m_nReadStreamOffset; }
    uint32_t GetWindowBytes() const { return m_nValidMemSize; }
    uint32_t GetFileBytes() const { return m_nStreamFileSize; }

private:
    bool AllocWindow();
    // Room for n bytes, the valid ones kept.
    bool Grow(uint64_t n);
    void MapEmptyAtEnd();
    // Appends n bytes that fill(pDest) writes; -1 when that fails.
    template <typename Fill>
    int32_t Append(uint32_t n, Fill fill);

    uint8_t m_nStreamMemFlag = PD_CACHE_WINDOW_EMPTY;
    int32_t m_nReadStreamOffset = -1;
    uint32_t m_nValidMemSize = 0;
    std::unique_ptr<uint8_t[]> m_pMemStream;
    uint32_t m_nMemCapacity = 0;
    uint32_t m_nStreamFileSize = 0;
    CPDArchive& m_oArchive;
};

// Results are entry offsets, 0xFFFFFFFF for a failure.
class CPDCacheMgr {
public:
    CPDCacheMgr() : m_oStream(m_oTempArchive) {}
    virtual ~CPDCacheMgr() { UInitialize(); }
    CPDCacheMgr(const CPDCacheMgr&) = delete;
    CPDCacheMgr& operator=(const CPDCacheMgr&) = delete;

    // Makes a new file after UInitialize; false without a usable file.
    virtual bool Initialize();
    // Lets the window go and removes the file.
    virtual void UInitialize();
    virtual uint32_t CacheObject(CPDArchive& arFile);
    virtual uint32_t CacheObject(const uint8_t* pData, uint32_t nDataSize);
    virtual uint32_t CacheObject(uint32_t oMemHandle);
    virtual uint32_t CacheObject(CPDDataBlock& oDataBlock);
    virtual uint32_t CacheObject(CPDArchive& arFile, uint32_t nDataSize);
    virtual const uint8_t* ReadObject(uint32_t nObjectID, uint32_t& nDataSize);
    virtual bool ReadObject(int32_t objectOffset, CPDArchive& arFile);
    virtual bool ReadObject(int32_t objectOffset, CPDDataBlock& oDataBlock);

    // Whether the temporary file could be made.
    bool IsUsable() const { return m_oTempArchive.IsOpen(); }
    std::string GetFilePath() const { return m_oTempArchive.GetTempFile().GetPath(); }

private:
    CPDTempFileArchive m_oTempArchive;
    CPDCacheStream m_oStream;
};
