// The installed table of autoshape geometry builders and painters.
#include "docshare/render/PDShapeDrawers.h"

namespace {

tagPDShapeDrawers g_struDrawers = {};

}  // namespace

const tagPDShapeDrawers& PDGetShapeDrawers()
{
    return g_struDrawers;
}

void PDSetShapeDrawers(const tagPDShapeDrawers* pDrawers)
{
    g_struDrawers = pDrawers ? *pDrawers : tagPDShapeDrawers{};
}
