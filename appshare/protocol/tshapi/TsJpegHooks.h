// The JPEG module's functions as the engine's image code calls them, with
// libjpeg's own signatures (the module is the libjpeg interface): the image
// library's table, with libjpeg's declarations for those who fill it.
#pragma once

#include "appshare/protocol/tshapi/TsHooks.h"

#include <cstdio>

#include <jpeglib.h>
