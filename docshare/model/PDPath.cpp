// Path records with their delta-coded, run-length typed points, and the
// path's hand-over to the path drawer of the GDI emulation.
#include "docshare/model/PDPath.h"

#include "common/LittleEndian.h"
#include "docshare/gdi/x11/PDLegacyDraw.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDrawOp.h"
#include "docshare/model/PDModelContext.h"

#include <cstring>
#include <memory>

namespace {

// Codings of a coordinate in the type byte: x in bits 4-5, y in bits 6-7.
constexpr uint8_t kCodeWord = 0;
constexpr uint8_t kCodeByte = 1;
constexpr uint8_t kCodeDelta = 2;
constexpr uint8_t kCodeNibbles = 3;

bool InByte(int v)
{
    return v >= -128 && v <= 127;
}

bool InNibble(int v)
{
    return v >= -8 && v <= 7;
}

int16_t Add16(int a, int b)
{
    return static_cast<int16_t>(static_cast<uint16_t>(a + b));
}

// Coordinate bytes that a stored type byte calls for.
DWORD CoordinateBytes(uint8_t nType)
{
    const uint8_t nX = (nType >> 4) & 3;
    const uint8_t nY = nX == kCodeNibbles ? kCodeNibbles : (nType >> 6) & 3;
    const DWORD nXBytes = nX == kCodeWord ? 2 : 1;
    const DWORD nYBytes = nY == kCodeWord ? 2 : (nY == kCodeNibbles ? 0 : 1);
    return nXBytes + nYBytes;
}

// One coordinate in the coding, p the previous point's value.
int16_t DecodeCoordinate(const unsigned char*& p, uint8_t nCode, int nPrevious, bool bFirst)
{
    switch (nCode) {
    case kCodeWord: {
        const auto v = LeRead16(p);
        p += 2;
        return static_cast<int16_t>(v);
    }
    case kCodeByte:
        return static_cast<int8_t>(*p++);
    default:
        return bFirst ? static_cast<int16_t>(*p++) : Add16(nPrevious, static_cast<int8_t>(*p++));
    }
}

}  // namespace

CPDControlPoint::CPDControlPoint(CPDPath& oPath) : m_oPath(oPath)
{
    SetObjectType(0);
    SetObjectID(0);
}

bool CPDControlPoint::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    return PDReadBoundedBody(arFile, nObjectSize, [this](CPDArchive& body) { return ReadCoreData_Early(body); });
}

bool CPDControlPoint::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, m_oPath.GetSizeWidth());
    return WriteCoreData_Early(arFile);
}

bool CPDControlPoint::Do_Read_Early(CPDArchive& arFile)
{
    return ReadCoreData_Early(arFile);
}

bool CPDControlPoint::Do_Write_Early(CPDArchive& arFile)
{
    return WriteCoreData_Early(arFile);
}

