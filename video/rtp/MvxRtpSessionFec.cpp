// Forward error correction of the RTP session: building XOR and Reed-Solomon
// parity packets on the sending side, and on the receiving side storing
// parity packets and rebuilding lost media packets, which then join the media
// list as if they had been received.
#include <cstring>
#include <map>
#include <new>
#include <set>

#include "video/rtp/MvxRtpSession.h"
#include "video/rtp/MvxRtpTrace.h"
#include "video/rtp/RsFec.h"
#include "video/rtp/RtpFecPacket.h"

namespace {

// Symbols of one Reed-Solomon group: k media and m parity, at most 256.
const int kMaxRsSymbols = 256;
// Bytes of the word that codes each protected packet's length.
const int kRsLengthWordSize = 4;

// Stores the length least significant byte first, so the word does not depend on the machine's
// byte order: 1200 (0x4B0) becomes B0 04 00 00. These words go through the Reed-Solomon code as
// small symbols of their own, beside the packets.
void WriteLengthWord(unsigned char* word, uint32_t length)
{
    for (int i = 0; i < kRsLengthWordSize; ++i)
        word[i] = static_cast<unsigned char>(length >> (8 * i));
}

// Must mirror WriteLengthWord: it starts at the last byte, the most significant, and shifts the
// result up at each step. B0 04 00 00 gives 0, 0, 4 and then 0x4B0 = 1200.
uint32_t ReadLengthWord(const unsigned char* word)
{
    uint32_t length = 0;
    for (int i = kRsLengthWordSize - 1; i >= 0; --i)
        length = (length << 8) | word[i];
    return length;
}

// The values of an RTP header that XOR parity recovers.
struct XorRecoveryValues
{
    unsigned int pad = 0;
    unsigned int extension = 0;
    unsigned int csrcCount = 0;
    unsigned int marker = 0;
    unsigned int payloadType = 0;
    uint32_t timestamp = 0;
    uint32_t length = 0; // packet size - 12

    // XOR undoes itself, so the same call serves both sides: the sender sums the whole group, and
    // the receiver adds the packets it holds to that sum until the missing packet's values remain.
    // Bodies of 88 and 68 bytes give the sum 28; adding 88 again leaves 68.
    void Add(const CMvxRtpPacket& p, uint32_t bodyLength)
    {
        pad ^= p.get_pad_flag() ? 1u : 0u;
        extension ^= p.get_extension_flag() ? 1u : 0u;
        csrcCount ^= static_cast<unsigned int>(p.get_contrib_src_count());
        marker ^= p.get_marker_flag() ? 1u : 0u;
        payloadType ^= p.get_payload_type();
        timestamp ^= p.get_timestamp();
        length ^= bodyLength;
    }
};

// Bytes after the fixed header of a packet, 0 for a packet shorter than it.
int BodyLength(const CMvxRtpPacket& p)
{
    int body = p.get_packet_size() - MVX_RTP_FIXED_HEADER_SIZE;
    return body > 0 ? body : 0;
}

} // namespace

// The leading :: selects the free function of the same name; without it the member would call
// itself without end.
void CMMRTPSessionBase::deployXorProcess(unsigned char* dst, const unsigned char* a, const unsigned char* b, int len)
{
    ::deployXorProcess(dst, a, b, len);
}

// Sending ----------------------------------------------------------------------

