// Costs of the session PDU codecs on the paths every packet takes: encoding
// and decoding data PDUs with 1200-byte payloads, control PDUs, and the QoS
// layer's peek and patch beside a bare memcpy of the same two bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "session/pdu/MmSessionControlPDU.h"
#include "session/pdu/MmSessionDataPDU.h"
#include "session/pdu/tests/MmPduTestUtil.h"

namespace {

constexpr WORD kPayload = 1200;

const std::vector<BYTE>& Payload()
{
    static const std::vector<BYTE> payload(kPayload, 0x5A);
    return payload;
}

CMmAppDataSvcEngine SvcPdu() { return CMmAppDataSvcEngine(0, 1, 2, 4, 3, Payload().data(), kPayload, 1, 201, 1); }

AppMediaStreamingData StreamingPdu() { return AppMediaStreamingData(0, 201, 1, 2, 3, 4, kPayload, Payload().data(), 1, 0); }

// What a sender does: build, one block of GetLength(), Encode.
template <class MakePdu>
void EncodeLoop(benchmark::State& state, MakePdu aMake)
{
    int64_t bytes = 0;
    for (auto _ : state) {
        auto pdu = aMake();
        CCmMessageBlock mb(pdu.GetLength());
        if (pdu.Encode(mb) != CM_OK)
            state.SkipWithError("encode failed");
        bytes += mb.GetChainedLength();
        benchmark::DoNotOptimize(mb.GetTopLevelReadPtr());
    }
    state.SetBytesProcessed(bytes);
}

// What a receiver does: received bytes wrapped in a block, the type byte,
// then the class Decode.
template <class Pdu, class After = void (*)(Pdu&)>
void DecodeLoop(benchmark::State& state, const MmBytes& aWire, After aAfter = [](Pdu&) {})
{
    for (auto _ : state) {
        CCmMessageBlock mb(static_cast<DWORD>(aWire.size()), reinterpret_cast<const char*>(aWire.data()), 0,
                           static_cast<DWORD>(aWire.size()));
        CMmSessionPDUBase head;
        head.Decode(mb);
        Pdu pdu;
        if (pdu.Decode(mb) != CM_OK)
            state.SkipWithError("decode failed");
        aAfter(pdu);
        benchmark::DoNotOptimize(pdu);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(aWire.size()));
}

void BM_EncodeSvc1200(benchmark::State& state) { EncodeLoop(state, SvcPdu); }
BENCHMARK(BM_EncodeSvc1200);

void BM_DecodeSvc1200(benchmark::State& state) { DecodeLoop<CMmAppDataSvcEngine>(state, MmEncode(SvcPdu())); }
BENCHMARK(BM_DecodeSvc1200);

void BM_EncodeStreaming1200(benchmark::State& state) { EncodeLoop(state, StreamingPdu); }
BENCHMARK(BM_EncodeStreaming1200);

void BM_DecodeStreaming1200(benchmark::State& state)
{
    DecodeLoop<AppMediaStreamingData>(state, MmEncode(StreamingPdu()));
}
BENCHMARK(BM_DecodeStreaming1200);

void BM_EncodeVoip1200(benchmark::State& state)
{
    EncodeLoop(state, [] {
        CMmVOIPDataCombinedPDUQ4 pdu(1, 0x100, FALSE, 10);
        pdu.AddPacket(Payload().data(), kPayload);
        return pdu;
    });
}
BENCHMARK(BM_EncodeVoip1200);

// A delivered PDU carries the RR value before its packets; every packet is taken.
void BM_DecodeVoip1200(benchmark::State& state)
{
    CMmVOIPDataCombinedPDUQ4 sent(1, 0x100, FALSE, 10);
    sent.AddPacket(Payload().data(), kPayload);
    MmBytes wire = MmEncode(sent);
    wire.insert(wire.begin() + 19, {0, 0, 0, 0});
    DecodeLoop<CMmVOIPDataCombinedPDUQ4>(state, wire, [](CMmVOIPDataCombinedPDUQ4& pdu) {
        CCmString packet;
        while (pdu.GetPacket(packet) == CM_OK)
            benchmark::DoNotOptimize(packet.data());
    });
}
BENCHMARK(BM_DecodeVoip1200);

void BM_EncodeJoinRequest(benchmark::State& state)
{
    static const std::vector<BYTE> ticket(300, 'T');
    StMmRevedInfo reserved;
    reserved.m_strReved1 = "reserved";
    EncodeLoop(state, [&] {
        return CMmCommPduJoinSessRequest(1, 4, 5, ticket.data(), static_cast<WORD>(ticket.size()), nullptr, 0, 6, 7,
                                         8, 9, reserved, 0, 0);
    });
}
BENCHMARK(BM_EncodeJoinRequest);

void BM_EncodeBindRequest(benchmark::State& state)
{
    StMmRevedInfo reserved;
    EncodeLoop(state, [&] {
        CMmBindRequestEx pdu(1, 2, 3, 4, 5, reserved);
        pdu.SetCrcCheckFeature();
        return pdu;
    });
}
BENCHMARK(BM_EncodeBindRequest);

void BM_DecodeJoinResponse(benchmark::State& state)
{
    DecodeLoop<CMmSessionJoinPDUResponse>(state, MmFromHex("0c 00000000 00000001 00000002 10 00000003 01bb "
                                                           "00000004 00000005"));
}
BENCHMARK(BM_DecodeJoinResponse);

// A roster of 20 users with 12-byte names.
void BM_DecodeRoster20(benchmark::State& state)
{
    std::string hex = "19 01 00000001 00000002 00000014";
    for (int i = 0; i < 20; ++i)
        hex += "00000001 00000002 00000003 00000004 000c 414243444546474849505152 80000000";
    DecodeLoop<CMmRosterChangePDUResponse>(state, MmFromHex(hex));
}
BENCHMARK(BM_DecodeRoster20);

// 10^7 peek and patch pairs of an SVC PDU's sequence number in place.
void BM_PeekPatchSvcSequence(benchmark::State& state)
{
    MmBytes wire = MmEncode(SvcPdu());
    CCmMessageBlock mb(static_cast<DWORD>(wire.size()), reinterpret_cast<const char*>(wire.data()), 0,
                       static_cast<DWORD>(wire.size()));
    for (auto _ : state) {
        WORD wSeq = 0;
        CMmAppDataSvcEngine::PeekSeqID(mb, wSeq);
        CMmAppDataSvcEngine::SetSeqID(mb, static_cast<WORD>(wSeq + 1));
    }
    WORD wSeq = 0;
    CMmAppDataSvcEngine::PeekSeqID(mb, wSeq);
    if (wSeq != static_cast<WORD>(state.iterations()))
        state.SkipWithError("sequence did not advance");
}
BENCHMARK(BM_PeekPatchSvcSequence)->Iterations(10000000);

// The same read and write of two bytes as plain memcpy, for scale.
void BM_MemcpyTwoBytes(benchmark::State& state)
{
    MmBytes wire = MmEncode(SvcPdu());
    for (auto _ : state) {
        WORD wSeq;
        std::memcpy(&wSeq, wire.data() + 17, 2);
        benchmark::DoNotOptimize(wSeq);
        ++wSeq;
        std::memcpy(wire.data() + 17, &wSeq, 2);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyTwoBytes)->Iterations(10000000);

}  // namespace
