// Recorded VoIP records of any form and length through every unpacker.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/convert/VoipUnpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The WORD casts below would otherwise cut the length, and the unpackers would be told less
    // than the buffer holds.
    if (size > 0xFFFF)
        return 0;
    // A copy of exactly the input's size lets a memory checker notice reads past its end.
    std::vector<BYTE> copy(data, data + size);
    const BYTE* src = copy.empty() ? nullptr : copy.data();
    BYTE first[VOIP_PLAIN_RTP_MAX];
    BYTE second[VOIP_PACKET_BUFFER];
    int firstLen = 0, secondLen = 0;
    DWORD user = 0, ts = 0;
    WORD seq = 0;
    BYTE pt = 0;
    // Each unpacker gets the input whatever its first byte says, so their own form checks are
    // exercised too.
    CVoipUnpack::UnPack2VoipData(src, DWORD(size), first, firstLen, second, secondLen, user, seq);
    CVoipUnpack::UnPackVoipData_RTP(src, WORD(size), first, firstLen, second, secondLen, user, ts, seq, pt);
    CVoipUnpack::UnPack2VoipData_Ex(src, WORD(size), first, firstLen, second, secondLen, user, ts, seq, pt);
    tagVoIPPacket_V1 v;
    CVoipUnpack::UnPackVoipData_V1(src, int(size), v);
    CVoipUnpack::RecordPlays(src, DWORD(size));
    return 0;
}
