// A session that records what reaches it through the base's operations.
#pragma once

#include "appshare/viewer/XAsPresenting.h"
#include "appshare/viewer/XAsSession.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace appshare {
namespace test {

// Overrides the base session's virtual operations so that calls arriving through them turn into
// text a test can compare. Most calls append one line to log in arrival order, while PDU bytes and
// their options go to two separate lists. The test sets aesFlag and cipherResult beforehand to
// steer the cipher path.
class RecordingSession : public CXAsSession {
public:
    // The base gets this pointer before the members below are constructed, so nothing may record
    // through it until the constructor has finished.
    RecordingSession(int nType, int meetingType = 1) : CXAsSession(this, nType, meetingType) {}
    void ChangeViewWindowTitle(char*) override {}
    void HandleJavaClearCache() override { log.push_back("clear caches"); }
    int Enroll(const char* addr, const char* name, uint32_t nodeId, uint32_t, uint32_t) override
    {
        // Null strings become empty but keep their separators: a null address, name "n" and node 5
        // log "enroll", two spaces, then "n 5".
        log.push_back(std::string("enroll ") + (addr ? addr : "") + " " + (name ? name : "") + " " +
                      std::to_string(nodeId));
        return 0;
    }
    int HandleAsPdu(unsigned char* p, long n, unsigned char* opt, long nOpt) override
    {
        // A null pointer still adds an empty entry, here and in options, so both lists share one
        // index per call.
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
        // The name is cut by length, not by a terminator: id 7, "Annabel" and 3 log "join 7 Ann".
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
        return Xor(in, n, 4, out, outLen);
    }
    int DecryptAesData(unsigned char* in, unsigned long n, unsigned char*& out, unsigned long& outLen) override
    {
        // Flips the first four bytes too, so passing a whole encrypted buffer back restores only
        // the bytes after them.
        return Xor(in, n, 0, out, outLen);
    }

    std::vector<std::string> pdus;
    std::vector<std::string> options;
    std::vector<std::string> log;
    int aesFlag = 0;
    int cipherResult = 0;

private:
    int Xor(unsigned char* in, unsigned long n, unsigned long plain, unsigned char*& out, unsigned long& outLen)
    {
        // A failure leaves out and outLen untouched.
        if (cipherResult != 0)
            return cipherResult;
        // At least one byte is requested because malloc(0) may return null; the caller releases
        // the buffer with free.
        out = static_cast<unsigned char*>(std::malloc(n ? n : 1));
        // With plain 4, the bytes 01 02 03 04 05 become 01 02 03 04 5F.
        for (unsigned long i = 0; i < n; ++i)
            out[i] = i < plain ? in[i] : in[i] ^ 0x5A;
        outLen = n;
        return 0;
    }
};

// A recording session with the presenting face: the roster actions logged.
class PresentingRecordingSession : public RecordingSession, public IXAsPresentingSession {
public:
    PresentingRecordingSession() : RecordingSession(XmOCApplicationSharingSession) { SetPresenter(1); }
    // These actions share the inherited log, so a test can check their order against the enroll,
    // join and flow lines.
    void StartSharingSession() override { log.push_back("start sharing"); }
    void OnSwitchToSS() override { log.push_back("sample the screen"); }
    void FlushTShareBuffers() override { log.push_back("flush"); }
    void EnableAutoRemoteControl(int b) override { log.push_back("autoaccept " + std::to_string(b)); }
    void SetEnableFileTransfer(int b) override { log.push_back("files " + std::to_string(b)); }
    void SetQkHostMode(int b) override { log.push_back("qkhost " + std::to_string(b)); }
};

}  // namespace test
}  // namespace appshare
