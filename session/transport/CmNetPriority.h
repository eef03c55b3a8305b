// Per-host order of the IPv4/IPv6 race: a signed priority per host name.
// Negative tries IPv4 first, zero or positive IPv6 first; the other family
// starts |priority| x 10 ms later. A host seen for the first time starts from
// the number in the file "pri" of the settings' home directory (0 without
// it). The list lives in memory for the life of the process, one entry per
// host; the file is only read.
#pragma once

#include <cstddef>

// Priorities are kept within -CM_NET_PRIORITY_MAX..CM_NET_PRIORITY_MAX.
#define CM_NET_PRIORITY_MAX 400
// Host names are kept up to this many characters; a lookup compares the
// whole name given, so a longer name never finds its entry.
#define CM_NET_PRIORITY_HOST_MAX 255
// The default-priority file, under the settings' home directory.
#define CM_NET_PRIORITY_FILE "pri"

// The host's priority; a host not yet known gets the default from the file.
// -1 for a null name.
int get_net_priority(const char* hostname);
// 0 after storing pri (clamped) for the host; -1 for a null name.
int set_net_priority(const char* hostname, int pri);
// One step towards IPv6 (+1) or IPv4 (-1), clamped: 0, or -1 when the host
// is not known or the name is null.
int increase_net_priority(const char* hostname);
int decrease_net_priority(const char* hostname);
// The default priority from the file: its first decimal integer, clamped;
// 0 when the file cannot be read or holds no number. A symbolic link or
// anything but a regular file is not read.
int get_from_config();

// The first decimal integer of aText (blanks may precede it, as with "%d"),
// clamped; 0 when it does not start with one.
int parse_net_priority(const char* aText, size_t aLen);
