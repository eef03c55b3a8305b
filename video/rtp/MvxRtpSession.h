// The per-stream RTP session of the video engine: the interface the channels
// hold, the session base with the receive side (media list, per-timestamp
// bookkeeping of NAL units, delivery, expiry) and the H.264 session that
// packetises and depacketises RFC 6184 payloads. FEC protection and recovery
// members are implemented in MvxRtpSessionFec.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "video/platform/MvxDef.h"
#include "video/rtp/MvxRtpPacket.h"

class CRTPFECPacket;
class CRTPRSPacket;

// FEC schemes of a session.
enum {
    RTP_FEC_XOR = 0,
    RTP_FEC_RS = 1
};

#define MVX_RTP_DEFAULT_MEDIA_PAYLOAD_TYPE 98
#define MVX_RTP_DEFAULT_FEC_PAYLOAD_TYPE 111
// Input time after which a timestamp's packets and units are dropped.
#define MVX_RTP_HOLD_TIME_MS 5000

class IMvxRTPSessionSink
{
public:
    virtual ~IMvxRTPSessionSink() {}
    // One whole (or forced) NAL unit with a 4-byte start code in front; the
    // packet is the session's and valid only during the call.
    virtual void OnRTPReceivedIndication(CMvxRtpPacket& packet) = 0;
};

class IMvxRTPSession
{
public:
    virtual ~IMvxRTPSession() {}
    virtual int32_t SetMeetingType(uint32_t type) = 0;
    virtual int32_t SetPayloadType(uint32_t payloadType, uint32_t fecPayloadType) = 0;
    virtual int32_t SetFecType(uint32_t fecType) = 0;
    virtual int32_t CreateStapaPacket(uint32_t ts, int count, int* nalLen, unsigned char** nalBuf,
                                      CMvxRtpPacket* packet) = 0;
    virtual int32_t CreateFuaPackets(uint32_t ts, int nalLen, unsigned char* nalBuf, int packetCount,
                                     CMvxRtpPacket* packets) = 0;
    virtual int32_t CreateSinglePacket(uint32_t ts, int nalLen, unsigned char* nalBuf, CMvxRtpPacket* packet) = 0;
    virtual int32_t CreateXorFecPackets(CMvxRtpPacket* packets, int count, unsigned int mask,
                                        CRTPFECPacket* fecPacket) = 0;
    virtual int32_t CreateRsFecPackets(CMvxRtpPacket* packets, int count, CMvxRtpPacket* fecPackets,
                                       int fecCount) = 0;
    // Copies the datagram. 0 media or FEC taken (a dropped duplicate too),
    // 1 unknown payload type, -1 null, short or invalid.
    virtual int32_t InputReceivedData(unsigned char* data, int len, uint32_t timeMs) = 0;
    // MVX_S_OK when a pending unit of ts was handed over, else MVX_S_FALSE.
    virtual int32_t ForceHandover(uint32_t ts) = 0;
};

extern "C" {
// version must be 2; anything else stores null.
MVX_EXPORT void CreateMvxRTPSession(IMvxRTPSession** out, IMvxRTPSessionSink* sink, unsigned int sourceId,
                                    int version);
MVX_EXPORT void DestroyMvxRTPSession(IMvxRTPSession* session);
}

// Bookkeeping of one NAL unit whose first packet has been seen.
struct stMvxRtpDataInfo
{
    uint16_t wStartSeq;
    int32_t nPacketCount;  // first to last known packet of the unit
    bool bDelivered;
    bool bComplete;        // last packet found with no gap before it
    // The media list's removal count when nPacketCount was last found: while
    // it holds, the packets up to the last known one are all still there and
    // the search for the unit's end goes on from that packet.
    uint32_t dwCountedAt;
};

// Bookkeeping of one RTP timestamp.
struct stMvxRtpTSInfo
{
    uint32_t dwCreateTime;
    std::map<uint16_t, stMvxRtpDataInfo> mapDataInfo;  // by start sequence number
    std::vector<uint16_t> vecMediaSeq;                 // in arrival order
    std::vector<uint16_t> vecFecSeq;
};

typedef std::map<uint16_t, std::unique_ptr<CMvxRtpPacket>> MvxRtpPacketMap;
typedef std::map<uint32_t, std::unique_ptr<stMvxRtpTSInfo>> MvxRtpTSInfoMap;
// (creation time, RTP timestamp) of every timestamp entry, so that expiry
// visits only the entries that go.
typedef std::set<std::pair<uint32_t, uint32_t>> MvxRtpTSAgeIndex;

