// The table of geometry builders and painters the renderer entry and the
// fills draw autoshapes with, as the program installs it.
#include "docshare/render/PDShapeDrawers.h"

namespace {

tagPDShapeDrawers& InstalledDrawers()
{
    static tagPDShapeDrawers s_drawers = {};
    return s_drawers;
}

}  // namespace

const tagPDShapeDrawers& PDPptShapeDrawers()
{
    return InstalledDrawers();
}

void PDPptInstallShapeDrawers(const tagPDShapeDrawers& drawers)
{
    InstalledDrawers() = drawers;
}
