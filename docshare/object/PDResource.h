// Drawing resources of the early object form: the null object, pens,
// brushes, bitmaps, regions, sounds and videos. Their record bodies are the
// same in both layouts; operations refer to them by id.
#pragma once

#include "docshare/object/PDObject.h"

#include <algorithm>
#include <cstdint>

constexpr uint16_t PD_OBJ_PEN = 32;
constexpr uint16_t PD_OBJ_BRUSH = 33;
constexpr uint16_t PD_OBJ_BITMAP = 34;
constexpr uint16_t PD_OBJ_REGION = 35;
constexpr uint16_t PD_OBJ_SOUND = 88;
constexpr uint16_t PD_OBJ_VIDEO = 89;

// Pen style of user-defined dashes.
constexpr uint8_t PD_PEN_USER_DEFINED = 7;

struct tagPDPen {
    uint8_t PenStyle;
    int16_t PenWidth;
    tagPDColor PenColor;
    uint8_t EndCapAndJoinStyle;
    uint8_t UserDefineLength;
};
typedef tagPDPen PDPen;

struct tagPDBrush {
    uint8_t BrushStyle;
    tagPDColor BrushColor;
    uint8_t BrushHatch;
    union {
        uint32_t Bitmap;
        uint8_t Pattern[8];
        tagPDColor GradientColor;
        uint32_t GradientData;
    } BrushPattern;
};
typedef tagPDBrush PDBrush;

struct tagPDBitmap {
    uint16_t BitmapWidth;
    uint16_t BitmapHeight;
    uint8_t BitmapBitCount;
    uint8_t BitmapCompression;
    uint8_t BitmapColorNum;
    uint32_t BitmapBitsSize;
};
typedef tagPDBitmap PDBitmap;

struct tagPDRegion {
    uint16_t RectNum;
};
typedef tagPDRegion PDRegion;

struct tagPDSound {
    uint8_t SoundFormat;
    uint32_t TimeLength;
    uint32_t DataSize;
};
typedef tagPDSound PDSound;

struct tagPDVideo {
    uint8_t VideoFormat;
    uint32_t TimeLength;
    uint32_t DataSize;
};
typedef tagPDVideo PDVideo;

// An object whose record body is one core, the same in both layouts, with
// the size width its writer chooses. In the current layout the core reads
// only the body the framing gives it; a count that runs past it leaves its
// buffer empty and its bytes to the framing as extra bytes.
class CPDCoreObject : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    // False when the record ends inside the fixed fields.
    virtual bool ReadCoreData_Early(CPDArchive& arFile) = 0;
    virtual bool WriteCoreData_Early(CPDArchive& arFile) = 0;
    // Width of the size field of the record's header.
    virtual uint8_t GetSizeWidth() = 0;

    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;
};

// Reads a body of nSize bytes through a view that ends with it, then moves
// the archive past what the reader took.
template <typename F>
bool PDReadBoundedBody(CPDArchive& arFile, DWORD nSize, F&& read);

class CPDNullObject : public CPDIDObject {
public:
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    CPDNullObject();
    DWORD GetSerializeSize() override { return 12; }
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;
};

class CPDPen : public CPDCoreObject {
public:
    CPDPen();
    ~CPDPen() override;
    DWORD GetSerializeSize() override;
    bool Compare(CPDObject* pObject) override;
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    uint8_t GetSizeWidth() override;

    void SetPDPenStru(const tagPDPen& struPen) { m_struPDPen = struPen; }
    const tagPDPen& GetPDPenStru() const { return m_struPDPen; }
    // Takes the buffer (PDAllocMem) of 32-bit dash entries and its size as
    // given (also without a buffer); frees the old one unless it is handed
    // again.
    void SetPDPenExtraData(unsigned char* pUserDefineBuffer, DWORD dwUserDefineBufferSize);
    const int32_t* GetUserDefineBuffer() const { return reinterpret_cast<const int32_t*>(m_pUserDefineBuffer); }
    DWORD GetUserDefineBufferSize() const { return m_dwUserDefineBufferSize; }

private:
    tagPDPen m_struPDPen = {};
    unsigned char* m_pUserDefineBuffer = nullptr;
    DWORD m_dwUserDefineBufferSize = 0;
};

