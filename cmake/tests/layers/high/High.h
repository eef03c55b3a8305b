/*
 * Declares HighValue and passes on both headers its sum needs.
 */
#pragma once
#include "left/Left.h"
#include "right/Right.h"
int HighValue(void);
