// What the viewer starts before its pages draw, as far as the renderer
// reaches: the image engine and the character-set converter, the drawing
// library, the table of painters the renderer entry draws autoshapes with
// (stand-ins here, the autoshape family's from above, docshare/shapes/),
// and the text drawer.
#pragma once

#include "docshare/common/image/PDImageEngine.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/model/PDPPT.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/PDTextDraw.h"
#include "docshare/model/tests/PDGdipAppDouble.h"
#include "docshare/render/PDShapeDrawers.h"
#include "docshare/render/PDPptTransition.h"

// 1, as the viewer's start answers. The image engine and the converter stay
// started for the rest of the program, as they do for the viewer's
// application of the document model's programs.
inline int PDPptStartDrawing(PDGdipAppDouble& app, const tagPDShapeDrawers& drawers = {})
{
    PDSetPngBlit(&PDBlitArgb);
    InitImageEngine(nullptr);
    LoadIconv();
    app.LoadDrawingLibrary();
    PDPptInstallShapeDrawers(drawers);
    PDTestPresentation().pfTextDrawer = &DrawPDText;
    return 1;
}
