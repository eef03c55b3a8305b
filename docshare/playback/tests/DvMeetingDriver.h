// Drives librvndv's entry points as the framework and the playback engine
// do for a meeting's document sharing: the module made on a window, bound
// to a fake engine, given the index records (session 6, file 1) and the
// cache index records (session 99, file 9) of a cache file, told to play
// from 0 and asked for the data of [0, END]; each raw-data area it asks for
// is answered with the bytes of the cache file there, as the block of the
// handle the cache index puts at that offset (an area reaching past the
// file gets what the file still holds; an area at no listed offset gets
// nothing). The clock moves by sync PDUs, with the container's 100 ms tick.
// dvmeeting runs it on the entry points of the shipped library, the
// meeting benchmark on the module's code linked in.
// The engine fakes (with gtest) come before X11, whose macros clash with
// gtest's names.
#pragma once

#include "docshare/playback/tests/EngineFakes.h"
// clang-format off
#include "docshare/playback/RvnDvEntry.h"
// clang-format on

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace dvdriver {

using enginefakes::Bytes;

// The five entry points.
struct Entries {
    void* (*fnNew)(Display*, Window) = nullptr;
    void (*fnContainer)(void*, PFN_RVNDV_NOTIFY, void*) = nullptr;
    int32_t (*fnInit)(uint32_t, void*, IRVNCCPSECtl*, IRVNPlayCCSink*, IRVNCCPSESink**, IRVNPlayCCCtl**) = nullptr;
    void (*fnCommand)(void*, uint32_t, uintptr_t, uint32_t) = nullptr;
    void (*fnDelete)(void*) = nullptr;

    bool Complete() const { return fnNew && fnContainer && fnInit && fnCommand && fnDelete; }
};

inline bool ReadFile(const char* path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

class MeetingDriver {
public:
    struct Framework : IRVNPlayCCSink {
        RVNBOOL NotifyInfo(uint32_t, const tagCCNotifyInfo*) override { return 1; }
    };

    // The meeting's three files; false when one cannot be read.
    bool Load(const char* index, const char* cacheIndex, const char* cacheFile)
    {
        if (!ReadFile(index, m_index) || !ReadFile(cacheIndex, m_cacheIndex) || !ReadFile(cacheFile, m_cacheFile))
            return false;
        for (size_t at = 0; at + 16 <= m_cacheIndex.size(); at += 16)
            m_handleAt[enginefakes::Get32(m_cacheIndex, at + 4)] = enginefakes::Get32(m_cacheIndex, at + 8);
        return true;
    }

    // The module on the window, bound, with the output size, the init data
    // delivered, playing from 0 and asked for [0, end]; false when it cannot
    // be made or bound.
    bool Start(const Entries& e, Display* dpy, Window win, int w, int h, PFN_RVNDV_NOTIFY notice, uint32_t end)
    {
        m_e = e;
        m_h = m_e.fnNew(dpy, win);
        if (!m_h)
            return false;
        m_e.fnContainer(m_h, notice, nullptr);
        if (m_e.fnInit(6, m_h, &m_engine, &m_framework, &m_sink, &m_ctl) != 0 || !m_sink || !m_ctl)
            return false;
        m_e.fnCommand(m_h, RVNDV_CMD_OUTPUT_SIZE, uintptr_t(w), uint32_t(h));
        Deliver(6, 1001, enginefakes::InitPdu(6, 1, true, m_index));
        Deliver(99, 1001, enginefakes::InitPdu(99, 9, true, m_cacheIndex));
        m_ctl->HandlePlayCmd(1, 0);
        m_sink->NotifyRequestData(7, 6, 0, end, 0);
        Answer();
        return true;
    }

    // The clock at t (a sync PDU), and the container's tick every 100 ms
    // of it unless the caller ticks on a clock of its own.
    void Sync(uint32_t t, bool bTick = true)
    {
        Deliver(6, 1005, enginefakes::SyncPdu(t));
        if (bTick && t % 100 == 0)
            Tick();
    }

    // A seek to t as the framework and the engine make it: the module told
    // to seek, the engine's sync PDU of t while it seeks, then to play.
    void Seek(uint32_t t)
    {
        m_ctl->HandlePlayCmd(5, t);
        Deliver(6, 1005, enginefakes::SyncPdu(t));
        m_ctl->HandlePlayCmd(1, t);
    }
    // Playing again from the start after a stop (the play button at the
    // end).
    void PlayAgain()
    {
        m_ctl->HandlePlayCmd(4, 0);
        m_ctl->HandlePlayCmd(1, 0);
    }

    // The container's 100 ms tick.
    void Tick() { m_e.fnCommand(m_h, RVNDV_CMD_TICK, 100, 0); }
    // A picture is due (converter mode): the frame the module holds back.
    void FrameDue() { m_e.fnCommand(m_h, RVNDV_CMD_FRAME_DUE, 0, 0); }

    // Raw-data requests answered area by area (later requests too: a block
    // may be asked for again while playing).
    void Answer()
    {
        while (m_answered < m_engine.requests.size()) {
            const enginefakes::FakeEngine::Request r = m_engine.requests[m_answered++];
            if (r.session != 99 || r.bytes.empty())
                continue;
            uint32_t session = 0;
            for (const std::vector<uint32_t>& area : enginefakes::Areas(r.bytes, session)) {
                const auto it = m_handleAt.find(area[1]);
                if (area[0] != 9 || it == m_handleAt.end() || area[1] >= m_cacheFile.size())
                    continue;
                const size_t n = std::min<size_t>(area[2] ? area[2] : m_cacheFile.size() - area[1],
                                                  m_cacheFile.size() - area[1]);
                Deliver(99, 1006, enginefakes::CachePdu(it->second, Bytes(m_cacheFile.begin() + area[1],
                                                                          m_cacheFile.begin() + area[1] + long(n))));
            }
        }
    }

    void Delete()
    {
        if (m_h)
            m_e.fnDelete(m_h);
        m_h = nullptr;
    }

    size_t Requests() const { return m_engine.requests.size(); }
    IRVNCCPSESink* Sink() const { return m_sink; }

private:
    void Deliver(uint32_t session, uint32_t type, const Bytes& b)
    {
        m_sink->OnDataIndication(session, 0, type, uint32_t(b.size()), b.data());
    }

    Entries m_e;
    void* m_h = nullptr;
    enginefakes::FakeEngine m_engine;
    Framework m_framework;
    IRVNCCPSESink* m_sink = nullptr;
    IRVNPlayCCCtl* m_ctl = nullptr;
    Bytes m_index, m_cacheIndex, m_cacheFile;
    std::map<uint32_t, uint32_t> m_handleAt;
    size_t m_answered = 0;
};

}  // namespace dvdriver
