/*
 * Needs only the LowInt type, so includers don't get LowValue.
 */
#pragma once
#include "low/LowTypes.h"
LowInt RightValue(void);
