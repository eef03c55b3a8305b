// The framework's clock.
#include "player/framework/pfw_clock.h"

#include "player/framework/mainframe.h"

IRVNClock& RVNFrameworkClock()
{
    // Converter mode is fixed for the process by its environment (a test
    // that sets it gets the stepped clock from then on).
    if (!RVNConverterMode())
        return RVNWallClock();
    static CRVNSteppedClock* s_pStepped = [] {
        CRVNSteppedClock* pClock = new CRVNSteppedClock();
        pClock->DriveOnMainLoop(true);
        return pClock;
    }();
    return *s_pStepped;
}
