// The framework's clock.
#include "player/framework/pfw_clock.h"

#include "player/framework/mainframe.h"

IRVNClock& RVNFrameworkClock()
{
    // Converter mode is fixed for the process by its environment (a test
    // that sets it gets the stepped clock from then on).
    if (!RVNConverterMode())
        return RVNWallClock();
    // It goes with the library (after the engine and the modules, which
    // the framework unloads first): held only by a static pointer, it
    // would be memory that nothing reaches once the library is gone.
    static CRVNSteppedClock s_stepped;
    static const bool s_bDriven = (s_stepped.DriveOnMainLoop(true), true);
    (void)s_bDriven;
    return s_stepped;
}
