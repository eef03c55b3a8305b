// The KDT answer parser and the text helpers it walks with. The first byte
// picks the server generation and whether a KDT address is stored (for the
// DMZ form); the rest is the answer body.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "session/client/ConSecOptBase.h"
#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionManager.h"
#include "toolkit/CmMessageBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int len = static_cast<int>(size - 1);

    _NEWCS_::CMmClientSessionManager manager;
    IMmClientSession* pSess = nullptr;
    manager.AddSession(8, nullptr, pSess);
    auto* pSession = static_cast<_NEWCS_::CMmClientSession*>(pSess);
    pSession->SetServerType(flags & 1);
    if (flags & 2) {
        static const char kKdt[] = "10.0.0.5:8443";
        pSession->m_pszKDTAddr = new char[sizeof(kKdt)];
        std::memcpy(pSession->m_pszKDTAddr, kKdt, sizeof(kKdt));
    }
    CCmMessageBlock mb(static_cast<DWORD>(len), text, 0, static_cast<DWORD>(len));
    char* pszAddr = nullptr;
    WORD wPort = 0;
    WORD wSeq = 0;
    if (pSession->PickFromResponse(&mb, pszAddr, wPort, wSeq) == CM_OK && !pszAddr)
        __builtin_trap();
    delete[] pszAddr;
    _NEWCS_::CMmClientSession* pRemove = pSession;
    manager.RemoveSession(pRemove, TRUE);

    // The helpers on their own, over the same bytes.
    const char* p = text;
    int left = len;
    int32_t value = 0;
    ConSecOptBase::key_number(p, left, "=", 1, value);
    const char* out = nullptr;
    int outLen = 0;
    p = text;
    left = len;
    ConSecOptBase::key_strcontent(p, left, out, outLen, ":", 1, "/", 1);
    if (out && (out < text || out + outLen > text + len))
        __builtin_trap();
    uint16_t port = 0;
    ConSecOptBase::split_ipaddr_port(text, len, out, outLen, port);
    char digits[12];
    ConSecOptBase::streamnumber(digits, flags % 12, static_cast<uint32_t>(value));
    return 0;
}
