// What the viewer starts before its pages draw, as far as the renderer
// reaches: the image engine and the character-set converter, the drawing
// library, the renderer behind the renderer entry with its slide
// transitions, and the text drawer. The renderer draws autoshapes with the
// table it is given: stand-ins here, the autoshape family's from above
// (docshare/shapes/).
#pragma once

#include "docshare/common/image/PDImageEngine.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/model/PDPPT.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/PDTextDraw.h"
#include "docshare/model/tests/PDGdipAppDouble.h"
#include "docshare/render/PDPptRenderer.h"
#include "docshare/render/PDPptTransition.h"

// The test program's renderer; PDPptStartDrawing gives it its table.
inline CPDPPTRenderer& PDPptTestRenderer()
{
    static CPDPPTRenderer s_renderer;
    return s_renderer;
}

// 1, as the viewer's start answers. The image engine and the converter stay
// started for the rest of the program, as they do for the viewer's
// application of the document model's programs.
inline int PDPptStartDrawing(PDGdipAppDouble& app, const tagPDShapeDrawers& drawers = {})
{
    PDSetPngBlit(&PDBlitArgb);
    InitImageEngine(nullptr);
    LoadIconv();
    app.LoadDrawingLibrary();
    PDPptTestRenderer().SetDrawers(drawers);
    PDPptInstallShapeDrawers(drawers);
    PDTestPresentation().pRenderer = &PDPptTestRenderer();
    PDTestPresentation().pfTransitSlide = TransitSlide;
    PDTestPresentation().pfTextDrawer = &DrawPDText;
    return 1;
}
