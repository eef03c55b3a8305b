// The request manager over arbitrary bytes: a run of request PDUs (each
// after a length byte) through AppendReq, each followed by a tick, so that
// init requests, statuses, raw-data requests and cancels meet the queues;
// then the private-record removal and both batch walkers over the whole
// input as record data, with a sink that refuses some responses.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/provider/RequestManager.h"

namespace {

class FuzzSink : public IReqManagerSink
{
public:
    void OnStatus(DWORD) override {}
    int OnDataReady(DWORD, const BYTE*) override { return Refuse(); }
    int OnDataReady(DWORD dwTotalLen, const BYTE* pHead, DWORD dwDataLen, const BYTE* pData) override
    {
        if (dwTotalLen != REQMGR_RESPONSE_HEAD_LEN + dwDataLen || !pHead || (dwDataLen && !pData))
            __builtin_trap();
        volatile BYTE touch = 0;
        if (dwDataLen)
            touch = pData[0] ^ pData[dwDataLen - 1];
        (void)touch;
        return Refuse();
    }
    unsigned refuseEvery = 0;

private:
    int Refuse() { return refuseEvery && ++m_nCalls % refuseEvery == 0 ? 1 : 0; }
    unsigned m_nCalls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    FuzzSink sink;
    sink.refuseEvery = data[0] & 3;
    {
        CRequestManager manager(CRequestManager::Mode_Local, 1, &sink, data[0] & 4 ? 0 : 1, nullptr);
        // An empty file list opens no file but lets the tick serve.
        std::vector<RvnFileInfo1> none;
        manager.SetCommand(CRequestManager::Cmd_SetFileList, &none);
        manager.SetCommand(CRequestManager::Cmd_OpenRawFile, nullptr);
        size_t at = 1;
        while (at < size) {
            const size_t len = data[at++];
            if (len > size - at)
                break;
            std::vector<BYTE> pdu(data + at, data + at + len);
            manager.AppendReq(static_cast<DWORD>(pdu.size()), pdu.empty() ? nullptr : pdu.data());
            at += len;
            for (int tick = 0; tick < 3; ++tick)
                manager.HandleRequest();
        }
    }

    std::vector<BYTE> records(data, data + size);
    const DWORD kept = CRequestManager::RemovePrivate(static_cast<DWORD>(records.size()), records.data());
    if (kept > records.size())
        __builtin_trap();
    CRequestManager walker(CRequestManager::Mode_Local, 2, &sink, 1, nullptr);
    for (bool bIndex : {true, false}) {
        DWORD done = 0;
        bool complete = false;
        for (int round = 0; round < 64 && !complete; ++round) {
            const DWORD used = walker.SendRecordBatches(bIndex, 1, 20, 20, static_cast<DWORD>(size) - done, data + done,
                                                        complete);
            if (used > size - done)
                __builtin_trap();
            done += used;
        }
    }
    return 0;
}
