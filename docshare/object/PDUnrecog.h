// The unrecognised-data store of a document: bytes that no reader understood
// are appended to a temporary stream file behind a large memory window and
// handed back by handle when the object is written again.
#pragma once

#include "docshare/object/PDArchive.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

class CPDDoc;
class CPDUnrecogManager;

// Size of the memory window in front of the stream file.
constexpr DWORD PD_STREAM_WINDOW_SIZE = 5140000;

// Window states.
constexpr uint8_t PD_STREAM_NEW = 0;
constexpr uint8_t PD_STREAM_EMPTY = 0x21;
constexpr uint8_t PD_STREAM_SAVED = 0x11;
constexpr uint8_t PD_STREAM_UNSAVED = 0x12;

// One memory window over the stream file. A record is a 4-byte host-order
// length and its bytes; its handle is the file offset of the length.
class CPDStreamManager {
public:
    explicit CPDStreamManager(CPDUnrecogManager& oUnrecogManager) : m_oUnrecogManager(oUnrecogManager) {}
    ~CPDStreamManager();
    CPDStreamManager(const CPDStreamManager&) = delete;
    CPDStreamManager& operator=(const CPDStreamManager&) = delete;

    // Saves and resets an existing window, or creates one.
    bool InitializeStream();
    // Saves the window and releases it.
    bool UInitializeStream();
    // The file offset of the new record made from the next n bytes of the
    // archive (no more than it has left), or -1.
    int32_t AddDataToStream(CPDArchive& arFile, DWORD n);
    // The record's bytes inside the window and their count; null with count
    // 0 when there is no such record.
    unsigned char* GetDataFromStream(int32_t nOffset, DWORD& nSize);
    bool InitWriteStreamMem();
    // Writes unsaved records to the file.
    bool SaveStreamMem();
    // Loads the window from the file at nOffset: nSize bytes, or the whole
    // record there when it is longer.
    bool GetStreamMem(int32_t nOffset, DWORD nSize);

    // Closes the stream file without saving; the owner removes it.
    void CloseStreamFile();
    bool IsStreamFileOpen() const { return m_hFile != -1; }

    uint8_t m_nStreamMemFlag = PD_STREAM_NEW;
    int32_t m_nReadStreamOffset = -1;
    DWORD m_nValidMemSize = 0;
    CPDMemArchive* m_pMemStream = nullptr;
    DWORD m_nStreamFileSize = 0;
    CPDUnrecogManager& m_oUnrecogManager;

private:
    bool CreateWindow();
    void ResetWindow();
    void DestroyWindow();
    // The stream file, created on the first save.
    bool OpenStreamFile();
    unsigned char* WindowData() { return m_pMemStream->GetBuffer(); }
    DWORD WindowCapacity() { return m_pMemStream->GetBufferSize(); }
    // The record at a window position, when it lies whole in the valid bytes.
    unsigned char* RecordAt(DWORD nPos, DWORD& nSize);

    int m_hFile = -1;
};

class CPDUnrecogManager {
public:
    explicit CPDUnrecogManager(CPDDoc& oDoc);
    ~CPDUnrecogManager();
    CPDUnrecogManager(const CPDUnrecogManager&) = delete;
    CPDUnrecogManager& operator=(const CPDUnrecogManager&) = delete;

    // The handle of a record made from the next nDataSize bytes, or PD_NO_OBJECT.
    DWORD AddObject(CPDArchive& arFile, DWORD nDataSize);
    // Valid until the next call into the store.
    unsigned char* GetObjectData(DWORD nObjectID, DWORD& nDataSize);
    bool InitializeSerialize() { return true; }
    // Saves and releases the window.
    bool UInitializeSerialize();
    bool IsTempStreamExist();
    bool IsTempStreamEmpty();

    // The stream file's name, null when none could be made.
    const wchar_t* GetStreamFileName() const { return m_lpszTempStreamFile; }

    CPDStreamManager m_oStream;
    uint8_t m_bIsInitialize = 0;
    CPDDoc& m_oDoc;
    wchar_t* m_lpszTempStreamFile = nullptr;

private:
    void CreateStreamFile();
    void RemoveStreamFile();
};