class MVX_EXPORT CMMRTPSessionBase : public IMvxRTPSession
{
public:
    CMMRTPSessionBase(IMvxRTPSessionSink* sink, uint32_t sourceId);
    ~CMMRTPSessionBase() override;

    CMMRTPSessionBase(const CMMRTPSessionBase&) = delete;
    CMMRTPSessionBase& operator=(const CMMRTPSessionBase&) = delete;

    int32_t SetMeetingType(uint32_t type) override;
    int32_t SetPayloadType(uint32_t payloadType, uint32_t fecPayloadType) override;
    int32_t SetFecType(uint32_t fecType) override;
    int32_t CreateStapaPacket(uint32_t ts, int count, int* nalLen, unsigned char** nalBuf,
                              CMvxRtpPacket* packet) override;
    int32_t CreateFuaPackets(uint32_t ts, int nalLen, unsigned char* nalBuf, int packetCount,
                             CMvxRtpPacket* packets) override;
    int32_t CreateSinglePacket(uint32_t ts, int nalLen, unsigned char* nalBuf, CMvxRtpPacket* packet) override;
    int32_t CreateXorFecPackets(CMvxRtpPacket* packets, int count, unsigned int mask,
                                CRTPFECPacket* fecPacket) override;
    int32_t CreateRsFecPackets(CMvxRtpPacket* packets, int count, CMvxRtpPacket* fecPackets, int fecCount) override;
    int32_t InputReceivedData(unsigned char* data, int len, uint32_t timeMs) override;
    int32_t ForceHandover(uint32_t ts) override;

    virtual int32_t setPacketHeader(uint32_t ts, CMvxRtpPacket* packet);
    virtual int32_t setPacketPayload(int index, int count, int len, unsigned char* data, CMvxRtpPacket* packet);
    // Rebuilds packet seq from an XOR parity packet and the present packets
    // it protects; the caller owns the result. Null when nothing was rebuilt.
    virtual CMvxRtpPacket* recoverPacket(unsigned short seq, CRTPFECPacket* fecPacket);
    virtual void dealPacket(CMvxRtpPacket* packet);
    virtual void forceHandoverPacket(CMvxRtpPacket* packet);
    virtual bool findStartSeq(unsigned short seq, unsigned short& start);
    virtual bool findEndSeq(unsigned short seq, unsigned short& end);
    virtual bool isStartSeq(unsigned short seq);
    virtual bool isEndSeq(unsigned short seq);

    // Wrap-aware order: 0 equal, 1 when a is at most half the range after b,
    // -1 otherwise.
    static int compareSeq(uint16_t a, uint16_t b);
    static int compareTS(uint32_t a, uint32_t b);

protected:
    // Receive side.
    void inputReceivedMediaPacket(std::unique_ptr<CMvxRtpPacket> packet);
    // InputReceivedData's work, which may throw std::bad_alloc.
    int32_t inputReceivedData(unsigned char* data, int len, uint32_t timeMs);
    void updateMediaDataInfo(uint32_t ts, uint16_t seq);
    stMvxRtpDataInfo* getMediaDataInfo(uint32_t ts, uint16_t seq);
    // The entry of ts, made with creation time = last-receive time if absent.
    stMvxRtpTSInfo* getOrCreateTSInfo(uint32_t ts);
    void deliverPacket(CMvxRtpPacket& packet);
    void checkAllLists();
    // Into and out of the media list, reusing the list's nodes. seq must not
    // be in the list yet; hint is where it goes (its lower bound).
    void storeMediaPacket(uint16_t seq, std::unique_ptr<CMvxRtpPacket> packet, MvxRtpPacketMap::iterator hint);
    void eraseMediaPacket(uint16_t seq);
    // Stores the packet and counts it in its timestamp's entry; when memory
    // runs out on the way, the packet goes again and the failure is passed on.
    void storeAndCountMediaPacket(uint16_t seq, uint32_t ts, std::unique_ptr<CMvxRtpPacket> packet,
                                  MvxRtpPacketMap::iterator hint);
    // The timestamp entry it points at goes, its nodes kept.
    void eraseTSInfo(MvxRtpTSInfoMap::iterator it);
    // The entry of ts, or null.
    stMvxRtpTSInfo* findTSInfo(uint32_t ts);
    stMvxRtpDataInfo& addDataInfo(stMvxRtpTSInfo& entry, uint16_t start);
    void displayStatisticInfo();
    CMvxRtpPacket* getMediaPacketBySeq(uint16_t seq);