int32_t CMMRTPSessionBase::CreateXorFecPackets(CMvxRtpPacket* packets, int count, unsigned int mask,
                                               CRTPFECPacket* fecPacket)
{
    // Returns -1 for null arguments, an empty selection or too small a buffer, and -2 under
    // another FEC type. These checks come before the first write, so a refused call leaves the
    // parity packet, the counter and m_wFecSeq as they were.
    if (!packets || !fecPacket) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::CreateXorFecPackets invalid parameter: pPacket = "
                            << static_cast<void*>(packets) << ", pFecPacket = " << static_cast<void*>(fecPacket));
        return -1;
    }
    if (m_dwFecType != RTP_FEC_XOR) {
        MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::CreateXorFecPackets FEC type is not RTP_FEC_XOR type: fecType = "
                              << m_dwFecType);
        return -2;
    }

    int selected = 0;
    int longest = 0;
    uint16_t base = 0;
    uint32_t latest = 0;
    for (int i = 0; i < count; ++i) {
        // The 32 mask bits repeat for longer runs: packet 33 is selected by bit 1, just as packet
        // 1 is. The second loop must apply the same test, or it would code packets that the base
        // and the longest body were not worked out for.
        if (!(mask & (1u << (i % 32))))
            continue;
        const CMvxRtpPacket& p = packets[i];
        uint16_t seq = p.get_sequence_number();
        uint32_t ts = p.get_timestamp();
        if (selected == 0 || BodyLength(p) > longest)
            longest = BodyLength(p);
        // The first selected packet seeds the base and the latest timestamp, because no fixed
        // start value would be neutral: 0 is itself a valid number.
        if (selected == 0 || compareSeq(seq, base) < 0)
            base = seq;
        if (selected == 0 || compareTS(ts, latest) > 0)
            latest = ts;
        ++selected;
    }
    if (selected == 0) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::CreateXorFecPackets invalid mask count"
                            << ", mask = " << mask << ", count = " << 0);
        return -1;
    }
    // The parity payload is the FEC header and the longest protected body.
    if (fecPacket->get_buffer_size() < MVX_RTP_FIXED_HEADER_SIZE + MVX_RTP_XOR_FEC_HEADER_SIZE + longest) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::CreateXorFecPackets fec packet buffer is too small"
                            << ", bufferSize = " << fecPacket->get_buffer_size() << ", maxPacketLen = " << longest);
        return -1;
    }

    // The counter and the FEC number move on only once the checks have passed, so a refused call
    // leaves no gap in the numbering.
    ++m_dwCreatedFecPackets;
    fecPacket->reset();
    fecPacket->set_version(2);
    fecPacket->set_payload_type(m_dwFecPayloadType & 0x7F);
    fecPacket->set_sync_source(m_dwSourceID);
    fecPacket->set_sequence_number(m_wFecSeq++);
    // The receiver files a stored parity packet under this timestamp, so the group's parity is
    // listed with the latest timestamp of its selected packets.
    fecPacket->set_timestamp(latest);
    fecPacket->set_payload_size(longest + MVX_RTP_XOR_FEC_HEADER_SIZE);

    // Bodies are summed into this area in place, so it has to hold zeros before the first one is
    // added.
    unsigned char* parity = fecPacket->get_payload_ptr() + MVX_RTP_XOR_FEC_HEADER_SIZE;
    unsigned int coveredMask = 0;
    XorRecoveryValues values;
    for (int i = 0; i < count; ++i) {
        if (!(mask & (1u << (i % 32))))
            continue;
        CMvxRtpPacket& p = packets[i];
        uint16_t seq = p.get_sequence_number();
        // The cast to 16 bits keeps the offset right across the wrap: with base 65534, number 1
        // lies at 1 - 65534 = 3 modulo 65536.
        uint16_t offset = static_cast<uint16_t>(seq - base);
        // A packet too far from the base has no mask bit to name it. It is left out of the parity,
        // the header sums and coveredMask alike, so the receiver does not count it as part of the
        // group; the call still succeeds.
        if (offset >= MVX_RTP_XOR_FEC_MAX_SPAN) {
            MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::CreateXorFecPackets sequence number slop over"
                                  << ", baseSeq = " << base << ", packetSeq = " << seq);
            continue;
        }
        // The base has the highest of the mask's 24 bits and later numbers go downwards: offset 3
        // sets 0x100000. The receiver reads the mask with the same shift.
        coveredMask |= 0x800000u >> offset;
        int body = BodyLength(p);
        values.Add(p, static_cast<uint32_t>(body));
        // Only the packet's own bytes are summed. The rest of the parity area stays as it is,
        // which amounts to padding a shorter body with zeros up to the longest.
        deployXorProcess(parity, parity, p.get_buffer() + MVX_RTP_FIXED_HEADER_SIZE, body);
    }

    // These sums travel in the parity packet's own RTP header bits and do not describe that
    // packet: a CSRC count of 3 here is the XOR of the protected counts, not three contributing
    // sources.
    fecPacket->set_pad_flag(values.pad != 0);
    fecPacket->set_extension_flag(values.extension != 0);
    fecPacket->set_marker_flag(values.marker != 0);
    fecPacket->set_contrib_src_count(static_cast<int>(values.csrcCount & 0x0F));
    fecPacket->set_fec_sequence_number_base(base);
    fecPacket->set_fec_mask(coveredMask);
    fecPacket->set_fec_recover_payload_type(static_cast<unsigned char>(values.payloadType & 0x7F));
    fecPacket->set_fec_recover_timestamp(values.timestamp);
    fecPacket->set_fec_recover_length(static_cast<unsigned short>(values.length));
    return 0;
}

