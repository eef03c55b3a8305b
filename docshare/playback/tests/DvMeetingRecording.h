// A meeting scene's document sharing, as the scene writer wrote it into a
// folder (meeting_scene.py: index.rec, cache.idx and cache.dat with the raw
// blocks), made into what a recording holds for the meeting writer's
// container: the index records as they are, and the cache as the recorder
// keeps it, each block a recorded cache PDU (the conference reader's
// segment of one piece, group the document) whose bytes are the block
// enciphered with the meeting's content key (AES-256-CBC with the reader's
// configured IV, behind the block's length big-endian), the cache index
// pointing at the records behind the file's 72-byte header. The content
// key goes to the conference as its content-key PDU.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "player/engine/tests/PseMeetingWriter.h"
#include "t120/McsSendData.h"
#include "t120/TrvCrypto.h"

namespace dv_meeting {

using pse_meeting::Bytes;

// The meeting's content key (AES-256).
inline Bytes ContentKey()
{
    Bytes key(32);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = uint8_t(7 * i + 3);
    return key;
}

inline uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// One block as a recorded cache PDU at the time given; empty when it
// cannot be enciphered or encoded.
inline Bytes CacheRecord(const Bytes& block, uint32_t handle, uint32_t group, const Bytes& key, uint32_t stamp)
{
    const int32_t n = int32_t(block.size());
    Bytes piece(4 + size_t(trv_AES_calc_encrypt_buf_size(n)));
    for (int i = 0; i < 4; ++i)
        piece[size_t(i)] = uint8_t(uint32_t(n) >> (24 - 8 * i));
    if (n == 0 || trv_AES_encrypt(block.data(), piece.data() + 4, n, key.data()) != TRVCRYPTO_ERROR_SUCCESSFUL)
        return {};
    MCS_Pdu_KSrq pdu;
    pdu.cache_handle = handle;
    pdu.group_id = group;
    pdu.segmentation = 0xC0;
    pdu.whole_data_length = uint32_t(piece.size());
    pdu.data_length = uint32_t(piece.size());
    pdu.data = new uint8_t[piece.size()];
    std::copy(piece.begin(), piece.end(), pdu.data);
    Bytes out(pdu.calc_encode_buf_size() + 16);
    T120_Byte_Stream s(out.data(), 0, uint32_t(out.size()));
    if (!pdu.encode(s))
        return {};
    out.resize(s.tell());
    return PseRecord(out, stamp);
}

// The files of the folder for a recording; the session open from start to
// end; false when one cannot be read or a block is not made.
inline bool ReadDocumentSharing(const std::string& folder, uint32_t start, uint32_t end,
                                pse_meeting::DocumentSharing& docs)
{
    auto read = [&](const char* name, Bytes& out) {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        if (!in)
            return false;
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !in.bad();
    };
    Bytes cacheIndex, cache;
    if (!read("index.rec", docs.index) || !read("cache.idx", cacheIndex) || !read("cache.dat", cache) ||
        docs.index.empty())
        return false;
    docs.start = start;
    docs.end = end;
    docs.contentKey = ContentKey();
    // Each block runs to the next one's offset (or the file's end).
    std::map<uint32_t, size_t> byOffset;
    for (size_t at = 0; at + 16 <= cacheIndex.size(); at += 16)
        byOffset[Get32(cacheIndex, at + 4)] = at;
    docs.cacheIndex = cacheIndex;
    docs.cache.clear();
    for (auto it = byOffset.begin(); it != byOffset.end(); ++it) {
        const uint32_t from = it->first;
        const uint32_t to = std::next(it) == byOffset.end() ? uint32_t(cache.size()) : std::next(it)->first;
        if (from >= to || to > cache.size())
            return false;
        const Bytes record = CacheRecord(Bytes(cache.begin() + from, cache.begin() + to),
                                         Get32(cacheIndex, it->second + 8), Get32(cacheIndex, it->second + 12),
                                         docs.contentKey, start);
        if (record.empty())
            return false;
        Put32(docs.cacheIndex, it->second + 4, uint32_t(72 + docs.cache.size()));
        docs.cache.insert(docs.cache.end(), record.begin(), record.end());
    }
    return true;
}

}  // namespace dv_meeting
