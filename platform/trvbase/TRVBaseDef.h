// Export marker of the base class library: every class of libtrvbase is part
// of its interface.
#pragma once

#define TRV_EXPORT __attribute__((visibility("default")))
