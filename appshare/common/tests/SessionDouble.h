// A session that records what reaches it through the base's operations.
#pragma once

#include "appshare/common/XAsPresenting.h"
#include "appshare/common/XAsSession.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace appshare {
namespace test {

// The conference manager's handler of every session while it lives; the one
// before is put back at its end.
class ScopedEventDispatcher {
public:
    // The initializer list saves the current handler before the body overwrites it. The static is
    // shared by all sessions, so nested scopes must end in reverse order of their start, or an
    // older handler comes back too late.
    explicit ScopedEventDispatcher(XmEventHandler pHandler) : m_previous(CXAsSession::s_pEventDispatcher)
    {
        CXAsSession::s_pEventDispatcher = pHandler;
    }
    ~ScopedEventDispatcher() { CXAsSession::s_pEventDispatcher = m_previous; }
    // A copy would put the same saved handler back a second time at its own end, perhaps over one
    // set since.
    ScopedEventDispatcher(const ScopedEventDispatcher&) = delete;
    ScopedEventDispatcher& operator=(const ScopedEventDispatcher&) = delete;

private:
    XmEventHandler m_previous;
};

// Most calls go into one list of texts in order of arrival, so a test can check the order across
// different operations. PDUs are kept apart and leave no mark in that list.
class RecordingSession : public CXAsSession {
public:
    // The base gets this while log and the other members are not yet constructed; the context is
    // set in the body, when they are.
    RecordingSession(int nType, int meetingType = 1, const XAsSessionContext* pContext = nullptr)
        : CXAsSession(this, nType, meetingType)
    {
        SetSessionContext(pContext);
    }
    void ChangeViewWindowTitle(char*) override {}
    void HandleJavaClearCache() override { log.push_back("clear caches"); }
    int Enroll(const char* addr, const char* name, uint32_t nodeId, uint32_t, uint32_t) override
    {
        // A null address or name becomes an empty string, as std::string cannot be built from
        // null. Enroll("a", nullptr, 7, ...) logs "enroll a  7" with two spaces; the last two
        // arguments are not logged.
        log.push_back(std::string("enroll ") + (addr ? addr : "") + " " + (name ? name : "") + " " +
                      std::to_string(nodeId));
        return 0;
    }
    int HandleAsPdu(unsigned char* p, long n, unsigned char* opt, long nOpt) override
    {
        // Both vectors grow by one entry per call, so the same index in each belongs to the same
        // PDU. The bytes are copied; a null pointer gives an empty entry, which looks the same as
        // a length of 0.
        pdus.emplace_back(p ? std::string(reinterpret_cast<char*>(p), size_t(n)) : std::string());
        options.emplace_back(opt ? std::string(reinterpret_cast<char*>(opt), size_t(nOpt)) : std::string());
        return 0;
    }
    void HandleNoMoreAsPdu() override { log.push_back("no more"); }
    int ArmConnected(ARMUserID id, char* name) override
    {
        log.push_back("connected " + std::to_string(id) + " " + (name ? name : ""));
        return 0;
    }
    int ArmUserJoin(unsigned long id, char* name, int n) override
    {
        // The name is taken by its length and needs no terminator, unlike the one in ArmConnected.
        log.push_back("join " + std::to_string(id) + " " + std::string(name, size_t(n)));
        return 0;
    }
    int ArmUserLeft(ARMUserID id) override
    {
        log.push_back("left " + std::to_string(id));
        return 0;
    }
    void FlowControl(unsigned long id, unsigned long size) override
    {
        log.push_back("flow " + std::to_string(id) + " " + std::to_string(size));
    }
    int GetAESFlag() override { return aesFlag; }
    // A stand-in cipher: every byte after the first four xor 0x5A, the copy
    // from the C heap, as the cipher module hands it out.
    int EncryptAesData(unsigned char* in, unsigned long n, unsigned char*& out, unsigned long& outLen) override
    {
        // The first four bytes stay as they are: 01 02 03 04 05 becomes 01 02 03 04 5F.
        return Xor(in, n, 4, out, outLen);
    }
    int DecryptAesData(unsigned char* in, unsigned long n, unsigned char*& out, unsigned long& outLen) override
    {
        // With no clear head every byte is turned, so the input must be the ciphered part alone.
        // Passing the whole output of EncryptAesData would alter its first four bytes.
        return Xor(in, n, 0, out, outLen);
    }

    std::vector<std::string> pdus;
    std::vector<std::string> options;
    std::vector<std::string> log;
    int aesFlag = 0;
    // Any value but 0 makes both cipher calls return it and leave their output arguments
    // untouched.
    int cipherResult = 0;

private:
    int Xor(unsigned char* in, unsigned long n, unsigned long plain, unsigned char*& out, unsigned long& outLen)
    {
        if (cipherResult != 0)
            return cipherResult;
        // At least one byte is asked for, because malloc(0) may return null. The block passes to
        // the caller, who releases it with free.
        out = static_cast<unsigned char*>(std::malloc(n ? n : 1));
        for (unsigned long i = 0; i < n; ++i)
            out[i] = i < plain ? in[i] : in[i] ^ 0x5A;
        outLen = n;
        return 0;
    }
};

// A recording session with the presenting face: the roster actions and the
// conference manager's settings logged. Node 7's attendee is user 70; the
// display is the one given (none at first).
class PresentingRecordingSession : public RecordingSession, public IXAsPresentingSession {
public:
    explicit PresentingRecordingSession(const XAsSessionContext* pContext = nullptr)
        : RecordingSession(XmOCApplicationSharingSession, 1, pContext)
    {
        SetPresenter(1);
    }
    void StartSharingSession() override { log.push_back("start sharing"); }
    void OnSwitchToSS() override { log.push_back("sample the screen"); }
    void FlushTShareBuffers() override { log.push_back("flush"); }
    void EnableAutoRemoteControl(int b) override { log.push_back("autoaccept " + std::to_string(b)); }
    void SetEnableFileTransfer(int b) override { log.push_back("files " + std::to_string(b)); }
    void SetQkHostMode(int b) override { log.push_back("qkhost " + std::to_string(b)); }
    int UpdateApplicationList() override
    {
        log.push_back("list");
        return 0;
    }
    int ShareConnection(Window w) override
    {
        log.push_back("share " + std::to_string(w));
        return 0;
    }
    void SetWebBrowseWindow(Window w) override { log.push_back("browser " + std::to_string(w)); }
    void SetAllowShareUser(uint32_t node) override
    {
        log.push_back("allow " + std::to_string(node));
        // Kept for GetUserIdByNodeId, whose answer follows the latest node allowed: 70 after node
        // 7, and 0 after another node or before the first call.
        allowedNode = node;
    }
    uint32_t GetUserIdByNodeId() override { return allowedNode == 7 ? 70 : 0; }
    void ShareControlWithUser(uint32_t id) override { log.push_back("control " + std::to_string(id)); }
    void SetCoBrowserWindowTitle(char* t) override { log.push_back(std::string("cotitle ") + t); }
    void SetCoBrowserWindowID(Window w) override { log.push_back("cowindow " + std::to_string(w)); }
    Display* GetXDisplay() override { return display; }
    void SetShareMethod(int method) override { log.push_back("method " + std::to_string(method)); }

    uint32_t allowedNode = 0;
    // The test that sets this keeps ownership; the class neither opens nor closes the display.
    Display* display = nullptr;
};

}  // namespace test
}  // namespace appshare
