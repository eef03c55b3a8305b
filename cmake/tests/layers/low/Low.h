/*
 * Declares LowValue and passes on LowInt through LowTypes.h.
 */
#pragma once
#include "low/LowTypes.h"
int LowValue(void);
