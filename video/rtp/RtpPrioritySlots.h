// The priority slots shared by the header-extension element 1 and the older
// FEC extension record; used inside this library only.
#pragma once

// Four 4-bit priority slots at `slots`, slot 0 in the top nibble of the
// first byte and slot 3 in the low nibble of the second. False, nothing
// written, for a slot outside 0-3; the getter then answers 15.
bool mvx_set_priority_slot(unsigned char* slots, int iMode, unsigned int uiPrior);
unsigned char mvx_get_priority_slot(const unsigned char* slots, int iMode);
