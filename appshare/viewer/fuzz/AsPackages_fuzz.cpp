// Recorded sharing packages the whole way a player takes them: the package
// head skipped as the recorded view session does, the attachment client's
// unpacking (flag word, gzip through the gzip module's own code over zlib),
// the receive entry with the option data, and the drawing state on a
// private Xvfb with its frames. The input is a run of packages, each a
// 32-bit little-endian length, a 32-bit length of its option data, the
// package (from its head) and the option data; a length past the input ends
// the run. Seeds: the packages appshare_meeting_writer records for
// tests/meeting.scene (both formats) and packages of our own (negative
// rectangle counts, desktop size 0, pointer masks cut short, a 33rd memory
// context).
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsImageEngine.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/common/AsArmClient.h"
#include "appshare/viewer/fuzz/XvFuzzViewer.h"
#include "appshare/common/tests/SessionDouble.h"
#include "common/LittleEndian.h"

#include <cstddef>
#include <cstdint>

extern "C" int Compress(unsigned char*, unsigned char*, uint32_t, uint32_t*);
extern "C" int Decompress(unsigned char*, unsigned char*, uint32_t, uint32_t*);

namespace {

// A viewing session whose protocol data goes to the drawing state, as the
// view session hands it over.
class DrawingSession : public appshare::test::RecordingSession {
public:
    explicit DrawingSession(appshare::tagXvAsce* v) : RecordingSession(appshare::XmASOfflineViewSession), m_v(v) {}
    int HandleAsPdu(unsigned char* p, long n, unsigned char* opt, long nOpt) override
    {
        appshare::TShRcvConnectDataCallBack(&m_v->tsAsce, p, int32_t(n), opt, int32_t(nOpt));
        appshare::XvSendDrawnFrame(m_v);
        return 0;
    }

private:
    appshare::tagXvAsce* m_v;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The gzip module's own code over zlib, for the gzip bodies.
    static const appshare::TShareHooks hooks = [] {
        appshare::TShareHooks h = {};
        h.pfnGZipCompress = Compress;
        h.pfnGZipDecompress = Decompress;
        appshare::InitZipEngine();
        return h;
    }();
    auto v = appshare_fuzz::NewViewer(appshare_fuzz::TheDisplay(), &hooks);
    {
        DrawingSession session(v.get());
        appshare::CASArmClient client(&session);
        size_t at = 0;
        while (size - at >= 8) {
            const uint32_t n = LeRead32(data + at), nOpt = LeRead32(data + at + 4);
            at += 8;
            if (n > size - at || nOpt > size - at - n)
                break;
            const uint8_t* package = data + at;
            const uint8_t* opt = data + at + n;
            at += size_t(n) + nOpt;
            // The recorded view session skips the package's version and
            // type; a package without them carries nothing.
            if (n < 4)
                continue;
            client.HandleASPduData(package + 4, n - 4, nOpt ? opt : nullptr, nOpt, 0);
        }
    }
    appshare_fuzz::EndViewer(v.get());
    return 0;
}
