// Receiving the annotations: each is handed to its callback with its
// points, font and texts copied out of the body. Every list is read only
// inside the body; a kind whose callback is not registered is not read.
#include "appshare/protocol/tshapi/TsAnnotPdu.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsRcvOrder.h"
#include "appshare/protocol/tshapi/TsRcvRead.h"

#include <array>
#include <cstring>
#include <memory>

namespace appshare {

namespace {

struct FreeMem {
    void operator()(void* p) const { TShFreeMem(p); }
};
template <class T>
using Buffer = std::unique_ptr<T, FreeMem>;

template <class T>
Buffer<T> Alloc(uint64_t size)
{
    // An empty list still gets a block, so that null means failure.
    return Buffer<T>(static_cast<T*>(TShAllocMem(uint32_t(size ? size : 1))));
}

// The points of a stroke at `offset`, when they lie inside the body.
Buffer<TSPoint16> ReadPoints(const tagTsAsce* pAsce, const uint8_t* lpData, int32_t nDataLen, uint64_t offset,
                             uint16_t count, const char* lpszInvalid)
{
    if (offset + uint64_t(count) * TSPoint16::GetPDUSize() > uint64_t(nDataLen)) {
        TShDebugTrace(pAsce, "%s", lpszInvalid);
        return nullptr;
    }
    Buffer<TSPoint16> points = Alloc<TSPoint16>(uint64_t(count) * sizeof(TSPoint16));
    if (!points) {
        TSH_ASSERT("pointList");
        return nullptr;
    }
    const uint8_t* p = lpData + offset;
    for (uint16_t i = 0; i < count; ++i)
        points.get()[i].SerializeFrom(p + i * TSPoint16::GetPDUSize());
    return points;
}

template <class Pdu, class Pfn>
void ReceiveStroke(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, Pfn pfn, const char* lpszInvalid)
{
    Pdu pdu;
    if (!pfn || !TSReadFixed(pAsce, lpData, nDataLen, &pdu, lpszInvalid))
        return;
    // The body must hold the points behind the fixed record too, whatever
    // pduSize says.
    if (Pdu::GetPDUSize() + uint64_t(pdu.pointCount) * TSPoint16::GetPDUSize() > uint64_t(nDataLen)) {
        TShDebugTrace(pAsce, "%s", lpszInvalid);
        return;
    }
    Buffer<TSPoint16> points = ReadPoints(pAsce, lpData, nDataLen, pdu.pduSize, pdu.pointCount, lpszInvalid);
    if (points)
        pfn(pAsce, pdu.shareDataHeader.shareID, pdu.objectID, pdu.flag, pdu.pen, pdu.pointCount, points.get());
}

// The four coordinates of lines, check marks and crosses, and of the bounds
// of ellipses and rectangles.
template <class D>
std::array<int16_t, 4> Corners(const TSLineLayoutAnnotation<D>& pdu)
{
    return {pdu.startX, pdu.startY, pdu.endX, pdu.endY};
}
template <class D>
std::array<int16_t, 4> Corners(const TSBoxAnnotation<D>& pdu)
{
    return {pdu.destLeft, pdu.destTop, pdu.destRight, pdu.destBottom};
}

template <class Pdu, class Pfn>
void ReceiveShape(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, Pfn pfn, const char* lpszInvalid)
{
    Pdu pdu;
    if (!pfn || !TSReadFixed(pAsce, lpData, nDataLen, &pdu, lpszInvalid))
        return;
    const std::array<int16_t, 4> c = Corners(pdu);
    pfn(pAsce, pdu.shareDataHeader.shareID, pdu.objectID, pdu.flag, pdu.pen, c[0], c[1], c[2], c[3]);
}

}  // namespace

int32_t TShRcvHilightAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    static const char kInvalid[] = "TS_HILIGHT_ANNOTATION_PDU Invalid Pdu";
    TSHilightAnnotationPDU pdu;
    const auto pfn = pAsce->g_pfnRegCallBack.pfnHilightAnnotation;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu, kInvalid))
        return 0;
    Buffer<TSPoint16> points =
        ReadPoints(pAsce, lpData, nDataLen, TSHilightAnnotationPDU::GetPDUSize(), pdu.pointCount, kInvalid);
    if (points && pfn)
        pfn(pAsce, pdu.shareDataHeader.shareID, pdu.objectID, pdu.pen, pdu.pointCount, points.get());
    return 0;
}

int32_t TShRcvFreehandAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveStroke<TSFreehandAnnotationPDU>(pAsce, lpData, nDataLen, pAsce->g_pfnRegCallBack.pfnFreehandAnnotation,
                  "TS_FREEHAND_ANNOTATION_PDU Invalid Pdu");
    return 0;
}

int32_t TShRcvNewHilightAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveStroke<TSNewHilightAnnotationPDU>(pAsce, lpData, nDataLen,
                                             pAsce->g_pfnRegCallBack.pfnNewHilightAnnotation,
                  "TS_NEWHILIGHT_ANNOTATION_PDU Invalid Pdu");
    return 0;
}

int32_t TShRcvLineAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveShape<TSLineAnnotationPDU>(pAsce, lpData, nDataLen, pAsce->g_pfnRegCallBack.pfnLineAnnotation,
                                      " TS_LINE_ANNOTATION_PDU Invalid Pdu ");
    return 0;
}

