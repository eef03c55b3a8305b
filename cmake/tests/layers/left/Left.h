/*
 * Declares LeftValue and passes on LowValue's declaration to its includers.
 */
#pragma once
#include "low/Low.h"
int LeftValue(void);
