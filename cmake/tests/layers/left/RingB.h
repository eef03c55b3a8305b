/*
 * Declares RingBValue alone; RingBTwice has no declaration here.
 */
#pragma once
int RingBValue(void);
