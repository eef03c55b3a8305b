// Wire form of the session identifier.
#include "session/pdu/MmSID.h"

#include "toolkit/CmByteStream.h"

// Uses a stream of its own on aMb, so the bytes land wherever the caller's own stream on that
// block stands.
CmResult CMmSID::Encode(CCmMessageBlock& aMb) const
{
    CCmByteStreamNetwork os(aMb);
    os << m_dwBuffer;
    return os.IsGood() ? CM_OK : CM_ERROR_FAILURE;
}

CmResult CMmSID::Decode(CCmMessageBlock& aMb)
{
    CCmByteStreamNetwork is(aMb);
    is >> m_dwBuffer;
    return is.IsGood() ? CM_OK : CM_ERROR_FAILURE;
}
