/*
 * Declares RingAValue and includes nothing, so the headers form no cycle.
 */
#pragma once
int RingAValue(void);
