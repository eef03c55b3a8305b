// Test access to the ticket age check's clock hook.
#pragma once

#include "crypto/MediaConfTicketFormat.h"

struct CMediaConfTicketFormatTestPeer
{
    static void SetNowFunction(DWORD (*pfnNow)())
    {
        CMediaConfTicketFormat::SetNowFunction(pfnNow);
    }
};
