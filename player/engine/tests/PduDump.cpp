// Writes the engine's records as hex for a check against an independent
// encoder: "pse_pdu_dump" prints one "name hex" line per sample record;
// "pse_pdu_dump read" takes "TYPE HEX" lines on its input, reads each record
// and prints it back as written (as far as it writes), or "fail" when it
// does not read.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/trvbase/TRVStream.h"
#include "player/engine/rvn_pse_pdu.h"
#include "common/HelperCommandLine.h"

namespace {

std::string Hex(CRVNPduObject& pdu)
{
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    pdu.SerializeTo(ds);
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    std::string s;
    char two[3];
    for (size_t i = 0; i < b->GetBufferSize(); ++i) {
        std::snprintf(two, sizeof two, "%02x", b->GetBufferStart()[i]);
        s += two;
    }
    return s;
}

std::unique_ptr<CRVNPduObject> Make(int type)
{
    switch (type) {
    case RVN_PSE_SEND_CC_INDEX_DATA: return std::make_unique<CPSESendInitPDU>();
    case RVN_PSE_SEND_CC_USER_DATA: return std::make_unique<CPSESendUserPDU>();
    case RVN_PSE_SEND_CC_RAW_DATA: return std::make_unique<CPSESendRawPDU>();
    case RVN_PSE_SEND_CC_SYNC_DATA: return std::make_unique<CPSESendSyncPDU>();
    case RVN_PSE_SEND_CC_CACHE_DATA: return std::make_unique<CPSESendCachePDU>();
    case RVN_PSE_SEND_CC_ASP_DATA: return std::make_unique<CPSESendASPPDU>();
    case RVN_PSE_SEND_CC_SESSION_INFO_DATA: return std::make_unique<CPSESendSAInfoPDU>();
    case RVN_PSE_SEND_CC_COMMON_CACHE_DATA: return std::make_unique<CPSESendCommonCachePDU>();
    case RVN_PSE_SEND_CC_RECORD_VERSION_DATA: return std::make_unique<CPSESendRecordVersionPDU>();
    case RVN_CC_REQUEST_PSE_RAW_DATA: return std::make_unique<CRequestPSERawPDU>();
    default: return nullptr;
    }
}

}  // namespace

static const char kUsage[] =
    "usage: pse_pdu_dump          one \"name hex\" line per sample record\n"
    "       pse_pdu_dump read     \"TYPE HEX\" lines in, each record read and written back\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    if (argc == 2 && std::strcmp(argv[1], "read") == 0) {
        char line[65536];
        while (std::fgets(line, sizeof line, stdin)) {
            char* hex = std::strchr(line, ' ');
            auto pdu = Make(std::atoi(line));
            if (!pdu || !hex) {
                std::fprintf(stderr, "bad line: %s", line);
                return 2;
            }
            std::vector<uint8_t> bytes;
            for (const char* p = hex + 1; std::isxdigit(uint8_t(p[0])) && std::isxdigit(uint8_t(p[1])); p += 2)
                bytes.push_back(uint8_t(std::strtoul(std::string(p, 2).c_str(), nullptr, 16)));
            TRVMemoryInputStream in(bytes.data(), bytes.size());
            TRVDataStream ds(in);
            std::printf("%s\n", pdu->SerializeFrom(ds) ? Hex(*pdu).c_str() : "fail");
        }
        return 0;
    }
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    CPSESendRawPDU raw;
    raw.SetRawInfo(6, 0x1234, 0x0102);
    raw.SetDataInfo(five, 5);
    std::printf("raw %s\n", Hex(raw).c_str());

    CPSESendUserPDU user;
    user.SetTimes(60, 1000, 90000, 2000, 80000);
    std::printf("user %s\n", Hex(user).c_str());
    tagConfRosterInfo roster[2];
    roster[0].timestamp = 10;
    roster[0].number_of_total_nodes = 3;
    roster[0].number_of_node_instances = 4;
    roster[0].number_of_added_nodes = 1;
    roster[0].number_of_removed_nodes = 0;
    roster[0].node_list_handle = 77;
    roster[1].timestamp = 20;
    user.SetRosterInfo(2, roster);
    std::printf("user2 %s\n", Hex(user).c_str());

    CPSESendSyncPDU sync;
    sync.SetSyncTimeInfo(20, 123456);
    std::printf("sync %s\n", Hex(sync).c_str());

    CPSESendASPPDU asp;
    asp.SetRawInfo(4, 500, 7);
    asp.SetDataInfo(five, 3);
    std::printf("asp %s\n", Hex(asp).c_str());
    asp.SetOptData(five + 3, 2);
    std::printf("asp2 %s\n", Hex(asp).c_str());

    CRequestPSERawPDU req;
    ReqFileInfo files[2] = {{1, 0, 0}, {9, 4096, 512}};
    req.SetRequestInfo(20, 2, files);
    std::printf("request %s\n", Hex(req).c_str());

    CPSESendInitPDU init;
    init.SetInitInfo(99, 42, 1);
    init.SetDataInfo(five, 4);
    std::printf("init %s\n", Hex(init).c_str());

    CPSESendCachePDU cache;
    cache.SetCacheInfo(5, 6);
    cache.SetDataInfo(five, 2);
    std::printf("cache %s\n", Hex(cache).c_str());

    CPSESendSAInfoPDU sa;
    sa.SetSessionInfo(5, five, 5);
    std::printf("sainfo %s\n", Hex(sa).c_str());

    CPSESendCommonCachePDU cc;
    cc.SetCacheInfo(3, 7000, 9, 11, 12, 13, CACHE_APPEND);
    cc.SetDataInfo(five, 1);
    std::printf("commoncache %s\n", Hex(cc).c_str());

    CPSESendRecordVersionPDU ver;
    ver.SetRecordVersion("1.91");
    std::printf("version %s\n", Hex(ver).c_str());
    return 0;
}