// Codes whole packets, headers included, and runs the code a second time over their length words,
// so the receiver can tell how much of a rebuilt symbol is packet. Returns -1 for bad input, -2
// under another FEC type and 1 when there is no model or the encoding is refused. After a 1 the
// parity headers are partly written, but no counter or number has moved.
int32_t CMMRTPSessionBase::CreateRsFecPackets(CMvxRtpPacket* packets, int count, CMvxRtpPacket* fecPackets,
                                              int fecCount)
{
    if (!packets || !fecPackets) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::CreateRsFecPackets invalid parameter: pPacket = "
                            << static_cast<void*>(packets) << ", pFecPacket = " << static_cast<void*>(fecPackets));
        return -1;
    }
    // A negative parity count would index the parity arrays backwards. An
    // empty run is left to the run check below.
    if (fecCount < 0) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::CreateRsFecPackets invalid parameter: fecCount = " << fecCount);
        return -1;
    }
    if (count + fecCount > kMaxRsSymbols) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::CreateRsFecPackets total number of packet and fec is over 256.");
        return -1;
    }
    if (m_dwFecType != RTP_FEC_RS) {
        MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::CreateRsFecPackets FEC type is not RTP_FEC_RS type: fecType = "
                              << m_dwFecType);
        return -2;
    }

    const int k = count;
    const int m = fecCount;
    // The parity is as long as the longest packet, counted with its header, unlike the XOR scheme,
    // which measures only the bytes after the fixed header.
    int longest = 0;
    uint16_t lo = k > 0 ? packets[0].get_sequence_number() : 0;
    uint16_t hi = lo;
    uint32_t latest = k > 0 ? packets[0].get_timestamp() : 0;
    for (int i = 0; i < k; ++i) {
        const CMvxRtpPacket& p = packets[i];
        if (p.get_packet_size() > longest)
            longest = p.get_packet_size();
        if (compareTS(p.get_timestamp(), latest) > 0)
            latest = p.get_timestamp();
        if (compareSeq(p.get_sequence_number(), lo) < 0)
            lo = p.get_sequence_number();
        if (compareSeq(p.get_sequence_number(), hi) > 0)
            hi = p.get_sequence_number();
    }
    // The packets may come in any order within one contiguous run. The
    // receiver takes symbol i to be the packet SN base + i, so each packet
    // is coded at its offset from the base; a number given twice leaves
    // another one out of the run.
    int symbolOf[kMaxRsSymbols];
    // Lowest and highest number must span exactly k values. An empty run fails here, since k > 0
    // is false. The span alone does not reveal duplicates, so the slots are checked below.
    bool consecutive = k > 0 && static_cast<uint16_t>(hi - lo) + 1 == k;
    for (int i = 0; i < k && consecutive; ++i)
        symbolOf[i] = -1;
    for (int i = 0; i < k && consecutive; ++i) {
        const int offset = static_cast<uint16_t>(packets[i].get_sequence_number() - lo);
        // The numbers 10, 12, 12 span three values for k = 3 and so pass the first test, but the
        // second 12 finds slot 2 taken while slot 1 stays empty.
        if (offset >= k || symbolOf[offset] >= 0)
            consecutive = false;
        else
            symbolOf[offset] = i;
    }
    if (!consecutive) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::CreateRsFecPackets packet seq numbers are discontinuous.");
        return -1;
    }
    // The buffers are checked before the first one is reset, so a refusal here changes none of the
    // parity packets.
    for (int j = 0; j < m; ++j) {
        CMvxRtpPacket& q = fecPackets[j];
        if (q.get_buffer_size() < MVX_RTP_FIXED_HEADER_SIZE + MVX_RTP_RS_FEC_HEADER_SIZE + longest) {
            MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::CreateRsFecPackets fec packet buffer is too small"
                                << ", bufferSize = " << q.get_buffer_size() << ", maxPacketLen = " << longest);
            return -1;
        }
    }

    unsigned char* dataSymbols[kMaxRsSymbols];
    int dataSizes[kMaxRsSymbols];
    unsigned char* paritySymbols[kMaxRsSymbols];
    // Media words take rows 0 to k - 1 and parity words rows k to k + m - 1, which fits because k
    // + m is at most 256.
    unsigned char lengthWords[kMaxRsSymbols][kRsLengthWordSize];
    unsigned char* dataWords[kMaxRsSymbols];
    unsigned char* parityWords[kMaxRsSymbols];
    for (int j = 0; j < m; ++j) {
        CMvxRtpPacket& q = fecPackets[j];
        q.reset();
        q.set_version(2);
        q.set_payload_type(m_dwFecPayloadType & 0x7F);
        q.set_sync_source(m_dwSourceID);
        q.set_timestamp(latest);
        q.set_payload_size(longest + MVX_RTP_RS_FEC_HEADER_SIZE);
        paritySymbols[j] = q.get_payload_ptr() + MVX_RTP_RS_FEC_HEADER_SIZE;
        memset(lengthWords[k + j], 0, kRsLengthWordSize);
        parityWords[j] = lengthWords[k + j];
    }
    for (int i = 0; i < k; ++i) {
        // Goes through symbolOf and not the caller's order, so symbol i is the packet numbered lo
        // + i, as the receiver assumes.
        const CMvxRtpPacket& p = packets[symbolOf[i]];
        dataSymbols[i] = p.get_buffer();
        dataSizes[i] = p.get_packet_size();
        WriteLengthWord(lengthWords[i], static_cast<uint32_t>(dataSizes[i]));
        dataWords[i] = lengthWords[i];
    }

    rs_param_* model = GetRsModel(k, k + m);
    if (!model) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::CreateRsFecPackets get rs model failed"
                            << ", k = " << k << ", n = " << k + m);
        return 1;
    }
    // A symbol the code refuses (longer than it takes) leaves the parity
    // packets without parity: they must not be sent.
    if (CRsFec::Encode(model, dataSymbols, dataSizes, paritySymbols) != 0 ||
        CRsFec::Encode(model, dataWords, kRsLengthWordSize, parityWords) != 0)
        return 1;

    // Numbers are given out only after both encodings succeeded. They must be consecutive within
    // the group, because the receiver finds its first parity packet by subtracting the index from
    // the number.
    for (int j = 0; j < m; ++j) {
        CMvxRtpPacket& q = fecPackets[j];
        ++m_dwCreatedFecPackets;
        q.set_sequence_number(m_wFecSeq++);
        CRTPRSPacket::set_rs_sequence_number_base(q, lo);
        // The one-byte fields hold both counts: inside this loop k and m are each at least 1 and
        // their sum is at most 256, so neither exceeds 255.
        CRTPRSPacket::set_rs_mask(q, static_cast<unsigned char>(k));
        CRTPRSPacket::set_rs_index(q, static_cast<unsigned char>(j));
        CRTPRSPacket::set_rs_count(q, static_cast<unsigned char>(m));
        // Only the low 16 bits of the parity word travel. The receiver widens them to four bytes
        // again, with zeros in the upper two, before decoding the lengths.
        CRTPRSPacket::set_rs_recover_length(q, static_cast<unsigned short>(ReadLengthWord(parityWords[j])));
    }
    return 0;
}

// Receiving --------------------------------------------------------------------

CMvxRtpPacket* CMMRTPSessionBase::getFECPacketBySeq(uint16_t seq)
{
    // The map keeps ownership. The pointer is good only until the entry is erased, so callers must
    // not hold it across a removal.
    MvxRtpPacketMap::iterator it = m_mapFecPacket.find(seq);
    return it == m_mapFecPacket.end() ? nullptr : it->second.get();
}

CMvxRtpPacket* CMMRTPSessionBase::getRecoverPacketBySeq(uint16_t seq)
{
    MvxRtpPacketMap::iterator it = m_mapRecoverPacket.find(seq);
    return it == m_mapRecoverPacket.end() ? nullptr : it->second.get();
}

