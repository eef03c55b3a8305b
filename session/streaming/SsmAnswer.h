// The reading of the SSM server's answer: the streaming server (or, in a
// 600 answer, the next SSM) after "rtsp://", and a GLW gateway after
// "&SSLGateway=", each as host or host ":" port.
#pragma once

#include <cstddef>

#include "toolkit/CmDef.h"
#include "toolkit/CmString.h"

struct CSsmAnswer
{
    static constexpr WORD kDefaultPort = 80;
    static constexpr WORD kDefaultGatewayPort = 443;

    CCmString strHost;
    WORD wPort = kDefaultPort;
    bool bGateway = false;
    CCmString strGatewayHost;
    WORD wGatewayPort = kDefaultGatewayPort;
};

enum
{
    SSM_ANSWER_NO_SERVER = 1,
    SSM_ANSWER_NO_HOST = 2,
    SSM_ANSWER_BAD_GATEWAY = 3
};

// 0 with aAnswer filled, else one of the SSM_ANSWER_ reasons (aAnswer then
// untouched).
int ParseSsmAnswer(const char* pText, size_t nLength, CSsmAnswer& aAnswer);
