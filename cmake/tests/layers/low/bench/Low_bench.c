// A benchmark of low, which this tree does not build.
#include "low/Low.h"
