// Decodes application PDUs through each of the three decoders and writes the
// fields of the object that came back as "name=value" words, so that decodes
// can be compared with each other and with what another tool built; and the
// builder cases the struct script checks byte for byte.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "session/pdu/MmStreamDataPacket.h"
#include "session/pdu/tests/MmPduTestUtil.h"

// The decoders: 'M' the video creator's DecodeVideoPdu, 'C' the exported
// DecodeVideoPdu, 'A' DecodeAudioPdu.
constexpr char kMmDecoders[] = {'M', 'C', 'A'};

// Through the entry point itself, from flat bytes.
std::unique_ptr<IStreamDataPacket> MmDecodeAppBytes(char aDecoder, const uint8_t* aData, size_t aSize);
inline std::unique_ptr<IStreamDataPacket> MmDecodeAppBytes(char aDecoder, const MmBytes& aBytes)
{
    return MmDecodeAppBytes(aDecoder, aBytes.data(), aBytes.size());
}
// Through the same dispatch, from a chain of blocks.
std::unique_ptr<IStreamDataPacket> MmDecodeAppChain(char aDecoder, CCmMessageBlock& aMb);

// "class=<name> type=<n>" and the fields; "class=bare type=<n>" for a packet
// of no class.
std::string MmDumpAppPdu(const IStreamDataPacket& aPdu);

// The "name=value" words of a dump line.
std::map<std::string, std::string> MmParseDump(const std::string& aDump);

// The types a decoder gives a class to.
std::vector<uint8_t> MmAppDecodedTypes(char aDecoder);
// The failure type of a type's family.
uint8_t MmAppFailureType(uint8_t aType);

// A builder called with fixed arguments: the bytes it produced and the
// length it declared.
struct MmBuildCase
{
    std::string name;
    MmBytes bytes;
    uint64_t declared;
};
std::vector<MmBuildCase> MmAppBuildCases();