    // FEC protection and recovery (MvxRtpSessionFec.cpp).
    void inputReceivedFECPacket(std::unique_ptr<CMvxRtpPacket> fecPacket);
    void recoverPacketWithFEC();
    void recoverPacketWithFEC(CMvxRtpPacket* fecPacket, bool& keep);
    void recoverPacketWithXORFEC(CRTPFECPacket* fecPacket, bool& keep);
    void recoverPacketWithRSFEC(CRTPRSPacket* fecPacket, bool& keep);
    void dealRecoverPacketList();
    void updateFECListInfo(uint32_t ts, uint16_t seq);
    void removeFECInfoFromList(uint32_t ts, uint16_t seq);
    CMvxRtpPacket* getFECPacketBySeq(uint16_t seq);
    CMvxRtpPacket* getRecoverPacketBySeq(uint16_t seq);
    bool isFECPacket(uint32_t payloadType) const { return payloadType == m_dwFecPayloadType; }
    void deployXorProcess(unsigned char* dst, const unsigned char* a, const unsigned char* b, int len);
    // One recovery attempt with every stored parity packet, dropping those
    // that are used up (the loop of recoverPacketWithFEC() without its
    // closing pass over the rebuilt packets). Only packets whose inputs
    // changed since their last attempt are tried: the others would be kept
    // again with nothing else done.
    void retryStoredFECPackets();
    void storeFECPacket(uint16_t seq, std::unique_ptr<CMvxRtpPacket> fecPacket, bool retry);
    MvxRtpPacketMap::iterator eraseStoredFECPacket(MvxRtpPacketMap::iterator it);
    // Adds (or removes) a stored parity packet to the indexes by protected
    // media number and by parity number of its group.
    void indexFECPacket(uint16_t seq, CMvxRtpPacket* fecPacket, bool add);
    // A media number became present: the parity packets over it must be
    // tried again.
    void markFECOverMediaSeq(uint16_t seq);

    // Same as the library's random32, with a first-call flag of its own.
    unsigned int random32();

    IMvxRTPSessionSink* m_pSink;
    uint32_t m_dwSourceID;
    uint32_t m_dwPayloadType;
    uint32_t m_dwFecPayloadType;
    uint32_t m_dwFecType;
    uint16_t m_wMediaSeq;
    uint16_t m_wFecSeq;
    MvxRtpPacketMap m_mapMediaPacket;
    // XOR parity packets are CRTPFECPacket objects, Reed-Solomon ones
    // CRTPRSPacket objects, so either may be cast down to its class.
    MvxRtpPacketMap m_mapFecPacket;
    MvxRtpPacketMap m_mapRecoverPacket;
    MvxRtpTSInfoMap m_mapTSInfo;
    // Stored parity packets to try on the next recovery pass.
    std::set<uint16_t> m_setFecToRetry;
    // Stored parity packets by the media numbers they may protect, and
    // Reed-Solomon ones by the parity numbers of their group too.
    std::multimap<uint16_t, uint16_t> m_mapFecByMediaSeq;
    std::multimap<uint16_t, uint16_t> m_mapFecByParitySeq;
    // Tries every stored parity packet on every pass, as a plain walk would.
    bool m_bRetryEveryStoredFec;
    // Set by a Reed-Solomon attempt that kept its packet for want of a code
    // model: that attempt is not free of effects and is repeated.
    bool m_bFecModelMissing;
    MvxRtpTSAgeIndex m_setTSByCreateTime;
    // Batches of media packets removed from the media list so far: what was
    // learnt about the list's runs of packets holds only while it stays.
    uint32_t m_dwMediaRemovals;
    // Media list nodes kept after their packets expired, and the expiry
    // pass's list of timestamps: taken again by the packets that follow, so
    // that in a steady stream a packet takes from the heap only its own
    // object and buffer.
    std::vector<MvxRtpPacketMap::node_type> m_vecSpareMediaNodes;
    std::vector<uint32_t> m_vecExpiredTS;
    // The same for the timestamp entries (each node with its emptied entry,
    // whose lists keep their room), their age index and unit bookkeeping.
    std::vector<MvxRtpTSInfoMap::node_type> m_vecSpareTSNodes;
    std::vector<MvxRtpTSAgeIndex::node_type> m_vecSpareAgeNodes;
    std::vector<std::map<uint16_t, stMvxRtpDataInfo>::node_type> m_vecSpareDataInfoNodes;
    // Beside the media list, by the low bits of the number: how many stored
    // packets have numbers of the slot, and one of them when known. A lookup
    // ends here when none has or the known one is the number looked for;
    // only the others search the list.
    struct MediaSlot
    {
        CMvxRtpPacket* pPacket;
        uint16_t wSeq;
        uint16_t wCount;
    };
    static const int kMediaSlots = 1024;
    std::array<MediaSlot, kMediaSlots> m_aMediaSlots;
    // The timestamp entry found or made last (null when none is known).
    uint32_t m_dwLastTS;
    stMvxRtpTSInfo* m_pLastTSInfo;
    uint32_t m_dwFirstRecvTime;
    uint32_t m_dwLastRecvTime;
    bool m_bFirstPacket;
    uint32_t m_dwMeetingType;