void CMMRTPSessionBase::updateFECListInfo(uint32_t ts, uint16_t seq)
{
    // The timestamp entry names the stored parity packet by number. Adding to m_mapFecPacket and
    // adding here belong together, and so do the two removals.
    getOrCreateTSInfo(ts)->vecFecSeq.push_back(seq);
}

void CMMRTPSessionBase::removeFECInfoFromList(uint32_t ts, uint16_t seq)
{
    // An unknown timestamp or number is not an error, so the call also suits a packet whose entry
    // has already gone. Only the first match is removed; a number refused while still stored is
    // not listed twice by inputReceivedFECPacket.
    stMvxRtpTSInfo* entry = findTSInfo(ts);
    if (!entry)
        return;
    std::vector<uint16_t>& fecSeqs = entry->vecFecSeq;
    for (std::vector<uint16_t>::iterator it = fecSeqs.begin(); it != fecSeqs.end(); ++it) {
        if (*it == seq) {
            fecSeqs.erase(it);
            return;
        }
    }
}

void CMMRTPSessionBase::inputReceivedFECPacket(std::unique_ptr<CMvxRtpPacket> fecPacket)
{
    if (!fecPacket) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::inputReceivedFECPacket invalid parameter: fecPacket = "
                            << static_cast<void*>(fecPacket.get()));
        return;
    }
    uint16_t seq = fecPacket->get_sequence_number();
    // Only parity that is still stored counts as a duplicate. It is dropped before the counter
    // moves; a repeat of parity that was used up or let go is counted and tried anew.
    if (getFECPacketBySeq(seq))
        return;
    ++m_dwValidFecPackets;
    bool keep = false;
    // The recovery only ever raises this flag, so it is cleared before each attempt; otherwise an
    // earlier failure would be taken for this packet's.
    m_bFecModelMissing = false;
    // The packet is tried before it is stored. Parity that rebuilds something at once, or has
    // nothing to rebuild, never enters the map or the indexes.
    recoverPacketWithFEC(fecPacket.get(), keep);
    if (keep) {
        // Read before the move below, after which fecPacket is null.
        uint32_t ts = fecPacket->get_timestamp();
        try {
            storeFECPacket(seq, std::move(fecPacket), m_bFecModelMissing);
            updateFECListInfo(ts, seq);
        } catch (const std::bad_alloc&) {
            // A stored parity packet no timestamp entry names would never
            // expire and would refuse every later packet of its number: it
            // goes again.
            MvxRtpPacketMap::iterator it = m_mapFecPacket.find(seq);
            // If the map could not allocate its node there is no entry to undo. If indexing
            // stopped halfway, the removal skips the keys that were never inserted.
            if (it != m_mapFecPacket.end())
                eraseStoredFECPacket(it);
            throw;
        }
    }
    // Runs even when the packet was stored, and moves whatever the attempt put on the recover list
    // into the media list.
    dealRecoverPacketList();
}

// Why a stored packet need not be tried again while its inputs stay as they
// were: it was kept because too few symbols of its group were present, and
// only a media number of its group becoming present (received, rebuilt or
// moved from the recover list) or, for Reed-Solomon, a parity packet of its
// group being stored can change that; numbers going away only make fewer
// present. Such an attempt keeps it again and does nothing else.
void CMMRTPSessionBase::storeFECPacket(uint16_t seq, std::unique_ptr<CMvxRtpPacket> fecPacket, bool retry)
{
    CMvxRtpPacket* stored = fecPacket.get();
    m_mapFecPacket[seq] = std::move(fecPacket);
    // The parity packets of the same group now have one symbol more.
    auto group = m_mapFecByParitySeq.equal_range(seq);
    // Runs before the new packet is indexed, so the packet does not mark itself: it has just been
    // tried, and only the others gained a symbol.
    for (auto it = group.first; it != group.second; ++it)
        m_setFecToRetry.insert(it->second);
    indexFECPacket(seq, stored, true);
    // An attempt that failed for want of a model could succeed later with the same inputs, which
    // no index would signal, so the packet is marked explicitly.
    if (retry)
        m_setFecToRetry.insert(seq);
}

MvxRtpPacketMap::iterator CMMRTPSessionBase::eraseStoredFECPacket(MvxRtpPacketMap::iterator it)
{
    // The index keys are worked out from the packet's own header fields, so this must come before
    // the entry is erased and the packet destroyed.
    indexFECPacket(it->first, it->second.get(), false);
    m_setFecToRetry.erase(it->first);
    return m_mapFecPacket.erase(it);
}