class CPDBrush : public CPDCoreObject {
public:
    CPDBrush();
    // A solid brush of one colour, not in any table.
    explicit CPDBrush(tagPDColor color);
    DWORD GetSerializeSize() override { return 28; }
    bool Compare(CPDObject* pObject) override;
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    uint8_t GetSizeWidth() override { return 1; }

    void SetPDBrushStru(const tagPDBrush& struBrush) { m_struPDBrush = struBrush; }
    const tagPDBrush& GetPDBrushStru() const { return m_struPDBrush; }

private:
    tagPDBrush m_struPDBrush = {};
};

class CPDBitmap : public CPDCoreObject {
public:
    CPDBitmap();
    ~CPDBitmap() override;
    DWORD GetSerializeSize() override;
    bool Compare(CPDObject* pObject) override;
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    uint8_t GetSizeWidth() override;

    void SetPDBitmapStru(const tagPDBitmap& struBitmap) { m_struPDBitmap = struBitmap; }
    const tagPDBitmap& GetPDBitmapStru() const { return m_struPDBitmap; }
    // Takes both buffers (PDAllocMem) and their sizes as given; frees the
    // old ones unless they are handed again.
    void SetPDBitmapExtraData(unsigned char* pBitmapColorTableBuffer, DWORD dwBitmapColorTableBufferSize,
                              unsigned char* pBitmapBitsBuffer, DWORD dwBitmapBitsBufferSize);
    const unsigned char* GetColorTableBuffer() const { return m_pBitmapColorTableBuffer; }
    DWORD GetColorTableBufferSize() const { return m_dwBitmapColorTableBufferSize; }
    const unsigned char* GetBitsBuffer() const { return m_pBitmapBitsBuffer; }
    DWORD GetBitsBufferSize() const { return m_dwBitmapBitsBufferSize; }

    // Bytes of the colour table of a bit count: 3 per entry up to 8 bits.
    static DWORD ColorTableSize(uint8_t nBitCount);

private:
    tagPDBitmap m_struPDBitmap = {};
    unsigned char* m_pBitmapColorTableBuffer = nullptr;
    DWORD m_dwBitmapColorTableBufferSize = 0;
    unsigned char* m_pBitmapBitsBuffer = nullptr;
    DWORD m_dwBitmapBitsBufferSize = 0;
};

class CPDRegion : public CPDCoreObject {
public:
    CPDRegion();
    ~CPDRegion() override;
    DWORD GetSerializeSize() override { return 14 + m_dwRectListBufferSize; }
    bool Compare(CPDObject* pObject) override;
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    uint8_t GetSizeWidth() override;

    void SetPDRegionStru(const tagPDRegion& struRegion) { m_struPDRegion.RectNum = struRegion.RectNum; }
    const tagPDRegion& GetPDRegionStru() const { return m_struPDRegion; }
    // Takes a list (PDAllocMem) of size / 16 tagPDRect. A list of 65535
    // rectangles or more is thinned to fit the 16-bit count, which is then
    // set; a shorter list, or none with its size, leaves the count to
    // SetPDRegionStru. The list held, handed again, is kept.
    void SetPDRegionExtraData(unsigned char* pRectListBuffer, DWORD dwRectListBufferSize);
    const tagPDRect* GetRectList() const { return reinterpret_cast<const tagPDRect*>(m_pRectListBuffer); }
    DWORD GetRectListBufferSize() const { return m_dwRectListBufferSize; }

private:
    tagPDRegion m_struPDRegion = {};
    unsigned char* m_pRectListBuffer = nullptr;
    DWORD m_dwRectListBufferSize = 0;
};

// Sound and video share their record: a format byte, a time length and the data.
template <typename T, uint16_t TYPE>
class CPDMediaObject : public CPDCoreObject {
public:
    CPDMediaObject() { SetObjectType(TYPE); }
    ~CPDMediaObject() override { PDFreeMem(m_pData); }
    // The data counted as its record says, held or not; a size past the
    // width of the answer gives the widest.
    DWORD GetSerializeSize() override { return DWORD(std::min<uint64_t>(24 + uint64_t(m_dwDataSize), 0xFFFFFFFF)); }
    // Equal types, records and data (a buffer not held counts as no bytes).
    bool Compare(CPDObject* pObject) override;
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    uint8_t GetSizeWidth() override { return 4; }

