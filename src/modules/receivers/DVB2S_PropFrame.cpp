/*
 * Builds the page wholly through the DVB-S page's constructor, passing true and this class's name.
 */
#include "DVB2S_PropFrame.h"

TDVB2SPropFrame::TDVB2SPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex,
                                 int channel, bool autoFloat, bool appWindow)
    : TDVBSPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, true, "TDVB2SPropFrame")
{
}
