// What the player's tests feed the module as the playback engine would:
// engine PDUs, index and cache index records and object tables written
// field by field (little-endian), and an engine that logs the module's
// requests and readiness.
#pragma once

#include "player/framework/rvn_pfw_interface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace enginefakes {

typedef std::vector<uint8_t> Bytes;

inline void Put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

inline uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
           uint32_t(b.at(at + 3)) << 24;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& b : parts)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

// An engine PDU: u16 version 1, u32 length of what follows, the fields (the
// one at nByteField a single byte), then the data.
inline Bytes EnginePdu(std::initializer_list<uint32_t> fields, int nByteField, const Bytes& data)
{
    Bytes body;
    int i = 0;
    for (uint32_t f : fields) {
        if (i++ == nByteField)
            body.push_back(uint8_t(f));
        else
            Put32(body, f);
    }
    body.insert(body.end(), data.begin(), data.end());
    Bytes b;
    Put16(b, 1);
    Put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Session, file, end flag (a byte), data length, data.
inline Bytes InitPdu(uint32_t session, uint32_t file, bool end, const Bytes& data)
{
    return EnginePdu({session, file, end ? 1u : 0u, uint32_t(data.size())}, 2, data);
}

inline Bytes SyncPdu(uint32_t t)
{
    return EnginePdu({6, t}, -1, {});
}

// Session 99, cache handle, group, data length, data.
inline Bytes CachePdu(uint32_t handle, const Bytes& data)
{
    return EnginePdu({99, handle, 7, uint32_t(data.size())}, -1, data);
}

// An index record: header {length, offset, flag, time}, payload {size,
// event, empty text, type, flag, document, page, parameters (the second
// given), data count, data}.
inline Bytes IndexRecord(uint32_t t, uint8_t event, uint8_t type, uint32_t doc, uint32_t page, uint32_t param1,
                         Bytes data = {})
{
    // By default the head of a PDU of the type, in the early form (version,
    // application, type, u32 size), as the view reads one.
    if (data.empty())
        data = {1, 0, type, 7, 0, 0, 0};
    Bytes p;
    Put32(p, 35 + uint32_t(data.size()));
    p.push_back(event);
    Put32(p, 0);
    p.push_back(type);
    p.push_back(0);
    Put32(p, doc);
    Put32(p, page);
    Put32(p, 0xFFFFFFFF);
    Put32(p, param1);
    Put32(p, 0xFFFFFFFF);
    Put32(p, uint32_t(data.size()));
    p.insert(p.end(), data.begin(), data.end());
    Bytes r;
    Put32(r, 14 + uint32_t(p.size()));
    Put32(r, 0xFFFFFFFF);
    Put16(r, 8);
    Put32(r, t);
    r.insert(r.end(), p.begin(), p.end());
    return r;
}

inline Bytes CacheRecord(uint32_t offset, uint32_t handle, uint32_t group = 0x20005)
{
    Bytes r;
    Put32(r, 16);
    Put32(r, offset);
    Put32(r, handle);
    Put32(r, group);
    return r;
}

// An object-table PDU of a page (16-byte header, version 7) followed by its
// entries {u16, u32 id}.
inline Bytes ObjectTable(uint32_t doc, uint32_t page, const std::vector<uint32_t>& ids)
{
    Bytes b = {7, 16, 0, 9};
    Put32(b, 16 + 14);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, page);
    Put32(b, doc);
    Put32(b, 0);
    Put16(b, uint16_t(ids.size()));
    for (uint32_t id : ids) {
        Put16(b, 0);
        Put32(b, id);
    }
    return b;
}

// A raw-data request read by hand: version 1, length, session, count and
// the areas {file, offset, length}.
inline std::vector<std::vector<uint32_t>> Areas(const Bytes& b, uint32_t& session)
{
    EXPECT_EQ(b.at(0) | b.at(1) << 8, 1);
    EXPECT_EQ(Get32(b, 2), b.size() - 2);
    session = Get32(b, 6);
    const uint32_t n = Get32(b, 10);
    EXPECT_EQ(b.size(), 14 + 12 * size_t(n));
    std::vector<std::vector<uint32_t>> areas;
    for (uint32_t i = 0; i < n; ++i)
        areas.push_back({Get32(b, 14 + 12 * i), Get32(b, 18 + 12 * i), Get32(b, 22 + 12 * i)});
    return areas;
}

// The engine as the module sees it: requests and readiness are logged, new
// request ids count from 500.
struct FakeEngine : IRVNCCPSECtl {
    struct Request {
        uint32_t id, session, start, end, code;
        Bytes bytes;
    };
    int32_t OnDataRequest(uint32_t id, uint32_t session, uint32_t start, uint32_t end, uint32_t code, uint32_t n,
                          const uint8_t* p) override
    {
        requests.push_back({id, session, start, end, code, p ? Bytes(p, p + n) : Bytes()});
        return 0;
    }
    uint32_t OnPlayReady(uint32_t s) override
    {
        log.push_back("ready " + std::to_string(s));
        return 0;
    }
    uint32_t GetCurPlayTime() override { return 0; }
    uint32_t NeedWait4MoreData(uint32_t s) override
    {
        log.push_back("wait " + std::to_string(s));
        return 0;
    }
    uint32_t AllocNewRequestId(uint32_t) override { return nNextID++; }
    void SetTeleParam(uint32_t, TelephoneFileInfo*) override {}
    void NotifyDataError(uint32_t, uint32_t, uint32_t) override {}

    std::vector<Request> requests;
    std::vector<std::string> log;
    uint32_t nNextID = 500;
};

}  // namespace enginefakes