int32_t TShRcvEllipseAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveShape<TSEllipseAnnotationPDU>(pAsce, lpData, nDataLen, pAsce->g_pfnRegCallBack.pfnEllipseAnnotation,
                                      " TS_ELLIPSE_ANNOTATION_PDU Invalid Pdu ");
    return 0;
}

int32_t TShRcvRectAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveShape<TSRectAnnotationPDU>(pAsce, lpData, nDataLen, pAsce->g_pfnRegCallBack.pfnRectAnnotation,
                                      " TS_RECT_ANNOTATION_PDU Invalid Pdu ");
    return 0;
}

int32_t TShRcvCheckAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveShape<TSCheckAnnotationPDU>(pAsce, lpData, nDataLen, pAsce->g_pfnRegCallBack.pfnCheckAnnotation, nullptr);
    return 0;
}

int32_t TShRcvXMarkAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    ReceiveShape<TSXMarkAnnotationPDU>(pAsce, lpData, nDataLen, pAsce->g_pfnRegCallBack.pfnXMarkAnnotation, nullptr);
    return 0;
}

int32_t TShRcvTextAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    static const char kInvalid[] = "TS_TEXT_ANNOTATION_PDU Invalid Pdu";
    const auto pfn = pAsce->g_pfnRegCallBack.pfnTextAnnotation;
    TSTextAnnotationPDU pdu;
    if (!pfn || !TSReadFixed(pAsce, lpData, nDataLen, &pdu, kInvalid))
        return 0;
    // A face name or text that runs past the body drops the text unsaid.
    if (!TSWhole(pdu, nDataLen))
        return 0;
    Buffer<TSAnnotFontAttribute> font =
        Alloc<TSAnnotFontAttribute>(sizeof(TSAnnotFontAttribute) + uint64_t(pdu.numOfFontNameChars));
    Buffer<uint16_t> text = Alloc<uint16_t>(pdu.numOfChars);
    if (!font || !text)
        return 0;
    *font = pdu.fontAttri;
    const uint8_t* p = lpData + TSTextAnnotationPDU::GetPDUSize();
    std::memcpy(font->faceName, p, pdu.numOfFontNameChars);
    std::memcpy(text.get(), p + pdu.numOfFontNameChars, pdu.numOfChars);
    pfn(pAsce, pdu.shareDataHeader.shareID, pdu.objectID, pdu.flag, pdu.color, pdu.startX, pdu.startY, font.get(),
        pdu.numOfFontNameChars, pdu.numOfChars, text.get());
    return 0;
}

int32_t TShRcvPointerAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    const auto pfn = pAsce->g_pfnRegCallBack.pfnPointerAnnotation;
    TSPointerAnnotationPDU pdu;
    if (!pfn || !TSReadFixed(pAsce, lpData, nDataLen, &pdu, nullptr) ||
        TSPointerAnnotationPDU::GetPDUSize() + uint64_t(pdu.numOfChars) > uint64_t(nDataLen))
        return 0;
    Buffer<uint16_t> text = Alloc<uint16_t>(pdu.numOfChars);
    if (!text)
        return 0;
    std::memcpy(text.get(), lpData + TSPointerAnnotationPDU::GetPDUSize(), pdu.numOfChars);
    pfn(pAsce, pdu.shareDataHeader.shareID, pdu.action, pdu.pointerID, pdu.param, pdu.color, pdu.posX, pdu.posY,
        pdu.PointShapeID, pdu.numOfChars, text.get());
    return 0;
}

int32_t TShRcvLaserPointerAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    const auto pfn = pAsce->g_pfnRegCallBack.pfnLaserPointerAnnotation;
    TSLaserPointerAnnotationPDU pdu;
    if (pfn && TSReadFixed(pAsce, lpData, nDataLen, &pdu, nullptr))
        pfn(pAsce, pdu.shareDataHeader.shareID, pdu.action, pdu.posX, pdu.posY);
    return 0;
}

int32_t TShRcvDelAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    const auto pfn = pAsce->g_pfnRegCallBack.pfnDelAnnotation;
    TSDelAnnotationPDU pdu;
    if (pfn && TSReadFixed(pAsce, lpData, nDataLen, &pdu, nullptr))
        pfn(pAsce, pdu.shareDataHeader.shareID, pdu.action, pdu.posX, pdu.posY);
    return 0;
}

int32_t TShRcvReplyAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    const auto pfn = pAsce->g_pfnRegCallBack.pfnReplyAnnotation;
    TSReplyAnnotationPDU pdu;
    if (pfn && TSReadFixed(pAsce, lpData, nDataLen, &pdu, nullptr))
        pfn(pAsce, pdu.shareDataHeader.shareID, pdu.nodeId, pdu.objectType, pdu.objectId, pdu.wParam, pdu.lParam);
    return 0;
}

int32_t TShRcvUndoRedoAnnotation(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    const auto pfn = pAsce->g_pfnRegCallBack.pfnUndoRedoAnnotation;
    TSUndoRedoAnnotationPDU pdu;
    if (pfn && TSReadFixed(pAsce, lpData, nDataLen, &pdu, nullptr))
        pfn(pAsce, pdu.action, pdu.state, pdu.ShareID, pdu.wParam, pdu.lParam);
    return 0;
}

}  // namespace appshare
