// What the conference reader's library exports: its C entry points; every
// other symbol stays hidden.
#pragma once

#define T120_C_EXPORT extern "C" __attribute__((visibility("default")))
