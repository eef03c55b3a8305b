// The player layer's page-PDU regeneration (RVN_GenPDU, kind 3) on any
// bytes: the first two bytes are the new parameter, the rest the page PDU.
// Nothing is written unless the bytes are a page PDU read whole; what is
// written reads back as a page PDU with the parameter replaced.
#include "docshare/object/PDArchive.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvApp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0xFFFF)
        return 0;
    uint16_t nParam = 0;
    std::memcpy(&nParam, data, 2);
    std::vector<uint8_t> bytes(data + 2, data + size);
    CDvApp app{0};
    app.SetPagePduWriter(&PDWritePagePduWithParam);
    CPDMemArchive out;
    if (app.RVN_GenPDU(out, bytes.empty() ? nullptr : bytes.data(), static_cast<DWORD>(bytes.size()), &nParam, 3) != 1)
        abort();
    if (out.Tell() == 0)
        return 0;
    CPDMemArchive in(out.GetBuffer(), static_cast<DWORD>(out.Tell()), 0);
    CPDPagePDU back;
    if (back.ReadFromArchive(in) != PD_PDU_OK || back.GetParam() != nParam)
        abort();
    return 0;
}
