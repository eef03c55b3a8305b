// The kind of connection a sender's packets travel over; the send adaptor
// and the congestion control judge loss and congestion by it.
#pragma once

#include <cstdint>

enum MvxTransportMode : uint32_t
{
    MVX_CONN_UNKNOWN = 0,
    MVX_CONN_TCP = 1,
    MVX_CONN_UDP = 2
};
