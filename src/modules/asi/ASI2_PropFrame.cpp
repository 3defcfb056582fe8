/*
 * Builds a dual-ASI channel page: the ASI page constructed with the dual flag and its own class
 * name.
 */
#include "ASI2_PropFrame.h"

TASI2PropFrame::TASI2PropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                               bool autoFloat, bool appWindow)
    : TASIPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, true, "TASI2PropFrame")
{
}