void CMMRTPSessionBase::indexFECPacket(uint16_t seq, CMvxRtpPacket* fecPacket, bool add)
{
    // Both indexes map a number to the parity packets that depend on it. Adding and removing
    // compute the same ranges from the packet's header, so those fields must not change while it
    // is stored, or stale pairs would stay behind.
    struct Range
    {
        std::multimap<uint16_t, uint16_t>* index;
        uint16_t first;
        int count;
    } ranges[2] = {{&m_mapFecByMediaSeq, 0, 0}, {&m_mapFecByParitySeq, 0, 0}};
    if (CRTPFECPacket* xorPacket = dynamic_cast<CRTPFECPacket*>(fecPacket)) {
        // The whole span is indexed without looking at the mask. A number the packet does not
        // protect may therefore mark it, which costs one needless attempt and nothing more.
        if (xorPacket->get_payload_size() >= MVX_RTP_XOR_FEC_HEADER_SIZE)
            ranges[0] = {&m_mapFecByMediaSeq, xorPacket->get_fec_sequence_number_base(), MVX_RTP_XOR_FEC_MAX_SPAN};
    } else if (CRTPRSPacket* rsPacket = dynamic_cast<CRTPRSPacket*>(fecPacket)) {
        if (rsPacket->get_payload_size() >= MVX_RTP_RS_FEC_HEADER_SIZE) {
            ranges[0] = {&m_mapFecByMediaSeq, rsPacket->get_rs_sequence_number_base(), rsPacket->get_rs_mask()};
            // With number 205 and index 1 of 3, the group is 204, 205 and 206, so the arrival of
            // one of these marks this packet.
            ranges[1] = {&m_mapFecByParitySeq, static_cast<uint16_t>(seq - rsPacket->get_rs_index()),
                         rsPacket->get_rs_count()};
        }
    }
    for (const Range& range : ranges) {
        for (int i = 0; i < range.count; ++i) {
            uint16_t key = static_cast<uint16_t>(range.first + i);
            if (add) {
                range.index->insert(std::make_pair(key, seq));
                continue;
            }
            auto found = range.index->equal_range(key);
            for (auto it = found.first; it != found.second; ++it) {
                // Several parity packets can share one key, so the pair is matched by value too
                // and only this packet's own pair goes.
                if (it->second == seq) {
                    range.index->erase(it);
                    break;
                }
            }
        }
    }
}

// Called when a media number becomes present. It only marks the parity packets; the attempts
// follow in retryStoredFECPackets.
void CMMRTPSessionBase::markFECOverMediaSeq(uint16_t seq)
{
    auto over = m_mapFecByMediaSeq.equal_range(seq);
    for (auto it = over.first; it != over.second; ++it)
        m_setFecToRetry.insert(it->second);
}

void CMMRTPSessionBase::retryStoredFECPackets()
{
    // With this flag set the pass marks the whole stored list and does not rely on the indexes to
    // tell which packets have changed inputs.
    if (m_bRetryEveryStoredFec) {
        for (const auto& item : m_mapFecPacket)
            m_setFecToRetry.insert(item.first);
    }
    // In ascending number order like a walk of the FEC list; a packet marked
    // during the pass is tried in it when it lies ahead, else on the next.
    for (std::set<uint16_t>::iterator next = m_setFecToRetry.begin(); next != m_setFecToRetry.end();) {
        // Copied, because the body may erase the set element that next points to.
        uint16_t seq = *next;
        MvxRtpPacketMap::iterator it = m_mapFecPacket.find(seq);
        if (it == m_mapFecPacket.end()) {
            m_setFecToRetry.erase(seq);
        } else {
            bool keep = false;
            m_bFecModelMissing = false;
            recoverPacketWithFEC(it->second.get(), keep);
            if (!keep) {
                // Must come first: it reads the timestamp from the packet that
                // eraseStoredFECPacket destroys.
                removeFECInfoFromList(it->second->get_timestamp(), it->first);
                eraseStoredFECPacket(it);
            } else if (!m_bFecModelMissing) {
                // The mark goes unless the model was missing, so waiting packets are not tried
                // again until an input changes. For a missing model it stays and the next pass
                // tries again.
                m_setFecToRetry.erase(seq);
            }
        }
        // Looks up the next number afresh, as the attempt may have erased this mark and added
        // others. Marks at or below seq wait for a later pass, which keeps this one from circling.
        next = m_setFecToRetry.upper_bound(seq);
    }
}

void CMMRTPSessionBase::recoverPacketWithFEC()
{
    retryStoredFECPackets();
    dealRecoverPacketList();
}

// Sets keep when the packet may still be useful later; false means it has done its work or cannot
// help. Rebuilt packets go to m_mapRecoverPacket, not to the media list, so the caller has to run
// dealRecoverPacketList afterwards.
void CMMRTPSessionBase::recoverPacketWithFEC(CMvxRtpPacket* fecPacket, bool& keep)
{
    keep = false;
    if (!fecPacket) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::recoverPacketWithFEC invalid parameter: fecPacket = "
                            << static_cast<void*>(fecPacket));
        return;
    }
    // A parity packet stored under the other scheme (the type was changed
    // since) is not of the class the scheme reads and is let go.
    if (m_dwFecType == RTP_FEC_XOR) {
        if (CRTPFECPacket* xorPacket = dynamic_cast<CRTPFECPacket*>(fecPacket))
            recoverPacketWithXORFEC(xorPacket, keep);
    } else if (m_dwFecType == RTP_FEC_RS) {
        if (CRTPRSPacket* rsPacket = dynamic_cast<CRTPRSPacket*>(fecPacket))
            recoverPacketWithRSFEC(rsPacket, keep);
    }
}

