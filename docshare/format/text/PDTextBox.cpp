// The text box (type 90): margins, layout bytes and paragraph ids, the same
// body in the current and early forms.
#include "docshare/format/text/PDTextObjects.h"

#include <algorithm>

// Takes over the buffer and frees the one held, so it must come from PDAllocMem. Passing the held
// pointer again frees nothing and only sets the size.
void CPDTextBoxRecord::SetExtraData(unsigned char* pParagraphData, DWORD dwParagraphDataSize)
{
    if (pParagraphData != m_pParagraphData)
        PDFreeMem(m_pParagraphData);
    m_pParagraphData = pParagraphData;
    m_dwParagraphDataSize = dwParagraphDataSize;
}

// Up to 31 ids give 1, 32 to 4999 give 2, and 5000 or more give 4.
uint8_t CPDTextBoxRecord::HeaderSizeWidth(DWORD nParagraphs)
{
    return nParagraphs <= 31 ? 1 : nParagraphs < 5000 ? 2 : 4;
}

// The count written never exceeds the whole ids in the buffer: ParagraphNum 5 with 12 bytes gives
// 3. Without a buffer it is 0.
uint16_t CPDTextBoxRecord::IdsToWrite() const
{
    if (!m_pParagraphData)
        return 0;
    return static_cast<uint16_t>(std::min<DWORD>(m_struPDTextBox.ParagraphNum, m_dwParagraphDataSize / 4));
}

void CPDTextBoxRecord::WriteBody(CPDArchive& ar)
{
    const tagPDTextBox& r = m_struPDTextBox;
    const uint16_t n = IdsToWrite();
    ar << r.Margin.left << r.Margin.top << r.Margin.right << r.Margin.bottom << r.Orientation << r.Flag
       << r.HorizontalAnchor << r.VerticalAnchor << n;
    for (uint16_t i = 0; i < n; ++i) {
        uint32_t id = 0;
        // The buffer keeps ids with the low byte first: bytes 01 02 00 00 make 0x0201.
        for (int b = 3; b >= 0; --b)
            id = (id << 8) | m_pParagraphData[4 * i + b];
        ar << id;
    }
}

// Reads into a copy and stores it last, so a failure leaves both the record and the id buffer as
// they were.
bool CPDTextBoxRecord::ReadBody(PDBodyIn& in)
{
    tagPDTextBox r = m_struPDTextBox;
    in >> r.Margin.left >> r.Margin.top >> r.Margin.right >> r.Margin.bottom >> r.Orientation >> r.Flag >>
        r.HorizontalAnchor >> r.VerticalAnchor >> r.ParagraphNum;
    if (!in.Ok())
        return false;
    const DWORD nSize = 4 * static_cast<DWORD>(r.ParagraphNum);
    // Ids that pass the body are an error; with none the buffer held stays.
    if (nSize && !in.Room(nSize))
        return false;
    if (nSize) {
        auto* pData = static_cast<unsigned char*>(PDAllocMem(nSize));
        if (!pData)
            return false;
        for (DWORD i = 0; i < r.ParagraphNum; ++i) {
            uint32_t id = 0;
            in >> id;
            // Stored low byte first, as WriteBody and InitializeParagraph read it.
            for (int b = 0; b < 4; ++b)
                pData[4 * i + b] = static_cast<unsigned char>(id >> (8 * b));
        }
        SetExtraData(pData, nSize);
    }
    m_struPDTextBox = r;
    return true;
}

bool CPDTextBoxRecord::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    // Both use IdsToWrite, so the header width fits the count in the body.
    SeekObjectHeader(arFile, HeaderSizeWidth(IdsToWrite()));
    WriteBody(arFile);
    return true;
}

bool CPDTextBoxRecord::Do_Write_Early(CPDArchive& arFile)
{
    return WriteEarlyRecord(arFile, HeaderSizeWidth(IdsToWrite()), [&] {
        WriteBody(arFile);
        return true;
    });
}

bool CPDTextBoxRecord::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    PDBodyIn in(arFile, arFile.Tell() + static_cast<int64_t>(nObjectSize));
    return ReadBody(in);
}

bool CPDTextBoxRecord::Do_Read_Early(CPDArchive& arFile)
{
    const int64_t nEnd = pdformat::ReadEarlyHeader(m_oObjectHeader, arFile);
    if (nEnd < 0)
        return false;
    PDBodyIn in(arFile, nEnd);
    const bool bRead = ReadBody(in);
    // Leaves the archive at the record's end whether or not the body was read.
    arFile.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nEnd));
    return bRead;
}
