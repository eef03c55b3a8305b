// The step every sender of local changes shares: a PDU encoded into a fresh
// archive (with what the sender appends behind it), queued for the
// conference and, while the meeting is recorded, handed to the recorder as
// one payload. A PDU whose body cannot be enciphered is neither sent nor
// recorded.
#pragma once

#include "docshare/model/PDArchive.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDvApp;
class CDvRemoteViewImpl;
class CPDDocument;
class CPDNetworkPDU;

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
// A text as UTF-8, enciphered when bEncrypt (nothing when that fails).
std::vector<uint8_t> DvTextBytes(const wchar_t* pszText, bool bEncrypt);
// A text as a u32 byte count and its UTF-8 bytes, enciphered when bEncrypt
// (a count of 0 when that fails, or for an empty text).
void DvWriteCountedText(CPDMemArchive& ar, const wchar_t* pszText, bool bEncrypt);
// The document PDU of a new document (action 1, the panelist and
// application-type parameter, the recording flag), its header and title.
bool DvEncodeNewDocument(CDvApp& app, CPDDocument& doc, CPDMemArchive& ar, uint16_t nRVNFlag);
