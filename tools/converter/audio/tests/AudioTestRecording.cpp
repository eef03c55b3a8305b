// Six-sender VoIP recordings for the audio mode's tests and benchmark.
#include "tools/converter/audio/tests/AudioTestRecording.h"

#include <algorithm>

#include "tools/converter/tests/ConverterTestUtil.h"

namespace rvn_test {

using namespace rvn_audio_test;

namespace {

// One data record per VoIP record: (time, record).
using Timed = std::vector<std::pair<uint32_t, std::string>>;

// Turns one sender's coded frames into timed records in the form that kind selects, then applies
// the damage: first the swaps, then the drops. Frame i supplies the record time, the sequence
// number and the RTP timestamp, so the three advance together. An empty frame list gives an empty
// result.
Timed SenderRecords(int kind, const CodedAudio& a, int startMs, uint32_t ssrcGiven, const Damage& d)
{
    Timed out;
    // Zero asks for the default source, which differs by form: kind 0 gets 3001 and kind 4 gets
    // 3005. Two senders of the same kind in one recording need an explicit ssrc to be told apart.
    const uint32_t ssrc = ssrcGiven != 0 ? ssrcGiven : 3001 + static_cast<uint32_t>(kind);
    switch (kind) {
    case 0:  // mu-law, multi-frame records of two 20 ms frames
    case 5:  // speech as mu-law
        // Testing i + 1 against the size leaves out a last unpaired frame and avoids an unsigned
        // wrap on an empty list. With the default damage, i = 2 gives a record at startMs + 40
        // whose frames have sequence numbers 3 and 4 and timestamps 1320 and 1480.
        for (size_t i = 0; i + 1 < a.frames.size(); i += 2) {
            std::vector<VoipFrame> frames;
            for (size_t j = i; j < i + 2; ++j)
                frames.push_back({0, d.firstTs + static_cast<uint32_t>(160 * j), static_cast<uint16_t>(d.firstSeq + j),
                                  a.frames[j]});
            out.emplace_back(startMs + 20 * i, VoipMultiFrameRecord(ssrc, d.firstTs + 160 * i, frames));
        }
        break;
    case 1:  // A-law, counted form 0xB with one 10 ms packet
        // A 10 ms frame at 8 kHz holds 80 samples, so the timestamp moves by 80 while the record
        // time moves by 10. The cast to 16 bits lets the sequence number run from 65535 on to 0.
        for (size_t i = 0; i < a.frames.size(); ++i)
            out.emplace_back(startMs + 10 * i,
                             VoipCountedRecord(0xB, RtpPacketBytes(8, static_cast<uint16_t>(d.firstSeq + i),
                                                                   d.firstTs + 80 * i, ssrc, a.frames[i])));
        break;
    case 2:  // G.722, multi-frame records of one 20 ms frame
        for (size_t i = 0; i < a.frames.size(); ++i)
            out.emplace_back(startMs + 20 * i,
                             VoipMultiFrameRecord(ssrc, d.firstTs + 320 * i,
                                                  {{9, d.firstTs + static_cast<uint32_t>(320 * i),
                                                    static_cast<uint16_t>(d.firstSeq + i), a.frames[i]}}));
        break;
    case 3:  // Opus, plain RTP records
        // Opus uses a 48 kHz RTP clock, so a 20 ms frame advances the timestamp by 960.
        for (size_t i = 0; i < a.frames.size(); ++i)
            out.emplace_back(startMs + 20 * i, RtpPacketBytes(101, static_cast<uint16_t>(d.firstSeq + i),
                                                              d.firstTs + 960 * i, ssrc, a.frames[i]));
        break;
    case 4:  // iLBC, counted form 0xA with two 30 ms packets
        for (size_t i = 0; i + 1 < a.frames.size(); i += 2) {
            // Two frames share one RTP header here, so the counter moves once per record and
            // starts at half of firstSeq. With firstSeq 1, the records at i = 0, 2 and 4 get 0, 1
            // and 2.
            const uint16_t seq = static_cast<uint16_t>(d.firstSeq / 2 + i / 2);
            // The second frame travels without a header or timestamp of its own. As i steps by 2,
            // records are 60 ms and 480 timestamp units apart.
            out.emplace_back(startMs + 30 * i,
                             VoipCountedRecord(0xA, RtpPacketBytes(102, seq, d.firstTs + 240 * i, ssrc, a.frames[i]),
                                               &a.frames[i + 1]));
        }
        break;
    }
    // Only the record bytes change places, so the times still ascend while the sequence numbers
    // arrive out of order. The last record of an odd count stays where it is.
    if (d.swapPairs)
        for (size_t i = 0; i + 1 < out.size(); i += 2)
            std::swap(out[i].second, out[i + 1].second);
    // Counts positions after the swap. With dropEvery 3 and seven records, indexes 2 and 5 go;
    // with 1, nothing is left. The test for above 0 also keeps the modulo from dividing by zero.
    if (d.dropEvery > 0) {
        Timed kept;
        for (size_t i = 0; i < out.size(); ++i)
            if ((i + 1) % static_cast<size_t>(d.dropEvery) != 0)
                kept.push_back(out[i]);
        out.swap(kept);
    }
    return out;
}

}  // namespace

// The order of this list is a contract: senders keep kind -1, so WriteSenderRecording takes their
// index as the form, and entry 3 must be Opus because case 3 writes Opus records. The arrays names
// and hz follow the same order and must change with it.
std::vector<Sender> MakeSixSenders(const std::string& dir, int ms)
{
    auto tone = [ms](double hz) { return Source{hz, ms, ""}; };
    const std::vector<CodedAudio> media = MakeMedia(dir, {
                                                             {Codec::MuLaw20, tone(500)},
                                                             {Codec::ALaw10, tone(700)},
                                                             {Codec::G722, tone(900)},
                                                             {Codec::Opus, tone(1100)},
                                                             {Codec::Ilbc, tone(1300)},
                                                             {Codec::MuLaw20, Source{0, ms, "converting recorded meetings"}},
                                                         });
    const char* names[] = {"mu-law", "A-law", "G.722", "Opus", "iLBC", "speech"};
    const double hz[] = {500, 700, 900, 1100, 1300, 0};
    std::vector<Sender> senders;
    for (size_t i = 0; i < media.size(); ++i)
        senders.push_back({names[i], hz[i], media[i], 0});
    return senders;
}

void WriteSenderRecording(const std::string& dir, const KeyDescription& key, const std::string& name,
                          const std::vector<Sender>& senders, const std::function<Damage(int)>& damage,
                          uint32_t indexUntilMs)
{
    Timed all;
    for (int k = 0; k < static_cast<int>(senders.size()); ++k) {
        const Sender& s = senders[static_cast<size_t>(k)];
        // An empty damage function tests as false and gives an undamaged sender. When set, it is
        // asked with the index in the list, not with the sender's kind.
        const Timed t =
            SenderRecords(s.kind >= 0 ? s.kind : k, s.audio, s.startMs, s.ssrc, damage ? damage(k) : Damage());
        all.insert(all.end(), t.begin(), t.end());
    }
    // Brings the senders' separate runs into one timeline. Stability keeps records of equal time
    // in sender order, so the same input gives the same grouping.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    VoipRecording rec(key, DefaultIV());
    // The inner loop advances i, so each pass consumes one whole run of equal times. With six
    // undamaged senders from 0, the pass at 0 ms takes six records, the one at 10 ms just A-law's,
    // and the one at 20 ms those of A-law, G.722 and Opus.
    for (size_t i = 0; i < all.size();) {
        // Records of one time share a data record.
        std::vector<std::string> same;
        const uint32_t ms = all[i].first;
        for (; i < all.size() && all[i].first == ms; ++i)
            same.push_back(all[i].second);
        rec.Add(ms, same);
    }
    rec.Save(dir + "/" + name + ".idx", dir + "/" + name + ".dat", indexUntilMs);
}

// Builds the text by plain concatenation, with times as quoted strings. Names go in unescaped, so
// they must hold no quotes or backslashes. A comma precedes every entry but the first, and an
// empty list gives [].
std::string AudioConfigJson(int64_t start, int64_t end, const std::vector<std::string>& voip,
                            const std::vector<std::pair<std::string, int64_t>>& wavs)
{
    std::string s = "{\"recording_starttime\":\"" + std::to_string(start) + "\",\"recording_endtime\":\"" +
                    std::to_string(end) + "\",\"wav_files\":[";
    for (size_t i = 0; i < wavs.size(); ++i)
        s += std::string(i ? "," : "") + "{\"filename\":\"" + wavs[i].first + "\",\"starttime\":\"" +
             std::to_string(wavs[i].second) + "\"}";
    s += "],\"voip_files\":[";
    for (size_t i = 0; i < voip.size(); ++i)
        s += std::string(i ? "," : "") + "{\"idx_filename\":\"" + voip[i] + ".idx\",\"dat_filename\":\"" + voip[i] +
             ".dat\"}";
    return s + "]}";
}

}  // namespace rvn_test
