// Drawing records and drawing-data objects as the object factory creates
// them.
#pragma once

#include "docshare/format/data/PDBitmapMatrix.h"
#include "docshare/format/data/PDBrush.h"
#include "docshare/format/data/PDDrawRecords.h"
#include "docshare/format/data/PDPathRegion.h"
#include "docshare/format/data/PDPen.h"
#include "docshare/format/data/PDVector.h"
#include "docshare/object/PDObject.h"
