// Fuzz target of the framework's readers of outside bytes: the first byte
// picks the reader (table of contents, session activity, conference,
// options blob, option packet, source information, additional parameters),
// the rest is its input. A read that succeeds must write back.
#include <cstddef>
#include <cstdint>

#include "platform/trvbase/TRVStream.h"
#include "player/framework/pfw_source_info.h"
#include "player/framework/rvn_addition_params.h"
#include "player/framework/rvn_conf_info.h"
#include "player/framework/rvn_option.h"
#include "player/framework/rvn_sess_act.h"
#include "player/framework/rvn_toc_info.h"

namespace {

// Feeds arbitrary bytes to the framework's deserializers to find input that makes them fault. The
// entry point takes the first byte as selector and passes the rest on; types that need only a read
// and a write share this template, while the others are driven by hand in their own case. Output
// goes to a memory stream and is discarded, since only the act of writing matters.
template <typename T>
void ReadThenWrite(const uint8_t* data, size_t size)
{
    T obj;
    TRVMemoryInputStream in(data, size);
    TRVDataStream ds(in);
    if (!obj.SerializeFrom(ds))
        return;
    TRVMemoryOutputStream out;
    TRVDataStream back(out);
    obj.SerializeTo(back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a selector byte there is nothing to run.
    if (size < 1)
        return 0;
    const uint8_t* body = data + 1;
    size_t n = size - 1;
    // The remainder maps each byte value to a reader: 9 picks case 2, and 6 lands in default.
    switch (data[0] % 7) {
    case 0: {
        CRVNTocInfo toc;
        TRVMemoryInputStream in(body, n);
        TRVDataStream ds(in);
        if (toc.SerializeFrom(ds)) {
            TRVString text;
            // Walks the items as they were read, before the calls below change the table that is
            // written back.
            for (uint32_t i = 0; i < toc.GetTocInfoItemCount(); ++i)
                toc.GetEventGMString(i, text);
            toc.SetEventEnd();
            toc.SetOption(1000, 5000);
            toc.ReallocOptionEvents();
            TRVMemoryOutputStream out;
            TRVDataStream back(out);
            toc.SerializeTo(back);
        }
        break;
    }
    case 1:
        ReadThenWrite<CRVNSessAct>(body, n);
        break;
    case 2:
        ReadThenWrite<CConfInfo>(body, n);
        break;
    case 3:
        ReadThenWrite<CRVNOptionInfo>(body, n);
        break;
    case 4: {
        CRVNOptionInfo opt;
        // An empty body is passed as null with length 0.
        opt.SetOptionData(uint32_t(n), n ? body : nullptr);
        uint8_t packet[256];
        opt.GetOptionPacket(sizeof packet, packet);
        break;
    }
    case 5:
        ReadThenWrite<CRVNSourceInfo>(body, n);
        break;
    // Writes back even when the read failed, so a partly filled object is exercised too.
    default: {
        CRVNAdditionParams params;
        TRVMemoryInputStream in(body, n);
        TRVDataStream ds(in);
        params.SerializeFrom(ds);
        TRVMemoryOutputStream out;
        TRVDataStream back(out);
        params.SerializeTo(back);
        break;
    }
    }
    return 0;
}
