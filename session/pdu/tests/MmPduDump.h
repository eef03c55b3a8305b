// Decodes one server-to-client session PDU as a client connection does (the
// type byte, then the class the type names) and writes its fields as
// "name=value" words, so that decodes can be compared with each other and
// with what another tool built. Numbers are decimal, bytes are "x" and hex.
#pragma once

#include <string>
#include <vector>

#include "toolkit/CmMessageBlock.h"

// 0 with the fields in aDump, or the failure (10001 for a type no class
// decodes, and for a combined VoIP PDU whose packets cannot all be taken).
int32_t MmDecodeServerPdu(CCmMessageBlock& aMb, std::string& aDump);

// The types a server sends that a class decodes, from the library's type table.
std::vector<uint8_t> MmServerDecodedTypes();
