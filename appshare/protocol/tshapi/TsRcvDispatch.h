// The receiving side's dispatcher: decodes the body of one packet by its
// PDU type and carries out what it means (remote caches, remote state, the
// owner's callbacks). The receive entry's packet splitter calls it once per
// packet.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"

#include <cstdint>

namespace appshare {

// One type's handler: the body (without the packet head), its length
// (positive) and the option header's PDU identifier (0 without one).
typedef void (*PFN_TSH_RECEIVE)(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);

// The handler of a type; null for the types that are dropped.
PFN_TSH_RECEIVE TShReceiveHandler(uint8_t packetNumber);

// Returns 0 in every case; a null body or a length of 0 or less is traced
// as an invalid argument, dropped and rejected PDUs change nothing.
int32_t TShReceiveDataCallBack(LPTsAsce pAsce, uint8_t packetNumber, const uint8_t* lpData, int32_t nDataLen,
                               uint32_t dwPduID);

// Receivers of the cache orders (types 30 to 41; each answers 0) and of the
// key-frame stream's cache bitmap (type 181).
int32_t TShRcvUpdateRegionOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvCacheBitmapOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvCacheBrushOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvCachePenOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvCacheColorOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvCacheColorTableOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvUpdateMonoPointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvUpdateColorPointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvUpdateFont(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvUpdateString(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvUpdateFontFaceName(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
int32_t TShRcvUpdateDeltaX(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);
void TShRcvNewCacheBitmapOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID);

}  // namespace appshare
