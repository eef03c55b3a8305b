// Reads one hex-encoded server PDU per line and prints "rv=<result>" and its
// fields; the line "types" prints the server types that a class decodes.
// The struct script drives it.
#include <iostream>
#include <string>

#include "session/pdu/tests/MmPduDump.h"
#include "session/pdu/tests/MmPduTestUtil.h"
#include "common/HelperCommandLine.h"

static const char kUsage[] =
    "usage: mm_pdu_dump < LINES\n"
    "One hex-encoded server PDU a line: prints rv=<result> and its fields;\n"
    "the line \"types\" prints the server types a class decodes.\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, nullptr);
    if (command >= 0)
        return command;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "types") {
            for (uint8_t t : MmServerDecodedTypes())
                std::cout << static_cast<int>(t) << ' ';
            std::cout << std::endl;
            continue;
        }
        MmTestChain chain(MmFromHex(line));
        std::string dump;
        const int32_t rv = MmDecodeServerPdu(chain.Head(), dump);
        std::cout << "rv=" << rv;
        if (rv == 0)
            std::cout << ' ' << dump;
        std::cout << std::endl;
    }
    return 0;
}
