// The step every sender of local changes shares: a PDU encoded into a fresh
// archive (with what the sender appends behind it), queued for the
// conference and, while the meeting is recorded, handed to the recorder as
// one payload. A PDU whose body cannot be enciphered is neither sent nor
// recorded.
#pragma once

#include "docshare/object/PDArchive.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDvApp;
class CDvRemoteViewImpl;
class CPDDocument;
class CPDAnnotationPage;
class CPDDataBlock;
class CPDNetworkPDU;
class CPDWbPageHeader;
template <typename T, int N> class CPDArrayBase;

// Recording event types of the payloads the remote view hands its recorder.
constexpr uint8_t DV_EV_DOC_SETTINGS = 1;
constexpr uint8_t DV_EV_DOC_NAME = 2;
constexpr uint8_t DV_EV_PAGE_DATA = 3;
constexpr uint8_t DV_EV_ANNO_NEWPAGE = 5;
constexpr uint8_t DV_EV_ANNO_NEW = 6;
constexpr uint8_t DV_EV_ANNO_DELALL = 7;
constexpr uint8_t DV_EV_ANNO_DEL = 8;
constexpr uint8_t DV_EV_LASR_NEW = 9;
constexpr uint8_t DV_EV_LASR_DEL = 10;
constexpr uint8_t DV_EV_PNTR_NEW = 11;
constexpr uint8_t DV_EV_PNTR_DELALL = 12;
constexpr uint8_t DV_EV_PNTR_DEL = 13;
constexpr uint8_t DV_EV_ANIM_2K = 14;
constexpr uint8_t DV_EV_ANIM_EVENT = 15;
constexpr uint8_t DV_EV_WHITEBOARD = 16;
constexpr uint8_t DV_EV_LOAD_PPT = 17;
constexpr uint8_t DV_EV_DOC_NEW = 18;
constexpr uint8_t DV_EV_DOC_DEL = 19;
constexpr uint8_t DV_EV_DOC_SWITCH = 20;
constexpr uint8_t DV_EV_PAGE_NEW = 21;
constexpr uint8_t DV_EV_PAGE_SWITCH = 23;
constexpr uint8_t DV_EV_WHITEBOARD_DEL = 32;
constexpr uint8_t DV_EV_WHITEBOARD_SWITCH = 33;
constexpr uint8_t DV_EV_DOC_NEW_EX = 128;
constexpr uint8_t DV_EV_DOC_SWITCH_EX = 129;
constexpr uint8_t DV_EV_PAGE_NEW_EX = 130;
constexpr uint8_t DV_EV_PAGE_SWITCH_EX = 131;
constexpr uint8_t DV_EV_WHITEBOARD_NEW_EX = 159;
constexpr uint8_t DV_EV_DATA = 255;

// What the recording gets of one PDU: its event type, ids and parameters
// and the table-of-contents text.
struct DvRecordAs {
    uint8_t nEvent = 0;
    uint32_t dwDocID = 0xFFFFFFFF;
    uint32_t dwPageID = 0xFFFFFFFF;
    uint32_t nParam0 = 0xFFFFFFFF;
    uint32_t nParam1 = 0xFFFFFFFF;
    std::string strToc;
};

// A record of the event for a document and page, the parameters none.
inline DvRecordAs DvRecordOf(uint8_t nEvent, uint32_t dwDocID, uint32_t dwPageID)
{
    DvRecordAs rec;
    rec.nEvent = nEvent;
    rec.dwDocID = dwDocID;
    rec.dwPageID = dwPageID;
    return rec;
}

// Writes what follows the PDU; false drops the whole message.
using DvBodyExtras = std::function<bool(CPDMemArchive&)>;

// The PDU with policy 3, then the extras. False when either fails (the
// archive then holds nothing usable).
bool DvEncodePdu(CPDNetworkPDU& pdu, CPDMemArchive& ar, const DvBodyExtras& extras = nullptr);
// The encoded bytes as one recording payload of the PDU's type, with the
// priority and channel given; nothing unless the view records.
void DvRecordBytes(CDvRemoteViewImpl& view, CPDMemArchive& ar, uint8_t nPduType, const DvRecordAs& rec,
                   int16_t nPriority, uint32_t dwChannel = 0);
// Encodes, queues with the priority and channel, and records when pRecord
// names an event. False when nothing went out.
bool DvSendAndRecord(CDvRemoteViewImpl& view, CPDNetworkPDU& pdu, int16_t nPriority, uint32_t dwChannel,
                     const DvRecordAs* pRecord, const DvBodyExtras& extras = nullptr);
// A text as UTF-8, enciphered when bEncrypt (nothing when that fails); an
// empty text is handed to the cipher too only with bEncipherEmpty.
std::vector<uint8_t> DvTextBytes(const wchar_t* pszText, bool bEncrypt, bool bEncipherEmpty = false);
// A text as a u32 byte count and its UTF-8 bytes, enciphered when bEncrypt
// (a count of 0 when that fails, or for an empty text).
void DvWriteCountedText(CPDMemArchive& ar, const wchar_t* pszText, bool bEncrypt);
// The document PDU of a new document (action 1, the panelist and
// application-type parameter, the recording flag), its header and title.
bool DvEncodeNewDocument(CDvApp& app, CPDDocument& doc, CPDMemArchive& ar, uint16_t nRVNFlag);
// The same PDU with nLowByte in the parameter's low byte beside the
// application type (a recording's carries the type alone: 0).
bool DvEncodeDocumentPdu(CPDDocument& doc, CPDMemArchive& ar, uint8_t nLowByte, uint16_t nRVNFlag);
// The blocks of a page's shared tables not shared yet: those without an id
// get one and are queued to send (the queue takes them; the others are
// freed), and the document registers each table with the new id of its
// place (0 when fewer ids came), ready. Each registration is traced as a
// page sent (by its id), or as a page recorded (by its number, bRecording).
void DvUploadTableBlocks(CDvRemoteViewImpl& view, CPDDocument& doc, CPDArrayBase<CPDDataBlock*, 16>& aBlocks,
                         const CPDArrayBase<uint16_t, 16>& aTableIDs, CPDArrayBase<uint32_t, 16>& aIDs, uint32_t dwPageID,
                         bool bRecording = false);
// The page PDU of a page (action 1, or 2 for a blank page) with its header
// and counted title behind it; the title in the clear goes to *pTocTitle.
bool DvEncodePagePdu(CPDDocument& doc, uint32_t dwPageID, CPDWbPageHeader& header, uint16_t nRVNFlag,
                     CPDMemArchive& ar, std::string* pTocTitle);
// The annotation PDU of a whole page (action 6): the annotations and the
// pointers behind it, enciphered when the session enciphers.
bool DvEncodeAnnotPage(CPDDocument& doc, uint32_t dwPageID, CPDAnnotationPage& page, CPDMemArchive& ar);
// Whether the bytes fit one recording payload (16,000 bytes with the
// payload's header and length).
bool DvFitsOnePayload(CPDMemArchive& ar);