bool CPDControlPoint::ReadCoreData_Early(CPDArchive& ar)
{
    tagControlPoint& counts = m_oPath.m_struPDPath.PathControlPoint;
    if (ar.Remaining() < 4) {
        counts = {};
        return false;
    }
    ar >> counts.PointNumber >> counts.ControlTypeSize;
    const DWORD n = counts.PointNumber;
    // No points: the arrays held stay until points replace them.
    if (n == 0)
        return true;
    m_oPath.FreePoints();
    // Every point takes a coordinate byte at least: the counts must fit the body.
    if (counts.ControlTypeSize > ar.Remaining() || n > ar.Remaining() - counts.ControlTypeSize) {
        counts = {};
        return false;
    }
    if (!m_oPath.MakePoints(n))
        return PassOverPoints(ar);
    std::unique_ptr<unsigned char, decltype(&PDFreeMem)> pRuns(
        static_cast<unsigned char*>(PDAllocMem(counts.ControlTypeSize)), &PDFreeMem);
    if (counts.ControlTypeSize && !pRuns) {
        m_oPath.FreePoints();
        return PassOverPoints(ar);
    }
    if (counts.ControlTypeSize)
        ar.Read(pRuns.get(), counts.ControlTypeSize);
    uint8_t* pTypes = m_oPath.m_pControlPointType;
    DWORD nTypes = 0;
    DWORD nCoordinates = 0;
    for (DWORD i = 0; i + 1 < counts.ControlTypeSize && nTypes < n; i += 2) {
        const uint8_t nRun = pRuns.get()[i];
        const uint8_t nType = pRuns.get()[i + 1];
        for (uint8_t k = 0; k < nRun && nTypes < n; ++k) {
            pTypes[nTypes++] = nType;
            nCoordinates += CoordinateBytes(nType);
        }
    }
    if (nTypes < n || nCoordinates > ar.Remaining()) {
        m_oPath.FreePoints();
        counts = {};
        return false;
    }
    std::unique_ptr<unsigned char, decltype(&PDFreeMem)> pBytes(static_cast<unsigned char*>(PDAllocMem(nCoordinates)),
                                                               &PDFreeMem);
    if (!pBytes) {
        // Without memory the path has no points; the next record follows them.
        m_oPath.FreePoints();
        counts = {};
        ar.Seek(PDSEEK_CUR, static_cast<int32_t>(nCoordinates));
        return true;
    }
    ar.Read(pBytes.get(), nCoordinates);
    const unsigned char* p = pBytes.get();
    tagPDPoint* pPoints = m_oPath.m_pControlPoint;
    tagPDPoint previous = {0, 0};
    for (DWORD i = 0; i < n; ++i) {
        const uint8_t nX = (pTypes[i] >> 4) & 3;
        const uint8_t nY = (pTypes[i] >> 6) & 3;
        const bool bFirst = i == 0;
        tagPDPoint pt;
        if (nX == kCodeNibbles) {
            const uint8_t b = *p++;
            pt.x = bFirst ? (b >> 4) : Add16(previous.x, (b >> 4) - 8);
            pt.y = bFirst ? (b & 15) : Add16(previous.y, (b & 15) - 8);
        } else {
            pt.x = DecodeCoordinate(p, nX, previous.x, bFirst);
            pt.y = nY == kCodeNibbles ? 0 : DecodeCoordinate(p, nY, previous.y, bFirst);
        }
        pPoints[i] = pt;
        pTypes[i] &= 0x0F;
        previous = pt;
    }
    return true;
}

bool CPDControlPoint::PassOverPoints(CPDArchive& ar)
{
    // The runs, two bytes at a time, tell the coordinate bytes behind them;
    // the path is left without points, the archive behind its record.
    tagControlPoint& counts = m_oPath.m_struPDPath.PathControlPoint;
    const DWORD n = counts.PointNumber;
    DWORD nTypes = 0;
    DWORD nCoordinates = 0;
    for (DWORD i = 0; i + 1 < counts.ControlTypeSize; i += 2) {
        uint8_t nRun = 0;
        uint8_t nType = 0;
        ar >> nRun >> nType;
        for (uint8_t k = 0; k < nRun && nTypes < n; ++k, ++nTypes)
            nCoordinates += CoordinateBytes(nType);
    }
    if (counts.ControlTypeSize % 2)
        ar.Seek(PDSEEK_CUR, 1);
    const bool bWhole = nTypes == n && nCoordinates <= ar.Remaining();
    counts = {};
    if (!bWhole)
        return false;
    ar.Seek(PDSEEK_CUR, static_cast<int32_t>(nCoordinates));
    return true;
}

