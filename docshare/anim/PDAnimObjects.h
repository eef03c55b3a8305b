// The animation engine's objects of the document format: timeline,
// sequences and effects (object types 128 to 130), behaviours (131) and
// typed behaviours (132 to 139), with the registration that gives them to
// the document model's object factory.
#pragma once

#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/PDTimeLine.h"