    const T& GetStru() const { return m_struMedia; }
    void SetStru(const T& stru) { m_struMedia = stru; }
    // Takes the buffer (PDAllocMem); frees the old one. The size stays as
    // given even without a buffer.
    void SetExtraData(unsigned char* pData, DWORD dwDataSize);
    const unsigned char* GetData() const { return m_pData; }
    DWORD GetDataSize() const { return m_dwDataSize; }

protected:
    T m_struMedia = {};
    unsigned char* m_pData = nullptr;
    DWORD m_dwDataSize = 0;
};

class CPDSound : public CPDMediaObject<tagPDSound, PD_OBJ_SOUND> {
public:
    const tagPDSound& GetPDSoundStru() const { return GetStru(); }
    void SetPDSoundStru(const tagPDSound& stru) { SetStru(stru); }
    void SetPDSoundExtraData(unsigned char* pData, DWORD dwSize) { SetExtraData(pData, dwSize); }
};

class CPDVideo : public CPDMediaObject<tagPDVideo, PD_OBJ_VIDEO> {
public:
    const tagPDVideo& GetPDVideoStru() const { return GetStru(); }
    void SetPDVideoStru(const tagPDVideo& stru) { SetStru(stru); }
    void SetPDVideoExtraData(unsigned char* pData, DWORD dwSize) { SetExtraData(pData, dwSize); }
};

extern template class CPDMediaObject<tagPDSound, PD_OBJ_SOUND>;
extern template class CPDMediaObject<tagPDVideo, PD_OBJ_VIDEO>;

template <typename F>
bool PDReadBoundedBody(CPDArchive& arFile, DWORD nSize, F&& read)
{
    nSize = std::min(nSize, arFile.Remaining());
    const int32_t nStart = arFile.Tell();
    unsigned char* pBody = nullptr;
    unsigned char* pCopy = nullptr;
    if (arFile.GetArchiveType() == PD_ARCHIVE_MEMORY) {
        pBody = static_cast<CPDMemArchive&>(arFile).GetBuffer() + nStart;
    } else if (const unsigned char* pHeld = arFile.Peek(nSize)) {
        // The body is read where the archive holds it; nothing below
        // touches arFile until the position is set behind it.
        pBody = const_cast<unsigned char*>(pHeld);
    } else if (nSize > 0) {
        pCopy = static_cast<unsigned char*>(PDAllocMem(nSize));
        if (!pCopy)
            return false;
        nSize = arFile.Read(pCopy, nSize);
        pBody = pCopy;
    }
    bool bRead;
    int32_t nUsed;
    {
        CPDMemArchive oBody(pBody, nSize, 0);
        bRead = read(static_cast<CPDArchive&>(oBody));
        nUsed = oBody.Tell();
    }
    PDFreeMem(pCopy);
    arFile.Seek(PDSEEK_BEGIN, nStart + nUsed);
    return bRead;
}

struct tagPDSoundEffect {
    uint8_t SoundEffectType;
    uint32_t Sound;
};
typedef tagPDSoundEffect PDSoundEffect;

// The sound of a transition (or of a shape's action or animation settings):
// five bytes in a record of its own, or bare in the early layout.
class CPDSoundEffect : public CPDCoreObject {
public:
    explicit CPDSoundEffect(tagPDSoundEffect& struSound);
    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    uint8_t GetSizeWidth() override { return 1; }
    // The early layout has no record header.
    bool Do_Read_Early(CPDArchive& arFile) override { return ReadCoreData_Early(arFile); }
    bool Do_Write_Early(CPDArchive& arFile) override { return WriteCoreData_Early(arFile); }
    // The record at the sizes it was read with (1, or 0 without a document).
    int WriteByReadSize(CPDArchive& arFile);

    tagPDSoundEffect& m_struSoundEffect;
};
