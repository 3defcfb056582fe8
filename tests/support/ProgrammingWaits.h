#pragma once
// The programming runs of the device model with every wait shortened for tests.
#include "Remux.h"

namespace qztest {

inline void FastProgrammingWaits(TQZRemux& m)
{
    m.ResetWaitSteps = 2;
    m.WaitStepMs = 1;
    m.EraseWaitMs = 2;
    m.FilterFirstPauseMs = 0;
    m.FilterSecondPauseMs = 0;
    m.CarouselSettleMs = 0;
    m.CarouselBlockPauseMs = 0;
    m.ProgrammingTimeoutMs = 300;
}

} // namespace qztest
