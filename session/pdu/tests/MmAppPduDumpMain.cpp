// Reads one request per line and answers on one line; the struct script
// drives it:
//   "<decoder> <hex>"   the dump of the PDU that decoder makes of the bytes
//   "types <decoder>"   the types that decoder gives a class to
//   "build"             "<name> <hex> <declared length>" for every builder
//                       case, then "end"
#include <iostream>
#include <string>

#include "session/pdu/tests/MmAppPduDump.h"
#include "common/HelperCommandLine.h"

static const char kUsage[] =
    "usage: mm_app_pdu_dump < LINES\n"
    "One request a line: \"<decoder> <hex>\", \"types <decoder>\" or \"build\".\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "build") {
            for (const MmBuildCase& c : MmAppBuildCases())
                std::cout << c.name << ' ' << MmToHex(c.bytes.data(), c.bytes.size()) << ' ' << c.declared << '\n';
            std::cout << "end" << std::endl;
            continue;
        }
        if (line.rfind("types ", 0) == 0 && line.size() == 7) {
            for (uint8_t t : MmAppDecodedTypes(line[6]))
                std::cout << static_cast<int>(t) << ' ';
            std::cout << std::endl;
            continue;
        }
        if (line.size() < 2 || line[1] != ' ') {
            std::cout << "bad request" << std::endl;
            continue;
        }
        const std::unique_ptr<IStreamDataPacket> pdu = MmDecodeAppBytes(line[0], MmFromHex(line.substr(2)));
        std::cout << (pdu ? MmDumpAppPdu(*pdu) : std::string("null")) << std::endl;
    }
    return 0;
}
