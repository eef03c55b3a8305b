// Locations in the source and build trees that a test program was given as
// compile definitions (a module to load, a script to run). The build hands
// them to the program at run time, from "<program>.paths" beside it, so that
// its objects do not depend on where the tree was cloned; each such
// definition reads rvn_test_path("NAME").
#pragma once

// The location named `name`; a program without it stops with a message.
const char* rvn_test_path(const char* name);
