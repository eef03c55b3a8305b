// The bitmap of the drawing data (compressed scanlines, a JPEG stream or
// another encoded picture, with optional colour tables) and the 2-D affine
// matrix that records, pens and brushes name as their transformation.
#pragma once

#include "docshare/format/data/PDPathRegion.h"

// Flag bits of a bitmap.
constexpr uint8_t PD_BMP_MEMORY = 0x01;
constexpr uint8_t PD_BMP_COLORTABLE = 0x02;
constexpr uint8_t PD_BMP_COLORTABLE_A = 0x04;
// Kinds of bits.
constexpr uint8_t PD_BMP_RAW = 0;
constexpr uint8_t PD_BMP_JPEG = 1;

class CPDBitmap2 : public CPDDataObject {
public:
    CPDBitmap2() : m_size() { SetObjectType(43); }
    ~CPDBitmap2() override { Cleanup(); }

    DWORD GetSerializeSize() override;
    bool Compare(CPDObject* pObject) override;

    uint8_t GetFlag() const { return m_bFlag; }
    bool IsMemoryBitmap() const { return (m_bFlag & PD_BMP_MEMORY) != 0; }
    void SetIsMemoryBitmap(bool bOn)
    {
        m_bFlag = static_cast<uint8_t>(bOn ? (m_bFlag | PD_BMP_MEMORY) : (m_bFlag & ~PD_BMP_MEMORY));
    }
    uint8_t GetCompression() const { return m_bCompression; }
    void SetCompression(uint8_t n) { m_bCompression = n; }
    uint8_t GetType() const { return m_bType; }
    void SetType(uint8_t n) { m_bType = n; }
    tagPDSize& GetSize() { return m_size; }
    void SetSize(const tagPDSize& s) { m_size = s; }
    uint8_t GetPixelFormat() const { return m_bPixelFormat; }
    void SetPixelFormat(uint8_t n)
    {
        m_bPixelFormat = n;
        m_bType = PD_BMP_RAW;
    }
    uint32_t GetStride() const { return m_nStride; }
    void SetStride(uint32_t n)
    {
        m_nStride = n;
        m_bType = PD_BMP_RAW;
    }
    bool IsTherePixelFormat() const { return m_bType == PD_BMP_RAW; }
    bool IsThereStride() const { return m_bType == PD_BMP_RAW; }
    // Take ownership; a given table sets its flag bit.
    CPDColorTable* GetColortable() { return m_pColorTable; }
    void SetColortable(CPDColorTable* pTable);
    CPDColorTableA* GetColortableA() { return m_pColorTableA; }
    void SetColortableA(CPDColorTableA* pTable);
    bool IsThereColorTable() const { return (m_bFlag & PD_BMP_COLORTABLE) != 0; }
    bool IsThereColorTableA() const { return (m_bFlag & PD_BMP_COLORTABLE_A) != 0; }
    uint32_t GetRawBitsSize() const { return m_nUnzippedSize; }
    void SetRawBitsSize(uint32_t n) { m_nUnzippedSize = n; }
    uint32_t GetBitsSize() const { return m_nBitsSize; }
    uint8_t* GetBits() { return m_pBits; }
    // A copy of the bits; none (false when memory ran out) otherwise.
    bool SetBits(uint32_t nSize, const uint8_t* pBits);
    void Cleanup();

protected:
    // A flag that announces a table not held writes an empty one.
    bool WriteBody(CPDArchive& ar, CPDDoc& oDoc) override;
    void ReadBody(CPDArchive& ar, CPDDoc& oDoc) override;

private:
    uint8_t m_bFlag = 0;
    uint8_t m_bCompression = 0;
    uint8_t m_bType = 0;
    tagPDSize m_size;
    uint8_t m_bPixelFormat = 0;
    uint32_t m_nStride = 0;
    CPDColorTable* m_pColorTable = nullptr;
    CPDColorTableA* m_pColorTableA = nullptr;
    uint32_t m_nUnzippedSize = 0;
    uint32_t m_nBitsSize = 0;
    uint8_t* m_pBits = nullptr;

};

struct tagPDMatrix {
    float m11;
    float m12;
    float m21;
    float m22;
    float m31;
    float m32;
};

class CPDMatrix : public CPDDataObject {
public:
    CPDMatrix() : m_matrix() { SetObjectType(50); }

    DWORD GetSerializeSize() override { return 36; }
    bool Compare(CPDObject* pObject) override;
    tagPDMatrix& GetMatrix() { return m_matrix; }
    void SetMatrix(const tagPDMatrix& m) { m_matrix = m; }

protected:
    bool WriteBody(CPDArchive& ar, CPDDoc& oDoc) override;
    void ReadBody(CPDArchive& ar, CPDDoc& oDoc) override;

private:
    tagPDMatrix m_matrix;
};