bool CPDControlPoint::WriteCoreData_Early(CPDArchive& ar)
{
    tagControlPoint& counts = m_oPath.m_struPDPath.PathControlPoint;
    const DWORD n = counts.PointNumber;
    const tagPDPoint* pPoints = m_oPath.m_pControlPoint;
    const uint8_t* pTypes = m_oPath.m_pControlPointType;
    // A type byte per point, then at most 4 coordinate bytes per point; the
    // runs of type bytes take at most 2 bytes per point.
    std::unique_ptr<unsigned char, decltype(&PDFreeMem)> pWork(
        n && pPoints && pTypes ? static_cast<unsigned char*>(PDAllocMem(n * 5)) : nullptr, &PDFreeMem);
    std::unique_ptr<unsigned char, decltype(&PDFreeMem)> pRuns(
        pWork ? static_cast<unsigned char*>(PDAllocMem(n * 2)) : nullptr, &PDFreeMem);
    if (!pRuns) {
        // A count without the points behind it would not read back: the
        // path goes out as one without points.
        counts.ControlTypeSize = 0;
        ar << static_cast<uint16_t>(0) << counts.ControlTypeSize;
        return true;
    }
    ar << counts.PointNumber;
    unsigned char* pCoded = pWork.get();
    unsigned char* pCoordinates = pWork.get() + n;
    DWORD nCoordinates = 0;
    auto put16 = [&](int v) {
        pCoordinates[nCoordinates++] = static_cast<unsigned char>(v);
        pCoordinates[nCoordinates++] = static_cast<unsigned char>(static_cast<uint16_t>(v) >> 8);
    };
    tagPDPoint previous = {0, 0};
    for (DWORD i = 0; i < n; ++i) {
        const int x = static_cast<int16_t>(pPoints[i].x);
        const int y = static_cast<int16_t>(pPoints[i].y);
        const int dx = static_cast<int16_t>(static_cast<uint16_t>(x - previous.x));
        const int dy = static_cast<int16_t>(static_cast<uint16_t>(y - previous.y));
        uint8_t nX, nY;
        if (i == 0) {
            nX = nY = kCodeWord;
            put16(x);
            put16(y);
        } else if (InNibble(dx) && InNibble(dy)) {
            nX = nY = kCodeNibbles;
            pCoordinates[nCoordinates++] = static_cast<unsigned char>((dx + 8) * 16 + (dy + 8));
        } else {
            auto code = [&](int v, int d, uint8_t& nCode) {
                if (InByte(v)) {
                    nCode = kCodeByte;
                    pCoordinates[nCoordinates++] = static_cast<unsigned char>(v);
                } else if (InByte(d)) {
                    nCode = kCodeDelta;
                    pCoordinates[nCoordinates++] = static_cast<unsigned char>(d);
                } else {
                    nCode = kCodeWord;
                    put16(v);
                }
            };
            code(x, dx, nX);
            code(y, dy, nY);
        }
        pCoded[i] = static_cast<uint8_t>((pTypes[i] & 0x0F) | (nX << 4) | (nY << 6));
        previous = {x, y};
    }
    // Runs of equal type bytes: (count, type) pairs, a count at most 255.
    DWORD nRuns = 0;
    for (DWORD i = 0; i < n;) {
        DWORD nRun = 1;
        while (i + nRun < n && pCoded[i + nRun] == pCoded[i] && nRun < 255)
            ++nRun;
        pRuns.get()[nRuns++] = static_cast<unsigned char>(nRun);
        pRuns.get()[nRuns++] = pCoded[i];
        i += nRun;
    }
    counts.ControlTypeSize = static_cast<uint16_t>(nRuns);
    ar << counts.ControlTypeSize;
    ar.Write(pRuns.get(), nRuns);
    ar.Write(pCoordinates, nCoordinates);
    return true;
}

CPDPath::CPDPath() : m_oControlPoint(*this)
{
    SetObjectType(PD_OBJ_PATH);
}

CPDPath::~CPDPath()
{
    FreePoints();
}

void CPDPath::FreePoints()
{
    if (m_pControlPoint != m_aControlPoint)
        PDFreeMem(m_pControlPoint);
    if (m_pControlPointType != m_aControlPointType)
        PDFreeMem(m_pControlPointType);
    m_pControlPoint = nullptr;
    m_pControlPointType = nullptr;
}

bool CPDPath::MakePoints(DWORD n)
{
    FreePoints();
    if (n <= PD_PATH_INLINE_POINTS) {
        m_pControlPoint = m_aControlPoint;
        m_pControlPointType = m_aControlPointType;
        return true;
    }
    m_pControlPoint = static_cast<tagPDPoint*>(PDAllocMem(n * sizeof(tagPDPoint)));
    m_pControlPointType = static_cast<uint8_t*>(PDAllocMem(n));
    if (m_pControlPoint && m_pControlPointType)
        return true;
    FreePoints();
    return false;
}

bool CPDPath::IntializeIDObject(CPDDoc& oDoc)
{
    m_oControlPoint.SetPDDocument(&oDoc);
    return true;
}

uint8_t CPDPath::GetSizeWidth() const
{
    const uint16_t n = m_struPDPath.PathControlPoint.PointNumber;
    if (n <= 31)
        return 1;
    return n < 5000 ? 2 : 4;
}

void CPDPath::SetPDPathStru(const tagPDPath& stru)
{
    m_struPDPath = stru;
    SetObjectType(PD_OBJ_PATH);
}

void CPDPath::SetPDPathExtraData(uint8_t* pControlPointType, tagPDPoint* pControlPoint)
{
    SetPDPathExtraData(pControlPointType, pControlPoint, 1);
}

