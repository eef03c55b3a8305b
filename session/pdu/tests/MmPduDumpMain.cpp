// Reads one hex-encoded server PDU per line and prints "rv=<result>" and its
// fields; the line "types" prints the server types that a class decodes.
// The struct script drives it.
#include <iostream>
#include <string>

#include "session/pdu/tests/MmPduDump.h"
#include "session/pdu/tests/MmPduTestUtil.h"

int main()
{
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