void CMMRTPSessionBase::recoverPacketWithXORFEC(CRTPFECPacket* fecPacket, bool& keep)
{
    keep = false;
    if (!fecPacket) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::recoverPacketWithXORFEC invalid parameter: fecPacket = "
                            << static_cast<void*>(fecPacket));
        return;
    }
    // Shorter parity has nothing to rebuild from, as the fields then read 0.
    if (fecPacket->get_payload_size() < MVX_RTP_XOR_FEC_HEADER_SIZE)
        return;
    uint16_t base = fecPacket->get_fec_sequence_number_base();
    unsigned int mask = fecPacket->get_fec_mask();
    int protectedCount = 0;
    int presentCount = 0;
    uint16_t missing = 0;
    // Packets on the recover list count as present as well, so a media packet rebuilt moments ago
    // already helps this group. The number left in missing matters only when exactly one is lost.
    for (int i = 0; i < MVX_RTP_XOR_FEC_MAX_SPAN; ++i) {
        if (!(mask & (0x800000u >> i)))
            continue;
        ++protectedCount;
        uint16_t seq = static_cast<uint16_t>(base + i);
        if (getMediaPacketBySeq(seq) || getRecoverPacketBySeq(seq))
            ++presentCount;
        else
            missing = seq;
    }
    int lost = protectedCount - presentCount;
    if (lost == 0)
        return;
    // One XOR sum restores one packet. For base 100 and mask 0xE00000 the group is 100, 101 and
    // 102: with 100 and 102 here, 101 is rebuilt; with 100 alone the parity waits.
    if (lost > 1) {
        keep = true;
        return;
    }
    // Owned from here: the trace and the list's node can run out of memory.
    std::unique_ptr<CMvxRtpPacket> rebuilt(recoverPacket(missing, fecPacket));
    if (!rebuilt)
        return;
    MVX_RTP_INFO_TRACE("CMMRTPSessionBase::recoverPacketWithXORFEC recoveredSeq = "
                       << rebuilt->get_sequence_number() << ", recoveredTS = " << rebuilt->get_timestamp()
                       << ", sourceID = " << m_dwSourceID);
    m_mapRecoverPacket[missing] = std::move(rebuilt);
    // The rebuilt number counts as present from now on, so other stored parity over it may be one
    // short of complete or complete. The current packet can be marked too, but it is not kept, and
    // its removal clears the mark.
    markFECOverMediaSeq(missing);
}

// Returns a new packet that the caller owns, or null. It relies on seq being the only absent
// packet of the group: another absent one is skipped silently below and would spoil the sums.
CMvxRtpPacket* CMMRTPSessionBase::recoverPacket(unsigned short seq, CRTPFECPacket* fecPacket)
{
    if (!fecPacket) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::recoverPacket invalid parameter: fecPacket = "
                            << static_cast<void*>(fecPacket));
        return nullptr;
    }
    if (fecPacket->get_packet_size() < MVX_RTP_FIXED_HEADER_SIZE + MVX_RTP_XOR_FEC_HEADER_SIZE)
        return nullptr;

    // The parity packet without its FEC header is as large as the longest packet of the group, so
    // the missing one fits whichever it was.
    std::unique_ptr<CMvxRtpPacket> packet(
        new (std::nothrow) CMvxRtpPacket(fecPacket->get_packet_size() - MVX_RTP_XOR_FEC_HEADER_SIZE));
    if (!packet)
        return nullptr;
    packet->reset();
    const int room = packet->get_buffer_size() - MVX_RTP_FIXED_HEADER_SIZE;
    unsigned char* body = packet->get_buffer() + MVX_RTP_FIXED_HEADER_SIZE;

    XorRecoveryValues values;
    values.pad = fecPacket->get_fec_recover_pad_flag() ? 1u : 0u;
    values.extension = fecPacket->get_fec_recover_extension_flag() ? 1u : 0u;
    values.csrcCount = static_cast<unsigned int>(fecPacket->get_fec_recover_contrib_src_count());
    values.marker = fecPacket->get_fec_recover_marker_flag() ? 1u : 0u;
    values.payloadType = fecPacket->get_fec_recover_payload_type();
    values.timestamp = fecPacket->get_fec_recover_timestamp();
    values.length = fecPacket->get_fec_recover_length();
    int parityLength = fecPacket->get_payload_size() - MVX_RTP_XOR_FEC_HEADER_SIZE;
    if (parityLength > room)
        parityLength = room;
    // Starts the sum with the parity itself; each packet present is then cancelled out of it, in
    // no required order.
    deployXorProcess(body, body, fecPacket->get_payload_ptr() + MVX_RTP_XOR_FEC_HEADER_SIZE, parityLength);

    uint16_t base = fecPacket->get_fec_sequence_number_base();
    unsigned int mask = fecPacket->get_fec_mask();
    for (int i = 0; i < MVX_RTP_XOR_FEC_MAX_SPAN; ++i) {
        if (!(mask & (0x800000u >> i)))
            continue;
        uint16_t protectedSeq = static_cast<uint16_t>(base + i);
        // The missing packet is in neither list and is skipped here, so what remains of the sums
        // belongs to it.
        CMvxRtpPacket* p = getMediaPacketBySeq(protectedSeq);
        if (!p)
            p = getRecoverPacketBySeq(protectedSeq);
        if (!p)
            continue;
        int length = BodyLength(*p);
        values.Add(*p, static_cast<uint32_t>(length));
        // The header sums above took the full length, while the body is cut to the buffer so that
        // the XOR cannot write past its end.
        if (length > room) {
            MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::recoverPacket recovered packet size is too small"
                                  << ", recoveredSeq = " << seq << ", recoveredLen = " << room
                                  << ", recoverLen = " << length);
            length = room;
        }
        deployXorProcess(body, body, p->get_buffer() + MVX_RTP_FIXED_HEADER_SIZE, length);
    }

    packet->set_version(2);
    packet->set_pad_flag(values.pad != 0);
    packet->set_extension_flag(values.extension != 0);
    packet->set_contrib_src_count(static_cast<int>(values.csrcCount & 0x0F));
    packet->set_marker_flag(values.marker != 0);
    packet->set_payload_type(values.payloadType & 0x7F);
    packet->set_sequence_number(seq);
    packet->set_timestamp(values.timestamp);
    // The parity does not cover the source ID, so it is taken from the parity packet, where the
    // sender put its own. The sequence number is likewise given by the caller and not rebuilt.
    packet->set_sync_source(fecPacket->get_sync_source());
    // The header size follows the rebuilt CC and extension fields. Values that
    // do not describe a packet within the buffer mean the group was coded
    // over other data than this receiver holds.
    int payloadSize = static_cast<int>(values.length & 0xFFFF) + MVX_RTP_FIXED_HEADER_SIZE -
                      packet->get_header_size();
    // A recovered length of 68 with two contributing sources and no extension means a 20-byte
    // header, so the payload is 68 + 12 - 20 = 60 bytes.
    if (!packet->set_payload_size(payloadSize) || !packet->validate())
        return nullptr;
    return packet.release();
}