void CPDPath::SetPDPathExtraData(uint8_t* pControlPointType, tagPDPoint* pControlPoint, uint8_t bOwnMemory)
{
    FreePoints();
    if (bOwnMemory) {
        m_pControlPointType = pControlPointType;
        m_pControlPoint = pControlPoint;
        return;
    }
    const DWORD n = m_struPDPath.PathControlPoint.PointNumber;
    if (!pControlPointType || !pControlPoint || n == 0 || !MakePoints(n))
        return;
    std::memcpy(m_pControlPointType, pControlPointType, n);
    std::memcpy(m_pControlPoint, pControlPoint, n * sizeof(tagPDPoint));
}

void CPDPath::SetPDPathExtraData(unsigned char* pControlPoint, DWORD)
{
    FreePoints();
    const DWORD n = m_struPDPath.PathControlPoint.PointNumber;
    if (pControlPoint && n > 0 && MakePoints(n)) {
        std::memcpy(m_pControlPointType, pControlPoint, n);
        std::memcpy(m_pControlPoint, pControlPoint + n, n * sizeof(tagPDPoint));
    }
    PDFreeMem(pControlPoint);
}

bool CPDPath::ReadCore(CPDArchive& ar)
{
    tagPDPath& r = m_struPDPath;
    if (ar.Remaining() < 7 + PDColorPairSize(GetObjectFlag()))
        return false;
    ar >> r.OriginalShape >> r.PathModeAndFillAndMixMode;
    ar.ReadBackandForeColor(r.BackgroundColor, r.ForegroundColor, GetObjectFlag());
    ar >> r.Rop2 >> r.Pen;
    r.Brush = PD_NO_OBJECT;
    if ((r.PathModeAndFillAndMixMode >> 4) >= 2) {
        if (ar.Remaining() < 4)
            return false;
        ar >> r.Brush;
    }
    return true;
}

void CPDPath::WriteCore(CPDArchive& ar)
{
    tagPDPath& r = m_struPDPath;
    ar << r.OriginalShape << r.PathModeAndFillAndMixMode;
    SetObjectFlag(ar.WriteBackandForeColor(r.BackgroundColor, r.ForegroundColor, GetObjectFlag()));
    ar << r.Rop2 << r.Pen;
    if ((r.PathModeAndFillAndMixMode >> 4) >= 2)
        ar << r.Brush;
}

bool CPDPath::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    return PDReadBoundedBody(arFile, nObjectSize, [this](CPDArchive& body) {
        return ReadCore(body) && m_oControlPoint.SerializeFromArchive(body, PD_POLICY_CURRENT, nullptr);
    });
}

bool CPDPath::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, GetSizeWidth());
    WriteCore(arFile);
    return m_oControlPoint.SerializeToArchive(arFile, PD_POLICY_CURRENT);
}

bool CPDPath::Do_Read_Early(CPDArchive& arFile)
{
    return m_oObjectHeader.ReadHeader_Early(arFile) != 0 && ReadCore(arFile) &&
           m_oControlPoint.ReadCoreData_Early(arFile);
}

bool CPDPath::Do_Write_Early(CPDArchive& arFile)
{
    return WriteEarlyRecord(arFile, GetSizeWidth(), [&] {
        WriteCore(arFile);
        return m_oControlPoint.WriteCoreData_Early(arFile);
    });
}

void CPDPath::Draw(PDGraphicContext* pGC, IPDPageContext* pPage)
{
    if (!m_pControlPoint || !m_pControlPointType)
        return;
    uint8_t nPathMode = 0, nFillMode = 0, nMixMode = 0;
    DetachMode(m_struPDPath.PathModeAndFillAndMixMode, &nPathMode, &nFillMode, &nMixMode);
    CPDPen* pPen = nullptr;
    if (m_struPDPath.Pen != PD_NO_OBJECT) {
        if (!m_pCPDPen)
            m_pCPDPen = static_cast<CPDPen*>(PDFindPageObject(PDModelDoc(m_pPDDocument), PDModelPage(pPage), m_struPDPath.Pen, PD_OBJ_PEN));
        pPen = m_pCPDPen;
    }
    std::unique_ptr<CPDBrush> pTemporary;
    CPDBrush* pBrush = PDResolveBrush(m_struPDPath.Brush, m_pCPDBrush, pTemporary, PDModelDoc(m_pPDDocument), PDModelPage(pPage));
    DrawPath(pGC, m_struPDPath.OriginalShape, m_struPDPath.PathControlPoint.PointNumber, m_pControlPointType,
             m_pControlPoint, nPathMode, nFillMode, nMixMode, m_struPDPath.BackgroundColor,
             m_struPDPath.ForegroundColor, m_struPDPath.Rop2, pPen, pBrush);
}
