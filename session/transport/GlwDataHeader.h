// What a connection through the SSL gateway (GLW) names in its preamble: the
// server the gateway is to reach and the location. The client session fills
// it for its gateway connections, the streaming session keeps in it the
// streaming server behind its gateway; both read it in this one form.
#pragma once

#include "toolkit/CmDef.h"
#include "toolkit/CmString.h"

struct GLW_DATA_HEADER
{
    CCmString strRedirectAddr; // the server's host and port, "host:port"
    CCmString strLocationId;   // empty: no location line
    WORD wRedirectOpt = 0;     // the client's preamble always sends option 1
};
