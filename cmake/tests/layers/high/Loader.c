/* Loads the left library at run time; its header gives the entry's type. */
#include "left/Left.h"
int main(void) { return 0; }