void CMMRTPSessionBase::recoverPacketWithRSFEC(CRTPRSPacket* fecPacket, bool& keep)
{
    keep = false;
    if (!fecPacket) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::recoverPacketWithRSFEC invalid parameter: fecPacket = "
                            << static_cast<void*>(fecPacket));
        return;
    }
    // Shorter parity has nothing to rebuild from, as the fields then read 0.
    if (fecPacket->get_payload_size() < MVX_RTP_RS_FEC_HEADER_SIZE)
        return;
    const int k = fecPacket->get_rs_mask();
    const int m = fecPacket->get_rs_count();
    const int index = fecPacket->get_rs_index();
    if (k + m > kMaxRsSymbols) {
        MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::recoverPacketWithRSFEC total number of packet and fec is over 256.");
        return;
    }
    // A packet outside its own group cannot be one of the group's symbols.
    if (index >= m) {
        MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::recoverPacketWithRSFEC fec index is out of range"
                              << ", fecSeq = " << fecPacket->get_sequence_number() << ", fecIndex = " << index
                              << ", fecNum = " << m);
        return;
    }
    const uint16_t fecSeq = fecPacket->get_sequence_number();
    const uint16_t base = fecPacket->get_rs_sequence_number_base();
    // Number of the group's parity packet 0. The cast carries it across the wrap: number 2 with
    // index 3 gives 65535.
    const uint16_t first = static_cast<uint16_t>(fecSeq - index);

    unsigned char* src[kMaxRsSymbols];
    int srcSizes[kMaxRsSymbols];
    int srcIndex[kMaxRsSymbols];
    unsigned char srcWords[kMaxRsSymbols][kRsLengthWordSize];
    unsigned char* srcWordPtrs[kMaxRsSymbols];
    int missing[kMaxRsSymbols];
    int presentCount = 0;
    int missingCount = 0;
    int maxMediaLength = 0;
    for (int i = 0; i < k; ++i) {
        uint16_t seq = static_cast<uint16_t>(base + i);
        CMvxRtpPacket* p = getMediaPacketBySeq(seq);
        if (!p)
            p = getRecoverPacketBySeq(seq);
        if (!p) {
            // Holds symbol positions and not sequence numbers; base is added back when the rebuilt
            // packets are filed.
            missing[missingCount++] = i;
            continue;
        }
        if (presentCount == k)
            continue;
        src[presentCount] = p->get_buffer();
        srcSizes[presentCount] = p->get_packet_size();
        srcIndex[presentCount] = i;
        WriteLengthWord(srcWords[presentCount], static_cast<uint32_t>(p->get_packet_size()));
        if (p->get_packet_size() > maxMediaLength)
            maxMediaLength = p->get_packet_size();
        ++presentCount;
    }
    if (missingCount == 0)
        return;

    int maxParityLength = 0;
    // Stops once k symbols are gathered, as any k of the group are enough. The number of parity
    // symbols taken then equals the number of missing media packets, so at least one is used.
    for (int j = 0; j < m && presentCount < k; ++j) {
        uint16_t seq = static_cast<uint16_t>(first + j);
        CRTPRSPacket* q = nullptr;
        if (seq == fecSeq) {
            q = fecPacket;
        } else if (CMvxRtpPacket* stored = getFECPacketBySeq(seq)) {
            q = dynamic_cast<CRTPRSPacket*>(stored);
            // Only a parity packet of this very group is one of its symbols.
            if (q && (q->get_payload_size() < MVX_RTP_RS_FEC_HEADER_SIZE || q->get_rs_index() != j ||
                      q->get_rs_mask() != k || q->get_rs_count() != m ||
                      q->get_rs_sequence_number_base() != base))
                q = nullptr;
        }
        if (!q)
            continue;
        int length = q->get_payload_size() - MVX_RTP_RS_FEC_HEADER_SIZE;
        src[presentCount] = q->get_payload_ptr() + MVX_RTP_RS_FEC_HEADER_SIZE;
        srcSizes[presentCount] = length;
        // Parity symbols are numbered after the media ones. With k = 4, media 2 lost and parity 0
        // here, the positions are 0, 1, 3 and 4.
        srcIndex[presentCount] = k + j;
        WriteLengthWord(srcWords[presentCount], q->get_rs_recover_length());
        if (length > maxParityLength)
            maxParityLength = length;
        ++presentCount;
    }
    if (presentCount < k) {
        keep = true;
        return;
    }

    const int L = fecPacket->get_payload_size() - MVX_RTP_RS_FEC_HEADER_SIZE;
    // The sender makes the parity as long as the group's longest packet. A longer media packet or
    // parity of another length shows that the symbols do not belong together, so the packet is let
    // go and not kept.
    if (maxMediaLength > L || maxParityLength != L) {
        MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::recoverPacketWithRSFEC fec payoad size is dubitable, "
                              "fecPayloadSize = "
                              << L << ", maxPacketLen = " << maxMediaLength << ", maxFecPayloadLen = "
                              << maxParityLength);
        return;
    }

    std::unique_ptr<unsigned char[]> rebuilt(new (std::nothrow) unsigned char[static_cast<size_t>(missingCount) * L]);
    if (!rebuilt)
        return;
    unsigned char* dst[kMaxRsSymbols];
    unsigned char dstWords[kMaxRsSymbols][kRsLengthWordSize];
    unsigned char* dstWordPtrs[kMaxRsSymbols];
    for (int i = 0; i < missingCount; ++i) {
        // Each rebuilt symbol gets L bytes, the full symbol length; its true packet length is
        // known only after the length words are decoded.
        dst[i] = rebuilt.get() + static_cast<size_t>(i) * L;
        WriteLengthWord(dstWords[i], static_cast<uint32_t>(L));
        dstWordPtrs[i] = dstWords[i];
    }
    for (int i = 0; i < k; ++i)
        srcWordPtrs[i] = srcWords[i];

    rs_param_* model = GetRsModel(k, k + m);
    if (!model) {
        MVX_RTP_ERROR_TRACE("CMMRTPSessionBase::CreateRsFecPackets get rs model failed"
                            << ", k = " << k << ", n = " << k + m);
        // Both are needed: keep holds on to the parity packet, and the flag leaves it marked,
        // because no arriving packet would bring about another attempt for this reason.
        m_bFecModelMissing = true;
        keep = true;
        return;
    }
    // A refused decoding writes nothing; the same symbols would be refused
    // again, so the parity packet goes.
    if (CRsFec::Decode(model, src, srcSizes, srcIndex, dst, missing, missingCount) != 0 ||
        CRsFec::Decode(model, srcWordPtrs, kRsLengthWordSize, srcIndex, dstWordPtrs, missing, missingCount) != 0) {
        MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::recoverPacketWithRSFEC decoding failed"
                              << ", fecSeq = " << fecSeq << ", packetBaseSeq = " << base << ", packetNum = " << k);
        return;
    }

    bool discarded = false;
    for (int i = 0; i < missingCount; ++i) {
        uint16_t requestSeq = static_cast<uint16_t>(base + missing[i]);
        uint32_t length = ReadLengthWord(dstWords[i]);
        std::unique_ptr<CMvxRtpPacket> packet;
        // A length outside the symbol, or a rebuilt header that is no valid
        // packet, means the group was coded over other data.
        if (length >= MVX_RTP_FIXED_HEADER_SIZE && length <= static_cast<uint32_t>(L)) {
            packet.reset(new (std::nothrow) CMvxRtpPacket(dst[i], static_cast<int>(length)));
            if (packet && !packet->validate())
                packet.reset();
        }
        // The sequence number was coded with the rest of the header, so it can be compared with
        // the number asked for, a test XOR recovery does not have.
        if (packet && packet->get_sequence_number() == requestSeq) {
            MVX_RTP_INFO_TRACE("CMMRTPSessionBase::recoverPacketWithRSFEC recoveredSeq = "
                               << requestSeq << ", recoveredTS = " << packet->get_timestamp()
                               << ", sourceID = " << m_dwSourceID);
            m_mapRecoverPacket[requestSeq] = std::move(packet);
            markFECOverMediaSeq(requestSeq);
            continue;
        }
        MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::recoverPacketWithRSFEC recover seq number is differ with request"
                              << ", recoveredSeq = " << (packet ? packet->get_sequence_number() : 0)
                              << ", requestSeq = " << requestSeq);
        // A failed symbol does not stop the others from being filed. As keep stays false, the
        // parity packet goes even when some of the group remain missing.
        discarded = true;
    }
    if (discarded) {
        MVX_RTP_WARNING_TRACE("CMMRTPSessionBase::recoverPacketWithRSFEC recover seq number is differ with request"
                              << ", fecSeq = " << fecSeq << ", fecIndex = " << index << ", fecBaseSeq = " << first
                              << ", fecNum = " << m << ", packetBaseSeq = " << base << ", packetNum = " << k);
    }
}

