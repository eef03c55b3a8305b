// The header fields that hold a recorded RTP stream together, checked
// packet by packet against the packets around: one byte changed in a
// packet's header (its source, sequence number, time stamp, version byte or
// payload type) would make the engine take the packet for a new stream, a
// stream of another kind or a frame of its own, and the frame it belongs to
// would lose it.
#pragma once

#include <cstdint>
#include <deque>

#include "toolkit/CmDef.h"

struct CRtpFields
{
    BYTE first;        // version, padding, extension and CSRC count
    BYTE payloadType;  // without the marker
    bool marker;
    WORD seq;
    DWORD ts;
    DWORD ssrc;
};

// The fields of the 12-byte fixed header; false when length is shorter.
bool ReadRtpFields(const BYTE* rtp, DWORD length, CRtpFields& out);
// Writes the fields into a fixed header of 12 bytes or more.
void WriteRtpFields(BYTE* rtp, const CRtpFields& fields);

// Whether p, recorded between last and next, is out of line with them while
// they agree with each other: one source, version byte and payload type, next
// two sequence numbers after last (p stands in the place between), and next
// at last's time or up to 2 s of RTP time after it. p must hold the number
// between, or (with their source) one more than 64 away from it: a packet
// that arrived out of order holds a number near it and is left as it is.
// mended gets the fields p must have had: last's source, version byte and
// payload type, the number between and p's marker; as its time last's when
// next shares it, p's own when it lies from last's to next's (p ends the one
// frame, begins the other or is a frame of its own), else last's or, after
// a marked packet, next's. False (mended untouched) when p is in line or
// cannot be told.
bool RtpMendBetween(const CRtpFields& last, const CRtpFields& p, const CRtpFields& next, CRtpFields& mended);

// The packets of one stream as they come.
class CRtpLine
{
public:
    // Whether p follows the last packet taken beyond question: same source,
    // version byte, payload type and time, and the next sequence number. A
    // packet that does not (the first of each frame among them) is checked
    // against the one after it (RtpMendBetween).
    bool Follows(const CRtpFields& p) const;
    void Take(const CRtpFields& p);
    bool HasLast() const { return m_bHaveLast; }
    const CRtpFields& Last() const { return m_last; }
    void Reset() { m_bHaveLast = false; }

private:
    CRtpFields m_last = {};
    bool m_bHaveLast = false;
};

// The packets a stream lacks by its sequence numbers, counted as the
// packets come: a step of more than one leaves the numbers between missing
// until a late packet fills one of them; a number more than 1000 from the
// stream's (another source, a sender that started over) starts the count
// afresh from it.
class CRtpGaps
{
public:
    // A packet of source ssrc and number seq, recorded at time.
    void Take(DWORD ssrc, WORD seq, DWORD time);
    uint64_t Missing() const { return m_qwMissing; }
    // The recording times of the first and the last gap found.
    DWORD First() const { return m_dwFirst; }
    DWORD Last() const { return m_dwLast; }

private:
    bool m_bHaveLast = false;
    DWORD m_dwSsrc = 0;
    WORD m_wHighest = 0;
    // The numbers still missing near the highest, oldest first; older gaps
    // stay counted.
    std::deque<WORD> m_missing;
    uint64_t m_qwMissing = 0;
    DWORD m_dwFirst = 0;
    DWORD m_dwLast = 0;
};