    uint32_t m_dwCreatedMediaPackets;
    uint32_t m_dwCreatedFecPackets;
    uint32_t m_dwRecvPackets;
    uint32_t m_dwRecvBytes;
    uint32_t m_dwRecvMediaPackets;
    uint32_t m_dwValidMediaPackets;
    uint32_t m_dwRecvFecPackets;
    uint32_t m_dwValidFecPackets;
    uint32_t m_dwRecoveredPackets;
    uint32_t m_dwDeliveredBytes;

private:
    static std::atomic<bool> s_bRandomSeeded;
};

// The H.264 session (RFC 6184 single NAL unit, STAP-A and FU-A).
class MVX_EXPORT CMMRTPSession4SVC : public CMMRTPSessionBase
{
public:
    CMMRTPSession4SVC(IMvxRTPSessionSink* sink, uint32_t sourceId);
    ~CMMRTPSession4SVC() override;

    int32_t setPacketPayload(int index, int count, int len, unsigned char* data, CMvxRtpPacket* packet) override;
    void dealPacket(CMvxRtpPacket* packet) override;
    void forceHandoverPacket(CMvxRtpPacket* packet) override;
    bool findStartSeq(unsigned short seq, unsigned short& start) override;
    bool findEndSeq(unsigned short seq, unsigned short& end) override;
    bool isStartSeq(unsigned short seq) override;
    bool isEndSeq(unsigned short seq) override;

protected:
    int32_t setSinglePayload(int len, unsigned char* data, CMvxRtpPacket* packet);
    int32_t setAUPayload(int index, int len, unsigned char* data, CMvxRtpPacket* packet);
    int32_t setFUPayload(int index, int count, int len, unsigned char* data, CMvxRtpPacket* packet);

    // Hands a stored packet to the handler of its payload kind.
    void dispatchPacket(CMvxRtpPacket* packet, const char* who,
                        void (CMMRTPSession4SVC::*onAggregate)(CMvxRtpPacket*),
                        void (CMMRTPSession4SVC::*onFragment)(CMvxRtpPacket*));
    void deliveSinglePacket(CMvxRtpPacket* packet);
    void splitAUPacketEx(CMvxRtpPacket* packet);
    void splitAUPacket(CMvxRtpPacket* packet);
    void combineFUPacket(CMvxRtpPacket* packet);
    void forceHandoverFUPacket(CMvxRtpPacket* packet);
    void deliveFUPacket(uint16_t start, uint16_t end, bool complete);
    // The unit's bookkeeping (null when there is none) with its first and
    // last known packet and whether it is complete.
    stMvxRtpDataInfo* getFUPacketsInfoBySeq(uint16_t seq, bool& complete, uint16_t& start, uint16_t& end);
    int getFUPacketsPayloadSize(uint16_t start, uint16_t end);

    // The first fragment a middle or end fragment was found to belong to.
    struct UnitStartMemo
    {
        uint16_t wSeq;
        uint16_t wStart;
        uint32_t dwGeneration;  // valid while it is m_dwUnitStartGeneration
    };
    static const int kUnitStartSlots = 1024;
    bool knownUnitStart(uint16_t seq, uint16_t& start) const;
    void noteUnitStart(uint16_t seq, uint16_t start);

    unsigned char m_byNalHeader;
    // The first fragments found since the media list last lost packets, by
    // the low bits of the fragment's number: a fragment whose predecessor
    // is in here finds its unit's first fragment at once instead of walking
    // back over the whole unit, so a unit of n fragments costs n steps, not
    // n². An entry overwritten by another number only makes a walk go on
    // further, to the same first fragment.
    std::array<UnitStartMemo, kUnitStartSlots> m_aUnitStart;
    uint32_t m_dwUnitStartGeneration;
    uint32_t m_dwUnitStartRemovals;
};