void CMMRTPSessionBase::dealRecoverPacketList()
{
    // Each pass deals the packets rebuilt in the pass before and retries the
    // stored parity packets with them; it ends when a pass rebuilds nothing.
    bool moved = false;
    while (!m_mapRecoverPacket.empty()) {
        bool movedThisPass = false;
        MvxRtpPacketMap recovered;
        // Works on a swapped-out list, so that packets rebuilt by the retry at the end of the pass
        // collect in an empty m_mapRecoverPacket and form the next pass.
        recovered.swap(m_mapRecoverPacket);
        for (MvxRtpPacketMap::iterator it = recovered.begin(); it != recovered.end(); ++it) {
            uint16_t seq = it->first;
            // A number already in the media list wins over its rebuilt copy, which is dropped with
            // this list and not counted as recovered.
            if (getMediaPacketBySeq(seq))
                continue;
            ++m_dwRecoveredPackets;
            CMvxRtpPacket* packet = it->second.get();
            uint32_t ts = packet->get_timestamp();
            // The raw pointer and timestamp are taken beforehand because ownership moves here. The
            // check above has shown the number to be absent, so lower_bound gives the place where
            // it belongs.
            storeAndCountMediaPacket(seq, ts, std::move(it->second), m_mapMediaPacket.lower_bound(seq));
            dealPacket(packet);
            movedThisPass = true;
        }
        if (!movedThisPass)
            break;
        moved = true;
        // One recovery can complete another group. If parity over 10, 11 and 12 waits for two
        // packets and parity over 12 and 13 rebuilds 12, the first can now supply 11, which the
        // next pass deals. This comes after the whole list has moved, as packets still in the
        // local list are found by neither lookup.
        retryStoredFECPackets();
    }
    m_mapRecoverPacket.clear();
    // Done once after the last pass and not for each packet, and skipped when no packet joined the
    // media list.
    if (moved)
        checkAllLists();
}
